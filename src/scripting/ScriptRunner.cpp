#include "scripting/ScriptRunner.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "app/LibraryFolder.h"
#include "foundation/AsciiText.h"
#include "foundation/InsidePath.h"
#include "foundation/PropertyList.h"
#include "foundation/RegularFile.h"
#include "foundation/TildePath.h"
#include "foundation/UserDefaults.h"
#include "foundation/Numbers.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kScriptExtensions[] = {".kplug", ".klscpt", ".scpt", ".applescript", ".py"};

bool isThere(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool isAppleScript(const std::string& kind) { return kind == "scpt" || kind == "applescript"; }

// A version written as a number or a text, as a float like the
// application's own.
float versionOf(const Value& value) {
    if (const std::string* text = value.string()) return static_cast<float>(parseDouble(*text).value_or(0));
    return static_cast<float>(value.toReal());
}

std::string formatG(double number) { return formatGeneral(number, 6); }

}  // namespace

ScriptRunner::ScriptRunner(const LibraryFolder* library, const UserDefaults& defaults, float appVersion, Ports ports)
    : library_(library), defaults_(defaults), appVersion_(appVersion), ports_(std::move(ports)) {}

ScriptKind ScriptRunner::scriptKind(const fs::path& path, const std::string& title) {
    ScriptKind result{asciiLower(path.extension().string()), title, path};
    if (!result.kind.empty() && result.kind.front() == '.') result.kind.erase(0, 1);
    if (result.kind == "txt") {
        // Scripts kept inside a format are text files named after their
        // real kind: "Report.py.txt", "Tool.klscpt.txt"; plain ".txt" ones
        // are AppleScripts.
        const std::string text = path.string();
        const std::string stem = text.substr(0, text.size() - 4);
        result.kind = "applescript";
        if (text.size() >= 9 && stem.ends_with(".py")) {
            result.kind = "py";
            if (result.title.size() > 3) result.title.resize(result.title.size() - 3);
        } else if (text.size() >= 13 && stem.ends_with(".klscpt")) {
            result.kind = "klscpt";
            if (result.title.size() >= 8) result.title.resize(result.title.size() - 7);
        }
        std::replace(result.title.begin(), result.title.end(), '_', ' ');
    } else if (result.kind == "scpt" && !isThere(path)) {
        result.kind = "applescript";
        result.path.replace_extension(".applescript");
    }
    return result;
}

fs::path ScriptRunner::namedScriptPath(const std::string& name, ScriptLinkType type) const {
    if (type != ScriptLinkType::System && type != ScriptLinkType::User) {
        const std::string folder = expandTilde(defaults_.stringForKey(LibraryFolder::currentFormatKey).value_or(""));
        return fs::path(folder) / (name + ".txt");
    }
    if (!library_) return fs::path(name + ".py");
    if (type == ScriptLinkType::User)
        for (const char* extension : kScriptExtensions)
            if (fs::path path = library_->libraryFile("Scripts/" + name + extension); isThere(path)) return path;
    for (const char* extension : kScriptExtensions)
        if (fs::path path = library_->rootLibraryFile("Scripts/" + name + extension); isThere(path)) return path;
    // Not found anywhere: the run says so under the name.
    return library_->rootLibraryFile("Scripts/" + name + ".py");
}

void ScriptRunner::runScript(const std::string& name, ScriptLinkType type, const std::optional<std::string>& message) {
    fs::path path = namedScriptPath(name, type);
    std::string title = fs::path(name).filename().string();
    if (asciiLower(path.extension().string()) == ".kplug") {
        auto script = decodePluginBundle(path, title);
        if (!script) return;
        path = *script;
    }
    if (ports_.setScriptMessage) ports_.setScriptMessage(message.value_or(""));
    runScriptAtPath(path, title, ScriptRunSource::Format);
}

std::string ScriptRunner::scriptName(const std::string& name, ScriptLinkType type) const {
    const std::string fallback = fs::path(name).filename().string();
    if (!library_ || (type != ScriptLinkType::System && type != ScriptLinkType::User)) return fallback;
    const std::string package = "Scripts/" + name + ".kplug";
    std::vector<fs::path> manifests;
    if (type == ScriptLinkType::User) manifests.push_back(library_->libraryFile(package) / "manifest.plist");
    manifests.push_back(library_->rootLibraryFile(package) / "manifest.plist");
    for (const fs::path& manifest : manifests) {
        if (!isThere(manifest)) continue;
        const auto read = PropertyList::readDictionaryFile(manifest);
        const Value* command = read ? read->get("menu command") : nullptr;
        if (command && command->isString()) return *command->string();
    }
    return fallback;
}

