#include "foundation/UserDefaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/Logger.h"
#include "foundation/Numbers.h"
#include "foundation/PropertyList.h"

namespace kl {

namespace {

// The whole text must be a number: "12abc" stored by hand is a wrong type,
// not 12.
std::optional<double> strictNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<double> asNumber(const Value& v) {
    if (v.isNumber()) return v.toReal();
    if (auto s = v.string()) return strictNumber(*s);
    return std::nullopt;
}

std::optional<std::int64_t> asInteger(const Value& v) {
    if (v.isInteger()) return v.toInteger();
    auto d = asNumber(v);
    if (!d) return std::nullopt;
    return saturatingInteger(*d);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::optional<bool> asBool(const Value& v) {
    if (v.isNumber()) return v.toBool();
    const std::string* s = v.string();
    if (!s) return std::nullopt;
    for (const char* yes : {"YES", "true"})
        if (equalsIgnoringCase(*s, yes)) return true;
    for (const char* no : {"NO", "false"})
        if (equalsIgnoringCase(*s, no)) return false;
    if (auto d = strictNumber(*s)) return *d != 0;
    return std::nullopt;
}

std::optional<std::string> asString(const Value& v) {
    if (v.isString() || v.isNumber()) return v.toString();
    return std::nullopt;
}

std::optional<Array> asArray(const Value& v) {
    if (const Array* a = v.array()) return *a;
    return std::nullopt;
}

std::optional<Dictionary> asDictionary(const Value& v) {
    if (const Dictionary* d = v.dictionary()) return *d;
    return std::nullopt;
}

std::optional<Data> asData(const Value& v) {
    if (const Data* d = v.data()) return *d;
    return std::nullopt;
}

// Moves an unreadable preferences file to "<domain> (unreadable).plist"
// beside it, or " (unreadable 2)" and on when that is taken; the new path,
// or nullopt when it could not be moved.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& path) {
    const std::string stem = path.stem().string();
    for (int n = 1; n <= 100; ++n) {
        const std::string suffix = n == 1 ? " (unreadable)" : " (unreadable " + std::to_string(n) + ")";
        const std::filesystem::path kept = path.parent_path() / (stem + suffix + path.extension().string());
        // Never over an earlier one: link fails when the name is taken.
        if (::link(path.c_str(), kept.c_str()) == 0) {
            ::unlink(path.c_str());
            return kept;
        }
        if (errno == EEXIST) continue;
        // A folder, or a file system without links.
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(kept, ec))) continue;
        std::filesystem::rename(path, kept, ec);
        if (!ec) return kept;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

UserDefaults::UserDefaults(std::string domain, std::filesystem::path folder)
    : domain_(std::move(domain)), folder_(folder.empty() ? configFolder() : std::move(folder)) {
    load();
}

UserDefaults::~UserDefaults() {
    std::lock_guard lock(mutex_);
    // Quiet: the process-wide instance may outlive the logger's statics.
    if (dirty_) writeLocked(true);
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults instance;
    return instance;
}

void UserDefaults::configureStandard(std::string domain, std::filesystem::path folder) {
    standard().reconfigure(std::move(domain), std::move(folder));
}

void UserDefaults::reconfigure(std::string domain, std::filesystem::path folder) {
    {
        std::lock_guard lock(mutex_);
        if (dirty_) writeLocked(false);
        domain_ = std::move(domain);
        folder_ = folder.empty() ? configFolder() : std::move(folder);
        registered_.clear();
        stored_.clear();
        unsavedKeysTold_.clear();
        dirty_ = false;
        keepsUnreadableFile_ = false;
        setAside_.reset();
        setThisRun_.clear();
        unsaved_.clear();
        onDisk_.clear();
        stamp_.reset();
        readLocked();
    }
    tellSetAside();
}

void UserDefaults::readLocked() {
    const auto path = folder_ / (domain_ + ".plist");
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    std::string error;
    // One value another program wrote that cannot be read (a date that is
    // no point in time) costs that preference alone, as one that cannot be
    // written again does.
    std::vector<PropertyList::LeftOut> leftOut;
    auto stored = PropertyList::readDictionaryFile(path, leftOut, &error);
    if (stored) {
        for (const auto& [key, why] : leftOut)
            Logger::log("Preference \"{}\" is left out of the preferences read: {}", key, why);
        stored_ = std::move(*stored);
        noteFileState(stored_);
        return;
    }
    // The next write would put the defaults in its place: the user's
    // preferences are kept beside, for them or a later version to read.
    const std::optional<std::filesystem::path> kept = keepAside(path);
    std::string told;
    if (kept) {
        told = error + " They are kept as \"" + kept->filename().string() + "\"; this run starts on the defaults.";
    } else {
        keepsUnreadableFile_ = true;
        told = error + " They could not be moved aside, so none are saved this run.";
    }
    Logger::log("Preferences could not be read: {}", told);
    setAside_ = Trouble{Trouble::SetAside, std::move(told)};
}

void UserDefaults::tellSetAside() {
    std::function<void(const Trouble&)> observer;
    std::optional<Trouble> trouble;
    {
        std::lock_guard lock(mutex_);
        if (!troubleObserver_ || !setAside_) return;
        observer = troubleObserver_;
        trouble = std::exchange(setAside_, std::nullopt);
    }
    observer(*trouble);
}

std::filesystem::path UserDefaults::configFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (xdg && *xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : ".") / ".config";
    }
    return base / "Kinlore II";
}

