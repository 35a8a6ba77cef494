#pragma once
// The process under the Turkish locale for one scope, where the C
// library's case folding of ASCII differs (tolower('I') is 'I', toupper('i')
// is 'i'): what reads keywords, tags or names through it fails there. The
// locale is made by `localedef -i tr_TR -f UTF-8 tr_TR.UTF-8`; without it
// `made()` is false and the test says so and skips.
#include <clocale>
#include <string>

namespace kl::test {

class TurkishLocale {
public:
    TurkishLocale() {
        if (const char* now = std::setlocale(LC_ALL, nullptr)) saved_ = now;
        made_ = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
    }
    ~TurkishLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    TurkishLocale(const TurkishLocale&) = delete;
    TurkishLocale& operator=(const TurkishLocale&) = delete;

    bool made() const { return made_; }
    static constexpr const char* missing =
        "the tr_TR.UTF-8 locale is not installed (localedef -i tr_TR -f UTF-8 tr_TR.UTF-8)";

private:
    std::string saved_ = "C";
    bool made_ = false;
};

}  // namespace kl::test
