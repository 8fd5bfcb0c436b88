#include "format/keyed_archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/keyed_archive_common.h"
#include "format/keyed_archive_value_cache.h"
#include "format/plist_binary_writer.h"

namespace billable {

using keyed_archive_detail::clearUpperVectorState;
using keyed_archive_detail::DateSlot;
using keyed_archive_detail::hashText;
using keyed_archive_detail::kArchiverName;
using keyed_archive_detail::kDateSlots;
using keyed_archive_detail::kTextSlots;
using keyed_archive_detail::mixBits;
using keyed_archive_detail::RecentValues;
using keyed_archive_detail::sameKey;
using keyed_archive_detail::TextSlot;
using plist_detail::BinaryPlistBuilder;

namespace {

constexpr std::int64_t kArchiveVersion = 100000;
constexpr std::uint32_t kRootEntry = 1;
constexpr std::uint32_t kListEntry = 2;
// Records measured before the buffers are sized for the whole list.
constexpr std::size_t kSampleRecords = 32;
// Lists this long choose their reference width from the record count, allowing this many
// objects per record; more objects cost one pass that widens what was written so far.
constexpr std::size_t kWidthFromHint = 1000;
constexpr std::uint64_t kObjectsPerRecordBound = 48;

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

// This archiver's caches of recent values; a copy of the archiver gets a copy of them.
struct RecentValuesHeld {
    std::unique_ptr<RecentValues> values = RecentValues::take();

    RecentValuesHeld() = default;
    RecentValuesHeld(const RecentValuesHeld& other)
        : values(std::make_unique<RecentValues>(*other.values)) {}
    RecentValuesHeld& operator=(const RecentValuesHeld&) = delete;
    ~RecentValuesHeld() { RecentValues::giveBack(std::move(values)); }
};

// The class chain the archiver writes for a class of this name.
std::vector<std::string_view> classChainOf(std::string_view name) {
    std::vector<std::string_view> chain{name};
    if (name == "NSMutableDictionary") chain.push_back("NSDictionary");
    if (name == "NSMutableArray") chain.push_back("NSArray");
    chain.push_back("NSObject");
    return chain;
}

// Whether a kept object is a class entry {"$classname": name, "$classes": chain} whose chain is the
// one this archiver writes for that name; its name then.
std::optional<std::string_view> plainClassEntry(const PlistValue& object) {
    if (!object.is(PlistValue::Type::Dictionary) || object.asDictionary().size() != 2)
        return std::nullopt;
    const PlistValue* name = object.find("$classname");
    const PlistValue* classes = object.find("$classes");
    if (!name || !classes || !name->is(PlistValue::Type::String) ||
        !classes->is(PlistValue::Type::Array))
        return std::nullopt;
    const std::vector<std::string_view> chain = classChainOf(name->asString());
    const PlistValue::Array& written = classes->asArray();
    if (written.size() != chain.size()) return std::nullopt;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (!written[i].is(PlistValue::Type::String) || written[i].asString() != chain[i])
            return std::nullopt;
    }
    return std::string_view(name->asString());
}

// The reference width a list of `count` records is written with from its start; 0 for a short
// list, whose references are narrowed once it is finished.
unsigned referenceWidthForRecords(std::size_t count) {
    if (count < kWidthFromHint) return 0;
    const std::uint64_t objects = std::uint64_t{count} * kObjectsPerRecordBound + 4096;
    return objects < (1u << 16) ? 2 : objects < (1u << 24) ? 3 : 4;
}

}  // namespace

struct KeyedArchiver::Impl {
    using Ref = BinaryPlistBuilder::Ref;

    BinaryPlistBuilder plist;
    std::vector<Ref> entries;  // "$objects": the plist object of each entry
    RecentValuesHeld recent;
    std::uint32_t dateClass = 0;
    Ref nullUid = plist.uid(0);
    std::optional<Ref> emptyUid;  // the one entry of the empty text, once written
    std::size_t expectedRecords = 0;
    unsigned hintedWidth = 0;  // referenceWidthForRecords of the hint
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

