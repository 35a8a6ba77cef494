// The script reference of the help book against the tables the program
// runs on: every command of the interpreter, every expression function and
// every record path word has its entry; the attributes of the scripting
// tables are listed as the tables hold them (that part of the page is made
// from the tables: run with KL_WRITE_HELP=1 to write it anew); the bus
// interface's methods, errors and the Python module's calls are named on
// the bus page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/KLExpression.h"
#include "document/RecordsList.h"
#include "index/DocumentScripting.h"
#include "model/FAMRecord.h"
#include "model/HEADRecord.h"
#include "model/INDIRecord.h"
#include "model/ScriptAttributeTable.h"
#include "model/ScriptReply.h"
#include "script/ExpressionFunctionTable.h"
#include "scripting/ApplicationScripting.h"
#include "scripting/OutsideScripting.h"
#include "scripting/RunServer.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

const fs::path kScripting = fs::path(KL_SOURCE_DIR) / "resources" / "Kinlore_Help" / "Scripting";

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every page of the reference, one text.
std::string reference() {
    std::string all;
    for (const auto& entry : fs::directory_iterator(kScripting))
        if (entry.path().extension() == ".html") all += readText(entry.path());
    return all;
}

// The words the pages give an entry: <code class="entry">word</code>.
std::set<std::string> entries(const std::string& pages, const std::string& kind = "entry") {
    std::set<std::string> found;
    const std::regex entry("<code class=\"" + kind + "\">([^<]+)</code>");
    for (auto it = std::sregex_iterator(pages.begin(), pages.end(), entry); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

std::vector<std::string> missing(const std::vector<std::string>& words, const std::set<std::string>& documented) {
    std::vector<std::string> absent;
    for (const std::string& word : words)
        if (!documented.contains(word)) absent.push_back(word);
    return absent;
}

// The words the parser itself reads: blocks, subroutines and loading.
const std::vector<std::string> kParserWords{"else", "endif", "sub", "endsub", "return", "break", "breakall", "load"};

TEST(HelpReference, EveryCommandOfTheInterpreterHasItsEntry) {
    const std::set<std::string> documented = entries(reference());
    std::vector<std::string> plain = RunServer::commandWords(false);
    plain.insert(plain.end(), kParserWords.begin(), kParserWords.end());
    EXPECT_EQ(missing(plain, documented), std::vector<std::string>{}) << "plain commands without an entry";
    std::vector<std::string> object = RunServer::commandWords(true);
    object.push_back("delete");  // reaches its handler with its container
    std::vector<std::string> dotted;
    for (const std::string& word : object) dotted.push_back("." + word);
    EXPECT_EQ(missing(dotted, documented), std::vector<std::string>{}) << "object commands without an entry";
}

TEST(HelpReference, EveryExpressionFunctionHasItsEntry) {
    const std::set<std::string> documented = entries(reference());
    std::vector<std::string> names;
    for (const ExpressionFunctionEntry& function : expressionFunctions())
        names.push_back(std::string(function.name) + "()");
    EXPECT_EQ(missing(names, documented), std::vector<std::string>{});
}

TEST(HelpReference, EveryRecordPathWordHasItsEntry) {
    const std::set<std::string> documented = entries(reference(), "entry path");
    std::vector<std::string> words;
    for (std::string_view word : KLExpression::pathWords()) words.emplace_back(word);
    EXPECT_EQ(missing(words, documented), std::vector<std::string>{});
}

// ---- the attributes, made from the tables

template <class Owner>
std::string attributeTable(const std::string& title, const ScriptAttributeTable<Owner>& table) {
    std::string html = "<h3>" + title + "</h3>\n<table class=\"attributes\">\n"
                       "<tr><th>Attribute</th><th>Read with @ as</th><th>Set with set</th></tr>\n";
    for (std::string_view key : table.keys()) {
        const auto* row = table.find(key);
        std::string kind = row->text && row->object ? "text, or an object with get"
                           : row->object        ? "an object (get, getobject)"
                                                : "text";
        html += "<tr><td><code class=\"entry\">" + std::string(key) + "</code></td><td>" + kind + "</td><td>" +
                (row->set ? "yes" : "no") + "</td></tr>\n";
    }
    return html + "</table>\n";
}

std::string generatedAttributes() {
    return attributeTable("Individual records (INDI)", INDIRecord::scriptAttributes()) +
           attributeTable("Family records (FAM)", FAMRecord::scriptAttributes()) +
           attributeTable("The header (HEAD)", HEADRecord::scriptAttributes()) +
           attributeTable("Record lists and albums", RecordsList::scriptAttributes()) +
           attributeTable("Documents", DocumentScripting::scriptAttributes()) +
           attributeTable("The application (klapp)", ApplicationScripting::properties());
}

constexpr const char* kEnd = "<!-- END GENERATED -->";

// The generated part of a page, after its begin marker, compared with what
// the tables make now; written anew with KL_WRITE_HELP=1.
void expectGenerated(const fs::path& page, const std::string& begin, const std::string& made) {
    std::string text = readText(page);
    const std::size_t at = text.find(begin);
    ASSERT_NE(at, std::string::npos) << page;
    const std::size_t from = at + begin.size();
    const std::size_t end = text.find(kEnd, from);
    ASSERT_NE(end, std::string::npos) << page;
    const std::string shown = text.substr(from, end - from);
    if (shown != made && std::getenv("KL_WRITE_HELP")) {
        text.replace(from, end - from, made);
        std::ofstream(page) << text;
        GTEST_SKIP() << "wrote the generated part of " << page;
    }
    EXPECT_EQ(shown, made) << page << " lists what the tables no longer hold: run this test with KL_WRITE_HELP=1";
}

TEST(HelpReference, TheAttributesAreTheTablesOwn) {
    expectGenerated(kScripting / "objects.html", "<!-- BEGIN GENERATED from the scripting tables; do not edit -->\n",
                    generatedAttributes());
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

// The methods of the interface description, each with its interface, its
// arguments and the comment above it.
std::string generatedMethods(const std::string& xml) {
    static const std::regex item(R"re(<!--([\s\S]*?)-->|<interface name="([^"]+)"|<method name="(\w+)"(/?)>|<arg name="(\w+)" type="([^"]+)" direction="(\w+)"/>|</method>)re");
    std::string html = "<table class=\"reference\">\n<tr><th>Method</th><th>Interface</th><th>Arguments</th><th>What it does</th></tr>\n";
    std::string interface, comment, method, in, out;
    auto finish = [&] {
        if (method.empty()) return;
        std::string words;
        for (std::istringstream read(comment); read;) {
            std::string word;
            read >> word;
            if (!word.empty()) words += (words.empty() ? "" : " ") + word;
        }
        html += "<tr><td><code class=\"entry\">" + method + "</code></td><td>" + interface + "</td><td>" +
                escaped(in.empty() ? "none" : in) + (out.empty() ? "" : " &rarr; " + escaped(out)) + "</td><td>" +
                escaped(words) + "</td></tr>\n";
        method.clear();
        in.clear();
        out.clear();
        comment.clear();
    };
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[1].matched) {
            comment = m[1];
        } else if (m[2].matched) {
            interface = std::string(m[2]).substr(std::string("org.kinlore.KinloreII.").size());
            comment.clear();
        } else if (m[3].matched) {
            method = m[3];
            if (m[4] == "/") finish();
        } else if (m[5].matched) {
            std::string& list = m[7] == "in" ? in : out;
            list += (list.empty() ? "" : ", ") + std::string(m[5]) + " (" + std::string(m[6]) + ")";
        } else {
            finish();
        }
    }
    return html + "</table>\n";
}

// ---- the bus and the Python module

TEST(HelpReference, TheBusPageNamesEveryMethodErrorAndPythonCall) {
    const std::string bus = readText(kScripting / "dbus.html");
    const std::set<std::string> documented = entries(bus);
    const std::string xml = readText(fs::path(KL_SOURCE_DIR) / "resources" / "dbus" / "org.kinlore.KinloreII.xml");
    std::vector<std::string> methods;
    static const std::regex method(R"re(<method name="(\w+)")re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), method); it != std::sregex_iterator(); ++it)
        methods.push_back((*it)[1]);
    ASSERT_FALSE(methods.empty());
    expectGenerated(kScripting / "dbus.html",
                    "<!-- BEGIN GENERATED from dbus/org.kinlore.KinloreII.xml; do not edit -->\n",
                    generatedMethods(xml));
    EXPECT_EQ(missing(methods, entries(readText(kScripting / "dbus.html"))), std::vector<std::string>{})
        << "bus methods without an entry";

    struct Error {
        const char* name;
        int number;
    } const errors[] = {{"org.kinlore.KinloreII.Error.NotHandled", ScriptReply::kErrorNumber},
                        {"org.kinlore.KinloreII.Error.NoSuchObject", OutsideScripting::kNoSuchObject},
                        {"org.kinlore.KinloreII.Error.WrongKind", OutsideScripting::kWrongKind},
                        {"org.kinlore.KinloreII.Error.NotModifiable", OutsideScripting::kNotModifiable},
                        {"org.kinlore.KinloreII.Error.NotAnswered", OutsideScripting::kNotAnswered},
                        {"org.kinlore.KinloreII.Error.Busy", OutsideScripting::kBusy}};
    for (const Error& error : errors) {
        EXPECT_NE(bus.find("<code class=\"entry\">" + std::string(error.name) + "</code></td><td>" +
                           std::to_string(error.number)),
                  std::string::npos)
            << error.name << " with its number " << error.number;
        const std::regex described(std::string(error.name) + R"re("\s*\()re" + std::to_string(error.number) + "\\)");
        EXPECT_TRUE(std::regex_search(xml, described)) << "the interface description gives " << error.name
                                                       << " another number";
    }

    const std::string module =
        readText(fs::path(KL_SOURCE_DIR) / "resources" / "KinloreIIAppSupport" / "Modules" / "kinlore.py");
    std::vector<std::string> calls;
    static const std::regex def(R"(\n(?:    )?def ([a-z]\w*)\()");
    for (auto it = std::sregex_iterator(module.begin(), module.end(), def); it != std::sregex_iterator(); ++it)
        calls.push_back(std::string((*it)[1]) + "()");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(missing(calls, documented), std::vector<std::string>{}) << "Python calls without an entry";
}

}  // namespace
}  // namespace kl
