#include "app/ui/PreferencesWriter.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>

namespace kl {

PreferencesWriter::PreferencesWriter(UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
    defaults_.setChangeObserver([this] { changed(); });
    defaults_.setTroubleObserver([this](const UserDefaults::Trouble& trouble) {
        // Queued to this object: withdrawn by Qt if the writer goes first.
        QMetaObject::invokeMethod(this, [this, trouble] { tell(trouble); }, Qt::QueuedConnection);
    });
}

PreferencesWriter::~PreferencesWriter() {
    defaults_.setChangeObserver({});
    defaults_.setTroubleObserver({});
}

void PreferencesWriter::changed() {
    if (scheduled_.exchange(true)) return;
    // Queued to this object: withdrawn by Qt if the writer goes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            scheduled_ = false;
            defaults_.synchronize();
        },
        Qt::QueuedConnection);
}

void PreferencesWriter::tell(const UserDefaults::Trouble& trouble) {
    const bool setAside = trouble.kind == UserDefaults::Trouble::SetAside;
    bool& told = setAside ? toldSetAside_ : toldNotSaved_;
    if (told) return;
    told = true;
    // Every change is saved again as it is made, and at the end of the
    // run: one window says it, not one a change.
    const QString message = setAside ? tr("Your earlier preferences were set aside.")
                                     : tr("Your preferences could not be saved.");
    const QString more = setAside ? QString()
                                  : tr(" What you change is kept while the program runs, and saved once that is "
                                       "put right.");
    // Not modal: it comes up at whatever moment the save was asked for, and
    // must hold up nothing.
    auto* box = new QMessageBox(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), message,
                                QMessageBox::Ok);
    box->setObjectName("preferencesTrouble");
    // A message box is modal by its own default: shown so, it would keep
    // the user out of every window, and a bus client's changes waiting,
    // until it is closed.
    box->setWindowModality(Qt::NonModal);
    box->setInformativeText(QString::fromStdString(trouble.reason) + more);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

}  // namespace kl
