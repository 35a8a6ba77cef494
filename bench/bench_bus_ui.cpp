// Outside scripts over the session bus, against the 100,000-person tree
// open in Kinlore II: one round trip (a person's name) should take under
// 1 ms, and a bulk read of every individual's name and birth date under
// 1 s. Run under dbus-run-session:
//   dbus-run-session -- build/test/bench/bench_bus_ui
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "BenchCorpus.h"
#include "QtBench.h"
#include "app/AppController.h"
#include "app/ui/DocController.h"
#include "app/ui/KinloreApplication.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/QtDocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "foundation/ResourceFolder.h"
#include "foundation/UserDefaults.h"
#include "index/ui/IndexWindow.h"
#include "scripting/ui/KinloreScriptingDBus.h"
#include "scripting/ui/ScriptsDesktop.h"

namespace {

namespace fs = std::filesystem;

// Kinlore II with the tree open and its scripting interface on the bus,
// in a home of its own.
struct OpenTree {
    // Each step that fails writes its reason to failure and returns with documentPath still empty.
    // The benchmarks test that path and report the reason, so a step added here should fail the
    // same way.
    OpenTree() {
        const fs::path root = home.path().toStdString();
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        // The resources are the source tree's, as in the tests.
        kl::ResourceFolder::setFolder(fs::path(KL_SOURCE_DIR) / "resources");
        kl::AppController::setResourcesFolder(fs::path(KL_SOURCE_DIR) / "resources");
        defaults = std::make_unique<kl::UserDefaults>("Kinlore II", root / "config");
        application = std::make_unique<kl::KinloreApplication>(*defaults);
        // Empty presenters, since no one is there to dismiss a message during a run.
        application->setAlertPresenter([](const std::string&, const std::string&) {});
        application->setInfoPresenter([](const std::string&, const std::string&) {});
        scripts = std::make_shared<kl::ScriptsDesktop>(*defaults);
        application->setScriptsHost(scripts);
        if (!application->launch()) {
            failure = "Kinlore II did not launch";
            return;
        }
        application->docController().setProgressUI(&documentUI);
        kl::IndexWindow::installWindowFactory(application->docController(), *defaults);
        scripts->addMenusToDocumentWindows(application->docController());
        // Built on the scripts object by reference, so the destructor resets bus before scripts.
        bus = std::make_unique<kl::KinloreScriptingDBus>(*scripts);
        if (!bus->registerOn(QDBusConnection::sessionBus())) {
            failure = "no session bus (run under dbus-run-session)";
            return;
        }
        const fs::path file = root / "gen100k.ged";
        // The stream is a temporary, closed at the end of this statement, so the whole file is
        // written before openDocument reads it.
        std::ofstream(file, std::ios::binary) << bench::treeText();
        std::string error;
        bool opened = false;
        // The result comes through this callback, which writes to locals by reference. The
        // constructor must therefore stay in the loop below until opened is set, whether the read
        // succeeded or not.
        application->docController().openDocument(file, [&](kl::GEDCOMDocument* read, const std::string& why) {
            document = read;
            error = why;
            opened = true;
        });
        while (!opened) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!document) {
            failure = "the tree did not open: " + error;
            return;
        }
        // The path is asked for over the bus, as a script would find it, which also tests the
        // connection before anything is timed. If the reply holds no list of paths, the cast gives
        // an empty one and failure keeps its initial text.
        const QDBusMessage listed = call("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application", "Documents", {});
        const auto paths = qdbus_cast<QList<QDBusObjectPath>>(listed.arguments().value(0));
        if (!paths.isEmpty()) documentPath = paths.front().path();
    }
    ~OpenTree() {
        bus.reset();
        if (document) {
            // Clears the change count first, so the document does not count as edited when it is
            // closed.
            document->updateChangeCount(kl::GEDCOMDocument::Change::Cleared);
            application->docController().closeDocument(*document);
        }
        scripts.reset();
        application.reset();
    }

