#include "format/keyed_archive.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "format/keyed_archive_scan.h"
#include "format/plist_binary_reader.h"
#include "format/plist_binary_writer.h"

namespace billable {

using plist_detail::BinaryObject;
using plist_detail::BinaryPlistBuilder;
using plist_detail::BinaryPlistReader;
using plist_detail::ObjectKind;
using plist_detail::ReadAhead;
using plist_detail::RecordScanner;
using plist_detail::ScannedField;
using plist_detail::ScannedRecord;

namespace {

constexpr std::string_view kArchiverName = "NSKeyedArchiver";
constexpr std::int64_t kArchiveVersion = 100000;
constexpr std::uint32_t kRootEntry = 1;
constexpr std::uint32_t kListEntry = 2;

// Equal texts and equal dates met recently are written once and shared, through small
// direct-mapped caches keyed by the value's hash. A value pushed out is simply written again when
// next met (sharing is allowed, never required), so each value costs one probe of a table that
// stays in the processor's cache, whatever the size of the archive. A slot keeps the value's UID
// object too, and short texts themselves, so a hit touches nothing else.
struct TextSlot {
    std::uint64_t hash = 0;
    std::uint32_t entry = 0;  // 0: empty ("$null" is never cached)
    std::uint32_t uid = 0;
    std::uint32_t text = 0;  // the string object, compared when the text is too long to keep here
    std::uint32_t length = 0;
    static constexpr std::size_t kInline = 40;
    char chars[kInline];
};
static_assert(sizeof(TextSlot) == 64);

struct DateSlot {
    std::uint64_t bits = 0;
    std::uint32_t entry = 0;
    std::uint32_t uid = 0;
};

constexpr std::size_t kTextSlots = 1u << 14;
constexpr std::size_t kDateSlots = 1u << 14;
// Records measured before the buffers are sized for the whole list.
constexpr std::size_t kSampleRecords = 32;
// Lists this long choose their reference width from the record count, allowing this many
// objects per record; more objects cost one pass that widens what was written so far.
constexpr std::size_t kWidthFromHint = 1000;
constexpr std::uint64_t kObjectsPerRecordBound = 48;

// The caches of recent texts and dates, a megabyte and more that every archiver would otherwise
// allocate, fill and fault in afresh: a thread keeps its last set for its next archiver.
struct RecentValues {
    std::vector<TextSlot> texts = std::vector<TextSlot>(kTextSlots);
    std::vector<DateSlot> dates = std::vector<DateSlot>(kDateSlots);

    static std::unique_ptr<RecentValues> take() {
        std::unique_ptr<RecentValues> values = std::move(spare());
        if (!values) return std::make_unique<RecentValues>();
        std::fill(values->texts.begin(), values->texts.end(), TextSlot{});
        std::fill(values->dates.begin(), values->dates.end(), DateSlot{});
        return values;
    }
    static void giveBack(std::unique_ptr<RecentValues> values) { spare() = std::move(values); }

private:
    static std::unique_ptr<RecentValues>& spare() {
        thread_local std::unique_ptr<RecentValues> values;
        return values;
    }
};

// A key whose values seldom repeat (identifiers, notes, time stamps) stops looking for shared
// values for a while: probing the caches would cost a memory access per value and push the
// values that do repeat out of the cache.
struct KeyInfo {
    std::string name;
    std::uint32_t ref = 0;  // the key's string object
    std::uint32_t probes = 0;
    std::uint32_t hits = 0;
    std::uint32_t unsharedLeft = 0;  // values still to write without looking

    static constexpr std::uint32_t kSample = 512;
    static constexpr std::uint32_t kFewHits = kSample / 16;
    static constexpr std::uint32_t kPause = 8192;

    bool looksForShared() {
        if (unsharedLeft == 0) return true;
        --unsharedLeft;
        return false;
    }
    void probed(bool hit) {
        hits += hit;
        if (++probes < kSample) return;
        if (hits < kFewHits) unsharedLeft = kPause;
        probes = hits = 0;
    }
};

// Key names are short: two overlapping eight-byte compares settle most of them.
inline bool sameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const std::size_t n = a.size();
    if (n < 8 || n > 16) return a == b;
    std::uint64_t x1, x2, y1, y2;
    std::memcpy(&x1, a.data(), 8);
    std::memcpy(&y1, b.data(), 8);
    std::memcpy(&x2, a.data() + n - 8, 8);
    std::memcpy(&y2, b.data() + n - 8, 8);
    return x1 == y1 && x2 == y2;
}

// Qt's vectorised text code can leave the upper halves of the AVX registers marked as in use, and
// glibc's AVX-512 string functions never clear that mark: from then on every switch between them
// and this program's SSE code (each short string copied, each date read) stalls for about a
// hundred cycles. One vzeroupper, where the processor has AVX, clears the mark; each record
// starts with one, so whatever ran before cannot slow the archiving down.
void clearUpperVectorState() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) asm volatile("vzeroupper");
#endif
}

