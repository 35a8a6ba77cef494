/*
 * Answers scripts that address the program itself, by reading and setting its properties and
 * running its commands. Properties go through one table of named rows that deal only in text;
 * property() and setProperty() convert between that text and typed values according to kindOf().
 * command() checks the name, collects arguments from a dictionary, refuses wrong kinds and hands
 * the work to the ScriptApplication, to the date and name functions, or to the callbacks in
 * ports_. Each callback is tested before it is called, so it may be left unset.
 */
#include "scripting/ApplicationScripting.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app/AppController.h"
#include "dates/DateBridge.h"
#include "foundation/AsciiText.h"
#include "foundation/Numbers.h"
#include "model/GEDCOMRecord.h"
#include "model/Soundex.h"
#include "scripting/ScriptApplication.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

using Row = ScriptAttribute<ApplicationScripting>;

// The version and the volume are read through this text, and setProperty() writes a number out
// with it before the setter parses it, so a digit dropped at this precision is lost both ways.
std::string numberText(double value) { return formatGeneral(value, 7); }

double decodedVersion(const ScriptApplication& app, int* beta) {
    return AppController::decodeVersionNumber(app.appVersionNumber(), beta);
}

// Each row is a name, a getter and, for a property that can change, a setter. A row without a
// setter is refused by setProperty() as not modifiable. A setter returns nullopt when it succeeded
// and the error text when it refused. A row holding a number or a boolean must also be named in
// kindOf(), or scripts will see it as text.
const Row kRows[] = {
    {"appVersionNumber",
     [](const ApplicationScripting& a) {
         return numberText(decodedVersion(a.application(), nullptr));
     }},
    {"appBetaNumber",
     [](const ApplicationScripting& a) {
         int beta = 0;
         decodedVersion(a.application(), &beta);
         return std::to_string(beta);
     }},
    {"appBuildNumber",
     [](const ApplicationScripting& a) {
         return std::to_string(a.application().appBuildNumber());
     }},
    {"mappingAPI",
     [](const ApplicationScripting& a) {
         return std::to_string(a.application().mappingAPI());
     }},
    {"formatLanguage",
     [](const ApplicationScripting& a) { return a.application().formatLanguage(); }},
    {"currentInterfaceFormat",
     [](const ApplicationScripting& a) {
         return a.application().currentInterfaceFormat();
     },
     [](ApplicationScripting& a, const std::string& value) { return a.setCurrentInterfaceFormat(value); }},
    {"scriptMessage",
     [](const ApplicationScripting& a) { return a.application().scriptMessage(); },
     [](ApplicationScripting& a, const std::string& value) -> std::optional<std::string> {
         a.application().setScriptMessage(value);
         return std::nullopt;
     }},
    {"messageVisible",
     [](const ApplicationScripting& a) {
         return std::string(a.application().messageVisible() ? "true" : "false");
     },
     [](ApplicationScripting& a, const std::string& value) -> std::optional<std::string> {
         // Any text but "true", in whatever letter case, hides the message: "TRUE" shows it, "yes"
         // hides it.
         a.application().setMessageVisible(asciiLower(value) == "true");
         return std::nullopt;
     }},
    {"appVolume",
     [](const ApplicationScripting& a) {
         return numberText(a.application().volume());
     },
     [](ApplicationScripting& a, const std::string& value) -> std::optional<std::string> {
         a.application().setVolume(static_cast<float>(parseDouble(value).value_or(0)));
         return std::nullopt;
     }},
};

enum class Kind { Text, Number, Boolean };

Kind kindOf(std::string_view key) {
    if (key == "messageVisible") return Kind::Boolean;
    if (key == "appVersionNumber" || key == "appBetaNumber" || key == "appBuildNumber" || key == "mappingAPI" ||
        key == "appVolume")
        return Kind::Number;
    return Kind::Text;
}

