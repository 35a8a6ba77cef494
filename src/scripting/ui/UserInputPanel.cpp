/*
 * Shows a script's question as a modal dialog and returns the answer as an array: the title of the
 * chosen button, then what was typed or selected. The shared constructor lays out the prompt; each
 * kind of panel then adds its own control and calls placeButtons, so the buttons land underneath.
 * Buttons, Return, Escape, a double-click and closing the window all end in finish(), which
 * records a click code: 1 for OK, 0 for Cancel, 2 for the alternate. runModalUserInput turns that
 * code back into a title and appends userSelection().
 */
#include "scripting/ui/UserInputPanel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ui/AppAlerts.h"
#include "index/ui/TableScrolling.h"
#include "scripting/ui/ScriptDialogs.h"

namespace kl {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Leaves the layout without buttons; a constructor that delegates here must call placeButtons
// after adding its control.
UserInputPanel::UserInputPanel(const std::string& title, const std::string& prompt,
                               const std::vector<std::string>& buttons, QWidget* parent)
    : QDialog(parent), buttons_(buttons) {
    setWindowTitle(qt(title));
    setModal(true);
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(20, 16, 20, 12);
    body_->setSpacing(8);
    userPromptText_ = new QLabel(qt(prompt), this);
    userPromptText_->setWordWrap(true);
    userPromptText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_->addWidget(userPromptText_);
}

UserInputPanel::UserInputPanel(const ScriptDialogArguments::Input& question, QWidget* parent)
    : UserInputPanel(question.title, question.prompt, question.buttons, parent) {
    userInputText_ = new QLineEdit(qt(question.initialText), this);
    userInputText_->setMinimumWidth(320);
    body_->addWidget(userInputText_);
    // Return in the field commits as OK.
    connect(userInputText_, &QLineEdit::returnPressed, this, [this] { finish(1); });
    placeButtons();
    userInputText_->setFocus();
}

// Titles come in the order OK, Cancel, alternate, and those after the third are ignored. For
// {"Use", "Cancel", "Skip"} the clicks are 1, 0 and 2, and the row reads Skip, Cancel, Use from
// left to right.
void UserInputPanel::placeButtons() {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Right to left: OK, Cancel, alternate; a wider title grows its button
    // to the left.
    static constexpr int clicks[] = {1, 0, 2};
    std::vector<QPushButton*> made;
    for (std::size_t n = 0; n < buttons_.size() && n < 3; ++n) {
        auto* button = new QPushButton(qt(buttons_[n]), this);
        button->setMinimumWidth(smallestButtonWidth);
        // Without this, a focused button would take over Return from the default one.
        button->setAutoDefault(false);
        const int click = clicks[n];
        connect(button, &QPushButton::clicked, this, [this, click] { finish(click); });
        made.push_back(button);
    }
    if (!made.empty()) made.front()->setDefault(true);
    for (auto it = made.rbegin(); it != made.rend(); ++it) row->addWidget(*it);
    // Kept in title order, not screen order, so button(0) is the OK button although it stands
    // rightmost.
    buttonWidgets_ = made;
    body_->addLayout(row);
}

QPushButton* UserInputPanel::button(int index) const {
    return index >= 0 && index < static_cast<int>(buttonWidgets_.size()) ? buttonWidgets_[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}

// The code is stored before accept() because runModalUserInput reads it as soon as the modal loop
// ends. answered_ stays false when the program closes the panel.
void UserInputPanel::finish(int click) {
    finalClick_ = click;
    answered_ = true;
    accept();
}

void UserInputPanel::keyPressEvent(QKeyEvent* event) {
    // Escape answers as the Cancel button does; the dialog's own handling
    // would reject, which is also how the program closes a panel.
    if (event->matches(QKeySequence::Cancel)) {
        finish(0);
        return;
    }
    QDialog::keyPressEvent(event);
}

// A spontaneous event comes from the window system. finish() hides the dialog first, so the base
// handler no longer finds it visible and does not reject it.
void UserInputPanel::closeEvent(QCloseEvent* event) {
    // The person closing the window cancels; the program closing it does not answer.
    if (event->spontaneous() && isVisible()) finish(0);
    QDialog::closeEvent(event);
}

Array UserInputPanel::userSelection() const {
    return {Value(userInputText_ ? userInputText_->text().toStdString() : std::string())};
}

Array UserInputPanel::runModalUserInput() {
    // The size must be settled before the window is positioned.
    adjustSize();
    ScriptDialogs::positionWindow(*this);
    // Clears the answer of an earlier run. A panel closed by the program therefore returns the
    // Cancel title, and only answered_ tells the two apart.
    finalClick_ = 0;
    answered_ = false;
    // A script's question: nobody at the program waits for it.
    AppAlerts::execUnasked(*this);
    // Click 1 maps to title 0, click 0 to title 1 and click 2 to title 2. With a single button,
    // Cancel gives index 1, which is out of range and yields an empty string.
    const std::size_t index = finalClick_ == 1 ? 0 : finalClick_ == 0 ? 1 : 2;
    Array result{Value(index < buttons_.size() ? buttons_[index] : std::string())};
    for (Value& value : userSelection()) result.push_back(std::move(value));
    return result;
}

UserListPanel::UserListPanel(const ScriptDialogArguments::List& question, QWidget* parent)
    : UserInputPanel(question.title, question.prompt, question.buttons, parent) {
    userListBox_ = new QListWidget(this);
    for (const std::string& item : question.items) userListBox_->addItem(qt(item));
    userListBox_->setSelectionMode(question.multiple ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
    userListBox_->setUniformItemSizes(true);
    const int rows = std::min(static_cast<int>(question.items.size()), mostRowsShown);
    // The size hint is -1 for an empty list, so the height falls back to 1. Three rows of 18
    // pixels with a frame of 1 give 18 * 3 + 2 = 56, if mostRowsShown allows three.
    const int rowHeight = std::max(userListBox_->sizeHintForRow(0), 1);
    userListBox_->setFixedHeight(rowHeight * std::max(rows, 1) + 2 * userListBox_->frameWidth());
    userListBox_->setMinimumWidth(320);
    body_->addWidget(userListBox_);
    connect(userListBox_, &QListWidget::itemDoubleClicked, this, [this] { finish(1); });
    placeButtons();
    // These rows count from 0, and item() returns null for a row outside the list, which is then
    // skipped.
    for (int row : question.initialRows)
        if (QListWidgetItem* item = userListBox_->item(row)) item->setSelected(true);
    if (!question.initialRows.empty()) centerScroll(*userListBox_, question.initialRows.front());
    userListBox_->setFocus();
}

// Reverses the constructor's height sum: (56 - 2) / 18 = 3. An empty list still counts as one row.
int UserListPanel::rowsShown() const {
    const int rowHeight = std::max(userListBox_->sizeHintForRow(0), 1);
    return (userListBox_->height() - 2 * userListBox_->frameWidth()) / rowHeight;
}

// Returns two parallel arrays, the texts and their row numbers counted from 1, in list order
// whatever the order of clicking. Selecting the first and third items gives the rows {1, 3};
// selecting none gives two empty arrays.
Array UserListPanel::userSelection() const {
    Array items;
    Array rows;
    for (int row = 0; row < userListBox_->count(); ++row) {
        if (!userListBox_->item(row)->isSelected()) continue;
        items.emplace_back(userListBox_->item(row)->text().toStdString());
        rows.emplace_back(static_cast<std::int64_t>(row + 1));
    }
    return {Value(std::move(items)), Value(std::move(rows))};
}

}  // namespace kl
