#pragma once
// WebPageRules: the settings every web page the program shows runs under.
// A page never reads other local files or remote addresses by script, and
// only a page the program builds itself (a map) runs script at all; pages
// of outside services are shown without it. Plugins, windows opened by
// script, clipboard access and links of schemes the engine does not know
// stay off everywhere.
//
// Thread: main thread.
class QWebEnginePage;

namespace kl {

class WebPageRules {
public:
    enum class Origin { ProgramBuilt, Outside };
    static void apply(QWebEnginePage& page, Origin origin);
};

}  // namespace kl
