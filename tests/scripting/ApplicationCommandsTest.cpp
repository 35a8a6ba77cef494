// Plain commands on the application, its dialogs and child processes, and
// the attributes of "klapp", run by the interpreter against an application
// whose dialogs answer what the test set.
#include <atomic>
#include <set>

#include "ScriptTestSupport.h"
#include "app/AppController.h"
#include "foundation/Numbers.h"
#include "scripting/ScriptApplication.h"

namespace kl::test {
namespace {

// Records every request and answers each dialog with the value set.
class AnsweringApplication : public ScriptApplication {
public:
    float appVersionNumber() const override { return version; }
    int appBuildNumber() const override { return build; }
    std::size_t openDocumentCount() override { return documents; }
    bool messageVisible() override { return visible; }
    void setMessageVisible(bool on) override { visible = on; }
    bool hasFont(const std::string& family) const override { return family == "Serif"; }

    // Like the other dialog overrides, this goes through answer(), which notes the request and
    // stores the result in the interpreter. The string returned here is the same answer again, for
    // a caller that passes no interpreter.
    std::string doUserOptionCommand(const Dictionary& arguments, ISInterpreter* target) override {
        return answer("option", arguments, target, Value(optionAnswer)).toString();
    }
    std::string argsOpenFile(const Dictionary& arguments, ISInterpreter* target) override {
        // The open dialog's answer may be a list of paths as well as one path, so the member is
        // already a Value and goes in unwrapped. The interpreter gets the list itself, while this
        // return value is its text form.
        return answer("open", arguments, target, openAnswer).toString();
    }
    std::string argsUserSaveFile(const Dictionary& arguments, ISInterpreter* target) override {
        return answer("save", arguments, target, Value(saveAnswer)).toString();
    }
    Array doUserInputCommand(const Dictionary& arguments, ISInterpreter* target) override {
        // array() points into the temporary that answer() returns, and the star copies the Array
        // out before that temporary ends. It needs a value that really holds an array, which the
        // type of inputAnswer ensures.
        return *answer("input", arguments, target, Value(inputAnswer)).array();
    }
    Array userChoiceCommand(const Dictionary& arguments, ISInterpreter* target) override {
        return *answer("choice", arguments, target, Value(choiceAnswer)).array();
    }
    void createDocument() override { requests.push_back("createDocument"); }
    void urlOpenURL(const std::string& address) override { requests.push_back("open " + address); }
    bool openPath(const std::string& path) override {
        // The path is noted before the answer is looked up, so refused attempts show in the
        // requests too. DesktopRequests counts on this to see the tries that come before the one
        // that succeeds.
        requests.push_back("show " + path);
        return openablePaths.contains(path);
    }
    void openDocumentFile(const std::string& path) override {
        // The opening state is written down as it stands when the request arrives, before this
        // method changes it. That is how OpenFileIsFollowedThroughOpening sees the value -1 that
        // holds while an opening is under way.
        requests.push_back("openFile " + path + " while " + std::to_string(openingError()));
        // The end of an opening is told through the error number: 0 for a path ending in ".ged", 1
        // for another path. Scripts read it back as @klapp.opening, true for 0 and false for 1.
        setOpeningError(path.ends_with(".ged") ? 0 : 1);
    }
    void buildScriptsMenu() override { requests.push_back("buildScriptsMenu"); }
    void scriptFractionDone(const std::optional<double>& fraction, const std::optional<std::string>& message) override {
        // std::to_string writes six decimals, so 0.5 is noted as "0.500000". A dash stands for a
        // fraction or message that was not given, which keeps a missing message apart from an
        // empty one.
        requests.push_back("progress " + (fraction ? std::to_string(*fraction) : std::string("-")) + " " +
                           message.value_or("-"));
    }

    // The common path of the five dialogs. The arguments are kept for lastAsked(), then the
    // prepared value becomes the interpreter's return value, from which the command fills the
    // script's variable. Without a target the value is still returned, so the caller gets the same
    // answer by either way.
    Value answer(const std::string& dialog, const Dictionary& arguments, ISInterpreter* target, Value value) {
        asked.push_back({dialog, arguments});
        if (target) target->setReturnValue(value);
        return value;
    }

