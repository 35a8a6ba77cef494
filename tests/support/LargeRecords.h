#pragma once
// Records far larger than most, as GEDCOM text (without HEAD or TRLR): a
// person of many events, each with a date, a place and a citation with its
// page; a family of many children, each a person of a name, a birth date
// and the link back.
//
// Standard library only: the benchmarks use it too.
#include <string>

namespace kl::test {

inline std::string personOfCitedEvents(int events) {
    std::string text = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Wren /Ashby/\n1 SEX F\n";
    for (int i = 0; i < events; ++i)
        text += "1 RESI\n2 DATE " + std::to_string(1 + i % 28) + " MAR " + std::to_string(1700 + i % 300) +
                "\n2 PLAC Town" + std::to_string(i % 50) + ", Vessland\n2 SOUR @S1@\n3 PAGE p. " +
                std::to_string(i + 1) + "\n";
    return text + "0 @S1@ SOUR\n1 TITL Parish register of Vessland\n";
}

inline std::string familyOfChildren(int children) {
    std::string text = "0 HEAD\n1 CHAR UTF-8\n0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n";
    for (int i = 0; i < children; ++i) text += "1 CHIL @I" + std::to_string(i + 3) + "@\n";
    text += "0 @I1@ INDI\n1 NAME Alder /Ashby/\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Briar /Hollin/\n1 FAMS @F1@\n";
    for (int i = 0; i < children; ++i)
        text += "0 @I" + std::to_string(i + 3) + "@ INDI\n1 NAME Child" + std::to_string(i) +
                " /Ashby/\n1 BIRT\n2 DATE " + std::to_string(1800 + i % 80) + "\n1 FAMC @F1@\n";
    return text;
}

}  // namespace kl::test