void UserDefaults::load() {
    // The constructor runs before any other thread can see this object; the
    // lock keeps the same code path as configureStandard.
    std::string domain = domain_;
    std::filesystem::path folder = folder_;
    reconfigure(std::move(domain), std::move(folder));
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < defaults.size(); ++i) registered_.set(defaults.keyAt(i), defaults.valueAt(i));
}

Value UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (const Value* v = stored_.get(key)) return *v;
    if (const Value* v = registered_.get(key)) return *v;
    return Value();
}

template <class T, class Convert>
T UserDefaults::typed(std::string_view key, T fallback, Convert convert) const {
    std::lock_guard lock(mutex_);
    for (const Dictionary* source : {&stored_, &registered_}) {
        if (const Value* v = source->get(key))
            if (auto converted = convert(*v)) return std::move(*converted);
    }
    return fallback;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    return typed<std::optional<std::string>>(key, std::nullopt, asString);
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    return typed<std::int64_t>(key, 0, asInteger);
}

double UserDefaults::doubleForKey(std::string_view key) const {
    return typed<double>(key, 0.0, asNumber);
}

bool UserDefaults::boolForKey(std::string_view key) const {
    return typed<bool>(key, false, asBool);
}

std::optional<Array> UserDefaults::arrayForKey(std::string_view key) const {
    return typed<std::optional<Array>>(key, std::nullopt, asArray);
}

std::optional<Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
    return typed<std::optional<Dictionary>>(key, std::nullopt, asDictionary);
}

std::optional<Data> UserDefaults::dataForKey(std::string_view key) const {
    return typed<std::optional<Data>>(key, std::nullopt, asData);
}

bool UserDefaults::setObject(Value value, std::string_view key) {
    if (value.isNull()) {
        removeObjectForKey(key);
        return true;
    }
    // Refuse now what synchronize could not write later.
    std::string error;
    if (!PropertyList::writable(value, &error)) {
        Logger::log("Preference \"{}\" not set: {}", key, error);
        return false;
    }
    std::function<void()> observer;
    {
        std::lock_guard lock(mutex_);
        stored_.set(std::string(key), std::move(value));
        setThisRun_.emplace(key);
        unsaved_.emplace(key);
        dirty_ = true;
        observer = changeObserver_;
    }
    if (observer) observer();
    return true;
}

void UserDefaults::removeObjectForKey(std::string_view key) {
    std::function<void()> observer;
    {
        std::lock_guard lock(mutex_);
        if (!stored_.remove(key)) return;
        unsaved_.emplace(key);
        dirty_ = true;
        observer = changeObserver_;
    }
    if (observer) observer();
}

void UserDefaults::setChangeObserver(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    changeObserver_ = std::move(observer);
}

void UserDefaults::setTroubleObserver(std::function<void(const Trouble&)> observer) {
    {
        std::lock_guard lock(mutex_);
        troubleObserver_ = std::move(observer);
    }
    tellSetAside();
}

bool UserDefaults::synchronize() {
    bool saved = false;
    std::string reason;
    std::function<void(const Trouble&)> observer;
    {
        std::lock_guard lock(mutex_);
        if (!dirty_) return true;
        saved = writeLocked(false, &reason);
        observer = troubleObserver_;
    }
    // The file read may have been set aside to make room.
    tellSetAside();
    if (saved) return true;
    if (observer && !reason.empty()) observer(Trouble{Trouble::NotSaved, reason});
    return false;
}

