/*
 * Downloads a property list from the site in force, parses it and hands the resulting dictionary,
 * or nullopt, to a callback once the reply has finished. The update check and the map settings
 * both go through this one download. The check turns the dictionary into feedback, and feedback,
 * when there is some, into a modal alert whose clicked button can open an address. The site is
 * looked up afresh at each of these steps, not remembered from the request.
 */
#include "app/ui/UpdateChecker.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QUrl>

#include <vector>

#include "app/AppController.h"
#include "app/MapSettings.h"
#include "app/UpdateCheck.h"
#include "app/ui/StartScreenController.h"
#include "foundation/PropertyList.h"

namespace kl {

namespace {
// In bytes: 1 << 20 is 1,048,576. A reply of exactly this size is still read; one byte more is
// refused.
constexpr qint64 kLongestVersionList = 1 << 20;

std::string& siteOverride() {
    static std::string site;
    return site;
}

// Made at first use and never deleted, so its destructor cannot run among the statics at exit,
// after the application object has gone.
QNetworkAccessManager& network() {
    static QNetworkAccessManager* manager = new QNetworkAccessManager;
    return *manager;
}

UpdateCheck::Running runningBuild() {
    UpdateCheck::Running running;
    running.version = AppController::decodeVersionNumber(AppController::appVersionNumber, &running.beta);
    running.build = AppController::bundleVersion;
    return running;
}
}  // namespace

void UpdateChecker::setSite(std::string site) { siteOverride() = std::move(site); }

std::string UpdateChecker::site() {
    return siteOverride().empty() ? std::string(AppController::productSite) : siteOverride();
}

void UpdateChecker::readVersionList(std::function<void(std::optional<Dictionary>)> done) {
    QNetworkRequest request(QUrl(QString::fromStdString(site() + UpdateCheck::kVersionListPath)));
    request.setTransferTimeout(60000);
    QNetworkReply* reply = network().get(request);
    // The list is a few hundred bytes: a reply that grows past the cap is
    // no version list, and is stopped before it fills the memory.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // total is -1 while the length is unknown, so received is tested too. Aborting still emits
        // finished, with an error, so done hears nullopt.
        if (received > kLongestVersionList || total > kLongestVersionList) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        reply->deleteLater();
        std::optional<Dictionary> list;
        // Measured again on what has actually arrived, so that an oversized reply is not parsed
        // even if no progress report stopped it.
        if (reply->error() == QNetworkReply::NoError && reply->bytesAvailable() <= kLongestVersionList) {
            const QByteArray bytes = reply->readAll();
            if (auto value = PropertyList::read(std::string_view(bytes.constData(), bytes.size()));
                value && value->dictionary())
                list = *value->dictionary();
        }
        done(std::move(list));
    });
}

void UpdateChecker::checkForUpdate(bool manual) {
    readVersionList([manual](std::optional<Dictionary> list) {
        if (auto feedback = UpdateCheck::updateFeedback(list, runningBuild(), manual, site()))
            updateFeedBack(*feedback);
    });
}

void UpdateChecker::readMapInfo() {
    readVersionList([](std::optional<Dictionary> list) {
        // The lambda refers to this callback's own parameter, so it may be called only until the
        // callback returns.
        MapSettings::shared().readMapInfoThread([&list] { return list; });
    });
}

void UpdateChecker::updateFeedBack(const Array& feedback) {
    QMessageBox alert;
    alert.setIcon(QMessageBox::Critical);
    alert.setText(QString::fromStdString(feedback.empty() ? std::string() : feedback[0].toString()));
    alert.setInformativeText(QString::fromStdString(feedback.size() > 1 ? feedback[1].toString() : std::string()));
    std::vector<QAbstractButton*> buttons;
    for (const std::string& title : UpdateCheck::buttons(feedback))
        buttons.push_back(alert.addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
    alert.setDefaultButton(static_cast<QPushButton*>(buttons.back()));
    // The start screen stays up behind the alert.
    StartScreenController::setIgnoreResignKey(true);
    alert.exec();
    StartScreenController::setIgnoreResignKey(false);
    // The index that finds the clicked button also picks its address, so buttons must stay in the
    // order of the titles.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (alert.clickedButton() == buttons[i])
            if (auto address = UpdateCheck::addressForButton(feedback, i, site())) AppController::openAddress(*address);
}

}  // namespace kl
