#include "editor/ui/EditorApp.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppController.h"
#include "app/ui/AboutPanel.h"
#include "app/ui/StandardKeys.h"
#include "app/ui/WindowCascade.h"
#include "editor/ui/KXDocController.h"
#include "foundation/ResourceFolder.h"
#include "foundation/UserDefaults.h"
#include "foundation/Value.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOpenHelpInBrowser = "Open help in browser";
constexpr const char* kScriptWorkspace = "Script editing workspace";

// The start window: closing it with no document open ends the program.
class StartWindow : public QMainWindow {
public:
    explicit StartWindow(std::function<void()> closed) : closed_(std::move(closed)) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        QMainWindow::closeEvent(event);
        if (event->isAccepted() && closed_) closed_();
    }

private:
    std::function<void()> closed_;
};

// The about panel: the program's name, its version, the notice and the
// two links.
class EditorAboutPanel : public QWidget {
public:
    EditorAboutPanel() : QWidget(nullptr, Qt::Dialog) {
        setObjectName("AboutPanel");
        setWindowTitle(tr("About Kinlore Editor"));
        auto* layout = new QVBoxLayout(this);
        auto* name = new QLabel(tr("Kinlore Editor"), this);
        QFont big = name->font();
        big.setPointSizeF(big.pointSizeF() * 1.8);
        big.setBold(true);
        name->setFont(big);
        name->setAlignment(Qt::AlignCenter);
        layout->addWidget(name);
        auto* version = new QLabel(QString::fromStdString(EditorApp::versionLine(
                                       AppController::shortVersionString(), std::to_string(AppController::bundleVersion))),
                                   this);
        version->setObjectName("appVersion");
        version->setAlignment(Qt::AlignCenter);
        layout->addWidget(version);
        auto* what = new QLabel(tr("Editor of Kinlore II's interface formats, extensions and scripts"), this);
        what->setAlignment(Qt::AlignCenter);
        layout->addWidget(what);
        auto* site = new QPushButton(QString::fromLatin1(AppController::productSite), this);
        site->setObjectName("webSiteButton");
        auto* mail = new QPushButton(QString::fromLatin1(AppController::supportAddress), this);
        mail->setObjectName("emailButton");
        for (QPushButton* link : {site, mail}) {
            AboutPanel::setHyperlinkUI(link);
            layout->addWidget(link, 0, Qt::AlignCenter);
        }
        connect(site, &QPushButton::clicked, this, [] { AppController::openAddress(AppController::productSite); });
        connect(mail, &QPushButton::clicked, this, [] {
            AppController::openAddress(std::string("mailto:") + AppController::supportAddress +
                                       "?subject=Re:%20Kinlore%20Editor");
        });
        auto* notice = new QLabel(QString::fromUtf8(AppController::rightsNotice), this);
        notice->setObjectName("copyRightFld");
        notice->setAlignment(Qt::AlignCenter);
        layout->addWidget(notice);
        setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
    }
};

}  // namespace

EditorApp::EditorApp(KXDocController& controller, UserDefaults& defaults)
    : controller_(controller), defaults_(defaults) {
    controller_.setWindowDecorator([this](QMainWindow& window) { addHelpMenu(window); });
    // A document window takes the start window's place.
    connect(&controller_, &KXDocController::documentShown, this, [this] {
        if (startWindow_) startWindow_->hide();
    });
}

EditorApp::~EditorApp() { controller_.setWindowDecorator(nullptr); }

void EditorApp::registerDefaults(UserDefaults& defaults) {
    defaults.registerDefaults(Dictionary{{kOpenHelpInBrowser, Value(true)}, {kScriptWorkspace, Value(Array{})}});
}

fs::path EditorApp::helpFolder() { return ResourceFolder::folder() / helpFolderName; }

std::string EditorApp::helpPageForTag(std::optional<int> tag) {
    if (tag == kScriptingHelpTag) return "ASTools/isscripting";
    if (tag == kGeneralHelpTag) return "generel";
    return "index";
}

std::string EditorApp::versionLine(const std::string& shortVersion, const std::string& build) {
    if (!build.empty() && build != "1") return "Version " + shortVersion + "(" + build + ")";
    return "Version " + shortVersion;
}

void EditorApp::showHelp(std::optional<int> tag) {
    // Without a help viewer of its own the editor shows its pages in the
    // browser, whatever the setting says.
    AppController::openAddress(AppController::fileAddress(helpFolder() / (helpPageForTag(tag) + ".html")));
}