    // The UID object that refers to `text`, written as a new entry unless met recently.
    Ref textUid(std::string_view text, KeyInfo& key) {
        if (text.empty()) {
            if (!emptyUid) emptyUid = plist.newUid(newEntry(plist.newString(text)));
            return *emptyUid;
        }
        if (!key.looksForShared()) return plist.newUid(newEntry(plist.newString(text)));
        const std::uint64_t hash = hashText(text);
        TextSlot& slot = recent.values->texts[hash & (kTextSlots - 1)];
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
        DateSlot& slot = recent.values->dates[mixBits(bits) & (kDateSlots - 1)];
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
        std::vector<Ref> chain;
        for (const std::string_view link : classChainOf(name)) chain.push_back(plist.string(link));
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

    // ---- values kept from a file read (see format/unknown_keys.h)

    // A table of kept objects met while writing, and the entry each of its objects was given:
    // an object several records refer to is written once.
    struct KeptTable {
        std::shared_ptr<const KeptObjects> objects;
        std::vector<std::uint32_t> entries;  // per kept object: 1 + its entry; 0 before written
    };
    std::vector<KeptTable> keptTables;  // one for each file the records were read from
    std::vector<std::pair<std::size_t, std::size_t>> keptToWrite;  // table, object

    std::size_t keptTableOf(const std::shared_ptr<const KeptObjects>& objects) {
        for (std::size_t t = keptTables.size(); t-- > 0;) {
            if (keptTables[t].objects == objects) return t;
        }
        keptTables.push_back({objects, std::vector<std::uint32_t>(objects->entries.size(), 0)});
        return keptTables.size() - 1;
    }

    // The entry of kept object `index` of table `t`, reserved now and written by
    // writeKeptObjects: objects that refer to each other, even in a circle, all get entries.
    // A class entry of the chain this archiver writes is shared with the archiver's own.
    std::uint32_t keptEntry(std::size_t t, std::uint64_t index) {
        if (index == 0) return 0;
        std::uint32_t& entry = keptTables[t].entries.at(static_cast<std::size_t>(index));
        if (entry != 0) return entry - 1;
        const PlistValue& object = keptTables[t].objects->entries[static_cast<std::size_t>(index)];
        std::uint32_t made = 0;
        if (const std::optional<std::string_view> name = plainClassEntry(object)) {
            made = classEntry(*name);
        } else {
            made = newEntry(0);
            keptToWrite.emplace_back(t, static_cast<std::size_t>(index));
        }
        keptTables[t].entries[static_cast<std::size_t>(index)] = made + 1;
        return made;
    }

    Ref keptValue(std::size_t t, const PlistValue& value) {
        switch (value.type()) {
            case PlistValue::Type::String:
                return plist.string(value.asString());
            case PlistValue::Type::Integer:
                return plist.integer(value.asInteger());
            case PlistValue::Type::Real:
                return plist.real(value.asReal());
            case PlistValue::Type::Boolean:
                return plist.boolean(value.asBoolean());
            case PlistValue::Type::Date:
                return plist.date(value.asDate());
            case PlistValue::Type::Data:
                return plist.data(value.asString());
            case PlistValue::Type::Uid:
                return plist.uid(keptEntry(t, value.asUid()));
            case PlistValue::Type::Array: {
                std::vector<Ref> items;
                items.reserve(value.asArray().size());
                for (const PlistValue& item : value.asArray()) items.push_back(keptValue(t, item));
                return plist.array(items);
            }
            case PlistValue::Type::Dictionary: {
                std::vector<Ref> keyRefs, valueRefs;
                keyRefs.reserve(value.asDictionary().size());
                valueRefs.reserve(value.asDictionary().size());
                for (const auto& [k, v] : value.asDictionary()) {
                    keyRefs.push_back(plist.string(k));
                    valueRefs.push_back(keptValue(t, v));
                }
                return plist.dictionary(keyRefs, valueRefs);
            }
        }
        throw std::logic_error("KeyedArchiver: a kept value of no known type");
    }

    // Writes the kept objects whose entries were reserved, and those they refer to in turn.
    void writeKeptObjects() {
        while (!keptToWrite.empty()) {
            const auto [t, index] = keptToWrite.back();
            keptToWrite.pop_back();
            const std::uint32_t entry = keptTables[t].entries[index] - 1;
            entries[entry] = keptValue(t, keptTables[t].objects->entries[index]);
        }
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

KeyedArchiver::KeyedArchiver(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

KeyedArchiver::~KeyedArchiver() = default;

std::unique_ptr<KeyedArchiver> KeyedArchiver::copy() const {
    if (impl_->inRecord) throw std::logic_error("KeyedArchiver::copy inside a record");
    if (impl_->finished) throw std::logic_error("KeyedArchiver::copy after finish");
    return std::unique_ptr<KeyedArchiver>(new KeyedArchiver(std::make_unique<Impl>(*impl_)));
}

void KeyedArchiver::reserveRecords(std::size_t count) {
    impl_->expectedRecords = count;
    // A long list gets its reference width now, so no pass over the finished archive is needed;
    // a short one is narrowed at the end, which costs next to nothing.
    const unsigned width = referenceWidthForRecords(count);
    if (width != 0 && impl_->plist.useReferenceWidth(width)) impl_->hintedWidth = width;
}

std::string_view KeyedArchiver::leadingBytes() const {
    return impl_->finished ? std::string_view() : impl_->plist.bytesSoFar();
}

std::uint64_t KeyedArchiver::rewrites() const {
    return impl_->plist.rewrites();
}

bool KeyedArchiver::writesAsIfReserved(std::size_t count) const {
    return referenceWidthForRecords(count) == impl_->hintedWidth;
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

void KeyedArchiver::encodeString(std::string_view key, const OptText& value) {
    impl_->addField(key, value,
                    [this](const Text& text, KeyInfo& info) { return impl_->textUid(text, info); });
}

void KeyedArchiver::encodeDate(std::string_view key, const OptDate& value) {
    impl_->addField(key, value,
                    [this](Date date, KeyInfo& info) { return impl_->dateUid(date, info); });
}

void KeyedArchiver::encodeUnknownKeys(const UnknownKeys& unknown) {
    Impl& d = *impl_;
    d.requireRecord("encodeUnknownKeys");
    const std::size_t table = d.keptTableOf(unknown.objects());
    for (const UnknownKeys::Entry& entry : unknown.entries()) {
        d.keys.push_back(d.plist.string(entry.key));
        d.values.push_back(d.keptValue(table, entry.value));
    }
    d.writeKeptObjects();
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
}  // namespace billable