// command() refuses a name that is not in this list before it looks at any argument. A name added
// here also needs its own branch in command(), because a name that matches no branch runs on into
// the extension install at the end.
const char* const kCommands[] = {
    "scriptDateParts",         "scriptUserDate",           "scriptCustomDate",
    "scriptExtractDate",       "scriptYearFromDate",       "scriptDateToday",
    "scriptSDNRangeFromDate",  "scriptDateFromSDN",        "scriptNameParts",
    "scriptFormatName",        "scriptFractionDone",       "scriptUserOptionScriptCommand",
    "scriptUserOpenFile",      "scriptUserOpenFolder",     "scriptUserSaveFile",
    "scriptUserInputCommand",  "scriptUserChoiceCommand",  "scriptInstallExtension",
    "scriptLocalCommand",      "scriptRunScriptCommand",   "handleRefreshScriptsMenuCommand",
    "handleRefreshFormatsMenuCommand", "scriptSoundexCodeCommand", "scriptUniqueFileName",
    "scriptMakeFolder",        "scriptOpenURL",            "handlePrintScriptCommand",
};

// A text argument: texts as they are, numbers written out; nullopt when
// missing. Anything else (a list, an object) is the wrong kind.
struct TextArgument {
    // At most one of the two fields is set; both are empty for a missing or null argument.
    std::optional<std::string> text;
    std::optional<std::string> refusal;
};

TextArgument textArgument(const Dictionary& arguments, std::string_view key) {
    const Value* value = arguments.get(key);
    if (!value || value->isNull()) return {};
    if (value->isString()) return {*value->string(), std::nullopt};
    if (value->isInteger() || value->isReal()) return {value->toString(), std::nullopt};
    return {std::nullopt, "The argument '" + std::string(key) + "' must be text"};
}

// Catches the answer a dialog hands to its target.
class Answer : public ISInterpreter {
public:
    std::shared_ptr<Object> scriptObject(const std::string&) override { return nullptr; }
    void setReturnValue(Value value) override { value_ = std::move(value); }
    Value returnValue() override { return value_; }

private:
    Value value_;
};

// The target lives on this stack frame, so ask must deliver the answer before it returns and must
// not keep the pointer. When no answer is delivered the result is a default Value.
Value answered(const std::function<void(ISInterpreter*)>& ask) {
    Answer answer;
    ask(&answer);
    return answer.returnValue();
}

Array textsValue(const std::vector<std::string>& texts) {
    Array items;
    for (const std::string& text : texts) items.emplace_back(text);
    return items;
}

}  // namespace

ApplicationScripting::ApplicationScripting(ScriptApplication& application, Ports ports)
    : application_(application), ports_(std::move(ports)) {}

const ScriptAttributeTable<ApplicationScripting>& ApplicationScripting::properties() {
    static const ScriptAttributeTable<ApplicationScripting> table(kRows);
    return table;
}

std::optional<Value> ApplicationScripting::property(std::string_view key) {
    auto text = properties().text(*this, key);
    if (!text) return std::nullopt;
    switch (kindOf(key)) {
        case Kind::Boolean:
            return Value(*text == "true");
        case Kind::Number:
            // Whole numbers are tried first: a volume of 1 is answered as the integer 1, while 0.5
            // fails here and becomes a real on the next line.
            if (auto whole = parseInteger(*text)) return Value(static_cast<std::int64_t>(*whole));
            return Value(parseDouble(*text).value_or(0));
        case Kind::Text:
            break;
    }
    return Value(std::move(*text));
}

// Three results are possible: nullopt for an unknown name, a failure reply, or an empty answer
// once the setter has run. The value is checked against kindOf() and written as text, since
// setters take nothing else.
std::optional<ScriptReply> ApplicationScripting::setProperty(std::string_view key, const Value& value) {
    const Row* row = properties().find(key);
    if (!row) return std::nullopt;
    const std::string name(key);
    // Tested before the kind of the value, so giving text to appBuildNumber is reported as not
    // modifiable and not as a wrong kind.
    if (!row->set)
        return ScriptReply::failure("The property '" + name + "' of the application cannot be set",
                                    ScriptReply::kNotModifiable);
    std::string text;
    switch (kindOf(key)) {
        case Kind::Boolean:
            if (!value.isBool())
                return ScriptReply::failure("The value of '" + name + "' must be true or false", ScriptReply::kWrongKind);
            text = value.toBool() ? "true" : "false";
            break;
        case Kind::Number:
            if (!value.isInteger() && !value.isReal())
                return ScriptReply::failure("The value of '" + name + "' must be a number", ScriptReply::kWrongKind);
            text = numberText(value.toReal());
            break;
        case Kind::Text:
            if (!value.isString())
                return ScriptReply::failure("The value of '" + name + "' must be text", ScriptReply::kWrongKind);
            text = *value.string();
            break;
    }
    if (auto refusal = row->set(*this, text)) return ScriptReply::failure(*refusal);
    return ScriptReply::answer();
}

