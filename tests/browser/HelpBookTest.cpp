// The help books of Kinlore II and Kinlore Editor: every page a help tag, a
// record window's topic or a window's own help opens exists and carries
// the anchor the help window scrolls to, and no page of either book links
// to a page or a place in a page that is not there.
#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/AppController.h"
#include "app/HelpTopics.h"
#include "browser/BrowserNavigation.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "model/GEDCOMRecord.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

const fs::path kResources = fs::path(KL_SOURCE_DIR) / "resources";

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every value of the attributes named in the page's tags (href, src, id,
// name), read as a browser reads quoted values; entities in addresses are
// only "&amp;".
std::vector<std::string> attributeValues(const std::string& page, const std::string& attribute) {
    std::vector<std::string> values;
    const std::string marker = " " + attribute + "=";
    for (std::size_t at = page.find(marker); at != std::string::npos; at = page.find(marker, at + 1)) {
        std::size_t start = at + marker.size();
        if (start >= page.size()) break;
        const char quote = page[start];
        std::string value;
        if (quote == '"' || quote == '\'') {
            const std::size_t end = page.find(quote, start + 1);
            if (end == std::string::npos) break;
            value = page.substr(start + 1, end - start - 1);
        } else {
            const std::size_t end = page.find_first_of(" >", start);
            value = page.substr(start, end - start);
        }
        for (std::size_t amp = value.find("&amp;"); amp != std::string::npos; amp = value.find("&amp;", amp + 1))
            value.replace(amp, 5, "&");
        values.push_back(value);
    }
    return values;
}

std::set<std::string> anchorsOf(const std::string& page) {
    std::set<std::string> anchors;
    for (const char* attribute : {"id", "name"})
        for (const std::string& value : attributeValues(page, attribute)) anchors.insert(value);
    return anchors;
}

// The anchor the help window scrolls to for a page opened with a prefix.
std::string prefixedAnchor(std::string page) {
    for (char& c : page)
        if (c == '/') c = '_';
    return page + "Anchor";
}

struct Book {
    fs::path folder;
    std::set<std::string> pages;  // every page a command opens
};

void expectPagesThere(const Book& book) {
    for (const std::string& name : book.pages) {
        SCOPED_TRACE(name);
        const fs::path file = book.folder / (name + ".html");
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
        const std::set<std::string> anchors = anchorsOf(readAll(file));
        EXPECT_TRUE(anchors.count(prefixedAnchor(name))) << "the anchor the help window scrolls to";
        EXPECT_TRUE(anchors.count(name)) << "the anchor of a page opened by its name alone";
    }
}

// Every link of every page of the folder leads to a page (and a place in
// it) of the folder or of a book installed beside it (`besides`), or out of
// the program (web, mail).
std::vector<std::string> brokenLinks(const fs::path& folder, const std::vector<fs::path>& besides = {}) {
    std::vector<std::string> broken;
    std::map<fs::path, std::set<std::string>> anchors;
    auto anchorsIn = [&](const fs::path& file) -> const std::set<std::string>& {
        auto found = anchors.find(file);
        if (found == anchors.end()) found = anchors.emplace(file, anchorsOf(readAll(file))).first;
        return found->second;
    };
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".html") continue;
        const std::string page = readAll(entry.path());
        std::vector<std::string> links = attributeValues(page, "href");
        for (const std::string& source : attributeValues(page, "src")) links.push_back(source);
        for (const std::string& link : links) {
            const std::string where = fs::relative(entry.path(), folder).string() + ": " + link;
            if (link.starts_with("http://") || link.starts_with("https://") || link.starts_with("mailto:")) continue;
            if (link.empty() || link.find(':') != std::string::npos) {
                broken.push_back(where + " (not a page of the book)");
                continue;
            }
            const std::size_t hash = link.find('#');
            const std::string path = link.substr(0, hash);
            const fs::path target =
                path.empty() ? entry.path() : (entry.path().parent_path() / path).lexically_normal();
            const std::string inBook = fs::relative(target, folder).generic_string();
            auto inAnother = [&target](const fs::path& book) {
                return !fs::relative(target, book).generic_string().starts_with("..");
            };
            if (inBook.starts_with("..") && std::none_of(besides.begin(), besides.end(), inAnother)) {
                broken.push_back(where + " (outside the book)");
                continue;
            }
            if (!fs::is_regular_file(target)) {
                broken.push_back(where + " (no such page)");
                continue;
            }
            if (hash != std::string::npos && target.extension() == ".html" &&
                !anchorsIn(target).count(link.substr(hash + 1)))
                broken.push_back(where + " (no such place in the page)");
        }
    }
    return broken;
}

