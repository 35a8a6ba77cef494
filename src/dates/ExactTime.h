#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kl {

// One span of time in days, negative when the second date lies before the
// first. A plain value, usable on any thread.
//
// A span may also know itself in calendar units: the whole years, months
// and days between two calendar dates, or as typed ("40y 3m"). Its day count
// then only orders and bounds it; it is shown and added to dates in those
// units. A bare day count has none and is shown in average years and months.
class ExactTime {
public:
    struct Units {
        // Magnitudes; the sign is the span's.
        std::int64_t years = 0;
        std::int64_t months = 0;
        std::int64_t days = 0;
        // The days after the whole years, when they were counted on the
        // calendar; else the months are taken at their average length.
        std::optional<std::int64_t> daysAfterYears;
    };

    explicit ExactTime(std::int64_t days = 0) : days_(days) {}
    ExactTime(std::int64_t days, Units units) : days_(days), units_(units) {}

    std::int64_t days() const { return days_; }
    const std::optional<Units>& units() const { return units_; }
    bool negative() const { return days_ < 0; }

    // Styles: 1 days ("400d"), 2 years, months and days ("1y 1m 5d"),
    // 3 years and days, 4 months and days, 5 a bare number; 0 takes the
    // user's span style. Negative spans are written "-(...)" ("-400" in 5).
    std::string format(int style) const;

    static constexpr double kDaysPerYear = 365.2425;
    static constexpr double kDaysPerMonth = kDaysPerYear / 12;

private:
    std::int64_t days_;
    std::optional<Units> units_;
};

} // namespace kl
