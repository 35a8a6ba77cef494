#pragma once
// AboutPanel: the about panel of a program of the suite (Kinlore II,
// Kinlore Editor): the program's name, its version with the build number,
// the rights notice, and two links drawn as links (blue, underlined) that
// open the product's web site and a mail to its support address.
//
// Ownership: the application makes it the first time it is asked for and
// keeps it. Thread: main thread.
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kl {

class AboutPanel : public QWidget {
    Q_OBJECT
public:
    struct Product {
        QString name;     // "Kinlore II"
        QString version;  // the version line
        QString what;     // one line on what it is
    };
    static Product kinloreII();

    explicit AboutPanel(QWidget* parent = nullptr) : AboutPanel(kinloreII(), parent) {}
    AboutPanel(const Product& product, QWidget* parent = nullptr);

    // Blue, single-underlined title, flat like a link.
    static void setHyperlinkUI(QPushButton* button);

    QLabel* appVersion() const { return appVersion_; }
    QPushButton* webSiteButton() const { return webSiteButton_; }
    QPushButton* emailButton() const { return emailButton_; }

private:
    QLabel* appVersion_ = nullptr;
    QLabel* copyRightFld_ = nullptr;
    QPushButton* webSiteButton_ = nullptr;
    QPushButton* emailButton_ = nullptr;
};

}  // namespace kl
