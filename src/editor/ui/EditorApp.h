#pragma once
// EditorApp: Kinlore Editor's commands that belong to no document: its
// defaults, and the start window that stands for the menu bar the program
// keeps when it is launched with no file: New Format, New Extension and
// Open, with the Help menu every window has (EditorHelpMenu).
//
// Ownership: made by the program's main for the whole run; owns the start
// window. Main thread only.
#include <QObject>
#include <QPointer>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QMainWindow;
class QMenu;
class QLabel;
class QPushButton;
class QWidget;

namespace kl {

class KXDocController;
class UserDefaults;

class EditorApp : public QObject {
    Q_OBJECT
public:
    EditorApp(KXDocController& controller, UserDefaults& defaults);
    ~EditorApp() override;

    // "Open help in browser" (on) and "Script editing workspace" (empty).
    static void registerDefaults(UserDefaults& defaults);

    // The start window, made and shown; it goes out of sight as soon as a
    // document window shows, and closing it with no document open ends the
    // program.
    QMainWindow* showStartWindow();
    QMainWindow* startWindow() const { return startWindow_.get(); }

signals:
    void quitRequested();

private:
    KXDocController& controller_;
    UserDefaults& defaults_;
    std::unique_ptr<QMainWindow> startWindow_;
};

}  // namespace kl
