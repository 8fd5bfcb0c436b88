#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "format/plist_binary_reader.h"

// The fast path of reading a keyed archive's list of records: each record of the usual shape
// (a dictionary of ASCII keys whose values are plain UIDs) is scanned without throwing, its text,
// date and null values resolved in place. Whatever does not fit that shape, fault or not, is left
// to the unarchiver's general reading, which decides and names any fault; so a record read here
// gives exactly what the general reading would have given.
namespace billable::plist_detail {

struct ScannedField {
    enum class Value : std::uint8_t { Other, Null, Text, Date };

    std::string_view key;  // in the archive's bytes
    std::uint64_t keyRef = 0;
    std::uint64_t valueRef = 0;
    Value value = Value::Other;
    bool isClass = false;  // the key is "$class"
    std::string_view text;
    double seconds = 0;
};

struct ScannedRecord {
    static constexpr std::size_t kMaxFields = 32;

    bool complete = false;   // false: read this record the general way
    bool uniqueKeys = true;  // no key appears twice
    std::uint32_t fieldCount = 0;
    std::uint64_t classRef = 0;  // the value of the first "$class" key
    // The same for every record whose keys are the same key objects in the same order, and for no
    // other (records of one archiver share their key objects): whatever depends on the keys alone
    // holds for every record of a layout.
    std::uint64_t layout = 0;
    std::array<ScannedField, kMaxFields> fields;
};

// The shape of the NSDate objects of an archive: a dictionary of two entries whose keys are these
// string objects and whose class is this entry.
struct DateLayout {
    bool known = false;
    std::uint64_t timeKey = 0, classKey = 0, classUid = 0;
    std::uint64_t classRef = UINT64_MAX;  // a reference known to hold classUid
};

// The NSDate at `at` (or a native date) of `layout`: its seconds. False for anything else, which
// the general reading then decides on.
bool dateInLayout(const BinaryPlistReader& reader, const DateLayout& layout, std::size_t at,
                  double& seconds);

class RecordScanner {
public:
    RecordScanner(const BinaryPlistReader& reader, const BinaryObject& objects,
                  const BinaryObject& list);

    // Scans record `index` of the list into `out`; `out.complete` tells whether it succeeded.
    void scan(std::size_t index, ScannedRecord& out);
    // Resolves the value of a field whose value reference is known: a text, a date, the null
    // reference, or Other for the general reading.
    void resolve(ScannedField& field);

private:
    bool locate(std::size_t index, BinaryObject& record) const;
    bool readKeys(const BinaryObject& record, ScannedRecord& out);
    void learnDateLayout(std::size_t at);

    const BinaryPlistReader& reader_;
    BinaryObject objects_;
    BinaryObject list_;
    // The keys of the last record whose key references are `layoutKeys_`.
    std::string_view layoutKeys_;
    std::vector<ScannedField> layout_;
    bool layoutUnique_ = true;
    std::uint64_t layoutNumber_ = 0;
    DateLayout dateLayout_;
    bool dateLayoutTried_ = false;
    // What value references resolved to, direct-mapped by reference.
    struct Known {
        std::uint64_t ref = 0;  // 1 + the reference; 0 for an empty entry
        ScannedField::Value value = ScannedField::Value::Other;
        std::string_view text;
        double seconds = 0;
    };
    unsigned knownBits_;
    std::vector<Known> known_;
};

// Scans the records of a long list on a second thread, in order, a bounded number ahead of the
// reader, who takes them one by one; whenever the record the reader needs is not ready yet, the
// reader scans the next unclaimed record itself instead of waiting, so the two share the
// scanning.
//
// Each record index is claimed once, by whichever side advances `claimed_` past it. Records are
// handed over through a ring of slots: the scanner of a record fills its slot and then stores the
// record's number in the slot's `ready` (release), which the reader polls for (acquire). The
// reader gives slots back by publishing how many records it has finished with (release), which
// the second thread reads (acquire) before claiming a record whose slot is still in use.
class ReadAhead {
public:
    // Starts the second thread; throws std::system_error when no thread can be started.
    ReadAhead(const BinaryPlistReader& reader, const BinaryObject& objects,
              const BinaryObject& list);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The record the reader should take next.
    std::size_t next() const { return next_; }
    // Record next(), scanned; valid until the following take() or the end of the ReadAhead.
    // `own` scans it when the second thread has not started on it yet.
    const ScannedRecord& take(RecordScanner& own);

    static constexpr std::size_t kMinimumRecords = 1024;

private:
    struct Slot {
        std::atomic<std::size_t> ready{0};  // 1 + the number of the record it holds
        ScannedRecord record;
    };
    static constexpr std::size_t kSlots = 64;
    // A sleeping second thread is woken once this many slots are free again.
    static constexpr std::size_t kBatch = 16;
    // How long either side spins before it yields or sleeps.
    static constexpr std::size_t kSpins = 4096;

    void run();
    bool waitForRoom(std::size_t index);
    static void scanInto(RecordScanner& scanner, std::size_t index, ScannedRecord& record);
    static void pause();

    RecordScanner scanner_;
    std::size_t count_;
    std::unique_ptr<Slot[]> slots_;
    std::atomic<std::size_t> claimed_{0};
    std::atomic<std::size_t> finished_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> scannerSleeps_{false};
    std::size_t next_ = 0;
    std::thread thread_;
};

}  // namespace billable::plist_detail
