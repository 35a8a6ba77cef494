/*
 * Builds the window shown while no document is open and ties its life to the document controller.
 * The window is made once, on first request, and afterwards only hidden and shown again. Its menu
 * and buttons call the controller; when a document window appears, the controller's signal hides
 * it. Closing it by hand asks the controller whether documents remain and, if there are none,
 * emits the quit signal.
 */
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
#include "app/ui/StandardKeys.h"
#include "app/ui/WindowCascade.h"
#include "editor/EditorHelp.h"
#include "editor/ui/EditorHelpMenu.h"
#include "editor/ui/KXDocController.h"
#include "foundation/ResourceFolder.h"
#include "foundation/UserDefaults.h"
#include "foundation/Value.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kScriptWorkspace = "Script editing workspace";

// The start window: closing it with no document open ends the program.
class StartWindow : public QMainWindow {
public:
    explicit StartWindow(std::function<void()> closed) : closed_(std::move(closed)) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        QMainWindow::closeEvent(event);
        // The base class decides first, so a refused close does not report the window as closed.
        // Hiding the window sends no close event, so making way for a document never gets here.
        if (event->isAccepted() && closed_) closed_();
    }

private:
    std::function<void()> closed_;
};

}  // namespace

EditorApp::EditorApp(KXDocController& controller, UserDefaults& defaults)
    : controller_(controller), defaults_(defaults) {
    // A document window takes the start window's place.
    connect(&controller_, &KXDocController::documentShown, this, [this] {
        // A document can be shown before the start window has ever been made, hence the test.
        if (startWindow_) startWindow_->hide();
    });
}

// Defined here, where QMainWindow is a complete type, because destroying the unique_ptr needs it;
// the header only forward-declares the class.
EditorApp::~EditorApp() = default;

void EditorApp::registerDefaults(UserDefaults& defaults) {
    // Registered values are fallbacks: they apply while the user has stored no value of their own
    // under the key.
    defaults.registerDefaults(Dictionary{{EditorHelp::kHelpInBrowserKey, Value(true)}, {kScriptWorkspace, Value(Array{})}});
}

QMainWindow* EditorApp::showStartWindow() {
    if (!startWindow_) {
        // Capturing this is sound because EditorApp owns the window and so outlives the callback.
        auto window = std::make_unique<StartWindow>([this] {
            // With a document still open, closing this window just puts it out of sight, and the
            // next showStartWindow() call brings the same object back.
            if (controller_.documents().empty()) emit quitRequested();
        });
        window->setObjectName("KXStartWindow");
        window->setWindowTitle(tr("Kinlore Editor"));
        QMenu* file = window->menuBar()->addMenu(tr("&File"));
        controller_.addNewAndOpenItems(*file);
        file->addSeparator();
        // As the document windows' Quit: from the main loop only.
        file->addAction(tr("Quit"), quitKeys(), this, [this] { controller_.quit(); });
        EditorHelpMenu::shared().addTo(*window);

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
        // QT_TR_NOOP only marks the titles for the translation tools; the tr() call in the loop
        // below fetches the translated text. The numbers 0 and 1 tell the controller which kind of
        // document to make.
        const Choice choices[] = {
            {"newFormat", QT_TR_NOOP("New Format"), [this] { controller_.openNewEditorDocument(0); }},
            {"newExtension", QT_TR_NOOP("New Extension"), [this] { controller_.openNewEditorDocument(1); }},
            {"open", QT_TR_NOOP("Open..."), [this] { controller_.openDocumentFromPanel(); }},
        };
        for (const Choice& choice : choices) {
            auto* button = new QPushButton(tr(choice.title), central);
            button->setObjectName(choice.name);
            // The connection stores its own copy of the function, so the local array may go when
            // this method returns.
            connect(button, &QPushButton::clicked, this, choice.act);
            buttons->addWidget(button);
        }
        layout->addLayout(buttons);
        window->setCentralWidget(central);
        // Translated text can make the hint larger than 420 by 180; the larger value wins in each
        // direction.
        window->resize(window->sizeHint().expandedTo(QSize(420, 180)));
        WindowCascade::setWindowFrameAutosaveNameOrCascade(window.get(), "KXStartWindow");
        // The member is set only once the window is complete, so the test at the top sees either
        // nothing or a finished window.
        startWindow_ = std::move(window);
    }
    startWindow_->show();
    // show() does nothing for a window already visible, so raising and activating bring it forward
    // on a repeated call.
    startWindow_->raise();
    startWindow_->activateWindow();
    return startWindow_.get();
}

}  // namespace kl
