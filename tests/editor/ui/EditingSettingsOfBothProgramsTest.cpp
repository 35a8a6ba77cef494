// A format's "Editing.plist" written by both programs: Kinlore II writes
// each change its Preferences make as it is made (and what is left
// unwritten before it reads a format, as Save and Run makes it, and at
// quit), Kinlore Editor saves the format. Of two changes of one setting the
// later stays, every other change of either is in the file after both, and
// every value keeps the type the file gave it; the editor asks only when
// both changed one setting, as for a text. A file another writer left
// damaged does not stop the editor's save: the user may have the window's
// settings written in its place.
#include <gtest/gtest.h>

#include <functional>
#include <string>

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
    // The value of a variable's row as the file holds it.
    Value inFile(const std::string& variable) {
        const auto list = PropertyList::readDictionaryFile(package_ / EditingPrefs::fileName);
        const Value* rows = list ? list->get("Variables") : nullptr;
        if (rows && rows->array())
            for (const Value& row : *rows->array())
                if (const Array* fields = row.array(); fields && fields->size() > 3 && (*fields)[1] == Value(variable))
                    return (*fields)[3];
        return Value("none");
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
        // As Kinlore II's library folder has it: each change written at once.
        kinlore_.setChangeObserver([this] { kinloreWrites(); });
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

// Kinlore II changes its settings while the editor has the format open;
// the editor saves after: with its settings untouched it takes the file's,
// with another setting changed it puts that over them unasked; where it
// changed the same setting it asks, and Save puts its own changes over the
// file's.
TEST_F(EditingSettingsOfBothPrograms, TheEditorSavingAfterKinloreWroteKeepsKinloresValues) {
    const struct {
        const char* name;
        const char* variable;  // changed here to 200, if any
        Answer answer;
        bool asked;
        const char* labelWidth;  // on disk after the save
        const char* notesHeight;
        bool saved;
    } cases[] = {
        {"settings left alone here", nullptr, Answer::Cancel, false, "150", "64", true},
        {"another setting changed here", "#notesHeight", Answer::Cancel, false, "150", "200", true},
        {"the same setting changed here, Save", "#labelWidth", Answer::Save, true, "200", "64", true},
        {"the same setting changed here, Don't Save", "#labelWidth", Answer::DontSave, true, "150", "64", true},
        {"the same setting changed here, Cancel", "#labelWidth", Answer::Cancel, true, "150", "64", false},
    };
    const Color background{1, 0.5, 0, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        overwrite_ = c.answer;

        kinloreSets("#labelWidth", "150");
        kinlore_.setFontUnderline(1, "Label Text");
        kinlore_.setColor(background, "Editing Background");
        EXPECT_FALSE(kinlore_.changed()) << "written as made";
        if (c.variable) editorSets(c.variable, "200");
        saveATemplateComment();

        if (c.asked) {
            ASSERT_EQ(alerts_.size(), 1u);
            EXPECT_EQ(alerts_[0].toStdString(), "The file 'Editing.plist' has been changed by another program since it "
                                                "was opened or saved here.");
        } else {
            EXPECT_TRUE(alerts_.empty()) << alerts_.front().toStdString();
        }
        EXPECT_EQ(onDisk("#labelWidth"), c.labelWidth);
        EXPECT_EQ(onDisk("#notesHeight"), c.notesHeight);
        EXPECT_EQ(onDisk().fontUnderlineNamed("Label Text"), 1);
        EXPECT_EQ(onDisk().colorNamedAsIs("Editing Background"), background);
        EXPECT_EQ(test::readFile(package_ / "NAME Editing.txt").find("# a comment") != std::string::npos, c.saved);
        EXPECT_EQ(document_->isDocumentEdited(), !c.saved);
        if (c.saved) {
            EXPECT_EQ(editorShows("#labelWidth"), c.labelWidth) << "the editor shows what it saved";
            EXPECT_EQ(editorShows("#notesHeight"), c.notesHeight);
        }
    }
}

// One setting changed in both programs, in either order, each program
// changing another one too; then the editor's Save and Run, or its Ctrl+S
// and Kinlore II's quit. The later change stays, in Kinlore II too, and
// nothing else is lost; the numbers typed in either program stay numbers.
TEST_F(EditingSettingsOfBothPrograms, OfTwoChangesOfOneSettingTheLaterStays) {
    for (const bool kinloreFirst : {true, false})
        for (const bool saveAndRun : {true, false}) {
            SCOPED_TRACE(std::string(kinloreFirst ? "Kinlore II first" : "the editor first") +
                         (saveAndRun ? ", Save and Run" : ", quit"));
            startAfresh();
            const auto kinloreChanges = [this] {
                kinloreSets("#labelWidth", "150");
                kinlore_.setFontUnderline(1, "Label Text");
            };
            const auto editorChanges = [this] {
                editorSets("#labelWidth", "200");
                editorSets("#notesHeight", "80");
                choose("File", "Save");
            };
            if (kinloreFirst) {
                kinloreChanges();
                // The user starts the editor on the format afterwards.
                reopen();
                editorChanges();
            } else {
                editorChanges();
                kinloreChanges();
            }
            const int later = kinloreFirst ? 200 : 150;
            if (saveAndRun) {
                launched_.clear();
                choose("File", "Save and Run");
                EXPECT_EQ(launched_, std::vector<path>{package_});
                kinloreReads();
                EXPECT_EQ(kinlore_.initializeVariables().at("#labelWidth"), std::to_string(later))
                    << "Kinlore II lays out with it";
                EXPECT_EQ(editorShows("#labelWidth"), std::to_string(later));
            } else {
                kinloreWrites();
            }
            EXPECT_EQ(inFile("#labelWidth"), Value(later));
            EXPECT_EQ(inFile("#notesHeight"), Value(80));
            EXPECT_EQ(inFile("#dateWidth"), Value(170)) << "untouched";
            EXPECT_EQ(onDisk().fontUnderlineNamed("Label Text"), 1);
            EXPECT_TRUE(alerts_.empty()) << alerts_.front().toStdString();
            EXPECT_FALSE(document_->isDocumentEdited());
        }
}

// Another writer left "Editing.plist" damaged while the editor had the
// format open: a save writes the rest of the format and says so; the
// user's word writes the window's settings in the file's place, else the
// file stays as it is, the settings are left to save, what was to follow
// the save (a run) does not, and the next save offers it again.
TEST_F(EditingSettingsOfBothPrograms, ASaveOverDamagedSettingsIsToldAndWritesThemOnTheUsersWord) {
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "Overwrite" : "Cancel, then Overwrite at the next save");
        startAfresh();
        writeOverDamaged_ = overwrite;
        editorSets("#notesHeight", "80");
        test::writeFile(package_ / EditingPrefs::fileName, "garbage <<<\n");
        saveATemplateComment();

        EXPECT_EQ(alerts_, std::vector<QString>{"The file 'Editing.plist' could not be read again."});
        EXPECT_NE(test::readFile(package_ / "NAME Editing.txt").find("# a comment"), std::string::npos);
        if (!overwrite) {
            EXPECT_EQ(test::readFile(package_ / EditingPrefs::fileName), "garbage <<<\n");
            EXPECT_TRUE(document_->isDocumentEdited()) << "the settings are not saved";
            alerts_.clear();
            launched_.clear();
            choose("File", "Save and Run");
            EXPECT_EQ(alerts_, std::vector<QString>{"The file 'Editing.plist' could not be read again."});
            EXPECT_TRUE(launched_.empty()) << "the run waits for the settings";
            alerts_.clear();
            writeOverDamaged_ = true;
            choose("File", "Save");
            EXPECT_EQ(alerts_, std::vector<QString>{"The file 'Editing.plist' could not be read again."});
        }
        EXPECT_EQ(inFile("#notesHeight"), Value(80));
        EXPECT_EQ(inFile("#labelWidth"), Value(110));
        EXPECT_FALSE(document_->isDocumentEdited());
        alerts_.clear();
        saveATemplateComment();
        EXPECT_TRUE(alerts_.empty()) << "the file reads again";
    }
}

