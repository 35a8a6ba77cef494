// Every command that stores into a variable takes the variable's name as
// the value of its first argument, worked out as every argument is: a name
// in quotes, a variable that holds a name, an array entry, and a plain
// name that is not set yet (the language's error).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "StoringForms.h"
#include "document/StoreTestSupport.h"
#include "scripting/ScriptApplication.h"
#include "support/ExpressionOnlyHost.h"
#include "support/ScratchPath.h"

namespace kl::test {
namespace {

namespace fs = std::filesystem;

// A store with a person and a multimedia record whose file is not there;
// the dialogs of the application answer nothing chosen. The script's
// folder holds a note to import and an album folder to zip.
class StoreInto : public ::testing::Test {
protected:
    void SetUp() override {
        store.read("0 HEAD\n0 @I1@ INDI\n1 NAME Karl /Berg/\n0 @O1@ OBJE\n1 FILE /kl-no-such-folder/face.jpg\n"
                   "0 TRLR\n");
        store.model.setScriptHost(&host);
        fs::remove_all(folder);
        fs::create_directories(folder / "album");
        std::ofstream(folder / "note.txt") << "a note";
        std::ofstream(folder / "album" / "one.txt") << "one";
    }
    void TearDown() override { fs::remove_all(folder); }

    ScriptOutcome run(const std::string& script) {
        Dictionary objects{{"rec", Value(store.model.recordWithID("@I1@"))},
                           {"obj", Value(store.model.recordWithID("@O1@"))}};
        return harness.run(script, objects, folder);
    }

