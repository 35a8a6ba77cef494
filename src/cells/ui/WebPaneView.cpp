#include "cells/ui/WebPaneView.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPageLayout>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "app/AppController.h"
#include "app/ui/AppAlerts.h"
#include "cells/WebPaneLinks.h"
#include "cells/ui/WebPageRules.h"
#include "foundation/Logger.h"
#include "foundation/MainThread.h"

namespace kl {

namespace {

// Hands every navigation of the pane's page, and of its frames, to the
// pane's policy.
class WebPanePage : public QWebEnginePage {
public:
    explicit WebPanePage(WebPaneView& view)
        : QWebEnginePage(WebPageRules::recordPageProfile(), &view), view_(&view), alive_(view.aliveToken()) {
        WebPageRules::pageMade(*this);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (!*alive_) return false;
        const bool clicked = type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted;
        return view_->decideNavigation(url, isMainFrame, clicked);
    }

    // A link that asks for a new window: the window is never made; its
    // first navigation is decided as a click in the pane.
    QWebEnginePage* createWindow(WebWindowType) override;

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override {
        if (level == ErrorMessageLevel)
            Logger::log("Page script error: {} ({}:{})", message.toStdString(), source.toStdString(), line);
    }

private:
    WebPaneView* view_;
    std::shared_ptr<const bool> alive_;
};

class NewWindowCatcher : public QWebEnginePage {
public:
    NewWindowCatcher(WebPaneView& view, QObject* parent)
        : QWebEnginePage(WebPageRules::recordPageProfile(), parent), view_(&view), alive_(view.aliveToken()) {
        WebPageRules::pageMade(*this);
        WebPageRules::apply(*this, WebPageRules::Origin::RecordPage);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (*alive_ && !url.isEmpty() && url.scheme() != QLatin1String("about")) view_->decideNavigation(url, true, true);
        deleteLater();
        return false;
    }

private:
    WebPaneView* view_;
    std::shared_ptr<const bool> alive_;
};

QWebEnginePage* WebPanePage::createWindow(WebWindowType) {
    if (!*alive_) return nullptr;
    return new NewWindowCatcher(*view_, this);
}

std::string readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// The page builder writes record links as "//@ID@", which a URL parser
// reads as a host; they are given the program's own scheme before the
// engine reads the page.
void schemeRecordLinksIn(const QString& path) {
    const std::string page = readAll(path);
    const std::string linked = WebPaneLinks::schemeRecordLinks(page);
    if (linked == page) return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(linked.data(), qint64(linked.size()));
}

}  // namespace

WebPaneView::WebPaneView(QWidget* parent) : QWebEngineView(parent) {
    auto* shown = new WebPanePage(*this);
    WebPageRules::apply(*shown, WebPageRules::Origin::RecordPage);
    setPage(shown);
    connect(this, &QWebEngineView::loadStarted, this, [this] {
        ++generation_;
        loading_ = true;
        if (loadReport_) loadReport_(url().toString().toStdString());
    });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (!ok) Logger::log("Provisional frame load failed: {}", url().toString().toStdString());
        loading_ = false;
        loaded_ = ok;
        ++loadsFinished_;
        checkIfDidFinishLoading(true);
        // A print asked for while the page loaded prints it whole.
        for (const auto& waiting : std::exchange(afterLoad_, {})) waiting(ok);
    });
    connect(this, &QWebEngineView::printFinished, this, [this](bool ok) { printEnded(ok); });
    connect(shown, &QWebEnginePage::pdfPrintingFinished, this, [this](const QString&, bool ok) { printEnded(ok); });
}

WebPaneView::~WebPaneView() {
    *alive_ = false;
    // The page is taken down after this part of the view; what it still
    // reports then is for no one.
    if (QWebEnginePage* shown = page()) shown->disconnect(this);
    disconnect(this, nullptr, this, nullptr);
    Dispatcher::current().cancelDeferred(this);
    // Whoever waits for the page to load or print hears that it will not,
    // on a later turn: not from inside whatever is taking the view down.
    auto waiting = std::exchange(afterLoad_, {});
    if (auto done = std::exchange(printDone_, nullptr)) waiting.emplace_back([done](bool) { done(false); });
    if (!waiting.empty())
        Dispatcher::current().post([waiting] {
            for (const auto& told : waiting) told(false);
        });
}

bool WebPaneView::loadURLDocument(const std::string& path) {
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) return false;
    schemeRecordLinksIn(file);
    // The page's style sheet and images lie beside it.
    WebPageRules::allowFolder(info.absolutePath().toStdString());
    basePath_ = path;
    // Loading from now on: a print asked for before the engine tells that
    // the load started would print the page as it was, blank.
    loading_ = true;
    load(QUrl::fromLocalFile(file));
    return true;
}

bool WebPaneView::decideNavigation(const QUrl& url, bool mainFrame, bool clicked) {
    // The page itself, loaded or reloaded.
    if (url.isLocalFile() && !basePath_.empty() && url.toLocalFile().toStdString() == basePath_) return true;
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    if (!mainFrame) {
        // A frame of the page: a record link still opens its record;
        // otherwise the frame goes where the page aims it, but never to a
        // file it may not read, nor to a scheme the engine would hand to
        // the desktop.
        const auto action = WebPaneLinks::decide(address, basePath_, model_ ? model_() : nullptr).action;
        if (action == WebPaneLinks::Action::OpenRecord || action == WebPaneLinks::Action::MissingRecord) {
            if (clicked) followLink(address);
            return false;
        }
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("about"))
            return true;
        return url.isLocalFile() && WebPageRules::mayReadFile(url.toLocalFile().toStdString());
    }
    if (address.starts_with("about:")) return false;
    if (!clicked) {
        // Nothing leaves the pane without a click: a page that moves on
        // by itself stays where it is.
        Logger::log("MWP-Unable to implement policy: {}", address);
        return false;
    }
    return followLink(address);
}

