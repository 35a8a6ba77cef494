// Every script example of the help book's script-language pages, run by
// the interpreter as it stands on the page: its output must be the text
// the page shows under it, and it must end without an error report. The
// examples run on the small database the pages describe (Wren Ivo /Ashby/,
// Ann /Harl/ and their son Tam), open as the application's front document;
// they start with the objects the pages name: `person` (Wren), `family`
// (Wren's family) and `doc` (the database).
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ScriptTestSupport.h"
#include "document/GEDCOMDocument.h"
#include "index/DocumentScripting.h"
#include "index/IndexController.h"
#include "index/IndexTestSupport.h"
#include "scripting/DocumentsApplication.h"
#include "support/Corpus.h"
#include "support/ExpressionOnlyHost.h"

namespace kl::test {
namespace {

namespace fs = std::filesystem;

const fs::path kPages = fs::path(KL_SOURCE_DIR) / "resources" / "Kinlore_Help" / "Scripting";

struct Example {
    std::string page;
    std::string script;
    std::string output;
};

std::string unescaped(std::string text) {
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#x27;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), character);
    return text;
}

// The text of the next <pre class="..."> element from `at`; nullopt when
// there is none.
std::optional<std::string> nextPre(const std::string& page, const std::string& kind, std::size_t& at) {
    const std::string open = "<pre class=\"" + kind + "\">";
    const std::size_t start = page.find(open, at);
    if (start == std::string::npos) return std::nullopt;
    const std::size_t end = page.find("</pre>", start);
    if (end == std::string::npos) return std::nullopt;
    at = end;
    return unescaped(page.substr(start + open.size(), end - start - open.size()));
}

std::vector<Example> examples() {
    std::vector<Example> found;
    for (const auto& entry : fs::directory_iterator(kPages)) {
        if (entry.path().extension() != ".html") continue;
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        const std::string page = text.str();
        std::size_t at = 0;
        while (auto script = nextPre(page, "script", at)) {
            std::size_t after = at;
            auto output = nextPre(page, "output", after);
            // An example's output comes before the next example.
            std::size_t next = at;
            const bool ownOutput = output && (!nextPre(page, "script", next) || after < next);
            found.push_back({entry.path().filename().string(), *script, ownOutput ? *output : "<no output shown>"});
            if (ownOutput) at = after;
        }
    }
    return found;
}

// The database the examples run on, open in an index window so that the
// application object ("klapp") has it as its front document.
class HelpScriptExamples : public ::testing::Test {
protected:
    void SetUp() override {
        window.open("0 @I1@ INDI\n1 NAME Wren Ivo /Ashby/\n1 SEX M\n1 BIRT\n2 DATE 12 MAR 1871\n2 PLAC Brennow\n"
                    "1 FAMS @F1@\n"
                    "0 @I2@ INDI\n1 NAME Ann /Harl/\n1 SEX F\n1 BIRT\n2 DATE ABT 1875\n2 PLAC brennow , Harl\n"
                    "1 FAMS @F1@\n"
                    "0 @I3@ INDI\n1 NAME Tam /Ashby/\n1 SEX M\n1 BIRT\n2 DATE 1899\n2 PLAC Brennow\n1 FAMC @F1@\n"
                    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n");
        window.index->selectRecordType("INDI");
        window.doc.gedcomModel().setScriptHost(&host);
        window.doc.setUI(&serving);
    }
    void TearDown() override { window.doc.setUI(nullptr); }
    Dictionary objects() {
        return Dictionary{{"person", Value(window.record("@I1@"))},
                          {"family", Value(window.record("@F1@"))},
                          {"doc", Value(std::static_pointer_cast<Object>(window.index->scriptDocument()))}};
    }

    IndexFixture window;
    ExpressionOnlyHost host;
    std::shared_ptr<DocumentsApplication> application =
        std::make_shared<DocumentsApplication>([this] { return std::vector<GEDCOMDocument*>{&window.doc}; });
    ScriptHarness harness{nullptr, application};  // its queue stands in for the main thread from here on
    QueueServingUI serving{harness.dispatcher};
};

TEST_F(HelpScriptExamples, EveryExampleWritesWhatItsPageShows) {
    const std::vector<Example> all = examples();
    EXPECT_GE(all.size(), 20u) << "the pages lost their examples";
    for (const Example& example : all) {
        SCOPED_TRACE(example.page + ":\n" + example.script);
        const ScriptOutcome outcome = harness.run(example.script, objects());
        // The next example starts from the same database.
        while (window.doc.undo().canUndo()) window.doc.undo().undo();
        EXPECT_EQ(outcome.report, "");
        EXPECT_EQ(outcome.output, example.output);
    }
}

// The tutorial's scripts on a real database, royal92, as a user runs them:
// the report finds people born before the year with their parents, the
// tidying is one step of Edit > Undo that one undo takes back whole, and
// the album collects the people of a surname.
TEST(HelpTutorial, TheScriptsWorkOnRoyal92) {
    const fs::path file = corpusFolder() / "gedcom-parse" / "compat-paf2.ged";
    if (!fs::exists(file)) GTEST_SKIP() << "the test data is not here: " << file;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    IndexFixture window;
    window.doc.undo().disableUndoRegistration();
    window.doc.gedcomModel().setInputGed(text.str());
    window.doc.gedcomModel().setRecordsFromStringVerifyIDs(true, false);
    window.doc.undo().enableUndoRegistration();
    window.index = std::make_unique<IndexController>(window.doc, window.styles, &window.view);
    window.index->windowDidLoad();
    window.index->selectRecordType("INDI");
    ExpressionOnlyHost host;
    window.doc.gedcomModel().setScriptHost(&host);
    auto application =
        std::make_shared<DocumentsApplication>([&] { return std::vector<GEDCOMDocument*>{&window.doc}; });
    ScriptHarness harness{nullptr, application};
    QueueServingUI serving{harness.dispatcher};
    window.doc.setUI(&serving);

    std::vector<std::string> scripts;
    std::ifstream page(kPages / "tutorial.html");
    std::ostringstream pageText;
    pageText << page.rdbuf();
    std::size_t at = 0;
    while (auto script = nextPre(pageText.str(), "script", at)) scripts.push_back(*script);
    ASSERT_EQ(scripts.size(), 3u);

    const ScriptOutcome report = harness.run(scripts[0]);
    EXPECT_EQ(report.report, "");
    EXPECT_NE(report.output.find(" and "), std::string::npos) << "someone born before 1900 has both parents";
    EXPECT_EQ(report.output.find("Found 0"), std::string::npos) << report.output;

    const char* listPlaces =
        "repeatwith rec in klapp.frontDocument.individuals\n"
        "  rec.evaluateexpression \"#p\", \"BIRT.PLAC\"\n  write (#p & \"|\")\nendrepeat";
    const std::string before = harness.run(listPlaces).output;
    const ScriptOutcome tidy = harness.run(scripts[1]);
    EXPECT_EQ(tidy.report, "");
    EXPECT_EQ(window.doc.undo().undoActionName(), "Tidy Places");
    window.doc.undo().undo();
    EXPECT_FALSE(window.doc.undo().canUndo()) << "the tidying was more than one step";
    EXPECT_EQ(harness.run(listPlaces).output, before) << "one undo takes every change back";

    std::string album = scripts[2];
    const std::size_t name = album.find("\"Ashby\"");
    ASSERT_NE(name, std::string::npos);
    album.replace(name, 7, "\"Stuart\"");
    const ScriptOutcome made = harness.run(album);
    EXPECT_EQ(made.report, "");
    EXPECT_TRUE(made.output.starts_with("The Stuarts: ")) << made.output;
    EXPECT_NE(made.output, "The Stuarts: 0");
    window.doc.setUI(nullptr);
}

// The reader of the pages: an example without output shown is caught, and
// entities are read back.
TEST(HelpScriptExamplePages, ExamplesAndOutputsArePaired) {
    std::size_t at = 0;
    const std::string page = "<pre class=\"script\">write \"a &amp; b\"</pre><pre class=\"output\">a &lt;b&gt;</pre>";
    EXPECT_EQ(nextPre(page, "script", at), "write \"a & b\"");
    EXPECT_EQ(nextPre(page, "output", at), "a <b>");
    EXPECT_EQ(nextPre(page, "script", at), std::nullopt);
}

}  // namespace
}  // namespace kl::test
