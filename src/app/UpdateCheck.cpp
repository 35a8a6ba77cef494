/*
 * Compares the running build with a published version list by folding version, build and beta
 * digit into one number for each side. The comparison picks one outcome and writes it as a
 * positional array of two to five entries: title, informative text, page, button title, notes
 * number. The alert's buttons and their pages are then derived from that array alone, mostly from
 * its length, so its order and size are a contract between the three functions. No state is kept
 * between calls.
 */
#include "app/UpdateCheck.h"

#include <cmath>
#include <cstdio>

#include "foundation/FormatText.h"
#include "foundation/Logger.h"
#include "foundation/Numbers.h"

namespace kl {

namespace {

// Sums of decimal fractions are rarely exact in binary, so equality needs a tolerance. It stays
// far below 0.001, the smallest step a beta digit makes.
constexpr double kSame = 0.000001;
constexpr const char* kDownload = "Download";
constexpr const char* kNoCheck = "You can disable this automatic check for updates in the Kinlore II preferences.";

std::string textAt(const Array& list, std::size_t index, std::string fallback = {}) {
    return index < list.size() ? list[index].toString(fallback) : fallback;
}

double numberAt(const Array& list, std::size_t index, double fallback = 0) {
    // A missing entry and text that does not parse both give the fallback.
    if (index >= list.size()) return fallback;
    // "9.1" reads as 9.1 whatever the user's locale writes numbers with.
    if (const std::string* text = list[index].string()) return parseDouble(*text).value_or(fallback);
    return list[index].toReal(fallback);
}

std::string releaseText(const char* format, const std::string& version, int build, const std::string& date) {
    return formatText(format, {version, std::to_string(build), date});
}

}  // namespace

double UpdateCheck::runningNumber(const Running& running) {
    // Version 9.1, build 2, beta 3 gives 9.1 + 0.02 + 0.003 = 9.123; the official build 2 gives
    // 9.12.
    return running.version + running.build / 100.0 + (running.beta >= 1 ? running.beta / 1000.0 : 0);
}

std::optional<Array> UpdateCheck::updateFeedback(const std::optional<Dictionary>& versionList, const Running& running,
                                                 bool manual, const std::string& site) {
    // Without a list, an automatic check only logs, while a manual one gets a two-entry answer,
    // which leads to a lone OK button.
    if (!versionList) {
        if (!manual) {
            Logger::log("The version file could not be downloaded");
            return std::nullopt;
        }
        return Array{Value("The latest version information could not be read from the web."),
                     Value("Either the version information file is missing or you are not connected to the web.")};
    }
    const double R = runningNumber(running);
    const Value* official = versionList->get("Official");
    const Value* beta = versionList->get("Beta");
    const Array noList;
    // Entries are read by position: version text, date and number come first in both lists. The
    // fourth is the build for the official release, but a sentence for the beta.
    const Array& o = official && official->array() ? *official->array() : noList;
    const Array& b = beta && beta->array() ? *beta->array() : noList;
    const bool hasOfficial = official && official->array();
    const bool hasBeta = beta && beta->array();

    const std::string officialVersion = hasOfficial ? textAt(o, 0) : "none";
    const std::string officialDate = hasOfficial ? textAt(o, 1) : "to be announced";
    const int officialBuild = hasOfficial ? int(numberAt(o, 3)) : 1;
    // The published number is cut to one decimal before the build is added, to match the running
    // number: 9.15 with build 2 gives 9.1 + 0.02 = 9.12. The 0.001 keeps a product just under a
    // whole number from losing a tenth.
    const double O = hasOfficial ? std::floor(numberAt(o, 2) * 10 + 0.001) / 10 + officialBuild / 100.0 : 0;
    // With no beta listed, 1000 lies above real running numbers, so a beta build fails both the
    // equal and the newer test and reaches the branch that offers the official release.
    const double B = hasBeta ? numberAt(b, 2) : 1000;
    const std::string betaText =
        hasBeta ? formatText(textAt(b, 3, "A beta release (%@) posted %@ is available for downloading"),
                             {textAt(b, 0), textAt(b, 1)})
                : std::string();
    const std::string officialText =
        releaseText("The current official release (%@ build %@) was posted %@.", officialVersion, officialBuild,
                    officialDate);
    const std::string downloadPage = site + "/KLDown.html", betaPage = site + "/KLBeta.html";

    Array feedback;
    // Stops at the first absent part, because later readers tell the entries apart by index; notes
    // without a page or button are dropped.
    auto say = [&](std::string title, std::string informative, std::optional<std::string> page, bool button,
                   std::optional<double> notes) {
        feedback = {Value(std::move(title)), Value(std::move(informative))};
        if (!page) return;
        feedback.push_back(Value(*page));
        if (!button) return;
        feedback.push_back(Value(kDownload));
        if (notes) feedback.push_back(Value(*notes));
    };
    // Marks the outcomes that need no action from the user; an automatic check drops them at the
    // end.
    bool quiet = false;
    if (running.beta == 0) {
        const std::optional<std::string> page = hasBeta ? std::optional(betaPage) : std::nullopt;
        if (std::fabs(R - O) < kSame) {
            quiet = true;
            say("You are running the current official release of Kinlore II", betaText, page, hasBeta, std::nullopt);
        } else if (R > O) {
            quiet = true;
            say("You are running a version that is newer than the current official release of Kinlore II", betaText,
                page, hasBeta, std::nullopt);
        } else {
            // An automatic check uses the informative text to say how to turn it off. Passing O as
            // the notes number makes this a five-entry answer.
            say(releaseText("A newer version of Kinlore II (%@ build %@) posted %@ is available for downloading.",
                            officialVersion, officialBuild, officialDate),
                manual ? betaText : kNoCheck, downloadPage, true, O);
        }
    } else if (std::fabs(R - B) < kSame) {
        quiet = true;
        say("You are running the current beta release of Kinlore II.", officialText, downloadPage, true, std::nullopt);
    } else if (R > B) {
        quiet = true;
        say("You are running a beta version that is newer than the current beta release of Kinlore II.",
            officialText, downloadPage, true, std::nullopt);
    } else if (!hasBeta) {
        say(releaseText("You are running a beta version, but the official version of Kinlore II (%@ build %@) posted "
                        "%@ is now available for downloading.",
                        officialVersion, officialBuild, officialDate),
            manual ? "" : kNoCheck, downloadPage, true, O);
    } else {
        say("Your beta version is out of date. " + betaText, manual ? officialText : kNoCheck, betaPage, true,
            std::nullopt);
    }
    if (quiet && !manual) return std::nullopt;
    return feedback;
}

std::vector<std::string> UpdateCheck::buttons(const Array& feedback) {
    // Five entries mean there are release notes, which puts the download button third; with four
    // it comes second, after OK.
    if (feedback.size() > 4) return {"Get Later", "Release Notes", textAt(feedback, 3)};
    std::vector<std::string> titles{"OK"};
    if (feedback.size() > 3) titles.push_back(textAt(feedback, 3));
    return titles;
}

std::optional<std::string> UpdateCheck::addressForButton(const Array& feedback, std::size_t index,
                                                         const std::string& site) {
    if (index == 0) return std::nullopt;
    // Index 1 means the notes only with five entries; with four it is the download button and
    // falls through to the page in entry 2. A notes number of 9.12 gives the anchor "#v912".
    if (index == 1 && feedback.size() > 4) {
        char anchor[32];
        // A small allowance keeps 2.01 from becoming 200.
        std::snprintf(anchor, sizeof anchor, "#v%d", int(std::floor(numberAt(feedback, 4) * 100 + 1e-6)));
        return site + "/downlds/KLRelease.html" + anchor;
    }
    return feedback.size() > 2 ? textAt(feedback, 2) : site;
}

}  // namespace kl