std::optional<ScriptRefusal> ScriptRunner::scriptRefusal(const ScriptKind& script, ScriptRunSource source) const {
    if (isAppleScript(script.kind))
        return ScriptRefusal{source == ScriptRunSource::Format
                                 ? "The '" + script.title + "' script needed by the current format could not be run"
                                 : "The '" + script.title + "' extension could not be run",
                             "It is an AppleScript, and AppleScripts cannot run on Linux."};
    if (script.kind != "py" && script.kind != "klscpt")
        return ScriptRefusal{"The file '" + script.title + "' is not a script type recognized by Kinlore II.", ""};
    if (!isThere(script.path)) {
        if (source == ScriptRunSource::Format)
            return ScriptRefusal{
                "The scipt named '" + script.title + "' needed by the current format could not be found.",
                "You will need to install that script and/or fix the current interface format using Kinlore Editor."};
        return ScriptRefusal{"The script named '" + script.title + "' could not be found.",
                             "Use the 'Refresh Extensions' command to update the list of available options in the "
                             "Extensions menu."};
    }
    // Python would wait for ever on a pipe's writer, or read a device
    // that never ends.
    if (std::string why; script.kind == "py" && !regular_file::isReadable(script.path, &why))
        return ScriptRefusal::unreadable(script.path, why);
    return std::nullopt;
}

ScriptRefusal ScriptRefusal::unreadable(const fs::path& path, const std::string& why) {
    std::string informative = "The error occured trying to read the '" + path.filename().string() + "' script file";
    if (!why.empty()) informative += ":\n" + why;
    return ScriptRefusal{"Error opening a script file", std::move(informative)};
}

std::optional<ScriptRefusal> ScriptRunner::refusalFor(const fs::path& path, std::string& title,
                                                      ScriptRunSource source) const {
    fs::path script = path;
    if (asciiLower(path.extension().string()) == ".kplug") {
        PluginOptions options;
        if (auto refused = readPlugin(path, title, options))
            return ScriptRefusal{"The selected extension could not be run.", *refused};
        // Which of several runs is the user's choice, made later.
        if (options.scripts.size() != 1) return std::nullopt;
        script = options.scripts.front();
    }
    const ScriptKind kind = scriptKind(script, title);
    if (auto refused = scriptRefusal(kind, source)) return refused;
    if (kind.kind == "klscpt" && ports_.interpretRefusal) return ports_.interpretRefusal(kind.path);
    return std::nullopt;
}

void ScriptRunner::runScriptAtPath(const fs::path& path, const std::string& title, ScriptRunSource source) {
    const ScriptKind script = scriptKind(path, title);
    if (auto refused = scriptRefusal(script, source)) {
        if (ports_.prompts.criticalAlert) ports_.prompts.criticalAlert(refused->message, refused->informative);
        return;
    }
    // The script reads and changes the database as it is stored. Started
    // by the user, what they were typing goes in first, as leaving the
    // field would store it, and the run's panel then has the keyboard. A
    // client's run is not the user leaving: the typing stays where it is,
    // half-typed, and the script sees the database without it.
    if (source != ScriptRunSource::AppleEvent && source != ScriptRunSource::FirstRun && ports_.storeTyping)
        ports_.storeTyping();
    if (script.kind == "klscpt") {
        if (ports_.interpret) ports_.interpret(script.path, script.title);
        return;
    }
    if (!ports_.startProcess) return;
    // The child starts in the script's folder, where a path relative to
    // this program's own folder would name another file.
    std::error_code error;
    fs::path file = fs::absolute(script.path, error);
    if (error) file = script.path;
    const fs::path folder = file.parent_path();
    std::string modules = folder.string();
    if (library_)
        modules += ":" + library_->libraryFile("Modules").string() + ":" + library_->rootLibraryFile("Modules").string();
    // The child sees its module path, the way back to the program and what
    // any desktop program needs (its home, the display, the user's language),
    // not the rest of the application's environment.
    TaskCommand::Environment environment{{"PYTHONPATH", modules}};
    for (const char* name : ScriptRunner::passedEnvironment)
        if (const char* value = std::getenv(name)) environment.emplace(name, value);
    if (ports_.busEnvironment)
        for (auto& [name, value] : ports_.busEnvironment()) environment.insert_or_assign(name, value);
    const std::string python = defaults_.stringForKey(pythonPathKey).value_or("/usr/bin/python3");
    ports_.startProcess(script.title, {python, file.string(), bundleIdentifier}, std::move(environment), folder);
}

