/*
 * Puts main-frame navigations of the advisor's page to PlaceAdvisor's policy and carries out the
 * answer: load, refuse, open outside or report as missing. An allowed address may be remembered;
 * when the page has loaded or its title changes, that address and the title together may yield a
 * new request base, and the advisor is told. Failures go through loadingErrorMsg, which raises an
 * alert and then closes the advisor or shows the message as a page.
 */
#include "places/ui/PlaceWebView.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include "app/AppController.h"
#include "app/ui/AppAlerts.h"
#include "cells/WebPaneLinks.h"
#include "foundation/HTMLText.h"
#include "foundation/Logger.h"
#include "places/PlaceAdvisor.h"
#include "places/ui/DerevAzeduze.h"
#include "cells/ui/WebPageRules.h"

namespace kl {

namespace {

// Kinds without a case of their own, such as an address loaded by the program or a redirect, count
// as Other.
int navigationType(QWebEnginePage::NavigationType type) {
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked: return PlaceAdvisor::LinkActivated;
    case QWebEnginePage::NavigationTypeFormSubmitted: return PlaceAdvisor::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward: return PlaceAdvisor::BackForward;
    case QWebEnginePage::NavigationTypeReload: return PlaceAdvisor::Reload;
    default: return PlaceAdvisor::Other;
    }
}

// Hands each main-frame navigation to the view's policy.
class PlacePage : public QWebEnginePage {
public:
    PlacePage(PlaceWebView& view) : QWebEnginePage(&view), view_(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        // Frames inside the page load without being asked about, so they never change the
        // remembered navigation.
        if (!isMainFrame) return true;
        return view_.decidePolicyForNavigation(url, navigationType(type));
    }

private:
    PlaceWebView& view_;
};

}  // namespace

PlaceWebView::PlaceWebView(QWidget* parent) : QWebEngineView(parent) {
    // The page must be in place before the rules and the loading signal are attached below, since
    // both belong to the page object and not to the view.
    setPage(new PlacePage(*this));
    // The service's pages are not the program's own: shown without script.
    WebPageRules::apply(*page(), WebPageRules::Origin::Outside);
    // The title may come after the load has ended.
    connect(this, &QWebEngineView::titleChanged, this, [this] { didFinishNavigation(); });
    // A refused navigation ends as stopped, not failed, and leaves the page as it was.
    connect(page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) didFinishNavigation();
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            Logger::log("Provisional navigation failed: {}", info.errorString().toStdString());
            // Offline the window stays, saying why it shows no page.
            loadingErrorMsg(info.errorString().toStdString(), false);
        }
    });
}

void PlaceWebView::loadDocumentPath(const std::string& address) {
    // An address typed without a scheme is completed here; a bare host name becomes an http
    // address.
    load(QUrl::fromUserInput(QString::fromStdString(address)));
}

std::string PlaceWebView::placeCode() const { return PlaceAdvisor::placeCode(title().toStdString()); }

// Returns true only for Allow; with every other answer the engine drops the navigation and the
// remembered address stays as it was.
bool PlaceWebView::decidePolicyForNavigation(const QUrl& url, int type) {
    const std::string address = url.toString().toStdString();
    switch (PlaceAdvisor::navigationPolicy(type, address)) {
    case PlaceAdvisor::Policy::OpenInBrowser:
        openOutside(address);
        return false;
    case PlaceAdvisor::Policy::Cancel: return false;
    case PlaceAdvisor::Policy::NotFound:
        // Told once the page has answered, not from inside the engine's question.
        QMetaObject::invokeMethod(this, [this] { loadingErrorMsg("404 Page Not Found"); }, Qt::QueuedConnection);
        return false;
    case PlaceAdvisor::Policy::Allow: break;
    }
    // Stored before the page loads, because didFinishNavigation needs it together with the title
    // that arrives later.
    if (PlaceAdvisor::remembersNavigation(type, address)) recentNavigation_ = address;
    return true;
}

void PlaceWebView::openOutside(const std::string& address) {
    const std::string scheme = urlScheme(address);
    // A mailto address opens at once, while an ftp or file address falls through to the question
    // below.
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        AppController::openAddress(address);
        return;
    }
    // A page from outside may link to anything the desktop would run.
    AppAlerts::beginAlertSheet(window(), AlertButtons::Critical, WebPaneLinks::kAskMessage,
                               WebPaneLinks::askDetails(address), AlertButtons("Cancel", "Open", std::nullopt),
                               [address](int response) {
                                   // Index 1 is "Open", the second button; any other response
                                   // opens nothing. The address is captured by value because the
                                   // answer may come after this function has returned.
                                   if (response == AlertButtons::responseForIndex(1)) AppController::openAddress(address);
                               });
}

void PlaceWebView::didFinishNavigation() {
    // May run more than once for a page, after the load and after each title change. When no base
    // can be derived, the earlier one is kept.
    if (auto base = PlaceAdvisor::requestURLFor(recentNavigation_, title().toStdString())) requestURL_ = *base;
    if (parentAdvisor_) parentAdvisor_->pageChanged();
}

void PlaceWebView::loadingErrorMsg(const std::string& details, bool close) {
    // The alert comes first, while the window is still there. Once the advisor has been told to
    // close, the function returns without touching the view again.
    AppAlerts::runCriticalAlert(kLoadingError, details, "OK");
    if (close) {
        if (parentAdvisor_) parentAdvisor_->closeOnError();
        return;
    }
    showMessage(details);
}

void PlaceWebView::showMessage(const std::string& details) {
    // The details come from outside, so they are escaped: a character such as an angle bracket
    // must show as text and not start an element. The new title also fires titleChanged, so the
    // advisor hears of this page as of any other.
    const std::string page = "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" +
                             escapeHTML(kOfflineTitle) + "</title></head><body><p>" + escapeHTML(kLoadingError) +
                             "</p><p>" + escapeHTML(details) + "</p></body></html>";
    setHtml(QString::fromStdString(page));
}

}  // namespace kl
