#pragma once
// DesktopOpener: hands addresses to the desktop's opener program
// ("xdg-open", found on PATH) and watches it to its end. Qt's own opening
// answers yes as soon as the opener starts, so a desktop whose opener has
// no browser to start ("no method available") looked like success and a
// help page showed nowhere; here an opener that is missing, cannot start,
// crashes or exits with an error counts as not opened, and the caller's
// notOpened runs. A web address or HTML page on a desktop without a
// registered web browser (DesktopBrowser) is not handed to the opener at
// all: notOpened runs at once. All three programs install it at launch.
//
// Thread: main thread; notOpened runs on it, when the opener ends or at once.
#include <functional>
#include <string>

namespace kl {

class DesktopOpener {
public:
    static void open(const std::string& address, std::function<void()> notOpened);
    // Whether an opener program is there to ask.
    static bool hasOpener();
    // The application's opener of addresses (AppController::openAddress).
    static void install();
};

}  // namespace kl
