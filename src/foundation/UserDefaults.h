#pragma once
// UserDefaults: the user's preferences of one program. Values come from the
// stored property list "<domain>.plist" under the configuration folder
// ($XDG_CONFIG_HOME/Kinlore II/, by default ~/.config/Kinlore II/) or, when
// none is stored, from the defaults registered at start. A stored file
// that cannot be read is never written over: it is moved aside as
// "<domain> (unreadable).plist" and the run starts on the defaults; one
// whose file reads but for a value leaves that preference out (the log
// names its key) and keeps the others. A file read always leaves room for
// what a run sets: when the two would not fit in one list, the file is
// set aside in the same way when the run saves, and what the run set is
// saved alone.
// Reading never touches the disk after the constructor has loaded the
// file; changes are written by synchronize() and, when still unsaved, by
// the destructor. A stored value that cannot be written again is left out
// of the file, the others saved, and the log names its key.
// Another run of the program (a separate instance) may write the same file
// meanwhile: a save writes what this run set or removed since it last read
// or saved the file over what the file holds at that moment, and takes
// the other run's values for every other key, so that where both changed a
// preference the later change wins and nothing else is lost.
//
// Thread-safe: the main thread sets values while workers read them. Getters
// answer copies, never references into the store.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "foundation/Value.h"

namespace kl {

class UserDefaults {
public:
    static constexpr const char* defaultDomain = "Kinlore II";

    // An empty folder means configFolder().
    explicit UserDefaults(std::string domain = defaultDomain, std::filesystem::path folder = {});
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The process-wide defaults of the running program.
    static UserDefaults& standard();
    // Points standard() at another domain and folder (a program at start, a
    // test at its temporary folder): unsaved changes are written to the old
    // file first, then registrations and stored values are dropped and the
    // new file is read.
    static void configureStandard(std::string domain, std::filesystem::path folder = {});
    // $XDG_CONFIG_HOME/Kinlore II, or ~/.config/Kinlore II.
    static std::filesystem::path configFolder();

    // Adds to the registered defaults; a key registered again takes the new value.
    void registerDefaults(const Dictionary& defaults);

    // The stored value, else the registered one, else Null.
    Value objectForKey(std::string_view key) const;
    // Typed reads: a stored value of another type answers the registered
    // default, and that failing, nullopt or zero.
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    std::optional<Array> arrayForKey(std::string_view key) const;
    std::optional<Dictionary> dictionaryForKey(std::string_view key) const;
    std::optional<Data> dataForKey(std::string_view key) const;

    // A Null value removes the key. Objects cannot be stored and are refused
    // (answering false); so are values the property list cannot hold.
    bool setObject(Value value, std::string_view key);
    void removeObjectForKey(std::string_view key);

    // Told whenever a stored value is set or removed, on the thread that
    // changed it and outside the store's lock, so that the program writes
    // its preferences soon after each change rather than only when it
    // quits. Empty: nobody is told.
    void setChangeObserver(std::function<void()> observer);

    // What the user is to be told of the preferences: the file was set
    // aside, as it did not read or to make room for what the run set (the
    // reason, and the name it is kept under), or a save failed (the
    // reason: too large, a full disk, a folder that cannot be written).
    struct Trouble {
        enum Kind { SetAside, NotSaved };
        Kind kind;
        std::string reason;
    };
    // Told of each trouble as the log is, on the thread that met it and
    // outside the store's lock; a file set aside before the observer was
    // given is told as it is given. Empty: only the log tells.
    void setTroubleObserver(std::function<void(const Trouble&)> observer);

    // Writes the stored values when changed. Answers false (logs it, and
    // tells the trouble observer) when the file could not be written; the
    // changes stay pending.
    bool synchronize();

    // Registered defaults overlaid with stored values.
    Dictionary dictionaryRepresentation() const;
    std::filesystem::path filePath() const;
    bool hasUnsavedChanges() const;

private:
    void load();
    // False with the reason (empty when none is to be told) when not saved.
    bool writeLocked(bool quiet, std::string* reason = nullptr);
    void reconfigure(std::string domain, std::filesystem::path folder);
    void readLocked();
    // The list of what this run set alone, the file set aside to make room
    // for it; nullopt when that would not fit either, or the file could not
    // be moved (the error then says so).
    std::optional<std::string> makeRoomForThisRun(std::string& error,
                                                  const std::function<void(const std::string&)>& say);
    void tellSetAside();
    template <class T, class Convert>
    T typed(std::string_view key, T fallback, Convert convert) const;

    mutable std::mutex mutex_;
    std::string domain_;
    std::filesystem::path folder_;
    Dictionary registered_;
    Dictionary stored_;
    bool dirty_ = false;
    // The stored file could not be read nor moved aside: it is not
    // written over.
    bool keepsUnreadableFile_ = false;
    // Stored keys whose values no list can hold, told of once each.
    std::set<std::string> unsavedKeysTold_;
    std::function<void()> changeObserver_;
    std::function<void(const Trouble&)> troubleObserver_;
    // A file set aside, not yet told to an observer.
    std::optional<Trouble> setAside_;
    // The keys set since the file was read: the run's own.
    std::set<std::string> setThisRun_;
    // What another writer may have changed since this run read or saved
    // the file: the keys set or removed here since then, the keys the file
    // held then, and which file it was then (nullopt: none read or saved).
    struct FileStamp {
        std::uintmax_t device = 0, inode = 0, size = 0;
        std::int64_t modified = 0;
        bool operator==(const FileStamp&) const = default;
    };
    std::set<std::string> unsaved_;
    std::set<std::string> onDisk_;
    std::optional<FileStamp> stamp_;
    static std::optional<FileStamp> stampOf(const std::filesystem::path& path);
    void noteFileState(const Dictionary& written);
    void takeOtherWritersValues();
};

}  // namespace kl
