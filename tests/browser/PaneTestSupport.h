/*
 * Turns GEDCOM text into a model, gives PaneBuilder a set of template texts and settings, and
 * reads the finished cells back from the background view. SetUp loads the format and a default
 * person; a test may then call read for other records or change the bounds, and must do so before
 * build. The model, person and cells are shared by the helpers, and a new build replaces the cells
 * of the last one.
 */
#pragma once
// A pane built from templates given as texts, over a small database of
// invented people, with the spacing settings of the shipped Default Format.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/EditingPrefs.h"
#include "browser/EditBackgroundView.h"
#include "browser/PaneBuilder.h"
#include "cells/CustomCell.h"
#include "document/GEDCOMModel.h"
#include "model/GEDCOMRecord.h"
#include "script/Templates.h"

namespace kl::test {

// KL_SOURCE_DIR has to be defined by the build as the root of the source tree.
inline std::filesystem::path defaultFormatFolder() {
    return std::filesystem::path(KL_SOURCE_DIR) / "resources/KinloreIIAppSupport/Formats/Default Format.kfrmt";
}

class PaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal check: if the format can't be read, the test body does not run.
        ASSERT_TRUE(prefs.readFormat(defaultFormatFolder()));
        read("0 @I1@ INDI\n1 NAME Orla /Fenwick/\n1 SEX F\n1 BIRT\n2 DATE 3 MAR 1850\n2 PLAC Millbrook\n"
             "1 BIRT\n2 DATE ABT 1851\n1 NOTE first\n");
    }
    // Adds the header and trailer itself, so the text must hold whole records and end in a
    // newline. The person is null when there is no @I1@, and build then needs a record passed in.
    void read(const std::string& records) {
        model = std::make_unique<GEDCOMModel>();
        model->setInputGed("0 HEAD\n1 CHAR UTF-8\n" + records + "0 TRLR\n");
        model->setRecordsFromStringVerifyIDs(true, false);
        person = model->recordWithID("@I1@");
    }
    // Builds the person's pane with the INDI record template and the tag
    // templates given ("BIRT" for "BIRT Editing.txt").
    bool build(const std::string& recordTemplate, const std::map<std::string, std::string>& tagTemplates = {},
               std::shared_ptr<GEDCOMRecord> record = nullptr) {
        Dictionary texts;
        if (!record) record = person;
        // The name follows the record's type, as in "INDI Record Editing.txt", so a family passed
        // in gets its template under "FAM".
        texts.set(record->recordType() + " Record Editing.txt", Value(recordTemplate));
        for (const auto& [tag, text] : tagTemplates) texts.set(tag + " Editing.txt", Value(text));
        templates.setTemplatesByName(std::move(texts));
        PaneBuilder::Environment environment;
        environment.templates = &templates;
        environment.prefs = &prefs;
        environment.model = model.get();
        environment.bounds = bounds;
        background.removeCustomCells(false);
        return builder.buildCustomEdit(record, true, environment, 500, 400);
    }
    // The cells that show something, in pane order.
    std::vector<CustomCell*> shown() const {
        std::vector<CustomCell*> cells;
        for (const auto& cell : background.customCells())
            if (cell->hasView()) cells.push_back(cell.get());
        return cells;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (CustomCell* cell : shown()) all.push_back(cell->text());
        return all;
    }
    std::string failure() const { return builder.failure().value_or(""); }

    PaneBuilder::Bounds bounds;
    EditingPrefs prefs;
    Templates templates;
    std::unique_ptr<GEDCOMModel> model;
    std::shared_ptr<GEDCOMRecord> person;
    EditBackgroundView background;
    // Declared after the background it refers to, so that it is built later and destroyed earlier.
    PaneBuilder builder{background};
};

}  // namespace kl::test
