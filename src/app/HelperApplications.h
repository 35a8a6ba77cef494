#pragma once
// HelperApplications: the "Helper Applications" user default, one entry
// per file format: the application that opens the format's multimedia
// files, what a click does with them, and whether to ask first. The
// preferences window lists and edits the entries; the multimedia cells and
// link buttons read them when a file is opened.
//
// Values only. Thread: main thread, as the defaults it reads.
#include <string>

namespace kl {

class UserDefaults;

class HelperApplications {
public:
    static constexpr const char* kKey = "Helper Applications";

    // A format's entry; ["", 1, YES] without one.
    struct Choice {
        std::string application;
        int option = 1;  // 0 the named application, 1 the default one, 2 only beep
        bool askAgain = true;
    };
    static Choice choice(const std::string& format, const UserDefaults& defaults);
    // Stores a format's entry in a copy of the dictionary written back.
    static void store(const std::string& format, const Choice& choice, UserDefaults& defaults);
};

}  // namespace kl
