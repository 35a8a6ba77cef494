#pragma once
// SpellChecker: the one spelling service of the program, over Hunspell and
// its en_US dictionary, with the user's own words (learned from a text
// view's menu) kept one a line in a file of the library folder. Answers are
// remembered per word, so checking a long note costs one dictionary look-up
// for each distinct word and a keystroke in a checked paragraph almost none.
//
// A dictionary that cannot be read leaves the checker unavailable with a
// message naming the file: every word then counts as correct and nothing is
// underlined.
//
// Ownership: one shared instance, made on first use. Thread: main thread.
#include <QHash>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Hunspell;

namespace kl {

class SpellChecker {
public:
    // The file of learned words inside the library folder.
    static constexpr const char* userWordsName = "Spelling Words.txt";

    static SpellChecker& shared();

    SpellChecker();
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // Loads a dictionary ("<stem>.aff" and "<stem>.dic") and the user's
    // words (an empty path: words are learned for this run only). Forgets
    // every remembered answer.
    void load(const std::filesystem::path& dictionaryStem, const std::filesystem::path& userWords);
    // The en_US dictionary of the system and the library's word list.
    void loadDefault();

    bool isAvailable() const { return hunspell_ != nullptr; }
    // Why the checker is unavailable, naming the file; empty when it is.
    const QString& problem() const { return problem_; }

    bool isCorrect(const QString& word);
    // Drops the remembered answers (the next check asks the dictionary).
    void forgetAnswers() { answers_.clear(); }
    QStringList suggestions(const QString& word);
    // Adds the word to the user's list and to the file; a word that cannot
    // be written stays learned for this run and the answer says why.
    QString learnWord(const QString& word);

    // The words of a text worth checking, as (start, length): runs of
    // letters with inner apostrophes or hyphens; runs holding digits, web
    // addresses and mail addresses are skipped.
    static std::vector<std::pair<int, int>> words(QStringView text);
    // The misspelt words of a text, as (start, length).
    std::vector<std::pair<int, int>> misspelledRanges(QStringView text);

private:
    std::string encode(const QString& word) const;
    QString decode(const std::string& word) const;

    std::unique_ptr<Hunspell> hunspell_;
    bool utf8_ = true;
    QString problem_;
    std::filesystem::path userWords_;
    QHash<QString, bool> answers_;
};

}  // namespace kl
