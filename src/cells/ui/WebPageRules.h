#pragma once
// WebPageRules: the settings every web page the program shows runs under.
// A page never reads local files outside the folders the program writes
// its pages to, nor remote addresses by script, and only a page the
// program builds itself (a map, a record page, a report) runs script at
// all; pages of outside services are shown without it. Plugins, windows
// opened by script and clipboard access stay off everywhere.
//
// Record pages and reports share one profile for the whole process, made
// on first need (so that a program that never shows a page never starts
// the engine). Its pages may read files only inside the folders allowed
// here, and a link whose address is a script ("javascript:") never runs
// when it is clicked, whatever the page holds. The profile belongs to no
// window and not to the application: it goes as the application ends,
// just before the engine itself, and a page still open then goes first.
//
// Thread: main thread.
#include <string>

class QWebEnginePage;
class QWebEngineProfile;

namespace kl {

class WebPageRules {
public:
    // RecordPage: a page the program writes from record data; every
    // navigation it starts goes through its page's own link policy, which
    // also answers for links of schemes the engine does not know.
    enum class Origin { ProgramBuilt, Outside, RecordPage };
    static void apply(QWebEnginePage& page, Origin origin);

    // The profile of record pages and reports; made (and the engine
    // started) on the first call.
    static QWebEngineProfile* recordPageProfile();
    static bool recordPageProfileMade();
    // A page made on that profile: deleted before the profile, should it
    // still be there when the application ends.
    static void pageMade(QWebEnginePage& page);
    // Deletes the pages still on the profile, then the profile.
    static void releaseRecordPageProfile();

    // Chromium will not start as root with its sandbox on, and the program
    // would end at its first web view: whether the sandbox must be turned
    // off (root, and the user has not set QTWEBENGINE_DISABLE_SANDBOX).
    static bool sandboxMustBeOff(bool runningAsRoot, bool variableSet);
    // Before the application is made: turns the sandbox off when it must,
    // and says so on stderr; true when it did.
    static bool turnSandboxOffForRoot(bool runningAsRoot);
    // Lets record pages read the files inside the folder (the working
    // folder, a page's own folder).
    static void allowFolder(const std::string& folder);
    // Whether a record page may read this local file.
    static bool mayReadFile(const std::string& path);
};

}  // namespace kl
