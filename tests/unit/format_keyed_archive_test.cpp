/*
 * Tests that records written by KeyedArchiver come back unchanged through KeyedUnarchiver, both
 * from the binary property list it writes and from that list converted to XML. A keyed archive is
 * a top dictionary whose `$objects` array holds every value, with UIDs indexing into it and UID 0
 * naming the `$null` entry. The writer's layout is checked by parsing its output with
 * parsePropertyList. Hand-built archives cover forms other archivers write, and a table of broken
 * archives must each be refused with an ArchiveError. Reading always goes openRootList, then
 * beginRecord(i), then decode calls by key.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "format/keyed_archive.h"
#include "format/plist.h"

namespace billable {
namespace {

using Dict = PlistValue::Dictionary;
using Array = PlistValue::Array;

// Each field is optional, so "absent" and "empty" stay distinct; the defaulted equality lets a
// whole vector of notes be compared in one EXPECT_EQ.
struct Note {
    OptText title;
    OptDate when;
    OptText notes;
    bool operator==(const Note&) const = default;
};

std::string archiveNotes(const std::vector<Note>& notes) {
    KeyedArchiver archiver;
    for (const Note& n : notes) {
        archiver.beginRecord("Note");
        archiver.encodeString("title", n.title);
        archiver.encodeDate("when", n.when);
        archiver.encodeString("notes", n.notes);
        archiver.endRecord();
    }
    return archiver.finish("items");
}

// When openRootList finds no list, the `count &&` guard makes the loop run zero times and an empty
// vector is returned. Any ArchiveError from the decode calls passes straight out, which the
// broken-archive tests rely on.
std::vector<Note> readNotes(std::string_view bytes) {
    KeyedUnarchiver coder(bytes);
    std::vector<Note> notes;
    const std::optional<std::size_t> count = coder.openRootList("items");
    for (std::size_t i = 0; count && i < *count; ++i) {
        EXPECT_EQ(coder.beginRecord(i), "Note");
        Note n;
        n.title = coder.decodeString("title");
        n.when = coder.decodeDate("when");
        n.notes = coder.decodeString("notes");
        notes.push_back(n);
    }
    return notes;
}

const std::vector<Note> kNotes = {
    {"Design review", 787104000.5, "shared"},
    {"", std::nullopt, std::nullopt},
    {"Société Générale – Zürich \xF0\x9F\x98\x80", 787104000.5, "shared"},
    {std::nullopt, -3600.25, std::string(300, 'n')},
};

TEST(KeyedArchiveTest, RecordsRoundTripFromBinaryAndXml) {
    const std::string bytes = archiveNotes(kNotes);
    EXPECT_EQ(bytes.substr(0, 8), "bplist00");
    EXPECT_EQ(readNotes(bytes), kNotes);
    EXPECT_EQ(readNotes(writeXmlPropertyList(parsePropertyList(bytes))), kNotes);
    EXPECT_TRUE(readNotes(archiveNotes({})).empty());
}

// Long lists pick their reference width from the record count up front; a list with more
// objects than that width can name is widened at the end.
TEST(KeyedArchiveTest, LongListsRoundTripWhicheverReferenceWidthTheyNeed) {
    // expectedWidth is the object reference size in bytes that the binary trailer must record for
    // that shape of list.
    struct Case {
        int textsPerRecord;
        int expectedWidth;
    };
    // With one text per record the object count stays within what two bytes can name. With 40
    // texts per record it outgrows that, and the width reserved up front must be widened to three.
    for (const Case c : {Case{1, 2}, Case{40, 3}}) {
        KeyedArchiver archiver;
        archiver.reserveRecords(1000);
        for (int r = 0; r < 1000; ++r) {
            archiver.beginRecord("Wide");
            for (int t = 0; t < c.textsPerRecord; ++t) {
                archiver.encodeString("k" + std::to_string(t),
                                      std::to_string(r) + "/" + std::to_string(t));
            }
            archiver.encodeDate("when", r * 60.0);
            archiver.endRecord();
        }
        const std::string bytes = archiver.finish("items");
        // A binary property list ends in a 32-byte trailer whose byte 7 is the object reference
        // size. That byte sits 25 bytes before the end of the file.
        EXPECT_EQ(static_cast<int>(bytes[bytes.size() - 25]), c.expectedWidth);
        KeyedUnarchiver coder(bytes);
        ASSERT_EQ(coder.openRootList("items"), std::optional<std::size_t>(1000));
        // The step of 111 visits 0, 111, …, 999, so the last record is among those checked.
        // Reading only the last text key checks the far end of each wide record.
        for (std::size_t r = 0; r < 1000; r += 111) {
            ASSERT_EQ(coder.beginRecord(r), "Wide");
            const int last = c.textsPerRecord - 1;
            EXPECT_EQ(coder.decodeString("k" + std::to_string(last)),
                      std::to_string(r) + "/" + std::to_string(last));
            // Multiples of 60 up to 59940 are exact doubles, so exact equality is sound here.
            EXPECT_EQ(coder.decodeDate("when"), r * 60.0);
        }
    }
}

// Resolves a UID to its `$objects` entry. at() throws rather than reading past the array when a
// UID is out of range.
const PlistValue& entry(const PlistValue& archive, const PlistValue& uid) {
    return archive.find("$objects")->asArray().at(uid.asUid());
}

// Follows an object's `$class` UID to its class entry and returns the `$classes` chain, most
// specific first. It also checks that `$classname` matches the first name in that chain.
std::vector<std::string> classChain(const PlistValue& archive, const PlistValue& object) {
    std::vector<std::string> names;
    const PlistValue& cls = entry(archive, *object.find("$class"));
    for (const PlistValue& n : cls.find("$classes")->asArray()) names.push_back(n.asString());
    EXPECT_EQ(cls.find("$classname")->asString(), names.front());
    return names;
}

// Checks the layout that lets other keyed-archive readers open the file. The root is a mutable
// dictionary whose parallel NS.keys and NS.objects arrays map "items" to a mutable array of record
// UIDs.
TEST(KeyedArchiveTest, WritesTheKeyedArchiveLayout) {
    const PlistValue archive = parsePropertyList(archiveNotes(kNotes));
    EXPECT_EQ(archive.find("$archiver")->asString(), "NSKeyedArchiver");
    EXPECT_EQ(archive.find("$version")->asInteger().value, 100000);
    EXPECT_EQ(archive.find("$top")->find("root")->asUid(), 1u);
    const Array& objects = archive.find("$objects")->asArray();
    EXPECT_EQ(objects.at(0).asString(), "$null");

    const PlistValue& root = objects.at(1);
    EXPECT_EQ(classChain(archive, root),
              (std::vector<std::string>{"NSMutableDictionary", "NSDictionary", "NSObject"}));
    ASSERT_EQ(root.find("NS.keys")->asArray().size(), 1u);
    EXPECT_EQ(entry(archive, root.find("NS.keys")->asArray()[0]).asString(), "items");
    const PlistValue& list = entry(archive, root.find("NS.objects")->asArray().at(0));
    EXPECT_EQ(classChain(archive, list),
              (std::vector<std::string>{"NSMutableArray", "NSArray", "NSObject"}));
    const Array& records = list.find("NS.objects")->asArray();
    ASSERT_EQ(records.size(), kNotes.size());

    const PlistValue& first = entry(archive, records[0]);
    std::vector<std::string> keys;
    // Dictionaries keep insertion order, so the keys come out in the order they were encoded, with
    // `$class` appended last by endRecord.
    for (const auto& [k, v] : first.asDictionary()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"title", "when", "notes", "$class"}));
    EXPECT_EQ(classChain(archive, first), (std::vector<std::string>{"Note", "NSObject"}));
    const PlistValue& date = entry(archive, *first.find("when"));
    EXPECT_EQ(date.find("NS.time")->asReal(), 787104000.5);
    EXPECT_EQ(classChain(archive, date), (std::vector<std::string>{"NSDate", "NSObject"}));

    const PlistValue& second = entry(archive, records[1]);
    EXPECT_EQ(second.find("when")->asUid(), 0u);                      // absent
    EXPECT_EQ(second.find("notes")->asUid(), 0u);                     // absent
    EXPECT_EQ(entry(archive, *second.find("title")).asString(), "");  // empty is not absent

    // Equal texts and equal dates are written once and shared.
    const PlistValue& third = entry(archive, records[2]);
    // The first and third notes both hold "shared" and 787104000.5. Equal UIDs show that each
    // value was stored as one object.
    EXPECT_EQ(third.find("notes")->asUid(), first.find("notes")->asUid());
    EXPECT_EQ(third.find("when")->asUid(), first.find("when")->asUid());
}

// A keyed archive put together by hand, as other archivers may write one.
struct HandArchive {
    // Entry 0 is `$null` from the start, so the first add returns UID 1, matching the default
    // rootUid.
    Array objects{PlistValue::string("$null")};
    std::uint64_t rootUid = 1;
    std::string archiver = "NSKeyedArchiver";

    // Returns the new entry's index, which is also its UID.
    std::uint64_t add(PlistValue v) {
        objects.push_back(std::move(v));
        return objects.size() - 1;
    }
    // Adds a new class entry on every call, with a two-name chain ending in NSObject; class
    // entries are never reused between calls.
    std::uint64_t cls(const std::string& name) {
        return add(PlistValue::dictionary(
            Dict{{"$classes",
                  PlistValue::array({PlistValue::string(name), PlistValue::string("NSObject")})},
                 {"$classname", PlistValue::string(name)}}));
    }
    // archiver and rootUid are read here, so tests can change them before serialising to break the
    // `$archiver` check or the root reference.
    PlistValue tree() const {
        return PlistValue::dictionary(
            Dict{{"$version", PlistValue::integer(100000)},
                 {"$archiver", PlistValue::string(archiver)},
                 {"$top", PlistValue::dictionary(Dict{{"root", PlistValue::uid(rootUid)}})},
                 {"$objects", PlistValue::array(objects)}});
    }
    Dict& dictAt(std::uint64_t uid) { return objects.at(uid).asDictionary(); }
    // Used both to replace an existing key (title, when, notes) and to add a new one (rate,
    // count).
    void setField(std::uint64_t record, const std::string& key, PlistValue v) {
        objects.at(record).set(key, std::move(v));
    }
};

// The usual shape: root NSDictionary {"items": NSArray [one Note]}.
struct SampleArchive {
    HandArchive a;
    std::uint64_t root, list, record, title, when;

    // The root and list are added as empty placeholders so their UIDs exist before the objects
    // that refer to them; they are filled in at the end. The resulting key order matters, since
    // tests reach fields by position. For the root, [1] is NS.objects and [2] is `$class`. For the
    // list, [0] is NS.objects. For the date, [0] is NS.time and [1] is `$class`. For the record,
    // keys run title, when, notes, then `$class` last.
    SampleArchive() {
        root = a.add(PlistValue::dictionary());
        const std::uint64_t key = a.add(PlistValue::string("items"));
        list = a.add(PlistValue::dictionary());
        title = a.add(PlistValue::string("Plain title"));
        // The class entry is added before the date itself, because add's argument is fully built
        // before add runs. The date therefore takes the UID after NSDate's class.
        when = a.add(PlistValue::dictionary(Dict{{"NS.time", PlistValue::real(1000.5)},
                                                 {"$class", PlistValue::uid(a.cls("NSDate"))}}));
        record = a.add(PlistValue::dictionary(Dict{{"title", PlistValue::uid(title)},
                                                   {"when", PlistValue::uid(when)},
                                                   {"notes", PlistValue::uid(0)},
                                                   {"$class", PlistValue::uid(a.cls("Note"))}}));
        a.objects[root] =
            PlistValue::dictionary(Dict{{"NS.keys", PlistValue::array({PlistValue::uid(key)})},
                                        {"NS.objects", PlistValue::array({PlistValue::uid(list)})},
                                        {"$class", PlistValue::uid(a.cls("NSDictionary"))}});
        a.objects[list] = PlistValue::dictionary(
            Dict{{"NS.objects", PlistValue::array({PlistValue::uid(record)})},
                 {"$class", PlistValue::uid(a.cls("NSArray"))}});
    }
    std::string binary() const { return writeBinaryPropertyList(a.tree()); }
    std::string xml() const { return writeXmlPropertyList(a.tree()); }
};

// Each variant changes a fresh sample and must read as one note, from both binary and XML.
TEST(KeyedArchiveTest, ReadsTheFormsOtherArchiversWrite) {
    struct Variant {
        const char* name;
        std::function<void(SampleArchive&)> change;
        Note expected;
    };
    const std::vector<Variant> variants = {
        {"NSDictionary, NSArray, plain texts",
         [](SampleArchive&) {},
         {"Plain title", 1000.5, std::nullopt}},
        {"NSString object",
         [](SampleArchive& s) {
             s.a.objects[s.title] =
                 PlistValue::dictionary(Dict{{"NS.string", PlistValue::string("Boxed")},
                                             {"$class", PlistValue::uid(s.a.cls("NSString"))}});
         },
         {"Boxed", 1000.5, std::nullopt}},
        {"NSMutableString object",
         [](SampleArchive& s) {
             s.a.objects[s.title] = PlistValue::dictionary(
                 Dict{{"NS.string", PlistValue::string("Mutable")},
                      {"$class", PlistValue::uid(s.a.cls("NSMutableString"))}});
         },
         {"Mutable", 1000.5, std::nullopt}},
        {"native date",
         [](SampleArchive& s) { s.a.objects[s.when] = PlistValue::date(2000.0); },
         {"Plain title", 2000.0, std::nullopt}},
        {"integer NS.time",
         [](SampleArchive& s) { s.a.dictAt(s.when)[0].second = PlistValue::integer(42); },
         {"Plain title", 42.0, std::nullopt}},
        {"shared text",
         [](SampleArchive& s) { s.a.setField(s.record, "notes", PlistValue::uid(s.title)); },
         {"Plain title", 1000.5, "Plain title"}},
        {"key missing",
         [](SampleArchive& s) { s.a.dictAt(s.record).erase(s.a.dictAt(s.record).begin()); },
         {std::nullopt, 1000.5, std::nullopt}},
        {"keys in another order",
         [](SampleArchive& s) { std::swap(s.a.dictAt(s.record)[0], s.a.dictAt(s.record)[2]); },
         {"Plain title", 1000.5, std::nullopt}},
    };
    for (const Variant& v : variants) {
        SampleArchive sample;
        v.change(sample);
        // The change is applied once, and the same tree is then written in both encodings.
        for (const std::string& bytes : {sample.binary(), sample.xml()}) {
            std::vector<Note> notes;
            ASSERT_NO_THROW(notes = readNotes(bytes)) << v.name;
            ASSERT_EQ(notes.size(), 1u) << v.name;
            EXPECT_EQ(notes[0], v.expected) << v.name;
        }
    }
}

// The list names the same record UID twice, and each reference still counts as a record of its
// own.
TEST(KeyedArchiveTest, SharedRecordReferencesReadAsTwoRecords) {
    SampleArchive s;
    s.a.dictAt(s.list)[0].second =
        PlistValue::array({PlistValue::uid(s.record), PlistValue::uid(s.record)});
    EXPECT_EQ(readNotes(s.binary()).size(), 2u);
}

// A text that many records refer to is made once and shared by all of them, so a file that
// refers to one large text very often reads in the memory of one copy.
TEST(KeyedArchiveTest, ATextManyRecordsReferToIsMadeOnce) {
    SampleArchive s;
    // A 1 MiB title, referred to by 300 list entries that all point at one record.
    s.a.objects[s.title] = PlistValue::string(std::string(1 << 20, 'x'));
    s.a.dictAt(s.list)[0].second = PlistValue::array(Array(300, PlistValue::uid(s.record)));
    for (const std::string& bytes : {s.binary(), s.xml()}) {
        KeyedUnarchiver coder(bytes);
        ASSERT_EQ(coder.openRootList("items"), std::optional<std::size_t>(300));
        std::vector<OptText> titles;
        for (std::size_t i = 0; i < 300; ++i) {
            coder.beginRecord(i);
            titles.push_back(coder.decodeString("title"));
        }
        ASSERT_TRUE(titles[0].has_value());
        EXPECT_EQ(titles[0]->size(), std::size_t{1} << 20);
        // sharesWith checks that every decoded title uses the first one's storage, so 300 reads
        // cost one copy of the text.
        for (const OptText& title : titles) EXPECT_TRUE(title->sharesWith(*titles[0]));
    }
}

// Another archiver may store an amount as a number, inline or as an object of its own.
TEST(KeyedArchiveTest, NumbersReadWhereTheyStandAndOnlyThere) {
    SampleArchive s;
    // "rate" is a real stored inline in the record, while "count" is a UID to an integer object.
    // Both forms must decode as numbers.
    s.a.setField(s.record, "rate", PlistValue::real(12.5));
    s.a.setField(s.record, "count", PlistValue::uid(s.a.add(PlistValue::integer(-3))));
    for (const std::string& bytes : {s.binary(), s.xml()}) {
        KeyedUnarchiver coder(bytes);
        ASSERT_TRUE(coder.openRootList("items"));
        coder.beginRecord(0);
        EXPECT_EQ(coder.decodeNumber("rate"), std::optional<double>(12.5));
        EXPECT_EQ(coder.decodeNumber("count"), std::optional<double>(-3.0));
        EXPECT_FALSE(coder.decodeNumber("title"));    // a text
        EXPECT_FALSE(coder.decodeNumber("notes"));    // the null reference
        EXPECT_FALSE(coder.decodeNumber("missing"));  // no such key
        // The earlier failed decodeNumber on "title" does not disturb reading the same key as a
        // text.
        EXPECT_EQ(coder.decodeString("title"), "Plain title");
    }
}

// An unpaired surrogate, which UTF-8 cannot hold, reads as U+FFFD and is counted; a pair reads as
// its character.
TEST(KeyedArchiveTest, UnpairedSurrogatesReadAsReplacementCharacters) {
    SampleArchive s;
    // The title is "a" followed by U+1F600, five UTF-8 bytes.
    s.a.objects[s.title] = PlistValue::string(std::string("a\xF0\x9F\x98\x80", 5));
    std::string bytes = s.binary();
    // The writer stores that text as UTF-16 (a, U+1F600); put lone surrogates around the pair.
    const std::string pair = std::string("\x00\x61\xD8\x3D\xDE\x00", 6);
    const std::size_t at = bytes.find(pair);
    ASSERT_NE(at, std::string::npos);
    // Replacing 00 61 with DC00 leaves a low surrogate with no high one before it, ahead of the
    // intact pair.
    bytes.replace(at, pair.size(), std::string("\xDC\x00\xD8\x3D\xDE\x00", 6));
    KeyedUnarchiver coder(bytes);
    ASSERT_TRUE(coder.openRootList("items"));
    coder.beginRecord(0);
    // EF BF BD is U+FFFD in UTF-8, followed by the emoji decoded from the pair.
    EXPECT_EQ(coder.decodeString("title"), "\xEF\xBF\xBD\xF0\x9F\x98\x80");
    EXPECT_EQ(coder.replacedCharacters(), 1u);
}

// Three ways to reach no list: a root key that is not present, a root whose NS.objects entry is
// UID 0, and a top root UID of 0.
TEST(KeyedArchiveTest, AMissingRootKeyOrAbsentListReadsAsNoList) {
    EXPECT_FALSE(KeyedUnarchiver(archiveNotes(kNotes)).openRootList("other").has_value());
    SampleArchive absentList;
    // Index 1 of the sample root is NS.objects, so its only value becomes the null reference.
    absentList.a.dictAt(absentList.root)[1].second = PlistValue::array({PlistValue::uid(0)});
    EXPECT_FALSE(KeyedUnarchiver(absentList.binary()).openRootList("items").has_value());
    SampleArchive absentRoot;
    absentRoot.a.rootUid = 0;
    EXPECT_FALSE(KeyedUnarchiver(absentRoot.binary()).openRootList("items").has_value());
}

// One row of the broken-archive table: a label, a change to the sample, and text the error message
// must contain.
struct BrokenArchive {
    const char* name;
    std::function<void(SampleArchive&)> change;
    const char* messagePart;
};

// Lets gtest print a parameter by its label instead of its raw bytes.
void PrintTo(const BrokenArchive& b, std::ostream* os) {
    *os << b.name;
}

class BrokenKeyedArchiveTest : public testing::TestWithParam<BrokenArchive> {};

// Only ArchiveError is caught, so any other exception escapes and fails the test. A read that
// returns normally hits FAIL.
TEST_P(BrokenKeyedArchiveTest, IsRefusedWithAMessage) {
    SampleArchive sample;
    GetParam().change(sample);
    for (const std::string& bytes : {sample.binary(), sample.xml()}) {
        try {
            readNotes(bytes);
            FAIL() << "accepted";
        } catch (const ArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos)
                << e.what();
        }
    }
}

// Shorthand for the table's lambdas, which reach fields by position as laid out in SampleArchive's
// constructor.
PlistValue::Dictionary& dict(SampleArchive& s, std::uint64_t uid) {
    return s.a.dictAt(uid);
}

// Each change breaks the otherwise valid sample in one way. messagePart is matched as a substring
// of what(), so a reworded message must still contain it.
const BrokenArchive kBrokenArchives[] = {
    {"not a keyed archive", [](SampleArchive& s) { s.a.archiver = "SomethingElse"; },
     "not a keyed archive"},
    {"root is a text", [](SampleArchive& s) { s.a.objects[s.root] = PlistValue::string("root"); },
     "not a dictionary"},
    {"root of an unknown class",
     [](SampleArchive& s) { dict(s, s.root)[2].second = PlistValue::uid(s.a.cls("NSURL")); },
     "NSURL"},
    {"root uid out of range", [](SampleArchive& s) { s.a.rootUid = 999; }, "holds only"},
    // A reference equal to the number of objects names the first entry past the end.
    {"root uid one past the last object",
     [](SampleArchive& s) { s.a.rootUid = s.a.objects.size(); }, "holds only"},
    {"record uid one past the last object",
     [](SampleArchive& s) {
         // objects.size() is one past the last index, the smallest UID that is out of range.
         dict(s, s.list)[0].second = PlistValue::array({PlistValue::uid(s.a.objects.size())});
     },
     "holds only"},
    {"class uid one past the last object",
     [](SampleArchive& s) {
         // back() is `$class`, the last key of the sample record.
         dict(s, s.record).back().second = PlistValue::uid(s.a.objects.size());
     },
     "holds only"},
    {"field uid one past the last object",
     [](SampleArchive& s) { s.a.setField(s.record, "title", PlistValue::uid(s.a.objects.size())); },
     "holds only"},
    {"root contains itself",
     [](SampleArchive& s) {
         // The root's NS.objects now names the root itself, a dictionary that is not an array
         // class, so it is refused as "not a list".
         dict(s, s.root)[1].second = PlistValue::array({PlistValue::uid(s.root)});
     },
     "not a list"},
    {"keys and values differ in number",
     [](SampleArchive& s) { dict(s, s.root)[1].second = PlistValue::array(); }, "numbers of keys"},
    {"list of an unknown class",
     [](SampleArchive& s) { dict(s, s.list)[1].second = PlistValue::uid(s.a.cls("NSSet")); },
     "not a list"},
    {"record is a text", [](SampleArchive& s) { s.a.objects[s.record] = PlistValue::string("x"); },
     "not a record"},
    {"record is a null reference",
     [](SampleArchive& s) { dict(s, s.list)[0].second = PlistValue::array({PlistValue::uid(0)}); },
     "null"},
    {"record uid out of range",
     [](SampleArchive& s) {
         // 12345 is far beyond the eleven objects of the sample archive.
         dict(s, s.list)[0].second = PlistValue::array({PlistValue::uid(12345)});
     },
     "holds only"},
    {"record without class", [](SampleArchive& s) { dict(s, s.record).pop_back(); }, "no class"},
    {"class uid out of range",
     [](SampleArchive& s) { dict(s, s.record).back().second = PlistValue::uid(777); },
     "holds only"},
    {"class without name",
     [](SampleArchive& s) { dict(s, s.record).back().second = PlistValue::uid(s.title); },
     "$classname"},
    {"field uid out of range",
     [](SampleArchive& s) { s.a.setField(s.record, "title", PlistValue::uid(4096)); },
     "holds only"},
    {"field refers to its own record",
     [](SampleArchive& s) { s.a.setField(s.record, "title", PlistValue::uid(s.record)); },
     "Note, not a text"},
    {"date where a text belongs",
     [](SampleArchive& s) { s.a.setField(s.record, "title", PlistValue::uid(s.when)); },
     "not a text"},
    {"text where a date belongs",
     [](SampleArchive& s) { s.a.setField(s.record, "when", PlistValue::uid(s.title)); },
     "not a date"},
    {"number where a text belongs",
     [](SampleArchive& s) { s.a.setField(s.record, "title", PlistValue::integer(7)); },
     "not a text"},
    {"value of an unknown class",
     [](SampleArchive& s) { dict(s, s.when)[1].second = PlistValue::uid(s.a.cls("NSURL")); },
     "NSURL"},
    {"date whose time is a text",
     [](SampleArchive& s) { dict(s, s.when)[0].second = PlistValue::string("noon"); }, "NS.time"},
    {"date that is not finite",
     [](SampleArchive& s) { dict(s, s.when)[0].second = PlistValue::real(std::nan("")); },
     "finite"},
    {"string object without its text",
     [](SampleArchive& s) {
         // A string object with a `$class` but no NS.string key.
         s.a.objects[s.title] =
             PlistValue::dictionary(Dict{{"$class", PlistValue::uid(s.a.cls("NSString"))}});
     },
     "NS.string"},
};

// gtest parameter names may hold only letters, digits and underscores, so every other character of
// the label becomes '_'; "root is a text", for example, becomes root_is_a_text.
INSTANTIATE_TEST_SUITE_P(Table, BrokenKeyedArchiveTest, testing::ValuesIn(kBrokenArchives),
                         [](const testing::TestParamInfo<BrokenArchive>& instance) {
                             std::string name;
                             for (const char c : std::string(instance.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Long lists are scanned ahead on a second thread, the reader scanning whatever it reaches first
// itself; a record asked for out of order is scanned by the reader alone. Whichever way a record
// is read, its values and its faults come out the same.
std::vector<Note> readNotesBackwards(std::string_view bytes) {
    // Reads records from last to first. With a vector sized up front, each note lands at its own
    // index.
    KeyedUnarchiver coder(bytes);
    const std::optional<std::size_t> count = coder.openRootList("items");
    std::vector<Note> notes(count.value_or(0));
    // `i-- > 0` visits size-1 down to 0 and, for an empty list, stops without wrapping around.
    for (std::size_t i = notes.size(); i-- > 0;) {
        EXPECT_EQ(coder.beginRecord(i), "Note");
        notes[i].title = coder.decodeString("title");
        notes[i].when = coder.decodeDate("when");
        notes[i].notes = coder.decodeString("notes");
    }
    return notes;
}

// Puts `count` records of six shapes, each with objects of its own, before the sample's own
// record (so that changes to that record, its title or its date touch only the last one), and
// returns what they hold.
std::vector<Note> prependVariedRecords(SampleArchive& s, std::size_t count) {
    // The three class entries are made once and shared by every prepended record.
    HandArchive& a = s.a;
    const std::uint64_t noteClass = a.cls("Note");
    const std::uint64_t dateClass = a.cls("NSDate");
    const std::uint64_t stringClass = a.cls("NSString");
    const auto uid = [](std::uint64_t u) { return PlistValue::uid(u); };
    Array records;
    std::vector<Note> notes;
    for (std::size_t i = 0; i < count; ++i) {
        std::string title = "Note " + std::to_string(i);
        // XML dates hold only whole seconds, so fractional times would not survive the native-date
        // case when read from XML.
        const double when = 1000.0 + static_cast<double>(i);  // XML keeps whole seconds
        // A title and a date object are added on each pass even where the chosen case replaces
        // them or leaves them unused.
        std::uint64_t titleUid = a.add(PlistValue::string(title));
        std::uint64_t whenUid = a.add(PlistValue::dictionary(
            Dict{{"NS.time", PlistValue::real(when)}, {"$class", uid(dateClass)}}));
        Note note{title, when, std::nullopt};
        Dict record;
        // Each record's shape is set by i % 6. A remainder of 0 gives the plain shape; 1 to 5 give
        // the variants labelled below.
        switch (i % 6) {
            case 1:  // the title in a string object
                titleUid = a.add(PlistValue::dictionary(
                    Dict{{"NS.string", PlistValue::string(title)}, {"$class", uid(stringClass)}}));
                break;
            case 2:  // a native date
                whenUid = a.add(PlistValue::date(when));
                break;
            case 3:  // a text that is not ASCII
                title = "Zürich " + std::to_string(i);
                note.title = title;
                // The title object already added is overwritten in place, so the record's UID to
                // it stays valid.
                a.objects[titleUid] = PlistValue::string(title);
                break;
            case 4:  // the keys in another order, one text shared
                // `$class` comes first and the title UID also serves as notes, so the expected
                // note gets the same text for both.
                record = Dict{{"$class", uid(noteClass)},
                              {"notes", uid(titleUid)},
                              {"when", uid(whenUid)},
                              {"title", uid(titleUid)}};
                note.notes = title;
                break;
            case 5:  // absent values
                // No notes key at all, and UID 0 for title and when, so every field reads as
                // absent.
                record = Dict{{"title", uid(0)}, {"when", uid(0)}, {"$class", uid(noteClass)}};
                note = Note{};
                break;
            default:
                break;
        }
        if (record.empty()) {
            record = Dict{{"title", uid(titleUid)},
                          {"when", uid(whenUid)},
                          {"notes", uid(0)},
                          {"$class", uid(noteClass)}};
        }
        records.push_back(uid(a.add(PlistValue::dictionary(std::move(record)))));
        notes.push_back(note);
    }
    // The sample's own record comes last, at index count, so table changes to it fail only at the
    // end of a long list.
    records.push_back(uid(s.record));
    a.dictAt(s.list)[0].second = PlistValue::array(std::move(records));
    return notes;
}

TEST(KeyedArchiveTest, LongListsReadTheSameInEitherOrder) {
    SampleArchive s;
    std::vector<Note> expected = prependVariedRecords(s, 3000);
    // The sample's own record, which the helper does not include in its returned list.
    expected.push_back({"Plain title", 1000.5, std::nullopt});
    const std::string bytes = s.binary();
    // The same bytes are read forwards and backwards, and the XML form is read forwards.
    EXPECT_EQ(readNotes(bytes), expected);
    EXPECT_EQ(readNotesBackwards(bytes), expected);
    EXPECT_EQ(readNotes(s.xml()), expected);
}

TEST_P(BrokenKeyedArchiveTest, IsRefusedTheSameWayAtTheEndOfALongList) {
    SampleArchive sample;
    // 2000 records make the list long enough to be scanned ahead, and put the broken record last.
    prependVariedRecords(sample, 2000);
    GetParam().change(sample);
    const std::string bytes = sample.binary();
    std::string forwards, backwards;
    try {
        readNotes(bytes);
    } catch (const ArchiveError& e) {
        forwards = e.what();
    }
    try {
        readNotesBackwards(bytes);
    } catch (const ArchiveError& e) {
        backwards = e.what();
    }
    // (The table's references out of range may lie in range of this longer archive.)
    EXPECT_FALSE(forwards.empty());
    // Both orders must fail, and with exactly the same message. messagePart is not checked because
    // the UIDs in the table may fall in range here.
    EXPECT_EQ(forwards, backwards);
}

TEST(KeyedArchiveTest, MessagesSayWhichRecordAndKey) {
    SampleArchive s;
    s.a.setField(s.record, "when", PlistValue::uid(s.title));
    try {
        readNotes(s.binary());
        FAIL();
    } catch (const ArchiveError& e) {
        // Records are numbered from 1 in messages, so the sample's only record, index 0, is
        // "record 1". Next come the key, then what was found against what was expected.
        EXPECT_STREQ(e.what(),
                     "record 1 of \"items\", key \"when\": the value is a text, not a date");
    }
}

TEST(KeyedArchiveTest, NoRecordIsReadPastTheEndOfTheList) {
    const std::string bytes = archiveNotes(kNotes);
    KeyedUnarchiver coder(bytes);
    ASSERT_EQ(coder.openRootList("items"), kNotes.size());
    EXPECT_EQ(coder.beginRecord(kNotes.size() - 1), "Note");
    // Asking for a record past the list's end throws std::out_of_range, a different type from the
    // ArchiveError used for faults in the data.
    EXPECT_THROW(coder.beginRecord(kNotes.size()), std::out_of_range);
}

TEST(KeyedArchiveTest, EveryTruncationOfAnArchiveIsRefused) {
    const std::string bytes = archiveNotes(kNotes);
    // Every prefix length from 0 up to one short of the whole, the empty input included, must
    // throw ArchiveError.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_THROW(readNotes(bytes.substr(0, n)), ArchiveError) << n;
    }
}

}  // namespace
}  // namespace billable
