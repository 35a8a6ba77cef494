#pragma once
// ExportLoss: what an export's character set could not hold: how many
// characters and the first records holding them, with the texts the user
// and a script are told.
//
// A value; made by the export worker, read on the main thread after it.
#include <cstddef>
#include <string>
#include <vector>

namespace kl {

struct ExportLoss {
    std::size_t characters = 0;
    std::string characterSet;          // the stored name: "ANSEL", "ASCII", "Windows"
    std::vector<std::string> records;  // the first few, as level-0 lines without the level: "@I7@ INDI"
    bool moreRecords = false;          // others hold such characters too

    bool empty() const { return characters == 0; }
    // "3 characters cannot be written in the ANSEL character set."
    std::string question() const;
    // "They are in @I7@ INDI and @N2@ NOTE." (", … and other records."
    // when more hold them)
    std::string whereFound() const;
    // A script's result: "3 characters could not be written in the ANSEL
    // character set and were replaced. They are in ..."; "" when none.
    std::string report() const;
};

}  // namespace kl
