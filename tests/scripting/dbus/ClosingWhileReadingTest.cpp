// A database closed while a Python script reads it over the session bus,
// in the middle of a bulk read or between the reads of a loop: the script
// gets an error naming what is gone, and Kinlore II goes on serving.
#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>

#include "app/ui/DocController.h"
#include "app/ui/KinloreApplication.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/QtDocumentUI.h"
#include "app/ui/UiTestSupport.h"
#include "document/GEDCOMDocument.h"
#include "index/ui/IndexWindow.h"
#include "scripting/OutsideScripting.h"
#include "scripting/ui/KinloreScriptingDBus.h"
#include "scripting/ui/ScriptsDesktop.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

class ClosingWhileReading : public test::AppHome {
protected:
    void SetUp() override {
        AppHome::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        application = std::make_unique<KinloreApplication>(*defaults);
        application->setAlertPresenter([](const std::string&, const std::string&) {});
        application->setInfoPresenter([](const std::string&, const std::string&) {});
        scripts = std::make_shared<ScriptsDesktop>(*defaults);
        application->setScriptsHost(scripts);
        ASSERT_TRUE(application->launch());
        application->docController().setProgressUI(&documentUI);
        IndexWindow::installWindowFactory(application->docController(), *defaults);
        scripts->addMenusToDocumentWindows(application->docController());
        bus = std::make_unique<KinloreScriptingDBus>(*scripts);
        ASSERT_TRUE(bus->registerOn(QDBusConnection::sessionBus()));
        const fs::path sample = root() / "Brennow.gedpkg";
        fs::copy(shipped() / "KinloreIIAppSupport/Radavizu/Brennow.gedpkg", sample, fs::copy_options::recursive);
        std::string error;
        document = application->docController().openDocument(sample, &error);
        ASSERT_NE(document, nullptr) << error;
    }
    void TearDown() override {
        OutsideScripting::setBetweenSlices(nullptr);
        bus.reset();
        close();
        scripts.reset();
        application.reset();
        AppHome::TearDown();
    }
    // As the user closes it, with nothing asked about unsaved changes.
    void close() {
        if (!document) return;
        document->updateChangeCount(GEDCOMDocument::Change::Cleared);
        application->docController().closeDocument(*std::exchange(document, nullptr));
    }

    // Starts Python on the shipped module; the script reads the front
    // database.
    void startPython(QProcess& process, const std::string& code) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PYTHONPATH",
                           QString::fromStdString((fs::path(KL_SOURCE_DIR) / "resources/KinloreIIAppSupport/Modules").string()));
        process.setProcessEnvironment(environment);
        process.start("/usr/bin/python3", {"-c", QString::fromStdString(code)});
        ASSERT_TRUE(process.waitForStarted());
    }
    static std::string finish(QProcess& process) {
        EXPECT_TRUE(test::spinUntil([&] { return process.state() == QProcess::NotRunning; }));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput().trimmed().toStdString();
    }
    // Kinlore II still answers, and knows no database.
    void expectServingWithoutDocuments() {
        QProcess process;
        startPython(process, "import kinlore\nprint(len(kinlore.application().documents))");
        EXPECT_EQ(finish(process), "0");
    }

    QtDispatcher dispatcher;
    Dispatcher::Scope mainThread{dispatcher};
    QtDocumentUI documentUI;
    std::unique_ptr<KinloreApplication> application;
    std::shared_ptr<ScriptsDesktop> scripts;
    std::unique_ptr<KinloreScriptingDBus> bus;
    GEDCOMDocument* document = nullptr;
};

TEST_F(ClosingWhileReading, ABulkReadGetsAnErrorWhenItsDatabaseClosesMidway) {
    // The close comes the first time the bulk read lets the main thread
    // run, before a single record is read.
    bool asked = false;  // the requests' thread
    OutsideScripting::setBetweenSlices([&] {
        if (std::exchange(asked, true)) return;
        Dispatcher::current().post([this] { close(); });
    });
    QProcess process;
    startPython(process,
                "import kinlore\n"
                "doc = kinlore.document()\n"
                "people = doc.individuals\n"
                "try:\n"
                "    doc.bulk_read(people, ['name', 'birthDate', 'father'])\n"
                "    print('read all')\n"
                "except kinlore.KinloreError as error:\n"
                "    print(error.number, error)\n");
    const std::string out = finish(process);
    EXPECT_EQ(document, nullptr);
    EXPECT_TRUE(out.starts_with("-1728 ")) << out;
    EXPECT_NE(out.find("closed"), std::string::npos) << out;
    expectServingWithoutDocuments();
}

TEST_F(ClosingWhileReading, AReadLoopGetsAnErrorOnceItsDatabaseIsClosed) {
    QProcess process;
    startPython(process,
                "import kinlore\n"
                "person = kinlore.document().record('I3')\n"
                "print('reading', flush=True)\n"
                "try:\n"
                "    for _ in range(1000000):\n"
                "        person.name\n"
                "        person.birthDate\n"
                "    print('read all')\n"
                "except kinlore.KinloreError as error:\n"
                "    print(error.number, error)\n");
    QByteArray told;
    ASSERT_TRUE(test::spinUntil([&] {
        told += process.readAllStandardOutput();
        return told.contains("reading") || process.state() == QProcess::NotRunning;
    }));
    close();
    const std::string out = told.toStdString() + finish(process);
    EXPECT_NE(out.find("-1728 There is no object at"), std::string::npos) << out;
    expectServingWithoutDocuments();
}

}  // namespace
}  // namespace kl
