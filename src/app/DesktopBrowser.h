#pragma once
// DesktopBrowser: whether the desktop has a web browser to hand pages to,
// asked before a page is handed to the desktop's opener. Without one the
// opener gives an HTML page to whatever program takes HTML text (an
// editor, which ends seconds later) and a web address to nothing at all,
// so the caller shows help in the program's own window at once and a web
// address in an alert instead.
//
// A browser is registered when $BROWSER names one (the opener's own
// fallback), or when a program is set or listed for web addresses
// ("x-scheme-handler/http" or "https") in the XDG lists of default and
// added applications (mimeapps.list in the configuration and data folders),
// the MIME cache of an applications folder, or the MimeType of an
// application's desktop entry there; a desktop entry named in the lists
// must exist. The folders are those of the XDG base directories, read from
// the environment given.
//
// Ownership: static functions over values. Thread: any.
#include <functional>
#include <optional>
#include <string>

namespace kl {

class DesktopBrowser {
public:
    // The value of an environment variable, nullopt when unset.
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;

    static bool isRegistered(const Environment& environment);
    // The process's own environment.
    static bool isRegistered();
    // Whether the desktop would hand the address to a web browser: a web
    // address ("http:", "https:") or an HTML page of a file address.
    static bool wantsBrowser(const std::string& address);
};

}  // namespace kl
