/*
 * Builds a fixed-size dialog as one centred column, from a Product whose three strings fill the
 * name, version and description labels. The site, mail address and rights notice come from
 * AppController instead, so they are the same whichever product is shown. Both buttons get their
 * link look from setHyperlinkUI, and their clicks go on to AppController.
 */
#include "app/ui/AboutPanel.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppController.h"

namespace kl {

AboutPanel::Product AboutPanel::kinloreII() {
    return {tr("Kinlore II"), QString::fromStdString(AppController::versionLine(true)),
            tr("Family-history database editor")};
}

AboutPanel::AboutPanel(const Product& product, QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName("AboutPanel");
    setWindowTitle(tr("About %1").arg(product.name));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(product.name, this);
    QFont big = name->font();
    // Scales the label's own font, so the heading keeps its proportion to the text below: 10
    // points become 18.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    appVersion_ = new QLabel(product.version, this);
    appVersion_->setAlignment(Qt::AlignCenter);
    layout->addWidget(appVersion_);
    auto* what = new QLabel(product.what, this);
    what->setAlignment(Qt::AlignCenter);
    layout->addWidget(what);
    webSiteButton_ = new QPushButton(QString::fromLatin1(AppController::productSite), this);
    emailButton_ = new QPushButton(QString::fromLatin1(AppController::supportAddress), this);
    for (QPushButton* link : {webSiteButton_, emailButton_}) {
        setHyperlinkUI(link);
        layout->addWidget(link, 0, Qt::AlignCenter);
    }
    connect(webSiteButton_, &QPushButton::clicked, this, [] { AppController::showTorvickWebSite(); });
    connect(emailButton_, &QPushButton::clicked, this, [] { AppController::sendTorvickEmail(); });
    copyRightFld_ = new QLabel(QString::fromUtf8(AppController::rightsNotice), this);
    copyRightFld_->setAlignment(Qt::AlignCenter);
    layout->addWidget(copyRightFld_);
    // Comes last, since the size hint counts what the layout holds by now. 340 is only a minimum
    // width: a hint of 300 x 200 gives 340 x 200, while one 400 wide stays 400.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

void AboutPanel::setHyperlinkUI(QPushButton* button) {
    QFont font = button->font();
    font.setUnderline(true);
    button->setFont(font);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, Qt::blue);
    button->setPalette(palette);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
}

}  // namespace kl
