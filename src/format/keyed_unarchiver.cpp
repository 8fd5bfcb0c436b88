#include "format/keyed_archive.h"

#include <array>
#include <cmath>
#include <deque>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "format/keyed_archive_common.h"
#include "format/keyed_archive_keep.h"
#include "format/keyed_archive_scan.h"
#include "format/plist_binary_reader.h"

namespace billable {

using keyed_archive_detail::clearUpperVectorState;
using keyed_archive_detail::kArchiverName;
using keyed_archive_detail::sameKey;
using plist_detail::ArchivedValueKeeper;
using plist_detail::BinaryObject;
using plist_detail::BinaryPlistReader;
using plist_detail::ObjectKind;
using plist_detail::ReadAhead;
using plist_detail::RecordScanner;
using plist_detail::ScannedField;
using plist_detail::ScannedRecord;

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

double numberOf(const PlistInteger& integer) {
    return integer.beyondInt64 ? static_cast<double>(integer.asUnsigned())
                               : static_cast<double>(integer.value);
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
    // The texts and records decoding makes count against this, so that references repeated many
    // times cannot make a small file fill the memory. A text shared by many records is made once
    // (see recentTexts) and counts once.
    std::uint64_t budget = 0;
    const char* archiveBytes = nullptr;  // where the binary form starts

    // Long texts met lately, by where their bytes stand in the archive (direct-mapped): a text
    // that many records refer to is made once and shared among them.
    static constexpr std::size_t kRecentTexts = 4096;
    struct RecentText {
        std::size_t at = SIZE_MAX;
        Text text;
    };
    std::vector<RecentText> recentTexts;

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
    // What tells quickly that a record holds no unknown keys, as nearly every record does: the
    // records one archiver writes share their key objects, so a record whose keys are the key
    // objects of one found to hold none holds none either. Kept for one test of the records' own
    // keys: the layouts of such records as the scanners numbered them (one for each scanner),
    // and the key objects of the last such record, for records read the general way.
    bool (*plainKnown)(std::string_view) = nullptr;
    std::array<std::uint64_t, 2> plainLayouts{};
    std::vector<std::uint64_t> plainKeyRefs;
    std::uint64_t layout = 0;  // of the current record; 0 when read the general way
    // The values of unknown keys, kept for writing back; made when the first one is met.
    std::unique_ptr<ArchivedValueKeeper> keeper;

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
        archiveBytes = bytes.data();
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

    // The text of the string object `o`, shared with its earlier copies where one is at hand.
    Text textAt(const BinaryObject& o) {
        if (o.count > Text::kInlineSize) {
            RecentText& slot = recentText(o.payload);
            if (slot.at != o.payload) {
                slot.text = madeText(o);
                slot.at = o.payload;
            }
            return slot.text;
        }
        return madeText(o);
    }

    // The text of the ASCII string whose bytes `bytes` are (in the archive).
    Text textAt(std::string_view bytes) {
        if (bytes.size() <= Text::kInlineSize) return Text(bytes);
        const auto at = static_cast<std::size_t>(bytes.data() - archiveBytes);
        RecentText& slot = recentText(at);
        if (slot.at != at) {
            charge(bytes.size() + 32);
            slot.text = Text(bytes);
            slot.at = at;
        }
        return slot.text;
    }

    RecentText& recentText(std::size_t at) {
        if (recentTexts.empty()) recentTexts.resize(kRecentTexts);
        const std::size_t mixed = (at ^ (at >> 13)) * 0x9E3779B97F4A7C15ULL;
        return recentTexts[(mixed >> 40) & (kRecentTexts - 1)];
    }

    // A new text: a long one takes memory of its own, which counts.
    Text madeText(const BinaryObject& o) {
        Text text = o.kind == ObjectKind::AsciiString ? Text(reader().asciiView(o))
                                                      : Text(reader().string(o));
        if (text.size() > Text::kInlineSize) charge(text.size() + 32);
        return text;
    }

    // A text entry: a plain string, or an NSString / NSMutableString object.
    std::optional<Text> textOf(const BinaryObject& o) {
        if (o.isString()) return textAt(o);
        if (o.kind == ObjectKind::Dictionary &&
            isOneOf(className(o), "NSString", "NSMutableString")) {
            std::uint64_t ref = 0;
            if (!reader().findInDictionary(o, "NS.string", ref))
                fail("the value is a string object without \"NS.string\"");
            BinaryObject inner = reader().object(ref);
            if (inner.kind == ObjectKind::Uid)
                inner = entry(reader().uid(inner), "its \"NS.string\"");
            if (inner.isString()) return textAt(inner);
            fail("the value is a string object whose \"NS.string\" is " +
                 std::string(describe(inner.kind)));
        }
        return std::nullopt;
    }

    // The value a record field or collection element refers to; nothing for the null reference.
    std::optional<BinaryObject> referenced(std::uint64_t valueRef) {
        BinaryObject value = reader().object(valueRef);
        if (value.kind != ObjectKind::Uid) return value;  // stored inline
        const std::uint64_t uid = reader().uid(value);
        if (uid == 0) return std::nullopt;
        return entry(uid, "the value");
    }

    std::optional<std::size_t> openRootList(std::string_view key, std::string_view recordClass) {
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
            const std::optional<Text> text = textOf(keyObject);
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
            if (!recordClass.empty()) checkListHoldsEveryRecord(key, recordClass);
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
            layout = 0;
            if (const ScannedRecord* record = scannedRecord(index)) {
                current = {record->fields.data(), record->fieldCount};
                uniqueKeys = record->uniqueKeys;
                layout = record->layout;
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

    bool hasPlainKeys(bool (*known)(std::string_view)) const {
        if (known != plainKnown) return false;
        if (layout != 0) return layout == plainLayouts[0] || layout == plainLayouts[1];
        if (current.size() != plainKeyRefs.size()) return false;
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (current[i].keyRef != plainKeyRefs[i]) return false;
        }
        return true;
    }

    void rememberPlainKeys(bool (*known)(std::string_view)) {
        if (known != plainKnown) {
            plainKnown = known;
            plainLayouts = {};
            plainKeyRefs.clear();
        }
        if (layout != 0) {
            plainLayouts[1] = plainLayouts[0];
            plainLayouts[0] = layout;
        } else {
            plainKeyRefs.clear();
            for (const Field& field : current) plainKeyRefs.push_back(field.keyRef);
        }
    }

    // Whether a field before `i` has the same key: a key written twice is kept once.
    bool keyMetBefore(std::size_t i) const {
        for (std::size_t k = 0; k < i; ++k) {
            if (current[k].key == current[i].key) return true;
        }
        return false;
    }

    std::unique_ptr<const UnknownKeys> takeUnknownKeys(bool (*known)(std::string_view)) {
        if (!inRecord) throw std::logic_error("KeyedUnarchiver: decoding outside a record");
        if (hasPlainKeys(known)) return nullptr;
        return unknownKeysOfRecord(known);
    }

    // Looks at every key of the current record.
    [[gnu::noinline]] std::unique_ptr<const UnknownKeys> unknownKeysOfRecord(
        bool (*known)(std::string_view)) {
        const std::size_t n = current.size();
        std::vector<UnknownKeys::Entry> entries;
        for (std::size_t i = 0; i < n; ++i) {
            const Field& field = current[i];
            if (field.isClass || known(field.key) || (!uniqueKeys && keyMetBefore(i))) continue;
            if (!keeper) {
                keeper = std::make_unique<ArchivedValueKeeper>(
                    reader(), objects, [this](std::uint64_t amount) { charge(amount); });
            }
            try {
                entries.push_back({std::string(field.key), keeper->keep(field.valueRef)});
            } catch (const ArchiveError& e) {
                failField(field.key, e.what());
            }
        }
        if (entries.empty()) {
            rememberPlainKeys(known);
            return nullptr;
        }
        return std::make_unique<const UnknownKeys>(std::move(entries), keeper->objects());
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

    OptText decodeString(std::string_view key) {
        OptText text;
        decodeString(key, text);
        return text;
    }

    // Texts and null references were resolved when the record was scanned; anything else goes
    // the general way.
    void decodeString(std::string_view key, OptText& out) {
        const Field* field = findField(key);
        if (!field || field->isClass || field->value == Field::Value::Null) {
            out.reset();
        } else if (field->value == Field::Value::Text) {
            out = textAt(field->text);
        } else {
            out = decodeStringInGeneral(key, *field);
        }
    }

    OptText decodeStringInGeneral(std::string_view key, const Field& f) {
        const Field* field = &f;
        try {
            const std::optional<BinaryObject> value = referenced(field->valueRef);
            if (!value) return std::nullopt;
            if (std::optional<Text> text = textOf(*value)) return text;
            fail("the value is " + describeEntry(*value) + ", not a text");
        } catch (const ArchiveError& e) {
            failField(key, e.what());
        }
    }

    std::optional<double> decodeNumber(std::string_view key) {
        const Field* field = findField(key);
        if (!field || field->isClass || field->value != Field::Value::Other) return std::nullopt;
        try {
            const std::optional<BinaryObject> value = referenced(field->valueRef);
            if (!value) return std::nullopt;
            if (value->kind == ObjectKind::Real) return reader().real(*value);
            if (value->kind == ObjectKind::Integer) return numberOf(reader().integer(*value));
            return std::nullopt;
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

    // Whether the references of the opened list end where the object after it begins, as
    // archivers lay a file out (one object after another, in order). When they do, its count is
    // as written; when they do not, the objects of its records are counted.
    bool listEndsAtNextObject() const {
        const std::string_view refs = reader().referenceBytes(list, 0, list.count);
        const auto end = static_cast<std::size_t>(refs.data() + refs.size() - archiveBytes);
        std::size_t next = 0;
        return list.ref + 1 < reader().objectCount() && reader().offsetAt(list.ref + 1, next) &&
               next == end;
    }

    void checkListHoldsEveryRecord(std::string_view key, std::string_view recordClass) {
        if (listEndsAtNextObject()) return;
        const std::size_t held = objectsOfClass(recordClass);
        if (held > list.count) {
            fail("the list " + quoted(key) + " holds " + std::to_string(list.count) +
                 " records, but the file holds " + std::to_string(held) + " objects of class " +
                 std::string(recordClass) + ": the list is damaged");
        }
    }

    // How many entries of "$objects" are objects of class `name`.
    std::size_t objectsOfClass(std::string_view name) {
        std::size_t found = 0;
        std::uint64_t classKeyRef = UINT64_MAX;  // the string object "$class", once met
        for (std::uint64_t uid = 1; uid < objects.count; ++uid) {
            std::uint64_t ref = 0;
            BinaryObject dict;
            if (!reader().childAt(objects, uid, ref) || !reader().dictionaryAt(ref, dict)) continue;
            for (std::uint64_t i = 0; i < dict.count; ++i) {
                std::uint64_t keyRef = 0, valueRef = 0;
                std::string_view key;
                if (!reader().childAt(dict, i, keyRef)) break;
                if (keyRef != classKeyRef) {
                    if (!reader().asciiAt(keyRef, key) || key != "$class") continue;
                    classKeyRef = keyRef;
                }
                // An object whose class cannot be read is not one of these; reading it decides.
                try {
                    if (reader().childAt(dict, dict.count + i, valueRef) &&
                        classNameAt(valueRef) == name)
                        ++found;
                } catch (const ArchiveError&) {
                }
                break;
            }
        }
        return found;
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

std::optional<std::size_t> KeyedUnarchiver::openRootList(std::string_view rootKey,
                                                         std::string_view recordClass) {
    return impl_->openRootList(rootKey, recordClass);
}

std::string KeyedUnarchiver::beginRecord(std::size_t index) {
    clearUpperVectorState();
    return impl_->beginRecord(index);
}

bool KeyedUnarchiver::containsKey(std::string_view key) {
    return impl_->findField(key) != nullptr;
}

OptText KeyedUnarchiver::decodeString(std::string_view key) {
    return impl_->decodeString(key);
}

void KeyedUnarchiver::decodeString(std::string_view key, OptText& out) {
    impl_->decodeString(key, out);
}

std::optional<double> KeyedUnarchiver::decodeNumber(std::string_view key) {
    return impl_->decodeNumber(key);
}

std::unique_ptr<const UnknownKeys> KeyedUnarchiver::takeUnknownKeys(
    bool (*known)(std::string_view key)) {
    return impl_->takeUnknownKeys(known);
}

std::size_t KeyedUnarchiver::replacedCharacters() const {
    return impl_->plist ? impl_->reader().replacedCharacters() : 0;
}

OptDate KeyedUnarchiver::decodeDate(std::string_view key) {
    return impl_->decodeDate(key);
}

}  // namespace billable
