/*
 * Runs one dialog in two ways that share the same ending. The click slots call endWithCode(),
 * which calls done(); Qt's finished signal then reaches sheetDidEnd(), which hands the result to
 * the stored action if there is one. A modal run stores no action and returns the recorded code
 * instead.
 */
#include "app/ui/KLSheet.h"

#include "app/ui/AppAlerts.h"

namespace kl {

namespace {

KLSheet::HelpHandler& helpHandler() {
    static KLSheet::HelpHandler handler;
    return handler;
}

}  // namespace

KLSheet::KLSheet(std::string sheetName, QWidget* parent) : QDialog(parent), sheetName_(std::move(sheetName)) {
    setObjectName(QString::fromStdString(sheetName_));
    connect(this, &QDialog::finished, this, &KLSheet::sheetDidEnd);
}

void KLSheet::setHelpHandler(HelpHandler handler) { helpHandler() = std::move(handler); }

QWidget* KLSheet::takeWindow(QWidget* parentWindow, Action action) {
    QWidget* window = parentWindow ? parentWindow->window() : nullptr;
    windowWithSheet_ = window;
    action_ = std::move(action);
    // Setting a parent without flags would turn the dialog into a plain child widget inside the
    // window; Qt::Dialog keeps it a window of its own.
    if (window && parentWidget() != window) setParent(window, windowFlags() | Qt::Dialog);
    return window;
}

void KLSheet::startSheet(QWidget* parentWindow, Action action) {
    QWidget* window = takeWindow(parentWindow, std::move(action));
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    open();
}

void KLSheet::startSheetUnasked(QWidget* parentWindow, Action action) {
    QWidget* window = takeWindow(parentWindow, std::move(action));
    if (!window) {
        setWindowModality(Qt::ApplicationModal);
        open();
        return;
    }
    AppAlerts::openSheetUnasked(*this, *window);
}

Value KLSheet::sheetContextInfo(int returnCode) { return Value(returnCode); }

int KLSheet::doModalWindow() {
    // Clearing both drops what an earlier sheet run left: no old action is called, and
    // endWithCode() records the code.
    windowWithSheet_ = nullptr;
    action_ = nullptr;
    modalReturnID_ = ModalRunning;
    setWindowModality(Qt::ApplicationModal);
    exec();
    return modalReturnID_;
}

void KLSheet::okClick() { endWithCode(OKCode); }

void KLSheet::cancelClick() { endWithCode(CancelCode); }

void KLSheet::alternateClick() { endWithCode(AlternateCode); }

void KLSheet::contextHelpTopic() {
    if (helpHandler()) helpHandler()(sender());
}

void KLSheet::reject() { cancelClick(); }

void KLSheet::endWithCode(int code) {
    // A sheet on a window leaves modalReturnID_ alone; its code travels with done().
    if (!windowWithSheet_) modalReturnID_ = code;
    done(code);
}

void KLSheet::sheetDidEnd(int code) {
    if (!action_) return;
    // Taken first: the action may show this dialog again or delete it later.
    Action action = std::move(action_);
    // A moved-from std::function has no specified content, so it is emptied explicitly.
    action_ = nullptr;
    windowWithSheet_ = nullptr;
    action(*this, sheetContextInfo(code));
}

}  // namespace kl
