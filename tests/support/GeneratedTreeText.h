#pragma once
// The GEDCOM records of a generated family tree: person p is "@I<p+1>@",
// named after its generation, and family f is "@F<f+1>@"; -1 is nobody.
//
// Standard library only: the benchmarks use it too.
#include <string>
#include <vector>

namespace kl::test::tree_text {

inline std::string personID(int person) { return "@I" + std::to_string(person + 1) + "@"; }

inline std::string familyID(int family) { return "@F" + std::to_string(family + 1) + "@"; }

inline std::string person(int p, bool male, int generation, int parents, const std::vector<int>& families) {
    std::string text = "0 " + personID(p) + " INDI\n1 NAME P" + std::to_string(p + 1) + " /Gen" +
                       std::to_string(generation) + "/\n1 SEX " + (male ? "M" : "F") + "\n";
    if (parents >= 0) text += "1 FAMC " + familyID(parents) + "\n";
    for (const int family : families) text += "1 FAMS " + familyID(family) + "\n";
    return text;
}

inline std::string family(int f, int husband, int wife, const std::vector<int>& children) {
    std::string text = "0 " + familyID(f) + " FAM\n";
    if (husband >= 0) text += "1 HUSB " + personID(husband) + "\n";
    if (wife >= 0) text += "1 WIFE " + personID(wife) + "\n";
    for (const int child : children) text += "1 CHIL " + personID(child) + "\n";
    return text;
}

}  // namespace kl::test::tree_text
