// What scripts read and change of the index window's focused text: the
// GEDCOM source pane or the find field.
#include <charconv>

#include "index/IndexController.h"
#include "index/IndexView.h"
#include "model/wex.h"

namespace kl {

std::optional<std::string> IndexController::selectedText(bool) {
    return view_ ? view_->focusedSelectedText() : std::nullopt;
}

bool IndexController::setSelectedText(const std::string& text) {
    return view_ && view_->replaceFocusedSelection(text);
}

std::optional<std::array<long, 2>> IndexController::selectedTextRange() {
    const auto selection = view_ ? view_->focusedSelection() : std::nullopt;
    if (!selection) return std::nullopt;
    return rangeOf((*selection)[0], (*selection)[1]);
}

void IndexController::setSelectedTextRange(long first, long last) {
    const auto selection = view_ ? view_->focusedSelection() : std::nullopt;
    if (!selection) return;
    const auto [location, length] = selectionFor(first, last, (*selection)[2]);
    view_->selectInFocusedText(location, length);
}

Array IndexController::editingDetails() {
    const auto line = view_ ? view_->focusedSourceLine() : std::nullopt;
    if (!line) return {};
    // "2 DATE 1900" or "0 @I1@ INDI": the level, then the tag after any ID.
    const auto words = wex::notWhiteArgs(*line);
    if (words.size() < 2) return {};
    long level = 0;
    const auto [end, error] = std::from_chars(words[0].data(), words[0].data() + words[0].size(), level);
    if (error != std::errc() || end != words[0].data() + words[0].size()) return {};
    std::string tag = words[1];
    if (tag.size() > 1 && tag.front() == '@' && tag.back() == '@') tag = words.size() > 2 ? words[2] : std::string();
    return {Value(level), Value(tag)};
}

}  // namespace kl
