#include "cells/ui/WebPageRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "app/AppController.h"
#include "foundation/Logger.h"

namespace kl {

namespace {

struct AllowedFolders {
    std::mutex lock;
    std::vector<QString> folders;  // canonical, ending in "/"
};

AllowedFolders& allowed() {
    static AllowedFolders folders;
    return folders;
}

QString canonicalFolder(const QString& folder) {
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty()) return {};
    if (!path.endsWith('/')) path += '/';
    return path;
}

// File requests of record pages reach only the allowed folders; the
// engine's own file access would let a page read any file of the user.
class FileGate : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (!url.isLocalFile()) return;
        if (!WebPageRules::mayReadFile(url.toLocalFile().toStdString())) {
            Logger::log("A page may not read {}", url.toString().toStdString());
            info.block(true);
        }
    }
};

// Runs before any script of the page, in a world of its own that the
// page's scripts cannot reach: a click (or a key that activates a link)
// on a script address, or a form that submits to one, does nothing.
constexpr const char* kLinkGuard = R"((function () {
  function scriptAddress(text) { return /^[\s\u0000-\u001f]*javascript:/i.test(String(text || '')); }
  function guard(event) {
    var path = event.composedPath ? event.composedPath() : [event.target];
    for (var i = 0; i < path.length; ++i) {
      var node = path[i];
      if (node && node.tagName && /^(a|area)$/i.test(node.tagName) && scriptAddress(node.href)) {
        event.preventDefault();
        event.stopImmediatePropagation();
        return;
      }
    }
  }
  window.addEventListener('click', guard, true);
  window.addEventListener('auxclick', guard, true);
  window.addEventListener('submit', function (event) {
    var form = event.target;
    var by = event.submitter;
    if ((form && scriptAddress(form.action)) || (by && scriptAddress(by.formAction))) {
      event.preventDefault();
      event.stopImmediatePropagation();
    }
  }, true);
})();)";

QWebEngineProfile*& sharedProfile() {
    static QWebEngineProfile* profile = nullptr;
    return profile;
}

std::vector<QPointer<QWebEnginePage>>& pagesOnProfile() {
    static std::vector<QPointer<QWebEnginePage>> pages;
    return pages;
}

constexpr const char* kSandboxVariable = "QTWEBENGINE_DISABLE_SANDBOX";

}  // namespace

void WebPageRules::apply(QWebEnginePage& page, Origin origin) {
    QWebEngineSettings* settings = page.settings();
    // A record page reads its style sheet and images from the working
    // folder; its profile's gate keeps it there.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, origin == Origin::RecordPage);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, origin != Origin::Outside);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    settings->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
    // The engine would hand a link of a scheme it does not know (smb:,
    // a desktop file's) straight to the desktop, past every question. A
    // record page's own policy is asked first and never lets one through
    // (its record links, "kinlore:", reach the policy only this way).
    settings->setUnknownUrlSchemePolicy(origin == Origin::RecordPage ? QWebEngineSettings::AllowAllUnknownUrlSchemes
                                                                     : QWebEngineSettings::DisallowUnknownUrlSchemes);
}

QWebEngineProfile* WebPageRules::recordPageProfile() {
    QWebEngineProfile*& profile = sharedProfile();
    if (profile) return profile;
    // Off the record: nothing of a page is kept on disk. Not the
    // application's child: its children go only after the engine has
    // taken down every profile, pages or not.
    profile = new QWebEngineProfile;
    // Made after the engine's own (which the profile has just started), so
    // run before it.
    qAddPostRoutine(&WebPageRules::releaseRecordPageProfile);
    profile->setUrlRequestInterceptor(new FileGate(profile));
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    QWebEngineScript guard;
    guard.setName(QStringLiteral("kinlore-link-guard"));
    guard.setSourceCode(QString::fromUtf8(kLinkGuard));
    guard.setInjectionPoint(QWebEngineScript::DocumentCreation);
    guard.setWorldId(QWebEngineScript::ApplicationWorld);
    guard.setRunsOnSubFrames(true);
    profile->scripts()->insert(guard);
    if (auto working = AppController::workingDirectory()) allowFolder(*working);
    return profile;
}

bool WebPageRules::recordPageProfileMade() { return sharedProfile() != nullptr; }

void WebPageRules::pageMade(QWebEnginePage& page) {
    std::vector<QPointer<QWebEnginePage>>& pages = pagesOnProfile();
    std::erase_if(pages, [](const QPointer<QWebEnginePage>& gone) { return gone.isNull(); });
    pages.emplace_back(&page);
}

void WebPageRules::releaseRecordPageProfile() {
    // A profile that goes before its pages leaves them broken (the engine
    // warns "Release of profile requested but WebEnginePage still not
    // deleted"). Only the pages go: as the application ends, taking down
    // their views would reach into a Qt Quick that has already gone.
    for (const QPointer<QWebEnginePage>& page : std::exchange(pagesOnProfile(), {}))
        delete page.data();
    delete std::exchange(sharedProfile(), nullptr);
}

bool WebPageRules::sandboxMustBeOff(bool runningAsRoot, bool variableSet) { return runningAsRoot && !variableSet; }

bool WebPageRules::turnSandboxOffForRoot(bool runningAsRoot) {
    if (!sandboxMustBeOff(runningAsRoot, qEnvironmentVariableIsSet(kSandboxVariable))) return false;
    qputenv(kSandboxVariable, "1");
    std::fprintf(stderr, "Running as root: the web engine's sandbox is turned off (%s=1).\n", kSandboxVariable);
    return true;
}

void WebPageRules::allowFolder(const std::string& folder) {
    const QString path = canonicalFolder(QString::fromStdString(folder));
    if (path.isEmpty()) return;
    std::lock_guard hold(allowed().lock);
    for (const QString& known : allowed().folders)
        if (known == path) return;
    allowed().folders.push_back(path);
}

bool WebPageRules::mayReadFile(const std::string& path) {
    // Resolved first: "..", and links out of the folder, lead elsewhere.
    const QString file = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    if (file.isEmpty()) return false;
    std::lock_guard hold(allowed().lock);
    for (const QString& folder : allowed().folders)
        if (file.startsWith(folder)) return true;
    return false;
}

}  // namespace kl