std::optional<std::string> ApplicationScripting::missingScript(const std::filesystem::path& path) {
    if (path.empty()) return std::string("No script file was named to run");
    std::error_code error;
    // The overload with an error code does not throw; a check that fails, for example for lack of
    // permission, counts as not existing.
    if (!std::filesystem::exists(path, error))
        return "The script file '" + path.string() + "' does not exist";
    return std::nullopt;
}

bool ApplicationScripting::asksTheUser(std::string_view name) {
    static constexpr std::string_view questions[] = {"scriptUserOptionScriptCommand", "scriptUserOpenFile",
                                                     "scriptUserOpenFolder",          "scriptUserSaveFile",
                                                     "scriptUserInputCommand",        "scriptUserChoiceCommand"};
    return std::find(std::begin(questions), std::end(questions), name) != std::end(questions);
}

// Lists the commands treated as pure questions, which compute or look up an answer. A command not
// listed gives false, so a new one counts as doing more than reading until it is added here.
bool ApplicationScripting::onlyReads(std::string_view name) {
    static constexpr std::string_view reads[] = {
        "scriptDateParts",        "scriptUserDate",        "scriptCustomDate",         "scriptExtractDate",
        "scriptYearFromDate",     "scriptDateToday",       "scriptSDNRangeFromDate",   "scriptDateFromSDN",
        "scriptNameParts",        "scriptFormatName",      "scriptLocalCommand",       "scriptSoundexCodeCommand",
        "scriptUniqueFileName",
    };
    return std::find(std::begin(reads), std::end(reads), name) != std::end(reads);
}

bool ApplicationScripting::isCommand(std::string_view name) {
    return std::find(std::begin(kCommands), std::end(kCommands), name) != std::end(kCommands);
}

// Turns a format name as scripts write it into the path of its package. The extension is added
// here, so "/Formats/Mine" becomes "/Formats/Mine.kfrmt". For "$USER/Mine" the rest is "/Mine",
// and libraryFile is asked for "Formats/Mine.kfrmt"; "$SYSTEM/Mine" asks rootLibraryFile the same
// way. Any other name starting with "$" gives nullopt. Whether the package exists is not checked
// here.
std::optional<fs::path> ApplicationScripting::interfaceFormatPath(const std::string& value) const {
    if (value.empty()) return std::nullopt;
    if (value.front() != '$') return fs::path(value + ".kfrmt");
    auto inLibrary = [](const auto& port, const std::string& rest) -> std::optional<fs::path> {
        if (!port) return std::nullopt;
        fs::path path = port("Formats" + rest + ".kfrmt");
        if (path.empty()) return std::nullopt;
        return path;
    };
    // The prefix has 5 characters and at least 2 must follow, room for a slash and one letter of
    // the name, so "$USER/" alone is refused. The same reasoning gives 9 for "$SYSTEM".
    if (value.size() >= 7 && value.starts_with("$USER")) return inLibrary(ports_.libraryFile, value.substr(5));
    if (value.size() >= 9 && value.starts_with("$SYSTEM")) return inLibrary(ports_.rootLibraryFile, value.substr(7));
    return std::nullopt;
}

// Returns nullopt on success and otherwise the text that setProperty() reports; a refusal by
// openFormat is passed on unchanged.
std::optional<std::string> ApplicationScripting::setCurrentInterfaceFormat(const std::string& value) {
    const auto path = interfaceFormatPath(value);
    if (!path) return std::string("The specified interface format file cannot be found.");
    if (!ports_.openFormat) return std::string("The interface format could not be opened");
    return ports_.openFormat(*path);
}

