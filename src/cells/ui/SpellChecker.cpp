#include "cells/ui/SpellChecker.h"

#include <hunspell.hxx>

#include <fstream>
#include <system_error>

#include "app/AppController.h"
#include "app/LibraryFolder.h"

namespace kl {

namespace {

bool isApostrophe(QChar c) { return c == u'\'' || c == u'\u2019'; }
bool isWordChar(QChar c) { return c.isLetter() || c.isMark(); }

// Web and mail addresses are not words of a language.
bool isAddress(QStringView chunk) {
    return chunk.contains(u"://") || chunk.contains(u'@') || chunk.startsWith(u"www.", Qt::CaseInsensitive);
}

// A word as the dictionary is asked it and taught it: one rule for the
// words learned and the words checked, so that a word learned in one form
// is known again in any other. The dictionary spells the apostrophe as the
// typewriter's (its ICONV maps only the checked words, never the learned
// ones), and its letters composed; text pasted or typed with smart quotes
// or combining accents spells them otherwise.
QString dictionaryForm(const QString& word) {
    QString form = word.normalized(QString::NormalizationForm_C);
    for (const char16_t apostrophe : {u'\u2019', u'\u2018', u'\u02BC', u'\uFF07'}) form.replace(apostrophe, u'\'');
    return form;
}

bool readable(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return in.good();
}

}  // namespace

SpellChecker& SpellChecker::shared() {
    static SpellChecker* checker = [] {
        auto* made = new SpellChecker;
        made->loadDefault();
        return made;
    }();
    return *checker;
}

SpellChecker::SpellChecker() = default;
SpellChecker::~SpellChecker() = default;

void SpellChecker::loadDefault() {
    std::filesystem::path stem = "/usr/share/hunspell/en_US";
    for (const char* folder : {"/usr/share/hunspell", "/usr/share/myspell/dicts", "/usr/share/myspell"}) {
        std::filesystem::path candidate = std::filesystem::path(folder) / "en_US";
        std::error_code error;
        if (std::filesystem::exists(candidate.string() + ".dic", error)) {
            stem = candidate;
            break;
        }
    }
    std::filesystem::path words;
    if (LibraryFolder* library = AppController::sharedLibrary())
        words = std::filesystem::path(library->libraryPath()) / userWordsName;
    load(stem, words);
}

void SpellChecker::load(const std::filesystem::path& dictionaryStem, const std::filesystem::path& userWords) {
    hunspell_.reset();
    answers_.clear();
    problem_.clear();
    userWords_ = userWords;
    const std::filesystem::path aff = dictionaryStem.string() + ".aff";
    const std::filesystem::path dic = dictionaryStem.string() + ".dic";
    // Hunspell reports a missing file only on stderr and then knows no
    // words at all, so the files are tried first.
    for (const auto& file : {aff, dic})
        if (!readable(file)) {
            problem_ = QStringLiteral("The spelling dictionary \u201c%1\u201d could not be read, so spelling is not checked.")
                           .arg(QString::fromStdString(file.string()));
            return;
        }
    hunspell_ = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
    utf8_ = std::string(hunspell_->get_dic_encoding()) == "UTF-8";
    if (userWords_.empty()) return;
    std::ifstream in(userWords_);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) hunspell_->add(encode(dictionaryForm(QString::fromStdString(line))));
    }
}

std::string SpellChecker::encode(const QString& word) const {
    if (utf8_) return word.toStdString();
    return word.toLatin1().toStdString();
}

QString SpellChecker::decode(const std::string& word) const {
    if (utf8_) return QString::fromStdString(word);
    return QString::fromLatin1(word.data(), qsizetype(word.size()));
}

bool SpellChecker::isCorrect(const QString& word) {
    if (!hunspell_ || word.isEmpty()) return true;
    auto known = answers_.constFind(word);
    if (known != answers_.constEnd()) return *known;
    const bool correct = hunspell_->spell(encode(dictionaryForm(word)));
    answers_.insert(word, correct);
    return correct;
}

QStringList SpellChecker::suggestions(const QString& word) {
    QStringList found;
    if (!hunspell_ || word.isEmpty()) return found;
    for (const std::string& suggestion : hunspell_->suggest(encode(dictionaryForm(word)))) found << decode(suggestion);
    return found;
}

QString SpellChecker::learnWord(const QString& word) {
    if (word.isEmpty()) return {};
    if (hunspell_) hunspell_->add(encode(dictionaryForm(word)));
    // Answered before in another of its forms, it is known in those too.
    answers_.clear();
    answers_.insert(word, true);
    if (userWords_.empty()) return {};
    std::ofstream out(userWords_, std::ios::app);
    out << word.toStdString() << '\n';
    out.flush();
    if (out.good()) return {};
    return QStringLiteral("\u201c%1\u201d could not be written, so \u201c%2\u201d is known only until the program quits.")
        .arg(QString::fromStdString(userWords_.string()), word);
}

std::vector<std::pair<int, int>> SpellChecker::words(QStringView text) {
    std::vector<std::pair<int, int>> found;
    const int size = int(text.size());
    int at = 0;
    while (at < size) {
        while (at < size && text[at].isSpace()) ++at;
        int end = at;
        while (end < size && !text[end].isSpace()) ++end;
        const QStringView chunk = text.mid(at, end - at);
        if (!isAddress(chunk)) {
            int i = 0;
            const int length = int(chunk.size());
            while (i < length) {
                if (!isWordChar(chunk[i])) {
                    ++i;
                    continue;
                }
                const int start = i;
                bool digits = start > 0 && chunk[start - 1].isDigit();
                while (i < length && (isWordChar(chunk[i]) ||
                                      (isApostrophe(chunk[i]) && i + 1 < length && isWordChar(chunk[i + 1]))))
                    ++i;
                if (i < length && chunk[i].isDigit()) digits = true;
                if (!digits) found.emplace_back(at + start, i - start);
                while (i < length && chunk[i].isDigit()) ++i;
            }
        }
        at = end;
    }
    return found;
}

std::vector<std::pair<int, int>> SpellChecker::misspelledRanges(QStringView text) {
    std::vector<std::pair<int, int>> wrong;
    if (!hunspell_) return wrong;
    for (const auto& [start, length] : words(text))
        if (!isCorrect(text.mid(start, length).toString())) wrong.emplace_back(start, length);
    return wrong;
}

}  // namespace kl
