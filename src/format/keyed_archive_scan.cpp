#include "format/keyed_archive_scan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>

#ifdef __linux__
#include <pthread.h>
#endif

namespace billable::plist_detail {

namespace {

// A number no layout of any scanner had before (the reader and the thread reading ahead have a
// scanner each).
std::uint64_t newLayoutNumber() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The text of the ASCII string object `ref`; false for anything else.
bool asciiString(const BinaryPlistReader& reader, std::uint64_t ref, std::string_view& text) {
    return reader.asciiAt(ref, text);
}

// The value of the first key equal to `key` in the dictionary at `dict`, whose keys must all be
// ASCII strings up to that one (anything else is left to the general reading).
bool valueOfAsciiKey(const BinaryPlistReader& reader, const BinaryObject& dict,
                     std::string_view key, std::uint64_t& valueRef) {
    for (std::uint64_t i = 0; i < dict.count; ++i) {
        std::uint64_t keyRef = 0;
        std::string_view text;
        if (!reader.childAt(dict, i, keyRef) || !asciiString(reader, keyRef, text)) return false;
        if (text == key) return reader.childAt(dict, dict.count + i, valueRef);
    }
    return false;
}

}  // namespace

bool dateInLayout(const BinaryPlistReader& reader, const DateLayout& layout, std::size_t at,
                  double& seconds) {
    const unsigned marker = reader.markerAt(at);
    if (marker == 0x33) return reader.doubleAtOffset(at, seconds);  // a native date
    std::uint64_t keys[2], values[2], classUid = 0;
    if (!layout.known || !reader.pairAtOffset(at, keys, values)) return false;
    const int time = keys[0] == layout.timeKey ? 0 : keys[1] == layout.timeKey ? 1 : -1;
    if (time < 0 || keys[1 - time] != layout.classKey) return false;
    const bool ofClass = values[1 - time] == layout.classRef ||
                         (reader.uidAt(values[1 - time], classUid) && classUid == layout.classUid);
    // "NS.time" as an eight-byte real; the general reading decides on anything else.
    std::size_t timeAt = 0;
    return ofClass && reader.offsetAt(values[time], timeAt) && reader.markerAt(timeAt) == 0x23 &&
           reader.doubleAtOffset(timeAt, seconds);
}

RecordScanner::RecordScanner(const BinaryPlistReader& reader, const BinaryObject& objects,
                             const BinaryObject& list)
    : reader_(reader),
      objects_(objects),
      list_(list),
      // A short list has few values to share: a small table, quickly made.
      knownBits_(std::clamp<unsigned>(static_cast<unsigned>(std::bit_width(list.count)), 6, 12)),
      known_(std::size_t{1} << knownBits_) {
    layout_.reserve(ScannedRecord::kMaxFields);
}

void RecordScanner::scan(std::size_t index, ScannedRecord& out) {
    out.complete = false;
    BinaryObject record;
    if (!locate(index, record) || record.count > ScannedRecord::kMaxFields) return;
    if (!readKeys(record, out)) return;
    bool hasClass = false;
    for (std::uint32_t i = 0; i < out.fieldCount; ++i) {
        ScannedField& field = out.fields[i];
        if (!reader_.childAt(record, record.count + i, field.valueRef)) return;
        if (field.isClass && !hasClass) {
            hasClass = true;
            out.classRef = field.valueRef;
        }
    }
    for (std::uint32_t i = 0; i < out.fieldCount; ++i) resolve(out.fields[i]);
    out.complete = hasClass;
}

// The record's dictionary, reached through its UID in the list and its entry in "$objects".
bool RecordScanner::locate(std::size_t index, BinaryObject& record) const {
    std::uint64_t element = 0, uid = 0, ref = 0;
    if (!reader_.childAt(list_, index, element) || !reader_.uidAt(element, uid) || uid == 0 ||
        uid >= objects_.count || !reader_.childAt(objects_, uid, ref) ||
        !reader_.dictionaryAt(ref, record)) {
        return false;
    }
    return true;
}

// Records of one class written by one archiver share their key objects, in the same order: when
// the key references equal those of the last record, so do the keys.
bool RecordScanner::readKeys(const BinaryObject& record, ScannedRecord& out) {
    const std::string_view keyRefs = reader_.referenceBytes(record, 0, record.count);
    out.fieldCount = static_cast<std::uint32_t>(record.count);
    if (!layoutKeys_.empty() && keyRefs == layoutKeys_) {
        for (std::uint32_t i = 0; i < out.fieldCount; ++i) out.fields[i] = layout_[i];
        out.uniqueKeys = layoutUnique_;
        out.layout = layoutNumber_;
        return true;
    }
    layoutKeys_ = {};
    layout_.clear();
    for (std::uint32_t i = 0; i < out.fieldCount; ++i) {
        ScannedField field;
        if (!reader_.childAt(record, i, field.keyRef) ||
            !asciiString(reader_, field.keyRef, field.key)) {
            return false;
        }
        field.isClass = field.key == "$class";
        layout_.push_back(field);
        out.fields[i] = field;
    }
    layoutUnique_ = true;
    for (std::size_t i = 0; i < layout_.size() && layoutUnique_; ++i) {
        for (std::size_t k = i + 1; k < layout_.size() && layoutUnique_; ++k)
            layoutUnique_ = layout_[i].key != layout_[k].key;
    }
    out.uniqueKeys = layoutUnique_;
    layoutKeys_ = keyRefs;
    layoutNumber_ = newLayoutNumber();
    out.layout = layoutNumber_;
    return true;
}

// Values that many records share (names, days) are written once and referred to through one
// UID object: what that object resolved to is kept, so a shared value is followed through the
// file once, not once per record. Only final answers are kept (a value left to the general
// reading might be recognised once the layout of dates is known).
void RecordScanner::resolve(ScannedField& field) {
    Known& known = known_[(field.valueRef * 0x9E3779B97F4A7C15ULL) >> (64 - knownBits_)];
    if (known.ref == field.valueRef + 1) {
        field.value = known.value;
        field.text = known.text;
        field.seconds = known.seconds;
        return;
    }
    field.value = ScannedField::Value::Other;
    std::uint64_t uid = 0;
    std::size_t at = 0;
    if (!reader_.entryOfUid(field.valueRef, objects_, uid, at)) return;
    if (uid == 0) {
        field.value = ScannedField::Value::Null;
    } else if (reader_.asciiTextAt(at, field.text)) {
        field.value = ScannedField::Value::Text;
    } else {
        if (!dateLayout_.known && !dateLayoutTried_) learnDateLayout(at);
        if (dateInLayout(reader_, dateLayout_, at, field.seconds) && std::isfinite(field.seconds))
            field.value = ScannedField::Value::Date;
    }
    if (field.value != ScannedField::Value::Other)
        known = {field.valueRef + 1, field.value, field.text, field.seconds};
}

// Learns the shape of NSDate objects from the first dictionary of two entries met, when it is one
// ({"NS.time": real, "$class": a class named "NSDate"}); tried once.
void RecordScanner::learnDateLayout(std::size_t at) {
    std::uint64_t keys[2], values[2];
    if (!reader_.pairAtOffset(at, keys, values)) return;
    dateLayoutTried_ = true;
    std::string_view first, second;
    if (!asciiString(reader_, keys[0], first) || !asciiString(reader_, keys[1], second)) return;
    const int time = first == "NS.time" ? 0 : second == "NS.time" ? 1 : -1;
    if (time < 0 || (time == 0 ? second : first) != "$class") return;
    std::uint64_t classUid = 0, nameRef = 0;
    std::size_t classAt = 0;
    BinaryObject classDict;
    std::string_view name;
    if (!reader_.entryOfUid(values[1 - time], objects_, classUid, classAt) || classUid == 0) return;
    std::uint64_t classRef = 0;
    if (!reader_.childAt(objects_, classUid, classRef) ||
        !reader_.dictionaryAt(classRef, classDict) ||
        !valueOfAsciiKey(reader_, classDict, "$classname", nameRef) ||
        !asciiString(reader_, nameRef, name) || name != "NSDate") {
        return;
    }
    DateLayout layout;
    layout.known = true;
    layout.timeKey = keys[time];
    layout.classKey = keys[1 - time];
    layout.classUid = classUid;
    layout.classRef = values[1 - time];
    dateLayout_ = layout;
}

ReadAhead::ReadAhead(const BinaryPlistReader& reader, const BinaryObject& objects,
                     const BinaryObject& list)
    : scanner_(reader, objects, list),
      count_(static_cast<std::size_t>(list.count)),
      slots_(std::make_unique<Slot[]>(kSlots)),
      thread_([this] { run(); }) {}

ReadAhead::~ReadAhead() {
    stop_.store(true, std::memory_order_relaxed);
    finished_.store(count_ + kSlots, std::memory_order_release);
    finished_.notify_all();
    thread_.join();
}

const ScannedRecord& ReadAhead::take(RecordScanner& own) {
    const std::size_t index = next_++;
    // The reader is done with every record before this one: their slots may be refilled. A
    // second thread asleep for want of free slots is woken once per batch: there the count and
    // the flag are seq_cst, as in waitForRoom(), so either it sees the progress or this sees it
    // asleep.
    if (index % kBatch == 0) {
        finished_.store(index, std::memory_order_seq_cst);
        if (scannerSleeps_.load(std::memory_order_seq_cst)) finished_.notify_one();
    } else {
        finished_.store(index, std::memory_order_release);
    }
    const Slot& slot = slots_[index % kSlots];
    for (std::size_t spins = 0; slot.ready.load(std::memory_order_acquire) != index + 1;) {
        // Rather than wait, scan the next record nobody has claimed: this one when the second
        // thread has not reached it, else one it would have scanned later. Its slot is free:
        // it lies less than a ring ahead of the records given back.
        std::size_t unclaimed = claimed_.load(std::memory_order_acquire);
        if (unclaimed < count_ && unclaimed < index + kSlots &&
            claimed_.compare_exchange_strong(unclaimed, unclaimed + 1, std::memory_order_acq_rel)) {
            Slot& other = slots_[unclaimed % kSlots];
            scanInto(own, unclaimed, other.record);
            other.ready.store(unclaimed + 1, std::memory_order_release);
            spins = 0;
        } else if (++spins < kSpins) {
            pause();  // the second thread is finishing this very record
        } else {
            std::this_thread::yield();
        }
    }
    return slot.record;
}

void ReadAhead::scanInto(RecordScanner& scanner, std::size_t index, ScannedRecord& record) {
    try {
        scanner.scan(index, record);
    } catch (const std::exception&) {
        record.complete = false;  // the general reading will see what is wrong
    }
}

void ReadAhead::run() {
#ifdef __linux__
    pthread_setname_np(pthread_self(), "archive-scan");
#endif
    while (!stop_.load(std::memory_order_relaxed)) {
        std::size_t index = claimed_.load(std::memory_order_acquire);
        if (index >= count_ || !waitForRoom(index)) return;
        if (!claimed_.compare_exchange_weak(index, index + 1, std::memory_order_acq_rel))
            continue;  // the reader took it
        Slot& slot = slots_[index % kSlots];
        scanInto(scanner_, index, slot.record);
        slot.ready.store(index + 1, std::memory_order_release);
    }
}

// Waits until the slot of record `index` is free; false when the ReadAhead is ending. The reader
// usually frees a slot within a record's time: spin a while before sleeping, as being woken
// costs both sides a system call.
bool ReadAhead::waitForRoom(std::size_t index) {
    for (std::size_t spins = 0; spins < kSpins; ++spins) {
        if (stop_.load(std::memory_order_relaxed)) return false;
        if (index < finished_.load(std::memory_order_acquire) + kSlots) return true;
        pause();
    }
    while (!stop_.load(std::memory_order_relaxed)) {
        scannerSleeps_.store(true, std::memory_order_seq_cst);
        const std::size_t finished = finished_.load(std::memory_order_seq_cst);
        if (index < finished + kSlots) {
            scannerSleeps_.store(false, std::memory_order_relaxed);
            return true;
        }
        finished_.wait(finished, std::memory_order_acquire);
    }
    return false;
}

void ReadAhead::pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace billable::plist_detail
