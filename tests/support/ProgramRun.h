#pragma once
// One of the suite's programs started as its own process, as a desktop or
// a shell starts it: in a home of the test's own, on the offscreen
// platform, with no session bus, its log (standard error) going where the
// test says.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kl::test {

// What the program sees: its home, data, settings, caches and run folder
// under `root`, and a session bus address that leads nowhere.
inline QProcessEnvironment programEnvironment(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "run");
    ::chmod((root / "run").c_str(), 0700);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto at = [&root](const char* name) { return QString::fromStdString((root / name).string()); };
    environment.insert("HOME", QString::fromStdString(root.string()));
    environment.insert("XDG_DATA_HOME", at("data"));
    environment.insert("XDG_CONFIG_HOME", at("config"));
    environment.insert("XDG_CACHE_HOME", at("cache"));
    environment.insert("XDG_RUNTIME_DIR", at("run"));
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + at("run/no-bus"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

// A pipe whose reader has already gone, as `kinlore 2>&1 | less` after
// less quit: the program's standard error is its writing end.
class ClosedPipe {
public:
    ClosedPipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        ::close(ends[0]);
        writer_ = ends[1];
    }
    ~ClosedPipe() {
        if (writer_ >= 0) ::close(writer_);
    }
    ClosedPipe(const ClosedPipe&) = delete;
    ClosedPipe& operator=(const ClosedPipe&) = delete;
    bool valid() const { return writer_ >= 0; }
    // Before the start: the program's standard error is the pipe.
    void becomeStandardErrorOf(QProcess& process) const {
        process.setChildProcessModifier([fd = writer_] { ::dup2(fd, STDERR_FILENO); });
    }

private:
    int writer_ = -1;
};

// Starts the program with SIGTERM, SIGINT and SIGHUP blocked, as a parent
// may: one sent right after the start then waits for the program's
// handler, which lets them through, however early it comes.
inline bool startWithEndSignalsBlocked(QProcess& process, const QString& program, const QStringList& arguments) {
    sigset_t ends, saved;
    sigemptyset(&ends);
    sigaddset(&ends, SIGTERM);
    sigaddset(&ends, SIGINT);
    sigaddset(&ends, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &ends, &saved);
    process.start(program, arguments);
    const bool started = process.waitForStarted(10000);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return started;
}

// The program started in `home` (as startWithEndSignalsBlocked starts it),
// with `more` set in its environment on top of programEnvironment's, its
// log (standard error) read as the test asks; killed if still running when
// it goes.
class StartedProgram {
public:
    StartedProgram(const QString& program, const std::filesystem::path& home, const QStringList& arguments,
                   const QProcessEnvironment& more = {}, int waitMs = 120000)
        : waitMs_(waitMs) {
        QProcessEnvironment environment = programEnvironment(home);
        for (const QString& name : more.keys()) environment.insert(name, more.value(name));
        process_.setProcessEnvironment(environment);
        process_.setReadChannel(QProcess::StandardError);
        started_ = startWithEndSignalsBlocked(process_, program, arguments);
    }
    ~StartedProgram() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished();
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool started() const { return started_; }
    QProcess& process() { return process_; }
    // Waits for a line of the log that holds `text`; false when the
    // program ended first.
    bool logs(const std::string& text) {
        while (log_.find(text) == std::string::npos) {
            if (!process_.waitForReadyRead(waitMs_)) return false;
            log_ += process_.readAll().toStdString();
        }
        return true;
    }
    const std::string& log() const { return log_; }
    // SIGTERM; empty when it ended by itself with status 0.
    std::string endAtSignal() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(waitMs_)) return "it did not end";
        log_ += process_.readAll().toStdString();
        if (process_.exitStatus() != QProcess::NormalExit) return "it crashed";
        if (process_.exitCode() != 0) return "it ended with status " + std::to_string(process_.exitCode());
        return {};
    }

private:
    QProcess process_;
    int waitMs_;
    bool started_ = false;
    std::string log_;
};

// Runs the program in `home` as `kinlore 2>&1 | less` after less quit runs
// it, sends it `signal` at once and waits up to `waitMs` for its end. Empty
// when it ended by itself with status 0, else what went wrong.
inline std::string endAtSignalWithLogIntoClosedPipe(const QString& program, const QStringList& arguments,
                                                    const std::filesystem::path& home, int signal, int waitMs) {
    ClosedPipe log;
    if (!log.valid()) return "no pipe could be made";
    QProcess process;
    process.setProcessEnvironment(programEnvironment(home));
    log.becomeStandardErrorOf(process);
    if (!startWithEndSignalsBlocked(process, program, arguments))
        return "it did not start: " + process.errorString().toStdString();
    ::kill(static_cast<pid_t>(process.processId()), signal);
    if (!process.waitForFinished(waitMs)) return "it did not end";
    if (process.exitStatus() != QProcess::NormalExit) return "it crashed";
    if (process.exitCode() != 0) return "it ended with status " + std::to_string(process.exitCode());
    return {};
}

// Runs the program as `program 2>&-` runs it, standard error closed: the
// descriptor is taken again, by /dev/null, before anything else of the
// program can take it (a file, the display's connection, which the log's
// lines would then go into); then SIGTERM ends it. Empty when it did so
// and ended by itself with status 0, else what went wrong.
inline std::string endAtSignalStartedWithStandardErrorClosed(const QString& program, const QStringList& arguments,
                                                             const std::filesystem::path& home, int waitMs) {
    QProcess process;
    process.setProcessEnvironment(programEnvironment(home));
    process.setChildProcessModifier([] { ::close(STDERR_FILENO); });
    if (!startWithEndSignalsBlocked(process, program, arguments))
        return "it did not start: " + process.errorString().toStdString();
    const std::string descriptor = "/proc/" + std::to_string(process.processId()) + "/fd/2";
    std::string target;
    QElapsedTimer limit;
    limit.start();
    // Closed until its main runs (the loader may borrow the number for a
    // moment before that); /dev/null from then on.
    while (target != "/dev/null" && process.state() == QProcess::Running && limit.elapsed() < waitMs) {
        char link[4096];
        const ssize_t length = ::readlink(descriptor.c_str(), link, sizeof link);
        target = length > 0 ? std::string(link, static_cast<std::size_t>(length)) : std::string();
        if (target != "/dev/null") process.waitForFinished(5);
    }
    if (target != "/dev/null") {
        process.kill();
        process.waitForFinished();
        return "its standard error was never opened on /dev/null (last: '" + target + "')";
    }
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(waitMs)) return "it did not end";
    if (process.exitStatus() != QProcess::NormalExit) return "it crashed";
    if (process.exitCode() != 0) return "it ended with status " + std::to_string(process.exitCode());
    return {};
}

}  // namespace kl::test
