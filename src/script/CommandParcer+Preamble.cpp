// Module loading in front of a script or template, and the position of a
// failing command in the file as it was written.
#include <algorithm>
#include <filesystem>

#include "foundation/AsciiText.h"
#include "foundation/RegularFile.h"
#include "model/wex.h"
#include "model/TextEncoding.h"
#include "script/CommandParcer.h"

namespace kl {

namespace {

std::size_t countCharacters(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

bool isLoadWord(const Command& command) {
    if (command.empty() || !command[0].isString()) return false;
    return asciiLower(*command[0].string()) == "load";
}

}  // namespace

std::optional<std::string> CommandParcer::readTextFile(const std::string& path, std::string* why) {
    auto text = regular_file::read(path, maxScriptBytes, why);
    if (text && !isValidUTF8(*text)) {
        if (why) *why = "\"" + path + "\" is not UTF-8 text.";
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> CommandParcer::loadOneCommand(const Command& command, const Value& modules,
                                                         const std::optional<std::string>& append,
                                                         std::string& inserted,
                                                         std::vector<ModuleText>* loaded) {
    if (command.size() < 2) return std::string("Name to be loaded is missing.");
    for (std::size_t i = 1; i < command.size(); ++i) {
        const std::string raw = command[i].toString();
        const std::string name = unquote(raw);
        if (raw.empty() || name.empty()) return std::string("Load name is blank.");
        std::optional<std::string> text;
        std::string file;
        // A file that is there but cannot be read (a pipe, a device, one too
        // large) is passed over like a missing one; when no folder has the
        // module, the refusal tells why rather than "not found".
        std::string refused;
        if (append) {
            const Dictionary* templates = modules.dictionary();
            const Value* found = templates ? templates->get(name + *append) : nullptr;
            if (found && found->isString()) text = *found->string();
        } else if (const Array* places = modules.array(); places && !places->empty()) {
            const std::string extension = (*places)[0].toString();
            for (std::size_t f = 1; f < places->size() && !text; ++f) {
                const std::string path = (*places)[f].toString() + "/" + name + extension;
                std::string why;
                text = readTextFile(path, &why);
                if (text) file = path;
                std::error_code error;
                if (!text && refused.empty() && std::filesystem::exists(path, error)) refused = why;
            }
        }
        if (!text && !refused.empty()) return "Load subroutines in '" + name + "' could not be read: " + refused;
        if (!text) return "Load subroutines in '" + name + "' not found";
        // Offsets within the inserted text; the caller moves them to where
        // the text lands.
        if (loaded) loaded->push_back({inserted.size(), inserted.size() + text->size() + 1, file});
        inserted += *text + "\n";
    }
    return std::nullopt;
}

std::optional<std::string> CommandParcer::loadPreambles(const Value& modules,
                                                        const std::optional<std::string>& append) {
    const std::string original = commands_;
    std::ptrdiff_t shift = 0;  // grown length of the text so far
    std::optional<std::size_t> firstOriginal;
    std::size_t lastOriginalEnd = 0;
    commandLoc_ = 0;
    for (;;) {
        Command command = readSkippedCommand();
        if (!isLoadWord(command)) break;
        const std::size_t end = commandLoc_;
        std::size_t contentEnd = end;
        if (contentEnd > 0 && (commands_[contentEnd - 1] == '\n' || commands_[contentEnd - 1] == '\r'))
            --contentEnd;
        const auto lineBreak = contentEnd == 0 ? std::string::npos : commands_.find_last_of("\n\r", contentEnd - 1);
        const std::size_t lineStart = lineBreak == std::string::npos ? 0 : lineBreak + 1;

        std::string inserted;
        std::vector<ModuleText> loaded;
        if (auto error = loadOneCommand(command, modules, append, inserted, append ? nullptr : &loaded)) return error;
        for (ModuleText& module : loaded) {
            module.start += lineStart;
            module.end += lineStart;
            moduleTexts_.push_back(std::move(module));
        }
        if (!append) {
            if (!firstOriginal) {
                firstOriginal = lineStart - shift;
                preambleStart_ = static_cast<std::int64_t>(lineStart);
            }
            lastOriginalEnd = end - shift;
        }
        commands_.replace(lineStart, end - lineStart, inserted);
        commandLoc_ = lineStart + inserted.size();
        shift += static_cast<std::ptrdiff_t>(inserted.size()) - static_cast<std::ptrdiff_t>(end - lineStart);
        if (!append) preambleEnd_ = static_cast<std::int64_t>(commandLoc_);
    }
    if (firstOriginal) removedCommands_ = original.substr(*firstOriginal, lastOriginalEnd - *firstOriginal);
    commandLoc_ = 0;
    return std::nullopt;
}

CommandParcer::CommandPosition CommandParcer::commandLine() {
    CommandPosition position;
    std::size_t loc = std::min(commandLoc_, commands_.size());
    std::string text;
    // The rest of the line the cursor stands in, as written.
    std::string_view after;
    const auto start = static_cast<std::size_t>(preambleStart_);
    const auto end = static_cast<std::size_t>(preambleEnd_);
    // The cursor stands after the failing command, so a command of a
    // module's text leaves it past that text's start and at most at its end.
    const auto module = std::find_if(moduleTexts_.begin(), moduleTexts_.end(),
                                     [loc](const ModuleText& m) { return loc > m.start && loc <= m.end; });
    if (module != moduleTexts_.end()) {
        text = commands_.substr(module->start, loc - module->start);
        after = std::string_view(commands_).substr(loc, module->end - loc);
        position.file = module->file;
        for (std::size_t i = subStack_.size(); i-- > 1;) position.stackTrace += "\n     " + subStack_[i]->subName();
    } else if (removedCommands_ && loc >= start && loc < end) {
        text = commands_.substr(0, start) + removedCommands_->substr(0, 1);
        after = std::string_view(*removedCommands_).substr(std::min<std::size_t>(1, removedCommands_->size()));
        for (std::size_t i = subStack_.size(); i-- > 1;) position.stackTrace += "\n     " + subStack_[i]->subName();
    } else if (removedCommands_ && loc >= end) {
        text = commands_.substr(0, start) + *removedCommands_ + commands_.substr(end, loc - end);
        after = std::string_view(commands_).substr(loc);
    } else {
        text = commands_.substr(0, loc);
        after = std::string_view(commands_).substr(loc);
    }
    // A module's own count says nothing of where it stands in the source.
    commandLoc_ = module != moduleTexts_.end() ? loc : text.size();
    const auto lines = wex::linesToArray(text);
    position.line = lines.size();
    position.column = lines.size() >= 2 ? countCharacters(lines.back()) + 1 : countCharacters(text);
    // The cursor stands after the command, often past its line's end: the
    // position names the line's last character then, never one beyond it.
    const bool atLineStart = !text.empty() && (text.back() == '\n' || text.back() == '\r');
    const std::size_t rest = atLineStart ? 0 : countCharacters(after.substr(0, after.find_first_of("\r\n")));
    const std::size_t lineLength = (lines.empty() ? 0 : countCharacters(lines.back())) + rest;
    position.column = std::min(position.column, std::max<std::size_t>(lineLength, 1));
    return position;
}

}  // namespace kl
