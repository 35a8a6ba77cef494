// A format's "Editing.plist" written by both programs: Kinlore II writes the
// settings its Preferences changed (before it reads a format, as Save and
// Run makes it, and at quit), Kinlore Editor saves the format. In either
// order every value either program changed is in the file after both; the
// editor asks only when it changed the settings too, as for a text.
#include <gtest/gtest.h>

#include "FormatWindowFixture.h"
#include "app/EditingPrefs.h"
#include "foundation/PropertyList.h"

namespace kl {
namespace {

using Answer = KXDocController::SaveAnswer;

class EditingSettingsOfBothPrograms : public FormatWindowTest {
protected:
    // Kinlore II is handed the format: what it changed goes to the file
    // first, then it reads the format.
    void kinloreReads() {
        kinloreWrites();
        ASSERT_TRUE(kinlore_.readFormat(package_));
    }
    // Kinlore II quits with the format in use: it writes when its settings
    // changed.
    void kinloreWrites() {
        if (!kinlore_.changed()) return;
        std::string error;
        ASSERT_TRUE(kinlore_.writeFormat(package_, &error)) << error;
    }
    // Preferences > Format Layout: a value typed over a variable's.
    void kinloreSets(const std::string& variable, const std::string& value) {
        const auto& groups = kinlore_.formatVariables();
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (std::size_t i = 0; const Array* row = groups[g]->variableAtIndex(i); ++i)
                if (EditingPrefs::variableText((*row)[1]) == variable) {
                    ASSERT_TRUE(kinlore_.editVariable(g, i, value));
                    return;
                }
        ADD_FAILURE() << "no variable " << variable;
    }
    // Editing Properties: a value typed into the variable's row.
    void editorSets(const std::string& variable, const QString& value) {
        select("Properties", "Editing Properties");
        PropertyTableView* table = window_->shownTable();
        ASSERT_NE(table, nullptr);
        const PropertyTable& rows = table->table();
        for (std::size_t row = 0; row < rows.rows().size(); ++row)
            if (rows.displayText(row, "variable") == variable) {
                ASSERT_TRUE(table->model()->setData(table->model()->index(int(row), 3), value));
                return;
            }
        ADD_FAILURE() << "no row " << variable;
    }
    // The variable's value as the editor's table shows it.
    std::string editorShows(const std::string& variable) {
        select("Properties", "Editing Properties");
        const PropertyTable& rows = window_->shownTable()->table();
        for (std::size_t row = 0; row < rows.rows().size(); ++row)
            if (rows.displayText(row, "variable") == variable) return rows.displayText(row, "value");
        return "no row";
    }
    // The package's file as Kinlore II would read it next.
    EditingPrefs onDisk() {
        EditingPrefs read;
        EXPECT_TRUE(read.readFormat(package_));
        return read;
    }
    std::string onDisk(const std::string& variable) {
        const Variables table = onDisk().initializeVariables();
        const auto found = table.find(variable);
        return found != table.end() ? found->second : "none";
    }
    // A fresh copy of the format, open in both programs.
    void startAfresh() {
        controller_.closeAllDocuments();
        QApplication::processEvents();
        test::fs::remove_all(package_);
        test::fs::copy(test::shippedDefaultFormat(), package_, test::fs::copy_options::recursive);
        kinlore_ = EditingPrefs();
        ASSERT_TRUE(kinlore_.readFormat(package_));
        open();
        alerts_.clear();
    }
    void saveATemplateComment() {
        select("Tag Editing", "NAME Editing");
        window_->textView()->setFocus();
        QTest::keyClicks(window_->textView(), "# a comment ");
        choose("File", "Save");
    }

    EditingPrefs kinlore_;
};

// The editor saves first; Kinlore II writes after, by Save and Run or at
// quit.
TEST_F(EditingSettingsOfBothPrograms, KinloreWritingAfterTheEditorsSaveKeepsTheEditorsValues) {
    for (const bool saveAndRun : {true, false}) {
        SCOPED_TRACE(saveAndRun ? "Save and Run" : "quit");
        startAfresh();
        kinloreSets("#labelWidth", "150");
        editorSets("#notesHeight", "200");
        choose("File", "Save");
        EXPECT_EQ(onDisk("#notesHeight"), "200");
        if (saveAndRun) {
            launched_.clear();
            choose("File", "Save and Run");
            EXPECT_EQ(launched_, std::vector<path>{package_});
            kinloreReads();
            EXPECT_EQ(kinlore_.initializeVariables().at("#notesHeight"), "200") << "Kinlore II uses the editor's";
        } else {
            kinloreWrites();
        }
        EXPECT_EQ(onDisk("#labelWidth"), "150");
        EXPECT_EQ(onDisk("#notesHeight"), "200");
        EXPECT_TRUE(alerts_.empty()) << alerts_.front().toStdString();
        EXPECT_FALSE(document_->isDocumentEdited());
    }
}

// Kinlore II writes first (at quit); the editor, which had the format open
// all along, saves after: its settings untouched, it takes the file's; with
// its own changes too it asks, and Save puts them over the file's.
TEST_F(EditingSettingsOfBothPrograms, TheEditorSavingAfterKinloreWroteKeepsKinloresValues) {
    const struct {
        const char* name;
        bool editedHere;
        Answer answer;
        const char* notesHeight;  // on disk after the save
        bool saved;
    } cases[] = {
        {"settings left alone here", false, Answer::Cancel, "64", true},
        {"changed here too, Save", true, Answer::Save, "200", true},
        {"changed here too, Don't Save", true, Answer::DontSave, "64", true},
        {"changed here too, Cancel", true, Answer::Cancel, "64", false},
    };
    const Color background{1, 0.5, 0, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        overwrite_ = c.answer;

        kinloreSets("#labelWidth", "150");
        kinlore_.setFontUnderline(1, "Label Text");
        kinlore_.setColor(background, "Editing Background");
        kinloreWrites();
        if (c.editedHere) editorSets("#notesHeight", "200");
        saveATemplateComment();

        EXPECT_EQ(alerts_.size(), c.editedHere ? 1u : 0u);
        if (c.editedHere) {
            EXPECT_EQ(alerts_[0].toStdString(), "The file 'Editing.plist' has been changed by another program since it "
                                                "was opened or saved here.");
        }
        EXPECT_EQ(onDisk("#labelWidth"), "150");
        EXPECT_EQ(onDisk("#notesHeight"), c.notesHeight);
        EXPECT_EQ(onDisk().fontUnderlineNamed("Label Text"), 1);
        EXPECT_EQ(onDisk().colorNamedAsIs("Editing Background"), background);
        EXPECT_EQ(test::readFile(package_ / "NAME Editing.txt").find("# a comment") != std::string::npos, c.saved);
        EXPECT_EQ(document_->isDocumentEdited(), !c.saved);
        if (c.saved) {
            EXPECT_EQ(editorShows("#labelWidth"), "150") << "the editor shows what it saved";
            EXPECT_EQ(editorShows("#notesHeight"), c.notesHeight);
        }
    }
}

}  // namespace
}  // namespace kl
