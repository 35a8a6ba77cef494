/*
 * Builds the welcome window and turns its clicks into calls on the Commands it was given. Both
 * quick buttons and the pop-up carry an integer tag, either an index into recentDocs_ or one of
 * two negative constants, and openSampleFile() is the single place that decides what a tag opens.
 * showRecentDocuments() assigns these tags afresh whenever the list changes, so list and tags must
 * be replaced together. The window does not dismiss itself on losing the focus but asks through
 * the close command.
 */
#include "app/ui/StartScreenController.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QPalette>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>

#include "app/AppController.h"

namespace kl {

namespace {

// Shared by every start screen and read in changeEvent(). It holds until it is set back, so
// whoever sets it for an alert must clear it afterwards.
std::atomic<bool> startScreenIgnoresResignKey{false};

constexpr const char* kTagProperty = "tag";

// A button without the property would read as 0, the first recent document, so setQuickButton()
// has to run before a tag is used.
int tagOf(const QPushButton* button) { return button->property(kTagProperty).toInt(); }

}  // namespace

StartScreenController::StartScreenController(bool newUser, std::vector<std::filesystem::path> recentDocs,
                                             Commands commands, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent, Qt::Window),
      recentDocs_(std::move(recentDocs)),
      commands_(std::move(commands)),
      defaults_(defaults),
      newUserType_(newUser) {
    setObjectName("StartupPanel");
    setWindowTitle(tr("Welcome to Kinlore II"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Kinlore II"), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title, 0, Qt::AlignCenter);
    startAppVersion_ = new QLabel(this);
    layout->addWidget(startAppVersion_, 0, Qt::AlignCenter);
    newUserText_ = new QLabel(tr("Welcome! Start with the sample database, a new database of your own, or the "
                                 "help's first steps."),
                              this);
    returningUserText_ = new QLabel(tr("Welcome back. Pick up where you left off:"), this);
    for (QLabel* greeting : {newUserText_, returningUserText_}) {
        greeting->setWordWrap(true);
        layout->addWidget(greeting);
    }

    auto* quick = new QGridLayout;
    sampleFileOne_ = new QPushButton(this);
    sampleFileTwo_ = new QPushButton(this);
    quick->addWidget(sampleFileOne_, 0, 0);
    quick->addWidget(sampleFileTwo_, 0, 1);
    recentFileMenu_ = new QComboBox(this);
    recentFileMenu_->setPlaceholderText(tr("Recent Documents"));
    // The title stands where a choice would, and is drawn as a button's
    // text: a placeholder's grey made the pop-up look off while it was on.
    QPalette titled = recentFileMenu_->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        titled.setColor(group, QPalette::PlaceholderText, titled.color(group, QPalette::ButtonText));
    recentFileMenu_->setPalette(titled);
    quick->addWidget(new QLabel(tr("Recent documents:"), this), 1, 0, Qt::AlignRight);
    quick->addWidget(recentFileMenu_, 1, 1);
    layout->addLayout(quick);

    auto* buttons = new QHBoxLayout;
    auto* createNew = new QPushButton(tr("New Database"), this);
    openOtherButton_ = new QPushButton(tr("Open Other…"), this);
    auto* help = new QPushButton(tr("Getting Started"), this);
    buttons->addWidget(createNew);
    buttons->addWidget(openOtherButton_);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    showCheckBox_ = new QCheckBox(tr("Show this window when no database is open"), this);
    layout->addWidget(showCheckBox_);

    // Wraps a command so that one left empty makes its button do nothing. The command is copied,
    // so the handler does not depend on commands_ afterwards.
    auto later = [](const std::function<void()>& command) {
        return [command] {
            if (command) command();
        };
    };
    // The tag is read at the click, not now, because showRecentDocuments() gives the buttons new
    // tags later.
    connect(sampleFileOne_, &QPushButton::clicked, this, [this] { openSampleFile(tagOf(sampleFileOne_)); });
    connect(sampleFileTwo_, &QPushButton::clicked, this, [this] { openSampleFile(tagOf(sampleFileTwo_)); });
    // activated comes only from a choice by the user, so clearing and refilling the pop-up opens
    // nothing.
    connect(recentFileMenu_, &QComboBox::activated, this,
            [this](int index) { openSampleFile(recentFileMenu_->itemData(index).toInt()); });
    connect(createNew, &QPushButton::clicked, this, later(commands_.createNewFile));
    connect(openOtherButton_, &QPushButton::clicked, this, later(commands_.openOtherFile));
    connect(help, &QPushButton::clicked, this, later(commands_.gettingStarted));
    connect(showCheckBox_, &QCheckBox::toggled, this,
            [this](bool on) { defaults_.setObject(Value(on), "Show Startup Screen"); });
    // Comes last because it fills the widgets made above. The check box is already connected, so a
    // preference that is on ticks the box and is written back with the same value.
    windowDidLoad();
}

void StartScreenController::setIgnoreResignKey(bool ignore) { startScreenIgnoresResignKey = ignore; }

void StartScreenController::setQuickButton(QPushButton* button, int tag, const QString& title, const QString& tip) {
    button->setProperty(kTagProperty, tag);
    button->setText(title);
    button->setToolTip(tip);
}

void StartScreenController::windowDidLoad() {
    startAppVersion_->setText(QString::fromStdString(AppController::versionLine(false)));
    (newUserType_ ? returningUserText_ : newUserText_)->hide();
    showRecentDocuments();
    showCheckBox_->setChecked(defaults_.boolForKey("Show Startup Screen"));
}

void StartScreenController::setRecentDocuments(std::vector<std::filesystem::path> recentDocs) {
    // An unchanged list leaves the pop-up and the buttons as they are.
    if (recentDocs == recentDocs_) return;
    recentDocs_ = std::move(recentDocs);
    showRecentDocuments();
}

void StartScreenController::showRecentDocuments() {
    recentFileMenu_->clear();
    const QString sampleTitle = tr("Open: Sample File (Radavizu)");
    setQuickButton(sampleFileOne_, sampleFileTag, sampleTitle, tr("Open a sample Kinlore document"));
    setQuickButton(sampleFileTwo_, noFileTag, tr("(no recent file)"), QString());
    for (std::size_t n = 0; n < recentDocs_.size(); ++n) {
        const QString name = QString::fromStdString(recentDocs_[n].filename().string());
        // The item's data is the index in recentDocs_, the same number a quick button carries as
        // its tag.
        recentFileMenu_->addItem(name, int(n));
        // Once the second button holds a recent index both are taken, and the remaining documents
        // go to the pop-up only.
        if (recentDocs_[n].extension() != ".gedpkg" || tagOf(sampleFileTwo_) >= 0) continue;
        // Still negative means the first button shows the sample, so this is the first package
        // found.
        if (tagOf(sampleFileOne_) < 0)
            setQuickButton(sampleFileOne_, int(n), tr("Open: %1").arg(name),
                           tr("Open your most recently opened Kinlore II document"));
        else
            setQuickButton(sampleFileTwo_, int(n), tr("Open: %1").arg(name),
                           tr("Open your second most recently opened Kinlore II document"));
    }
    recentFileMenu_->setEnabled(!recentDocs_.empty());
    // Added only behind recent documents; without them the pop-up stays empty and disabled, and
    // the sample is reached from the first button.
    if (!recentDocs_.empty()) recentFileMenu_->addItem(tr("Sample File (Radavizu)"), sampleFileTag);
    // One recent package: the sample moves to the second button.
    if (tagOf(sampleFileOne_) >= 0 && tagOf(sampleFileTwo_) < 0)
        setQuickButton(sampleFileTwo_, sampleFileTag, sampleTitle, tr("Open a sample Kinlore document"));
}

void StartScreenController::handleRecentFiles(int tag) {
    // Both constants are negative and are turned away here along with an index past the end of the
    // current list.
    if (tag < 0 || std::size_t(tag) >= recentDocs_.size() || !commands_.openRecent) return;
    commands_.openRecent(recentDocs_[std::size_t(tag)]);
}

void StartScreenController::openSampleFile(int tag) {
    // The second button stays clickable while it reads "(no recent file)", and its click ends
    // here.
    if (tag == noFileTag) return;
    if (tag == sampleFileTag) {
        if (commands_.openSample) commands_.openSample();
        return;
    }
    handleRecentFiles(tag);
}

void StartScreenController::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Another window of the program taking the focus (a document opening)
    // ends the screen; an alert shown above it does not.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && !startScreenIgnoresResignKey &&
        QApplication::activeWindow() != nullptr && commands_.close)
        commands_.close();
}

// Closing the window directly reports through the same command as losing the focus, so the
// application hears of both.
void StartScreenController::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (commands_.close) commands_.close();
}

}  // namespace kl
