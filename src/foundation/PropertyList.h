#pragma once
// PropertyList: property lists in and out of Value. Reads XML lists (with a
// conforming XML parser, building the values without recursion) and binary
// ones, writes XML with its own writer, in time in proportion to the keys
// and text. Dictionaries keep the key order of the file when read and their
// insertion order when written. Both readers apply the writer's rules:
// strings by its escapes, dates to the microsecond. Damaged input
// answers nullopt with a message, never a crash, as does a binary list's
// date that is no point in time (naming where it sits). Stateless and safe
// on any thread: numbers convert under the "C" locale of the calling thread
// only, so a German LC_NUMERIC neither truncates "45.5" nor writes "45,5".
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Value.h"

namespace kl {

class PropertyList {
public:
    // Lists nested deeper than this are refused rather than recursed into.
    static constexpr int maxDepth = 512;
    // readFile reads only regular files up to this size (64 MB): a settings
    // list is a few kilobytes, the largest (an album's column styles or a
    // format's templates) a few megabytes. Links are followed, so a list
    // that links to a device is refused rather than read forever. Nor is a
    // list read, in either form, whose XML form as writeXML writes it would
    // be larger: so every list read can be written again, and a small
    // binary list that refers to one value many times over (which makes
    // the value again at every reference) is refused before anything is
    // made.
    static constexpr std::uintmax_t maxFileSize = std::uintmax_t(64) << 20;

    // XML or binary, told apart by the content.
    static std::optional<Value> read(std::string_view bytes, std::string* error = nullptr);
    static std::optional<Value> read(const Data& bytes, std::string* error = nullptr);
    static std::optional<Value> readFile(const std::filesystem::path& path, std::string* error = nullptr);
    // readFile, answering only a dictionary.
    static std::optional<Dictionary> readDictionaryFile(const std::filesystem::path& path,
                                                        std::string* error = nullptr);
    // An entry of a list's top dictionary whose value does not read.
    struct LeftOut {
        std::string key;
        std::string reason;
    };
    // readDictionaryFile keeping what reads: an entry of the top dictionary
    // whose value does not (a binary date that is no point in time, <date>
    // or <integer> text that spells none) is left out and named in leftOut,
    // the others kept, in either form. A list that does not read as a whole
    // (damaged, cut short, no dictionary) still answers nullopt.
    static std::optional<Dictionary> readDictionaryFile(const std::filesystem::path& path,
                                                        std::vector<LeftOut>& leftOut, std::string* error = nullptr);

    // XML text that read() gives back equal. Null and Object values cannot
    // be written and answer nullopt with a message naming where they sit
    // ("albums/2"); so do dates outside the years 0 to 9999 (which only
    // another program's list brings). Strings are bytes: those that are
    // not text XML holds (not UTF-8, control characters, U+FFFE) are
    // written escaped and read back as they were.
    // A list larger than readFile takes is refused.
    static std::optional<std::string> writeXML(const Value& value, std::string* error = nullptr);
    // Whether writeXML writes the value, and why not, without the text.
    static bool writable(const Value& value, std::string* error = nullptr);
    // An atomic write goes through a temporary file beside the target
    // ("<name>.kl-saving"), so a failed write leaves the old file whole and
    // no temporary; one a killed write left is taken over by the next.
    // Writers of one target, in any process, take turns.
    static bool writeFile(const Value& value, const std::filesystem::path& path,
                          std::string* error = nullptr, bool atomically = true);
    // A dictionary list written over what the file holds at the moment of
    // writing: within the writers' turn the file is read (nullopt when it
    // is absent or holds no dictionary list), `update` answers the list to
    // write in its place, or nullopt to leave the file as it is, and that
    // is written atomically. No writer of the target comes between the
    // read and the write.
    using DictionaryUpdate = std::function<std::optional<Dictionary>(std::optional<Dictionary> now)>;
    static bool updateDictionaryFile(const std::filesystem::path& path, const DictionaryUpdate& update,
                                     std::string* error = nullptr);
    // Any bytes, written atomically the same way.
    static bool writeBytesAtomically(std::string_view bytes, const std::filesystem::path& path,
                                     std::string* error = nullptr);

    // For tests: a failure an atomic write meets in place of the system's
    // answer at a step, as an errno (ENOSPC of a full disk, EROFS of a
    // folder that cannot be written), or 0 for none. Null: none.
    enum class WriteStep { Create, Write };
    using WriteFault = int (*)(WriteStep step);
    static void setWriteFaultForTesting(WriteFault fault);
};

}  // namespace kl
