#pragma once
// The ways a script gives a command the variable it stores into. The
// command's first argument is worked out like any other, and its value is
// the name: a name in quotes, a variable that holds a name, or the entry
// of an array whose index is worked out. A plain name is read for its
// value, so one not set yet stops the script with the language's error.
#include <functional>
#include <string>

#include "ScriptTestSupport.h"

namespace kl::test {

struct StoringCase {
    std::string name;
    // The command, after any lines that prepare it, with @ where the
    // variable's name is given.
    std::string command;
    // Writes what the command stored, with $ for the variable.
    std::string read;
    std::string output;
    // The report of a command that takes no array entry; empty when it
    // stores into the entry.
    std::string entryRefused = {};
};

inline std::string withPlaceholder(std::string text, char placeholder, const std::string& by) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + by.size()))
        text.replace(at, 1, by);
    return text;
}

inline void expectStoresIntoTheVariableNamed(const std::function<ScriptOutcome(const std::string&)>& run,
                                             const StoringCase& c) {
    struct Form {
        const char* form;
        const char* before;
        const char* name;
        const char* variable;
        const char* after;       // written after the command's own output
        const char* afterOutput;
    };
    const Form forms[] = {
        {"in quotes", "", "\"#v\"", "#v", "", ""},
        // The variable that holds the name keeps it.
        {"held by a variable", "#t = \"#v\"\n", "#t", "#v", "\nwrite \"|\", #t", "|,#v"},
        {"an array entry", "#i = 2\n", "\"#v[#i]\"", "#v[2]", "", ""},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(c.name + ", " + form.form);
        const bool refused = std::string(form.variable) == "#v[2]" && !c.entryRefused.empty();
        const std::string script = std::string(form.before) + withPlaceholder(c.command, '@', form.name) + "\n" +
                                   withPlaceholder(c.read, '$', form.variable) + form.after;
        const ScriptOutcome outcome = run(script);
        if (refused) {
            EXPECT_TRUE(outcome.report.starts_with(c.entryRefused)) << script << "\nreported: " << outcome.report;
            continue;
        }
        EXPECT_EQ(outcome.report, "") << script;
        EXPECT_EQ(outcome.output, c.output + form.afterOutput) << script;
    }
    // Written plainly, the name is read for its value before the command runs.
    SCOPED_TRACE(c.name + ", written plainly");
    const std::string script = withPlaceholder(c.command, '@', "#v") + "\n" + withPlaceholder(c.read, '$', "#v");
    const ScriptOutcome outcome = run(script);
    EXPECT_EQ(outcome.output, "") << script;
    EXPECT_TRUE(outcome.report.starts_with("Undefined variable #v used in expression at char"))
        << script << "\nreported: " << outcome.report;
}

}  // namespace kl::test
