/*
 * Holds a dotted path such as "BIRT.DATE.year" as a list of words, with a parallel list giving the
 * kind of each. Kinds come from a sorted table, and a word not in it names a child structure.
 * Evaluation itself is left to PathEvaluation, whose final node and parent are kept for the
 * caller. The remaining methods look mainly at the last word, which decides whether a path is
 * numeric, a portrait or a date to be sorted by day number.
 */
#include "document/KLExpression.h"

#include <algorithm>
#include <array>
#include <utility>

#include "document/GEDCOMModel.h"
#include "document/PathEvaluation.h"
#include "model/GEDCOMRecord.h"
#include "model/wex.h"

namespace kl {

namespace {

using Word = KLExpression::Word;

// Sorted by word for the binary search; words are case-sensitive.
constexpr std::array<std::pair<std::string_view, Word>, 30> kWords{{
    {"_MEMO", Word::Memo},         {"_REF", Word::Ref},         {"altview", Word::AltView},
    {"contents", Word::Contents},  {"count", Word::Count},      {"countAll", Word::CountAll},
    {"err", Word::Err},            {"firstname", Word::Firstname}, {"i", Word::Index},
    {"id", Word::Id},              {"level", Word::Level},      {"middlename", Word::Middlename},
    {"number", Word::Number},      {"p", Word::Place},          {"parent", Word::Parent},
    {"portrait", Word::Portrait},  {"rec", Word::Rec},          {"reverse", Word::Reverse},
    {"s", Word::Skip},             {"sdn", Word::Sdn},          {"soundex", Word::Soundex},
    {"span", Word::Span},          {"spouse", Word::Spouse},    {"surname", Word::Surname},
    {"tag", Word::Tag},            {"this", Word::This},        {"trunc", Word::Trunc},
    {"user", Word::User},          {"view", Word::View},        {"year", Word::Year},
}};

// The binary search needs byte order, in which "_" comes before the lowercase letters. The check
// also catches an array size left too large, because the empty entries at the end would break the
// order.
static_assert(std::is_sorted(kWords.begin(), kWords.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));

}  // namespace

// The views point at string literals, so they stay valid after the call.
std::vector<std::string_view> KLExpression::pathWords() {
    std::vector<std::string_view> words;
    for (const auto& [word, kind] : kWords) words.push_back(word);
    return words;
}

namespace {

std::string joined(const std::vector<std::string>& words, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += '.';
        out += words[i];
    }
    return out;
}

}  // namespace

KLExpression::Word KLExpression::wordKind(std::string_view word) {
    auto it = std::lower_bound(kWords.begin(), kWords.end(), word,
                               [](const auto& entry, std::string_view w) { return entry.first < w; });
    // lower_bound may stop at a neighbouring entry, hence the equality test. "DATE" and "View" are
    // not in the table and so are children.
    return it != kWords.end() && it->first == word ? it->second : Word::Child;
}

std::shared_ptr<KLExpression> KLExpression::expressionFromString(std::string_view text) {
    return std::make_shared<KLExpression>(text);
}

// An empty word between two dots is kept, so "BIRT..DATE" has three words, while a dot at the end
// adds none. Empty text gives no words.
void KLExpression::setExprTags(std::string_view text) {
    std::vector<std::string> words;
    while (!text.empty()) {
        const std::size_t dot = text.find('.');
        words.push_back(wex::nonWhiteString(text.substr(0, dot)));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    setTags(std::move(words));
}

// tags_ and words_ must stay the same length and order, since other methods read the last entry of
// either list.
void KLExpression::setTags(std::vector<std::string> tags) {
    tags_ = std::move(tags);
    words_.clear();
    for (const auto& t : tags_) words_.push_back(wordKind(t));
}

void KLExpression::addTag(std::string tag) {
    // The kind is looked up before the move, which leaves the string's content unspecified.
    words_.push_back(wordKind(tag));
    tags_.push_back(std::move(tag));
}

std::string KLExpression::valueInRecord(const GEDCOMObject& node, const GEDCOMRecord& sourceRecord,
                                        GEDCOMModel* document) const {
    // Evaluation only reads the tree; the nodes it reaches are handed back
    // non-const because the browser edits what a path found.
    RecordStore* store = document ? static_cast<RecordStore*>(document) : sourceRecord.model();
    PathEvaluation evaluation(*this, const_cast<GEDCOMObject&>(node), const_cast<GEDCOMRecord&>(sourceRecord), store);
    std::string value = evaluation.run();
    // Each evaluation replaces these two, even though the method is const, so they describe the
    // latest call on this object only.
    lastStructure_ = evaluation.node();
    lastParent_ = evaluation.parent();
    return value;
}

bool KLExpression::isRecordPointer(std::string_view value) {
    // The length test keeps a lone "@" from serving as both its first and last character.
    return value.size() >= 2 && value.front() == '@' && value.back() == '@';
}

// A last word "year" or "user" is replaced by "sdn", while "span" and "DATE" stay and get "sdn"
// after them. A path already ending in "sdn" comes back unchanged, so applying this twice does no
// harm.
KLExpression KLExpression::dateSortExpression() const {
    if (tags_.empty()) return *this;
    const Word last = words_.back();
    const bool replaceLast = last == Word::Year || last == Word::User;
    if (!replaceLast && last != Word::Span && tags_.back() != "DATE") return *this;
    KLExpression sortable;
    sortable.setTags(std::vector<std::string>(tags_.begin(), replaceLast ? tags_.end() - 1 : tags_.end()));
    sortable.addTag("sdn");
    sortable.customTags_ = customTags_;
    return sortable;
}

// Without whole the last word is left out: "BIRT.DATE" gives "BIRT", and a single word gives empty
// text. The empty case returns early because size() - 1 would wrap.
std::string KLExpression::expressionString(bool whole) const {
    if (tags_.empty()) return {};
    return joined(tags_, whole ? tags_.size() : tags_.size() - 1);
}

bool KLExpression::numericExpression() const {
    return !words_.empty() && (words_.back() == Word::Sdn || words_.back() == Word::Number);
}

bool KLExpression::sdnExpression() const { return !words_.empty() && words_.back() == Word::Sdn; }

bool KLExpression::portraitExpression() const { return !words_.empty() && words_.back() == Word::Portrait; }

// Text without a dot is its own last word. The result is a view into the caller's text and must
// not outlive it.
std::string_view KLExpression::lastWord(std::string_view text) {
    const std::size_t dot = text.rfind('.');
    return dot == std::string_view::npos ? text : text.substr(dot + 1);
}

}  // namespace kl
