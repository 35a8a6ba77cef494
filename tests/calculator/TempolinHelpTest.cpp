// Tempolin's help page shows its bus commands with examples: each one is
// sent as it stands on the page (the command and its arguments) and must
// answer the text shown under it.
#include "calculator/CalcEngine.h"
#include "calculator/TPScripting.h"

#include <gtest/gtest.h>

#include "support/HtmlPre.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kl {
namespace {

const std::filesystem::path kPage = std::filesystem::path(KL_SOURCE_DIR) / "resources" / "TPHelp" / "index.html";

std::string pageText() { return test::readPageText(kPage); }

using test::nextPre;

// `Command {"Key": "value", ...}`: the command and its arguments.
std::optional<std::pair<std::string, TPScripting::Arguments>> call(const std::string& text) {
    const std::size_t brace = text.find('{');
    if (brace == std::string::npos) return std::nullopt;
    std::string command = text.substr(0, brace);
    while (!command.empty() && command.back() == ' ') command.pop_back();
    std::vector<std::string> quoted;
    for (std::size_t at = text.find('"', brace); at != std::string::npos; at = text.find('"', at + 1)) {
        const std::size_t end = text.find('"', at + 1);
        if (end == std::string::npos) return std::nullopt;
        quoted.push_back(text.substr(at + 1, end - at - 1));
        at = end;
    }
    if (quoted.size() % 2 != 0) return std::nullopt;
    TPScripting::Arguments arguments;
    for (std::size_t i = 0; i < quoted.size(); i += 2) arguments[quoted[i]] = quoted[i + 1];
    return std::make_pair(command, arguments);
}

// The date a text names, written in full in its own calendar; the text
// itself when the engine reads no date in it.
std::string sameDay(const CalcEngine& engine, const std::string& text) {
    FullDate date;
    if (engine.parseDate(date, text) != 0) return "no date: " + text;
    return engine.formatDate(date, "%E %d %M %y %B");
}

TEST(TempolinHelp, EveryBusExampleAnswersWhatThePageShows) {
    const CalcEngine engine;
    const TPScripting scripting(engine);
    const std::map<std::string, std::function<std::string(const TPScripting::Arguments&)>> commands{
        {"TimeSpanCalc", [&](const auto& a) { return scripting.timeSpanCalc(a); }},
        {"DateTimeCalc", [&](const auto& a) { return scripting.dateTimeCalc(a); }},
        {"DowCalc", [&](const auto& a) { return scripting.dowCalc(a); }},
        {"ConvertCalc", [&](const auto& a) { return scripting.convertCalc(a); }},
    };
    const std::string page = pageText();
    std::size_t at = 0;
    int examples = 0;
    std::set<std::string> shown;
    int formatted = 0;
    while (const auto example = nextPre(page, "tempolin", at)) {
        SCOPED_TRACE(*example);
        const auto output = nextPre(page, "output", at);
        ASSERT_TRUE(output) << "no answer shown";
        const auto sent = call(*example);
        ASSERT_TRUE(sent);
        const auto command = commands.find(sent->first);
        ASSERT_NE(command, commands.end()) << sent->first;
        EXPECT_EQ(command->second(sent->second), *output);
        // A date answered in a display format of the example's own still
        // names the day the engine's GEDCOM answer names: no part of the
        // date (its month, its calendar) is lost to a code that writes
        // something else.
        if (const auto form = sent->second.find("DateForm");
            form != sent->second.end() && !sent->second.contains("ConTime")) {
            SCOPED_TRACE("DateForm " + form->second);
            auto plain = sent->second;
            plain.erase("DateForm");
            const std::string gedcom = command->second(plain);
            ++formatted;
            EXPECT_EQ(sameDay(engine, *output), sameDay(engine, gedcom)) << gedcom;
        }
        shown.insert(sent->first);
        ++examples;
    }
    EXPECT_GE(examples, 4);
    EXPECT_GE(formatted, 2) << "no example of a date answer in a display format";
    for (const auto& [name, run] : commands) EXPECT_TRUE(shown.contains(name)) << name << " has no example";
}

}  // namespace
}  // namespace kl
