// Keys a record was read with that the reader does not know: kept with their values, whatever
// they hold, and written back after the known keys as the same archived values.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "format/keyed_archive.h"
#include "format/plist.h"

namespace billable {
namespace {

using Dict = PlistValue::Dictionary;
using Array = PlistValue::Array;

PlistValue uid(std::uint64_t u) {
    return PlistValue::uid(u);
}
PlistValue text(std::string s) {
    return PlistValue::string(std::move(s));
}

// A keyed archive put together by hand, as another archiver writes one: root {"items": [one
// Note record {"title", "when", "$class"}]}, to which the cases add keys.
struct Archive {
    Array objects{text("$null")};
    std::uint64_t record = 0;

    Archive() {
        const std::uint64_t root = add(PlistValue::dictionary());
        const std::uint64_t key = add(text("items"));
        const std::uint64_t list = add(PlistValue::dictionary());
        const std::uint64_t title = add(text("Plain title"));
        const std::uint64_t when = add(date(1000.5));
        record = add(PlistValue::dictionary(
            Dict{{"title", uid(title)}, {"when", uid(when)}, {"$class", uid(cls({"Note"}))}}));
        objects[root] = PlistValue::dictionary(Dict{{"NS.keys", PlistValue::array({uid(key)})},
                                                    {"NS.objects", PlistValue::array({uid(list)})},
                                                    {"$class", uid(cls({"NSDictionary"}))}});
        objects[list] = PlistValue::dictionary(Dict{
            {"NS.objects", PlistValue::array({uid(record)})}, {"$class", uid(cls({"NSArray"}))}});
    }
    std::uint64_t add(PlistValue v) {
        objects.push_back(std::move(v));
        return objects.size() - 1;
    }
    // A class entry; the chain ends in NSObject.
    std::uint64_t cls(std::vector<std::string> chain) {
        const std::string name = chain.front();
        chain.push_back("NSObject");
        Array names;
        for (const std::string& n : chain) names.push_back(text(n));
        return add(PlistValue::dictionary(
            Dict{{"$classes", PlistValue::array(std::move(names))}, {"$classname", text(name)}}));
    }
    PlistValue date(double seconds) {
        return PlistValue::dictionary(
            Dict{{"NS.time", PlistValue::real(seconds)}, {"$class", uid(cls({"NSDate"}))}});
    }
    // An object of class `chain` with the given fields.
    std::uint64_t object(std::vector<std::string> chain, Dict fields) {
        fields.emplace_back("$class", uid(cls(std::move(chain))));
        return add(PlistValue::dictionary(std::move(fields)));
    }
    // Adds `key` to the record, before its "$class" as archivers write it.
    void field(const std::string& key, PlistValue value) {
        Dict& d = objects.at(record).asDictionary();
        d.insert(d.end() - 1, {key, std::move(value)});
    }
    // Adds `key` before the record's known keys.
    void fieldFirst(const std::string& key, PlistValue value) {
        Dict& d = objects.at(record).asDictionary();
        d.insert(d.begin(), {key, std::move(value)});
    }
    // Adds `key` after the record's "$class" (where keys sorted by name put every other key).
    void fieldLast(const std::string& key, PlistValue value) {
        objects.at(record).asDictionary().emplace_back(key, std::move(value));
    }
    PlistValue tree() const {
        return PlistValue::dictionary(Dict{{"$version", PlistValue::integer(100000)},
                                           {"$archiver", text("NSKeyedArchiver")},
                                           {"$top", PlistValue::dictionary(Dict{{"root", uid(1)}})},
                                           {"$objects", PlistValue::array(objects)}});
    }
};

// The reader knows "title" and "when", and "scratch" as a key of its own that it never reads.
bool knownToNote(std::string_view key) {
    return key == "title" || key == "when" || key == "scratch";
}

struct ReadNote {
    OptText title;
    OptDate when;
    std::unique_ptr<const UnknownKeys> unknown;
};

std::vector<ReadNote> readNotes(std::string_view bytes) {
    KeyedUnarchiver coder(bytes);
    std::vector<ReadNote> notes;
    const std::optional<std::size_t> count = coder.openRootList("items");
    for (std::size_t i = 0; i < count.value_or(0); ++i) {
        EXPECT_EQ(coder.beginRecord(i), "Note");
        ReadNote n;
        n.title = coder.decodeString("title");
        n.when = coder.decodeDate("when");
        n.unknown = coder.takeUnknownKeys(&knownToNote);
        notes.push_back(std::move(n));
    }
    return notes;
}

std::string writeNotes(const std::vector<ReadNote>& notes) {
    KeyedArchiver archiver;
    for (const ReadNote& n : notes) {
        archiver.beginRecord("Note");
        archiver.encodeString("title", n.title);
        archiver.encodeDate("when", n.when);
        if (n.unknown) archiver.encodeUnknownKeys(*n.unknown);
        archiver.endRecord();
    }
    return archiver.finish("items");
}

// `value` with every reference replaced by what it refers to, so that archives numbered
// differently compare equal: {"$object": ...} for an object, {"$back": n} for a reference to the
// object n levels up (a circle), the UID 0 for the null reference.
PlistValue resolved(const Array& objects, const PlistValue& value,
                    std::vector<std::uint64_t>& path) {
    switch (value.type()) {
        case PlistValue::Type::Uid: {
            const std::uint64_t u = value.asUid();
            if (u == 0) return value;
            for (std::size_t i = 0; i < path.size(); ++i) {
                if (path[i] == u)
                    return PlistValue::dictionary(
                        Dict{{"$back",
                              PlistValue::integer(static_cast<std::int64_t>(path.size() - i))}});
            }
            path.push_back(u);
            PlistValue object = resolved(objects, objects.at(u), path);
            path.pop_back();
            return PlistValue::dictionary(Dict{{"$object", std::move(object)}});
        }
        case PlistValue::Type::Array: {
            Array items;
            for (const PlistValue& item : value.asArray())
                items.push_back(resolved(objects, item, path));
            return PlistValue::array(std::move(items));
        }
        case PlistValue::Type::Dictionary: {
            Dict entries;
            for (const auto& [k, v] : value.asDictionary())
                entries.emplace_back(k, resolved(objects, v, path));
            // Key order inside an object is not part of its value.
            std::sort(entries.begin(), entries.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            return PlistValue::dictionary(std::move(entries));
        }
        default:
            return value;
    }
}

// The records of a parsed archive: each as its keys in order and its resolved values.
struct RecordView {
    std::vector<std::string> keys;
    Dict values;  // resolved, in the record's order
    Dict raw;
};

std::vector<RecordView> records(const PlistValue& archive) {
    const Array& objects = archive.find("$objects")->asArray();
    const PlistValue& root = objects.at(archive.find("$top")->find("root")->asUid());
    const PlistValue& list = objects.at(root.find("NS.objects")->asArray().at(0).asUid());
    std::vector<RecordView> out;
    for (const PlistValue& ref : list.find("NS.objects")->asArray()) {
        RecordView view;
        std::vector<std::uint64_t> path{ref.asUid()};
        view.raw = objects.at(ref.asUid()).asDictionary();
        for (const auto& [k, v] : view.raw) {
            view.keys.push_back(k);
            view.values.emplace_back(k, resolved(objects, v, path));
        }
        out.push_back(std::move(view));
    }
    return out;
}

struct KeptCase {
    const char* name;
    // Adds its keys to the record and returns them, in order.
    std::function<std::vector<std::string>(Archive&)> add;
};

void PrintTo(const KeptCase& c, std::ostream* os) {
    *os << c.name;
}

const KeptCase kKeptCases[] = {
    {"text_and_absent",
     [](Archive& a) {
         a.field("subtitle", uid(a.add(text("Zürich – newer"))));
         a.field("reviewer", uid(0));
         a.field("größe", uid(a.add(text("L"))));              // a key that is not ASCII
         a.field("scratch", uid(a.add(text("left behind"))));  // the reader's own, unread
         return std::vector<std::string>{"subtitle", "reviewer", "größe"};
     }},
    // Keys sorted by name, as some archivers write them, put "$class" first.
    {"the_one_key_after_the_class",
     [](Archive& a) {
         a.fieldLast("zone", uid(a.add(text("after the class"))));
         return std::vector<std::string>{"zone"};
     }},
    // More keys than a record's first 64, before and after the known ones.
    {"seventy_keys_around_the_known_ones",
     [](Archive& a) {
         std::vector<std::string> keys;
         for (int i = 0; i < 70; ++i) {
             const std::string key = "k" + std::to_string(i);
             if (i < 66) {
                 a.fieldFirst(key, PlistValue::integer(i));
             } else {
                 a.field(key, PlistValue::integer(i));
             }
         }
         for (int i = 65; i >= 0; --i) keys.push_back("k" + std::to_string(i));
         for (int i = 66; i < 70; ++i) keys.push_back("k" + std::to_string(i));
         return keys;
     }},
    {"numbers_and_booleans_in_place_and_as_objects",
     [](Archive& a) {
         a.field("version", PlistValue::integer(3));
         a.field("huge", PlistValue::integer(PlistInteger{-1, true}));  // 2^64 - 1
         a.field("ratio", PlistValue::real(0.125));
         a.field("done", PlistValue::boolean(true));
         a.field("count", uid(a.add(PlistValue::integer(-42))));
         a.field("share", uid(a.add(PlistValue::real(2.5))));
         return std::vector<std::string>{"version", "huge", "ratio", "done", "count", "share"};
     }},
    {"dates_native_and_as_objects",
     [](Archive& a) {
         a.field("stamp", PlistValue::date(-3600.0));  // XML keeps whole seconds
         a.field("due", uid(a.add(a.date(789000000.5))));
         return std::vector<std::string>{"stamp", "due"};
     }},
    {"data_in_place_and_as_an_object",
     [](Archive& a) {
         a.field("blob", PlistValue::data(std::string("\0\x01\xFF", 3)));
         a.field("picture",
                 uid(a.object({"NSMutableData", "NSData"},
                              Dict{{"NS.data", PlistValue::data(std::string(300, '\x7F'))}})));
         return std::vector<std::string>{"blob", "picture"};
     }},
    {"list_and_dictionary_objects",
     [](Archive& a) {
         const std::uint64_t shared = a.add(text("shared"));
         a.field("tags",
                 uid(a.object({"NSMutableArray", "NSArray"},
                              Dict{{"NS.objects", PlistValue::array({uid(shared), uid(0),
                                                                     uid(a.add(a.date(5)))})}})));
         a.field(
             "rates",
             uid(a.object({"NSDictionary"},
                          Dict{{"NS.keys", PlistValue::array({uid(a.add(text("a"))), uid(shared)})},
                               {"NS.objects", PlistValue::array({uid(a.add(PlistValue::real(1.5))),
                                                                 uid(a.add(text("x")))})}})));
         return std::vector<std::string>{"tags", "rates"};
     }},
    {"objects_of_classes_of_their_own",
     [](Archive& a) {
         const std::uint64_t parent =
             a.object({"Gadget", "Widget"}, Dict{{"size", PlistValue::integer(1)}});
         // A class entry with hints besides its chain.
         const std::uint64_t hinted = a.add(PlistValue::dictionary(
             Dict{{"$classname", text("Sprocket")},
                  {"$classes", PlistValue::array({text("Sprocket"), text("NSObject")})},
                  {"$classhints", PlistValue::array({text("NSObject")})}}));
         a.field("gadget",
                 uid(a.object({"Gadget", "Widget"}, Dict{{"size", PlistValue::integer(3)},
                                                         {"label", uid(a.add(text("big")))},
                                                         {"parent", uid(parent)}})));
         a.field("sprocket", uid(a.add(PlistValue::dictionary(Dict{
                                 {"teeth", PlistValue::integer(12)}, {"$class", uid(hinted)}}))));
         return std::vector<std::string>{"gadget", "sprocket"};
     }},
    {"containers_in_place_holding_references",
     [](Archive& a) {
         a.field("pair", PlistValue::array({uid(a.add(text("left"))), PlistValue::integer(2)}));
         a.field("map", PlistValue::dictionary(Dict{{"k", uid(a.add(text("v")))}}));
         return std::vector<std::string>{"pair", "map"};
     }},
    {"objects_in_a_circle",
     [](Archive& a) {
         const std::uint64_t loop = a.add(PlistValue::dictionary());
         const std::uint64_t other = a.object({"Loop"}, Dict{{"next", uid(loop)}});
         a.objects[loop] = PlistValue::dictionary(
             Dict{{"me", uid(loop)}, {"next", uid(other)}, {"$class", uid(a.cls({"Loop"}))}});
         a.field("loop", uid(loop));
         return std::vector<std::string>{"loop"};
     }},
};

class KeptKeys : public testing::TestWithParam<KeptCase> {};

// Read from binary and from XML, written, and read and written again: the keys come after the
// known ones, in their order, with the same values, objects, classes and references; a key of
// the reader's own that it does not read is left behind.
TEST_P(KeptKeys, AreWrittenBackAfterTheKnownKeys) {
    Archive a;
    const std::vector<std::string> added = GetParam().add(a);
    const std::vector<RecordView> original = records(a.tree());
    std::vector<std::string> expectedKeys{"title", "when"};
    expectedKeys.insert(expectedKeys.end(), added.begin(), added.end());
    expectedKeys.push_back("$class");

    for (const std::string& bytes :
         {writeBinaryPropertyList(a.tree()), writeXmlPropertyList(a.tree())}) {
        const std::string once = writeNotes(readNotes(bytes));
        const std::vector<ReadNote> again = readNotes(once);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].title, "Plain title");
        ASSERT_TRUE(again[0].unknown);
        const std::string twice = writeNotes(again);
        EXPECT_EQ(twice, once);
        const std::vector<RecordView> written = records(parsePropertyList(once));
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].keys, expectedKeys);
        for (const std::string& key : added) {
            const PlistValue* want = nullptr;
            const PlistValue* got = nullptr;
            for (const auto& [k, v] : original[0].values)
                if (k == key) want = &v;
            for (const auto& [k, v] : written[0].values)
                if (k == key) got = &v;
            ASSERT_TRUE(want && got) << key;
            EXPECT_TRUE(*want == *got) << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeptKeys, testing::ValuesIn(kKeptCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A record is written from its fields: a key that refers to the record itself keeps the record as
// it was read, an object of its own.
TEST(KeptKeysTest, AKeyReferringToItsOwnRecordKeepsTheRecordAsRead) {
    Archive a;
    a.field("self", uid(a.record));
    const PlistValue asRead = records(a.tree())[0].raw[2].second;
    std::vector<ReadNote> notes = readNotes(writeBinaryPropertyList(a.tree()));
    ASSERT_EQ(notes.size(), 1u);
    notes[0].title = "Changed since";
    const PlistValue written = parsePropertyList(writeNotes(notes));
    const std::vector<RecordView> view = records(written);
    ASSERT_EQ(view[0].keys, (std::vector<std::string>{"title", "when", "self", "$class"}));
    const Array& objects = written.find("$objects")->asArray();
    const PlistValue& copy = objects.at(view[0].raw[2].second.asUid());
    std::vector<std::uint64_t> path{view[0].raw[2].second.asUid()};
    EXPECT_EQ(*resolved(objects, *copy.find("title"), path).find("$object"), text("Plain title"));
    EXPECT_EQ(*copy.find("self"), view[0].raw[2].second);  // the copy refers to itself
    EXPECT_EQ(asRead, uid(a.record));
    // It reads back again as one record with the same key.
    const std::vector<ReadNote> again = readNotes(writeNotes(notes));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].title, "Changed since");
    ASSERT_TRUE(again[0].unknown);
    EXPECT_EQ(again[0].unknown->entries().at(0).key, "self");
}

TEST(KeptKeysTest, RecordsWithoutUnknownKeysKeepNothing) {
    Archive a;
    a.field("scratch", PlistValue::integer(1));  // the reader's own, unread
    const std::vector<ReadNote> notes = readNotes(writeBinaryPropertyList(a.tree()));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].unknown, nullptr);
}

