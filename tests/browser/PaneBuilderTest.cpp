// The pane builder: one handler for every template command, cells made and
// placed by the templates, children shown by their own templates, the
// conditions and loops of templates, and the one error a broken template
// gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "PaneTestSupport.h"
#include "browser/PaneBuilder.h"
#include "cells/CellKinds.h"
#include "cells/StandInCell.h"
#include "model/EVENTRecord.h"
#include "model/GEDCOMStructure.h"
#include "script/TemplateCommandSet.h"

namespace kl {
namespace {

using test::PaneTest;

TEST(PaneBuilderHandlers, ServeEveryTemplateCommandAndNothingElse) {
    const auto& handlers = PaneBuilder::handlers();
    for (const auto& command : TemplateCommandSet::commands())
        EXPECT_TRUE(handlers.contains(TemplateCommandSet::handlerName(command.word))) << command.word;
    EXPECT_EQ(handlers.size(), TemplateCommandSet::commands().size());
}

TEST_F(PaneTest, LabelTakesItsFirstWordOnly) {
    ASSERT_TRUE(build("CELL LaBeL \"Born\" \"extra\"\nHideexcess\n")) << failure();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Born"}));
}

// Stops at 100 and 200, the pen at 100: where a cell made after the tab stands.
TEST_F(PaneTest, TabMovesThePenToTheStops) {
    struct Case {
        const char* tab;
        double x;
        bool newLine;
    } cases[] = {{"Tab", 200, false}, {"Tab -1", 100, false}, {"Tab 2", 10, true}, {"Tab -3", 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_TRUE(build(std::string("Hideexcess\nSettab 200 100 200\nCell static a\nWidth 20\nHmoveto 100\n") +
                          c.tab + "\nCell static b\nWidth 20\n"))
            << failure();
        ASSERT_EQ(shown().size(), 2u);
        EXPECT_EQ(shown()[1]->viewFrame().x, c.x);
        EXPECT_EQ(shown()[1]->viewFrame().y > shown()[0]->viewFrame().y, c.newLine);
    }
}

TEST_F(PaneTest, ShowTakesTheChildrenOfATagInTurn) {
    const std::map<std::string, std::string> tags{{"BIRT", "Cell static @DATE\nHideexcess\n"}};
    ASSERT_TRUE(build("Show BIRT\nShow BIRT\nHideexcess\n", tags)) << failure();
    EXPECT_EQ(texts(), (std::vector<std::string>{"3 MAR 1850", "ABT 1851"}));
    // Shown once, the second birth comes at the end by its own template.
    ASSERT_TRUE(build("Show BIRT\nHide NAME SEX NOTE\nCell static end\n", tags)) << failure();
    EXPECT_EQ(texts(), (std::vector<std::string>{"3 MAR 1850", "end", "ABT 1851"}));
}

TEST_F(PaneTest, StructuresWithoutTemplateAreShownByTheUnknownOne) {
    const std::map<std::string, std::string> tags{{"_Unknown_", "Cell static @tag\nHideexcess\n"}};
    ASSERT_TRUE(build("", tags)) << failure();
    EXPECT_EQ(texts(), (std::vector<std::string>{"NAME", "SEX", "BIRT", "BIRT", "NOTE"}));
}

TEST_F(PaneTest, OptionalDataEntriesAreNumberedInTheirOrder) {
    ASSERT_TRUE(build("Hideexcess\nOptionaltag OCCU Occupation \"\"\nOptionaltag RESI Residence Y \"DATE\" "
                      "\"PLAC Millbrook\"\nOptionaltag EDUC\n"))
        << failure();
    const auto& entries = builder.optionalTags();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2]->grecordID(), "@OPT3@");
    EXPECT_EQ(entries[2]->recordType(), "@OPT");
    EXPECT_EQ(entries[2]->viewName(), "EDUC");
    EXPECT_EQ(entries[1]->viewName(), "Residence");
    auto residence = entries[1]->findChild("RESI", false);
    ASSERT_TRUE(residence);
    EXPECT_EQ(residence->contents(), "Y");
    ASSERT_EQ(residence->structures().size(), 2u);
    EXPECT_EQ(residence->structures()[1]->contents(), "Millbrook");
}

TEST_F(PaneTest, ConditionsCombineAndBeforeOr) {
    struct Case {
        const char* condition;
        bool truth;
    } cases[] = {
        {"if 1 = 2 || 2 = 2 && 0 = 1", false},
        {"if 1 = 1 || anything", true},
        {"if 3", true},
        {"if 0", false},
        {"if word", false},
        {"if tagexists", true},
        {"if BIRT is here", true},
        {"if \"CAST|OCCU\" is here", false},
        {"if Abc = abc", true},
        {"if Abc == abc", false},
        {"ifstr Abc = abc", true},
        {"ifnum 12abc", true},
        {"ifnum abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        ASSERT_TRUE(build(std::string("Hideexcess\n") + c.condition + "\nCell static yes\nelse\nCell static no\nendif\n"))
            << failure();
        EXPECT_EQ(texts(), (std::vector<std::string>{c.truth ? "yes" : "no"}));
    }
}

TEST_F(PaneTest, LoopsAndWordsFillTheVariables) {
    ASSERT_TRUE(build("Hideexcess\n#n = 0\nrepeat \"#i\" 1 4\n#n = #n + #i\nendrepeat\nrepeat \"#j\" 5 1\n#n = 100\nendrepeat\n"
                      "Words \"#w\" 0 0 \"one two three four\"\nWords \"#c\" 1 3 \"a,,b\" \",\"\n"))
        << failure();
    const Variables& v = builder.variables();
    EXPECT_EQ(v.at("#n"), "10");
    EXPECT_EQ(v.at("#w[0]"), "1");
    EXPECT_EQ(v.at("#w[1]"), "four");
    EXPECT_EQ(v.at("#c[0]"), "3");
    EXPECT_EQ(v.at("#c[2]"), "");
}

TEST_F(PaneTest, AStarNameStoresUnderTheNameItsVariableHolds) {
    ASSERT_TRUE(build("Hideexcess\n#p = \"#q\"\n*#p = 5\n*#p += 2\n#r[1] = \"#s\"\n*#r[1] = 9\n")) << failure();
    const Variables& v = builder.variables();
    EXPECT_EQ(v.at("#q"), "7");
    EXPECT_EQ(v.at("#p"), "#q");
    EXPECT_EQ(v.at("#s"), "9");
    // A name that holds nothing names no variable.
    EXPECT_FALSE(build("Hideexcess\n*#none = 5\n"));
    EXPECT_EQ(failure().substr(0, 43), "Expression set equal to an invalid variable") << failure();
}

// A cell showing an image of the given size in points and pixels.
class ImageCells : public PaneTest {
protected:
    void TearDown() override { CellKinds::setMaker("multimedia", nullptr); }
    void showImage(CustomCell::ImageSize image) {
        CellKinds::setMaker("multimedia", [image](const CellSeed& seed) {
            auto cell = std::make_shared<StandInCell>(seed.kind, seed.structure, seed.tag, seed.level, seed.frame,
                                                      seed.prefs);
            cell->setImage(image);
            return cell;
        });
    }
};

TEST_F(ImageCells, ReportPixelsPerInchAndKeepProportions) {
    showImage({200, 100, 600, 300});
    ASSERT_TRUE(build("Hideexcess\nCell multimedia\n#ppi = #imagePPI$\nImageheight 50\n#w = #imageWidth$\n")) << failure();
    EXPECT_EQ(builder.variables().at("#ppi"), "216");
    EXPECT_EQ(builder.variables().at("#w"), "100");
}

TEST_F(ImageCells, AnImageWithoutHeightKeepsItsSize) {
    showImage({0, 0, 0, 0});
    ASSERT_TRUE(build("Hideexcess\nCell multimedia\nImageheight 50\nImagewidth 20\n#w = #imageWidth$\n")) << failure();
    EXPECT_EQ(builder.variables().at("#w"), "0");
}

TEST_F(PaneTest, TemplateErrorsStopTheBuildWithOneMessage) {
    struct Case {
        const char* recordTemplate;
        const char* message;
    } cases[] = {
        {"Cell editvalue\nCell editvalue\n", "Data changing cell created at invalid location."},
        {"Show NAME\nCell editvalue\n", "Data changing cell created at invalid location."},
        {"Cell static x\nFontsize 0\n", "fontSize must be positive."},
        {"Cell label x\nPaldrawcolor \"Palette Line\"\n", "Cell property encountered not allowed for current cell"},
        {"Displayheight 10\n", "The display height is too small."},
        {"Width 5\n", "Cell command encountered when no cell open"},
        {"Cell bogus\n", "Unknown cell type 'bogus'"},
        {"Endgroup remove\n", "EndGroup command not preceeded by GroupBox cell."},
        {"Popvariables\n", "The variables stack is empty"},
        {"Cell groupbox\nCell groupbox\n", "Group boxes cannot be nested."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordTemplate);
        EXPECT_FALSE(build(c.recordTemplate, {{"_Unknown_", "Hideexcess\n"}}));
        EXPECT_EQ(failure().substr(0, std::string(c.message).size()), c.message) << failure();
        EXPECT_NE(failure().find("(command '"), std::string::npos) << failure();
    }
}

// Errors met while no handler reads its command: the language's own words,
// the arguments evaluated before a handler runs, and what comes between the
// commands of a child template. Each names the line it comes from.
TEST_F(PaneTest, AnErrorOutsideAHandlerNamesItsLine) {
    const std::string increment = "sub inc #a\nreturn #a + 1\nendsub\n";
    struct Case {
        const char* what;
        std::string recordTemplate;
        std::map<std::string, std::string> tagTemplates;
        const char* command;
        const char* message;
        const char* templateName = "INDI Record Editing.txt";
    } cases[] = {
        {"return", increment + "gosub inc(1)\n#r = #returnValue$\n", {}, "return #a + 1",
         "Undefined variable #a  used in expression"},
        {"return in a child template", "Show BIRT\n", {{"BIRT", increment + "gosub inc(1)\n"}}, "return #a + 1",
         "Undefined variable #a  used in expression", "BIRT Editing.txt"},
        {"endsub", "sub s\nrepeat\nendsub\ngosub s\n", {}, "endsub",
         "Subroutine ended with endSub while still in a repeat loop"},
        {"gosub arguments", increment + "gosub inc(#b)\n", {}, "doGosub: inc #b",
         "Undefined variable #b used in expression"},
        {"if", "if #b > 1\nendif\n", {}, "doIf: #b > 1", "Undefined variable #b used in expression"},
        {"else if", "if 1 == 2\nelse if #b > 1\nendif\n", {}, "doIf: #b > 1",
         "Undefined variable #b used in expression"},
        {"repeat", "Repeat \"#i\" 1 #n\nEndrepeat\n", {}, "doRepeat: \"#i\" 1 #n",
         "Undefined variable #n used in expression"},
        {"assignment", "#r = #b + 1\n", {}, "#r = #b+1", "Undefined variable #b used in expression"},
        {"every argument of a misplaced word", "local #a #b\n", {}, "local #a #b",
         "Local command not in a subroutine"},
        // The second child's template fails before it runs a command, after
        // the first child's commands are gone.
        {"between children", "Showall all\n", {{"NAME", "Hideexcess\n"}, {"SEX", "sub s x\nendsub\n"}},
         "doShowall: all", "Error in template subroutines: Subroutine s has invalid variable name: x",
         "SEX Editing.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(build(c.recordTemplate + "Hideexcess\n", c.tagTemplates));
        EXPECT_EQ(failure(), std::string(c.message) + " (command '" + c.command + "' in template '" + c.templateName +
                                 "')");
    }
}

// A loop that never ends stops at the first bound of work it passes, with
// the template error, whether it only turns, grows a text (doubling it) or
// makes sections, in the record's template, in a tag's or in a
// subroutine; what it made is bounded and the pane is taken down.
TEST_F(PaneTest, ALoopThatNeverEndsStopsTheBuild) {
    // The template's own allowance alone, without the record's.
    bounds = {1000, 100'000, 100, 0, 0, 0, 0};
    ASSERT_TRUE(build("Hideexcess\n#s = \"\"\nRepeat \"#i\" 1 40\nShow SEX\n#s = #s & \"x\"\nEndrepeat\n",
                      {{"SEX", "Cell static Sex\nHideexcess\n"}}))
        << failure();
    struct Loop {
        const char* body;
        const char* message;
    } loops[] = {
        {"Repeat\nEndrepeat\n", "Template ran too many commands (a loop that never ends?)"},
        {"#s = \"x\"\nRepeat\n#s = #s & #s\nEndrepeat\n", "Template made too much text (a loop that never ends?)"},
        {"Repeat\nShow SEX\nEndrepeat\n", "Template made too many cells (a loop that never ends?)"},
        {"Repeat\nCell static x\nEndrepeat\n", "Template made too many cells (a loop that never ends?)"},
    };
    struct Place {
        const char* what;
        std::string recordTemplate;
        std::string loopTemplate;  // the tag's template that holds the loop, if any
        const char* templateName;
    };
    for (const Loop& loop : loops) {
        const Place places[] = {
            {"record", std::string("Hideexcess\n") + loop.body, "", "INDI Record Editing.txt"},
            {"child", "Show BIRT\nHideexcess\n", std::string(loop.body) + "Hideexcess\n", "BIRT Editing.txt"},
            {"gosub", std::string("sub again\n") + loop.body + "endsub\nHideexcess\ngosub again\n", "",
             "INDI Record Editing.txt"},
        };
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(place.what) + ": " + loop.body);
            std::map<std::string, std::string> tags{{"SEX", "Hideexcess\n"}};
            if (!place.loopTemplate.empty()) tags["BIRT"] = place.loopTemplate;
            EXPECT_FALSE(build(place.recordTemplate, tags));
            EXPECT_TRUE(failure().starts_with(loop.message)) << failure();
            EXPECT_TRUE(failure().ends_with(std::string(" in template '") + place.templateName + "')")) << failure();
            const PaneBuilder::Work& work = builder.work();
            const PaneBuilder::Work& limits = builder.limits();
            EXPECT_LE(work.commands, limits.commands + 1);
            EXPECT_LE(work.cells, limits.cells + 1);
            EXPECT_LT(work.characters, 2 * limits.characters);
            EXPECT_TRUE(background.customCells().empty());
        }
    }
}

// What a build may do grows with what its record holds: a record of many
// lines, or of a long text, whose pane takes more than the template's own
// allowance builds, and a loop that never ends over the same record still
// stops, within that record's bounds.
TEST_F(PaneTest, TheBoundsGrowWithTheRecordAndStillStopALoop) {
    bounds = {1000, 100'000, 100, 40, 2'000, 4, 8};
    const std::map<std::string, std::string> tags{
        {"RESI", "Cell static Lived\nShow DATE\nShow PLAC\nHideexcess\n"},
        {"DATE", "Cell editdate\nHideexcess\n"},
        {"PLAC", "Cell editvalue\nHideexcess\n"},
        {"NOTE", "Cell editfield\nFontsize 12\nFontsize 13\nBorder none\nHideexcess\n"},
        {"NAME", "Cell editname\nHideexcess\n"},
        {"SEX", "Cell static F\nHideexcess\n"},
    };
    std::string events;
    for (int i = 0; i < 300; ++i) events += "1 RESI\n2 DATE " + std::to_string(1800 + i) + "\n2 PLAC Millbrook\n";
    const std::string longNote = "1 NOTE " + std::string(200'000, 'w') + "\n";
    const struct {
        const char* what;
        std::string records;
    } records[] = {
        {"300 events", "0 @I1@ INDI\n1 NAME Orla /Fenwick/\n" + events},
        {"a note of 200 kB", "0 @I1@ INDI\n1 NAME Orla /Fenwick/\n" + longNote},
    };
    const struct {
        const char* body;
        const char* message;
    } loops[] = {
        {"Repeat\nEndrepeat\n", "Template ran too many commands (a loop that never ends?)"},
        {"#s = \"x\"\nRepeat\n#s = #s & #s\nEndrepeat\n", "Template made too much text (a loop that never ends?)"},
        {"Repeat\nShow SEX\nEndrepeat\n", "Template made too many cells (a loop that never ends?)"},
    };
    for (const auto& record : records) {
        SCOPED_TRACE(record.what);
        read(record.records + "1 SEX F\n");
        ASSERT_TRUE(build("Showall all\n", tags)) << failure();
        const PaneBuilder::Work& work = builder.work();
        EXPECT_TRUE(work.commands > bounds.commands || work.characters > bounds.characters ||
                    work.cells > bounds.cells)
            << "the pane takes more than the template's own allowance";
        for (const auto& loop : loops) {
            SCOPED_TRACE(loop.body);
            EXPECT_FALSE(build(std::string("Hideexcess\n") + loop.body, {{"SEX", "Cell static F\nHideexcess\n"}}));
            EXPECT_TRUE(failure().starts_with(loop.message)) << failure();
            EXPECT_LE(builder.work().commands, builder.limits().commands + 1);
            EXPECT_LE(builder.work().cells, builder.limits().cells + 1);
            EXPECT_LT(builder.work().characters, 2 * builder.limits().characters);
            EXPECT_TRUE(background.customCells().empty());
        }
    }
}

// Commands that copy, read, split or show again a whole text count what
// they make: a loop of pushes, a file without end, a text split into
// thousands of variables, a cell's text, help or menu grown by a loop,
// a property set again and again on a cell of a long text (each shows the
// cell's whole content again) and tab stops set in a loop (each change
// copies them all) stop the build too, and the error names the
// line, not the text.
TEST_F(PaneTest, CommandsThatCopySplitOrAppendTextCountWhatTheyMake) {
    bounds = {1000, 100'000, 100, 0, 0, 0, 0};
    const std::string eightKB = "#s = \"x \"\nRepeat \"#i\" 1 12\n#s = #s & #s\nEndrepeat\n";
    ASSERT_TRUE(build(eightKB + "Pushvariables\nWords \"#w\" 1 3 \"a b c d\"\nCell popupmenuedit\nMenuitems a b c\n"
                                "Help \"a help\"\nCell static x\nText \"y z\"\nHideexcess\n"))
        << failure();
    struct Case {
        std::string text;
        bool splits;  // counted before the split: no variable is made
    } cases[] = {
        {eightKB + "Repeat\nPushvariables\nEndrepeat\n", false},
        {"Import \"#x\" \"/dev/zero\"\n", false},
        {eightKB + "Words \"#w\" 1 3 #s\n", true},
        {eightKB + "Words \"#w\" 1 3 #s \"x\"\n", true},
        {"#s = \"x\" & hexchar(\"0a\")\nRepeat \"#i\" 1 12\n#s = #s & #s\nEndrepeat\nLines \"#w\" 1 3 #s\n", true},
        {"Cell static x\nRepeat\nText \"0123456789\"\nEndrepeat\n", false},
        {"Cell static x\nRepeat\nHelp \"0123456789\"\nEndrepeat\n", false},
        {"Cell popupmenuedit\nRepeat\nMenuitems a b c d\nEndrepeat\n", false},
        {eightKB + "Cell static #s\nRepeat\nFontsize 12\nEndrepeat\n", false},
        {"#i = 0\nRepeat\n#i = #i + 1\nSettab #i\nEndrepeat\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(build(c.text + "Hideexcess\n"));
        EXPECT_TRUE(failure().starts_with("Template made too much text (a loop that never ends?)")) << failure();
        EXPECT_LT(failure().size(), 400u);
        if (c.splits) EXPECT_FALSE(builder.variables().contains("#w[1]"));
        else EXPECT_LT(builder.work().characters, 2 * builder.limits().characters);
    }
}

// A text built by joining lines onto its variable counts what the lines
// add, so a long list built so stays far within the bound of text made,
// written either way.
TEST_F(PaneTest, ATextJoinedOntoItsVariableCountsWhatItAdds) {
    bounds = {100'000, 1'000'000, 100};
    ASSERT_TRUE(build("Hideexcess\n#s = \"\"\n#t = \"\"\nRepeat \"#i\" 1 10000\n#s = #s & \"0123456789\"\n"
                      "#t &= \"0123456789\"\nEndrepeat\n"))
        << failure();
    EXPECT_EQ(builder.variables().at("#s").size(), 100'000u);
    EXPECT_EQ(builder.variables().at("#t"), builder.variables().at("#s"));
    EXPECT_LT(builder.work().characters, bounds.characters);
}

TEST_F(PaneTest, ATagWithoutTemplateOrUnknownStopsTheBuild) {
    EXPECT_FALSE(build("Show XYZ\n"));
    EXPECT_EQ(failure(), "Editing template named 'XYZ' was not found (command 'doShow: XYZ' in template '')");
}

TEST_F(PaneTest, ATemplateThatShowsItsOwnTagIsStopped) {
    EXPECT_FALSE(build("Show NOTE\n", {{"NOTE", "Show NOTE\n"}}));
    EXPECT_NE(failure().find("nested too deeply"), std::string::npos) << failure();
}

TEST_F(PaneTest, TheTemplateErrorNamesCommandAndTemplate) {
    EXPECT_FALSE(build("Hideexcess\nCell static x\nFontsize 0\n"));
    EXPECT_EQ(failure(), "fontSize must be positive. (command 'doFontsize: 0' in template 'INDI Record Editing.txt')");
}

TEST_F(PaneTest, DisplayHeightAndTitleGoToTheWindow) {
    ASSERT_TRUE(build("Hideexcess\nDisplayheight >200\nDisplayheight <500\nTitle \"Person\"\n")) << failure();
    EXPECT_EQ(builder.heightRange(), (std::pair<double, double>{200, 500}));
    EXPECT_TRUE(builder.resizeWindow());
    EXPECT_EQ(builder.customWindowName(), "Person");
    ASSERT_TRUE(build("Hideexcess\nDisplayheight -5\n")) << failure();
    EXPECT_FALSE(builder.resizeWindow());
}

}  // namespace
}  // namespace kl
