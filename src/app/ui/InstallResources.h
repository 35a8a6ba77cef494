#pragma once
// InstallResources: the question before the System library is brought in
// step with the program's resources, after an update of the program
// (checked once at start-up) or on the preferences window's restore
// command. OK merges the program's files over the installed ones (files the
// user added stay), "Clean Install" replaces the whole System library, and
// Cancel leaves it as it is.
//
// Ownership: made for one question. Thread: main thread.
#include "app/ui/KLSheet.h"

class QLabel;
class QPushButton;

namespace kl {

class InstallResources : public KLSheet {
    Q_OBJECT
public:
    explicit InstallResources(bool restore, QWidget* parent = nullptr);

    // Runs the question application-modal: 0 Cancel, 1 OK, 2 clean install.
    static int ask(bool restore);

    bool isRestore() const { return isRestore_; }
    QLabel* updateLabel() const { return updateLabel_; }
    QLabel* restoreLabel() const { return restoreLabel_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cleanButton() const { return cleanButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // Puts the window away; the answer stays.
    void doneInput();

private:
    QLabel* updateLabel_;
    QLabel* restoreLabel_;
    QPushButton* okButton_;
    QPushButton* cleanButton_;
    QPushButton* cancelButton_;
    bool isRestore_;
};

}  // namespace kl
