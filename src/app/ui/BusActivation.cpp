/*
 * Keeps one D-Bus service file per entry of a fixed program table. installServiceFiles walks the
 * table, has serviceFileText build each file's text, and compares that with the bytes on disk
 * before it writes. An empty folder, which userServicesFolder returns when it finds no base, makes
 * it do nothing and return 0.
 */
#include "app/ui/BusActivation.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdlib>
#include <system_error>

#include "foundation/Logger.h"

namespace kl::BusActivation {

namespace fs = std::filesystem;

namespace {

struct Program {
    const char* service;
    const char* executable;
};

constexpr Program kPrograms[] = {
    {"org.kinlore.KinloreII", "kinlore"},
    {"org.kinlore.KinloreEditor", "kinlore-editor"},
    {"org.kinlore.Tempolin", "tempolin"},
};

}  // namespace

fs::path userServicesFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path base;
    // A relative XDG_DATA_HOME counts as unset, as the XDG base directory specification asks, and
    // HOME decides instead.
    if (data && *data && fs::path(data).is_absolute()) {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return {};
        base = fs::path(home) / ".local/share";
    }
    return base / "dbus-1/services";
}

QString serviceFileText(const QString& service, const fs::path& executable) {
    // The bus splits Exec like a shell: the path is quoted, with what a
    // shell would read inside double quotes escaped.
    QString path = QString::fromStdString(executable.string());
    // The backslash goes first, or it would double those the later steps add: a$b becomes a\$b.
    path.replace('\\', "\\\\").replace('"', "\\\"").replace('$', "\\$").replace('`', "\\`");
    // One arg call fills both places, so a "%1" inside the path stays as it is.
    return QStringLiteral("[D-BUS Service]\nName=%1\nExec=\"%2\"\n").arg(service, path);
}

int installServiceFiles(const fs::path& servicesFolder, const fs::path& programFolder) {
    if (servicesFolder.empty()) return 0;
    int installed = 0;
    for (const Program& program : kPrograms) {
        const fs::path executable = programFolder / program.executable;
        const QFileInfo info(QString::fromStdString(executable.string()));
        if (!info.isFile() || !info.isExecutable()) continue;
        std::error_code error;
        fs::create_directories(servicesFolder, error);
        const QString path = QString::fromStdString((servicesFolder / (std::string(program.service) + ".service")).string());
        const QByteArray text = serviceFileText(program.service, executable).toUtf8();
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text) {
            ++installed;
            continue;
        }
        existing.close();
        QSaveFile file(path);
        // QSaveFile replaces the target only on commit, so a failed write leaves the old file
        // whole.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
            Logger::log("Could not write the bus service file {}", path.toStdString());
            continue;
        }
        ++installed;
    }
    return installed;
}

}  // namespace kl::BusActivation
