/*
 * Checks that records built by makeRecord while a RecordPool::Scope is active stay usable and
 * correctly aligned after the pool itself is destroyed, then are freed one at a time in random
 * order without harming the rest. A second test checks that scopes nest, that RecordPool::current
 * tracks the innermost one, and that makeRecord works with no scope at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/record_pool.h"

namespace billable {
namespace {

// Big enough that a few thousand fill several blocks.
struct Probe {
    Probe(std::shared_ptr<int> counter, std::string label)
        : token(std::move(counter)), text(std::move(label)) {}
    std::shared_ptr<int> token;  // counts the probes alive
    std::string text;
    char padding[400] = {};
};

// The pool and its scope end at the closing brace while all 20000 records are still held.
TEST(RecordPoolTest, RecordsOutliveTheirPoolAndGoAwayOneByOne) {
    const auto token = std::make_shared<int>(0);
    std::vector<std::shared_ptr<Probe>> probes;
    {
        RecordPool pool;
        const RecordPool::Scope scope(pool);
        for (int i = 0; i < 20000; ++i)
            probes.push_back(makeRecord<Probe>(token, "probe " + std::to_string(i)));
    }
    // The local handle plus one per live Probe gives 20001, so no record was destroyed along with
    // the pool.
    EXPECT_EQ(token.use_count(), 1 + 20000);
    for (const auto& p : probes)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.get()) % alignof(Probe), 0u);

    // Given back in random order, the rest stay whole.
    std::vector<std::size_t> order(probes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (std::size_t k = 0; k < order.size(); ++k) {
        probes[order[k]].reset();
        // Sweeps at k = 0, 4999, 9998, 14997 and 19996 check that every record still held kept its
        // own text.
        if (k % 4999 == 0) {
            for (std::size_t i = 0; i < probes.size(); ++i) {
                if (probes[i]) {
                    ASSERT_EQ(probes[i]->text, "probe " + std::to_string(i));
                }
            }
        }
    }
    // Only the local handle is left, so every Probe's destructor ran.
    EXPECT_EQ(token.use_count(), 1);
}

TEST(RecordPoolTest, ScopesNestAndRecordsWithoutOneAreMadeOnTheirOwn) {
    EXPECT_EQ(RecordPool::current(), nullptr);
    const auto token = std::make_shared<int>(0);
    const auto alone = makeRecord<Probe>(token, "alone");
    EXPECT_EQ(alone->text, "alone");
    RecordPool outer, inner;
    {
        const RecordPool::Scope a(outer);
        {
            // Leaving the inner scope makes the outer pool current again, and leaving that one
            // leaves no pool current.
            const RecordPool::Scope b(inner);
            EXPECT_EQ(RecordPool::current(), &inner);
        }
        EXPECT_EQ(RecordPool::current(), &outer);
    }
    EXPECT_EQ(RecordPool::current(), nullptr);
}

}  // namespace
}  // namespace billable
