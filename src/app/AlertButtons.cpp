/*
 * Collects the given titles in order, falls back to an own OK, and maps a closed alert to the
 * escape button's answer.
 */
#include "app/AlertButtons.h"

namespace kl {

AlertButtons::AlertButtons(const std::optional<std::string>& def, const std::optional<std::string>& alt,
                           const std::optional<std::string>& other) {
    for (const auto* title : {&def, &alt, &other})
        if (*title) titles_.push_back(**title);
    if (titles_.empty()) {
        titles_.push_back(okTitle);
        ownOK_ = true;
    }
}

std::optional<std::size_t> AlertButtons::escapeIndex() const {
    for (std::size_t i = 0; i < titles_.size(); ++i)
        if (titles_[i] == "Cancel") return i;
    if (titles_.size() == 1) return 0;
    return std::nullopt;
}

int AlertButtons::responseWithoutButton() const {
    const auto escape = escapeIndex();
    // "Save" and "Cancel" give index 1 and answer 1001; "Yes" and "No" give 0.
    return escape ? responseForIndex(*escape) : unanswered;
}

}  // namespace kl
