#pragma once
// PlaceWebView: the web view of the Derev Azeduze. It decides which
// navigations load (PlaceAdvisor::navigationPolicy): a clicked web or mail
// link opens in the desktop's browser instead (any other only after a
// question naming it), back and forward are refused, a page the service
// reports missing closes the advisor with an alert (a page that cannot
// load, as without a network, leaves it open saying so), and every other
// page of the service is remembered as the most recent navigation.
// When the service's home page has loaded, its address gives the request
// base of the service's server scripts.
//
// Ownership: a child widget of its advisor window; the advisor is borrowed.
// Thread: main thread.
#include <QWebEngineView>

#include <string>

namespace kl {

class DerevAzeduze;

class PlaceWebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit PlaceWebView(QWidget* parent = nullptr);

    void loadDocumentPath(const std::string& address);
    // The title of the shown page with its medium spaces made plain.
    std::string placeCode() const;

    const std::string& recentNavigation() const { return recentNavigation_; }
    void setRecentNavigation(std::string address) { recentNavigation_ = std::move(address); }
    const std::string& requestURL() const { return requestURL_; }
    void setRequestURL(std::string address) { requestURL_ = std::move(address); }
    DerevAzeduze* parentAdvisor() const { return parentAdvisor_; }
    void setParentAdvisor(DerevAzeduze* advisor) { parentAdvisor_ = advisor; }

    // The page asks whether a navigation goes ahead.
    bool decidePolicyForNavigation(const QUrl& url, int type);
    static constexpr const char* kLoadingError =
        "The place advisor could not be loaded due to server or internet connection error.";
    // The title of the page that says so in the view.
    static constexpr const char* kOfflineTitle = "Place Advisor Unavailable";
    // The critical alert of a page that failed; then the advisor closes,
    // or (`close` off: no connection) stays and shows the message itself.
    void loadingErrorMsg(const std::string& details, bool close = true);

private:
    void didFinishNavigation();
    void showMessage(const std::string& details);
    // A clicked link: web and mail addresses go to the desktop, anything
    // else once the user agrees to its named target.
    void openOutside(const std::string& address);

    DerevAzeduze* parentAdvisor_ = nullptr;
    std::string recentNavigation_;
    std::string requestURL_;
};

}  // namespace kl