void ScriptRunner::refuse(const std::string& informative) {
    if (ports_.prompts.beep) ports_.prompts.beep();
    if (ports_.prompts.criticalAlert) ports_.prompts.criticalAlert("The selected extension could not be run.", informative);
}

namespace {

// The script one entry of a manifest's "main" runs, and the text it is
// offered under. Kinlore II's own packages name the script in the key and
// the option in the value ({"main.klscpt": ""}); Kinlore Editor writes the
// option first ({"": "main.klscpt"}). A key that names no file of the
// package gives way to a value that does.
std::pair<std::string, std::string> entryOf(const fs::path& package, const std::string& key, const Value& value) {
    const std::string* text = value.string();
    if (!key.empty() && isThere(package / key)) return {key, text ? *text : value.toString()};
    if (text && !text->empty() && isThere(package / *text)) return {*text, key};
    if (key.empty() && text && !text->empty()) return {*text, key};
    return {key, text ? *text : value.toString()};
}

}  // namespace

std::optional<std::string> ScriptRunner::readPlugin(const fs::path& package, std::string& title,
                                                    PluginOptions& options) const {
    // The main script is one of the package's own files: a name leading out
    // of it (an absolute path, "..", a link elsewhere) is refused.
    auto addInside = [&](std::pair<std::string, std::string> entry) -> std::optional<std::string> {
        std::string why;
        if (!InsidePath::resolve(package, entry.first, &why))
            return "The main script of the extension is not inside it. " + why;
        options.texts.push_back(std::move(entry.second));
        options.scripts.push_back(package / entry.first);
        return std::nullopt;
    };
    const auto manifest = PropertyList::readDictionaryFile(package / "manifest.plist");
    if (!manifest) return std::string("The required manifest information is missing.");
    if (const Value* command = manifest->get("menu command"); command && command->isString()) title = *command->string();
    if (const Value* minimum = manifest->get("minimum version"); minimum && versionOf(*minimum) > appVersion_)
        return "The '" + title + "' extension requires at least version " + formatG(versionOf(*minimum)) +
               " of Kinlore II.";
    const Value* mainValue = manifest->get("main");
    const Dictionary* main = mainValue ? mainValue->dictionary() : nullptr;
    if (!main || main->empty()) return std::string("The manifest does not specify the main script to be run.");
    if (main->size() == 1) {
        return addInside(entryOf(package, main->keyAt(0), main->valueAt(0)));
    }
    for (std::size_t i = 0; i < main->size(); ++i) {
        const std::string& key = main->keyAt(i);
        if (key == "prompt" || key == "title") continue;
        auto entry = entryOf(package, key, main->valueAt(i));
        if (std::find(options.texts.begin(), options.texts.end(), entry.second) != options.texts.end()) continue;
        if (auto refused = addInside(std::move(entry))) return refused;
    }
    if (options.texts.empty()) return std::string("The manifest does not specify the main method information.");
    if (const Value* prompt = main->get("prompt"); prompt && prompt->isString()) options.prompt = *prompt->string();
    if (const Value* dialog = main->get("title"); dialog && dialog->isString()) options.dialogTitle = *dialog->string();
    return std::nullopt;
}

std::optional<fs::path> ScriptRunner::decodePluginBundle(const fs::path& package, std::string& title) {
    PluginOptions options;
    if (auto refused = readPlugin(package, title, options)) {
        refuse(*refused);
        return std::nullopt;
    }
    if (options.scripts.size() == 1) return options.scripts.front();

    std::vector<std::size_t> order(options.texts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return asciiLower(options.texts[a]) < asciiLower(options.texts[b]);
    });
    Array items;
    for (std::size_t i : order) items.push_back(Value(options.texts[i]));
    const Dictionary arguments{
        {"title", Value(options.dialogTitle.value_or(title + " Options"))},
        {"prompt", Value(options.prompt.value_or("Select the extension option you would like to use"))},
        {"listItems", Value(std::move(items))},
        {"buttons", Value(Array{Value("OK"), Value("Cancel")})},
        {"multiple", Value(false)},
    };
    if (!ports_.prompts.choose) return std::nullopt;
    const Array answer = ports_.prompts.choose(arguments);
    if (answer.size() < 3 || answer[0].toString() != "OK") return std::nullopt;
    const Array* rows = answer[2].array();
    if (!rows || rows->empty()) return std::nullopt;
    const std::int64_t row = rows->front().toInteger();
    if (row < 1 || row > static_cast<std::int64_t>(order.size())) return std::nullopt;
    return options.scripts[order[static_cast<std::size_t>(row - 1)]];
}

}  // namespace kl
