#pragma once
// EditorHelpMenu: Kinlore Editor's Help menu, put on every document
// window: the editor's help front page, the scripting and the formats
// pages, the outside documentation of the script languages, the product's
// site and support mail, and the about panel. Pages open in the desktop's browser, or (with "Open help in
// browser" off, or when no browser opens them) in a help window of the editor's own; a web page no
// browser opens is named in an alert on the window that asked.
//
// Ownership: one for the program, made on first use; it owns the help
// window and the about panel, each made the first time they are shown.
// Thread: main thread.
#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace kl {

class AboutPanel;
class HelpViewer;

class EditorHelpMenu : public QObject {
    Q_OBJECT
public:
    static EditorHelpMenu& shared();
    ~EditorHelpMenu() override;

    void addTo(QMainWindow& window);
    // Tag 1 the scripting page, 2 the formats page, any other the front page.
    void showHelp(std::optional<int> tag);
    void showAboutPanel();

    AboutPanel* aboutPanel() const { return about_.get(); }
    HelpViewer* helpViewer() const { return viewer_.get(); }

private:
    EditorHelpMenu();

    std::unique_ptr<AboutPanel> about_;
    std::unique_ptr<HelpViewer> viewer_;
    // The window whose menu last asked for a web page: its alert shows there.
    QPointer<QMainWindow> alertWindow_;
};

}  // namespace kl
