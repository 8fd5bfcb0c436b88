#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/keyed_archive.h"
#include "model/change_marks.h"
#include "storage/data_files.h"

namespace billable {

// Encodes one kind's list for its file, save after save. It keeps a copy of the archiver as it
// stood after the list's older records; while none of them has changed and the list has only
// grown at its end, the next encoding goes on from that copy instead of from the start: a clock
// press or an added session then costs the records added this run, not the whole list. The bytes
// are always those of encodeRecordList; the test build compares every encoding that went on from
// a copy with a whole one, and stops the program if they differ.
//
// Records that are new this run, or that were just changed, are kept out of the copy, since they
// are the ones likely to change next. A list changed other than at its end (loaded, sorted, a
// record removed) is encoded whole without keeping a copy: it may well change so again.
class ListEncoder {
public:
    // The list's bytes; with a sink, their beginning is handed to it as they are made (see
    // writeFileAtomically).
    template <class R>
    MadeBytes encode(std::string_view rootKey, const std::vector<std::shared_ptr<R>>& list,
                     ChangeMarks& marks, LeadingBytesSink* sink = nullptr);

    // Whether the latest encode went on from a kept copy.
    bool continued() const { return continued_; }

private:
    static void verifyContinued(std::string_view rootKey, const std::string& continued,
                                const std::string& whole);

    std::unique_ptr<KeyedArchiver> kept_;  // after the first keptRecords_ records of the list
    std::size_t keptRecords_ = 0;
    std::uint64_t keptHighestSerial_ = 0;
    std::uint64_t lowestTouched_ = 0;  // the lowest serial changed since kept_ was taken
    std::optional<std::uint64_t> firstSerialOfThisRun_;
    bool continued_ = false;
};

template <class R>
MadeBytes ListEncoder::encode(std::string_view rootKey, const std::vector<std::shared_ptr<R>>& list,
                              ChangeMarks& marks, LeadingBytesSink* sink) {
    const std::uint64_t touched = marks.takeLowestTouched(R::kRecordClass);
    lowestTouched_ = std::min(lowestTouched_, touched);
    if (!firstSerialOfThisRun_) firstSerialOfThisRun_ = marks.lastSerial() + 1;
    const auto never = [](const R&) { return false; };

    continued_ = kept_ && lowestTouched_ > keptHighestSerial_ && list.size() >= keptRecords_ &&
                 kept_->writesAsIfReserved(list.size());
    if (continued_) {
        const std::unique_ptr<KeyedArchiver> archiver = kept_->copy();
        LeadingBytesFeed feed(*archiver, sink);
        feed.feed();
        encodeRecordsInPieces(*archiver, list, keptRecords_, list.size(), never,
                              [&] { feed.feed(); });
        MadeBytes made = feed.finish(rootKey);
#ifdef BILLABLE_VERIFY_SKIPPED_SAVES
        verifyContinued(rootKey, made.bytes, encodeRecordList(rootKey, list));
#endif
        return made;
    }

    kept_.reset();
    const bool keep = lowestTouched_ != 0;
    lowestTouched_ = ChangeMarks::kNoneTouched;
    KeyedArchiver archiver;
    archiver.reserveRecords(list.size());
    LeadingBytesFeed feed(archiver, sink);
    std::uint64_t highest = 0;
    const auto older = [&](const R& record) {
        if (!keep) return false;
        if (record.serial() >= *firstSerialOfThisRun_ || record.serial() == touched) return true;
        highest = std::max(highest, record.serial());
        return false;
    };
    const std::size_t split =
        encodeRecordsInPieces(archiver, list, 0, list.size(), older, [&] { feed.feed(); });
    if (keep) {
        kept_ = archiver.copy();
        keptRecords_ = split;
        keptHighestSerial_ = highest;
    }
    encodeRecordsInPieces(archiver, list, split, list.size(), never, [&] { feed.feed(); });
    return feed.finish(rootKey);
}

}  // namespace billable
