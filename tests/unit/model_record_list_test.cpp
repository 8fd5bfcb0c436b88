// A list of records marks every change of its membership or order, whatever records it holds: a
// save that finds its kind's count unmoved leaves the file as it is, so a change that moved no
// count would never reach the disk.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/record_list.h"

namespace billable {
namespace {

// A record made before the changes counted here: adding it again, or moving it, changes no field.
struct Item {
    static constexpr RecordClass kRecordClass = RecordClass::Session;
    int id = 0;
};
using ItemPtr = std::shared_ptr<Item>;

struct ListChange {
    const char* name;
    std::function<void(RecordList<Item>&, const ItemPtr& spare)> change;
    std::vector<int> after;  // the ids left, in order
    bool counted;
    bool grewAtItsEnd;  // the records before stay where they were
};

void PrintTo(const ListChange& c, std::ostream* os) {
    *os << c.name;
}

class RecordListMarks : public testing::TestWithParam<ListChange> {};

const ListChange kListChanges[] = {
    {"a_record_added_at_the_end",
     [](RecordList<Item>& l, const ItemPtr& s) { l.push_back(s); },
     {0, 1, 2, 3, 4, 9},
     true,
     true},
    {"a_record_removed",
     [](RecordList<Item>& l, const ItemPtr&) { l.erase(1); },
     {0, 2, 3, 4},
     true,
     false},
    {"records_removed_by_a_test",
     [](RecordList<Item>& l, const ItemPtr&) {
         EXPECT_TRUE(l.eraseIf([](const ItemPtr& i) { return i->id % 2 == 1; }));
     },
     {0, 2, 4},
     true,
     false},
    {"a_test_that_removes_nothing",
     [](RecordList<Item>& l, const ItemPtr&) {
         EXPECT_FALSE(l.eraseIf([](const ItemPtr& i) { return i->id > 4; }));
     },
     {0, 1, 2, 3, 4},
     false,
     false},
    {"the_list_replaced",
     [](RecordList<Item>& l, const ItemPtr& s) {
         l.assign({l[4], s, l[0]});
     },
     {4, 9, 0},
     true,
     false},
    // Rows from the highest down, so each index still names its row; a row past the end (a
    // selection left from a longer list) removes nothing.
    {"rows_removed_with_one_past_the_end",
     [](RecordList<Item>& l, const ItemPtr&) {
         EXPECT_EQ(removeRowsDescending(l, std::set<int>{-1, 1, 3, 5}), 2u);
     },
     {0, 2, 4},
     true,
     false},
};

TEST_P(RecordListMarks, EveryChangeIsCountedAndOnlyGrowthKeepsTheOlderRecordsInPlace) {
    const ListChange& c = GetParam();
    ChangeMarks marks;
    RecordList<Item> list(&marks);
    std::vector<ItemPtr> items;
    for (int id = 0; id < 5; ++id) items.push_back(std::make_shared<Item>(Item{id}));
    list.assign(items);
    const ItemPtr spare = std::make_shared<Item>(Item{9});
    const std::uint64_t before = marks.count(RecordClass::Session);
    marks.takeLowestTouched(RecordClass::Session);

    c.change(list, spare);
    std::vector<int> ids;
    for (const ItemPtr& item : list) ids.push_back(item->id);
    EXPECT_EQ(ids, c.after);
    EXPECT_EQ(marks.count(RecordClass::Session) != before, c.counted);
    EXPECT_EQ(marks.count(RecordClass::Client), 0u);  // only its own kind
    const std::uint64_t lowest = marks.takeLowestTouched(RecordClass::Session);
    if (c.grewAtItsEnd || !c.counted) {
        EXPECT_EQ(lowest, ChangeMarks::kNoneTouched);
    } else {
        EXPECT_EQ(lowest, 0u);  // any record may now be anywhere
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordListMarks, testing::ValuesIn(kListChanges),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace billable
