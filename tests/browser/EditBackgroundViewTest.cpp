// The questions the browser asks of a pane's cells: which cell gets the
// focus back after a rebuild (the same structure's, else the same place),
// which cell edits a structure shown by a placeholder, and which cells
// hold data before a cell.
#include <gtest/gtest.h>

#include <memory>

#include "browser/EditBackgroundView.h"
#include "cells/HiddenCell.h"
#include "cells/StandInCell.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

// A stand-in that takes the keyboard, as the value fields will.
class FieldCell : public StandInCell {
public:
    FieldCell(const std::shared_ptr<GEDCOMObject>& structure, std::string tag, int level)
        : StandInCell("editvalue", structure, std::move(tag), level, CellRect{}, nullptr) {}
    // Makes the cell count for the focus. The HiddenCells of these tests do not, which is how the
    // two kinds are told apart below.
    bool respondingCell() const override { return true; }
};

// Fills the pane by hand, without templates: one individual with NAME and BIRT at level 1 and DATE
// at level 2 below BIRT.
class PaneCells : public ::testing::Test {
protected:
    void SetUp() override {
        person = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
        name = person->addLevel(1, "NAME", "Orla /Fenwick/");
        birth = person->addLevel(1, "BIRT", "");
        date = birth->addLevel(2, "DATE", "1850");
    }
    // The pane keeps the cell alive after the local pointer is gone, so the returned plain pointer
    // is good only until removeCustomCells.
    template <class Cell>
    CustomCell* add(const std::shared_ptr<GEDCOMObject>& structure, const std::string& tag, int level) {
        std::shared_ptr<CustomCell> cell;
        if constexpr (std::is_same_v<Cell, HiddenCell>) cell = std::make_shared<HiddenCell>(structure, tag, level);
        else cell = std::make_shared<Cell>(structure, tag, level);
        pane.addCustomCell(cell);
        return cell.get();
    }
    std::shared_ptr<GEDCOMRecord> person;
    StructureRef name, birth, date;
    EditBackgroundView pane;
};

TEST_F(PaneCells, FocusReturnsToTheSameStructureElseTheSameIndex) {
    CustomCell* nameCell = add<FieldCell>(name, "NAME", 1);
    add<HiddenCell>(birth, "BIRT", 1);
    CustomCell* dateCell = add<FieldCell>(date, "DATE", 2);
    // The structure wins over the index: 0 alone would give the name's cell.
    EXPECT_EQ(pane.cellForStructure(date.get(), 0), dateCell);
    // The index counts only cells that take the keyboard. The date's cell is third in the pane but
    // has index 1, as the hidden one is skipped.
    EXPECT_EQ(pane.cellForStructure(nullptr, 1), dateCell);
    // The birth has a cell, but one that cannot take the focus, so the index decides; 7 is beyond
    // the two that can.
    EXPECT_EQ(pane.cellForStructure(birth.get(), 7), nameCell) << "past the end: the first";
    EXPECT_EQ(pane.indexOfRespondingCell(dateCell), 1u);
    EXPECT_EQ(pane.setEditTabKeyLoop(), nameCell);
}

TEST_F(PaneCells, APlaceholderHandsOnToTheCellThatEditsBelowIt) {
    // DATE follows the placeholder at a deeper level, 2 against 1, so it counts as lying below
    // BIRT.
    CustomCell* placeholder = add<HiddenCell>(birth, "BIRT", 1);
    CustomCell* dateCell = add<FieldCell>(date, "DATE", 2);
    EXPECT_EQ(pane.respondingCellForStructure(birth.get()), dateCell);

    pane.removeCustomCells(false);
    placeholder = add<HiddenCell>(birth, "BIRT", 1);
    // NAME takes the keyboard too but stands at level 1 like BIRT, so it is no part of the birth
    // and the placeholder itself is returned.
    add<FieldCell>(name, "NAME", 1);
    EXPECT_EQ(pane.respondingCellForStructure(birth.get()), placeholder) << "a cell of the same level stops the search";
}

TEST_F(PaneCells, DataCellsBeforeACellAreThoseThatHoldData) {
    CustomCell* holder = add<HiddenCell>(person, "INDI", 0);
    auto label = std::make_shared<StandInCell>("static", nullptr, "INDI", 0, CellRect{}, nullptr);
    pane.addCustomCell(label);
    CustomCell* nameCell = add<FieldCell>(name, "NAME", 1);
    CustomCell* dateCell = add<FieldCell>(date, "DATE", 2);
    // The label has no structure and is left out, and the cell asked about is not counted itself.
    // With null the search runs through the whole pane: holder, name and date make 3.
    EXPECT_EQ(pane.dataCellsToCell(dateCell), (std::vector<CustomCell*>{holder, nameCell}));
    EXPECT_EQ(pane.dataCellsToCell(nullptr).size(), 3u);
}

}  // namespace
}  // namespace kl
