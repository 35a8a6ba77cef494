#pragma once
// CreateLinkButton ("createlinkbutton"): the button a template puts where a
// link is missing (the frame has a tag and level, no structure). A click
// links the record to an existing or a new record through the browser's
// record picker; with Alt held a new record is made and linked at once; a
// button for associations opens the association sheet. A template may
// also give the button optional data of its own, offered when the tag is
// not a link the button can make.
//
// The class also holds the table of the links that can be made and the
// picker's options for each, which the browser's Attach commands read too.
// The options name the button ("createLinkCell") so that the link lands
// below the button's place in the pane.
//
// Ownership and thread: as CustomCell; the optional data is its own.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cells/LinkButton.h"
#include "foundation/Value.h"

namespace kl {

class RecordsListForPanel;

class CreateLinkButton : public LinkButton {
public:
    static constexpr const char* kLinkFailed = "Link action could not be completed.";
    static constexpr const char* kNoSupport = "There is no support for creating '%@' links";
    static constexpr const char* kSelectOptional = "Select optional data to attach";

    // The frame's tag and level; the window target is "none".
    CreateLinkButton(const CellRect& frame, const EditingPrefs* prefs, const std::string& tag, int level);

    // Whether a button can make a link of the tag.
    static bool supportedCreateTag(const std::string& tag);
    // The record picker's options for a link of the tag; nullopt for a tag
    // that is not a link (associations included). lastAttached: the
    // document's last attached record by type (nullptr: none yet).
    static std::optional<Dictionary> createLinkOptions(const std::string& tag, int target,
                                                       const std::shared_ptr<CustomCell>& sourceCell,
                                                       const Dictionary* lastAttached);
    // The options that make a new record and link it without a picker;
    // nullopt for a tag that has none.
    static std::optional<Dictionary> createInstantLinkOptions(const std::string& tag, int target,
                                                              const std::shared_ptr<CustomCell>& sourceCell);
    // The record type a drag must carry to be linked here ("INDICtrl": an
    // individual dragged with Control).
    static std::vector<std::string> dropTypesForTag(const std::string& tag);
    void registerDropType(const std::function<void(const std::string&)>& addDropType) const;

    bool dataChangingCell() const override { return true; }
    bool holdsDataCell() const override { return true; }
    bool respondsTo(std::string_view selector) const override;
    void setLocked(bool locked) override;
    bool locked() const { return locked_; }
    void buttonClick(bool optionDown) override;
    std::vector<MenuItem> contextMenu() const override { return {}; }

    // ---- optional data the template gave the button
    void addOptionalTag(const std::shared_ptr<GEDCOMRecord>& entry) override;
    void setOptionalTags(std::shared_ptr<RecordsListForPanel> list) { optionalTags_ = std::move(list); }
    const std::shared_ptr<RecordsListForPanel>& optionalTags() const { return optionalTags_; }

private:
    std::shared_ptr<RecordsListForPanel> optionalTags_;
    bool locked_ = false;
};

}  // namespace kl