std::uint64_t mixBits(std::uint64_t v) {
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

struct KeyedArchiver::Impl {
    using Ref = BinaryPlistBuilder::Ref;

    BinaryPlistBuilder plist;
    std::vector<Ref> entries;  // "$objects": the plist object of each entry
    std::unique_ptr<RecentValues> recent = RecentValues::take();
    std::vector<TextSlot>& recentTexts = recent->texts;
    std::vector<DateSlot>& recentDates = recent->dates;
    std::uint32_t dateClass = 0;
    Ref nullUid = plist.uid(0);
    std::optional<Ref> emptyUid;  // the one entry of the empty text, once written
    std::size_t expectedRecords = 0;
    std::vector<std::pair<std::string, std::uint32_t>> classEntries;
    std::vector<std::uint32_t> listEntries;  // the records, in order

    Ref classKey = plist.string("$class");
    Ref timeKey = plist.string("NS.time");
    Ref objectsKey = plist.string("NS.objects");

    bool inRecord = false;
    bool finished = false;
    std::uint32_t recordEntry = 0;
    std::uint32_t recordClass = 0;
    std::vector<Ref> keys;
    std::vector<Ref> values;
    // The keys of the previous record, by position: records of one class encode the same keys
    // in the same order, so most look-ups are one comparison.
    std::vector<KeyInfo> keyCache;
    std::size_t keyPosition = 0;

    Impl() {
        entries.push_back(plist.string("$null"));
        entries.push_back(0);  // root dictionary, made by finish()
        entries.push_back(0);  // list of records, made by finish()
    }

    std::uint32_t newEntry(Ref object) {
        if (entries.size() >= UINT32_MAX) throw ArchiveError("too many objects to archive");
        entries.push_back(object);
        return static_cast<std::uint32_t>(entries.size() - 1);
    }

    // A quick hash for the short texts that repeat (names, identifiers).
    static std::uint64_t hashText(std::string_view text) {
        constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
        const std::size_t n = text.size();
        if (n > 32) return std::hash<std::string_view>{}(text);
        std::uint64_t a = 0, b = 0;
        if (n > 16) {
            std::uint64_t c, d;
            std::memcpy(&a, text.data(), 8);
            std::memcpy(&c, text.data() + 8, 8);
            std::memcpy(&d, text.data() + n - 16, 8);
            std::memcpy(&b, text.data() + n - 8, 8);
            a ^= mixBits(c + kMul);
            b ^= mixBits(d ^ kMul);
        } else if (n >= 8) {
            std::memcpy(&a, text.data(), 8);
            std::memcpy(&b, text.data() + n - 8, 8);
        } else if (n >= 4) {
            std::uint32_t x, y;
            std::memcpy(&x, text.data(), 4);
            std::memcpy(&y, text.data() + n - 4, 4);
            a = x, b = y;
        } else if (n > 0) {
            a = (std::uint64_t{static_cast<unsigned char>(text[0])} << 16) |
                (std::uint64_t{static_cast<unsigned char>(text[n / 2])} << 8) |
                static_cast<unsigned char>(text[n - 1]);
        }
        return mixBits((a * kMul) ^ (b + n) ^ (b >> 29));
    }

    // The UID object that refers to `text`, written as a new entry unless met recently.
    Ref textUid(std::string_view text, KeyInfo& key) {
        if (text.empty()) {
            if (!emptyUid) emptyUid = plist.newUid(newEntry(plist.newString(text)));
            return *emptyUid;
        }
        if (!key.looksForShared()) return plist.newUid(newEntry(plist.newString(text)));
        const std::uint64_t hash = hashText(text);
        TextSlot& slot = recentTexts[hash & (kTextSlots - 1)];
        const bool hit = slot.entry != 0 && slot.hash == hash && slot.length == text.size() &&
                         (text.size() <= TextSlot::kInline
                              ? std::memcmp(slot.chars, text.data(), text.size()) == 0
                              : plist.holdsText(slot.text, text));
        key.probed(hit);
        if (hit) return slot.uid;
        slot.hash = hash;
        slot.text = plist.newString(text);
        slot.entry = newEntry(slot.text);
        slot.uid = plist.newUid(slot.entry);
        slot.length = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
        std::memcpy(slot.chars, text.data(), std::min(text.size(), TextSlot::kInline));
        return slot.uid;
    }

    // The UID object that refers to an NSDate of `date`, written as a new entry unless met
    // recently.
    Ref dateUid(Date date, KeyInfo& key) {
        if (!key.looksForShared()) return plist.newUid(newDate(date));
        const auto bits = std::bit_cast<std::uint64_t>(date);
        DateSlot& slot = recentDates[mixBits(bits) & (kDateSlots - 1)];
        const bool hit = slot.entry != 0 && slot.bits == bits;
        key.probed(hit);
        if (hit) return slot.uid;
        slot.bits = bits;
        slot.entry = newDate(date);
        slot.uid = plist.newUid(slot.entry);
        return slot.uid;
    }

    // A new "$objects" entry {"NS.time": date, "$class": NSDate}.
    std::uint32_t newDate(Date date) {
        if (dateClass == 0) dateClass = classEntry("NSDate");
        const Ref keyRefs[] = {timeKey, classKey};
        const Ref valueRefs[] = {plist.real(date), plist.uid(dateClass)};
        return newEntry(plist.dictionary(keyRefs, valueRefs));
    }

    // Once a few records show how large a record is, sizes the buffers for the whole list.
    void sizeBuffers() {
        if (listEntries.size() != kSampleRecords || expectedRecords <= kSampleRecords) return;
        // The first records share fewer texts than later ones, so this errs on the large side;
        // capacity that is never written costs only address space.
        const double scale = 1.2 * static_cast<double>(expectedRecords) / kSampleRecords;
        const auto objects =
            static_cast<std::size_t>(scale * static_cast<double>(plist.objectCount()));
        const auto bytes = static_cast<std::size_t>(scale * static_cast<double>(plist.byteCount()));
        plist.reserve(bytes + 4 * objects + 4096, objects + 64);
        entries.reserve(static_cast<std::size_t>(scale * static_cast<double>(entries.size())) + 64);
        plist_detail::adviseHugePages(entries.data(), entries.capacity() * sizeof(Ref));
        listEntries.reserve(expectedRecords);
    }

    std::uint32_t classEntry(std::string_view name) {
        for (const auto& [known, entry] : classEntries) {
            if (known == name) return entry;
        }
        std::vector<Ref> chain{plist.string(name)};
        if (name == "NSMutableDictionary") chain.push_back(plist.string("NSDictionary"));
        if (name == "NSMutableArray") chain.push_back(plist.string("NSArray"));
        chain.push_back(plist.string("NSObject"));
        const Ref keyRefs[] = {plist.string("$classname"), plist.string("$classes")};
        const Ref valueRefs[] = {plist.string(name), plist.array(chain)};
        const std::uint32_t entry = newEntry(plist.dictionary(keyRefs, valueRefs));
        classEntries.emplace_back(std::string(name), entry);
        return entry;
    }

    KeyInfo& keyInfo(std::string_view key) {
        if (keyPosition < keyCache.size() && sameKey(keyCache[keyPosition].name, key)) {
            return keyCache[keyPosition++];
        }
        KeyInfo info;
        info.name = std::string(key);
        info.ref = plist.string(key);
        if (keyPosition < keyCache.size()) {
            keyCache[keyPosition] = std::move(info);
        } else {
            keyCache.push_back(std::move(info));
        }
        return keyCache[keyPosition++];
    }

    void requireRecord(const char* operation) const {
        if (!inRecord)
            throw std::logic_error(std::string("KeyedArchiver::") + operation +
                                   " outside a record");
    }

    template <class V, class Share>
    void addField(std::string_view key, const std::optional<V>& value, Share sharedUid) {
        requireRecord("encode");
        KeyInfo& info = keyInfo(key);
        keys.push_back(info.ref);
        values.push_back(value ? sharedUid(*value, info) : nullUid);
    }

    // Each entry of `list` is referred to from this list only.
    Ref uidList(const std::vector<std::uint32_t>& list) {
        std::vector<Ref> refs;
        refs.reserve(list.size());
        for (const std::uint32_t entry : list) refs.push_back(plist.newUid(entry));
        return plist.array(refs);
    }

    Ref collection(std::initializer_list<std::pair<Ref, Ref>> fields, std::string_view className) {
        std::vector<Ref> keyRefs;
        std::vector<Ref> valueRefs;
        for (const auto& [k, v] : fields) keyRefs.push_back(k), valueRefs.push_back(v);
        keyRefs.push_back(classKey);
        valueRefs.push_back(plist.uid(classEntry(className)));
        return plist.dictionary(keyRefs, valueRefs);
    }
};

KeyedArchiver::KeyedArchiver() : impl_(std::make_unique<Impl>()) {}

KeyedArchiver::~KeyedArchiver() {
    RecentValues::giveBack(std::move(impl_->recent));
}

void KeyedArchiver::reserveRecords(std::size_t count) {
    impl_->expectedRecords = count;
    // A long list gets its reference width now, so no pass over the finished archive is needed;
    // a short one is narrowed at the end, which costs next to nothing.
    if (count >= kWidthFromHint) {
        const std::uint64_t objects = std::uint64_t{count} * kObjectsPerRecordBound + 4096;
        impl_->plist.useReferenceWidth(objects < (1u << 16) ? 2 : objects < (1u << 24) ? 3 : 4);
    }
}

void KeyedArchiver::beginRecord(std::string_view className) {
    clearUpperVectorState();
    Impl& d = *impl_;
    if (d.inRecord) throw std::logic_error("KeyedArchiver::beginRecord inside a record");
    if (d.finished) throw std::logic_error("KeyedArchiver::beginRecord after finish");
    d.inRecord = true;
    d.recordEntry = d.newEntry(0);
    d.recordClass = d.classEntry(className);
    d.keys.clear();
    d.values.clear();
    d.keyPosition = 0;
}

void KeyedArchiver::encodeString(std::string_view key, const OptString& value) {
    impl_->addField(key, value, [this](const std::string& text, KeyInfo& info) {
        return impl_->textUid(text, info);
    });
}

void KeyedArchiver::encodeDate(std::string_view key, const OptDate& value) {
    impl_->addField(key, value,
                    [this](Date date, KeyInfo& info) { return impl_->dateUid(date, info); });
}

void KeyedArchiver::endRecord() {
    Impl& d = *impl_;
    d.requireRecord("endRecord");
    d.keys.push_back(d.classKey);
    d.values.push_back(d.plist.uid(d.recordClass));
    d.entries[d.recordEntry] = d.plist.dictionary(d.keys, d.values);
    d.listEntries.push_back(d.recordEntry);
    d.inRecord = false;
    d.sizeBuffers();
}

std::string KeyedArchiver::finish(std::string_view rootKey) {
    Impl& d = *impl_;
    if (d.inRecord) throw std::logic_error("KeyedArchiver::finish inside a record");
    if (d.finished) throw std::logic_error("KeyedArchiver::finish called twice");
    d.finished = true;
    const std::vector<std::uint32_t> rootKeys{d.newEntry(d.plist.newString(rootKey))};
    const std::vector<std::uint32_t> rootValues{kListEntry};
    d.entries[kListEntry] =
        d.collection({{d.objectsKey, d.uidList(d.listEntries)}}, "NSMutableArray");
    d.entries[kRootEntry] = d.collection(
        {{d.plist.string("NS.keys"), d.uidList(rootKeys)}, {d.objectsKey, d.uidList(rootValues)}},
        "NSMutableDictionary");

    using Ref = BinaryPlistBuilder::Ref;
    const Ref objects = d.plist.array(d.entries);
    const Ref topKeys[] = {d.plist.string("root")};
    const Ref topValues[] = {d.plist.uid(kRootEntry)};
    const Ref top = d.plist.dictionary(topKeys, topValues);
    const Ref keys[] = {d.plist.string("$version"), d.plist.string("$archiver"),
                        d.plist.string("$top"), d.plist.string("$objects")};
    const Ref values[] = {d.plist.integer({kArchiveVersion}), d.plist.string(kArchiverName), top,
                          objects};
    return d.plist.finish(d.plist.dictionary(keys, values));
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw ArchiveError(what);
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

bool isOneOf(std::string_view name, std::string_view a, std::string_view b) {
    return name == a || name == b;
}

}  // namespace

// Helpers take fixed descriptions ("the value", "its class"); the public operations add where
// in the archive the fault lies when they pass an error on, so no message is built unless a
// file is actually broken.
struct KeyedUnarchiver::Impl {
    using Field = ScannedField;

    std::string converted;  // an XML archive, rewritten in binary form
    std::unique_ptr<BinaryPlistReader> plist;
    BinaryObject objects;  // "$objects"
    std::uint64_t rootUid = 0;
    // Decoded texts and records count against this, so that references repeated many times
    // cannot make a small file fill the memory.
    std::uint64_t budget = 0;

    bool listOpen = false;
    std::string rootKey;
    BinaryObject list;  // the "NS.objects" array of the opened list
    // Records of the usual shape are scanned here, or ahead on a second thread for long lists.
    std::unique_ptr<RecordScanner> scanner;
    std::unique_ptr<ReadAhead> readAhead;
    ScannedRecord scanned;  // what `scanner` found for the current record

    std::size_t recordIndex = 0;
    bool inRecord = false;
    std::span<const Field> current;      // the fields of the current record
    std::vector<Field> fields;           // ... when it was read the general way
    std::deque<std::string> keyStorage;  // keys that are not ASCII, converted to UTF-8
    std::size_t cursor = 0;
    bool uniqueKeys = true;  // no key of the current record appears twice

    std::unordered_map<std::uint64_t, std::string> classNames;  // class entry -> "$classname"
    std::uint64_t lastClassUid = UINT64_MAX;
    std::uint64_t lastClassRef = UINT64_MAX;  // the reference that named lastClassUid
    const std::string* lastClassName = nullptr;

    const BinaryPlistReader& reader() const { return *plist; }

    void charge(std::uint64_t amount) {
        if (amount > budget) {
            fail(
                "the archive expands to far more than its own size (objects shared too many "
                "times)");
        }
        budget -= amount;
    }

    void open(std::string_view bytes) {
        if (bytes.empty()) fail("the file is empty");
        if (!looksLikeBinaryPropertyList(bytes)) {
            converted = writeBinaryPropertyList(parsePropertyList(bytes));
            bytes = converted;
        }
        plist = std::make_unique<BinaryPlistReader>(bytes);
        budget = (std::uint64_t{64} << 20) + 32 * std::uint64_t{bytes.size()};

        const BinaryObject top = reader().object(reader().topObject());
        if (top.kind != ObjectKind::Dictionary) {
            fail("the file holds " + std::string(describe(top.kind)) + ", not a keyed archive");
        }
        std::uint64_t ref = 0;
        if (!reader().findInDictionary(top, "$archiver", ref) ||
            !reader().stringEquals(reader().object(ref), kArchiverName)) {
            fail(
                "the property list is not a keyed archive (no \"$archiver\" = "
                "\"NSKeyedArchiver\")");
        }
        if (!reader().findInDictionary(top, "$objects", ref))
            fail("the keyed archive has no \"$objects\"");
        objects = reader().expect(ref, ObjectKind::Array, "the archive's \"$objects\"");
        if (!reader().findInDictionary(top, "$top", ref)) fail("the keyed archive has no \"$top\"");
        const BinaryObject topDict =
            reader().expect(ref, ObjectKind::Dictionary, "the archive's \"$top\"");
        if (!reader().findInDictionary(topDict, "root", ref))
            fail("the keyed archive has no root object");
        rootUid = uidOf(ref, "the archive's root reference");
    }

    std::uint64_t uidOf(std::uint64_t ref, std::string_view what) const {
        return reader().uid(reader().expect(ref, ObjectKind::Uid, what));
    }

    // Entry `uid` of "$objects".
    BinaryObject entry(std::uint64_t uid, std::string_view what) const {
        if (uid >= objects.count) {
            fail(std::string(what) + " refers to object " + std::to_string(uid) +
                 ", but the archive holds only " + std::to_string(objects.count) + " objects");
        }
        return reader().object(reader().childRef(objects, uid));
    }

    // The "$classname" of an archived object (a dictionary with "$class"); empty when the
    // dictionary has no "$class".
    const std::string& className(const BinaryObject& dict) {
        static const std::string none;
        std::uint64_t ref = 0;
        if (!reader().findInDictionary(dict, "$class", ref)) return none;
        return classNameAt(ref);
    }

    // The "$classname" of the class that the value `ref` (of a "$class" key) refers to.
    const std::string& classNameAt(std::uint64_t ref) {
        if (ref == lastClassRef) return *lastClassName;
        std::uint64_t uid = 0;
        if (!reader().uidAt(ref, uid)) uid = uidOf(ref, "its \"$class\"");
        lastClassRef = UINT64_MAX;
        if (uid == lastClassUid) {
            lastClassRef = ref;
            return *lastClassName;
        }
        auto found = classNames.find(uid);
        if (found == classNames.end()) {
            const BinaryObject classDict = entry(uid, "its \"$class\"");
            std::uint64_t nameRef = 0;
            if (classDict.kind != ObjectKind::Dictionary ||
                !reader().findInDictionary(classDict, "$classname", nameRef)) {
                fail("its class is malformed (no \"$classname\")");
            }
            const BinaryObject name =
                reader().expect(nameRef, ObjectKind::AsciiString, "its class name");
            found = classNames.emplace(uid, reader().string(name)).first;
        }
        lastClassUid = uid;
        lastClassRef = ref;
        lastClassName = &found->second;
        return found->second;
    }

    // What an entry is, in words, for messages.
    std::string describeEntry(const BinaryObject& o) {
        if (o.kind == ObjectKind::Dictionary) {
            const std::string& name = className(o);
            if (!name.empty()) return "an object of class " + name;
        }
        return std::string(describe(o.kind));
    }

    // The "NS.objects" (or "NS.keys") array of a collection object.
    BinaryObject collectionArray(const BinaryObject& dict, std::string_view key,
                                 std::string_view what) const {
        std::uint64_t ref = 0;
        if (!reader().findInDictionary(dict, key, ref))
            fail(std::string(what) + " has no " + quoted(key));
        return reader().expect(ref, ObjectKind::Array, std::string(what) + "'s " + quoted(key));
    }

    // A text entry: a plain string, or an NSString / NSMutableString object.
    std::optional<std::string> textOf(const BinaryObject& o) {
        if (o.isString()) return charged(reader().string(o));
        if (o.kind == ObjectKind::Dictionary &&
            isOneOf(className(o), "NSString", "NSMutableString")) {
            std::uint64_t ref = 0;
            if (!reader().findInDictionary(o, "NS.string", ref))
                fail("the value is a string object without \"NS.string\"");
            BinaryObject inner = reader().object(ref);
            if (inner.kind == ObjectKind::Uid)
                inner = entry(reader().uid(inner), "its \"NS.string\"");
            if (inner.isString()) return charged(reader().string(inner));
            fail("the value is a string object whose \"NS.string\" is " +
                 std::string(describe(inner.kind)));
        }
        return std::nullopt;
    }

    std::string charged(std::string text) {
        charge(text.size() + 32);
        return text;
    }

    // The value a record field or collection element refers to; nothing for the null reference.
    std::optional<BinaryObject> referenced(std::uint64_t valueRef) {
        BinaryObject value = reader().object(valueRef);
        if (value.kind != ObjectKind::Uid) return value;  // stored inline
        const std::uint64_t uid = reader().uid(value);
        if (uid == 0) return std::nullopt;
        return entry(uid, "the value");
    }

    std::optional<std::size_t> openRootList(std::string_view key) {
        if (rootUid == 0) return std::nullopt;
        const BinaryObject root = entry(rootUid, "the archive's root");
        if (root.kind != ObjectKind::Dictionary ||
            !isOneOf(className(root), "NSDictionary", "NSMutableDictionary")) {
            fail("the archive's root object is " + describeEntry(root) + ", not a dictionary");
        }
        const BinaryObject keys = collectionArray(root, "NS.keys", "the root dictionary");
        const BinaryObject values = collectionArray(root, "NS.objects", "the root dictionary");
        if (keys.count != values.count)
            fail("the root dictionary has different numbers of keys and values");
        for (std::uint64_t i = 0; i < keys.count; ++i) {
            const std::uint64_t keyUid =
                uidOf(reader().childRef(keys, i), "a key of the root dictionary");
            const BinaryObject keyObject = entry(keyUid, "a key of the root dictionary");
            const std::optional<std::string> text = textOf(keyObject);
            if (!text)
                fail("a key of the root dictionary is " + describeEntry(keyObject) +
                     ", not a text");
            if (*text != key) continue;
            const std::string what = "the value of " + quoted(key) + " in the root dictionary";
            const std::uint64_t listUid = uidOf(reader().childRef(values, i), what);
            if (listUid == 0) return std::nullopt;
            const BinaryObject listObject = entry(listUid, what);
            if (listObject.kind != ObjectKind::Dictionary ||
                !isOneOf(className(listObject), "NSArray", "NSMutableArray")) {
                fail(what + " is " + describeEntry(listObject) + ", not a list");
            }
            list = collectionArray(listObject, "NS.objects", "the list " + quoted(key));
            listOpen = true;
            rootKey = std::string(key);
            startScanning();
            return static_cast<std::size_t>(list.count);
        }
        return std::nullopt;
    }

    void startScanning() {
        readAhead.reset();
        scanner = std::make_unique<RecordScanner>(reader(), objects, list);
        if (list.count < ReadAhead::kMinimumRecords || std::thread::hardware_concurrency() < 2)
            return;
        try {
            readAhead = std::make_unique<ReadAhead>(reader(), objects, list);
        } catch (const std::system_error&) {
            // No second thread: every record is scanned on this one.
        }
    }

    // Record `index` scanned, or nothing when it is to be read the general way.
    const ScannedRecord* scannedRecord(std::size_t index) {
        if (readAhead) {
            if (index == readAhead->next()) {
                const ScannedRecord& record = readAhead->take(*scanner);
                return record.complete ? &record : nullptr;
            }
            readAhead.reset();  // read out of order: scanned on this thread from here on
        }
        scanner->scan(index, scanned);
        return scanned.complete ? &scanned : nullptr;
    }

    // Counted from 1, as a person counts.
    std::string recordName() const {
        return "record " + std::to_string(recordIndex + 1) + " of " + quoted(rootKey);
    }

    std::string beginRecord(std::size_t index) {
        if (!listOpen) throw std::logic_error("KeyedUnarchiver::beginRecord before openRootList");
        if (index >= list.count)
            throw std::out_of_range("KeyedUnarchiver::beginRecord: no such record");
        recordIndex = index;
        inRecord = false;
        try {
            charge(512);
            cursor = 0;
            if (const ScannedRecord* record = scannedRecord(index)) {
                current = {record->fields.data(), record->fieldCount};
                uniqueKeys = record->uniqueKeys;
                std::string recordClass = classNameAt(record->classRef);
                inRecord = true;
                return recordClass;
            }
            const std::optional<BinaryObject> record = referenced(reader().childRef(list, index));
            if (!record) fail("it is a null reference");
            if (record->kind != ObjectKind::Dictionary)
                fail("it is " + std::string(describe(record->kind)) + ", not a record");
            readFields(*record);
            const Field* cls = classField();
            if (!cls) fail("it has no class");
            std::string recordClass = classNameAt(cls->valueRef);
            inRecord = true;
            return recordClass;
        } catch (const ArchiveError& e) {
            fail(recordName() + ": " + e.what());
        }
    }

    // The general way, for records the scanner left alone: every fault is named.
    void readFields(const BinaryObject& record) {
        fields.clear();
        keyStorage.clear();
        for (std::uint64_t i = 0; i < record.count; ++i) {
            Field field;
            field.keyRef = reader().childRef(record, i);
            field.valueRef = reader().dictionaryValueRef(record, i);
            const BinaryObject key = reader().object(field.keyRef);
            if (key.kind == ObjectKind::AsciiString) {
                field.key = reader().asciiView(key);
            } else if (key.kind == ObjectKind::Utf16String) {
                field.key = keyStorage.emplace_back(reader().string(key));
            } else {
                fail("it has a key that is " + std::string(describe(key.kind)) + ", not a text");
            }
            field.isClass = field.key == "$class";
            scanner->resolve(field);
            fields.push_back(field);
        }
        current = fields;
        uniqueKeys = true;
        for (std::size_t i = 0; i < fields.size() && uniqueKeys; ++i) {
            for (std::size_t k = i + 1; k < fields.size() && uniqueKeys; ++k)
                uniqueKeys = fields[i].key != fields[k].key;
        }
    }

    const Field* findField(std::string_view key) {
        if (!inRecord) throw std::logic_error("KeyedUnarchiver: decoding outside a record");
        return findKey(key);
    }

    const Field* findKey(std::string_view key) {
        // Keys are usually read in the order they were written: start after the last one found,
        // after looking at that one again (a key is often asked for twice: containsKey, then
        // decoding it).
        const std::size_t n = current.size();
        if (cursor < n && sameKey(current[cursor].key, key)) return &current[cursor++];
        if (uniqueKeys && cursor > 0 && cursor <= n && sameKey(current[cursor - 1].key, key))
            return &current[cursor - 1];
        std::size_t i = cursor < n ? cursor : 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (sameKey(current[i].key, key)) {
                cursor = i + 1;
                return &current[i];
            }
            if (++i == n) i = 0;
        }
        return nullptr;
    }

    const Field* classField() const {
        for (const Field& f : current) {
            if (f.isClass) return &f;
        }
        return nullptr;
    }

    [[noreturn]] void failField(std::string_view key, const char* what) {
        fail(recordName() + ", key " + quoted(key) + ": " + what);
    }

    std::optional<std::string> decodeString(std::string_view key) {
        OptString text;
        decodeString(key, text);
        return text;
    }

    // Texts and null references were resolved when the record was scanned; anything else goes
    // the general way.
    void decodeString(std::string_view key, OptString& out) {
        const Field* field = findField(key);
        if (!field || field->isClass || field->value == Field::Value::Null) {
            out.reset();
        } else if (field->value == Field::Value::Text) {
            charge(field->text.size() + 32);
            if (out) {
                out->assign(field->text);
            } else {
                out.emplace(field->text);
            }
        } else {
            out = decodeStringInGeneral(key, *field);
        }
    }

    std::optional<std::string> decodeStringInGeneral(std::string_view key, const Field& f) {
        const Field* field = &f;
        try {
            const std::optional<BinaryObject> value = referenced(field->valueRef);
            if (!value) return std::nullopt;
            if (std::optional<std::string> text = textOf(*value)) return text;
            fail("the value is " + describeEntry(*value) + ", not a text");
        } catch (const ArchiveError& e) {
            failField(key, e.what());
        }
    }

    std::optional<Date> decodeDate(std::string_view key) {
        const Field* field = findField(key);
        if (!field || field->isClass || field->value == Field::Value::Null) return std::nullopt;
        if (field->value == Field::Value::Date) return field->seconds;
        try {
            const std::optional<BinaryObject> value = referenced(field->valueRef);
            if (!value) return std::nullopt;
            const double seconds = dateOf(*value);
            if (!std::isfinite(seconds)) fail("the value is not a finite date");
            return seconds;
        } catch (const ArchiveError& e) {
            failField(key, e.what());
        }
    }

    // A date entry: an NSDate object {"NS.time": seconds} or a native property-list date.
    double dateOf(const BinaryObject& value) {
        if (value.kind == ObjectKind::Date) return reader().real(value);
        if (value.kind != ObjectKind::Dictionary || className(value) != "NSDate") {
            fail("the value is " + describeEntry(value) + ", not a date");
        }
        std::uint64_t ref = 0;
        if (!reader().findInDictionary(value, "NS.time", ref))
            fail("the value is a date without \"NS.time\"");
        const BinaryObject time = reader().object(ref);
        if (time.kind == ObjectKind::Real) return reader().real(time);
        if (time.kind == ObjectKind::Integer)
            return static_cast<double>(reader().integer(time).value);
        fail("the value is a date whose \"NS.time\" is " + std::string(describe(time.kind)));
    }
};

KeyedUnarchiver::KeyedUnarchiver(std::string_view bytes) : impl_(std::make_unique<Impl>()) {
    impl_->open(bytes);
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

std::optional<std::size_t> KeyedUnarchiver::openRootList(std::string_view rootKey) {
    return impl_->openRootList(rootKey);
}

std::string KeyedUnarchiver::beginRecord(std::size_t index) {
    clearUpperVectorState();
    return impl_->beginRecord(index);
}

bool KeyedUnarchiver::containsKey(std::string_view key) {
    return impl_->findField(key) != nullptr;
}

OptString KeyedUnarchiver::decodeString(std::string_view key) {
    return impl_->decodeString(key);
}

void KeyedUnarchiver::decodeString(std::string_view key, OptString& out) {
    impl_->decodeString(key, out);
}

OptDate KeyedUnarchiver::decodeDate(std::string_view key) {
    return impl_->decodeDate(key);
}

}  // namespace billable
