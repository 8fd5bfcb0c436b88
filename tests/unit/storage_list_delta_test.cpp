/*
 * Checks the list-delta round trip on session lists. A delta is made from the old record order,
 * the new list and the touched serials, encoded to bytes, decoded, and applied to copies of the
 * old records, and the result must match the edited list. The fixture builds six sessions and
 * keeps their raw pointers as the old order in `before`. `byIdentity` maps each pointer to a copy
 * that stands for the old record. Touched serials are taken and dropped after each setup step, so
 * only the edit under test is marked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/session.h"
#include "storage/list_delta.h"
#include "support/record_setup.h"

namespace billable {
namespace {

constexpr Date kNow = 818676000.0;

class ListDeltaTest : public ::testing::Test, protected test::RecordSetUp {
protected:
    ListDeltaTest() : RecordSetUp(kNow) {
        for (int i = 0; i < 6; ++i) list.push_back(session("session " + std::to_string(i)));
        for (const auto& record : list) before.push_back(record.get());
        // Creating and naming the sessions may leave serials marked; taking them here keeps setup
        // out of the first delta.
        ctx->marks().takeTouchedSerials(RecordClass::Session);
    }

    SessionPtr session(const std::string& notes) {
        SessionPtr made = Session::create(ctx);
        made->setTxtNotes(notes);
        return made;
    }
    // The change from `before` to `list`, through its bytes, applied to the list as it was.
    std::optional<SessionList> appliedThroughBytes(std::size_t largest = 100) {
        std::vector<const Session*> was = before;
        // Taking the serials both feeds the delta and clears them, so the next call sees only
        // edits made after this one; none taken gives an empty list.
        const std::optional<std::vector<std::uint64_t>> touched =
            ctx->marks().takeTouchedSerials(RecordClass::Session);
        const std::optional<ListDelta> change = makeListDelta(
            was, list, touched.value_or(std::vector<std::uint64_t>{}), "sessions", largest);
        if (!change) return std::nullopt;
        // Stored before the byte round trip so the shape can be checked even if decoding or
        // applying fails later.
        shape = change->shape;
        // Going through encode and decode makes the test cover the byte form, not only the delta
        // held in memory.
        const std::optional<ListDelta> read = decodeListDelta(encodeListDelta(*change));
        if (!read) return std::nullopt;
        SessionList old;
        // The old list is rebuilt from the copies, which still hold the old notes, so the delta is
        // applied to separate objects rather than to the records it was made from; `at` throws if
        // a pointer has no copy.
        for (const Session* record : was) old.push_back(byIdentity.at(record));
        return applyListDelta(old, *read, "sessions", ctx);
    }
    static std::vector<std::string> notesOf(const SessionList& sessions) {
        std::vector<std::string> notes;
        // A missing note becomes "-" so that an absent value still takes part in the comparison.
        for (const auto& s : sessions) notes.push_back(s->txtNotes().value_or("-"));
        return notes;
    }

    SessionList list;
    std::vector<const Session*> before;
    std::map<const Session*, SessionPtr> byIdentity;
    ListDeltaShape shape;

    // Runs after the constructor, so `list` already holds the six sessions being copied.
    void SetUp() override {
        for (const auto& record : list)
            byIdentity[record.get()] = std::make_shared<Session>(*record);
        // The copies stand for the records as the file holds them.
        for (auto& [identity, copy] : byIdentity) copy->setTxtNotes(identity->txtNotes());
        // Copying and setting notes on the copies may mark serials, which must not count as a
        // change.
        ctx->marks().takeTouchedSerials(RecordClass::Session);
    }
};

struct Case {
    const char* name;
    std::function<void(SessionList&, const std::function<SessionPtr(std::string)>&)> change;
    std::vector<std::string> expected;
    // Compared with shape.prefix, shape.suffix, shape.middle and the size of shape.replaced.
    std::uint64_t prefix, suffix, middle, replaced;
};

// Each kind of change a person makes comes back whole from its few bytes, and takes no more
// records than it touched.
TEST_F(ListDeltaTest, EveryKindOfChangeComesBackFromItsBytes) {
    // For example, touching record 4 in place keeps all 6 in the prefix with 1 replaced. Deleting
    // index 2 gives a prefix of 2 and a suffix of 3 with an empty middle. Inserting at the start
    // puts the 6 old records in the suffix and the new one in the middle, and counts the touched
    // record 5 as replaced.
    const std::vector<Case> cases = {
        {"a field of one record set (a clock press)",
         [](SessionList& l, auto) { l[4]->setTxtNotes("pressed"); },
         {"session 0", "session 1", "session 2", "session 3", "pressed", "session 5"},
         6,
         0,
         0,
         1},
        {"a record added at the end",
         [](SessionList& l, auto make) { l.push_back(make("new")); },
         {"session 0", "session 1", "session 2", "session 3", "session 4", "session 5", "new"},
         6,
         0,
         1,
         0},
        {"a record deleted in the middle",
         [](SessionList& l, auto) { l.erase(l.begin() + 2); },
         {"session 0", "session 1", "session 3", "session 4", "session 5"},
         2,
         3,
         0,
         0},
        {"the first and last records deleted, one before them changed",
         [](SessionList& l, auto) {
             l[1]->setTxtNotes("kept");
             l.erase(l.end() - 1);
             l.erase(l.begin());
         },
         {"kept", "session 2", "session 3", "session 4"},
         0,
         0,
         4,
         0},
        {"a record inserted at the start and one far away changed",
         [](SessionList& l, auto make) {
             l[5]->setTxtNotes("late");
             l.insert(l.begin(), make("first"));
         },
         {"first", "session 0", "session 1", "session 2", "session 3", "session 4", "late"},
         0,
         6,
         1,
         1},
        {"nothing",
         [](SessionList&, auto) {},
         {"session 0", "session 1", "session 2", "session 3", "session 4", "session 5"},
         6,
         0,
         0,
         0},
        {"every record removed", [](SessionList& l, auto) { l.clear(); }, {}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies only the pointers: the records are shared, so their notes must be reset below.
        SessionList original = list;
        c.change(list, [this](std::string notes) { return session(std::move(notes)); });
        const std::optional<SessionList> applied = appliedThroughBytes();
        ASSERT_TRUE(applied);
        EXPECT_EQ(notesOf(*applied), c.expected);
        EXPECT_EQ(notesOf(*applied), notesOf(list));
        EXPECT_EQ(shape.prefix, c.prefix);
        EXPECT_EQ(shape.suffix, c.suffix);
        EXPECT_EQ(shape.middle, c.middle);
        EXPECT_EQ(shape.replaced.size(), c.replaced);
        // Back to the start for the next case: the same records, their notes as before.
        list = original;
        // Resetting by index works because `list` again holds the same six records in their first
        // order.
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i]->setTxtNotes("session " + std::to_string(i));
        ctx->marks().takeTouchedSerials(RecordClass::Session);
    }
}

TEST_F(ListDeltaTest, AChangeTooLargeOrNotFittingTheListIsRefused) {
    list.push_back(session("a"));
    list.push_back(session("b"));
    EXPECT_FALSE(appliedThroughBytes(1));  // two records where one is the most

    const ListDelta change = *makeListDelta(before, list, {}, "sessions", 100);  // 6 records then 8
    // Five records where the delta expects six, so applying is refused.
    SessionList shorter(list.begin(), list.begin() + 5);
    EXPECT_FALSE(applyListDelta(shorter, change, "sessions", ctx));
    ListDelta damaged = change;
    // The list fits, but the records are no archive, so applying fails.
    damaged.records = "not an archive";
    SessionList old(list.begin(), list.begin() + 6);
    EXPECT_FALSE(applyListDelta(old, damaged, "sessions", ctx));
    // The same delta on the right six records succeeds, so the refusals above come from the length
    // and the damage.
    EXPECT_TRUE(applyListDelta(old, change, "sessions", ctx));

    const std::string bytes = encodeListDelta(change);
    // Cuts at the start, just inside and further in: each must fail to decode rather than yield a
    // partial delta.
    for (std::size_t cut : {std::size_t{0}, std::size_t{7}, std::size_t{47}})
        EXPECT_FALSE(decodeListDelta(bytes.substr(0, cut))) << cut;
}

}  // namespace
}  // namespace billable
