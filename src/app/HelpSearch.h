#pragma once
// HelpSearch: finds the pages of a help folder that hold every word asked
// for (without regard to case, in the page's text, not its markup), the
// pages with the most mentions first. Any thread; reads the folder at each
// search.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kl {

class HelpSearch {
public:
    struct Hit {
        std::filesystem::path page;  // relative to the folder
        std::string title;
        int mentions = 0;
    };
    static std::vector<Hit> search(const std::filesystem::path& folder, std::string_view words);
    // The page's text without tags, entities read ("&amp;" and the like).
    static std::string pageText(std::string_view html);
    static std::string pageTitle(std::string_view html);
};

}  // namespace kl