    float version = 3.1f;
    int build = 5;
    // One open document is the starting state because prechecks refuses to go on without one.
    // Tests of the version check can then leave this alone, and PrechecksWantAnOpenDocument sets
    // it to 0.
    std::size_t documents = 1;
    bool visible = false;
    std::string optionAnswer = "OK";
    // A Value and not a string, since a test may put a list of paths here for a dialog that allows
    // multiple choice. The empty string is what a script gets when a test sets nothing.
    Value openAnswer{""};
    std::string saveAnswer;
    Array inputAnswer{Value("OK"), Value("typed")};
    // Three parts in a fixed order: the button's title, the list of chosen items and the list of
    // their positions. The defaults answer OK with nothing chosen.
    Array choiceAnswer{Value("OK"), Value(Array{}), Value(Array{})};
    std::set<std::string> openablePaths;
    // Dialogs in the order they were asked, with the arguments the command built for them. An
    // argument the script left out may be missing from the dictionary, so tests compare get() with
    // nullptr for those.
    std::vector<std::pair<std::string, Dictionary>> asked;
    std::vector<std::string> requests;
};

class ApplicationCommands : public ::testing::Test {
protected:
    ScriptOutcome run(const std::string& script) { return harness.run(script); }
    // Gives the arguments of the latest dialog, or an empty dictionary if none was asked. The
    // reference points into app->asked, so it must not be used after another dialog has been added
    // or the list cleared. On the empty dictionary get() finds nothing, so a test that follows the
    // pointer needs a dialog to have been asked.
    const Dictionary& lastAsked() {
        static const Dictionary none;
        return app->asked.empty() ? none : app->asked.back().second;
    }

