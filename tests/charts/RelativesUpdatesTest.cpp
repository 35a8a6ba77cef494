// How an open tree follows edits of its document: one table of edits, each
// made through the record editing calls that post the notifications, with
// the rows and the reloads it leads to.
#include <gtest/gtest.h>

#include <functional>

#include "ChartsTestSupport.h"
#include "charts/ChartBoxCommands.h"
#include "model/INDIRecord.h"
#include "model/GEDCOMStructure.h"

namespace kl::test {
namespace {

using Kind = RelativesTree::Kind;

// The family of ChartsTestSupport.h, and Hal (I9) alone in F8 with his son
// Jory (I10), and Gia alone in F6 with her son Kai (I11).
const std::string kMore = std::string(kFamily) +
                          "0 @I9@ INDI\n1 NAME Hal /Orm/\n1 SEX M\n1 FAMS @F8@\n"
                          "0 @I10@ INDI\n1 NAME Jory /Orm/\n1 SEX M\n1 FAMC @F8@\n"
                          "0 @I11@ INDI\n1 NAME Kai /Tarn/\n1 SEX M\n1 FAMC @F6@\n"
                          "0 @F8@ FAM\n1 HUSB @I9@\n1 CHIL @I10@\n"
                          "0 @F6@ FAM\n1 WIFE @I6@\n1 CHIL @I11@\n";

// Adds a level 1 line to a record that must exist. With last set, the line goes after the record's
// present last line; otherwise, or when the record has no lines, no predecessor is given. The edit
// goes through addStructure so that the open tree hears of it.
void addLink(TreeFixture& f, const std::string& id, const std::string& tag, const std::string& contents, bool last) {
    auto record = f.doc.gedcomModel().recordWithID(id);
    auto line = GEDCOMStructure::make(record.get(), 1, tag, contents);
    const GEDCOMObject* after = last && !record->structures().empty() ? record->structures().back().get() : nullptr;
    record->addStructure(line, record.get(), after, false);
}

void removeLink(TreeFixture& f, const std::string& id, const std::string& tag, const std::string& contents) {
    auto record = f.doc.gedcomModel().recordWithID(id);
    for (const auto& line : record->structures())
        if (line->gtag() == tag && line->contents() == contents) {
            // Removes the first match and returns at once, because the removal changes the list
            // this loop walks.
            record->removeStructure(line, record.get(), nullptr);
            return;
        }
    // A link that is not there is a mistake in the case itself. The failure leaves only this
    // helper, and the test goes on to compare the rows.
    FAIL() << "no " << tag << " " << contents << " in " << id;
}

// The box command "Make New Family with Unknown Wife" (or Husband) on a
// person's box.
void newFamilyWithUnknownSpouse(TreeFixture& f, const std::string& id) {
    // The command takes its person from the box, so the box is filled by hand as if the person's
    // own box had been picked.
    BoxRecords box;
    box.person = std::dynamic_pointer_cast<INDIRecord>(f.doc.gedcomModel().recordWithID(id));
    box.individual = box.person;
    ASSERT_TRUE(ChartBoxCommands::perform(ChartBoxCommands::NewFamilyWithUnknownSpouse, box, f.doc.gedcomModel()));
}

void remove(TreeFixture& f, const std::string& id) {
    f.doc.gedcomModel().deleteRecord(f.doc.gedcomModel().recordWithID(id));
}

// One edit and its expected outcome. The rows are compared only when closes is 0, so a case that
// closes the tree leaves them empty.
struct UpdateCase {
    const char* name;
    Kind kind;
    const char* root;
    std::function<void(TreeFixture&)> edit;
    std::vector<std::string> rows;  // every row of the fully built tree afterwards
    // Counted once the whole edit function has run and the pending work is done, so several edits
    // in one function can still give 1.
    int reloads;
    int closes;
};

class RelativesUpdates : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(RelativesUpdates, EditChangesTheTreeAsShown) {
    const UpdateCase& c = GetParam();
    TreeFixture f(kMore);
    f.open(c.kind, c.root);
    // Builds the whole tree before the edit. A level built afterwards would read the edited
    // records anyway and prove nothing about how the tree follows changes.
    f.allRows();
    c.edit(f);
    // The tree's reaction is queued with the dispatcher; without this call the counters would be
    // read too early.
    f.dispatcher.runPending();
    // The counters are not reset after opening, so the expected 0 also means that opening and
    // building cause no reload.
    EXPECT_EQ(f.view.reloads, c.reloads);
    EXPECT_EQ(f.view.closes, c.closes);
    // A closed tree is not asked for rows.
    if (!c.closes) {
        EXPECT_EQ(f.texts(f.allRows()), c.rows);
    }
}

// Rows of the untouched trees, shared by the cases whose edit must change nothing.
const std::vector<std::string> kEmilAncestors{"Emil Velk", "  Arno Velk", "  Bea Orm"};
const std::vector<std::string> kArnoDescendants{
    "Arno Velk",       "...Bea Orm", "  Cal Velk",        "  ...Gia Tarn",          "    Emil Velk [see 1]",
    "    Fenn Velk [2]", "  Dora Velk", "  Emil Velk [1]", "...(unknown spouse)", "  Fenn Velk [see 2]",
    "  Emil Velk [see 1]"};

// Each entry runs as a test of its own, named by its first field, so the names must be unique and
// made of letters and digits. In the ancestor cases a person's first FAMC line decides the
// parents: a second one for Emil changes nothing, while a first one for Bea adds Hal, the only
// spouse in F8. A father goes above the mother even when his line is added last, as with Hal and
// Gia in F6.
INSTANTIATE_TEST_SUITE_P(
    Edits, RelativesUpdates,
    ::testing::Values(
        UpdateCase{"ChangeDateDoesNothing", Kind::Ancestors, "@I7@",
                   [](TreeFixture& f) { addLink(f, "@I2@", "CHAN", "", true); }, kEmilAncestors, 0, 0},
        UpdateCase{"SecondFamcDoesNothing", Kind::Ancestors, "@I7@",
                   [](TreeFixture& f) { addLink(f, "@I7@", "FAMC", "@F8@", true); }, kEmilAncestors, 0, 0},
        UpdateCase{"FirstFamcShowsTheParents", Kind::Ancestors, "@I7@",
                   [](TreeFixture& f) { addLink(f, "@I2@", "FAMC", "@F8@", true); },
                   {"Emil Velk", "  Arno Velk", "  Bea Orm", "    Hal Orm"}, 1, 0},
        UpdateCase{"HusbandGoesBeforeTheWife", Kind::Ancestors, "@I11@",
                   [](TreeFixture& f) { addLink(f, "@F6@", "HUSB", "@I9@", true); },
                   {"Kai Tarn", "  Hal Orm", "  Gia Tarn"}, 1, 0},
        UpdateCase{"WifeIsAppended", Kind::Ancestors, "@I10@",
                   [](TreeFixture& f) { addLink(f, "@F8@", "WIFE", "@I2@", true); },
                   {"Jory Orm", "  Hal Orm", "  Bea Orm"}, 1, 0},
        UpdateCase{"RemovedWifeLeavesTheFather", Kind::Ancestors, "@I7@",
                   [](TreeFixture& f) { removeLink(f, "@F1@", "WIFE", "@I2@"); }, {"Emil Velk", "  Arno Velk"}, 1,
                   0},
        // A new family of a shown person shows at once, without a rebuild.
        UpdateCase{"ANewFamilyOfAShownPersonShowsAtOnce", Kind::Descendants, "@I9@",
                   [](TreeFixture& f) { newFamilyWithUnknownSpouse(f, "@I9@"); },
                   {"Hal Orm", "...(unknown spouse)", "  Jory Orm", "...(unknown spouse)"}, 1, 0},
        UpdateCase{"ANewFamilyOfADescendantShowsAtOnce", Kind::Descendants, "@I9@",
                   [](TreeFixture& f) { newFamilyWithUnknownSpouse(f, "@I10@"); },
                   {"Hal Orm", "...(unknown spouse)", "  Jory Orm", "  ...(unknown spouse)"}, 1, 0},
        UpdateCase{"RemovedChilChangesNothing", Kind::Descendants, "@I1@",
                   [](TreeFixture& f) { removeLink(f, "@F1@", "CHIL", "@I4@"); }, kArnoDescendants, 0, 0},
        UpdateCase{"RemovedFamcTakesTheChild", Kind::Descendants, "@I1@",
                   [](TreeFixture& f) {
                       // This line alone leaves the tree as it is, as the case before shows.
                       removeLink(f, "@F1@", "CHIL", "@I4@");
                       // The child's own FAMC line is what holds Dora's row, so the row and the
                       // one reload come from this removal.
                       removeLink(f, "@I4@", "FAMC", "@F1@");
                   },
                   {"Arno Velk", "...Bea Orm", "  Cal Velk", "  ...Gia Tarn", "    Emil Velk [see 1]",
                    "    Fenn Velk [2]", "  Emil Velk [1]", "...(unknown spouse)", "  Fenn Velk [see 2]",
                    "  Emil Velk [see 1]"},
                   1, 0},
        UpdateCase{"AddedChildWithItsFamily", Kind::Descendants, "@I1@",
                   [](TreeFixture& f) {
                       // The child's side is linked first and the family's side second; both
                       // belong to one turn and lead to a single reload. Hal lands after F2's
                       // other children and brings his own family F8 with Jory.
                       addLink(f, "@I9@", "FAMC", "@F2@", true);
                       addLink(f, "@F2@", "CHIL", "@I9@", true);
                   },
                   {"Arno Velk", "...Bea Orm", "  Cal Velk", "  ...Gia Tarn", "    Emil Velk [see 1]",
                    "    Fenn Velk [2]", "  Dora Velk", "  Emil Velk [1]", "...(unknown spouse)",
                    "  Fenn Velk [see 2]", "  Emil Velk [see 1]", "  Hal Orm", "  ...(unknown spouse)",
                    "    Jory Orm"},
                   1, 0},
        UpdateCase{"DeletedChildTakesAllItsNodesAndFamilies", Kind::Descendants, "@I1@",
                   [](TreeFixture& f) { remove(f, "@I3@"); },
                   // Fenn's first node went with Cal's family; Emil still shows twice.
                   {"Arno Velk", "...Bea Orm", "  Dora Velk", "  Emil Velk [1]", "...(unknown spouse)", "  Fenn Velk",
                    "  Emil Velk [see 1]"},
                   1, 0},
        UpdateCase{"EditsOfOneTurnReloadOnce", Kind::Descendants, "@I1@",
                   [](TreeFixture& f) {
                       // Takes Fenn from both families. Neither row of his is left, so the number
                       // 2 disappears as well.
                       remove(f, "@I5@");
                       // F1 still has its CHIL line for Dora, yet she goes, since the FAMC line
                       // decides.
                       removeLink(f, "@I4@", "FAMC", "@F1@");
                       // Gia's family stays because Cal is still in it; its row turns into the
                       // unknown spouse and keeps Emil below it.
                       remove(f, "@I6@");
                   },
                   {"Arno Velk", "...Bea Orm", "  Cal Velk", "  ...(unknown spouse)", "    Emil Velk [see 1]",
                    "  Emil Velk [1]", "...(unknown spouse)", "  Emil Velk [see 1]"},
                   1, 0},
        UpdateCase{"DeletedRootClosesOnceAfterAReload", Kind::Descendants, "@I1@",
                   [](TreeFixture& f) {
                       // Leaves a reload waiting when the root goes. The expected counts are 0
                       // reloads and 1 close, so the close must cancel the waiting reload.
                       f.tree->reloadTreeAfterEdits();
                       remove(f, "@I1@");
                       // A second deletion of the same id must not lead to a second close.
                       remove(f, "@I1@");
                   },
                   {}, 0, 1}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl::test
