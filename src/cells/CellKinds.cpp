/*
 * Turns a seed into a cell in two stages: a maker registered for the seed's kind wins, otherwise a
 * fixed chain of tests runs from top to bottom and the first match builds the cell. Placeholders
 * follow the same pattern with one replaceable maker. Both registries last as long as the process
 * and have no lock, so a change to them affects every later call.
 */
#include "cells/CellKinds.h"

#include <map>

#include "cells/ChoiceCells.h"
#include "cells/CreateLinkButton.h"
#include "cells/EditDateCell.h"
#include "cells/EditPaneCell.h"
#include "cells/EditPlaceCell.h"
#include "cells/EditValueCell.h"
#include "cells/ExpressionCell.h"
#include "cells/ExpressionFieldCell.h"
#include "cells/LinkKinds.h"
#include "cells/HiddenCell.h"
#include "cells/NameAndURLCells.h"
#include "cells/StandInCell.h"
#include "cells/TextFieldCell.h"
#include "cells/TextCell.h"
#include "model/wex.h"

namespace kl {

namespace {

// The table lives inside the function so that it exists on first use, even when another file
// registers a maker during static initialization.
std::map<std::string, CellKinds::Maker>& makers() {
    static std::map<std::string, CellKinds::Maker> table;
    return table;
}

CellKinds::PlaceholderMaker& placeholderMaker() {
    static CellKinds::PlaceholderMaker maker;
    return maker;
}

}  // namespace

std::shared_ptr<CustomCell> CellKinds::make(const CellSeed& seed) {
    // Asked before the built-in kinds, so a registered maker can replace any of them, labels
    // included.
    if (auto it = makers().find(seed.kind); it != makers().end() && it->second) return it->second(seed);
    if (seed.kind == "label" || seed.kind == "static")
        return std::make_shared<LabelTextCell>(seed.kind == "label" ? 1 : 0, seed.frame, seed.prefs);
    // A value of several lines needs the multi-line cell.
    const bool oneLine = wex::isOneLine(seed.contents);
    if (seed.kind == "editdate") return std::make_shared<EditDateCell>(seed);
    if (seed.kind == "editname") return std::make_shared<EditNameCell>(seed);
    if (seed.kind == "editurl" && oneLine) return std::make_shared<EditURLCell>(seed);
    // Tested on the whole seed and ahead of the general value kinds: further down, a seed it
    // accepts could be taken by EditValueCell or EditTextCell first.
    if (EditPlaceCell::editsEventPlace(seed)) return std::make_shared<EditPlaceCell>(seed);
    if (seed.kind == "editvalue" && oneLine) return std::make_shared<EditValueCell>(seed);
    // An "editvalue" or "editurl" gets this far when its contents span several lines; "editfield"
    // comes here whatever its contents.
    if (seed.kind == "editfield" || seed.kind == "editvalue" || seed.kind == "editurl")
        return std::make_shared<EditTextCell>(seed);
    if (seed.kind == "staticfield") return std::make_shared<StaticFieldCell>(seed);
    if (seed.kind == "expression") return std::make_shared<ExpressionCell>(seed);
    if (seed.kind == "expressionfield") return std::make_shared<ExpressionFieldCell>(seed);
    if (seed.kind == "editpane") return std::make_shared<EditPaneCell>(seed);
    if (seed.kind == "editfile") return std::make_shared<EditFileCell>(seed);
    // A null answer means the kind is not a link kind, and the search goes on.
    if (auto linked = makeLinkKind(seed)) return linked;
    if (seed.kind == "checkboxedit") return std::make_shared<CheckBoxEditValue>(seed);
    if (seed.kind == "popupmenuedit") return std::make_shared<PopupMenuEditValue>(seed);
    return std::make_shared<StandInCell>(seed.kind, seed.structure, seed.tag, seed.level, seed.frame, seed.prefs);
}

// Removing an entry brings back the choice made by make(), which is a StandInCell just for kinds
// that no test there accepts.
void CellKinds::setMaker(const std::string& kind, Maker maker) {
    if (maker) makers()[kind] = std::move(maker);
    else makers().erase(kind);
}

std::shared_ptr<CustomCell> CellKinds::makePlaceholder(const std::shared_ptr<GEDCOMObject>& structure,
                                                       const std::string& tag, int level) {
    if (placeholderMaker()) return placeholderMaker()(structure, tag, level);
    return std::make_shared<HiddenCell>(structure, tag, level);
}

bool CellKinds::supportedCreateTag(const std::string& tag) { return CreateLinkButton::supportedCreateTag(tag); }

void CellKinds::setPlaceholderMaker(PlaceholderMaker maker) { placeholderMaker() = std::move(maker); }

}  // namespace kl
