/*
 * Asks one modal question in either of two wordings and returns a KLSheet code. The buttons go
 * straight to the base class's slots, which record the code and end the dialog; ask() builds the
 * question, runs it and turns that code into its answer.
 */
#include "app/ui/InstallResources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kl {

InstallResources::InstallResources(bool restore, QWidget* parent)
    : KLSheet("InstallSystemDialog", parent),
      updateLabel_(new QLabel(tr("This version of Kinlore II comes with new 'Kinlore II System' resources: the "
                                 "default format, style sheet, scripts, modules and the sample database. Install "
                                 "them now?\n\nOK adds and replaces the program's files and keeps files you added "
                                 "to the System library. Clean Install first removes the whole System library."),
                              this)),
      restoreLabel_(new QLabel(tr("Restore the 'Kinlore II System' resources to the ones that came with this "
                                  "version of Kinlore II?\n\nOK replaces the program's files and keeps files you "
                                  "added to the System library. Clean Install first removes the whole System "
                                  "library."),
                               this)),
      okButton_(new QPushButton(tr("OK"), this)),
      cleanButton_(new QPushButton(tr("Clean Install"), this)),
      cancelButton_(new QPushButton(tr("Cancel"), this)),
      isRestore_(restore) {
    setWindowTitle(restore ? tr("Restore System Resources") : tr("Update System Resources"));
    for (QLabel* label : {updateLabel_, restoreLabel_}) {
        label->setWordWrap(true);
        label->setMinimumWidth(420);
    }
    // Both texts are built each time and just one is shown; the layout gives no room to the hidden
    // label.
    updateLabel_->setVisible(!restore);
    restoreLabel_->setVisible(restore);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cleanButton_);
    // The stretch takes the spare width, keeping Clean Install at the opposite end of the row from
    // Cancel and OK.
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(updateLabel_);
    layout->addWidget(restoreLabel_);
    layout->addLayout(buttons);
    // Enter therefore answers OK, the merge, and not the clean install.
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &KLSheet::okClick);
    connect(cleanButton_, &QPushButton::clicked, this, &KLSheet::alternateClick);
    connect(cancelButton_, &QPushButton::clicked, this, &KLSheet::cancelClick);
}

void InstallResources::doneInput() { hide(); }

int InstallResources::ask(bool restore) {
    InstallResources question(restore);
    // Escape and closing the window go through KLSheet::reject() and give 0, Cancel. ModalRunning,
    // -1, is left only when the event loop ends without any of the slots having recorded a code,
    // and is answered as 1.
    const int answer = question.doModalWindow();
    question.doneInput();
    // A question closed without a button merges, as OK does.
    return answer == ModalRunning ? OKCode : answer;
}

}  // namespace kl
