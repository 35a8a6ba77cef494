#pragma once
// The path of a scratch folder for the running test, under the temporary
// folder: the prefix, the process and the test's name. A parameterised
// test's name holds a "/" ("Reads/2"): kept, it would make the path a
// folder inside another, and removing the inner one would leave the outer
// one behind in /tmp after every run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kl::test {

inline std::filesystem::path scratchPath(const std::string& prefix) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/') c = '-';
    return std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" + name);
}

// A folder made now for the caller alone, named as the scratch path with
// an ending mkdtemp chose: for a fixture that may make more than one in a
// test, where the test's name alone would give both the same folder.
inline std::filesystem::path madeScratchFolder(const std::string& prefix) {
    const bool inATest = ::testing::UnitTest::GetInstance()->current_test_info() != nullptr;
    std::string pattern = (inATest ? scratchPath(prefix)
                                   : std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid())))
                              .string() +
                          "-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder could be made at " + pattern);
    return pattern;
}

}  // namespace kl::test
