/*
 * Exercises parsePropertyList, writeBinaryPropertyList and writeXmlPropertyList. A value holding
 * every kind of item goes through both formats and must come back equal, the XML output is checked
 * for its standard form, and XML as other writers write it must read correctly. RawPlist assembles
 * binary lists byte by byte so that trailer fields and offsets can be bent; the table in
 * brokenInputs pairs each damaged input with a word the ArchiveError message must contain. A last
 * test parses every prefix and many single-byte changes of a valid file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "format/plist.h"

namespace billable {
namespace {

using Dict = PlistValue::Dictionary;
using Array = PlistValue::Array;

// A hand-assembled binary property list: object bytes in order, then an offset table and a
// trailer that tests may bend.
struct RawPlist {
    // Each string is one encoded object, a marker byte and its payload; its index here is its
    // object number and its place in the offset table.
    std::vector<std::string> objects;
    // Object number written into the trailer as the top object; the default 0 names the first
    // object.
    std::uint64_t top = 0;
    // Only written into the trailer; hand-built objects must encode their own references in this
    // many bytes, as the 600-array case does with 2.
    unsigned refSize = 1;
    // Width of each offset-table entry, also written into the trailer; one case sets it to 0.
    unsigned offsetSize = 1;
    std::int64_t countAdjust = 0;  // added to the object count in the trailer
    std::int64_t tableAdjust = 0;  // added to the offset-table position in the trailer
    // Must hold no more entries than objects, since entry i overwrites offsets[i].
    std::vector<std::uint64_t> offsetOverrides;  // replaces the first offsets

    // Lays out the header, the objects, the big-endian offset table and a 32-byte trailer. For a
    // single object 0x08: the object sits at 8, the table at 9 holds one byte 0x08, and the file
    // is 8 + 1 + 1 + 32 = 42 bytes.
    std::string bytes() const {
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const std::string& o : objects) {
            // The offset is taken before appending, so the first object always starts at 8, right
            // after the header.
            offsets.push_back(out.size());
            out += o;
        }
        // Overrides are applied after layout, so the table position and file size stay the same as
        // without them.
        for (std::size_t i = 0; i < offsetOverrides.size(); ++i) offsets[i] = offsetOverrides[i];
        const std::uint64_t table = out.size();
        for (std::uint64_t off : offsets) put(out, off, offsetSize);
        // Five unused bytes and the sort version, then the two sizes, make the 8 bytes ahead of
        // the three 64-bit fields.
        out += std::string(5, '\0');
        out += static_cast<char>(0);  // sort version
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(refSize);
        // The adjustment is added in unsigned arithmetic: one object with countAdjust -1 gives a
        // count of 0.
        put(out, offsets.size() + countAdjust, 8);
        put(out, top, 8);
        put(out, table + tableAdjust, 8);
        return out;
    }

    // Appends the low `width` bytes of v, most significant first; put(out, 0x0102, 3) appends 00
    // 01 02, and bits above the width are dropped.
    static void put(std::string& out, std::uint64_t v, unsigned width) {
        for (unsigned i = width; i-- > 0;) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
};

// Each int is truncated to one char, so the values 0 to 255 become single raw bytes.
std::string bytesOf(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// Builds a dictionary touching every value kind: texts that are empty, accented or beyond the
// Basic Multilingual Plane, a non-ASCII key, reals, dates, data with a zero byte, booleans, UIDs,
// twenty strings and empty containers.
PlistValue everyKind() {
    Array numbers;
    // Pairs such as 255/256, 65535/65536 and 4294967295/4294967296 sit where a non-negative
    // integer needs a wider encoding, with -1 and both int64 extremes besides.
    for (std::int64_t v : std::initializer_list<std::int64_t>{
             0, 1, 255, 256, 65535, 65536, 4294967295, 4294967296, -1,
             std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        numbers.push_back(PlistValue::integer(v));
    }
    numbers.push_back(PlistValue::integer(PlistInteger{-1, true}));  // 2^64 - 1
    Array many;
    // Twenty elements is more than a binary marker's low nibble can count, so the array needs the
    // extended length form.
    for (int i = 0; i < 20; ++i) many.push_back(PlistValue::string("item " + std::to_string(i)));
    return PlistValue::dictionary(Dict{
        {"ascii", PlistValue::string("Acme Corporation")},
        {"empty", PlistValue::string("")},
        {"accents", PlistValue::string("Société Générale – Zürich")},
        {"beyond BMP", PlistValue::string("notes \xF0\x9F\x98\x80 and \xE6\x97\xA5\xE6\x9C\xAC")},
        {"clé", PlistValue::string("non-ASCII key")},
        {"numbers", PlistValue::array(numbers)},
        {"reals", PlistValue::array({PlistValue::real(0.1), PlistValue::real(-2.5e300),
                                     PlistValue::real(125002.91)})},
        {"dates", PlistValue::array({PlistValue::date(0), PlistValue::date(-86400.0 * 365),
                                     PlistValue::date(787104000)})},
        {"data", PlistValue::data(std::string("\x00\x01\xFF binary", 10))},
        {"flags", PlistValue::array({PlistValue::boolean(true), PlistValue::boolean(false)})},
        {"uids",
         PlistValue::array({PlistValue::uid(0), PlistValue::uid(255), PlistValue::uid(70000)})},
        {"many", PlistValue::array(many)},
        {"nested", PlistValue::dictionary(Dict{{"empty list", PlistValue::array()},
                                               {"empty dict", PlistValue::dictionary()}})},
    });
}

// Equality covers key order and every item, so each writer must keep both and the reader must
// restore them.
TEST(PropertyListTest, EveryKindRoundTripsThroughBinaryAndXml) {
    const PlistValue value = everyKind();
    EXPECT_EQ(parsePropertyList(writeBinaryPropertyList(value)), value);
    EXPECT_EQ(parsePropertyList(writeXmlPropertyList(value)), value);
}

TEST(PropertyListTest, WideReferencesAndOffsetsRoundTrip) {
    // More than 65,536 objects needs three-byte references and offsets.
    Array items;
    // 70,000 strings plus the array make 70,001 objects, more than two-byte references can number.
    for (int i = 0; i < 70000; ++i) items.push_back(PlistValue::string("s" + std::to_string(i)));
    const PlistValue value = PlistValue::array(items);
    const std::string bytes = writeBinaryPropertyList(value);
    // The trailer is the last 32 bytes and the reference size is its eighth byte: size - 32 + 7 =
    // size - 25.
    EXPECT_EQ(static_cast<int>(bytes[bytes.size() - 25]), 3);  // reference size in the trailer
    EXPECT_EQ(parsePropertyList(bytes), value);
}

TEST(PropertyListTest, EqualTextsAreWrittenOnce) {
    const std::string text(200, 'x');
    const std::string once = writeBinaryPropertyList(PlistValue::array({PlistValue::string(text)}));
    const std::string twice = writeBinaryPropertyList(
        PlistValue::array({PlistValue::string(text), PlistValue::string(text)}));
    // A second copy of the 200-character text would add about 200 bytes; a shared object adds only
    // a reference and an offset entry, under 10.
    EXPECT_LT(twice.size(), once.size() + 10);
}

TEST(PropertyListTest, XmlWriterUsesTheStandardFormAndUidDictionaries) {
    const std::string xml = writeXmlPropertyList(
        PlistValue::dictionary(Dict{{"ref", PlistValue::uid(7)},
                                    {"flag", PlistValue::boolean(true)},
                                    {"text", PlistValue::string("a < b & c")}}));
    // rfind with position 0 matches only at the start, so the declaration must be the very first
    // text.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << xml;
    EXPECT_NE(xml.find("<!DOCTYPE plist PUBLIC"), std::string::npos);
    EXPECT_NE(xml.find("<plist version=\"1.0\">"), std::string::npos);
    EXPECT_NE(xml.find("<key>CF$UID</key>"), std::string::npos);
    EXPECT_NE(xml.find("<true/>"), std::string::npos);
    EXPECT_NE(xml.find("a &lt; b &amp; c"), std::string::npos);
}

TEST(PropertyListTest, XmlReadsBackEveryUidItWrites) {
    // A binary list may hold references up to 2^64-1; written as XML they must read back.
    for (const std::uint64_t uid : {std::uint64_t{0}, std::uint64_t{1} << 63, ~std::uint64_t{0}}) {
        const PlistValue back = parsePropertyList(
            writeXmlPropertyList(PlistValue::dictionary(Dict{{"ref", PlistValue::uid(uid)}})));
        ASSERT_NE(back.find("ref"), nullptr);
        EXPECT_EQ(back.find("ref")->asUid(), uid);
    }
}

TEST(PropertyListTest, XmlTextsKeepLineEndsAndLoseOnlyWhatXmlCannotCarry) {
    const PlistValue value = PlistValue::string(
        "line\r\nnext\ttab\x01"
        "end");
    const PlistValue back = parsePropertyList(writeXmlPropertyList(value));
    // The control byte 0x01 comes back as U+FFFD (EF BF BD), while CR LF and the tab come back
    // unchanged.
    EXPECT_EQ(back.asString(),
              "line\r\nnext\ttab\xEF\xBF\xBD"
              "end");
}

TEST(PropertyListTest, ReadsXmlAsOtherWritersWriteIt) {
    // Covers whitespace around an integer, a hex integer, +infinity, base64 broken over lines and
    // a comment between entries.
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>dateFormat</key>
	<string>1</string>
	<key>count</key>
	<integer> -42 </integer>
	<key>hex</key>
	<integer>0x1F</integer>
	<key>rate</key>
	<real>+infinity</real>
	<key>when</key>
	<date>2001-01-02T00:00:01Z</date>
	<key>blob</key>
	<data>
	AAEC
	/w==
	</data>
	<!-- a comment -->
	<key>ref</key>
	<dict><key>CF$UID</key><integer>3</integer></dict>
	<key>off</key>
	<false/>
</dict>
</plist>
)";
    const PlistValue v = parsePropertyList(xml);
    EXPECT_EQ(v.find("dateFormat")->asString(), "1");
    EXPECT_EQ(v.find("count")->asInteger().value, -42);
    EXPECT_EQ(v.find("hex")->asInteger().value, 31);
    EXPECT_EQ(v.find("rate")->asReal(), std::numeric_limits<double>::infinity());
    // One day and one second after the reference date: 86400 + 1 = 86401.
    EXPECT_EQ(v.find("when")->asDate(), 86401.0);
    EXPECT_EQ(v.find("blob")->asString(), std::string("\x00\x01\x02\xFF", 4));
    EXPECT_EQ(v.find("ref")->asUid(), 3u);
    EXPECT_FALSE(v.find("off")->asBoolean());
}

TEST(PropertyListTest, DatesBeforeTheReferenceDateSurviveXml) {
    // The last four lie beyond the years 0 to 9999 (a settings file rewritten in XML keeps them).
    for (const Date d :
         {-978307200.0, -1.0, 0.0, 946684799.0, 4102444800.0, 1e15, -1e15, 3e11, -7e10}) {
        // Equality is exact, so each date must survive formatting as text and parsing back with no
        // rounding.
        EXPECT_EQ(parsePropertyList(writeXmlPropertyList(PlistValue::date(d))).asDate(), d) << d;
    }
}

struct BrokenInput {
    const char* name;
    std::string bytes;
    const char* messagePart;  // a word the message must contain
};

// Lets gtest print a case by its name rather than its raw bytes.
void PrintTo(const BrokenInput& input, std::ostream* os) {
    *os << input.name;
}

class BrokenPropertyListTest : public testing::TestWithParam<BrokenInput> {};

// No throw reaches FAIL; an exception other than ArchiveError escapes the catch and fails the test
// as well.
TEST_P(BrokenPropertyListTest, IsRefusedWithAReadableMessage) {
    try {
        parsePropertyList(GetParam().bytes);
        FAIL() << "accepted";
    } catch (const ArchiveError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos)
            << e.what();
    }
}

RawPlist raw(std::vector<std::string> objects) {
    RawPlist p;
    p.objects = std::move(objects);
    return p;
}

RawPlist single(std::string object) {
    return raw({std::move(object)});
}

std::vector<BrokenInput> brokenInputs() {
    std::vector<BrokenInput> cases;
    cases.push_back({"empty", "", "empty"});
    cases.push_back({"header only", "bplist00", "truncated"});
    cases.push_back(
        {"random bytes", bytesOf({0x13, 0x99, 0x00, 0xFE, 0x42, 0x07}), "neither binary nor XML"});
    cases.push_back({"unknown binary version", "bplist15" + std::string(40, '\0'), "bplist00"});
    {
        // 0x08 is the binary marker for false, a complete one-byte object; the cases built on it
        // change only the trailer or the offsets.
        RawPlist p = single(bytesOf({0x08}));
        p.offsetSize = 0;
        cases.push_back({"offset size zero", p.bytes(), "trailer"});
    }
    {
        RawPlist p = single(bytesOf({0x08}));
        // A count of 1,000,001 would need an offset table far larger than the 42-byte file.
        p.countAdjust = 1000000;
        cases.push_back({"absurd object count", p.bytes(), "objects"});
    }
    {
        RawPlist p = single(bytesOf({0x08}));
        p.countAdjust = -1;
        cases.push_back({"no objects", p.bytes(), "no objects"});
    }
    {
        RawPlist p = single(bytesOf({0x08}));
        // Top object 5 in a list that holds object 0 only.
        p.top = 5;
        cases.push_back({"top object out of range", p.bytes(), "out of range"});
    }
    {
        RawPlist p = single(bytesOf({0x08}));
        // Moves the table from 9 to 1009, past the end of the file.
        p.tableAdjust = 1000;
        cases.push_back({"offset table beyond the end", p.bytes(), "offset table"});
    }
    {
        RawPlist p = single(bytesOf({0x08}));
        // Offset 200 lies well past the 42-byte file.
        p.offsetOverrides = {200};
        cases.push_back({"object offset beyond the objects", p.bytes(), "outside"});
    }
    {
        // [true] whose element's offset is where the offset table begins: its first byte, the
        // offset 8 of the array, would read as false.
        RawPlist p = raw({bytesOf({0xA1, 0x01}), bytesOf({0x09})});
        // The array takes bytes 8 and 9, true sits at 10 and the offset table starts at 11, so 11
        // points into the table.
        p.offsetOverrides = {8, 11};
        cases.push_back({"object offset at the offset table", p.bytes(), "outside"});
    }
    cases.push_back(
        {"array refers out of range", raw({bytesOf({0xA1, 0x07})}).bytes(), "out of range"});
    // The array's only reference is 0, its own object number.
    cases.push_back({"array contains itself", raw({bytesOf({0xA1, 0x00})}).bytes(), "cycle"});
    cases.push_back({"two arrays in a cycle",
                     raw({bytesOf({0xA1, 0x01}), bytesOf({0xA1, 0x00})}).bytes(), "cycle"});
    // The extended length is an 8-byte integer far larger than the file, and only one text byte
    // follows.
    cases.push_back(
        {"string longer than the file",
         single(bytesOf({0x5F, 0x13, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})).bytes(),
         "runs past"});
    cases.push_back({"array of absurd count",
                     single(bytesOf({0xAF, 0x12, 0x7F, 0xFF, 0xFF, 0xFF})).bytes(), "runs past"});
    // After the extended-length nibble, 0x23 is not an integer marker, so no length can be read.
    cases.push_back({"malformed length", single(bytesOf({0x5F, 0x23, 'a'})).bytes(), "length"});
    // An ASCII string of length 2 whose bytes are 0x80 or above.
    cases.push_back(
        {"non-ASCII in an ASCII string", single(bytesOf({0x52, 0xC3, 0xA9})).bytes(), "non-ASCII"});
    cases.push_back({"unknown marker", single(bytesOf({0x70})).bytes(), "unknown"});
    // The width nibble 5 means 2^5 = 32 bytes, a width the format does not allow for integers.
    cases.push_back({"integer of odd width", single(bytesOf({0x15, 1, 2})).bytes(), "width"});
    // The marker promises 2^3 = 8 bytes, but only 2 follow before the offset table.
    cases.push_back({"truncated integer", single(bytesOf({0x13, 1, 2})).bytes(), "runs past"});
    // A 16-byte integer whose top byte is 1, so its value needs more than 64 bits.
    cases.push_back(
        {"huge 128-bit integer",
         single(bytesOf({0x14, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})).bytes(),
         "too large"});
    // Both the key and the value refer to object 1, an integer, and a dictionary key must be a
    // string.
    cases.push_back({"dictionary with a number key",
                     raw({bytesOf({0xD1, 0x01, 0x01}), bytesOf({0x10, 0x05})}).bytes(), "key"});
    cases.push_back({"null object", single(bytesOf({0x00})).bytes(), "null"});
    {
        // 600 arrays, each holding the next.
        RawPlist p;
        // 601 objects need two-byte references, so each array stores (i + 1) as a high byte and a
        // low byte.
        p.refSize = 2;
        p.offsetSize = 2;
        for (int i = 0; i < 600; ++i)
            p.objects.push_back(bytesOf({0xA1, (i + 1) >> 8, (i + 1) & 0xFF}));
        p.objects.push_back(bytesOf({0x09}));
        cases.push_back({"nested too deep", p.bytes(), "deeper"});
    }
    {
        // Each array holds the next one twice: 2^40 leaves from a few hundred bytes.
        RawPlist p;
        // 41 objects fit one-byte references; each array's two references to the next double the
        // leaves, 2^40 in all, while each object is stored once.
        for (int i = 0; i < 40; ++i) p.objects.push_back(bytesOf({0xA2, i + 1, i + 1}));
        p.objects.push_back(bytesOf({0x5A, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}));
        cases.push_back({"shared objects expanding exponentially", p.bytes(), "expands"});
    }
    cases.push_back({"XML not a plist", "<html><body>hi</body></html>", "<plist>"});
    cases.push_back(
        {"XML truncated", "<?xml version=\"1.0\"?><plist><dict><key>a</key><string>b", "line"});
    cases.push_back({"XML unknown element", "<plist><dict><key>a</key><strange/></dict></plist>",
                     "unknown element"});
    cases.push_back(
        {"XML key without value", "<plist><dict><key>a</key></dict></plist>", "no value"});
    cases.push_back(
        {"XML value without key", "<plist><dict><string>a</string></dict></plist>", "<key>"});
    cases.push_back({"XML bad integer", "<plist><integer>12a</integer></plist>", "not an integer"});
    cases.push_back({"XML integer out of range",
                     "<plist><integer>99999999999999999999</integer></plist>", "integer"});
    cases.push_back({"XML bad real", "<plist><real>one</real></plist>", "real"});
    cases.push_back({"XML bad date", "<plist><date>yesterday</date></plist>", "date"});
    cases.push_back({"XML bad base64", "<plist><data>!!!</data></plist>", "base64"});
    cases.push_back({"XML negative UID",
                     "<plist><dict><key>CF$UID</key><integer>-1</integer></dict></plist>",
                     "CF$UID"});
    cases.push_back({"XML invalid UTF-8", "<plist><string>caf\xE9</string></plist>", "UTF-8"});
    cases.push_back({"XML empty plist", "<plist></plist>", "no value"});
    cases.push_back({"XML two root values", "<plist><true/><false/></plist>", "more than one"});
    {
        std::string deep = "<plist>";
        for (int i = 0; i < 600; ++i) deep += "<array>";
        for (int i = 0; i < 600; ++i) deep += "</array>";
        cases.push_back({"XML nested too deep", deep + "</plist>", "deeper"});
    }
    {
        // Each of the 12 levels repeats the one before it four times: 10 × 4^12 = 167,772,160
        // characters if expanded.
        std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">";
        std::string prev = "a";
        for (int i = 0; i < 12; ++i) {
            const std::string name = "e" + std::to_string(i);
            laughs += "<!ENTITY " + name + " \"&" + prev + ";&" + prev + ";&" + prev + ";&" + prev +
                      ";\">";
            prev = name;
        }
        laughs += "]><plist><string>&" + prev + ";</string></plist>";
        cases.push_back({"XML entity expansion bomb", laughs, "line"});
    }
    return cases;
}

// gtest accepts only letters, digits and underscores in test names, so "header only" becomes
// "header_only".
INSTANTIATE_TEST_SUITE_P(Table, BrokenPropertyListTest, testing::ValuesIn(brokenInputs()),
                         [](const testing::TestParamInfo<BrokenInput>& instance) {
                             std::string name;
                             for (const char c : std::string(instance.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Every prefix and every single-byte change of a valid file either reads or is refused with an
// ArchiveError; under the sanitizers this also proves that nothing is read out of bounds.
TEST(PropertyListTest, EveryTruncationAndByteChangeIsHandled) {
    const std::string valid = writeBinaryPropertyList(everyKind());
    // Every strict prefix, from 0 to size - 1 bytes, must be refused, since each one lacks at
    // least part of the trailer.
    for (std::size_t n = 0; n < valid.size(); ++n) {
        EXPECT_THROW(parsePropertyList(valid.substr(0, n)), ArchiveError) << "prefix " << n;
    }
    for (std::size_t i = 0; i < valid.size(); ++i) {
        // Five byte values at every position; each change may read or throw ArchiveError, while
        // any other exception fails the test.
        for (const int value : {0x00, 0x0F, 0x7F, 0x80, 0xFF}) {
            std::string changed = valid;
            changed[i] = static_cast<char>(value);
            try {
                parsePropertyList(changed);
            } catch (const ArchiveError&) {
            }
        }
    }
}

}  // namespace
}  // namespace billable