TEST(HelpBook, EveryPageTheProgramOpensIsThereWithItsAnchor) {
    Book book{kResources / std::string(AppController::helpFolderName), {}};
    for (int tag = 0; tag < 10000; ++tag)
        if (auto page = AppController::helpPageForTag(tag)) book.pages.insert(*page);
    EXPECT_GE(book.pages.size(), 11u);
    for (std::string_view page : HelpTopics::kNamedPages) book.pages.insert(std::string(page));
    // Every record type's window, and a window with no record.
    GEDCOMModel model;
    if (auto topic = BrowserNavigation::contextHelpTopic(nullptr, &model)) book.pages.insert(*topic);
    for (const auto& [type, name] : RecordsIndices::recordTypeSingularName()) {
        GEDCOMRecord record("@X1@", type);
        const auto topic = BrowserNavigation::contextHelpTopic(&record, &model);
        ASSERT_TRUE(topic.has_value()) << type;
        book.pages.insert(*topic);
    }
    expectPagesThere(book);
}

TEST(HelpBook, KinloreEditorsHelpMenuPagesAreThere) {
    expectPagesThere(Book{kResources / std::string(HelpTopics::kEditorHelpFolder),
                          {"index", std::string(HelpTopics::kEditorScripting), std::string(HelpTopics::kEditorGeneral)}});
}

TEST(HelpBook, NoPageLinksToAPageOrPlaceThatIsNotThere) {
    for (const fs::path& folder : {kResources / std::string(AppController::helpFolderName),
                                  kResources / std::string(HelpTopics::kEditorHelpFolder)}) {
        SCOPED_TRACE(folder.string());
        // Kinlore Editor's book leads into Kinlore II's script reference,
        // which ships beside it.
        const std::vector<std::string> broken =
            brokenLinks(folder, {kResources / std::string(AppController::helpFolderName)});
        std::string list;
        for (const std::string& link : broken) list += "\n  " + link;
        EXPECT_TRUE(broken.empty()) << list;
    }
}

// The checker itself: a book with a missing page, a missing place and a
// link out of the book is caught.
TEST(HelpBook, TheLinkCheckFindsWhatIsMissing) {
    const fs::path folder = fs::temp_directory_path() / ("kl-help-" + std::to_string(::getpid()));
    fs::create_directories(folder / "Editing");
    std::ofstream(folder / "index.html") << "<p><a href=\"Editing/a.html#here\">a</a> <a href='gone.html'>g</a> "
                                            "<a href=\"#top\">t</a> <a href=\"../x.html\">x</a> "
                                            "<a href=\"javascript:x\">j</a> <a href=\"https://example.org\">w</a></p>";
    std::ofstream(folder / "Editing" / "a.html") << "<h1 id=\"there\">A</h1><a href=\"../index.html\">back</a>";
    const std::vector<std::string> broken = brokenLinks(folder);
    fs::remove_all(folder);
    EXPECT_EQ(broken, (std::vector<std::string>{"index.html: Editing/a.html#here (no such place in the page)",
                                                "index.html: gone.html (no such page)",
                                                "index.html: #top (no such place in the page)",
                                                "index.html: ../x.html (outside the book)",
                                                "index.html: javascript:x (not a page of the book)"}));
}

}  // namespace
}  // namespace kl
