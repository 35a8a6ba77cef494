// The main of every Qt test program: one QApplication for the whole run,
// on the offscreen platform unless the environment names another, with
// its own temporary XDG folders so that no test reads or writes the
// user's settings, caches or library.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ModalWaits.h"
#include "foundation/MainThread.h"

namespace {

// A test that ends while its wait for a modal dialog is still armed has
// not seen the dialog it expected; it fails here rather than letting the
// wait fire into the next test.
class ModalWaitCheck : public ::testing::EmptyTestEventListener {
public:
    bool failed = false;

private:
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (kl::test::cancelModalWaits() == 0) return;
        failed = true;
        std::fprintf(stderr, "%s.%s ended while still waiting for a modal dialog\n", test.test_suite_name(),
                     test.name());
    }
};

// A window test's log is long (the program's own lines), and what keeps
// a run's output keeps its start and end: each failure is told again as
// the program's last lines, so the test and the reason are never cut out.
class FailuresRepeatedAtEnd : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest& run) override {
        for (int s = 0; s < run.total_test_suite_count(); ++s) {
            const ::testing::TestSuite& suite = *run.GetTestSuite(s);
            for (int t = 0; t < suite.total_test_count(); ++t) {
                const ::testing::TestInfo& test = *suite.GetTestInfo(t);
                if (!test.result() || !test.result()->Failed()) continue;
                std::fprintf(stderr, "FAILED %s.%s\n", suite.name(), test.name());
                const ::testing::TestResult& result = *test.result();
                for (int p = 0; p < result.total_part_count(); ++p) {
                    const ::testing::TestPartResult& part = result.GetTestPartResult(p);
                    if (!part.failed()) continue;
                    const std::string message = part.message();
                    std::fprintf(stderr, "  %s:%d: %.600s%s\n", part.file_name() ? part.file_name() : "?",
                                 part.line_number(), message.c_str(), message.size() > 600 ? " [...]" : "");
                }
            }
        }
        std::fflush(stderr);
    }
};

std::size_t threadCount() {
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return count;
}

// Qt ends its threads while its statics go, and a thread it has waited
// for may still be on its way out of the kernel when the leak checker
// stops the world right after: its walk then reads a stack being unmapped
// and the run ends with "Tracer caught signal 11" although every test
// passed. Registered first, this runs after those statics are gone and
// lets the threads that are leaving leave (a second at most).
void letLeavingThreadsLeave() {
    std::size_t count = threadCount();
    for (int quietRounds = 0, rounds = 0; quietRounds < 5 && rounds < 200; ++rounds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::size_t now = threadCount();
        quietRounds = now == count ? quietRounds + 1 : 0;
        count = now;
    }
}

void takeInOutsideDialogs(QObject& context, const kl::Dispatcher::Task& task) {
    if (QThread::currentThread()->loopLevel() > 0) {
        QTimer::singleShot(20, &context, [&context, task] { takeInOutsideDialogs(context, task); });
        return;
    }
    kl::Dispatcher::runLogged(task);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::atexit(letLeavingThreadsLeave);
    QTemporaryDir home;
    // Defaults kept in function statics are written out when the program
    // ends, after `home` is gone, and would leave its folder in /tmp: it is
    // removed at exit instead, after those statics (made later, so undone
    // earlier).
    home.setAutoRemove(false);
    static std::string homePath;
    homePath = home.path().toStdString();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(homePath, ignored);
    });
    if (home.isValid()) {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = home.filePath(QString::fromLatin1(name));
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            setenv(name, path.toLocal8Bit().constData(), 1);
        }
    }
    QApplication app(argc, argv);
    // Tests that install no dispatcher of their own still turn the event
    // loop: a worker's end comes to it, as it does in the programs, and is
    // taken in outside any dialog's loop.
    kl::Dispatcher::setLoopPoster([&app](kl::Dispatcher::Task task) {
        QMetaObject::invokeMethod(&app, [&app, task = std::move(task)] { takeInOutsideDialogs(app, task); },
                                  Qt::QueuedConnection);
    });
    ::testing::InitGoogleTest(&argc, argv);
    auto* check = new ModalWaitCheck;
    ::testing::UnitTest::GetInstance()->listeners().Append(check);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailuresRepeatedAtEnd);
    const int result = RUN_ALL_TESTS();
    kl::Dispatcher::setLoopPoster(nullptr);
    return check->failed ? 1 : result;
}
