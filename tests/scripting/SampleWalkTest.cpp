// A script that walks every person of the sample database, printing the
// name, birth date, parents and spouse families it reads through the
// records' script attributes, prints what reading the records directly
// gives.
#include "ScriptTestSupport.h"
#include "DocumentScriptSupport.h"

#include <fstream>
#include <sstream>

#include "index/IndexTestSupport.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"

namespace kl::test {
namespace {

std::string sampleDatabase() {
    std::ifstream file(std::string(KL_SOURCE_DIR) + "/resources/KinloreIIAppSupport/Radavizu/Brennow.gedpkg/Brennow.ged");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string nameOf(const std::shared_ptr<INDIRecord>& person) { return person ? person->viewName() : std::string(); }

TEST(SampleWalk, ScriptAnswersAreWhatTheRecordsHold) {
    IndexFixture window;
    const std::string sample = sampleDatabase();
    ASSERT_FALSE(sample.empty());
    window.doc.undo().disableUndoRegistration();
    window.doc.gedcomModel().setInputGed(sample);
    window.doc.gedcomModel().setRecordsFromStringVerifyIDs(true, false);
    window.doc.undo().enableUndoRegistration();
    window.index = std::make_unique<IndexController>(window.doc, window.styles, &window.view);
    window.index->windowDidLoad();

    std::string expected;
    const auto people = window.lists().listForType("INDI");
    ASSERT_TRUE(people);
    ASSERT_GT(people->count(), 10u);
    for (const auto& record : people->order()) {
        auto person = std::static_pointer_cast<INDIRecord>(record);
        expected += "[," + person->viewName() + "," + person->birthDate() + "," + nameOf(person->fatherRecord()) + "," +
                    nameOf(person->motherRecord());
        for (const auto& family : person->spouseFamsRecs()) expected += family->grecordID();
        expected += "]";
    }

    ScriptHarness harness;
    QueueServingUI serving{harness.dispatcher};
    window.doc.setUI(&serving);
    const ScriptOutcome outcome = harness.run(
        "getobject people doc.individuals\n"
        "repeatwith p in people\n"
        "write \"[\", @p.name, @p.birthDate, @p.father.name, @p.mother.name\n"
        "getobject fams p.spouseFamilies\n"
        "repeatwith f in fams\n"
        "write @f.id\n"
        "endrepeat\n"
        "write \"]\"\n"
        "endrepeat\n",
        documentObjects(*window.index));
    window.doc.setUI(nullptr);
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, expected);
}

}  // namespace
}  // namespace kl::test
