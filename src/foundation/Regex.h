#pragma once
// Regex: a regular expression over UTF-8 text, in ICU's syntax (the one
// users of the search window know: \p{L} is any letter). std::regex recurses
// once per character, so a long note overflowed a worker's stack, and it
// cannot be stopped; ICU's matcher keeps its backtracking on the heap under
// a limit, counts its work in steps and asks now and then whether to go on.
//
// Every search runs against an Allowance: the work the searches of one task
// (all the values of one record) may spend together, and the question
// whether to go on. Steps do not depend on the machine's speed or load, so
// a pattern that runs out on one machine runs out on every one.
//
// Ownership: owns its compiled pattern and matcher. Thread: one thread at a
// time per object (the matcher keeps the text being searched).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kl {

class Regex {
public:
    // How one search ended. TooLong: the allowance's work ran out; TooDeep:
    // the backtracking needed more memory than the limit; Stopped: the
    // allowance's question said no.
    enum class Outcome { Found, NotFound, TooLong, TooDeep, Stopped };
    // Start and length in bytes of the text searched (when Found).
    struct Match {
        Outcome outcome = Outcome::NotFound;
        std::size_t position = 0;
        std::size_t length = 0;
        bool found() const { return outcome == Outcome::Found; }
        // The search could not tell whether the pattern is there.
        bool unfinished() const { return outcome != Outcome::Found && outcome != Outcome::NotFound; }
    };

    // ICU's matcher reports its work in units of this many steps.
    static constexpr std::int64_t kStepsPerUnit = 10000;
    // A unit is roughly a millisecond, so about a second at most; no
    // sensible pattern spends that on one record.
    static constexpr std::int64_t kDefaultUnits = 1000;
    // The backtracking memory of one search.
    static constexpr std::int32_t kStackLimitBytes = 8 * 1024 * 1024;

    class Allowance {
    public:
        explicit Allowance(std::int64_t units = kDefaultUnits, std::function<bool()> keepGoing = {})
            : units_(units), keepGoing_(std::move(keepGoing)) {}
        std::int64_t spent() const { return spent_; }
        bool exhausted() const { return spent_ >= units_; }
        // The first unfinished outcome of a search against it, if any.
        std::optional<Outcome> interruption() const { return interruption_; }

    private:
        friend class Regex;
        std::int64_t units_;
        std::int64_t spent_ = 0;
        std::function<bool()> keepGoing_;
        std::optional<Outcome> interruption_;
    };

    // nullptr when the pattern is no regular expression; `error` then says why.
    static std::unique_ptr<Regex> compile(std::string_view pattern, std::string* error = nullptr);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    const std::string& pattern() const { return pattern_; }
    // The first match in `text` (case as written in the pattern; ^ and $ at
    // the ends of the whole text). Bytes that are no UTF-8 count as one
    // replacement character each.
    Match search(std::string_view text, Allowance& allowance);
    Match search(std::string_view text);

private:
    struct Matcher;
    Regex(std::string pattern, std::unique_ptr<Matcher> matcher);

    std::string pattern_;
    std::unique_ptr<Matcher> matcher_;
};

}  // namespace kl
