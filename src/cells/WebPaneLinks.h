#pragma once
// WebPaneLinks: where a link clicked in a rendered record page goes. A link
// to the page itself (or to a place inside it) stays in the pane; a link to
// a record ID ("@I3@", "//@I3@", "kinlore:@I3@") or to "head" opens that
// record in a browser window. Web and mail addresses go to the desktop, so
// that a record page never turns into a web browser; a file address goes
// there only when it names a media file of the database. A record link
// whose record is not in the database is told as a record not found, never
// offered to the desktop. Anything else (a script address, another file, a
// program, a share) is only opened once the user has agreed to its named
// target: a page comes from a file, and the desktop would run what it
// names.
//
// Pure functions over their arguments (the model is only read); main thread
// when a model is given.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kl {

class GEDCOMModel;
class GEDCOMRecord;

class WebPaneLinks {
public:
    enum class Action { Stay, OpenRecord, Desktop, Ask, MissingRecord };
    struct Decision {
        Action action = Action::Desktop;
        std::shared_ptr<GEDCOMRecord> record;  // for OpenRecord
    };
    static constexpr const char* kAskMessage = "Open this link outside Kinlore?";
    // What a record link to no record of the database is told, as a record
    // button tells it.
    static constexpr const char* kNotOpenedMessage = "The requested record could not be opened";
    static constexpr const char* kNotFoundDetails = "The record was not found, is corrupted, or was deleted";
    // The question's details, naming what would be opened.
    static std::string askDetails(std::string_view address);

    // The record part of an address: after the scheme; for schemes other
    // than "kinlore" with "%40" read as "@" and a leading "//" dropped.
    static std::string target(std::string_view address);
    // basePath: the path of the page shown (a link to it reloads it).
    static Decision decide(std::string_view address, std::string_view basePath, const GEDCOMModel* model);
    // Record links of a page written so that a URL parser keeps the ID:
    // an href of "//@ID@" becomes "kinlore:@ID@".
    static std::string schemeRecordLinks(std::string page);
    // ---- addresses that only the desktop opens
    // A URL field's address and a web multimedia object's go by the rule
    // of the record pages: a web page or a mail address opens at once, any
    // other (a file that may be a program's desktop entry, a share, a
    // custom handler) only after the user has agreed to its named target.
    static bool opensUnasked(std::string_view address);
    // Asks kAskMessage with askDetails(address) and calls `open` when the
    // user agrees; installed by the desktop. Without one such an address
    // is not opened.
    using Asker = std::function<void(const std::string& address, std::function<void()> open)>;
    static void setAsker(Asker asker);
    // Calls `open` at once, through the asker, or (without an asker, for an
    // address that needs one) not at all.
    static void openOutside(const std::string& address, std::function<void()> open);

    // The local path of a "file:" address with no host (or "localhost"),
    // percent-decoded; "" for any other address.
    static std::string localFilePath(std::string_view address);
    // Whether a file address names a multimedia object's file of the model.
    static bool isMediaFile(std::string_view address, const GEDCOMModel* model);
};

}  // namespace kl
