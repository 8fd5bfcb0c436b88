#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/prefetch.h"

namespace billable {
namespace {

struct Item {
    int value = 0;
    int other = 0;
    const int& valueRef() const { return value; }
};

// Lists shorter than, as long as and longer than the distance looked ahead, with null entries
// (first, last in lists of even length, and one being looked ahead at): every item is visited
// once, in order, and nothing past the end is touched (the sanitizer build reads the list's
// storage exactly).
TEST(PrefetchTest, VisitsEveryItemInOrderWhateverTheLength) {
    for (int length = 0; length <= 20; ++length) {
        std::vector<std::shared_ptr<Item>> items;
        std::vector<int> expected;
        for (int i = 0; i < length; ++i) {
            const bool absent = i == 0 || i == 9 || (length % 2 == 0 && i == length - 1);
            items.push_back(absent ? nullptr : std::make_shared<Item>(Item{i, -i}));
            if (!absent) expected.push_back(i);
        }
        items.shrink_to_fit();
        std::vector<int> visited;
        visitPrefetched(
            items, [&](const Item& item) { visited.push_back(item.value); }, &Item::valueRef,
            &Item::other);
        EXPECT_EQ(visited, expected) << "length " << length;
    }
}

TEST(PrefetchTest, WalksListsOfPlainPointersToo) {
    Item values[3] = {{4, 0}, {5, 0}, {6, 0}};
    const std::vector<Item*> items = {&values[0], nullptr, &values[2]};
    int sum = 0;
    visitPrefetched(
        items, [&](const Item& item) { sum += item.value; }, &Item::value);
    EXPECT_EQ(sum, 10);
    prefetchForRead(nullptr);  // a hint only: no address faults
}

}  // namespace
}  // namespace billable