    const fs::path folder = scratchPath("kl-store-into");
    StoreFixture store;
    ExpressionOnlyHost host;
    ScriptHarness harness{nullptr, std::make_shared<ScriptApplication>()};
};

TEST_F(StoreInto, EveryStoringCommandStoresIntoTheVariableItsFirstArgumentNames) {
    const std::string notList = "must evaluate to a non-array variable name";
    const std::string albumPath = (folder / "album").string();
    const std::vector<StoringCase> cases{
        // Texts, names and dates.
        {"Lines", "lines @, 1, 0, \"a\"&return&\"b\"", "write $[0], $[2]", "2,b",
         "First parameter in Lines command " + notList},
        {"Words", "words @, 2, 2, \"one two three\"", "write $[0], $[1]", "1,two",
         "First parameter in Words command " + notList},
        {"Replace", "replace @, \"Ashby\", \"Ashbey\", \"Ashby of Brennow\"", "write $", "Ashbey of Brennow"},
        {"Offset", "offset @, \"by\", 1, \"Ashby\"", "write $", "4"},
        {"FormatName", "formatname @, \"Karl /Berg/\", UpperSurname", "write $", "Karl /BERG/"},
        {"NameParts", "nameparts @, \"Wren Ivo /Ashby/ Jr.\"", "write $[0], $[2]", "3,Ashby"},
        {"DateNumbers", "datenumbers @, \"12 MAR 1871\"", "write $[1], $[2], $[3]", "12,3,1871"},
        {"DateParts", "dateparts @, \"ABT 1850\"", "write $[0], $[1]", "5,ABT"},
        {"DateStyle", "datestyle @, \"12 MAR 1871\", \"%D.%N.%y\"", "write $", "12.03.1871"},
        {"DateText", "datetext @, 2404499, \"%d %m %y\"", "write $", "12 Mar 1871"},
        {"SdnRange", "sdnrange @, \"12 MAR 1871\"", "write $[0], $[1], $[2]", "2,2404499,2404499"},
        {"SafeTeX", "safetex @, \"50% off\"", "write $", "50\\%\\ off"},
        {"SafeHTML", "safehtml @, \"a<b\"", "write $", "a&lt;b"},
        // Files.
        {"Import", "import @, \"note.txt\"", "write $", "a note"},
        {"MakeFolder", "makefolder @, \"/\"", "write $", "true"},
        {"UniqueFile", "uniquefile @, \"" + (folder / "fresh.txt").string() + "\"", "write $",
         (folder / "fresh.txt").string()},
        {"Compress", "compress @, \"" + albumPath + "\"", "ifstr chars(1)(length(\"" + albumPath + "\"))($) == \"" +
                                                              albumPath + "\"\nwrite \"zipped\"\nendif",
         "zipped"},
        // Dialogs (nothing chosen) and processes.
        {"UserOption", "useroption @, \"Go on?\"", "write (\"[\" & $ & \"]\")", "[]"},
        {"UserInput", "userinput @, Name", "write $[0]", "2"},
        {"UserChoice", "createlist l a b\nuserchoice @, \"Which?\", l", "write $[0]", "1"},
        {"UserOpenFile", "useropenfile @", "write (\"[\" & $ & \"]\")", "[]"},
        {"UserOpenFolder", "useropenfolder @", "write (\"[\" & $ & \"]\")", "[]"},
        {"UserSaveFile", "usersavefile @", "write (\"[\" & $ & \"]\")", "[]"},
        {"Subprocess", "createlist cmd echo hi\nsubprocess @, cmd", "write $", "hi\n"},
        {"ReadPasteboard", "createlist l a b\nl.putpasteboard \"+\"\nreadpasteboard @", "write $", "a+b"},
        // Loops.
        {"Repeat", "repeat @, 1, 2", "write $\nendrepeat", "12"},
        {"RepeatWith", "createlist l a b\nrepeatwith @ in l", "write $\nendrepeat", "ab",
         "RepeatWith variable name invalid:"},
        // Commands sent to objects.
        {"Join", "createlist l a b\nl.join @, \"-\"", "write $", "a-b"},
        {"Pop", "createlist l a b\nl.pop @", "write $", "b"},
        {"ValueForKey", "createdictionary d\nd.setstringforkey x, k\nd.valueforkey @, k", "write $", "x"},
        {"GetOfAText", "createlist l a b\nl.1.get @", "write $", "b"},
        {"ReportWrite", "createscriptoutput r, t, plain\nr.out hi\nr.write @", "write $", "hi"},
        {"EvaluateExpression", "rec.evaluateexpression @, \"NAME.surname\"", "write $", "Berg"},
        {"CanLink", "rec.canlink @, FAM", "write $", "true"},
        {"Description", "rec.description @", "write chars(1)(9)($)", "Karl Berg"},
        {"CopyFile", "obj.copyfile @, \"" + (folder / "copy.jpg").string() + "\"",
         "ifstr $ != \"\"\nwrite \"told why not\"\nendif", "told why not"},
    };
    for (const StoringCase& c : cases)
        expectStoresIntoTheVariableNamed([this](const std::string& script) { return run(script); }, c);
}

// The name a storing command gets is any value that names a variable; one
// that names none, or an index that cannot be worked out, is refused with
// the command's report. unset removes what its arguments' values name, an
// entry's index worked out as for a storing command.
TEST_F(StoreInto, TheValueIsTheName) {
    const ScriptCase cases[] = {
        {"AnEntryWhoseIndexIsJoined", "#i = 2\nreplace (\"#r[\" & #i & \"]\"), a, b, \"banana\"\nwrite #r[2]", "bbnbnb",
         nullptr},
        {"AnIndexThatFails", "replace \"#r[#nosuch]\", a, b, \"banana\"", "",
         "Invalid variable name or array indexing error at char"},
        {"APlainEntryNotSet", "#i = 2\nreplace #r[#i], a, b, \"banana\"", "",
         "Undefined variable #r[2] used in expression"},
        {"AValueThatNamesNoVariable", "#v = \"plain text\"\nreplace #v, a, b, \"banana\"", "",
         "First parameter to this command must evaluate to a variable starting in '#'"},
        {"AnEmptyValue", "#t = \"\"\nwords #t, 1, 0, \"a b\"\nwrite \"after\"", "",
         "First parameter in Words command must evaluate to a non-array variable name"},
        {"AValueThatNamesNoVariableNorObject", "#v = \"plain text\"\ncreatelist l a\nl.pop #v", "",
         "Popped element is a string but first parameter is not a valid variable name"},
        // A subroutine stores into the variable whose name its caller passes.
        {"ASubroutineFillsItsCallersVariable",
         "sub Fill #into\n  words #into, 1, 0, \"Wren /Ashby/\", \"/\"\nendsub\nFill(\"#x\")\nwrite #x[0], #x[2]",
         "3,Ashby", nullptr},
        {"UnsetRemovesTheVariableAValueNames", "#x = 1\n#y = \"#x\"\nunset #y\nifndef #x\nwrite \"gone\", #y\nendif",
         "gone,#x", nullptr},
        {"UnsetRemovesANameInQuotes", "#x = 1\ncreatelist l\nunset \"#x\", l\nifndef #x\nifndef l\nwrite gone\nendif\nendif",
         "gone", nullptr},
        {"UnsetOfAPlainNameNotSet", "unset #never", "", "Undefined variable #never used in expression"},
        {"UnsetRemovesTheEntryAnIndexGives",
         "#i = 1\n#a[1] = x\n#a[2] = y\nunset \"#a[#i]\"\nifndef #a[1]\nwrite \"gone\", #a[2]\nendif", "gone,y",
         nullptr},
        {"UnsetOfAnIndexThatFails", "#a[1] = x\nunset \"#a[#nosuch]\"\nwrite #a[1]", "",
         "Invalid variable name or array indexing error at char"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectOutcome(run(c.script), c);
    }
}

}  // namespace
}  // namespace kl::test
