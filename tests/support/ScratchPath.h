#pragma once
// The path of a scratch folder for the running test, under the temporary
// folder: the prefix, the process and the test's name. A parameterised
// test's name holds a "/" ("Reads/2"): kept, it would make the path a
// folder inside another, and removing the inner one would leave the outer
// one behind in /tmp after every run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kl::test {

inline std::filesystem::path scratchPath(const std::string& prefix) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/') c = '-';
    return std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" + name);
}

}  // namespace kl::test
