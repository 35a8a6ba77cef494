// The command words of internal scripts. Script text reaches only the
// handlers listed here; a word missing from both tables is an unknown
// command (or a subroutine call).
#include "scripting/RunServer.h"

#include <algorithm>

namespace kl {

// Maps each command word to the member function that carries it out, with separate tables for
// plain commands and for commands sent to an object. The same word may stand in both with
// different handlers: "write" leads to doWrite or doObjectWrite, and "safehtml" is doubled in the
// same way. Two words may also share a handler, as "refreshscripts" and "refreshformats" do. All
// keys are in lower case, so a lookup has to bring its word in that form. A handler can't be
// reached by its word until it has an entry here.
const RunServer::Tables& RunServer::commandTables() {
    // Built once, on the first call; the language makes other threads wait while that happens, and
    // the tables are constant afterwards. The braces fill the members by position, so the order of
    // the four groups matters. The last two groups name a subset of the plain and of the object
    // words, and each word there also has an entry in its table. The seven dialog and process
    // words in the third group, from "useroption" to "subprocess", belong to handlers that begin
    // by reading a variable name for their result; "openurl" and "notifyprogress", which store
    // none, are absent from it.
    static const Tables tables{
        {
            {"if", &RunServer::doIf},
            {"ifstr", &RunServer::doIfstr},
            {"ifnum", &RunServer::doIfnum},
            {"ifdef", &RunServer::doIfdef},
            {"ifndef", &RunServer::doIfndef},
            {"repeat", &RunServer::doRepeat},
            {"repeatwith", &RunServer::doRepeatwith},
            {"endrepeat", &RunServer::doEndrepeat},
            {"continue", &RunServer::doContinue},
            {"gosub", &RunServer::doGosub},
            {"local", &RunServer::doLocal},
            {"unset", &RunServer::doUnset},
            {"pushvariables", &RunServer::doPushvariables},
            {"popvariables", &RunServer::doPopvariables},
            {"dump", &RunServer::doDump},
            {"stop", &RunServer::doStop},
            {"write", &RunServer::doWrite},
            {"clear", &RunServer::doClear},
            {"log", &RunServer::doLog},
            {"beep", &RunServer::doBeep},
            {"sleep", &RunServer::doSleep},
            {"createlist", &RunServer::doCreatelist},
            {"createdictionary", &RunServer::doCreatedictionary},
            {"createstructure", &RunServer::doCreatestructure},
            {"getobject", &RunServer::doGetobject},
            {"readpasteboard", &RunServer::doReadpasteboard},
            // Texts, names, dates and files.
            {"lines", &RunServer::doLines},
            {"words", &RunServer::doWords},
            {"replace", &RunServer::doReplace},
            {"offset", &RunServer::doOffset},
            {"formatname", &RunServer::doFormatname},
            {"nameparts", &RunServer::doNameparts},
            {"datenumbers", &RunServer::doDatenumbers},
            {"dateparts", &RunServer::doDateparts},
            {"datestyle", &RunServer::doDatestyle},
            {"datetext", &RunServer::doDatetext},
            {"sdnrange", &RunServer::doSdnrange},
            {"safetex", &RunServer::doSafetex},
            {"safehtml", &RunServer::doSafehtml},
            {"lonlatbounds", &RunServer::doLonlatbounds},
            {"import", &RunServer::doImport},
            {"export", &RunServer::doExport},
            {"deletefiles", &RunServer::doDeletefiles},
            {"makefolder", &RunServer::doMakefolder},
            {"uniquefile", &RunServer::doUniquefile},
            {"compress", &RunServer::doCompress},
            // The application, dialogs and processes.
            {"prechecks", &RunServer::doPrechecks},
            {"useroption", &RunServer::doUseroption},
            {"userinput", &RunServer::doUserinput},
            {"userchoice", &RunServer::doUserchoice},
            {"useropenfile", &RunServer::doUseropenfile},
            {"useropenfolder", &RunServer::doUseropenfolder},
            {"usersavefile", &RunServer::doUsersavefile},
            {"createdocument", &RunServer::doCreatedocument},
            {"openurl", &RunServer::doOpenurl},
            {"openfile", &RunServer::doOpenfile},
            {"revealinfinder", &RunServer::doRevealinfinder},
            {"refreshscripts", &RunServer::doRefreshscripts},
            {"refreshformats", &RunServer::doRefreshscripts},
            {"notifyprogress", &RunServer::doNotifyprogress},
            {"subprocess", &RunServer::doSubprocess},
            {"createscriptoutput", &RunServer::doCreatescriptoutput},
        },
        {
            {"get", &RunServer::doObjectGet},
            {"set", &RunServer::doObjectSet},
            {"evaluateexpression", &RunServer::doObjectEvaluateexpression},
            {"addobject", &RunServer::doObjectAddobject},
            {"addstring", &RunServer::doObjectAddstring},
            {"addlist", &RunServer::doObjectAddlist},
            {"insertobject", &RunServer::doObjectInsertobject},
            {"insertstring", &RunServer::doObjectInsertstring},
            {"remove", &RunServer::doObjectRemove},
            {"pop", &RunServer::doObjectPop},
            {"sort", &RunServer::doObjectSort},
            {"join", &RunServer::doObjectJoin},
            {"sublist", &RunServer::doObjectSublist},
            {"putpasteboard", &RunServer::doObjectPutpasteboard},
            {"valueforkey", &RunServer::doObjectValueforkey},
            {"setobjectforkey", &RunServer::doObjectSetobjectforkey},
            {"setstringforkey", &RunServer::doObjectSetstringforkey},
            {"setnumberforkey", &RunServer::doObjectSetnumberforkey},
            {"removevalueforkey", &RunServer::doObjectRemovevalueforkey},
            // Records and structures ("delete" is routed with its container).
            {"addstructure", &RunServer::doObjectAddstructure},
            {"move", &RunServer::doObjectMove},
            {"findstructures", &RunServer::doObjectFindstructures},
            {"canlink", &RunServer::doObjectCanlink},
            {"copyfile", &RunServer::doObjectCopyfile},
            {"description", &RunServer::doObjectDescription},
            {"detach", &RunServer::doObjectDetach},
            {"dropon", &RunServer::doObjectDropon},
            {"mergewith", &RunServer::doObjectMergewith},
            {"sortdata", &RunServer::doObjectSortdata},
            {"showbrowser", &RunServer::doObjectShowbrowser},
            {"listancestors", &RunServer::doObjectListancestors},
            {"listdescendants", &RunServer::doObjectListdescendants},
            {"showancestors", &RunServer::doObjectShowancestors},
            {"showdescendants", &RunServer::doObjectShowdescendants},
            // Documents and albums.
            {"addalbum", &RunServer::doObjectAddalbum},
            {"addrecord", &RunServer::doObjectAddrecord},
            {"union", &RunServer::doObjectUnion},
            {"intersection", &RunServer::doObjectIntersection},
            {"difference", &RunServer::doObjectDifference},
            {"beginundo", &RunServer::doObjectBeginundo},
            {"endundo", &RunServer::doObjectEndundo},
            {"display", &RunServer::doObjectDisplay},
            {"save", &RunServer::doObjectSave},
            {"close", &RunServer::doObjectClose},
            {"clearcontextinfo", &RunServer::doObjectClearcontextinfo},
            {"exportgedcom", &RunServer::doObjectExportgedcom},
            {"populate", &RunServer::doObjectPopulate},
            {"consolidatemultimedia", &RunServer::doObjectConsolidatemultimedia},
            {"safehtml", &RunServer::doObjectSafehtml},
            {"closechild", &RunServer::doObjectClosechild},
            {"print", &RunServer::doObjectPrint},
            {"userselect", &RunServer::doObjectUserselect},
            // Report builders.
            {"out", &RunServer::doObjectOut},
            {"newline", &RunServer::doObjectNewline},
            {"moveto", &RunServer::doObjectMoveto},
            {"css", &RunServer::doObjectCss},
            {"head", &RunServer::doObjectHead},
            {"write", &RunServer::doObjectWrite},
        },
        {
            "repeat", "repeatwith", "readpasteboard", "lines", "words", "replace", "offset", "formatname",
            "nameparts", "datenumbers", "dateparts", "datestyle", "datetext", "sdnrange", "safetex", "safehtml",
            "import", "makefolder", "uniquefile", "compress", "useroption", "userinput", "userchoice",
            "useropenfile", "useropenfolder", "usersavefile", "subprocess",
        },
        {
            "get", "evaluateexpression", "pop", "join", "valueforkey", "canlink", "copyfile", "description",
            "closechild", "safehtml", "write",
        },
    };
    // A reference to the one static instance, which lasts until the program ends, so callers can
    // keep it or pointers into it without copying the tables.
    return tables;
}

// Lists the words of one table, chosen by the flag: true for object commands, false for plain
// ones. Since it reads the same tables that hold the handlers, a new entry shows up here with no
// further change. Words that share a handler are listed separately, so both "refreshformats" and
// "refreshscripts" appear, while "delete", which has no entry in the object table, does not. The
// caller gets its own copies and may change them freely.
std::vector<std::string> RunServer::commandWords(bool objectCommands) {
    std::vector<std::string> words;
    if (objectCommands)
        for (const auto& [word, handler] : commandTables().object) words.push_back(word);
    else
        for (const auto& [word, handler] : commandTables().plain) words.push_back(word);
    // Makes the result independent of how the tables store or group their entries. The comparison
    // goes by character code, which is alphabetical here because the words are all lower-case
    // letters: the object words start with "addalbum", "addlist", "addobject", and the plain ones
    // with "beep", "clear", "compress".
    std::sort(words.begin(), words.end());
    return words;
}

}  // namespace kl
