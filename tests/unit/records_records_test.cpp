/*
 * Tests the Client, Project, Session and Profile records: their defaults from `create`, the key
 * order in which they are archived, round trips through a keyed archive, keys missing from an
 * archive, and access by key with conversion and logging. Templated fixture helpers work for any
 * record type that provides `kClassName`, `encodeWithCoder` and `initWithCoder`, wrapping it as
 * the only entry of a list named "list". `archivedKeys` parses the raw property list to check key
 * order independently of the decoder. The last tests check that copying a Session gives it cells
 * of its own, and that a 6000-session file loads exactly like a short one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "format/keyed_archive.h"
#include "format/plist.h"
#include "model/client.h"
#include "model/profile.h"
#include "model/project.h"
#include "model/session.h"
#include "storage/data_files.h"
#include "storage/day_normaliser.h"
#include "storage/settings.h"
#include "support/manual_clock.h"
#include "support/record_setup.h"
#include "support/test_support.h"

namespace billable {
namespace {

// 2024-05-17 15:20:00 UTC.
constexpr Date kNow = 737652000.0;
constexpr Date kDay = 86400.0;
// Midnight UTC of kNow's day, 737596800, which is what day normalisation is expected to produce.
const Date kToday = std::floor(kNow / kDay) * kDay;

class RecordsTest : public ::testing::Test, protected test::RecordSetUp {
protected:
    RecordsTest() : RecordSetUp(kNow) {}
    // UTC makes the normaliser's days match the floor arithmetic behind kToday.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    template <class R>
    std::string archive(const R& record) {
        KeyedArchiver archiver;
        archiver.beginRecord(R::kClassName);
        record.encodeWithCoder(archiver);
        archiver.endRecord();
        return archiver.finish("list");
    }

    template <class R>
    std::shared_ptr<R> readBack(const std::string& bytes) {
        KeyedUnarchiver coder(bytes);
        EXPECT_EQ(coder.openRootList("list"), std::optional<std::size_t>(1));
        EXPECT_EQ(coder.beginRecord(0), R::kClassName);
        return R::initWithCoder(coder, ctx);
    }

    template <class R>
    std::shared_ptr<R> roundTrip(const R& record) {
        return readBack<R>(archive(record));
    }

    // An archive holding one record of class `R` with only the given texts.
    template <class R>
    std::shared_ptr<R> fromTexts(const std::vector<std::pair<std::string, std::string>>& texts) {
        KeyedArchiver archiver;
        archiver.beginRecord(R::kClassName);
        for (const auto& [key, text] : texts) archiver.encodeString(key, text);
        archiver.endRecord();
        return readBack<R>(archiver.finish("list"));
    }
};

// The keys of the first archived record of `className`, in the order they were written.
std::vector<std::string> archivedKeys(const std::string& bytes, std::string_view className) {
    // Returns the keys of the first object whose class is `className` only, and an empty list when
    // there is none.
    const PlistValue root = parsePropertyList(bytes);
    const auto& objects = root.find("$objects")->asArray();
    for (const PlistValue& object : objects) {
        const PlistValue* cls = object.find("$class");
        if (!cls) continue;
        const PlistValue* name = objects.at(cls->asUid()).find("$classname");
        if (!name || name->asString() != className) continue;
        std::vector<std::string> keys;
        for (const auto& entry : object.asDictionary()) {
            if (entry.first != "$class") keys.push_back(entry.first);
        }
        return keys;
    }
    return {};
}

// Kept in archive order; clientID comes last and has no placeholder.
const std::vector<std::string> kClientKeys = {
    "company", "contactName", "email",      "streetAddress", "city",
    "country", "state",       "postalCode", "phoneNumber",   "clientID"};

// The loop runs over the nine placeholders and so skips clientID, which a new client leaves
// absent. Creating a client logs nothing.
TEST_F(RecordsTest, NewClientHasPlaceholdersAndNoIdentifier) {
    auto c = Client::create(ctx);
    const std::vector<std::string> expected = {"New Company", "name",  "email", "street", "city",
                                               "country",     "state", "zip",   "phone"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(c->valueForKey(kClientKeys[i]), Value::text(expected[i])) << kClientKeys[i];
    }
    EXPECT_FALSE(c->clientID());
    EXPECT_TRUE(log.lines().empty());
}

// An empty street and an absent email must stay different after the round trip, as must non-ASCII
// text.
TEST_F(RecordsTest, ClientRoundTripsEveryTextInOrder) {
    auto c = Client::create(ctx);
    c->setCompanyName("Bäckerei Ünal — 東京");
    c->setStreet("");
    c->setEmail(std::nullopt);
    c->setClientID("1804289383");
    const std::string bytes = archive(*c);
    EXPECT_EQ(archivedKeys(bytes, "Client"), kClientKeys);
    auto back = readBack<Client>(bytes);
    for (const std::string& key : kClientKeys) {
        EXPECT_EQ(back->valueForKey(key), c->valueForKey(key)) << key;
    }
    EXPECT_EQ(back->streetAddress(), OptText(""));
    EXPECT_FALSE(back->email());
}

// Keys the archive lacks come back absent, not as the placeholders a new client gets.
TEST_F(RecordsTest, ClientMissingKeysAreAbsentNotDefaults) {
    auto c = fromTexts<Client>({{"contactName", "Ada"}});
    EXPECT_EQ(c->contactName(), OptText("Ada"));
    EXPECT_FALSE(c->company());
    EXPECT_FALSE(c->clientID());
    EXPECT_FALSE(c->phoneNumber());
}

// The number 10115 becomes the text "10115", and an empty Value clears the phone; neither logs
// anything.
TEST_F(RecordsTest, ClientAccessByKey) {
    auto c = Client::create(ctx);
    c->setValueForKey("company", Value::text("Acme"));
    c->setValueForKey("streetAddress", Value::text("1 Main St"));
    c->setValueForKey("postalCode", Value::number(10115));
    c->setValueForKey("phoneNumber", Value());
    EXPECT_EQ(c->company(), OptText("Acme"));
    EXPECT_EQ(c->streetAddress(), OptText("1 Main St"));
    EXPECT_EQ(c->postalCode(), OptText("10115"));
    EXPECT_FALSE(c->phoneNumber());
    EXPECT_TRUE(log.lines().empty());

    // A date has no place in a text field: ignored, with one line.
    c->setValueForKey("city", Value::date(kNow));
    EXPECT_EQ(c->city(), OptText("city"));
    EXPECT_EQ(log.lines().size(), 1u);

    // The key names are "company" and "streetAddress", so "companyName" and "street" are unknown;
    // each access logs one line and changes nothing.
    log.clear();
    EXPECT_TRUE(c->valueForKey("companyName").isNone());
    c->setValueForKey("street", Value::text("x"));
    EXPECT_EQ(c->streetAddress(), OptText("1 Main St"));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "Client: this class is not key value coding-compliant for the key companyName.",
                  "Client: this class is not key value coding-compliant for the key street."}));
}

TEST_F(RecordsTest, SetterKeepsItsOwnCopy) {
    std::string name = "Original";
    auto c = Client::create(ctx);
    c->setCompanyName(name);
    name[0] = 'X';
    EXPECT_EQ(c->company(), OptText("Original"));
}

// Both dates start at kToday, and the log gains two "date format is = 0" lines, one for each date.
TEST_F(RecordsTest, NewProjectStartsAndEndsToday) {
    log.clear();
    auto p = Project::create(ctx);
    EXPECT_EQ(p->projectName(), OptText("New Project"));
    EXPECT_EQ(p->clientName(), OptText("The Client"));
    EXPECT_EQ(p->startDate(), OptDate(kToday));
    EXPECT_EQ(p->endDate(), OptDate(kToday));
    EXPECT_EQ(p->totalTime(), OptText("0"));
    EXPECT_FALSE(p->projectID());
    EXPECT_FALSE(p->clientID());
    EXPECT_EQ(log.count("date format is = 0"), 2);
}

// A client ID left absent stays absent after the round trip.
TEST_F(RecordsTest, ProjectRoundTripNormalisesDatesAgain) {
    auto p = Project::create(ctx);
    p->setProjectName("Dach");
    p->setProjectID("42");
    const std::string bytes = archive(*p);
    EXPECT_EQ(archivedKeys(bytes, "Project"),
              (std::vector<std::string>{"projectName", "clientName", "startDate", "endDate",
                                        "totalTime", "projectID", "clientID"}));
    auto back = readBack<Project>(bytes);
    for (const char* key : {"projectName", "clientName", "startDate", "endDate", "totalTime",
                            "projectID", "clientID"}) {
        EXPECT_EQ(back->valueForKey(key), p->valueForKey(key)) << key;
    }
    EXPECT_FALSE(back->clientID());

    // A date archived with its time of day comes back as its day.
    KeyedArchiver archiver;
    archiver.beginRecord(Project::kClassName);
    archiver.encodeDate("startDate", kNow + 3 * kDay);
    archiver.endRecord();
    auto raw = readBack<Project>(archiver.finish("list"));
    EXPECT_EQ(raw->startDate(), OptDate(kToday + 3 * kDay));
    EXPECT_FALSE(raw->endDate());
    EXPECT_FALSE(raw->totalTime());
    EXPECT_FALSE(raw->projectName());
}

// A date set by key is cut to its day, and a text given for the date is ignored, leaving the date
// as it was.
TEST_F(RecordsTest, ProjectDateByKeyIsNormalised) {
    auto p = Project::create(ctx);
    p->setValueForKey("endDate", Value::date(kNow + 10 * kDay));
    EXPECT_EQ(p->valueForKey("endDate"), Value::date(kToday + 10 * kDay));
    p->setValueForKey("endDate", Value::text("tomorrow"));  // not a date: ignored
    EXPECT_EQ(p->endDate(), OptDate(kToday + 10 * kDay));
}

// A new session's names and notes are empty texts rather than absent; its times, IDs and both
// cells are empty.
TEST_F(RecordsTest, NewSessionDefaults) {
    auto s = Session::create(ctx);
    EXPECT_EQ(s->projectName(), OptText(""));
    EXPECT_EQ(s->clientName(), OptText(""));
    EXPECT_EQ(s->txtNotes(), OptText(""));
    EXPECT_EQ(s->sessionDate(), OptDate(kToday));
    EXPECT_FALSE(s->startTime());
    EXPECT_FALSE(s->endTime());
    EXPECT_FALSE(s->projectIDref());
    EXPECT_FALSE(s->sessionID());
    EXPECT_TRUE(s->startClock().isNone());
    EXPECT_TRUE(s->textNotes().isNone());
}

// Cells and textNotes can be set and read by key but are not archived: only eight keys are
// written, and the record read back has neither value.
TEST_F(RecordsTest, SessionRoundTripLeavesButtonCellsOut) {
    auto s = Session::create(ctx);
    s->setProjectName("Dach");
    s->setStartTime(kNow + 0.25);  // time stamps are kept exactly, not normalised
    s->setTxtNotes("Ziegel\nprüfen");
    s->setSessionID("846930886");
    const auto cell =
        std::make_shared<const ButtonCell>(ButtonCell{"Set", "startClockTimer:", 0, 0});
    s->setValueForKey("startClock", Value::button(cell));
    s->setValueForKey("textNotes", Value::text("anything"));
    EXPECT_EQ(s->valueForKey("startClock"), Value::button(cell));
    EXPECT_EQ(s->valueForKey("textNotes"), Value::text("anything"));

    const std::string bytes = archive(*s);
    EXPECT_EQ(archivedKeys(bytes, "Session"),
              (std::vector<std::string>{"projectName", "clientName", "sessionDate", "startTime",
                                        "endTime", "txtNotes", "projectIDref", "sessionID"}));
    auto back = readBack<Session>(bytes);
    for (const char* key : {"projectName", "clientName", "sessionDate", "startTime", "endTime",
                            "txtNotes", "projectIDref", "sessionID"}) {
        EXPECT_EQ(back->valueForKey(key), s->valueForKey(key)) << key;
    }
    EXPECT_EQ(back->startTime(), OptDate(kNow + 0.25));
    EXPECT_FALSE(back->endTime());
    EXPECT_TRUE(back->startClock().isNone());
    EXPECT_TRUE(back->textNotes().isNone());
}

TEST_F(RecordsTest, SessionMissingNamesAreAbsentNotEmpty) {
    auto s = fromTexts<Session>({{"sessionID", "5"}});
    EXPECT_FALSE(s->projectName());
    // An absent name is not equal to an empty one.
    EXPECT_NE(s->projectName(), OptText(""));
    EXPECT_FALSE(s->sessionDate());
    EXPECT_EQ(s->sessionID(), OptText("5"));
    // Every key the archive lacks, the notes included (a new session's "" is not applied).
    for (const char* key : {"projectName", "clientName", "sessionDate", "startTime", "endTime",
                            "txtNotes", "projectIDref"})
        EXPECT_TRUE(s->valueForKey(key).isNone()) << key;
}

// The session date is normalised to its day, while the end time keeps its exact value. Reading an
// unknown key logs one "Session: " line.
TEST_F(RecordsTest, SessionAccessByKey) {
    auto s = Session::create(ctx);
    s->setValueForKey("sessionDate", Value::date(kNow - kDay));
    EXPECT_EQ(s->sessionDate(), OptDate(kToday - kDay));
    s->setValueForKey("endTime", Value::date(kNow));
    EXPECT_EQ(s->endTime(), OptDate(kNow));
    s->setValueForKey("txtNotes", Value::text("n"));
    EXPECT_EQ(s->valueForKey("txtNotes"), Value::text("n"));
    log.clear();
    EXPECT_TRUE(s->valueForKey("notes").isNone());
    EXPECT_EQ(log.countPrefix("Session: "), 1);
}

// The copy keeps the textNotes value from the moment it was made, and a later change on the
// original does not reach it; assignment then takes the original's current value.
TEST_F(RecordsTest, ACopiedSessionHasButtonCellsOfItsOwn) {
    auto s = Session::create(ctx);
    s->setProjectName("Dach");
    s->setValueForKey("textNotes", Value::text("first"));
    Session copy(*s);
    s->setValueForKey("textNotes", Value::text("second"));
    EXPECT_EQ(copy.projectName(), OptText("Dach"));
    EXPECT_EQ(copy.textNotes(), Value::text("first"));
    EXPECT_TRUE(copy.startClock().isNone());
    copy = *s;
    EXPECT_EQ(copy.textNotes(), Value::text("second"));
}

// A list long enough to be read ahead on a second thread and made in blocks comes back exactly,
// every session date normalised again with its log line.
TEST_F(RecordsTest, ALongSessionListLoadsLikeAShortOne) {
    // Each field varies with `i`: every seventh project name is absent, every fifth client name is
    // non-ASCII, dates spread over 300 days, two in three sessions get a start time with a quarter
    // second, every fourth gets an end time, and notes run from 0 to 89 characters.
    SessionList written;
    for (int i = 0; i < 6000; ++i) {
        auto s = Session::create(ctx);
        s->setProjectName(i % 7 == 0 ? OptText() : OptText("Projekt " + std::to_string(i % 40)));
        s->setClientName(i % 5 == 0 ? "Müller & Söhne" : "Client " + std::to_string(i % 13));
        s->setSessionDate(kNow - kDay * (i % 300));
        if (i % 3 != 0) s->setStartTime(kNow - kDay * (i % 300) + 3600.25 * (i % 9));
        if (i % 4 == 1) s->setEndTime(kNow + i);
        s->setTxtNotes(std::string(static_cast<std::size_t>(i % 90), 'n'));
        s->setSessionID(std::to_string(100000 + i));
        written.push_back(s);
    }
    const std::string path = dir + "/sessions.hvd";
    test::writeFile(path, encodeRecordList<Session>("sessions", written));
    log.clear();
    SessionList loaded;
    const LoadResult r = loadRecordList<Session>(path, "sessions", ctx, log, kNow, loaded);
    // ASSERT stops the test at the first failure, with the load message or the failing index and
    // key.
    ASSERT_EQ(r.status, LoadResult::Status::Loaded) << r.message;
    ASSERT_EQ(loaded.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        for (const char* key : {"projectName", "clientName", "sessionDate", "startTime", "endTime",
                                "txtNotes", "projectIDref", "sessionID"}) {
            ASSERT_EQ(loaded[i]->valueForKey(key), written[i]->valueForKey(key)) << i << key;
        }
    }
    // Exactly one log line per session, one for each session date; start and end times add no
    // lines.
    EXPECT_EQ(log.count("date format is = 0"), 6000);
    EXPECT_EQ(log.lines().size(), 6000u);
}

// Every profile field of a new profile is an empty text. The archive writes the fields in the
// order of `keys`, while a record decoded from a partial archive leaves the missing fields absent.
TEST_F(RecordsTest, ProfileDefaultsRoundTripAndMissingKeys) {
    const std::vector<std::string> keys = {"profileName",  "profileAddress", "profileCity",
                                           "profileState", "profileZip",     "profilePhone",
                                           "profileEmail", "profileContact"};
    auto p = Profile::create(ctx);
    for (const std::string& key : keys) EXPECT_EQ(p->valueForKey(key), Value::text("")) << key;

    p->setProfileName("Ünal Bau GmbH");
    p->setProfileZip("10115");
    p->setValueForKey("profileEmail", Value::text("a@b.example"));
    const std::string bytes = archive(*p);
    EXPECT_EQ(archivedKeys(bytes, "Profile"), keys);
    auto back = readBack<Profile>(bytes);
    for (const std::string& key : keys) {
        EXPECT_EQ(back->valueForKey(key), p->valueForKey(key)) << key;
    }

    auto partial = fromTexts<Profile>({{"profileName", "Ada"}});
    EXPECT_EQ(partial->profileName(), OptText("Ada"));
    EXPECT_FALSE(partial->profileCity());
    EXPECT_FALSE(partial->profileContact());
}

}  // namespace
}  // namespace billable
