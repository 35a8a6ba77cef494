#pragma once
// TreeStyles: the named chart styles the user keeps: each holds the column
// styles of the ancestor and descendant outlines ("Ancest", "Descend") and
// every chart setting of the defaults ("Settings": sizes, orientations,
// colours and fonts). "Default Style" is made afresh from the shipped
// outline columns and the registered chart settings; it is never stored,
// saved over or removed. The others live in the user defaults under
// "Tree Styles", written as soon as they change, so every tree window sees
// the same list and a later run finds it.
//
// Ownership: borrows the defaults and the style library, which outlive it.
// Thread: main thread.
#include <optional>
#include <string>
#include <vector>

#include "foundation/Value.h"

namespace kl {

class IndexStyleLibrary;
class UserDefaults;

class TreeStyles {
public:
    static constexpr const char* kDefaultStyle = "Default Style";
    static constexpr const char* kTreeStylesKey = "Tree Styles";
    static constexpr const char* kNeedsReload = "Tree Style Needs Reload Notification";

    TreeStyles(UserDefaults& defaults, IndexStyleLibrary& styles) : defaults_(defaults), styles_(styles) {}

    // "Default Style" first, then the stored styles in their order.
    std::vector<std::string> names() const;
    // The stored styles the user may remove.
    std::vector<std::string> removableNames() const;

    enum class SaveCheck { Fine, InvalidName, Exists };
    // The name as it is stored: without surrounding blanks and line ends.
    static std::string trimmedName(const std::string& name);
    SaveCheck checkName(const std::string& name) const;
    // Stores the current outline columns and chart settings under the
    // trimmed name, over any style of that name; false for an invalid name.
    bool save(const std::string& name);
    void remove(const std::vector<std::string>& names);

    // The chart settings as they are now: every chart key of the defaults.
    Dictionary currentSettings() const;
    // The named style, or nullopt when there is none or it cannot be read
    // (a stored value that is no style).
    std::optional<Dictionary> preset(const std::string& name) const;
    // Applies a style: the outline columns, then the settings written to
    // the defaults. False (nothing changed) when it cannot be read.
    bool apply(const std::string& name);

private:
    Dictionary stored() const;
    Dictionary defaultPreset() const;

    UserDefaults& defaults_;
    IndexStyleLibrary& styles_;
};

}  // namespace kl
