#pragma once
// KinloreEditorDBus: Kinlore Editor on the session bus (service
// "org.kinlore.KinloreEditor", object "/org/kinlore/KinloreEditor",
// interface "org.kinlore.KinloreEditor.Documents").
// - OpenFiles(paths): opens packages and scripts as File ▸ Open does and
//   brings them forward; Kinlore II hands a format over this way, and so
//   does a second start of the program. No path brings the editor forward.
//   A file that cannot be opened (the user is told) is answered with
//   "org.kinlore.KinloreEditor.CannotOpen".
// - ShowTemplate(named, typed): the scripting command Kinlore II sends
//   after it has opened a format here; selects and shows one template of
//   the front document. A list or template that does not exist is answered
//   with "org.kinlore.KinloreEditor.Error1708" and its text, and changes
//   nothing.
//
// Thread: main thread. The document controller is not owned and outlives it.
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include <functional>

#include "app/ui/EditorHandOff.h"
#include "app/ui/SessionBusObject.h"

namespace kl {

class KXDocController;

class KinloreEditorDBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kinlore.KinloreEditor.Documents")
public:
    static constexpr const char* kService = EditorHandOff::kService;
    static constexpr const char* kPath = EditorHandOff::kPath;
    static constexpr const char* kInterface = EditorHandOff::kInterface;
    static constexpr const char* kNoSuchObjectError = EditorHandOff::kNoSuchObjectError;
    static constexpr const char* kCannotOpenError = EditorHandOff::kCannotOpenError;

    explicit KinloreEditorDBus(KXDocController& controller);

    // Registers the object and claims the service name; false when either
    // fails (no bus, or another editor holds the name).
    bool registerOn(QDBusConnection connection);
    // What OpenFiles with no path does (the program shows its start window
    // or its front document).
    void setComeForward(std::function<void()> comeForward) { comeForward_ = std::move(comeForward); }

public slots:
    void OpenFiles(const QStringList& paths);
    void ShowTemplate(const QString& named, const QString& typed);

private:
    KXDocController& controller_;
    std::function<void()> comeForward_;
    SessionBusObject busObject_;
};

}  // namespace kl