// Another writer left "Editing.plist" as a list that reads but holds none
// of the settings (a crash or a bug of its, a hand edit): no writer means
// that as every setting removed, so the save tells it as a damaged file
// and, on the user's word, writes the window's settings in its place,
// instead of taking the empty list and emptying the window's. A list
// holding some of the settings is another writer's and is taken as one.
TEST_F(EditingSettingsOfBothPrograms, ASettingsFileHoldingNoSettingsIsToldAsDamaged) {
    const struct {
        const char* name;
        std::function<Value(const Dictionary& now)> left;
        bool damaged;
    } cases[] = {
        {"not a dictionary", [](const Dictionary&) { return Value(Array{}); }, true},
        {"an empty dictionary", [](const Dictionary&) { return Value(Dictionary{}); }, true},
        {"none of the settings", [](const Dictionary&) { return Value(Dictionary{{"Other", "x"}}); }, true},
        {"settings of another kind",
         [](const Dictionary&) {
             return Value(Dictionary{{"Variables", "x"}, {"Colors", Array{}}, {"Fonts", 12}});
         },
         true},
        {"empty lists of colours and fonts",
         [](const Dictionary&) { return Value(Dictionary{{"Colors", Dictionary{}}, {"Fonts", Dictionary{}}}); }, true},
        {"an empty list of variables", [](const Dictionary&) { return Value(Dictionary{{"Variables", Array{}}}); },
         true},
        {"the group rows alone",
         [](const Dictionary& now) {
             Array groups;
             for (const Value& row : *now.get("Variables")->array())
                 if (const Array* fields = row.array(); fields && fields->size() > 2 && (*fields)[2] == Value("Group"))
                     groups.push_back(row);
             return Value(Dictionary{{"Variables", Value(std::move(groups))}, {"Colors", Dictionary{}}});
         },
         true},
        {"the variables alone",
         [](const Dictionary& now) { return Value(Dictionary{{"Variables", *now.get("Variables")}}); }, false},
    };
    for (const auto& c : cases)
        for (const bool changedHere : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (changedHere ? ", a setting changed here" : ""));
            startAfresh();
            writeOverDamaged_ = true;
            const std::size_t fonts = onDisk().numberOfFonts();
            ASSERT_GT(fonts, 0u);
            if (changedHere) editorSets("#notesHeight", "80");
            kinloreSets("#labelWidth", "150");
            const auto now = PropertyList::readDictionaryFile(package_ / EditingPrefs::fileName);
            ASSERT_TRUE(now && now->get("Variables"));
            test::writeList(package_ / EditingPrefs::fileName, c.left(*now));
            saveATemplateComment();

            EXPECT_NE(test::readFile(package_ / "NAME Editing.txt").find("# a comment"), std::string::npos);
            EXPECT_FALSE(document_->isDocumentEdited());
            EXPECT_EQ(inFile("#notesHeight"), Value(changedHere ? 80 : 64));
            if (c.damaged) {
                EXPECT_EQ(alerts_, std::vector<QString>{"The file 'Editing.plist' could not be read again."});
                EXPECT_EQ(inFile("#labelWidth"), Value(110)) << "the window's settings written whole";
                EXPECT_EQ(editorShows("#labelWidth"), "110");
                EXPECT_EQ(onDisk().numberOfFonts(), fonts);
            } else {
                EXPECT_TRUE(alerts_.empty()) << alerts_.front().toStdString();
                EXPECT_EQ(inFile("#labelWidth"), Value(150)) << "the other writer's change taken";
                EXPECT_EQ(editorShows("#labelWidth"), "150");
            }
            EXPECT_EQ(editorShows("#notesHeight"), changedHere ? "80" : "64");
        }
}

}  // namespace
}  // namespace kl