    // A call as an outside script makes it, answered while the event loop
    // turns.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(kl::KinloreScriptingDBus::kService, path, interface, method);
        message.setArguments(arguments);
        // The service answers from this same thread's event loop, so a blocking call would wait
        // for a reply that could never be sent. The call is made asynchronously and the loop
        // turned until it finishes; the limit of 600,000 ms is ten minutes.
        QDBusPendingCall pending = client.asyncCall(message, 600000);
        while (!pending.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return pending.reply();
    }

    // Declared first and so destroyed last: the folder is removed after the members that were
    // given paths inside it.
    QTemporaryDir home;
    kl::QtDispatcher dispatcher;
    kl::Dispatcher::Scope mainThread{dispatcher};
    // Declared before application, which is handed its address, so it outlives it.
    kl::QtDocumentUI documentUI;
    std::unique_ptr<kl::UserDefaults> defaults;
    std::unique_ptr<kl::KinloreApplication> application;
    std::shared_ptr<kl::ScriptsDesktop> scripts;
    std::unique_ptr<kl::KinloreScriptingDBus> bus;
    // Not owned: set by the openDocument callback and closed through the document controller.
    kl::GEDCOMDocument* document = nullptr;
    // Empty until every step of the constructor has succeeded.
    QString documentPath;
    // Starts with the one reason no step sets: everything worked, but the bus listed no document.
    std::string failure = "the document is not on the bus";
    // A private connection, separate from sessionBus(), so calls pass through the bus daemon as
    // another program's would. On the shared connection Qt could deliver them inside the process.
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bench-client");
};

void BM_RoundTripReadsAName(benchmark::State& state) {
    OpenTree& tree = bench::keptOpen<OpenTree>();
    if (tree.documentPath.isEmpty()) return state.SkipWithError(tree.failure.c_str());
    const QString person = tree.documentPath + "/records/I1";
    for (auto _ : state) {
        const QDBusMessage reply = tree.call(person, "org.kinlore.KinloreII.Object", "Get", {QString("name")});
        if (reply.type() == QDBusMessage::ErrorMessage) return state.SkipWithError(reply.errorMessage().toStdString().c_str());
    }
}
// Real time is measured because much of a round trip is spent waiting on the daemon, which this
// thread's CPU time would miss.
BENCHMARK(BM_RoundTripReadsAName)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BulkReadsEveryNameAndBirthDate(benchmark::State& state) {
    OpenTree& tree = bench::keptOpen<OpenTree>();
    if (tree.documentPath.isEmpty()) return state.SkipWithError(tree.failure.c_str());
    // The list of individuals is fetched once, outside the timed loop, so only the bulk command is
    // measured.
    const QDBusMessage listed =
        tree.call(tree.documentPath, "org.kinlore.KinloreII.Document", "Elements", {QString("indiRecords")});
    const auto paths = qdbus_cast<QList<QDBusObjectPath>>(listed.arguments().value(0));
    QVariantList targets;
    for (const QDBusObjectPath& path : paths) targets.push_back(QVariant::fromValue(path));
    // One message carries all targets and both properties. Read singly, 1,000 individuals would
    // take 2,000 Get calls.
    QVariantMap arguments{{"target", targets}, {"selector", QStringList{"name", "birthDate"}}};
    for (auto _ : state) {
        const QDBusMessage reply = tree.call(tree.documentPath, "org.kinlore.KinloreII.Object", "Command",
                                             {QString("scriptBulkReaderCommand"), arguments});
        if (reply.type() == QDBusMessage::ErrorMessage) return state.SkipWithError(reply.errorMessage().toStdString().c_str());
    }
    state.counters["individuals"] = static_cast<double>(paths.size());
}
// Three fixed iterations, instead of letting the library pick a number for so long a call.
BENCHMARK(BM_BulkReadsEveryNameAndBirthDate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return bench::runQtBenchmarks(argc, argv); }