ScriptReply ApplicationScripting::command(const std::string& name, const Dictionary& arguments) {
    if (!isCommand(name))
        return ScriptReply::failure("The command '" + name + "' is not understood by the application",
                                    ScriptReply::kNoSuchObject);
    // Every command reads its texts the same way; a wrong kind stops it
    // before it does anything.
    std::optional<std::string> refusal;
    // Keeps the first refusal and lets reading go on. A bad argument gives nullopt just like a
    // missing one, so each branch must test refusal after its last read and before it acts.
    auto text = [&](std::string_view key) -> std::optional<std::string> {
        TextArgument argument = textArgument(arguments, key);
        if (argument.refusal && !refusal) refusal = argument.refusal;
        return argument.text;
    };
    auto orEmpty = [&](std::string_view key) { return text(key).value_or(std::string()); };

    if (name == "handlePrintScriptCommand")
        return ScriptReply::failure("The print command in can only be sent to documents.");
    if (name == "handleRefreshScriptsMenuCommand" || name == "handleRefreshFormatsMenuCommand") {
        application_.buildScriptsMenu();
        return ScriptReply::answer();
    }
    if (name == "scriptDateToday") return ScriptReply::answer(Value(userDisplayDate(todayDateString())));
    if (name == "scriptFractionDone") {
        // A missing or null fraction stays nullopt and is passed on, so a script can send a
        // message alone. Numeric text such as "0.25" is accepted as well.
        std::optional<double> fraction;
        if (const Value* given = arguments.get("progFraction"); given && !given->isNull()) {
            if (given->isInteger() || given->isReal())
                fraction = given->toReal();
            else if (given->isString() && parseDouble(*given->string()))
                fraction = parseDouble(*given->string());
            else
                return ScriptReply::failure("The argument 'progFraction' must be a number", ScriptReply::kWrongKind);
        }
        const auto message = text("progMessage");
        if (refusal) return ScriptReply::failure(*refusal, ScriptReply::kWrongKind);
        application_.scriptFractionDone(fraction, message);
        return ScriptReply::answer();
    }
    if (name == "scriptDateFromSDN") {
        const Value* sdn = arguments.get("sdn");
        // A whole number or its text is accepted; a real is refused even when it has no fraction,
        // and so is a missing argument.
        std::optional<std::int64_t> day;
        if (sdn && sdn->isInteger())
            day = sdn->toInteger();
        else if (sdn && sdn->isString())
            day = parseInteger(*sdn->string());
        if (!day) return ScriptReply::failure("The argument 'sdn' must be a whole number", ScriptReply::kWrongKind);
        const std::string format = orEmpty("dateFormat");
        if (refusal) return ScriptReply::failure(*refusal, ScriptReply::kWrongKind);
        const SDN number = static_cast<SDN>(*day);
        return ScriptReply::answer(Value(format.empty() ? dateFromSdn(number) : dateFromSdnWithFormat(number, format)));
    }

    // The dialogs take their arguments as they stand.
    if (name == "scriptUserOptionScriptCommand")
        return ScriptReply::answer(Value(application_.doUserOptionCommand(arguments, nullptr)));
    // argsOpenFile() delivers its answer through the target, hence answered(). ForFile is set on a
    // copy, over any value the script gave, because the same call also serves the folder command.
    if (name == "scriptUserOpenFile") {
        Dictionary files = arguments;
        files.set("ForFile", Value("files"));
        return ScriptReply::answer(answered([&](ISInterpreter* c) { application_.argsOpenFile(files, c); }));
    }
    if (name == "scriptUserOpenFolder") {
        Dictionary folders = arguments;
        // With the key left in, a script's own ForFile would reach argsOpenFile() and the two
        // commands would no longer differ.
        folders.remove("ForFile");
        return ScriptReply::answer(answered([&](ISInterpreter* c) { application_.argsOpenFile(folders, c); }));
    }
    if (name == "scriptUserSaveFile") return ScriptReply::answer(Value(application_.argsUserSaveFile(arguments, nullptr)));
    if (name == "scriptUserInputCommand") return ScriptReply::answer(Value(application_.doUserInputCommand(arguments, nullptr)));
    if (name == "scriptUserChoiceCommand") return ScriptReply::answer(Value(application_.userChoiceCommand(arguments, nullptr)));

    // The rest read texts.
    const std::string date = orEmpty("datetext");
    const std::string nameText = orEmpty("nametext");
    const std::string path = orEmpty("destPath");
    const auto style = text("case");
    const auto format = text("dateformat");
    const std::string key = orEmpty("keyString");
    const std::string soundexOf = orEmpty("forText");
    const std::string script = orEmpty("scriptPath");
    const std::string source = orEmpty("sourcePath");
    // Compared with "user" without regard to letter case; any other text, or none, makes the
    // installer's flag false.
    const std::string library = orEmpty("forLibrary");
    if (refusal) return ScriptReply::failure(*refusal, ScriptReply::kWrongKind);

    if (name == "scriptDateParts") return ScriptReply::answer(Value(textsValue(datePartsArray(date))));
    if (name == "scriptUserDate") return ScriptReply::answer(Value(userDisplayDate(date)));
    if (name == "scriptCustomDate")
        return ScriptReply::answer(
            Value(formatDateWithFormat(date, format && !format->empty() ? *format : std::string("%d %M %y %b"))));
    if (name == "scriptExtractDate") {
        Array numbers;
        for (int number : extractDateNumbers(date)) numbers.emplace_back(static_cast<std::int64_t>(number));
        return ScriptReply::answer(Value(std::move(numbers)));
    }
    if (name == "scriptYearFromDate") return ScriptReply::answer(Value(yearFromDate(date)));
    if (name == "scriptSDNRangeFromDate") {
        SDN earliest = 0;
        SDN latest = 0;
        // A true result means no range was found; both ends are then reset, so the script gets the
        // pair 0, 0 and no half-filled one.
        if (sdnRangeForDate(date, earliest, latest)) earliest = latest = 0;
        return ScriptReply::answer(
            Value(Array{Value(static_cast<std::int64_t>(earliest)), Value(static_cast<std::int64_t>(latest))}));
    }
    if (name == "scriptNameParts") {
        const auto parts = GEDCOMRecord::splitNameParts(nameText);
        return ScriptReply::answer(Value(textsValue({parts.begin(), parts.end()})));
    }
    if (name == "scriptFormatName") return ScriptReply::answer(Value(ScriptApplication::scriptFormatName(nameText, style)));
    if (name == "scriptLocalCommand") {
        // An empty key is answered without asking the port; for other keys, with no port set, the
        // key itself is the answer.
        if (key.empty()) return ScriptReply::answer(Value(std::string()));
        return ScriptReply::answer(Value(ports_.localString ? ports_.localString(key) : key));
    }
    if (name == "scriptSoundexCodeCommand")
        return ScriptReply::answer(Value(soundexOf.empty() ? std::string() : soundexForString(soundexOf)));
    if (name == "scriptUniqueFileName") return ScriptReply::answer(Value(ScriptApplication::uniqueFileName(path)));
    if (name == "scriptMakeFolder") return ScriptReply::answer(Value(ScriptApplication::makeFolder(path)));
    if (name == "scriptOpenURL") {
        application_.urlOpenURL(path);
        return ScriptReply::answer();
    }
    if (name == "scriptRunScriptCommand") {
        if (auto missing = missingScript(script)) return ScriptReply::failure(*missing);
        if (ports_.runScript)
            if (auto refused = ports_.runScript(script)) return ScriptReply::failure(*refused);
        return ScriptReply::answer();
    }
    // scriptInstallExtension
    if (ports_.installExtension && !source.empty()) ports_.installExtension(source, asciiLower(library) == "user");
    // An empty answer is also given when no installer is set or sourcePath is empty; nothing is
    // installed then.
    return ScriptReply::answer();
}

}  // namespace kl
