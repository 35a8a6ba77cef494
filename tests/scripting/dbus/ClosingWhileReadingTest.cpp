// A database closed while a Python script reads it over the session bus,
// in the middle of a bulk read or between the reads of a loop: the script
// gets an error naming what is gone, and Kinlore II goes on serving.
#include "AppOnTheBus.h"
#include "scripting/OutsideScripting.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

class ClosingWhileReading : public test::AppOnTheBus {
protected:
    void SetUp() override {
        AppOnTheBus::SetUp();
        if (!HasFatalFailure()) openSample();
    }
    void TearDown() override {
        OutsideScripting::setBetweenSlices(nullptr);
        AppOnTheBus::TearDown();
    }
    // Starts Python on the shipped module; the script reads the front
    // database.
    static void startPython(QProcess& process, const std::string& code) {
        ASSERT_TRUE(test::startPython(process, code));
    }
    static std::string finish(QProcess& process) {
        const test::Ran ran = test::finished(process);
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        return ran.out;
    }
    // Kinlore II still answers, and knows no database.
    void expectServingWithoutDocuments() {
        QProcess process;
        startPython(process, "import kinlore\nprint(len(kinlore.application().documents))");
        EXPECT_EQ(finish(process), "0");
    }
};

TEST_F(ClosingWhileReading, ABulkReadGetsAnErrorWhenItsDatabaseClosesMidway) {
    // The close comes the first time the bulk read lets the main thread
    // run, before a single record is read.
    bool asked = false;  // the requests' thread
    OutsideScripting::setBetweenSlices([&] {
        if (std::exchange(asked, true)) return;
        Dispatcher::current().post([this] { closeDocument(); });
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
    closeDocument();
    const std::string out = told.toStdString() + finish(process);
    EXPECT_NE(out.find("-1728 There is no object at"), std::string::npos) << out;
    expectServingWithoutDocuments();
}

}  // namespace
}  // namespace kl
