// Encoding a list save after save: going on from the older records when only newer ones changed
// must give the very bytes of a whole encoding, and every other change must encode it whole.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/record_list.h"
#include "model/session.h"
#include "platform/log.h"
#include "storage/day_normaliser.h"
#include "storage/list_encoder.h"
#include "storage/settings.h"
#include "support/manual_clock.h"
#include "unit/test_support.h"

namespace billable {
namespace {

// 2025-03-04 09:15:00 UTC.
constexpr Date kNow = 762772500.0;

class ListEncoderTest : public ::testing::Test {
public:
    SessionPtr newSession(int n) {
        SessionPtr s = Session::create(ctx);
        s->setSessionID("S" + std::to_string(n));
        // Repeated names and notes, as real lists have, so that shared texts are met again.
        s->setProjectName("Project " + std::to_string(n % 7));
        s->setClientName("Client " + std::to_string(n % 3));
        s->setStartTime(kNow + 60.0 * n);
        if (n % 4 == 0) s->setTxtNotes("Notes é " + std::to_string(n % 5));
        return s;
    }
    // A list of `count` sessions, as a load leaves it.
    void load(int count) {
        SessionList loaded;
        for (int n = 0; n < count; ++n) loaded.push_back(newSession(n));
        list.assign(std::move(loaded));
    }
    void add() { list.push_back(newSession(static_cast<int>(list.size()) + 1000)); }
    // Encodes the list, checks the bytes against a whole encoding and tells whether the encoder
    // went on from its kept copy.
    bool encodeContinued() {
        const std::string bytes = encoder.encode("sessions", list.items(), ctx->marks()).bytes;
        EXPECT_EQ(bytes, encodeRecordList("sessions", list.items()));
        return encoder.continued();
    }

    std::string dir = test::makeTempDirForCurrentTest();
    MemoryLog log;
    SettingsFile settings{dir + "/hvSettings.plist", log};
    ManualClock clock{kNow};
    DayNormaliser days{settings, clock, log};
    RecordContextPtr ctx = std::make_shared<RecordContext>(log, days);
    RecordList<Session> list{&ctx->marks()};
    ListEncoder encoder;
};

struct ChangeCase {
    const char* name;
    int loaded;
    std::function<void(ListEncoderTest&)> change;
    bool continues;
};

class ListEncoderChangeTest : public ListEncoderTest,
                              public ::testing::WithParamInterface<ChangeCase> {};

const ChangeCase kChanges[] = {
    {"nothing", 40, [](ListEncoderTest&) {}, true},
    {"a_session_added", 40, [](ListEncoderTest& t) { t.add(); }, true},
    {"a_session_of_this_run_stamped", 40,
     [](ListEncoderTest& t) { t.list[t.list.size() - 1]->setEndTime(kNow + 1e6); }, true},
    {"a_loaded_session_given_its_own_value", 40,
     [](ListEncoderTest& t) { t.list[3]->setSessionID("S3"); }, true},
    {"a_loaded_session_changed", 40, [](ListEncoderTest& t) { t.list[3]->setTxtNotes("changed"); },
     false},
    {"the_last_loaded_session_changed", 40,
     [](ListEncoderTest& t) { t.list[39]->setEndTime(kNow); }, false},
    {"a_loaded_session_assigned_over", 40, [](ListEncoderTest& t) { *t.list[2] = *t.list[5]; },
     false},
    // Changes to an older and a newer record before one save: the older one decides.
    {"a_loaded_session_changed_then_one_of_this_run", 40,
     [](ListEncoderTest& t) {
         t.list[3]->setTxtNotes("changed");
         t.list[40]->setEndTime(kNow + 1e6);
     },
     false},
    {"a_session_removed", 40, [](ListEncoderTest& t) { t.list.erase(t.list.size() - 1); }, false},
    // Every record after it moves up one place: a copy kept from before would bring the removed
    // session back and lose the one added next.
    {"a_loaded_session_removed_from_the_middle", 40, [](ListEncoderTest& t) { t.list.erase(20); },
     false},
    {"the_list_replaced", 40, [](ListEncoderTest& t) { t.load(41); }, false},
    // At 1,000 records the references are written with a width chosen up front.
    {"the_list_grown_to_the_width_chosen_up_front", 998, [](ListEncoderTest& t) { t.add(); },
     false},
    {"the_session_just_changed_changed_again", 40,
     [](ListEncoderTest& t) {
         t.list[30]->setTxtNotes("once");
         EXPECT_FALSE(t.encodeContinued());
         t.list[30]->setTxtNotes("twice");
     },
     true},
};

TEST_P(ListEncoderChangeTest, GoesOnOnlyWhenTheOlderRecordsAreUnchanged) {
    const ChangeCase& c = GetParam();
    load(c.loaded);
    EXPECT_FALSE(encodeContinued());  // a loaded list is encoded whole, keeping no copy
    add();
    EXPECT_FALSE(encodeContinued());  // now a copy is kept
    c.change(*this);
    EXPECT_EQ(encodeContinued(), c.continues);
    // And again after it, whichever way it went.
    add();
    encodeContinued();
}

INSTANTIATE_TEST_SUITE_P(Cases, ListEncoderChangeTest, ::testing::ValuesIn(kChanges),
                         [](const auto& test) { return std::string(test.param.name); });

// A long list has its references' width chosen up front, so its beginning goes to the file while
// the rest is encoded: whole or continued, the file is the whole encoding.
TEST_F(ListEncoderTest, ALongListWrittenWhileEncodedIsTheWholeEncoding) {
    const std::string path = dir + "/sessions.hvd";
    const auto save = [&] {
        const IoResult r = writeFileAtomically(path, [&](LeadingBytesSink& sink) {
            return encoder.encode("sessions", list.items(), ctx->marks(), &sink);
        });
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(test::readFile(path), encodeRecordList("sessions", list.items()));
    };
    load(20000);
    save();
    add();
    save();
    add();
    save();
    EXPECT_TRUE(encoder.continued());
}

// Bytes handed over before the references had to be widened are stale: the file is written again
// from its start.
TEST_F(ListEncoderTest, BytesRewrittenAfterTheyWentToTheFileAreWrittenAgain) {
    load(20000);
    const std::string path = dir + "/sessions.hvd";
    bool stale = false;
    std::string expected;
    const IoResult r = writeFileAtomically(path, [&](LeadingBytesSink& sink) {
        KeyedArchiver archiver;
        archiver.reserveRecords(1000);  // too few: two-byte references cannot name them all
        LeadingBytesFeed feed(archiver, &sink);
        const auto never = [](const Session&) { return false; };
        encodeRecords(archiver, list.items(), 0, 1000, never);
        feed.feed();
        encodeRecords(archiver, list.items(), 1000, list.size(), never);
        feed.feed();
        MadeBytes made = feed.finish("sessions");
        stale = made.leadingStale;
        expected = made.bytes;
        return made;
    });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(stale);
    EXPECT_EQ(test::readFile(path), expected);
    KeyedUnarchiver reader(expected);
    EXPECT_EQ(reader.openRootList("sessions"), std::optional<std::size_t>(20000));
}

}  // namespace
}  // namespace billable
