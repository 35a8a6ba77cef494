/*
 * Builds the status lines from the title it is given and keeps no state.
 */
#include "scripting/ScriptStatusTexts.h"

#include <algorithm>
#include <cmath>

namespace kl::ScriptStatusTexts {

std::string runningMessage(const std::string& title, double fraction) {
    // Negated so that NaN, which fails every comparison, also gets the line without a percentage.
    if (!(fraction >= 0)) return "Script '" + title + "' is running ...";
    // 0.999 gives 99; capping before the cast keeps huge values within int.
    const int percent = static_cast<int>(std::min(100.0, std::floor(fraction * 100)));
    return "Script '" + title + "' is running (" + std::to_string(percent) + "%)";
}

std::string doneMessage(const std::string& title) { return "Script '" + title + "' is done"; }

std::string errorMessage(const std::string& title) { return "The script '" + title + "' encountered an error"; }

std::string stoppedMessage(const std::string& title) { return "Script '" + title + "' was stopped"; }

}  // namespace kl::ScriptStatusTexts
