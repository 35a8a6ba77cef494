#pragma once
// EditorApp: Kinlore Editor's commands that belong to no document: the Help
// menu of every window (the editor's help pages, the scripting languages'
// documentation, the product's site and mail), the about panel, and the
// start window that stands for the menu bar the program keeps when it is
// launched with no file: New Format, New Extension and Open.
//
// Ownership: made by the program's main for the whole run; owns the about
// panel and the start window. Main thread only.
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
    // Help tags: the scripting page, the general page, else the front page.
    static constexpr int kScriptingHelpTag = 1;
    static constexpr int kGeneralHelpTag = 2;
    static constexpr const char* helpFolderName = "Kinlore_Editor_Help";
    static constexpr const char* pythonDocs = "https://docs.python.org/3/";
    static constexpr const char* appleScriptDocs =
        "https://developer.apple.com/library/archive/documentation/AppleScript/Conceptual/AppleScriptLangGuide/";
    static constexpr const char* rubyDocs = "https://docs.ruby-lang.org/en/";

    EditorApp(KXDocController& controller, UserDefaults& defaults);
    ~EditorApp() override;

    // "Open help in browser" (on) and "Script editing workspace" (empty).
    static void registerDefaults(UserDefaults& defaults);

    // The help folder of the resources.
    static std::filesystem::path helpFolder();
    // The page a Help item opens: "ASTools/isscripting" for tag 1,
    // "generel" for tag 2, else the front page "index".
    static std::string helpPageForTag(std::optional<int> tag);

    // Adds the Help menu to a window's menu bar.
    void addHelpMenu(QMainWindow& window);
    void showHelp(std::optional<int> tag);
    // Tag 0 the Python documentation, any other the AppleScript guide.
    void showPythonDocs(int tag);
    void showRubyDocs();

    // Made on first use and brought to the front on every call.
    void showAboutPanel();
    QWidget* aboutPanel() const { return aboutPanel_.get(); }
    // "Version 2.0", or "Version 2.0(7)" for a build other than 1.
    static std::string versionLine(const std::string& shortVersion, const std::string& build);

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
    std::unique_ptr<QWidget> aboutPanel_;
    std::unique_ptr<QMainWindow> startWindow_;
};

}  // namespace kl
