#include "app/ui/QtPrintOperation.h"

#include <QLineEdit>
#include <QPaintDevice>
#include <QPrintDialog>
#include <QPrinter>

#include "app/AppController.h"
#include "app/ui/ChildDialog.h"
#include "foundation/UserDefaults.h"

namespace kl {

QtPrintOperation::QtPrintOperation(const QPrinter& printer) : printer_(&printer) {}

QtPrintOperation::QtPrintOperation(QPageLayout layout) : layout_(std::move(layout)) {}

PrintPage QtPrintOperation::printInfo() const { return pageOf(printer_ ? printer_->pageLayout() : layout_); }

PrintPage QtPrintOperation::pageOf(const QPageLayout& layout) {
    if (!layout.isValid()) return {};
    // The paper as it lies (orientation applied), top-left origin.
    const QRectF paper = layout.fullRectPoints();
    // Minimum margins come in the layout's units.
    QPageLayout hardware(layout);
    hardware.setUnits(QPageLayout::Point);
    const QMarginsF least = hardware.minimumMargins();
    QRectF marked = paper.marginsRemoved(least);
    if (marked.width() < 0 || marked.height() < 0) marked = QRectF(paper.topLeft(), QSizeF(0, 0));
    PrintPage page;
    page.paperWidth = paper.width();
    page.paperHeight = paper.height();
    // Top-left to bottom-left: the same turn as flipping.
    page.imageable = AppController::printImageRect(
        {page.paperWidth, page.paperHeight, PrintRect{marked.x(), marked.y(), marked.width(), marked.height()}}, true);
    return page;
}

QFont QtPrintOperation::printedFont(const QFont& font, const QPaintDevice& device) {
    // A font sized in pixels is drawn in the painter's units already.
    if (font.pointSizeF() <= 0 || device.logicalDpiY() <= 0) return font;
    QFont printed(font);
    printed.setPointSizeF(font.pointSizeF() * 72.0 / device.logicalDpiY());
    return printed;
}

std::string QtPrintOperation::failureReason(const QPrinter& printer) {
    const QString file = printer.outputFileName();
    return file.isEmpty() ? "The printer \"" + printer.printerName().toStdString() + "\" did not accept the job."
                          : "The file \"" + file.toStdString() + "\" could not be written.";
}

bool QtPrintOperation::runPrintPanel(QPrinter& printer, QWidget* window, UserDefaults* defaults,
                                     const PanelStandIn& standIn, bool forAClient) {
    std::optional<std::string> lastFile = defaults ? defaults->stringForKey(kPrintOutputFile) : std::nullopt;
    if (lastFile && lastFile->empty()) lastFile.reset();
    const bool offerFile = lastFile && printer.outputFileName().isEmpty();
    // Naming the file chooses printing to it: only when the last print
    // went there, so a user who prints on paper keeps the printer.
    if (offerFile && defaults->boolForKey(kPrintToFile)) printer.setOutputFileName(QString::fromStdString(*lastFile));
    bool printed = false;
    if (standIn) {
        printed = standIn(printer, window);
    } else {
        ChildDialog<QPrintDialog> dialog(&printer, window);
        // Otherwise the file waits in the panel's file field for a switch
        // to printing to a file.
        if (offerFile && printer.outputFileName().isEmpty())
            if (auto* field = dialog->findChild<QLineEdit*>("filename"))
                field->setText(QString::fromStdString(*lastFile));
        printed = forAClient ? dialog.acceptedUnasked() : dialog.accepted();
        // Its window closed under it: nothing is printed for what is gone.
        if (dialog.gone()) return false;
    }
    if (printed && defaults) {
        const QString file = printer.outputFileName();
        defaults->setObject(Value(!file.isEmpty()), kPrintToFile);
        if (!file.isEmpty()) defaults->setObject(Value(file.toStdString()), kPrintOutputFile);
    }
    return printed;
}

}  // namespace kl