    // Declared before the harness because members are built in this order and the harness takes
    // the application in its initializer. The test keeps its own pointer to change answers between
    // runs and to read what was requested.
    std::shared_ptr<AnsweringApplication> app = std::make_shared<AnsweringApplication>();
    ScriptHarness harness{nullptr, app};
};

// ---- Version and document check ------------------------------------------------------------

TEST_F(ApplicationCommands, PrechecksCompareVersionAndBuild) {
    // One row is a running program, the text put after "prechecks Tree", and the title of the
    // expected refusal. The version decides first and the build counts only when versions are
    // equal: running 3.2 build 1 satisfies "3.1, 9", while 3.1 build 5 fails "3.1, 6". A request
    // without a build is reported as build 1, and one for 2.5 is raised to version 3, build 2.
    struct Case {
        float running;
        int build;
        const char* arguments;
        const char* refusal;  // nullptr: the run goes on
    };
    const Case cases[] = {
        {3.1f, 5, "", nullptr},
        {3.1f, 5, ", 3.1", nullptr},
        {3.1f, 5, ", 3.1, 5", nullptr},
        {3.1f, 5, ", 3.1, 6", "The script 'Tree' requires Kinlore II, version 3.1, build 6 or newer"},
        {3.2f, 1, ", 3.1, 9", nullptr},
        {3.1f, 5, ", 3.2", "The script 'Tree' requires Kinlore II, version 3.2, build 1 or newer"},
        // Below 3.05 the first build counts as build 2.
        {3.0f, 1, ", 3.0", "The script 'Tree' requires Kinlore II, version 3, build 2 or newer"},
        {3.0f, 2, ", 3.0", nullptr},
        {3.0f, 2, ", 2.5", nullptr},
        {3.0f, 1, ", 2.5", "The script 'Tree' requires Kinlore II, version 3, build 2 or newer"},
    };
    for (const Case& c : cases) {
        app->version = c.running;
        app->build = c.build;
        // The application is shared by the rows, so dialogs of an earlier refusal must go before
        // the next run. Otherwise the check for an empty list and the count of one would see them.
        app->asked.clear();
        // The second line is a probe: "on" appears in the output when prechecks lets the script
        // continue and is missing when it stops the run.
        const ScriptOutcome outcome = run(std::string("prechecks Tree") + c.arguments + "\nwrite \"on\"");
        // The report stays empty in both outcomes. A refusal is told to the user in a dialog and
        // ends the script quietly, not as a script error.
        EXPECT_EQ(outcome.report, "") << c.arguments;
        if (!c.refusal) {
            EXPECT_EQ(outcome.output, "on") << c.arguments;
            EXPECT_TRUE(app->asked.empty()) << c.arguments;
            continue;
        }
        EXPECT_EQ(outcome.output, "") << c.arguments;
        // An assertion and not an expectation, because the next lines follow the pointers from
        // get(), which would be null if no dialog had been asked.
        ASSERT_EQ(app->asked.size(), 1u) << c.arguments;
        EXPECT_EQ(lastAsked().get("title")->toString(), c.refusal);
        EXPECT_EQ(lastAsked().get("message")->toString(), "Please upgrade and try again");
    }
}

// The program's own version and build, not a stand-in's: a script that
// asks for this version runs, and klapp tells the same number; a newer one
// is refused.
TEST(ProgramVersion, AScriptAskingForThisVersionRuns) {
    // Leaves the version and build methods as ScriptApplication defines them, unlike
    // AnsweringApplication, which overrides both. What the script is compared with is therefore
    // the program's own number.
    class OneDocument : public ScriptApplication {
    public:
        // With no document open, prechecks would refuse for that reason and the version comparison
        // would not be what the test sees.
        std::size_t openDocumentCount() override { return 1; }
        std::string doUserOptionCommand(const Dictionary& arguments, ISInterpreter* target) override {
            // Keeps the title of the refusal. An empty string after a run means that no dialog of
            // this kind was shown, which is how the first run is judged.
            refused = arguments.get("title")->toString();
            if (target) target->setReturnValue(Value("OK"));
            return "OK";
        }
        std::string refused;
    };
    auto app = std::make_shared<OneDocument>();
    ScriptHarness harness{nullptr, app};
    // The same text is used as the request and as the expected output of @klapp.version, so the
    // test needs no change when the program's version goes up.
    const std::string version = AppController::shortVersionString();
    const ScriptOutcome ran = harness.run("prechecks Tree, " + version + "\nwrite @klapp.version");
    EXPECT_EQ(ran.report, "");
    EXPECT_EQ(ran.output, version);
    EXPECT_EQ(app->refused, "");
    // Adding 0.1 gives a version above the running one whatever that is. The title is compared
    // only up to the word "version", which leaves the number's formatting out of the test.
    const ScriptOutcome newer = harness.run("prechecks Tree, " + formatGeneral(AppController::appVersionNumber + 0.1, 6) +
                                            "\nwrite \"on\"");
    EXPECT_EQ(newer.output, "");
    EXPECT_TRUE(app->refused.starts_with("The script 'Tree' requires Kinlore II, version ")) << app->refused;
}

TEST_F(ApplicationCommands, PrechecksWantAnOpenDocument) {
    app->documents = 0;
    // No version is asked for here, so the refusal can come from the document count alone. As with
    // a version refusal, the script stops without a report.
    const ScriptOutcome outcome = run("prechecks Tree\nwrite \"on\"");
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(lastAsked().get("title")->toString(), "The script 'Tree' requires a document to be open");
    EXPECT_EQ(lastAsked().get("message")->toString(), "Please open a document and try again.");
}

TEST_F(ApplicationCommands, PrechecksRefuseAVersionThatIsNoNumber) {
    // A version that cannot be read as a number is a mistake in the script, so it comes back in
    // the report. That differs from a version that is too new, which is told in a dialog.
    const ScriptOutcome outcome = run("prechecks Tree, new");
    EXPECT_TRUE(outcome.report.starts_with("CheckVersionAndDocument command requires a valid version number"))
        << outcome.report;
}

// ---- Dialogs -------------------------------------------------------------------------------------

TEST_F(ApplicationCommands, UserOptionOffersTheNonEmptyButtons) {
    app->optionAnswer = "No";
    // The variable's name is in quotes because the command needs an argument that evaluates to a
    // name starting in '#'. After it come title, message and buttons. The empty third title is
    // dropped, so Yes, "", No reaches the dialog as two buttons.
    const ScriptOutcome outcome = run("useroption \"#b\", \"Go on?\", \"\", Yes, \"\", No\nwrite #b");
    EXPECT_EQ(outcome.output, "No");
    EXPECT_EQ(lastAsked().get("title")->toString(), "Go on?");
    EXPECT_EQ(lastAsked().get("message")->toString(), "");
    EXPECT_EQ(*lastAsked().get("buttons"), Value(Array{Value("Yes"), Value("No")}));
}

TEST_F(ApplicationCommands, UserOptionWithoutButtonsLeavesThemToTheDialog) {
    run("useroption \"#b\"");
    // An absent key and an empty value differ here: "buttons" is missing altogether, which leaves
    // the choice to the dialog, while "title" is present as an empty string.
    EXPECT_EQ(lastAsked().get("buttons"), nullptr);
    EXPECT_EQ(lastAsked().get("title")->toString(), "");
}

TEST_F(ApplicationCommands, UserInputStoresButtonAndText) {
    // After the variable come title, message, initial text and the buttons. The answer is stored
    // as an array whose element 0 is the count: OK and "typed" give #in[0] = 2, with the values
    // from index 1 on.
    const ScriptOutcome outcome = run("userinput \"#in\", Name, \"Your name\", Anna, OK, \"\"\nwrite #in[0], #in[1], #in[2]");
    EXPECT_EQ(outcome.output, "2,OK,typed");
    EXPECT_EQ(lastAsked().get("initialText")->toString(), "Anna");
    // Empty button titles are kept for text input.
    EXPECT_EQ(*lastAsked().get("buttons"), Value(Array{Value("OK"), Value("")}));
}

TEST_F(ApplicationCommands, UserChoiceStoresItemsThenPositions) {
    // The positions count from 1: b and c are the second and third items of the list a, b, c.
    app->choiceAnswer = Array{Value("Pick"), Value(Array{Value("b"), Value("c")}), Value(Array{Value(2), Value(3)})};
    // The nested answer is laid out flat in the variable: the button, then the items, then the
    // positions. One button, two items and two positions make #c[0] = 5, and the positions start
    // at #c[4]. A script must work out from the count where the items end.
    const ScriptOutcome outcome = run(
        "createlist l a b c\nuserchoice \"#c\", \"Which?\", l, Title, TRUE, Pick\n"
        "write #c[0], #c[1], #c[2], #c[3], #c[4], #c[5]");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "5,Pick,b,c,2,3");
    EXPECT_EQ(*lastAsked().get("listItems"), Value(Array{Value("a"), Value("b"), Value("c")}));
    EXPECT_EQ(*lastAsked().get("multiple"), Value(true));
}

TEST_F(ApplicationCommands, UserChoiceNeedsAList) {
    // "nosuch" is no object in this script. A list is required here, while usersavefile takes the
    // same word in the place of its list and goes on without one.
    const ScriptOutcome outcome = run("userchoice \"#c\", \"Which?\", nosuch");
    EXPECT_TRUE(outcome.report.starts_with("Third parameter in UserChoice command must be a list object."))
        << outcome.report;
}

TEST_F(ApplicationCommands, UserOpenFileArguments) {
    app->openAnswer = Value("/tmp/a.ged");
    // After the variable come the extension list, the prompt, the start folder and the multiple
    // option. The empty prompt is left out of the dialog's arguments, as is the option that was
    // not given.
    const ScriptOutcome outcome = run("createlist ext ged txt\nuseropenfile \"#f\", ext, \"\", \"/tmp\"\nwrite #f");
    EXPECT_EQ(outcome.output, "/tmp/a.ged");
    const Dictionary& asked = lastAsked();
    // This key tells the open dialog to choose files. The folder command leaves it out, as the
    // next test checks, because both commands share one dialog request.
    EXPECT_EQ(asked.get("ForFile")->toString(), "files");
    EXPECT_EQ(*asked.get("extensions"), Value(Array{Value("ged"), Value("txt")}));
    EXPECT_EQ(asked.get("prompt"), nullptr);
    EXPECT_EQ(asked.get("start")->toString(), "/tmp");
    EXPECT_EQ(asked.get("multiple"), nullptr);
}

TEST_F(ApplicationCommands, UserOpenFolderWithMultipleChoice) {
    struct Case {
        Array chosen;
        const char* output;
    };
    // With multiple choice the variable becomes an array and also keeps a plain value. Choosing /a
    // and /b gives #f[0] = 2, the paths at 1 and 2, and #f itself as the first path. An empty
    // choice gives a count of 0 and an empty #f, shown as "[]" by the brackets the script adds.
    const Case cases[] = {{{Value("/a"), Value("/b")}, "2,/a,/b,/a"}, {{}, "0,[]"}};
    for (const Case& c : cases) {
        app->openAnswer = Value(c.chosen);
        // The script looks at the count before it reads #f[1] and #f[2], since an empty choice has
        // no such elements.
        const ScriptOutcome outcome =
            run("useropenfolder \"#f\", Pick, \"\", \"\", yes\nif #f[0]>0\nwrite #f[0], #f[1], #f[2], #f\n"
                "else\nwrite #f[0], \"[\"&#f&\"]\"\nendif");
        EXPECT_EQ(outcome.report, "");
        EXPECT_EQ(outcome.output, c.output);
        EXPECT_EQ(lastAsked().get("ForFile"), nullptr);
        EXPECT_EQ(lastAsked().get("multiple")->toString(), "true");
    }
}

TEST_F(ApplicationCommands, UserSaveFile) {
    app->saveAnswer = "/tmp/out.html";
    // The word in the place of the extension list names no object, so the dialog is asked without
    // "extensions" and the command still succeeds. The fifth argument arrives as the title.
    const ScriptOutcome outcome = run("usersavefile \"#s\", nosuch, Save, \"\", Report\nwrite #s");
    EXPECT_EQ(outcome.output, "/tmp/out.html");
    EXPECT_EQ(lastAsked().get("extensions"), nullptr);
    EXPECT_EQ(lastAsked().get("title")->toString(), "Report");
}

TEST_F(ApplicationCommands, DialogsNeedAVariable) {
    // A bare b evaluates to a name without '#'. The name is checked ahead of the other arguments:
    // userchoice and subprocess also name lists that do not exist, yet the report is about the
    // first parameter.
    expectRefusals([this](const std::string& script) { return run(script); },
                   {
        {"useroption b", "First parameter to UserOption must evaluate to a variable name starting in '#'"},
        {"userinput b", "First parameter to UserInput must evaluate to a variable name starting in '#'."},
        {"userchoice b, p, l", "First parameter to UserChoice must evaluate to a variable name starting in '#'."},
        {"useropenfile b",
         "First parameter to UserOpenFile or UserOpenFolder must evaluate to a variable name starting in '#'."},
        {"usersavefile b", "First parameter to UserSaveFile must evaluate to a variable name starting in '#'"},
        {"subprocess b, l", "First parameter to SubProcess must evaluate to a variable name starting in '#'."},
                   });
    // The refusal comes before the dialog, so a user is not asked for an answer that could not be
    // stored.
    EXPECT_TRUE(app->asked.empty());
}

// ---- Desktop services -----------------------------------------------------------------------------

TEST_F(ApplicationCommands, DesktopRequests) {
    // Only the parent folder can be shown, which forces revealinfinder through its whole fallback.
    // It tries /data/x.ged twice and then /data, and since the last try succeeds the script gets
    // no report.
    app->openablePaths = {"/data"};
    const ScriptOutcome outcome = run(
        "createdocument\nopenurl \"https://example.org\"\nrefreshscripts\nrefreshformats\n"
        "notifyprogress 0.5, Halfway\nnotifyprogress Halfway\nrevealinfinder \"/data/x.ged\"");
    EXPECT_EQ(outcome.report, "");
    // Both refresh commands end in the same request to build the Scripts menu. A single argument
    // to notifyprogress is taken as the fraction, so "Halfway" alone is neither a number nor a
    // message and arrives as "- -".
    EXPECT_EQ(app->requests, (std::vector<std::string>{"createDocument", "open https://example.org",
                                                        "buildScriptsMenu", "buildScriptsMenu",
                                                        "progress 0.500000 Halfway", "progress - -",
                                                        "show /data/x.ged", "show /data/x.ged", "show /data"}));
}

TEST_F(ApplicationCommands, DesktopRefusals) {
    // No path can be opened in this test, so revealinfinder fails for the file and for its parent
    // as well, which is when it reports. The other scripts are refused because a needed argument
    // is empty or missing.
    expectRefusals([this](const std::string& script) { return run(script); },
                   {
        {"openurl \"\"", "The URL is missing from an OpenURL command"},
        {"openfile", "The file name is missing from an OpenFile command"},
        {"revealinfinder", "The file name is missing from an RevealInFinder command"},
        {"revealinfinder \"/nowhere/x\"", "The Finder cannot open the your selected file, folder, or its parent folder"},
        {"notifyprogress", "Command needs more than 0 arguments"},
                   });
}

TEST_F(ApplicationCommands, OpenFileIsFollowedThroughOpening) {
    // The main thread runs its requests in order: the opening has ended
    // once the request after it has been answered.
    const ScriptOutcome outcome =
        run("openfile \"/tmp/x.txt\"\nrefreshscripts\nwrite @klapp.opening\nopenfile \"/tmp/x.ged\"\n"
            "refreshscripts\nwrite \",\"&@klapp.opening");
    EXPECT_EQ(outcome.report, "");
    // The .txt path ends with error 1 and reads false, the .ged path with 0 and reads true. The
    // second write puts the comma in front itself because the output of separate writes is joined
    // without one.
    EXPECT_EQ(outcome.output, "false,true");
    // The value is -1 at both requests, although the first opening had left it at 1. The command
    // therefore marks an opening as under way again before it hands the path over.
    EXPECT_EQ(app->requests, (std::vector<std::string>{"openFile /tmp/x.txt while -1", "buildScriptsMenu",
                                                        "openFile /tmp/x.ged while -1", "buildScriptsMenu"}));
}

// ---- Child processes ------------------------------------------------------------------------------

TEST_F(ApplicationCommands, SubprocessCollectsOutput) {
    // A failing command is told inside the variable: exit status 1 puts "ERROR" and a line break
    // before what was printed, and an empty argument list gives the same first line with a
    // message. The third argument is the working folder, and an empty one holds the place when
    // only the environment is wanted. In setstringforkey the value comes before the key.
    const struct {
        const char* script;
        const char* output;
    } cases[] = {
        {"createlist cmd echo \"two words\"\nsubprocess \"#o\", cmd\nwrite #o", "two words\n"},
        {"createlist cmd sh \"-c\" \"echo bad; exit 1\"\nsubprocess \"#o\", cmd\nwrite #o", "ERROR\nbad\n"},
        {"createlist cmd\nsubprocess \"#o\", cmd\nwrite #o", "ERROR\nSubProess: No arguments provided for the subprocess"},
        {"createlist cmd pwd\nsubprocess \"#o\", cmd, \"/tmp\"\nwrite #o", "/tmp\n"},
        {"createlist cmd printenv KL_ONLY\ncreatedictionary env\nenv.setstringforkey here, KL_ONLY\n"
         "subprocess \"#o\", cmd, \"\", env\nwrite #o",
         "here\n"},
    };
    for (const auto& c : cases) {
        const ScriptOutcome outcome = run(c.script);
        // A child that fails is no script error. The script goes on and must look for "ERROR" at
        // the start of the variable.
        EXPECT_EQ(outcome.report, "") << c.script;
        EXPECT_EQ(outcome.output, c.output) << c.script;
    }
}

TEST_F(ApplicationCommands, SubprocessRefusals) {
    // The second script passes a list where the environment belongs. The argument exists and is an
    // object, so this checks its kind and not merely its presence.
    expectRefusals([this](const std::string& script) { return run(script); },
                   {
        {"subprocess \"#o\", nosuch", "Second parameter in Subprocess command must be a list object of arguments."},
        {"createlist cmd pwd\nsubprocess \"#o\", cmd, \"/tmp\", cmd",
         "Fourth parameter in Subprocess command must be a dictionary object of environment variables."},
                   });
}

// ---- "klapp" ----------------------------------------------------------------------------------------

TEST_F(ApplicationCommands, ApplicationAttributes) {
    // 3.125 has an exact binary form, so the expected "3.1" comes from showing one decimal and not
    // from a rounding error in the float.
    app->version = 3.125f;
    const ScriptOutcome outcome = run(
        "write @klapp.version, @klapp.betaNumber, @klapp.buildNumber, @klapp.class, @klapp.name, "
        "@klapp.opening, @klapp.hasFontSerif, @klapp.hasFontNone, @klapp.messageVisible");
    EXPECT_EQ(outcome.report, "");
    // betaNumber and buildNumber both give the build. What follows "hasFont" in the attribute's
    // name is the family asked for, answered with Yes or No, while the other flags here read true
    // or false.
    EXPECT_EQ(outcome.output, "3.1,5,5,application,Kinlore II,true,Yes,No,false");
}

TEST_F(ApplicationCommands, SettableAttributes) {
    double mixer = 0.6;
    // The control is set on the class, not on this test's application, and its two functions refer
    // to the local variable mixer. It must be replaced before the test returns, or a later volume
    // request would reach a variable that has ended.
    AppController::setVolumeControl({[&]() -> std::optional<double> { return mixer; },
                                     [&](double level) {
                                         mixer = level;
                                         return true;
                                     }});
    // The flag is set from the text "TRUE" and read back as "true", so the value is turned into a
    // flag and not kept as the script wrote it.
    const ScriptOutcome outcome = run(
        "@klapp.scriptMessage = \"from a link\"\n@klapp.volume = 0.25\n@klapp.messageVisible = \"TRUE\"\n"
        "write @klapp.scriptMessage, @klapp.volume, @klapp.messageVisible");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "from a link,0.25,true");
    EXPECT_TRUE(app->visible);
    EXPECT_EQ(app->scriptMessage(), "from a link");
    EXPECT_EQ(mixer, 0.25) << "the volume is the mixer's";
    // Levels are held between 0 and 1: 1.5 is set as 1 and, on the next line, -0.2 as 0. That last
    // write leaves the mixer at 0, the value the final check expects to find unchanged.
    EXPECT_EQ(run("@klapp.volume = 1.5\nwrite @klapp.volume").output, "1");
    EXPECT_EQ(run("@klapp.volume = -0.2\nwrite @klapp.volume").output, "0");

    // Without a mixer the volume reads 0 and setting it changes nothing.
    AppController::setVolumeControl({});
    EXPECT_EQ(run("@klapp.volume = 0.8\nwrite @klapp.volume").output, "0");
    EXPECT_EQ(mixer, 0.0);
}

TEST_F(ApplicationCommands, UnknownAttributeIsRefused) {
    EXPECT_NE(run("write @klapp.nosuch").report, "");
    // The message holds the class name of the test's own application, so renaming
    // AnsweringApplication changes this text. The version can be read but not set, and the attempt
    // is refused, not ignored.
    EXPECT_TRUE(run("@klapp.version = 4").report.starts_with(
        "class AnsweringApplication cannot set the requested property or value not valid"));
}

TEST_F(ApplicationCommands, ScreenRectIsAListOfFourNumbers) {
    // The get command stores the list in the object r, whose items are then read by position from
    // 0. The test fixes the count and the first number and leaves the screen's size open.
    const ScriptOutcome outcome = run("klapp.get r, screenRect\nwrite @r.count, @r.0");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "4,0");
}

}  // namespace
}  // namespace kl::test