// An object referred to by several keys, or by several records, is kept once and written once.
TEST(KeptKeysTest, SharedObjectsStaySharedAcrossKeysAndRecords) {
    Archive a;
    const std::uint64_t big = a.add(PlistValue::data(std::string(1 << 16, 'b')));
    a.field("first", uid(big));
    a.field("second", uid(big));
    Dict& list = a.objects.at(3).asDictionary();
    list[0].second = PlistValue::array(Array(200, uid(a.record)));  // 200 records, one object
    const std::string once = writeNotes(readNotes(writeBinaryPropertyList(a.tree())));
    EXPECT_LT(once.size(), std::size_t{2} << 16);  // the data once, not 400 times
    const std::vector<RecordView> written = records(parsePropertyList(once));
    ASSERT_EQ(written.size(), 200u);
    for (const RecordView& r : written) {
        EXPECT_EQ(r.raw[2].first, "first");
        EXPECT_EQ(r.raw[2].second, written[0].raw[2].second);
        EXPECT_EQ(r.raw[3].second, written[0].raw[2].second);
    }
}

// A key written twice is read once, from its first field: the second is neither a known key's
// value nor kept.
TEST(KeptKeysTest, AKeyWrittenTwiceIsReadAndKeptOnce) {
    Archive a;
    a.field("title", uid(a.add(text("second title"))));
    a.field("extra", PlistValue::integer(1));
    a.field("extra", PlistValue::integer(2));
    const std::vector<ReadNote> notes = readNotes(writeBinaryPropertyList(a.tree()));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, "Plain title");
    ASSERT_TRUE(notes[0].unknown);
    ASSERT_EQ(notes[0].unknown->entries().size(), 1u);
    EXPECT_EQ(notes[0].unknown->entries()[0].key, "extra");
    EXPECT_EQ(notes[0].unknown->entries()[0].value, PlistValue::integer(1));
}

