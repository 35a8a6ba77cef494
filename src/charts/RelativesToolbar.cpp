/*
 * Describes the toolbar of a relatives window as data and holds no widget or window state. Each
 * list is a static local, built at the first call and shared from then on, so the references
 * handed out stay valid. items() ties the two identifier lists to a lookup that tries the window's
 * own specs through IndexToolbar::ownOrCommon. The identifiers are plain strings that must match
 * between the specs and the lists.
 */
#include "charts/RelativesToolbar.h"

namespace kl {

namespace {
using T = ToolbarItemSpec::Target;
const std::vector<ToolbarItemSpec>& ownItems() {
    static const std::vector<ToolbarItemSpec> items = [] {
        std::vector<ToolbarItemSpec> all = IndexToolbar::columnItems();
        // Added after a copy of the index toolbar's column items, so those count as the window's
        // own in the lookup too.
        all.insert(all.end(), {
            {"ToggleView", "Toggle View", "Toggle View (Pal)", "ToggleView", T::Window, "toggleDisplayMode",
             RelativesToolbar::kToggleViewTag, "Toggle between chart and outline modes"},
            {"Refresh", "Refresh Tree", "Refresh Tree", "refresh", T::Window, "restartTheTree", RelativesToolbar::kRefreshTag,
             "Recalculate cells in the tree"},
            {RelativesToolbar::kTreeStyles, "Tree Styles", "Tree Styles", "TreeStyles", T::Window, "changeTreeStyle",
             RelativesToolbar::kTreeStylesTag, "Apply, save or remove a saved tree style"},
            {"WindowHelp", "Help", "Help", "HelpIcon", T::Window, "contextHelpTopic", 0,
             "Open help starting with information on this browser window"},
        });
        return all;
    }();
    return items;
}
}  // namespace

const std::vector<std::string>& RelativesToolbar::toolbarAllowedItemIdentifiers() {
    static const std::vector<std::string> ids{
        IndexToolbar::kSeparator, IndexToolbar::kSpace, IndexToolbar::kFlexibleSpace, IndexToolbar::kCustomize,
        IndexToolbar::kPrint,     "AddColumn",          "EditColumn",                 "DeleteColumn",
        "PortraitColumn",         "SaveDocument",       "HomeRecord",                 "Ancestors",
        "Descendants",            "ToggleView",         "Refresh",                    kTreeStyles,
        "ReadToMe",               "CopySpecial",        "DerevAzeduze",               "WindowHelp"};
    return ids;
}

const std::vector<std::string>& RelativesToolbar::toolbarDefaultItemIdentifiers() {
    // The flexible space is listed twice on purpose of layout: it parts the column items from the
    // groups on either side.
    static const std::vector<std::string> ids{"Ancestors",    "Descendants",    "ToggleView", IndexToolbar::kFlexibleSpace,
                                              "AddColumn",    "EditColumn",     "DeleteColumn", "PortraitColumn",
                                              IndexToolbar::kFlexibleSpace, "Refresh", kTreeStyles, "ReadToMe", "WindowHelp"};
    return ids;
}

std::optional<ToolbarItemSpec> RelativesToolbar::itemForItemIdentifier(const std::string& identifier) {
    return IndexToolbar::ownOrCommon(ownItems(), identifier);
}

const ToolbarItems& RelativesToolbar::items() {
    static const ToolbarItems toolbar{
        kIdentifier, &toolbarAllowedItemIdentifiers, &toolbarDefaultItemIdentifiers,
        [](const std::string& identifier) {
            // Spaces have no spec and come back as nullopt; the caller still gets one here, with
            // the identifier filled in and the rest empty.
            return itemForItemIdentifier(identifier).value_or(ToolbarItemSpec{identifier, {}, {}, {}, {}, {}, 0, {}});
        }};
    return toolbar;
}

}  // namespace kl
