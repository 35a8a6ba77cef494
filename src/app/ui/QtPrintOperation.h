#pragma once
// QtPrintOperation: a print run of the desktop as the current print
// operation (PrintOperation). Made around the painting of a QPrinter, it
// answers the page of that printer's layout as it stands at each question;
// made over a page layout alone, the page of that layout. The imageable
// bounds are the paper less the layout's minimum margins (what the printer
// cannot mark; none for PDF output), in points of the paper with the origin
// at its bottom-left corner, so AppController::currentPrintImageRect
// answers them as print information would. Its flipped form is Qt's own
// top-left rectangle of the paper.
//
// Ownership: a scope on the stack of the printing code; the printer is
// borrowed and must outlive it. Thread: the thread that prints.
#include <QFont>
#include <QPageLayout>

#include <functional>
#include <string>

#include "app/PrintOperation.h"

class QPaintDevice;
class QPrinter;
class QWidget;

namespace kl {

class UserDefaults;

class QtPrintOperation : public PrintOperation {
public:
    explicit QtPrintOperation(const QPrinter& printer);
    explicit QtPrintOperation(QPageLayout layout);

    PrintPage printInfo() const override;
    // The page of a layout: paper size and imageable bounds in points.
    static PrintPage pageOf(const QPageLayout& layout);

    // The font to draw with on `device` through a painter scaled to points
    // (1/72 inch per unit), so that a font of n points prints n points
    // high. A font in points is sized by the device's own resolution, and
    // the scale then applies once more: drawn as it is, its text came out
    // many times too large on a printer. Layouts measured on screen leave it
    // a little more room than it takes there.
    static QFont printedFont(const QFont& font, const QPaintDevice& device);
    // Why a job on `printer` could not start: the file it writes or the
    // printer it goes to.
    static std::string failureReason(const QPrinter& printer);

    // What tests put in place of the print panel: sets up the printer as
    // the user would and answers whether they pressed Print.
    using PanelStandIn = std::function<bool(QPrinter&, QWidget*)>;
    // The print panel on `printer` over `window` (or `standIn` when given).
    // It offers the file the last print to a file went to, unless the
    // printer names a file already (a script's job), and once the user
    // prints, remembers in `defaults` where the job went. Answers whether
    // the user printed. A client's or a script's panel (`forAClient`),
    // which nobody at the program waits for, comes up as such a window
    // does (AppAlerts::execUnasked).
    static bool runPrintPanel(QPrinter& printer, QWidget* window, UserDefaults* defaults,
                              const PanelStandIn& standIn = {}, bool forAClient = false);
    // The keys of `defaults` that runPrintPanel keeps: the last output
    // file, and whether the last print went to it.
    static constexpr const char* kPrintOutputFile = "Print Output File";
    static constexpr const char* kPrintToFile = "Print To File";

private:
    const QPrinter* printer_ = nullptr;
    QPageLayout layout_;
};

}  // namespace kl
