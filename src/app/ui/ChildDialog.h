#pragma once
// ChildDialog: a dialog run in its own loop (exec()) over a window that may
// close while it is up: a request served by that loop (a bus client's)
// closes the window's database. The window then deletes the dialog with
// itself, and this holder does not delete it a second time; the code after
// the loop learns that the dialog, and the window it was over, are gone.
//
// Thread: main thread.
#include <QDialog>
#include <QPointer>

#include <utility>

#include "app/ui/AppAlerts.h"

namespace kl {

template <class Dialog>
class ChildDialog {
public:
    template <class... Arguments>
    explicit ChildDialog(Arguments&&... arguments) : dialog_(new Dialog(std::forward<Arguments>(arguments)...)) {}
    ~ChildDialog() { delete dialog_.data(); }
    ChildDialog(const ChildDialog&) = delete;
    ChildDialog& operator=(const ChildDialog&) = delete;

    Dialog* operator->() const { return dialog_.data(); }
    Dialog& operator*() const { return *dialog_; }
    // Runs it; true when it was accepted and is still there.
    bool accepted() { return dialog_->exec() == QDialog::Accepted && !dialog_.isNull(); }
    // The same for a dialog nobody at the program waits for.
    bool acceptedUnasked() { return AppAlerts::execUnasked(*dialog_) == QDialog::Accepted && !dialog_.isNull(); }
    bool gone() const { return dialog_.isNull(); }

private:
    QPointer<Dialog> dialog_;
};

}  // namespace kl
