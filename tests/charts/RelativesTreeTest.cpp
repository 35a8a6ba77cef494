/*
 * Opens ancestor and descendant trees on a small fixture family and compares their row texts,
 * repeat numbers, generations, export text and listings with fixed expectations. The fixture makes
 * a tree with open, and allRows or rowsWhere turns it into the rows that the export, the listing
 * and the album take. Nodes come into being as levels are built, so the order of building decides
 * which node of a repeated person counts as the first. The last tests leave the family aside and
 * expand hand-made nodes, whose static gate lets the test thread and the worker meet at a known
 * point.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "ChartsTestSupport.h"
#include "charts/AncestorItem.h"
#include "document/RecordsList.h"
#include "foundation/Value.h"

namespace kl::test {
namespace {

using Kind = RelativesTree::Kind;

TEST(DescendantsTree, FullyBuiltRowsNumberRepeatedPeopleInOrderOfSecondAppearance) {
    TreeFixture f;
    f.open(Kind::Descendants, "@I1@");
    // Emil's node under Arno and Bea is made with Cal and Dora, before Cal's own family is built,
    // so it is the first and carries [1] although a "[see 1]" row stands above it. Emil is met
    // again under Cal and Gia, Fenn only later under the unknown spouse, which gives Emil 1 and
    // Fenn 2.
    EXPECT_EQ(f.texts(f.allRows()), (std::vector<std::string>{
                                        "Arno Velk",
                                        "...Bea Orm",
                                        "  Cal Velk",
                                        "  ...Gia Tarn",
                                        "    Emil Velk [see 1]",
                                        "    Fenn Velk [2]",
                                        "  Dora Velk",
                                        "  Emil Velk [1]",
                                        "...(unknown spouse)",
                                        "  Fenn Velk [see 2]",
                                        "  Emil Velk [see 1]",
                                    }));
}

// A spouse row has the generation of the person it belongs to, not of the children below it: Gia
// is 1 like Cal, and their child Fenn is 2.
TEST(DescendantsTree, GenerationsCountFromTheRootFamilies) {
    TreeFixture f;
    f.open(Kind::Descendants, "@I1@");
    struct Case {
        const char* row;
        int generation;
    };
    const auto rows = f.allRows();
    const auto texts = f.texts(rows);
    for (const Case& c : std::vector<Case>{{"Arno Velk", 0}, {"...Bea Orm", 0}, {"  Cal Velk", 1},
                                           {"  ...Gia Tarn", 1}, {"    Fenn Velk [2]", 2}}) {
        // A text that is not found gives the end position, which the assertion below stops before
        // it is used as an index.
        const auto at = std::find(texts.begin(), texts.end(), c.row) - texts.begin();
        ASSERT_LT(static_cast<std::size_t>(at), rows.size()) << c.row;
        EXPECT_EQ(rows[static_cast<std::size_t>(at)].item->generation(), c.generation) << c.row;
    }
}

TEST(DescendantsTree, FamilyWithoutOtherSpouseShowsUnknownSpouseOfTheOppositeSex) {
    TreeFixture f;
    auto& tree = f.open(Kind::Descendants, "@I1@");
    // The top level holds the root person at 0 and then the root's families, so 1 is Bea's row and
    // 2 the family without a second spouse.
    TreeItem* alone = tree.child(2, nullptr);
    ASSERT_TRUE(alone && alone->spouseRecord());
    EXPECT_EQ(*tree.stringForItem(*alone, 0), "...(unknown spouse)");
    EXPECT_EQ(alone->individualSex(), u'F');
    // With no spouse to stand for, the row falls back on the family record itself, so code that
    // takes individual() for a person must expect a family here.
    EXPECT_EQ(alone->individual(), f.family("@F2@"));
    EXPECT_EQ(tree.child(1, nullptr)->individualSex(), u'F');  // Bea
}

TEST(DescendantsTree, RootWithoutFamiliesHasAnEmptyLevelUntilItLosesItsLastFamily) {
    TreeFixture f;
    auto& lonely = f.open(Kind::Descendants, "@I4@");
    // The single top-level item is the root itself; a person without families adds no spouse rows.
    EXPECT_EQ(lonely.numberOfChildrenOfItem(nullptr), 1);
    EXPECT_EQ(lonely.rootItem()->numberOnNextLevel(), 0);

    auto& cal = f.open(Kind::Descendants, "@I3@");
    auto* root = static_cast<DescendantItem*>(cal.rootItem());
    ASSERT_EQ(root->numberOnNextLevel(), 1);
    EXPECT_TRUE(root->removeFamilyRecord(*f.family("@F3@")));
    // An empty level (0) and the none mark (-1) are different states: a root that never had a
    // family gives 0, one whose last family was removed gives -1.
    EXPECT_EQ(root->numberOnNextLevel(), -1);
    EXPECT_EQ(cal.numberOfChildrenOfItem(nullptr), 1);
    EXPECT_FALSE(cal.famMembers().count("@F3@"));
}

TEST(AncestorsTree, NextLevelIsParentsFatherFirstOrTheNoneMark) {
    struct Case {
        const char* root;
        int limit;
        int count;  // -1: the none mark
    };
    for (const Case& c : std::vector<Case>{{"@I7@", 100, 2},   // Arno and Bea
                                           {"@I1@", 100, -1},  // no parents known
                                           {"@I4@", 100, -1},  // first FAMC has neither spouse
                                           {"@I7@", 0, -1}}) {  // at the generation limit
        TreeFixture f;
        // The limit is static and has to be set before the tree is opened and its next level asked
        // for. With limit 0 the root, at generation 0, already gets the none mark although Emil's
        // parents are known.
        TreeItem::setMaxGenerations(c.limit);
        auto& tree = f.open(Kind::Ancestors, c.root);
        EXPECT_EQ(tree.rootItem()->numberOnNextLevel(), c.count) << c.root << " limit " << c.limit;
        EXPECT_TRUE(tree.isItemExpandable(nullptr));
        // Both 0 and -1 would mean nothing to open, hence the test for a positive count; the
        // invisible top level (nullptr) can be opened in each case.
        EXPECT_EQ(tree.isItemExpandable(tree.rootItem()), c.count > 0);
    }
    // The last case left the static limit at 0 while the rows below need one more generation, so
    // this part counts on a new fixture to bring the limit back.
    TreeFixture f;
    auto& tree = f.open(Kind::Ancestors, "@I7@");
    EXPECT_EQ(tree.rootItem()->treeChildAtIndex(0)->individual(), f.person("@I1@"));
    EXPECT_EQ(tree.rootItem()->treeChildAtIndex(1)->individual(), f.person("@I2@"));
    EXPECT_EQ(f.texts(f.allRows()), (std::vector<std::string>{"Emil Velk", "  Arno Velk", "  Bea Orm"}));
}

// Emil's three nodes, in order of making: under F1 (first, [1]), under F3,
// under F2.
TEST(RepeatedPeople, LeavingTheTreePromotesOrClearsTheNumbers) {
    struct Case {
        std::vector<const char*> removeFrom;  // families whose Emil node goes, in order
        int firstNumber;                      // number of Emil's first node afterwards
        int nodesLeft;
    };
    // Taking away the first node hands [1] to the next one made, the node under F3. Taking away a
    // later node leaves the number where it is. Once a single node is left the number is cleared
    // to 0, whichever node that is.
    for (const Case& c : std::vector<Case>{{{"@F1@"}, 1, 2},
                                           {{"@F2@"}, 1, 2},
                                           {{"@F2@", "@F3@"}, 0, 1},
                                           {{"@F1@", "@F3@"}, 0, 1}}) {
        TreeFixture f;
        auto& tree = f.open(Kind::Descendants, "@I1@");
        // Builds every level first; Emil's node under F3 does not exist until Cal's branch is
        // built.
        f.allRows();
        auto emil = f.person("@I7@");
        for (const char* id : c.removeFrom) {
            for (const auto& [key, nodes] : tree.famMembers())
                if (key == id) {
                    nodes.front()->removeRecord(emil.get());
                    // Leaves the loop right after the removal, so the map is not walked on after a
                    // change to the tree.
                    break;
                }
        }
        const auto& nodes = tree.members().at("@I7@");
        ASSERT_EQ(static_cast<int>(nodes.size()), c.nodesLeft);
        EXPECT_EQ(nodes.front()->crossRefNum(), c.firstNumber);
        // Later nodes hold the first node's number negated, so the sign tells "[see 1]" from
        // "[1]".
        for (std::size_t i = 1; i < nodes.size(); ++i) EXPECT_EQ(nodes[i]->crossRefNum(), -c.firstNumber);
        EXPECT_EQ(*tree.stringForItem(*nodes.front(), 0), c.firstNumber ? "Emil Velk [1]" : "Emil Velk");
    }
}

TEST(RelativesExport, OneFieldPerColumnButThePortraitAndTwoSpacesPerLevel) {
    TreeFixture f;
    auto style = IndexStyle::defaultStyleForType("Descend");
    style->addColumn(Dictionary{{"Label", Value("ID")}, {"Expression", Value("id")}});
    style->addColumn(Dictionary{{"Label", Value("Picture")}, {"Expression", Value("portrait")}});
    style->addColumn(Dictionary{{"Label", Value("Sex")}, {"Expression", Value("SEX")}});
    style->moveColumn(2, 2);
    ASSERT_EQ(style->numberOfColumns(), 4u);
    // The columns are now name, ID, Picture and Sex, so index 2 is the picture. It is left out of
    // the text, which leaves three fields and two tabs in a line.
    style->setPortraitColumn(2);
    auto& tree = f.open(Kind::Descendants, "@I1@", style);
    // F2 collapsed: its children give no rows.
    const auto rows = tree.rowsWhere([&](TreeItem& item) { return item.itemRecord() != f.family("@F2@"); });
    const std::string text = tree.exportTreeColumns(rows, {"File: a", "Created: b", "Modified: c"});
    std::vector<std::string> lines;
    // Collects only lines that end in a newline; a last line without one would be missing from the
    // count below.
    for (std::size_t at = 0, next; (next = text.find('\n', at)) != std::string::npos; at = next + 1)
        lines.push_back(text.substr(at, next - at));
    // Five heading lines (title, the three given lines, a blank one), one line of column labels,
    // then the rows. So lines[6] is Arno, the first row, and lines[7] is Bea.
    ASSERT_EQ(lines.size(), 5u + 1 + rows.size());
    EXPECT_EQ(lines[0], "Descendants of Arno Velk");
    EXPECT_EQ(lines[4], "");
    for (std::size_t i = 5; i < lines.size(); ++i)
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 2) << lines[i];
    // Fields without a value keep their tabs, so the columns stay aligned for the unknown spouse.
    EXPECT_EQ(lines.back(), "...(unknown spouse)\t\t");
    EXPECT_EQ(lines[7], "...Bea Orm\t@I2@\tF");
    EXPECT_EQ(lines[8], "  Cal Velk\t@I3@\tM");
    EXPECT_EQ(text.find("Fenn Velk [see 2]"), std::string::npos);
}

TEST(RelativesListing, LaterNodeBeforeTheFirstEndsWithTheFirstNodesPosition) {
    TreeFixture f;
    auto& tree = f.open(Kind::Descendants, "@I1@");
    const auto rows = f.allRows();
    for (bool internal : {false, true}) {
        const Array entries = tree.listedRecords(rows, internal);
        ASSERT_EQ(entries.size(), rows.size());
        // Row 5 "Emil [see 1]" comes before Emil's first node, row 8.
        const Array& early = *entries[4].array();
        // Positions count from 1: Emil's first node is entry 7, hence position 8. The reference
        // points forward, so it cannot be filled in from the entries already listed.
        EXPECT_EQ(early.back().toInteger(), 8) << internal;
        EXPECT_EQ(early.size(), internal ? 3u : 2u);
        const Array& first = *entries[7].array();
        ASSERT_EQ(first.size(), 3u);
        // The first node of a repeated person carries its number as a third field, here Emil's 1.
        EXPECT_EQ(first[2].toInteger(), 1);
        const Array& family = *entries[1].array();
        // The first field of a spouse row depends on the form of the listing: -1 in the internal
        // one, 0 in the other.
        EXPECT_EQ(family[0].toInteger(), internal ? -1 : 0);
        const Array& unknown = *entries[8].array();
        EXPECT_EQ(unknown[1].isString(), !internal);
    }
}

TEST(RelativesListing, AlbumGetsShownPeopleButNotUnknownSpousesOrCollapsedBranches) {
    TreeFixture f;
    auto& tree = f.open(Kind::Descendants, "@I1@");
    auto album = std::make_shared<RecordsList>();
    const auto rows = tree.rowsWhere([&](TreeItem& item) { return item.itemRecord() != f.family("@F1@"); });
    // Arno, Bea's row, the unknown spouse's row, Fenn, Emil.
    ASSERT_EQ(rows.size(), 5u);
    // Five rows, less the unknown spouse, who has no person to add.
    EXPECT_EQ(tree.populateAlbum(rows, *album), 4);
}

// A node that waits at a gate before its next level is built, and whose
// children may fail.
class GateItem : public TreeItem {
public:
    GateItem(TreeItem* parent, int children, bool failing) : TreeItem(parent), children_(children), failing_(failing) {}
    Level* nextLevel() override {
        // Only the first build goes through the gate; a later call finds the level built or marked
        // none and takes the base path, which is what lets a second expansion go on.
        if (levelState() != LevelState::NotBuilt) return TreeItem::nextLevel();
        // The root has no parent cell and so does not throw: the failure comes one level down,
        // after the root's own level was built.
        if (failing_ && parentCell()) throw std::runtime_error("disk gone");
        // Set before the wait, so the test thread can tell that the worker is inside this call.
        atGate = true;
        while (!gate.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (children_ == 0) {
            setNoneMark();
            return nullptr;
        }
        for (int i = 0; i < children_; ++i) appendChild(std::make_unique<GateItem>(this, 0, failing_));
        return TreeItem::nextLevel();
    }
    // Shared by all nodes and open by default, so tests that don't need the gate pass straight
    // through. A test that closes it must open it again, or the worker waits for ever.
    static inline std::atomic<bool> gate{true};
    static inline std::atomic<bool> atGate{false};

private:
    int children_;
    bool failing_;
};

// Waits for the worker however long a loaded machine takes; a worker that
// never ends shows as a hang of the test, not as a branch left half built.
void waitUntilEnded(TreeItem& task) {
    while (task.stillRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(BranchExpansion, CancelLeavesBuiltLevelsAndANewExpansionContinues) {
    GateItem root(nullptr, 3, false);
    GateItem::gate = false;
    GateItem::atGate = false;
    // Waiting for atGate makes sure the root's level is already under way when the cancel comes.
    // The cancel must come before the gate opens, or the worker could reach the children first.
    // The result is false because the expansion did not finish.
    const bool cancelled = root.recursiveExpand([](TreeItem& task) {
        while (!GateItem::atGate) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        task.cancelAction();
        GateItem::gate = true;
    });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(root.levelState(), TreeItem::LevelState::Built);
    // The worker completes the level it was in and stops before the next one.
    EXPECT_EQ(root.treeChildAtIndex(0)->levelState(), TreeItem::LevelState::NotBuilt);

    EXPECT_TRUE(root.recursiveExpand(waitUntilEnded));
    EXPECT_EQ(root.treeChildAtIndex(2)->levelState(), TreeItem::LevelState::None);
    // The root and its three children make 4, and the deepest of them is generation 1.
    EXPECT_EQ(*root.updateStatusField(), "4 in 1 generations");
}

TEST(BranchExpansion, AWorkerFailingOtherwiseEndsTheWaitUnfinished) {
    GateItem root(nullptr, 2, true);
    int polls = 0;
    const bool finished = root.recursiveExpand([&](TreeItem& task) {
        // Comes back only if the worker clears its running state on a foreign exception as well;
        // otherwise the test hangs here.
        waitUntilEnded(task);
        polls = task.stillRunning() ? -1 : 1;
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(polls, 1);
    EXPECT_TRUE(TreeItem::expansionEnded());
}

}  // namespace
}  // namespace kl::test
