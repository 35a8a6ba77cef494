/*
 * Redirects process-wide state, the environment and AppController's resources folder, into a
 * scratch tree while one test runs. SetUp builds the tree before pointing the process at it, and
 * TearDown works backwards, so the tree is deleted when nothing is pointed there any longer. The
 * two environment guards sit in optionals so that they begin and end with SetUp and TearDown, not
 * with the fixture object.
 */
#pragma once
// A temporary home for one test: a resources folder holding the three
// resource lists that the defaults table reads, a configuration folder for
// UserDefaults and HOME / XDG_DATA_HOME pointed inside it. Everything is
// put back and removed when the test ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/ScratchPath.h"
#include "app/AppController.h"
#include "foundation/PropertyList.h"

namespace kl::testing {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // Copied before setenv, which may overwrite the text getenv returned. An unset variable
        // leaves saved_ empty, and the destructor then unsets it instead of leaving an empty
        // value.
        if (const char* old = std::getenv(name)) saved_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Just the pointer is kept, so the name must outlive the guard; a string literal does.
    const char* name_;
    std::optional<std::string> saved_;
};

class AppHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        root_ = test::scratchPath("kl-app");
        fs::remove_all(root_);
        fs::create_directories(resources());
        fs::create_directories(config());
        writeResource("Index", Dictionary{{"INDI", Array{Value("NAME")}}});
        writeResource("PanelIndex", Dictionary{{"FAM", Array{Value("HUSB"), Value("WIFE")}}});
        writeResource("HelperApps", Dictionary{{"jpg", Array{Value(""), Value(1), Value(true)}}});
        savedResources_ = AppController::resourcesFolder();
        AppController::setResourcesFolder(resources());
        home_.emplace("HOME", root_.string());
        data_.emplace("XDG_DATA_HOME", (root_ / ".local/share").string());
    }
    void TearDown() override {
        data_.reset();
        home_.reset();
        AppController::setResourcesFolder(savedResources_);
        std::filesystem::remove_all(root_);
    }

    std::filesystem::path resources() const { return root_ / "resources"; }
    std::filesystem::path config() const { return root_ / "config"; }
    // A failed ASSERT_TRUE leaves this helper, not its caller: SetUp goes on, with the failure
    // recorded.
    void writeResource(const std::string& name, const Dictionary& list) {
        ASSERT_TRUE(PropertyList::writeFile(Value(list), resources() / (name + ".plist")));
    }

    std::filesystem::path root_;
    std::filesystem::path savedResources_;
    std::optional<ScopedEnv> home_;
    std::optional<ScopedEnv> data_;
};

}  // namespace kl::testing
