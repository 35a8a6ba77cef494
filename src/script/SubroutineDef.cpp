/*
 * Checks and collects the names a subroutine declares. Parameters come in through addVariable;
 * addLocal hands the items of a command to addLocalName, which expands element ranges into single
 * names. A refusal is told by the result, while names taken before it stay in the lists.
 */
#include "script/SubroutineDef.h"

#include <cctype>

#include "foundation/AsciiText.h"
#include "script/Expression.h"

namespace kl {

namespace {

constexpr long maxLocalRange = 10000;

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!ascii::isDigit(c)) return false;
    return true;
}

}  // namespace

bool SubroutineDef::addVariable(const std::string& name, bool requireNum) {
    auto plain = [requireNum](std::string_view n) {
        if (!Expression::validVarbase(n) || n.empty()) return false;
        if (!requireNum) return n != "#";
        return n.size() >= 2 && n[0] == '#';
    };
    if (plain(name)) {
        subVars_.push_back(name);
        return true;
    }
    // Once varArg_ is set, a second "name[]" falls through to the refusal below.
    if (name.size() >= 4 && name.ends_with("[]") && !varArg_) {
        std::string base = name.substr(0, name.size() - 2);
        if (plain(base)) {
            varArg_ = base;
            return true;
        }
    }
    return false;
}

bool SubroutineDef::addLocalName(const std::string& name, bool requireNum) {
    if (!Expression::validVarname(name, requireNum)) return false;
    const auto open = name.find('[');
    if (open == std::string::npos) {
        localVars_.push_back(name);
        return true;
    }
    if (name.back() != ']' || name.find('[', open + 1) != std::string::npos) return false;
    // "#cell[1-3]" splits into the base "#cell" and the index "1-3".
    const std::string base = name.substr(0, open);
    const std::string index = name.substr(open + 1, name.size() - open - 2);
    if (allDigits(index)) {
        localVars_.push_back(name);
        return true;
    }
    const auto dash = index.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == index.size()) return false;
    const std::string first = index.substr(0, dash), last = index.substr(dash + 1);
    // At most nine digits keep std::stol within the range of a 32-bit long, so it cannot throw
    // here.
    if (!allDigits(first) || !allDigits(last) || first.size() > 9 || last.size() > 9) return false;
    const long low = std::stol(first), high = std::stol(last);
    // A typo such as "#cell[1-99999999]" must not declare a hundred million
    // locals and exhaust memory; such a range is refused like a bad name.
    if (high - low >= maxLocalRange) return false;
    // "#row[1-3]" adds "#row[1]", "#row[2]" and "#row[3]", bounds included.
    for (long n = low; n <= high; ++n)
        localVars_.push_back(base + "[" + std::to_string(n) + "]");
    return true;
}

// from must be at least 1: a refusal at item 0 would return 0, which reads as success.
std::size_t SubroutineDef::addLocal(const Command& command, std::size_t from, bool requireNum) {
    for (std::size_t i = from; i < command.size(); ++i) {
        const std::string* name = command[i].string();
        if (!name || !addLocalName(*name, requireNum)) return i;
    }
    return 0;
}

}  // namespace kl
