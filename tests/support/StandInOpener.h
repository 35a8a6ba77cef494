#pragma once
// A stand-in for the desktop's opener: an "xdg-open" put first on PATH that
// notes each address it is given and exits with the code asked for, as the
// real one does on a desktop that has a browser registered but does not
// start it ("no method available"). $BROWSER names a browser meanwhile, so
// that the program hands web pages to the opener at all. PATH and BROWSER
// are restored when it goes.
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtGlobal>

#include <filesystem>
#include <string>
#include <vector>

#include "ScopedVariable.h"

namespace kl::test {

class StandInOpener {
public:
    explicit StandInOpener(int exitCode)
        : savedPath_(qgetenv("PATH")), hadBrowser_(qEnvironmentVariableIsSet("BROWSER")), savedBrowser_(qgetenv("BROWSER")) {
        const QString asked = folder_.filePath("asked");
        QFile script(folder_.filePath("xdg-open"));
        if (script.open(QIODevice::WriteOnly)) {
            QTextStream(&script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << asked << "'\n"
                                 << "echo 'xdg-open: no method available' >&2\nexit " << exitCode << "\n";
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", folder_.path().toUtf8() + ":" + savedPath_);
        qputenv("BROWSER", "stand-in-browser");
    }
    ~StandInOpener() {
        qputenv("PATH", savedPath_);
        if (hadBrowser_)
            qputenv("BROWSER", savedBrowser_);
        else
            qunsetenv("BROWSER");
    }
    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;

    // The addresses it was asked to open, in order.
    std::vector<std::string> asked() const {
        std::vector<std::string> lines;
        QFile file(folder_.filePath("asked"));
        if (!file.open(QIODevice::ReadOnly)) return lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) lines.push_back(line.toStdString());
        return lines;
    }

private:
    QTemporaryDir folder_;
    QByteArray savedPath_;
    bool hadBrowser_;
    QByteArray savedBrowser_;
};

// A desktop with no web browser registered: no $BROWSER, and XDG folders
// (under `none`, which need not exist) that list no program for web pages.
class DesktopWithoutBrowser {
public:
    explicit DesktopWithoutBrowser(const std::filesystem::path& none)
        : browser_("BROWSER", ""),
          configHome_("XDG_CONFIG_HOME", (none / "config").string()),
          configDirs_("XDG_CONFIG_DIRS", (none / "etc").string()),
          dataDirs_("XDG_DATA_DIRS", (none / "share").string()) {}

private:
    ScopedVariable browser_;
    ScopedVariable configHome_;
    ScopedVariable configDirs_;
    ScopedVariable dataDirs_;
};

}  // namespace kl::test
