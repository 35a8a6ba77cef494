#pragma once
// WebPaneView: a rendered record page (a page file of the working folder)
// in a record window: the large text pane's page, a stored report's page
// and the pages of expression fields. It is a web view on the record
// pages' shared profile (WebPageRules), so a page's style sheet, layout
// and script work as in a browser, while the page reads no file outside
// the folders the program writes pages to.
//
// Every navigation goes through the pane's link policy (WebPaneLinks):
// the page itself (and places in it) stays; a record ID or "head" opens
// that record through the opener on a later turn, and one whose record is
// not in the database is told as not found; a web or mail address, or a
// media file of the database, goes to the desktop; anything else only once
// the user agrees to the target named in a question. A link aimed at
// a frame of the page loads in that frame; one that asks for a new window
// is decided as a click in the pane and never opens a window of its own.
//
// Once a page has loaded, the pane measures the body's height and tells
// the size to whoever asked (cells that fit their content), asking again
// a quarter second later while the page has no height yet, ten times at
// most; a stopped pane gives up at the next empty answer.
//
// Ownership: a child widget of its pane. Thread: main thread.
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPageLayout;
class QPrinter;

namespace kl {

class GEDCOMModel;
class GEDCOMRecord;

class WebPaneView : public QWebEngineView {
    Q_OBJECT
public:
    explicit WebPaneView(QWidget* parent = nullptr);
    ~WebPaneView() override;

    // Where record links are looked up, and who opens what they name.
    void setModel(std::function<const GEDCOMModel*()> model) { model_ = std::move(model); }
    void setRecordOpener(std::function<void(const std::shared_ptr<GEDCOMRecord>&)> opener) {
        openRecord_ = std::move(opener);
    }
    // Told the pane's width and the page's height after each load.
    void setSizeReport(std::function<void(double width, double height)> report) { sizeReport_ = std::move(report); }
    // Told the address of each load that starts in the pane.
    void setLoadReport(std::function<void(const std::string& address)> report) { loadReport_ = std::move(report); }

    // Shows the page file; false when it cannot be read.
    bool loadURLDocument(const std::string& path);
    bool isLoading() const { return loading_; }
    // Loads that have ended (well or not) since the pane was made.
    int loadsFinished() const { return loadsFinished_; }
    // The page file shown ("" before the first).
    const std::string& htmlDocURL() const { return basePath_; }
    // Follows a link as a click on it does; true when the pane itself
    // goes there (the page, or a place in it).
    bool followLink(const std::string& address);

    // The height measurement (also run after every load).
    void checkIfDidFinishLoading(bool afterLoad);
    int retries() const { return retries_; }
    // Stops loading; a pending measurement that finds no height gives up.
    void myStopLoading();
    static constexpr int kMaxRetries = 9;
    static constexpr int kRetryDelayMs = 250;

    // Prints the page (backgrounds included) through the engine once it
    // has loaded, however soon after the load was asked for; `done` is
    // told whether it worked: false, with nothing printed, when the page
    // could not be loaded.
    void printToPdf(const std::string& path, const QPageLayout& layout, std::function<void(bool)> done);
    void printTo(const std::shared_ptr<QPrinter>& printer, std::function<void(bool)> done);
    // Runs `then` once every web view under `root` (itself included) has
    // loaded the page it was asked to, at once when none is loading:
    // false when one of them could not load its page, or went first.
    static void whenPagesLoaded(QWidget& root, std::function<void(bool loaded)> then);

    // The navigation the page asks for: whether the engine goes on.
    bool decideNavigation(const QUrl& url, bool mainFrame, bool newWindow);
    // False from the moment the view starts going: the engine may still
    // answer a script or ask about a navigation while its page is taken
    // down with the view.
    std::shared_ptr<const bool> aliveToken() const { return alive_; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void reportSize(double height);
    // Runs the action now, or once the page that is loading has loaded,
    // with whether the page loaded.
    void whenLoaded(std::function<void(bool loaded)> action);
    void printEnded(bool ok);

    std::function<const GEDCOMModel*()> model_;
    std::function<void(const std::shared_ptr<GEDCOMRecord>&)> openRecord_;
    std::function<void(double, double)> sizeReport_;
    std::function<void(const std::string&)> loadReport_;
    std::function<void(bool)> printDone_;
    std::vector<std::function<void(bool)>> afterLoad_;
    // From the moment a load is asked for: the engine tells that it
    // started on a later turn.
    bool loading_ = false;
    bool loaded_ = true;
    int loadsFinished_ = 0;
    std::shared_ptr<QPrinter> printer_;
    std::string basePath_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int retries_ = 0;
    int generation_ = 0;  // loads started; a retry of an older load is dropped
};

}  // namespace kl