void EditorApp::showPythonDocs(int tag) { AppController::openAddress(tag == 0 ? pythonDocs : appleScriptDocs); }

void EditorApp::showRubyDocs() { AppController::openAddress(rubyDocs); }

void EditorApp::addHelpMenu(QMainWindow& window) {
    QMenu* menu = window.menuBar()->addMenu(tr("&Help"));
    QAction* help = menu->addAction(tr("Kinlore Editor Help"), this, [this] { showHelp(std::nullopt); });
    help->setShortcut(QKeySequence::HelpContents);
    menu->addAction(tr("Editing Formats"), this, [this] { showHelp(kGeneralHelpTag); });
    menu->addAction(tr("Scripting Kinlore II"), this, [this] { showHelp(kScriptingHelpTag); });
    menu->addSeparator();
    menu->addAction(tr("Python Documentation"), this, [this] { showPythonDocs(0); });
    menu->addAction(tr("AppleScript Language Guide"), this, [this] { showPythonDocs(1); });
    menu->addAction(tr("Ruby Documentation"), this, [this] { showRubyDocs(); });
    menu->addSeparator();
    menu->addAction(tr("Kinlore Web Site"), this, [] { AppController::openAddress(AppController::productSite); });
    menu->addAction(tr("Mail to Support"), this, [] {
        AppController::openAddress(std::string("mailto:") + AppController::supportAddress +
                                   "?subject=Re:%20Kinlore%20Editor");
    });
    menu->addSeparator();
    QAction* about = menu->addAction(tr("About Kinlore Editor"), this, [this] { showAboutPanel(); });
    about->setMenuRole(QAction::AboutRole);
}

void EditorApp::showAboutPanel() {
    if (!aboutPanel_) aboutPanel_ = std::make_unique<EditorAboutPanel>();
    aboutPanel_->show();
    aboutPanel_->raise();
    aboutPanel_->activateWindow();
}

QMainWindow* EditorApp::showStartWindow() {
    if (!startWindow_) {
        auto window = std::make_unique<StartWindow>([this] {
            if (controller_.documents().empty()) emit quitRequested();
        });
        window->setObjectName("KXStartWindow");
        window->setWindowTitle(tr("Kinlore Editor"));
        QMenu* file = window->menuBar()->addMenu(tr("&File"));
        controller_.addNewAndOpenItems(*file);
        file->addSeparator();
        file->addAction(tr("Quit"), quitKeys(), this, [this] {
            if (controller_.closeAllDocuments()) emit quitRequested();
        });
        addHelpMenu(*window);

        auto* central = new QWidget(window.get());
        auto* layout = new QVBoxLayout(central);
        auto* title = new QLabel(tr("Kinlore Editor"), central);
        QFont big = title->font();
        big.setPointSizeF(big.pointSizeF() * 1.6);
        big.setBold(true);
        title->setFont(big);
        title->setAlignment(Qt::AlignCenter);
        layout->addWidget(title);
        auto* what = new QLabel(tr("Make a new interface format or extension, or open one to edit it."), central);
        what->setAlignment(Qt::AlignCenter);
        what->setWordWrap(true);
        layout->addWidget(what);
        auto* buttons = new QHBoxLayout;
        struct Choice {
            const char* name;
            const char* title;
            std::function<void()> act;
        };
        const Choice choices[] = {
            {"newFormat", QT_TR_NOOP("New Format"), [this] { controller_.openNewEditorDocument(0); }},
            {"newExtension", QT_TR_NOOP("New Extension"), [this] { controller_.openNewEditorDocument(1); }},
            {"open", QT_TR_NOOP("Open..."), [this] { controller_.openDocumentFromPanel(); }},
        };
        for (const Choice& choice : choices) {
            auto* button = new QPushButton(tr(choice.title), central);
            button->setObjectName(choice.name);
            connect(button, &QPushButton::clicked, this, choice.act);
            buttons->addWidget(button);
        }
        layout->addLayout(buttons);
        window->setCentralWidget(central);
        window->resize(window->sizeHint().expandedTo(QSize(420, 180)));
        WindowCascade::setWindowFrameAutosaveNameOrCascade(window.get(), "KXStartWindow");
        startWindow_ = std::move(window);
    }
    startWindow_->show();
    startWindow_->raise();
    startWindow_->activateWindow();
    return startWindow_.get();
}

}  // namespace kl
