/*
 * A sheet of four text fields in a fixed order, filled from the given terms and read back in that
 * order. Each of its three buttons leads to a different way for the base sheet to end, which tells
 * the caller which search was asked for.
 */
#include "app/ui/FamilySearchTermsSheet.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kl {

FamilySearchTermsSheet::FamilySearchTermsSheet(const std::vector<std::string>& terms, QWidget* parent)
    : KLSheet("FamilySearchTerms", parent) {
    setWindowTitle(tr("Search Genealogy Records"));
    auto* form = new QFormLayout;
    const char* labels[] = {"Given Names:", "Surname:", "Place:", "Year:"};
    for (int i = 0; i < 4; ++i) {
        fields_[i] = new QLineEdit(this);
        // A shorter list leaves the remaining fields empty; entries past the fourth are ignored.
        if (static_cast<std::size_t>(i) < terms.size()) fields_[i]->setText(QString::fromStdString(terms[i]));
        form->addRow(tr(labels[i]), fields_[i]);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Cancel);
    // With ActionRole the button box emits neither accepted nor rejected for this button, so its
    // click reaches alternateClick alone.
    records_ = buttons->addButton(tr("Search Records"), QDialogButtonBox::ActionRole);
    trees_ = buttons->addButton(tr("Search Trees"), QDialogButtonBox::AcceptRole);
    trees_->setDefault(true);
    connect(trees_, &QPushButton::clicked, this, &KLSheet::okClick);
    connect(records_, &QPushButton::clicked, this, &KLSheet::alternateClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &KLSheet::cancelClick);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

std::vector<std::string> FamilySearchTermsSheet::terms() const {
    std::vector<std::string> out;
    // A blank field still adds an empty string, so the positions keep their meaning.
    for (QLineEdit* field : fields_) out.push_back(field->text().trimmed().toStdString());
    return out;
}

}  // namespace kl
