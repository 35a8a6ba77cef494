#pragma once
// HelpViewer: the application's own help window, used when "Open Help in
// Browser" is off or no browser opens a page, and for searching the help.
// It shows one page of the help folder and scrolls to the anchor asked
// for; links between help pages stay in it, outside pages go to the
// desktop's browser. Pages and their pictures are read only from the help
// book (or format folder) of the page shown, as PackagePageBrowser reads.
// Its search field lists the pages that hold every word typed
// (HelpSearch); a click on one shows it.
//
// Ownership: the application makes it on first use and keeps it for the
// run. Thread: main thread.
#include <QWidget>

#include <filesystem>
#include <string>

#include "app/ui/PackagePageBrowser.h"

class QLineEdit;
class QListWidget;

namespace kl {

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* frameName = "HelpViewer";

    explicit HelpViewer(QWidget* parent = nullptr);

    void showPage(const std::filesystem::path& page, const std::string& anchor);
    // Shows the window with the search field ready for typing.
    void startSearch();
    // Lists the pages of the shown page's help folder that hold the words.
    void search(const QString& words);

    PackagePageBrowser* browser() const { return browser_; }
    QLineEdit* searchField() const { return searchField_; }
    QListWidget* results() const { return results_; }

private:
    void bringToFront();

    PackagePageBrowser* browser_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QListWidget* results_ = nullptr;
    std::filesystem::path folder_;  // the book searched last, its hits' pages relative to it
};

}  // namespace kl
