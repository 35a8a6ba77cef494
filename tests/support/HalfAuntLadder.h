#pragma once
// The shape of a relationship once seen from one side only: a man with a
// child in each of two families without a wife, and above him a ladder of
// couples who are each brother and sister, children of the couple above.
//
// Standard library only: the benchmarks use it too.
#include <string>

namespace kl::test {

// Person 1 has two families without a wife: Person 2 is his child in the
// first; in the second his daughter's son (or, with `grandson` false, his
// own son) is the other person, "@I<4 + 2 rungs>@". Above Person 1 stands
// a ladder of `rungs` couples, each a brother and sister who are children
// of the couple above. `strangers` unrelated couples follow.
inline std::string halfAuntLadder(int rungs, bool grandson, int strangers) {
    const auto i = [](int n) { return "@I" + std::to_string(n) + "@"; };
    const auto f = [](int n) { return "@F" + std::to_string(n) + "@"; };
    const int daughter = 3 + 2 * rungs, last = daughter + 1;
    std::string text = "0 " + i(1) + " INDI\n1 NAME Person 1 /Line/\n1 SEX M\n1 FAMS " + f(1) + "\n1 FAMS " + f(2) +
                       "\n1 FAMC " + f(6) + "\n0 " + i(2) + " INDI\n1 NAME Person 2 /Line/\n1 SEX F\n1 FAMC " + f(1) +
                       "\n";
    for (int r = 0; r < rungs; ++r)
        for (const bool male : {true, false}) {
            const int n = 3 + 2 * r + (male ? 0 : 1);
            text += "0 " + i(n) + " INDI\n1 NAME Person " + std::to_string(n) + " /Line/\n1 SEX " + (male ? "M" : "F") +
                    "\n1 FAMS " + f(6 + r) + "\n" + (r + 1 < rungs ? "1 FAMC " + f(7 + r) + "\n" : "");
        }
    if (grandson)
        text += "0 " + i(daughter) + " INDI\n1 NAME Daughter /Line/\n1 SEX F\n1 FAMC " + f(2) + "\n1 FAMS " + f(3) +
                "\n0 " + i(last) + " INDI\n1 NAME Grandson /Line/\n1 SEX M\n1 FAMC " + f(3) + "\n";
    else
        text += "0 " + i(last) + " INDI\n1 NAME Son /Line/\n1 SEX M\n1 FAMC " + f(2) + "\n";
    text += "0 " + f(1) + " FAM\n1 HUSB " + i(1) + "\n1 CHIL " + i(2) + "\n";
    text += "0 " + f(2) + " FAM\n1 HUSB " + i(1) + "\n1 CHIL " + i(grandson ? daughter : last) + "\n";
    if (grandson) text += "0 " + f(3) + " FAM\n1 HUSB " + i(daughter) + "\n1 CHIL " + i(last) + "\n";
    for (int r = 0; r < rungs; ++r) {
        text += "0 " + f(6 + r) + " FAM\n1 HUSB " + i(3 + 2 * r) + "\n1 WIFE " + i(4 + 2 * r) + "\n";
        if (r == 0)
            text += "1 CHIL " + i(1) + "\n";
        else
            text += "1 CHIL " + i(1 + 2 * r) + "\n1 CHIL " + i(2 + 2 * r) + "\n";
    }
    for (int s = 0; s < strangers; ++s) {
        const int h = last + 1 + 2 * s, family = 6 + rungs + s;
        text += "0 " + i(h) + " INDI\n1 NAME Stranger /Far/\n1 SEX M\n1 FAMS " + f(family) + "\n0 " + i(h + 1) +
                " INDI\n1 NAME Stranger /Far/\n1 SEX F\n1 FAMS " + f(family) + "\n0 " + f(family) + " FAM\n1 HUSB " +
                i(h) + "\n1 WIFE " + i(h + 1) + "\n";
    }
    return text;
}

}  // namespace kl::test
