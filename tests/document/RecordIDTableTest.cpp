// The records-by-ID table of a record list, against a plain map doing the
// same steps: filing, replacing, taking out (which moves later entries of a
// probe run back), renaming, copying, and a table large enough to be mapped
// apart.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/RecordIDTable.h"
#include "model/GEDCOMRecord.h"

namespace kl {
namespace {

using RecordPtr = std::shared_ptr<GEDCOMRecord>;

RecordPtr person(const std::string& id) { return std::make_shared<GEDCOMRecord>(id, "INDI"); }

void expectSame(const RecordIDTable& table, const std::unordered_map<std::string, RecordPtr>& expected,
                const std::vector<std::string>& ids) {
    ASSERT_EQ(table.size(), expected.size());
    for (const std::string& id : ids) {
        const GEDCOMRecord* found = table.find(id);
        const auto it = expected.find(id);
        EXPECT_EQ(found, it == expected.end() ? nullptr : it->second.get()) << id;
    }
}

// Random steps over a few dozen IDs keep the table small and full, so probe
// runs wrap around its end and taking an entry out must move others back.
TEST(RecordIDTable, RandomStepsAgreeWithAMap) {
    std::mt19937 random(20261211);
    std::vector<std::string> ids;
    for (int i = 0; i < 40; ++i) ids.push_back("@I" + std::to_string(i) + "@");
    RecordIDTable table;
    std::unordered_map<std::string, RecordPtr> expected;
    for (int step = 0; step < 20000; ++step) {
        const std::string& id = ids[random() % ids.size()];
        switch (random() % 4) {
        case 0:
        case 1: {
            auto record = person(id);
            table.assign(record);
            expected[id] = record;
            break;
        }
        case 2: {
            const auto it = expected.find(id);
            // Only the record filed there is taken out, not another with its ID.
            const bool same = it != expected.end() && random() % 2;
            auto other = person(id);
            table.erase(id, same ? it->second.get() : other.get());
            if (same) expected.erase(it);
            break;
        }
        default: {
            const auto it = expected.find(id);
            if (it == expected.end()) break;
            const std::string& newID = ids[random() % ids.size()];
            if (expected.count(newID)) break;
            RecordPtr record = it->second;
            record->setGrecordID(newID);
            table.rekey(id, record);
            expected.erase(it);
            expected[newID] = record;
        }
        }
        if (step % 500 == 0) expectSame(table, expected, ids);
    }
    expectSame(table, expected, ids);
}

TEST(RecordIDTable, CopiesCompareByRecordsNotOrder) {
    RecordIDTable a;
    RecordIDTable b;
    std::vector<RecordPtr> records;
    for (int i = 0; i < 100; ++i) records.push_back(person("@F" + std::to_string(i) + "@"));
    for (const auto& r : records) a.assign(r);
    for (auto it = records.rbegin(); it != records.rend(); ++it) b.assign(*it);
    EXPECT_TRUE(a == b);
    RecordIDTable copy = a;
    EXPECT_TRUE(copy == a);
    const auto other = person("@F7@");
    copy.assign(other);  // another record under a filed ID
    EXPECT_FALSE(copy == a);
    EXPECT_EQ(copy.size(), a.size());
    RecordIDTable moved = std::move(copy);
    EXPECT_EQ(moved.size(), 100u);
    EXPECT_NE(moved.find("@F99@"), nullptr);
}

// A read's table of a large list lives in its own mapping; it grows,
// shrinks and is copied like a small one.
TEST(RecordIDTable, LargeTables) {
    RecordIDTable table;
    table.reserve(100000);
    std::vector<RecordPtr> records;
    for (int i = 0; i < 120000; ++i) {
        records.push_back(person("@I" + std::to_string(i) + "@"));
        table.assign(records.back());
    }
    for (int i = 0; i < 120000; i += 2) table.erase(records[i]->grecordID(), records[i].get());
    EXPECT_EQ(table.size(), 60000u);
    const RecordIDTable copy = table;
    for (int i : {0, 1, 59999, 119998, 119999}) {
        const GEDCOMRecord* found = copy.find(records[i]->grecordID());
        EXPECT_EQ(found != nullptr, i % 2 == 1) << i;
    }
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find("@I1@"), nullptr);
}

// The table holds no record: one that goes without being taken out is not
// found, neither under its ID nor through a record that takes its number.
TEST(RecordIDTable, ARecordThatGoesIsNotFound) {
    RecordIDTable table;
    const auto kept = person("@I1@");
    table.assign(kept);
    table.assign(person("@I2@"));
    EXPECT_EQ(table.find("@I2@"), nullptr);
    const auto next = person("@I3@");
    EXPECT_EQ(table.find("@I2@"), nullptr);
    EXPECT_EQ(table.find("@I3@"), nullptr);
    EXPECT_EQ(table.find("@I1@"), kept.get());
}

}  // namespace
}  // namespace kl
