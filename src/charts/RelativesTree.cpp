/*
 * Builds the tree of nodes for one person, numbers people who turn up more than once, and turns
 * the nodes into cell texts, chart box lines, tabbed text, script entries and album members.
 * setRootItemRecord has to run first, since without a root the shape queries answer no rows.
 * checkDuplicate fills members_ and hands out the numbers that nameText prints and listedRecords
 * turns into positions. The list forms take rows of raw node pointers, such as rowsWhere collects
 * through the shape queries, so such rows must be used up before their nodes are dropped.
 */
#include "charts/RelativesTree.h"

#include "charts/AncestorItem.h"
#include "charts/DescendantItem.h"
#include "document/GEDCOMModel.h"
#include "document/IndexStyle.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/Logger.h"
#include "foundation/MainThread.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/LibraryServices.h"
#include "script/ISNoneType.h"

namespace kl {

namespace {
// Falls back to the key itself when there is no current library, so the keys are written as
// readable English text.
std::string localized(const char* key) {
    auto library = LibraryServices::current();
    return library ? library->localString(key) : key;
}
}  // namespace

RelativesTree::RelativesTree(Kind kind, GEDCOMModel& model, std::shared_ptr<IndexStyle> style, RelativesView* view)
    : kind_(kind), model_(model), style_(std::move(style)), view_(view) {}

RelativesTree::~RelativesTree() {
    // Notifications and deferred calls are cut off first, so that neither can reach this object
    // while its tree is being taken down.
    observations_.clear();
    Dispatcher::current().cancelDeferred(this);
    // The nodes leave without telling a window that may be gone already.
    view_ = nullptr;
    // Dropped by hand because root_ is declared before the registers: members are destroyed in
    // reverse order, so the registers would otherwise be gone before the nodes that are listed in
    // them.
    root_.reset();
}

void RelativesTree::setRootItemRecord(const std::shared_ptr<INDIRecord>& person) {
    // The old nodes go while the registers still exist and list them. The registers are emptied
    // next, before the new root is built, so no pointer to a dropped node stays behind to be taken
    // for a person's first node.
    root_.reset();
    members_.clear();
    famMembers_.clear();
    crossRefNum_ = 0;
    if (kind_ == Kind::Ancestors)
        root_ = std::make_unique<AncestorItem>(person, nullptr, this);
    else
        root_ = std::make_unique<DescendantItem>(person, nullptr, this);
    // Registers the root like any other node, so a later node for the same person is numbered
    // against it.
    checkDuplicate(*root_);
}

std::shared_ptr<INDIRecord> RelativesTree::rootRecord() const {
    return root_ ? std::dynamic_pointer_cast<INDIRecord>(root_->individual()) : nullptr;
}

// ---- registers

TreeItem* RelativesTree::checkDuplicate(TreeItem& item) {
    // The first node of a person keeps number 0 until a second one arrives. Then the first takes
    // the next free number and each later node its negative: with the counter at 0, a person met
    // three times ends with 1, -1, -1, and the next repeated person gets 2 and -2. A node without
    // an individual is neither registered nor numbered.
    auto person = item.individual();
    if (!person) return nullptr;
    auto [found, added] = members_.try_emplace(person->grecordID(), std::vector<TreeItem*>{&item});
    if (added) return nullptr;
    TreeItem* first = found->second.front();
    if (first->crossRefNum() == 0) first->setCrossRefNum(++crossRefNum_);
    item.setCrossRefNum(-first->crossRefNum());
    found->second.push_back(&item);
    return first;
}

// Lists the node under the family's ID and, in the same map, under the ID of the partner who is
// not `spouse`, so an edit to either record can find it. For husband I1 and wife I2, a spouse of
// I2 files the node under I1, and a spouse of I1 files it under I2. With no spouse given, the
// husband counts as the other partner.
void RelativesTree::addFamMembers(const FAMRecord& family, const INDIRecord* spouse, TreeItem& item) {
    auto& nodes = famMembers_[family.grecordID()];
    nodes.push_back(&item);
    if (nodes.size() >= 3) {
        Logger::log("{} ERROR - should never find family more than twice", family.grecordID());
        return;
    }
    // The links' own texts, read in place: this runs for every family node
    // a branch expansion builds.
    const auto husband = family.husband();
    const bool spouseIsHusband = spouse && husband && husband->contents() == spouse->grecordID();
    const auto other = spouseIsHusband ? family.wife() : husband;
    if (other && !other->contents().empty()) famMembers_[std::string(other->contents())].push_back(&item);
}

void RelativesTree::removeFromMembers(TreeItem& item) { item.removeChildrenFromMembers(members_, famMembers_); }

void RelativesTree::nodeLeaving(const TreeItem& item) {
    if (view_) view_->nodeLeaving(item);
}

TreeItem* RelativesTree::firstNode(const std::string& recordID) const {
    auto found = members_.find(recordID);
    // A record may have an entry whose list is empty, so finding the key alone is not enough.
    return found == members_.end() || found->second.empty() ? nullptr : found->second.front();
}

// ---- tree shape

int RelativesTree::numberOfChildrenOfItem(TreeItem* item) {
    if (!root_) return 0;
    // At the top, a descendants tree shows the root person and the root's next level side by side:
    // a root with two nodes below it gives 3 rows. An ancestors tree has the root alone. Negative
    // counts from a node are taken as 0.
    if (!item) return kind_ == Kind::Ancestors ? 1 : 1 + std::max(0, root_->numberOnNextLevel());
    return std::max(0, item->numberOnNextLevel());
}

TreeItem* RelativesTree::child(int index, TreeItem* item) {
    if (item) return item->treeChildAtIndex(index);
    if (index == 0 || kind_ == Kind::Ancestors) return root_.get();
    // Index 0 is the root itself, so the root's own nodes are shifted by one: top index 2 is its
    // node 1. Callers keep the index below numberOfChildrenOfItem, which also rules out a missing
    // root here.
    return root_->treeChildAtIndex(index - 1);
}

bool RelativesTree::isItemExpandable(TreeItem* item) {
    if (!item) return true;
    // In a descendants tree only family rows open. A person's row stays closed even if it has a
    // next level; for the root, child() shows that level beside it.
    if (kind_ == Kind::Descendants && !item->spouseRecord()) return false;
    return item->numberOnNextLevel() > 0;
}

// ---- row texts

std::string RelativesTree::nameText(const GEDCOMRecord& record, int number) const {
    std::string name = record.altViewName();
    if (number > 0) return name + " [" + std::to_string(number) + "]";
    if (number < 0) return name + " [see " + std::to_string(-number) + "]";
    return name;
}

std::optional<std::string> RelativesTree::stringForItem(TreeItem& item, int column) {
    auto person = item.individual();
    if (!person) return std::string();
    if (item.spouseRecord()) {
        // The cast relies on spouseRecord() being set on descendant nodes only; any new node type
        // has to keep to that.
        auto* node = static_cast<DescendantItem*>(&item);
        auto spouse = node->otherSpouse();
        if (!spouse) {
            if (column == 0) return localized("...(unknown spouse)");
            if (style_ && column == style_->portraitColumn()) return std::nullopt;
            return std::string();
        }
        if (column == 0) return "..." + spouse->altViewName();
        return style_ ? style_->dataForRecord(*spouse, column, &model_) : std::string();
    }
    if (column == 0) return nameText(*person, item.crossRefNum());
    return style_ ? style_->dataForRecord(*person, column, &model_) : std::string();
}

std::string RelativesTree::headerValueForColumn(int column, bool& keepLine) const {
    keepLine = false;
    if (column <= 0 || !style_ || column >= static_cast<int>(style_->numberOfColumns())) return {};
    // The column was checked against the style above, so the index is in range; column 0 has
    // already left with no header.
    const std::string& title = style_->columns()[static_cast<std::size_t>(column)].label;
    static const std::string plusMinus = "\u00b1";
    if (title.starts_with(plusMinus)) {
        keepLine = true;
        return {};
    }
    if (title.starts_with('-')) return {};
    if (title.starts_with('+')) {
        keepLine = true;
        return title.substr(1);
    }
    return title;
}

std::vector<ChartBoxLine> RelativesTree::chartBoxLines(TreeItem& item, int nameAlignment) {
    std::vector<ChartBoxLine> lines;
    const int columns = style_ ? static_cast<int>(style_->numberOfColumns()) : 1;
    for (int c = 0; c < columns; ++c) {
        if (style_ && c == style_->portraitColumn()) continue;
        bool keep = false;
        std::string header = headerValueForColumn(c, keep);
        if (!header.empty()) header += ": ";
        const std::string value = stringForItem(item, c).value_or(std::string());
        // Column 0 stays even when empty, so the box always has its name line. A title "+Born"
        // with no value still gives "Born: ", while "Born" with no value gives no line.
        if (value.empty() && !keep && c > 0) continue;
        std::string text = header + value;
        if (text.empty()) text = " ";
        lines.push_back({std::move(text), c == 0 || !style_ ? nameAlignment : style_->justifyForColumn(c)});
    }
    return lines;
}

std::string RelativesTree::windowTitleForDocumentDisplayName(const std::string& displayName) const {
    auto person = rootRecord();
    const std::string name = person ? person->description() : std::string();
    return displayName + (kind_ == Kind::Ancestors ? " - Ancestors of " : " - Descendants of ") + name;
}

std::vector<OutlineRow> RelativesTree::rowsWhere(const std::function<bool(TreeItem&)>& expanded) {
    std::vector<OutlineRow> rows;
    std::function<void(TreeItem*, int)> walk = [&](TreeItem* parent, int level) {
        const int count = numberOfChildrenOfItem(parent);
        for (int i = 0; i < count; ++i) {
            TreeItem* item = child(i, parent);
            if (!item) continue;
            rows.push_back({item, level});
            // `expanded` is asked only about nodes that can open. Each node is pushed before its
            // branch is walked, which gives the order of the outline from top to bottom.
            if (isItemExpandable(item) && expanded(*item)) walk(item, level + 1);
        }
    };
    walk(nullptr, 0);
    return rows;
}

// ---- export and listing

std::string RelativesTree::exportTreeColumns(const std::vector<OutlineRow>& rows,
                                             const std::vector<std::string>& fileNameAndDates) {
    std::string text = localized(kind_ == Kind::Ancestors ? "Ancestors of" : "Descendants of");
    auto person = rootRecord();
    text += " " + (person ? person->altViewName() : std::string()) + "\n";
    for (const auto& line : fileNameAndDates) text += line + "\n";
    text += "\n";
    const int columns = style_ ? static_cast<int>(style_->numberOfColumns()) : 1;
    const int portrait = style_ ? style_->portraitColumn() : -1;
    const auto labels = style_ ? style_->label() : std::vector<std::string>{};
    bool first = true;
    for (int c = 0; c < columns; ++c) {
        if (c == portrait) continue;
        // The tab goes before each label but the first one written, so skipping the portrait
        // column leaves no stray tab. A column without a label still gets its tab and keeps the
        // later ones in place.
        if (!first) text += '\t';
        first = false;
        if (static_cast<std::size_t>(c) < labels.size()) text += labels[static_cast<std::size_t>(c)];
    }
    text += '\n';
    for (const OutlineRow& row : rows) {
        // Two spaces for each level: a row at level 3 starts with six.
        for (int l = 0; l < row.level; ++l) text += "  ";
        text += stringForItem(*row.item, 0).value_or(std::string());
        for (int c = 1; c < columns; ++c)
            if (c != portrait) text += '\t' + stringForItem(*row.item, c).value_or(std::string());
        text += '\n';
    }
    return text;
}

// Plain form: [level, individual], [level, individual, n] for a repeated
// person's first node, [level, position of the first node's entry] for a
// later node, [level, spouse or "", family] for a family row. The internal
// script form writes a later node as [level, none, position] and a family
// row as [-level - 1, spouse or none, family].
Array RelativesTree::listedRecords(const std::vector<OutlineRow>& rows, bool internalScript) {
    Array entries;
    std::unordered_map<const TreeItem*, long> positions;
    struct Pending {
        std::size_t entry;
        const TreeItem* item;
    };
    std::vector<Pending> later;
    auto none = [] { return Value(std::static_pointer_cast<Object>(ISNoneType::none())); };
    auto laterEntry = [&](long level, long position) {
        // The internal form puts none in the second place, so a position there cannot be mistaken
        // for a record.
        return internalScript ? Value(Array{Value(level), none(), Value(position)})
                              : Value(Array{Value(level), Value(position)});
    };
    for (const OutlineRow& row : rows) {
        TreeItem& item = *row.item;
        const long level = row.level;
        if (item.spouseRecord()) {
            auto* node = static_cast<DescendantItem*>(&item);
            auto spouse = node->otherSpouse();
            Value shown = spouse ? Value(std::static_pointer_cast<Object>(spouse))
                                 : (internalScript ? none() : Value(std::string()));
            // Taking one more than the level keeps the internal number below zero even at the top:
            // level 0 becomes -1 and level 2 becomes -3.
            entries.emplace_back(Array{Value(internalScript ? -level - 1 : level), shown,
                                       Value(std::static_pointer_cast<Object>(node->theRecord()))});
            continue;
        }
        auto person = item.individual();
        const Value record(std::static_pointer_cast<Object>(person));
        // checkDuplicate gives negative numbers only to nodes with an individual, so the person
        // can be used here without a test.
        if (item.crossRefNum() < 0) {
            TreeItem* first = firstNode(person->grecordID());
            auto known = positions.find(first);
            if (known != positions.end()) {
                entries.push_back(laterEntry(level, known->second));
            } else {
                // Holds the place with the plain person entry, so the positions of all following
                // entries are already right when this one is replaced.
                later.push_back({entries.size(), &item});
                entries.emplace_back(Array{Value(level), record});
            }
            continue;
        }
        // Positions count from 1 over the entries: with two entries written, this person gets
        // position 3, and a later node refers to it as 3.
        positions[&item] = static_cast<long>(entries.size()) + 1;
        if (item.crossRefNum() > 0)
            entries.emplace_back(Array{Value(level), record, Value(static_cast<long>(item.crossRefNum()))});
        else
            entries.emplace_back(Array{Value(level), record});
    }
    // A later node shown before its person's first node learns the first
    // node's place only now.
    for (const Pending& pending : later) {
        auto person = pending.item->individual();
        auto known = positions.find(firstNode(person->grecordID()));
        // The first node is not among the given rows, for instance because its branch is closed.
        // The entry then stays as level and person.
        if (known == positions.end()) {
            Logger::log("Failed to find first appearance of individual {}", person->description());
            continue;
        }
        const Array& old = *entries[pending.entry].array();
        // The level is read from the old entry and the new one is built before the assignment
        // replaces what `old` refers to.
        entries[pending.entry] = laterEntry(old.front().toInteger(0), known->second);
    }
    return entries;
}

int RelativesTree::populateAlbum(const std::vector<OutlineRow>& rows, RecordsList& album) {
    int added = 0;
    for (const OutlineRow& row : rows) {
        std::shared_ptr<GEDCOMRecord> person;
        if (row.item->spouseRecord())
            person = static_cast<DescendantItem*>(row.item)->otherSpouse();
        else
            person = row.item->individual();
        // Family rows without another spouse add nothing and are not counted. A person on several
        // rows is passed to the album and counted once for each row.
        if (!person) continue;
        album.addRecordToAlbum(person);
        ++added;
    }
    return added;
}

}  // namespace kl
