/*
 * Describes a toolbar as data and runs no command itself. One table holds the details of the
 * buttons, two lists name the allowed and the default items, and items() bundles both lists with a
 * lookup into the table. The parts are joined only by identifier strings, so a button must be
 * spelled the same in the table and in the lists.
 */
#include "places/AdvisorToolbar.h"

#include "places/PlaceAdvisor.h"

namespace kl {

namespace {
using T = ToolbarItemSpec::Target;
const std::vector<ToolbarItemSpec>& ownItems() {
    // Built once on first use, which the language makes safe between threads.
    static const std::vector<ToolbarItemSpec> items{
        {"OpenAdvisorInBrowser", "Open in Browser", "Open in Browser", "Compass", T::Application, "showDerevAzeduze",
         PlaceAdvisor::OpenInBrowserTag, "Open place advisor in a web browser window"},
        {"CopyToPlaceRecord", "Copy To Place", "Copy To Place", "place", T::Window, "copyToPlaceRecord",
         PlaceAdvisor::CopyToPlaceTag, "Copy current place details to a Place Record"},
        {"SearchForPlace", "Search", "Search for Place", "search", T::Window, "searchForPlace",
         PlaceAdvisor::SearchTag, "Search for place in the current country"},
        {"WindowHelp", "Help", "Help", "HelpIcon", T::Window, "contextHelpTopic", 0,
         "Open help starting with information on this browser window"},
    };
    return items;
}
}  // namespace

const std::vector<std::string>& AdvisorToolbar::toolbarAllowedItemIdentifiers() {
    static const std::vector<std::string> ids{IndexToolbar::kSeparator,     IndexToolbar::kSpace,
                                              IndexToolbar::kFlexibleSpace, IndexToolbar::kCustomize,
                                              "OpenAdvisorInBrowser",       "CopyToPlaceRecord",
                                              "SearchForPlace",             "WindowHelp"};
    return ids;
}

const std::vector<std::string>& AdvisorToolbar::toolbarDefaultItemIdentifiers() {
    // Each identifier here also stands in the allowed list.
    static const std::vector<std::string> ids{"OpenAdvisorInBrowser", "CopyToPlaceRecord", "SearchForPlace",
                                              IndexToolbar::kFlexibleSpace, "WindowHelp"};
    return ids;
}

std::optional<ToolbarItemSpec> AdvisorToolbar::itemForItemIdentifier(const std::string& identifier) {
    // The match is exact, and the caller gets a copy, so changing it leaves the table as it is.
    for (const auto& item : ownItems())
        if (item.identifier == identifier) return item;
    return std::nullopt;
}

const ToolbarItems& AdvisorToolbar::items() {
    // The lists go in as functions, not as finished vectors.
    static const ToolbarItems toolbar{
        kIdentifier, &toolbarAllowedItemIdentifiers, &toolbarDefaultItemIdentifiers,
        [](const std::string& identifier) {
            // Unlike itemForItemIdentifier, this answers for unknown identifiers too: the
            // separator and spaces have no table entry and get a spec with just their identifier
            // and tag 0.
            return itemForItemIdentifier(identifier).value_or(ToolbarItemSpec{identifier, {}, {}, {}, {}, {}, 0, {}});
        }};
    return toolbar;
}

}  // namespace kl
