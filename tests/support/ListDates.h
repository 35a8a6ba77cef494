#pragma once
// Dates as a property list holds them, each in the one text its writer
// gives it: the first and last days of the years a list takes, January and
// February of year 0 (days before the first 400-year era), years the format
// library's 32-bit seconds do not reach, fractions of one to six digits,
// the last microsecond of 9999. Every one is read and written back as it
// was. Also where the lists other programs wrote live.
#include <filesystem>
#include <string>

namespace kl::test {

inline constexpr const char* kListDates[] = {
    "0000-01-01T00:00:00Z",
    "0000-02-29T23:59:59.5Z",
    "0000-03-01T00:00:00Z",
    "0001-01-01T00:00:00.123456Z",
    "1931-05-01T12:00:00Z",
    "1969-12-31T23:59:59.25Z",
    "2001-01-01T00:00:00.125Z",
    "2070-01-01T00:00:00Z",
    "4001-01-01T00:00:00.9999Z",
    "9999-12-31T23:59:59.99999Z",
    "9999-12-31T23:59:59.999999Z",
};

// Lists another program wrote in the binary form (see make_binary_lists.py
// there).
inline std::filesystem::path binaryListsFolder() {
    return std::filesystem::path(KL_SOURCE_DIR) / "tests" / "data" / "binary-lists";
}

}  // namespace kl::test