bool WebPaneView::followLink(const std::string& address) {
    const auto decision = WebPaneLinks::decide(address, basePath_, model_ ? model_() : nullptr);
    switch (decision.action) {
    case WebPaneLinks::Action::Stay: return true;
    case WebPaneLinks::Action::OpenRecord:
        // On a later turn: opening may rebuild the window this page is in.
        if (openRecord_)
            Dispatcher::current().postDeferred(this, [opener = openRecord_, record = decision.record] { opener(record); });
        return false;
    case WebPaneLinks::Action::Desktop:
        AppController::openAddress(address);
        return false;
    case WebPaneLinks::Action::MissingRecord:
        AppAlerts::criticalAlert(WebPaneLinks::kNotOpenedMessage, std::string(WebPaneLinks::kNotFoundDetails), window());
        return false;
    case WebPaneLinks::Action::Ask:
        // The safe answer is the default one: Return does not open it.
        AppAlerts::beginAlertSheet(window(), AlertButtons::Critical, WebPaneLinks::kAskMessage,
                                   WebPaneLinks::askDetails(address), AlertButtons("Cancel", "Open", std::nullopt),
                                   [address](int response) {
                                       if (response == AlertButtons::responseForIndex(1))
                                           AppController::openAddress(address);
                                   });
        return false;
    }
    return false;
}

void WebPaneView::checkIfDidFinishLoading(bool afterLoad) {
    if (afterLoad) retries_ = 0;
    const int generation = generation_;
    // In the program's own world: the measurement works whatever the page
    // did to its own scripts. The answer may come while the view goes.
    page()->runJavaScript(QStringLiteral("document.body ? document.body.scrollHeight : 0"),
                          QWebEngineScript::ApplicationWorld,
                          [this, alive = aliveToken(), generation](const QVariant& answer) {
                              if (!*alive || generation != generation_) return;
                              const double height = answer.toDouble() + 8;
                              if (height != 8) {
                                  reportSize(height);
                                  return;
                              }
                              if (++retries_ <= kMaxRetries) {
                                  QTimer::singleShot(kRetryDelayMs, this, [this, alive] {
                                      if (*alive) checkIfDidFinishLoading(false);
                                  });
                                  return;
                              }
                              Logger::log("Unable to get web frame even after a short delay");
                          });
}

void WebPaneView::reportSize(double height) {
    if (sizeReport_) sizeReport_(double(width()), height);
}

void WebPaneView::myStopLoading() {
    stop();
    retries_ = kMaxRetries + 2;
}

void WebPaneView::whenLoaded(std::function<void(bool loaded)> action) {
    if (loading_) afterLoad_.push_back(std::move(action));
    else action(loaded_);
}

void WebPaneView::printEnded(bool ok) {
    printer_.reset();
    if (auto done = std::exchange(printDone_, nullptr)) done(ok);
}

void WebPaneView::printToPdf(const std::string& path, const QPageLayout& layout, std::function<void(bool)> done) {
    printDone_ = std::move(done);
    whenLoaded([this, alive = aliveToken(), path, layout](bool loaded) {
        if (!*alive) return;
        if (!loaded) printEnded(false);
        else page()->printToPdf(QString::fromStdString(path), layout);
    });
}

void WebPaneView::printTo(const std::shared_ptr<QPrinter>& printer, std::function<void(bool)> done) {
    printDone_ = std::move(done);
    // The printer is the engine's until it says it has finished.
    printer_ = printer;
    whenLoaded([this, alive = aliveToken()](bool loaded) {
        if (!*alive) return;
        if (!loaded) printEnded(false);
        else print(printer_.get());
    });
}

void WebPaneView::whenPagesLoaded(QWidget& root, std::function<void(bool loaded)> then) {
    struct Waiting {
        int left = 1;  // the count's own, let go of last
        bool loaded = true;
        std::function<void(bool)> then;
    };
    auto waiting = std::make_shared<Waiting>();
    waiting->then = std::move(then);
    const auto oneLoaded = [waiting](bool loaded) {
        waiting->loaded = waiting->loaded && loaded;
        if (--waiting->left == 0) waiting->then(waiting->loaded);
    };
    QList<QWebEngineView*> views = root.findChildren<QWebEngineView*>();
    if (auto* itself = qobject_cast<QWebEngineView*>(&root)) views.prepend(itself);
    for (QWebEngineView* view : views) {
        ++waiting->left;
        if (auto* pane = qobject_cast<WebPaneView*>(view)) {
            pane->whenLoaded(oneLoaded);
            continue;
        }
        // Another kind of web view (a map) loads as its page says.
        if (!view->page() || !view->page()->isLoading()) {
            oneLoaded(true);
            continue;
        }
        auto told = std::make_shared<bool>(false);
        const auto once = [oneLoaded, told](bool loaded) {
            if (!std::exchange(*told, true)) oneLoaded(loaded);
        };
        QObject::connect(view, &QWebEngineView::loadFinished, view, once, Qt::SingleShotConnection);
        QObject::connect(view, &QObject::destroyed, [once] { once(false); });
    }
    oneLoaded(true);
}

void WebPaneView::contextMenuEvent(QContextMenuEvent* event) {
    // Only what reads the page: no reloading, saving or source windows.
    QMenu menu(this);
    menu.addAction(page()->action(QWebEnginePage::Copy));
    menu.addAction(page()->action(QWebEnginePage::SelectAll));
    menu.exec(event->globalPos());
}

}  // namespace kl
