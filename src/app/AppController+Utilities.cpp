/*
 * Serves small application-wide requests: numbers from persistent counters, version decoding,
 * search addresses, and the handing of addresses and scripts to hooks that other code installs. A
 * search text is split, trimmed and encoded word by word, then put after a fixed prefix and given
 * to the opener. The openers and the not-opened alert share one mutex; the script hooks have their
 * own. A hook is copied under its lock and the copy is run after the lock is released, so a hook
 * may itself install or open something without deadlock.
 */
#include <filesystem>
#include <mutex>
#include <vector>

#include "app/AppController.h"
#include "foundation/Logger.h"
#include "model/Soundex.h"
#include "model/wex.h"

namespace kl {

namespace {

constexpr std::string_view kTrimmed = "\"+,/:;";
// Hosts of the outside searches; only the paths and queries are fixed.
constexpr const char* kWebSearch = "https://www.google.com/search?hl=en&client=safari&rls=en&q=";
constexpr const char* kMapSearch = "https://www.google.com/maps?hl=en&client=safari&rls=en&q=";

bool trimmable(char c) { return kTrimmed.find(c) != std::string_view::npos; }

std::size_t characterCount(std::string_view word) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é", two bytes long,
    // counts as one character.
    for (unsigned char c : word) n += (c & 0xC0) != 0x80;
    return n;
}

// Leading and trailing search punctuation off; nothing when fewer than two
// characters remain.
std::optional<std::string> searchWord(std::string word) {
    while (characterCount(word) >= 2 && trimmable(word.front())) word.erase(0, 1);
    while (characterCount(word) >= 2 && trimmable(word.back())) word.pop_back();
    // The loops stop at one character, so ",," ends as "," and "a+" as "a"; both are dropped here,
    // like a word that was a single letter from the start.
    if (characterCount(word) < 2) return std::nullopt;
    return word;
}

// Characters a query keeps as they are. "&", "=" and "+" inside a word
// would end the search text or turn into a blank, so they are encoded too;
// only the "+" that joins words stays literal.
bool keptInQuery(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!$'()*,-./:;?@_~").find(char(c)) != std::string_view::npos;
}

std::string percentEncoded(std::string_view word) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes above 127 give valid indexes into hex: "é" is C3 A9 and becomes
    // %C3%A9.
    for (unsigned char c : word) {
        if (keptInQuery(c)) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::mutex& openerMutex() {
    static std::mutex m;
    return m;
}

std::function<bool(const std::string&)>& opener() {
    static std::function<bool(const std::string&)> f;
    return f;
}

AppController::WatchedOpener& watchedOpener() {
    static AppController::WatchedOpener f;
    return f;
}

}  // namespace

std::int64_t AppController::nextCounterValue(UserDefaults& defaults, const char* key) {
    const std::int64_t n = defaults.integerForKey(key);
    // A hand-edited negative count would hand out negative numbers forever.
    if (n < 0 || n >= counterLimit) {
        // 0 is handed out now, so 1 is stored for the next call. 99999999 is still handed out
        // normally; the call after it finds the limit and restarts.
        defaults.setObject(Value(1), key);
        return 0;
    }
    defaults.setObject(Value(n + 1), key);
    return n;
}

std::int64_t AppController::dragIndex(UserDefaults& defaults) { return nextCounterValue(defaults, "Drag File Index"); }

std::int64_t AppController::reportCounter(UserDefaults& defaults) {
    return nextCounterValue(defaults, "Report counter");
}

double AppController::decodeVersionNumber(float value, int* betaNumber) {
    // The small additions make up for floats that lie just below their decimal value: 2.3f is
    // about 2.29999995, and ten times that would be cut to 22 instead of 23.
    const double v = value;
    if (betaNumber) *betaNumber = int(saturatingInt32(v * 1000 + 0.01) % 10);
    return double(saturatingInt32(v * 10 + 0.001)) / 10;
}

// The kl:: picks the free function; unqualified, the name would find this member and recurse
// without end.
std::string AppController::soundexForString(std::string_view text) { return kl::soundexForString(text); }

std::string AppController::searchTerms(std::string_view text) {
    std::string joined;
    for (auto& word : wex::notWhiteArgs(text)) {
        auto kept = searchWord(std::move(word));
        if (!kept) continue;
        // Added only between kept words: the words "Smith,", "a" and "O&K" give Smith+O%26K, with
        // no stray plus for the dropped "a".
        if (!joined.empty()) joined.push_back('+');
        joined += percentEncoded(*kept);
    }
    return joined;
}

std::string AppController::searchAddress(std::string_view text, int tag) {
    return std::string(tag == webSearchTag ? kWebSearch : kMapSearch) + searchTerms(text);
}

void AppController::launchGoogleSearch(std::string_view text, int tag) {
    const std::string address = searchAddress(text, tag);
    Logger::log("URL:{}", address);
    openAddress(address);
}

bool AppController::openAddress(const std::string& address) {
    std::function<bool(const std::string&)> open;
    {
        std::lock_guard lock(openerMutex());
        open = opener();
    }
    return open && open(address);
}

namespace {

struct ScriptHooks {
    std::mutex mutex;
    AppController::ScriptRunnerHook run;
    AppController::ScriptNameHook name;
};

ScriptHooks& scriptHooks() {
    static ScriptHooks hooks;
    return hooks;
}

}  // namespace

void AppController::setScriptRunner(ScriptRunnerHook run, ScriptNameHook name) {
    std::lock_guard lock(scriptHooks().mutex);
    scriptHooks().run = std::move(run);
    scriptHooks().name = std::move(name);
}

bool AppController::runScript(const std::string& name, int type, const std::optional<std::string>& message) {
    ScriptRunnerHook run;
    {
        std::lock_guard lock(scriptHooks().mutex);
        run = scriptHooks().run;
    }
    if (!run) {
        Logger::log("Script {} (type {}) has no runner to run it", name, type);
        return false;
    }
    run(name, type, message);
    // True means only that the runner was called; it returns nothing, so a script's own failure
    // does not show here.
    return true;
}

std::string AppController::scriptName(const std::string& name, int type) {
    ScriptNameHook titled;
    {
        std::lock_guard lock(scriptHooks().mutex);
        titled = scriptHooks().name;
    }
    if (titled) return titled(name, type);
    return std::filesystem::path(name).filename().string();
}

void AppController::setAddressOpener(std::function<void(const std::string&)> f) {
    std::function<bool(const std::string&)> checked;
    // An empty f must leave checked empty: a wrapper around it would count as an installed opener
    // and throw when called.
    if (f) checked = [f = std::move(f)](const std::string& address) {
        f(address);
        return true;
    };
    setCheckedAddressOpener(std::move(checked));
}

void AppController::setCheckedAddressOpener(std::function<bool(const std::string&)> f) {
    std::lock_guard lock(openerMutex());
    opener() = std::move(f);
    // A watched opener left from an earlier installation would otherwise still take precedence in
    // the two-argument openAddress().
    watchedOpener() = nullptr;
}

void AppController::setWatchedAddressOpener(WatchedOpener f, std::function<bool(const std::string&)> started) {
    std::lock_guard lock(openerMutex());
    opener() = std::move(started);
    watchedOpener() = std::move(f);
}

void AppController::openAddress(const std::string& address, NotOpened notOpened) {
    WatchedOpener watched;
    {
        std::lock_guard lock(openerMutex());
        watched = watchedOpener();
    }
    if (watched) {
        watched(address, std::move(notOpened));
        return;
    }
    // Without a watched opener the outcome is known at once, so notOpened runs before this call
    // returns.
    if (!openAddress(address) && notOpened) notOpened();
}

namespace {

AppController::AddressAlert& addressAlert() {
    static AppController::AddressAlert alert;
    return alert;
}

}  // namespace

void AppController::setAddressNotOpenedAlert(AddressAlert alert) {
    std::lock_guard lock(openerMutex());
    addressAlert() = std::move(alert);
}

void AppController::openWebAddress(const std::string& address) {
    // The address is captured by value because a watched opener may call back after the caller's
    // string is gone. The alert is looked up only at that moment, so one installed in the meantime
    // is used.
    openAddress(address, [address] {
        AddressAlert alert;
        {
            std::lock_guard lock(openerMutex());
            alert = addressAlert();
        }
        if (alert)
            alert(address);
        else
            Logger::log("Could not open {}", address);
    });
}

}  // namespace kl
