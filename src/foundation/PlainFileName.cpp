#include "foundation/PlainFileName.h"

#include "foundation/Utf8.h"

namespace kl {

namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The characters of `text` that a file name can hold, before trimming.
std::string plainCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t count = 1;
        const char32_t c = utf8::decodeAt(text, i, &count);
        i += count;
        if (c == '/' || c == '\\') {
            out.push_back('-');
        } else if (c == '"') {
            out.push_back('\'');
        } else if (isControl(c)) {
            // A line break between two words leaves one space.
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            utf8::append(out, c);
        }
    }
    return out;
}

std::string trimmed(std::string text) {
    const std::size_t start = text.find_first_not_of(". ~");
    if (start == std::string::npos) return {};
    text.erase(0, start);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// At most `bytes` of the text, ending on a character boundary.
std::string cut(std::string text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && utf8::isContinuation(static_cast<unsigned char>(text[end]))) --end;
    text.resize(end);
    return text;
}

}  // namespace

std::string plainFileName(std::string_view name, std::string_view extension, std::string_view fallback) {
    // A long extension is no file type; it may not crowd out the name.
    const std::string type = cut(trimmed(plainCharacters(extension)), kPlainFileNameBytes / 4);
    const std::size_t room = kPlainFileNameBytes - (type.empty() ? 0 : type.size() + 1);
    std::string stem = trimmed(cut(trimmed(plainCharacters(name)), room));
    if (stem.empty()) stem = cut(trimmed(plainCharacters(fallback)), room);
    return type.empty() ? stem : stem + "." + type;
}

}  // namespace kl
