#pragma once
// IndexPrintView: prints a record list or a tree outline as it shows on
// screen: the columns of the view (without the filler that ends a list) in
// strips one page wide, whole rows on every page, a header band with the
// file's data above the table, a page number on every page and, on the
// rows of pages after the first, the titles of that page's columns.
// Picture columns (a list's or an outline's portraits) print their
// pictures, in rows as high as on screen. Unless the print settings ask
// for strips (PageLayoutSheet::fitsToPageWidth), a table wider than the
// page is scaled to fit it.
//
// Thread: main thread.
#include <QImage>
#include <QStringList>

#include "foundation/Value.h"

#include <functional>
#include <string>
#include <vector>

class QAbstractItemView;
class QFont;
class QPrinter;
class QTreeView;
class QWidget;

namespace kl {

class IndexPrintLayout;
class UserDefaults;

class IndexPrintView {
public:
    struct Content {
        std::vector<std::string> headerLines;  // the band's lines, top down
        std::vector<std::string> titles;
        std::vector<double> widths;       // on screen, in points
        std::vector<int> alignments;      // 0 left, 1 right, 2 centre
        std::vector<QStringList> rows;    // the cells' texts
        std::vector<int> levels;          // a tree row's depth, else empty
        double indentation = 0;           // per level
        int headerLines8or7 = 8;
        // Per printed column: whether it shows pictures, and a row's
        // picture there (null when it has none).
        std::vector<bool> pictureColumns;
        std::function<QImage(std::size_t row, std::size_t column)> picture;
        double pictureRowHeight = 0;      // on screen, when there are pictures
    };

    // The header role by which a model marks a column of pictures.
    static constexpr int kPictureColumnRole = Qt::UserRole + 40;
    // A cell's picture read at once, for a model that shows its pictures
    // only once they have been read off the main thread: a printed page
    // cannot wait for them.
    static constexpr int kPrintedPictureRole = Qt::UserRole + 41;

    // What a list or an outline shows: every column but a list's last
    // (filler) one, the rows in order (an outline's expanded rows only).
    static Content ofTable(const QAbstractItemView& table, bool dropLastColumn);
    static Content ofOutline(const QTreeView& outline);

    // What a printing function answers when the printer (or the PDF file)
    // could not be started; printWithPanel then tells the user why.
    static constexpr int kNotStarted = -1;
    // Prints onto the printer's pages; the pages printed, or kNotStarted.
    static int print(QPrinter& printer, const Content& content, const QFont& font, bool fitToWidth = true);
    // How the last print fell onto pages (tests look at it); nullptr
    // before the first.
    static const IndexPrintLayout* lastLayout();

    // Sets up a printer from a document's print settings (and a script's
    // job settings), asks the print panel when `showPanel` (which offers
    // the output file remembered in `defaults`), and prints.
    // Answers the pages printed, 0 when cancelled or not printable. When
    // the printer or file could not be started, the user is told in an
    // alert on the window; a caller that gives `failure` (a script, which
    // answers for itself) gets the reason there instead of the alert, and
    // its panel comes up as one nobody at the program waits for.
    static int printWithPanel(const Dictionary& printInfo, const Content& content, const QFont& font, bool showPanel,
                              QWidget* window, UserDefaults* defaults, std::string* failure = nullptr);
    // The same for any printing: `pages` paints onto the set-up printer.
    static int printWithPanel(const Dictionary& printInfo, bool showPanel, QWidget* window, UserDefaults* defaults,
                              const std::function<int(QPrinter&)>& pages, std::string* failure = nullptr);
    // Tests answer the print panel themselves.
    using PrintPanel = std::function<bool(QPrinter&, QWidget*)>;
    static void setPrintPanel(PrintPanel panel);
};

}  // namespace kl
