#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace billable {

// The kinds of record; each kind's records fill one data file, in this order of the files.
enum class RecordClass : std::size_t { Client, Project, Session, Invoice, Profile };

// Counts the changes to each kind of record: a field set, or a list of them changed. Whoever
// saves remembers the count it wrote and compares: a kind whose count has not moved since has
// nothing new to write.
//
// Each record also has a serial number, in the order the records were made, and the marks keep
// the lowest serial of a record changed since last asked: a list whose earlier records are all
// older than that, and which has only grown at its end meanwhile, need not be encoded again from
// its start (see ListEncoder).
class ChangeMarks {
public:
    static constexpr std::uint64_t kNoneTouched = std::numeric_limits<std::uint64_t>::max();

    // A list of records changed other than by growing at its end: any record may now be anywhere.
    void touch(RecordClass kind) {
        ++counts_[index(kind)];
        lowestTouched_[index(kind)] = 0;
        changed();
    }
    // A field of the record with this serial set.
    void touchRecord(RecordClass kind, std::uint64_t serial) {
        ++counts_[index(kind)];
        std::uint64_t& lowest = lowestTouched_[index(kind)];
        lowest = std::min(lowest, serial);
        noteTouched(index(kind), serial);
        changed();
    }
    // A record added at the end of a list.
    void appended(RecordClass kind) {
        ++counts_[index(kind)];
        changed();
    }

    // Calls `onChange` once, at the next change of any kind (after it is counted); watching again
    // is needed for the change after that. An empty function stops watching. One call per run of
    // changes keeps the watch free for the many changes of a load or an edit.
    void watchNextChange(std::function<void()> onChange) {
        onChange_ = std::move(onChange);
        watching_ = static_cast<bool>(onChange_);
    }

    std::uint64_t count(RecordClass kind) const { return counts_[index(kind)]; }

    // The lowest serial of a record of this kind changed since the last call (0 after a list
    // change other than growing; kNoneTouched when nothing changed), and starts afresh.
    std::uint64_t takeLowestTouched(RecordClass kind) {
        return std::exchange(lowestTouched_[index(kind)], kNoneTouched);
    }

    // The serials of the records of this kind whose fields were set since the last call (some
    // perhaps more than once), and starts afresh; nothing when more than kTouchedKept records
    // were set: then any record may have changed.
    std::optional<std::vector<std::uint64_t>> takeTouchedSerials(RecordClass kind) {
        const std::size_t i = index(kind);
        std::optional<std::vector<std::uint64_t>> touched;
        if (!tooManyTouched_[i]) touched = std::move(touchedSerials_[i]);
        touchedSerials_[i] = {};
        tooManyTouched_[i] = false;
        return touched;
    }
    static constexpr std::size_t kTouchedKept = 4096;

    // A serial for a record being made: higher than every serial given before.
    std::uint64_t newSerial() { return ++lastSerial_; }
    std::uint64_t lastSerial() const { return lastSerial_; }

private:
    static std::size_t index(RecordClass kind) { return static_cast<std::size_t>(kind); }
    void noteTouched(std::size_t i, std::uint64_t serial) {
        if (tooManyTouched_[i]) return;
        std::vector<std::uint64_t>& touched = touchedSerials_[i];
        if (!touched.empty() && touched.back() == serial) return;
        if (touched.size() == kTouchedKept) {
            tooManyTouched_[i] = true;
            touched = {};
            return;
        }
        touched.push_back(serial);
    }
    void changed() {
        if (!watching_) return;
        watching_ = false;
        // A copy: the call may watch again, replacing the function it runs.
        const std::function<void()> onChange = onChange_;
        onChange();
    }

    std::array<std::uint64_t, 5> counts_{};
    std::array<std::uint64_t, 5> lowestTouched_{0, 0, 0, 0, 0};
    std::array<std::vector<std::uint64_t>, 5> touchedSerials_;
    std::array<bool, 5> tooManyTouched_{};
    std::uint64_t lastSerial_ = 0;
    std::function<void()> onChange_;
    bool watching_ = false;
};

}  // namespace billable
