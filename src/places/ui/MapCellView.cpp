/*
 * Shows a map cell as one of two children of a stacked widget: a text label for messages or a web
 * view for pages. The constructor builds both and queues one call that lets the cell know its pane
 * is ready. After that, refresh compares the cell's text with the text last shown, and a changed
 * page goes through inlineIcons into a temporary file that the web view loads. The label and the
 * web view live and die with the stack, so code that touches them first checks the guarded stack
 * pointer.
 */
#include "places/ui/MapCellView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QFontMetricsF>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <cmath>

#include "cells/ui/QtCellView.h"
#include "places/Map_BOXCell.h"
#include "cells/ui/WebPageRules.h"

namespace kl {

void MapCellView::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Map_BOXCell::registerMaker();
    // Answers for map cells alone: a cell of another kind fails the cast and gets null.
    QtCellView::addViewMaker([](CustomCell& cell) -> std::unique_ptr<CellView> {
        if (auto* map = dynamic_cast<Map_BOXCell*>(&cell)) return std::make_unique<MapCellView>(*map);
        return nullptr;
    });
}

MapCellView::MapCellView(Map_BOXCell& cell) : guard_(std::make_unique<QObject>()) {
    stack_ = new QStackedWidget;
    message_ = new QLabel(stack_);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    web_ = new QWebEngineView(stack_);
    WebPageRules::apply(*web_->page(), WebPageRules::Origin::ProgramBuilt);
    stack_->addWidget(message_);
    stack_->addWidget(web_);
    // The pane is laid out by the time the event loop turns again.
    QTimer::singleShot(0, guard_.get(), [&cell] { cell.paneDidFinish(); });
}

MapCellView::~MapCellView() {
    // A widget the pane never took goes with the view.
    if (stack_ && !stack_->parent()) delete stack_.data();
}

QWidget* MapCellView::widget() const { return stack_.data(); }

void MapCellView::setFrame(const CellRect& frame) {
    // The pane that took the widget may already have deleted it; the pointer is then null and
    // there is nothing left to place.
    if (!stack_) return;
    stack_->setGeometry(int(std::lround(frame.x)), int(std::lround(frame.y)), int(std::lround(frame.width)),
                        int(std::lround(frame.height)));
}

std::string MapCellView::pagePath() const { return page_ ? page_->fileName().toStdString() : std::string(); }

void MapCellView::refresh(const CustomCell& cell) {
    // Unchanged text must not load again, or the map would start afresh and lose the user's
    // position and zoom.
    if (!stack_ || cell.text() == shown_) return;
    shown_ = cell.text();
    if (!Map_BOXCell::isPage(shown_)) {
        // Dropping the object also removes its file from the disk.
        page_.reset();
        message_->setText(QString::fromStdString(shown_));
        stack_->setCurrentWidget(message_);
        return;
    }
    page_ = std::make_unique<QTemporaryFile>(QDir::temp().filePath("Kinlore-map-XXXXXX.html"));
    if (!page_->open()) {
        message_->setText(QObject::tr("The map page could not be written to %1").arg(QDir::tempPath()));
        stack_->setCurrentWidget(message_);
        return;
    }
    const QByteArray page = inlineIcons(QString::fromStdString(shown_), QString::fromStdString(Map_BOXCell::currentSettings().iconBase)).toUtf8();
    page_->write(page.constData(), page.size());
    // The engine opens the file by its path, so bytes still in this object's buffer would be
    // missing from the page.
    page_->flush();
    web_->load(QUrl::fromLocalFile(page_->fileName()));
    stack_->setCurrentWidget(web_);
}

// Copies the page piece by piece, swapping icon addresses for data. With a 14-character base found
// at 5 and followed by pin.png, nameAt is 19, the piece up to 19 is copied, the 14 characters of
// the base are cut off again, the data is added, and the scan goes on at 26.
QString MapCellView::inlineIcons(const QString& page, const QString& iconBase) {
    if (!iconBase.startsWith(QLatin1String("file:"))) return page;
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_-]{1,40}\\.png"));
    QString written;
    QHash<QString, QString> icons;
    qsizetype from = 0;
    for (qsizetype at = page.indexOf(iconBase, from); at >= 0; at = page.indexOf(iconBase, from)) {
        const qsizetype nameAt = at + iconBase.size();
        // The name must start right after the base. It may hold no slash, dot or percent sign
        // before its ending, so it cannot lead out of the icon folder.
        const QRegularExpressionMatch match = name.match(QStringView(page).mid(nameAt));
        written += QStringView(page).mid(from, nameAt - from);
        from = nameAt;
        if (!match.hasMatch()) continue;
        const QString file = match.captured(0);
        auto icon = icons.find(file);
        if (icon == icons.end()) {
            QFile png(QUrl(iconBase + file).toLocalFile());
            QString data;
            // A file of exactly kLargestIcon bytes is already too large. A missing, unreadable or
            // oversized icon is stored as empty data, so each name is looked up on the disk once
            // per page.
            if (png.size() < kLargestIcon && png.open(QIODevice::ReadOnly))
                data = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.readAll().toBase64());
            icon = icons.insert(file, data);
        }
        // The base is already copied and from stands at the name, so the next piece carries the
        // rest of the address unchanged.
        if (icon->isEmpty()) continue;
        // The address goes, the data takes its place.
        written.chop(iconBase.size());
        written += *icon;
        from = nameAt + file.size();
    }
    written += QStringView(page).mid(from);
    return written;
}

double MapCellView::textWidth(const std::string& text) const {
    return QFontMetricsF(QApplication::font()).horizontalAdvance(QString::fromStdString(text));
}

double MapCellView::textHeight() const { return QFontMetricsF(QApplication::font()).height(); }

}  // namespace kl
