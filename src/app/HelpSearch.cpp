/*
 * Searches help pages without an index: each search reads every ".html" file below the folder,
 * reduces it to lower-case text and counts the wanted words. A page missing one word is dropped;
 * the rest are sorted by their total. pageText() is a single forward scan rather than a full HTML
 * parser, and pageTitle() uses it to clean the title.
 */
#include "app/HelpSearch.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "foundation/AsciiText.h"

namespace kl {

namespace {

// Splits on white space only, so punctuation stays part of a word. A repeated word is kept twice
// and its mentions then count twice.
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (ascii::isSpace(c)) {
            if (!word.empty()) words.push_back(asciiLower(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(asciiLower(word));
    return words;
}

// Counts substrings without overlap: "cat" is found in "category", and "aa" twice in "aaaa". The
// word must not be empty, or the search position would never advance; wordsOf() yields no empty
// words.
int count(const std::string& text, const std::string& word) {
    int found = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++found;
    return found;
}

}  // namespace

std::string HelpSearch::pageText(std::string_view html) {
    static const std::pair<std::string_view, std::string_view> entities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "},
        {"&hellip;", "..."}, {"&ndash;", "-"}, {"&mdash;", "-"}, {"&minus;", "-"}, {"&harr;", "<->"}};
    std::string text;
    bool inTag = false;
    for (std::size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        if (inTag) {
            if (c == '>') {
                inTag = false;
                // The space keeps neighbouring cells apart: "<td>one</td><td>two</td>" must not
                // read as "onetwo".
                text += ' ';
            }
            continue;
        }
        if (c == '<') {
            // The head's title and style are not what the page says.
            for (std::string_view hidden : {"<style", "<script"}) {
                if (asciiLower(html.substr(i, hidden.size())) == hidden) {
                    const std::string close = "</" + std::string(hidden.substr(1));
                    const std::size_t end = asciiLower(html.substr(i)).find(close);
                    // Lands on the "<" of the closing tag, which the tag state then skips up to
                    // its ">". Without a closing tag the rest of the page is dropped.
                    i = end == std::string::npos ? html.size() : i + end;
                }
            }
            inTag = true;
            continue;
        }
        if (c == '&') {
            bool read = false;
            for (const auto& [entity, character] : entities) {
                if (html.substr(i, entity.size()) == entity) {
                    text += character;
                    // One less than the entity's length, as the loop adds the last step. Replaced
                    // text isn't scanned again, so "&amp;lt;" gives "&lt;" and not "<".
                    i += entity.size() - 1;
                    read = true;
                    break;
                }
            }
            if (read) continue;
        }
        text += c;
    }
    return text;
}

std::string HelpSearch::pageTitle(std::string_view html) {
    const std::string low = asciiLower(html);
    const std::size_t start = low.find("<title>");
    const std::size_t end = low.find("</title>");
    if (start == std::string::npos || end == std::string::npos || end < start) return {};
    // Offsets found in the lower-case copy are applied to the original; 7 is the length of
    // "<title>". With start 10 and end 24, the 7 characters from 17 are taken.
    return pageText(html.substr(start + 7, end - start - 7));
}

std::vector<HelpSearch::Hit> HelpSearch::search(const std::filesystem::path& folder, std::string_view words) {
    const std::vector<std::string> wanted = wordsOf(words);
    std::vector<Hit> hits;
    // Without this, a search for no words would match every page.
    if (wanted.empty()) return hits;
    std::error_code error;
    // A folder that can't be opened gives no hits; an error during the walk ends it with the hits
    // found so far.
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".html") continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        const std::string html = read.str();
        const std::string text = asciiLower(pageText(html));
        int mentions = 0;
        bool all = true;
        for (const std::string& word : wanted) {
            const int found = count(text, word);
            if (found == 0) {
                all = false;
                break;
            }
            mentions += found;
        }
        if (!all) continue;
        std::string title = pageTitle(html);
        if (title.empty()) title = it->path().stem().string();
        hits.push_back({std::filesystem::relative(it->path(), folder, error), title, mentions});
    }
    // Pages with equal mentions are ordered by title.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.mentions != b.mentions ? a.mentions > b.mentions : a.title < b.title;
    });
    return hits;
}

}  // namespace kl