struct RefusedCase {
    const char* name;
    std::function<void(Archive&)> change;
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

PlistValue nested(int depth) {
    PlistValue v = PlistValue::integer(0);
    for (int i = 0; i < depth; ++i) v = PlistValue::array({std::move(v)});
    return v;
}

const RefusedCase kRefusedCases[] = {
    {"reference_to_no_object", [](Archive& a) { a.field("later", uid(999)); },
     "record 1 of \"items\", key \"later\": the value refers to object 999, but the archive holds "
     "only"},
    {"reference_to_no_object_deep_inside",
     [](Archive& a) {
         a.field("outer", uid(a.object({"Box"}, Dict{{"inner", PlistValue::array({uid(4096)})}})));
     },
     "key \"outer\": the value refers to object 4096"},
    {"nested_deeper_than_any_reader_allows", [](Archive& a) { a.field("deep", nested(600)); },
     "key \"deep\": the value nests deeper than 512 levels"},
};

class RefusedKeys : public testing::TestWithParam<RefusedCase> {};

// A value that cannot be written back is not dropped: the file is refused, as damage anywhere is.
TEST_P(RefusedKeys, RefuseTheFileWithAMessage) {
    Archive a;
    GetParam().change(a);
    try {
        readNotes(writeBinaryPropertyList(a.tree()));
        FAIL() << "read";
    } catch (const ArchiveError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Values, RefusedKeys, testing::ValuesIn(kRefusedCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace billable
