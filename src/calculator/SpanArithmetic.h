#pragma once

// The calculator's reading of span texts and its arithmetic on spans: bounds
// with open ends, difference, sum and change of sign. Plain functions over
// the engine's TimeSpan values; usable on any thread.

#include "dates/TimeSpan.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kl::calc {

// Ends at or beyond these many days are open.
inline constexpr std::int64_t kOpenSpanLow = -TimeSpan::kOpenEnd;
inline constexpr std::int64_t kOpenSpanHigh = TimeSpan::kOpenEnd;

// Reads "2y 3m", "-2y", "2y -", "FROM 2y", "TO 10d", "BET 2y AND 3y",
// "2y – 3y". 0 on success; 1 with span's error text set.
int parseTimeSpan(TimeSpan& span, std::string_view text);

// The smallest and largest day count of a span; an open end is
// kOpenSpanLow or kOpenSpanHigh.
void spanBounds(const TimeSpan& span, std::int64_t& lower, std::int64_t& upper);
// The same ends as values, with their calendar units; an open end is a bare
// kOpenSpanLow or kOpenSpanHigh.
void spanEnds(const TimeSpan& span, ExactTime& lower, ExactTime& upper);
// A span from two ends, either of which may be open; none when both are.
std::optional<TimeSpan> spanFromEnds(std::int64_t lower, bool lowerOpen, std::int64_t upper, bool upperOpen);
std::optional<TimeSpan> spanFromEnds(const ExactTime& lower, bool lowerOpen, const ExactTime& upper, bool upperOpen);

// x minus y, and x plus y; none when the answer is open at both ends. An
// end keeps calendar units when both ends it comes from have them.
std::optional<TimeSpan> spanDifference(const TimeSpan& x, const TimeSpan& y);
std::optional<TimeSpan> spanSum(const TimeSpan& x, const TimeSpan& y);
// Negates every value; a range keeps its order, at least becomes at most.
void negate(TimeSpan& span);

// The span that span's text in a display style (1 to 5) gives when typed:
// what a calculation takes from a span shown so. In days or as a bare
// number it is the count of days; in years, months and days it is those
// units on the calendar.
TimeSpan spanAsShown(const TimeSpan& span, int style);

} // namespace kl::calc