bool UserDefaults::writeLocked(bool quiet, std::string* reason) {
    // Told already, as the file was set aside.
    if (keepsUnreadableFile_) return false;
    const auto say = [quiet](const std::string& line) {
        if (quiet)
            std::fprintf(stderr, "%s\n", line.c_str());
        else
            Logger::log(line);
    };
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    takeOtherWritersValues();
    std::string error;
    std::optional<std::string> xml;
    // The keys of the list written, for the next save to tell what another
    // writer removed meanwhile.
    const Dictionary* written = &stored_;
    Dictionary saved;
    {
        // Written from the preferences themselves, lent to a value for the
        // length of the call and given back however it ends: a copy of a
        // list near the largest would cost as much again.
        struct Lent {
            Dictionary& owner;
            Value whole;
            ~Lent() { owner = std::move(*whole.dictionary()); }
        } lent{stored_, Value(std::move(stored_))};
        xml = PropertyList::writeXML(lent.whole, &error);
    }
    if (!xml) {
        // A value read from the file that no list can hold again (a date
        // another program wrote beyond the year 9999) stays in this run as
        // it was read; the others are saved without it. When every value
        // can be written, the list is too large as a whole, and no copy
        // without some of them is made.
        std::vector<bool> writable(stored_.size());
        for (std::size_t i = 0; i < stored_.size(); ++i) {
            std::string why;
            writable[i] = PropertyList::writable(stored_.valueAt(i), &why);
            if (!writable[i] && unsavedKeysTold_.insert(stored_.keyAt(i)).second)
                say("Preference \"" + stored_.keyAt(i) + "\" is left out of the saved preferences: " + why);
        }
        if (std::find(writable.begin(), writable.end(), false) != writable.end()) {
            for (std::size_t i = 0; i < stored_.size(); ++i)
                if (writable[i]) saved.set(stored_.keyAt(i), stored_.valueAt(i));
            xml = PropertyList::writeXML(Value(saved), &error);
            written = &saved;
        }
        // Then the list is too large as a whole.
        if (!xml) {
            xml = makeRoomForThisRun(error, say);
            written = &stored_;
        }
    }
    if (!xml || !PropertyList::writeBytesAtomically(*xml, folder_ / (domain_ + ".plist"), &error)) {
        say("Preferences not saved: " + error);
        if (reason) *reason = error;
        return false;
    }
    dirty_ = false;
    unsaved_.clear();
    noteFileState(*written);
    return true;
}

std::optional<UserDefaults::FileStamp> UserDefaults::stampOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{std::uintmax_t(st.st_dev), std::uintmax_t(st.st_ino), std::uintmax_t(st.st_size),
                     std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

void UserDefaults::noteFileState(const Dictionary& written) {
    onDisk_.clear();
    for (std::size_t i = 0; i < written.size(); ++i) onDisk_.insert(written.keyAt(i));
    stamp_ = stampOf(folder_ / (domain_ + ".plist"));
}

// Read when the file is not the one this run last read or saved. A file
// that no longer reads is written over by this run's list, as it would be
// without another writer.
void UserDefaults::takeOtherWritersValues() {
    const auto path = folder_ / (domain_ + ".plist");
    const std::optional<FileStamp> stamp = stampOf(path);
    if (!stamp || stamp == stamp_) return;
    std::vector<PropertyList::LeftOut> leftOut;
    std::optional<Dictionary> now = PropertyList::readDictionaryFile(path, leftOut);
    if (!now) return;
    for (const std::string& key : unsaved_) {
        if (const Value* mine = stored_.get(key))
            now->set(key, *mine);
        else
            now->remove(key);
    }
    // A value this run never wrote (no list can hold it) stays for the run.
    for (std::size_t i = 0; i < stored_.size(); ++i)
        if (!onDisk_.contains(stored_.keyAt(i)) && !now->contains(stored_.keyAt(i)))
            now->set(stored_.keyAt(i), stored_.valueAt(i));
    stored_ = std::move(*now);
}

std::optional<std::string> UserDefaults::makeRoomForThisRun(std::string& error,
                                                            const std::function<void(const std::string&)>& say) {
    Dictionary own;
    for (std::size_t i = 0; i < stored_.size(); ++i)
        if (setThisRun_.contains(stored_.keyAt(i)) && PropertyList::writable(stored_.valueAt(i)))
            own.set(stored_.keyAt(i), stored_.valueAt(i));
    // The values of this run alone take too much: nothing is set aside.
    if (own.size() == stored_.size()) return std::nullopt;
    std::string why;
    std::optional<std::string> xml = PropertyList::writeXML(Value(own), &why);
    if (!xml) return std::nullopt;
    const std::filesystem::path path = folder_ / (domain_ + ".plist");
    const std::string tooLarge =
        "The preferences read and what was set in this run would not fit in one list: " + error;
    std::string told;
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        const std::optional<std::filesystem::path> kept = keepAside(path);
        if (!kept) {
            error = tooLarge + " The preferences read could not be moved aside to make room.";
            return std::nullopt;
        }
        told = tooLarge + " The preferences read are kept as \"" + kept->filename().string() +
               "\"; what was set in this run is saved without them.";
    } else {
        told = tooLarge + " What was set in this run is saved without the others.";
    }
    say("Preferences set aside: " + told);
    stored_ = std::move(own);
    setAside_ = Trouble{Trouble::SetAside, std::move(told)};
    return xml;
}

Dictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    Dictionary out = registered_;
    for (std::size_t i = 0; i < stored_.size(); ++i) out.set(stored_.keyAt(i), stored_.valueAt(i));
    return out;
}

std::filesystem::path UserDefaults::filePath() const {
    std::lock_guard lock(mutex_);
    return folder_ / (domain_ + ".plist");
}

bool UserDefaults::hasUnsavedChanges() const {
    std::lock_guard lock(mutex_);
    return dirty_;
}

}  // namespace kl
