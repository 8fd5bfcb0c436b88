#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/keyed_archive.h"
#include "platform/log.h"
#include "platform/record_pool.h"
#include "platform/value.h"
#include "storage/atomic_file.h"

// The data folder and its five keyed-archive files: where they live, and how a list of records is
// written to one and read back (the files themselves are replaced and read by atomic_file.h).
namespace billable {

class RecordContext;
using RecordContextPtr = std::shared_ptr<RecordContext>;

enum DataKind : int {
    kClientsKind = 0,
    kProjectsKind = 1,
    kSessionsKind = 2,
    kInvoicesKind = 3,
    kProfilesKind = 4
};

// "clients.hvd", "projects.hvd", "sessions.hvd", "invoices.hvd", "profiles.hvd"; nullptr
// outside 0..4.
const char* dataFileName(int kind);
// "clients", "projects", "sessions", "invoices", "profile"; nullptr outside 0..4.
const char* rootKey(int kind);

// $XDG_DATA_HOME/Deziriri_RIR (by default ~/.local/share/Deziriri_RIR). Only computes the path;
// ensureFolder creates it.
std::string defaultDataFolder();

// Adds the records list[from, to) to `archiver`, in order, and returns `to`; or stops before the
// first record for which `stopBefore(record)` holds and returns its index.
template <class R, class StopBefore>
std::size_t encodeRecords(KeyedArchiver& archiver, const std::vector<std::shared_ptr<R>>& list,
                          std::size_t from, std::size_t to, StopBefore stopBefore) {
    for (std::size_t i = from; i < to; ++i) {
        const auto& record = list[i];
        if (!record) continue;
        if (stopBefore(*record)) return i;
        archiver.beginRecord(R::kClassName);
        record->encodeWithCoder(archiver);
        archiver.endRecord();
    }
    return to;
}

// encodeRecords a piece at a time, calling `afterPiece()` after each piece.
template <class R, class StopBefore, class AfterPiece>
std::size_t encodeRecordsInPieces(KeyedArchiver& archiver,
                                  const std::vector<std::shared_ptr<R>>& list, std::size_t from,
                                  std::size_t to, StopBefore stopBefore, AfterPiece afterPiece) {
    constexpr std::size_t kRecordsPerPiece = 16384;
    while (from < to) {
        const std::size_t end = std::min(to, from + kRecordsPerPiece);
        const std::size_t reached = encodeRecords(archiver, list, from, end, stopBefore);
        afterPiece();
        if (reached < end) return reached;
        from = end;
    }
    return to;
}

// Hands an archiver's leading bytes to a sink (if any) as they grow, and tells at the end whether
// those handed over are still the archive's.
class LeadingBytesFeed {
public:
    LeadingBytesFeed(KeyedArchiver& archiver, LeadingBytesSink* sink)
        : archiver_(archiver), sink_(sink) {}

    void feed() {
        if (!sink_) return;
        const std::string_view leading = archiver_.leadingBytes();
        if (leading.empty()) return;
        if (!fed_) rewritesWhenFed_ = archiver_.rewrites();
        fed_ = true;
        sink_->take(leading);
    }
    MadeBytes finish(std::string_view rootKey) {
        MadeBytes made{archiver_.finish(rootKey)};
        made.leadingStale = fed_ && archiver_.rewrites() != rewritesWhenFed_;
        return made;
    }

private:
    KeyedArchiver& archiver_;
    LeadingBytesSink* sink_;
    bool fed_ = false;
    std::uint64_t rewritesWhenFed_ = 0;
};

// encodeRecordList, handing `sink` the archive's leading bytes as they are made.
template <class R>
MadeBytes encodeRecordListInto(LeadingBytesSink* sink, std::string_view rootKey,
                               const std::vector<std::shared_ptr<R>>& list) {
    KeyedArchiver archiver;
    archiver.reserveRecords(list.size());
    LeadingBytesFeed feed(archiver, sink);
    encodeRecordsInPieces(
        archiver, list, 0, list.size(), [](const R&) { return false; }, [&] { feed.feed(); });
    return feed.finish(rootKey);
}

// One data file's bytes: the root dictionary {rootKey: [record, ...]} with every record
// encoded under its class name.
template <class R>
std::string encodeRecordList(std::string_view rootKey,
                             const std::vector<std::shared_ptr<R>>& list) {
    return encodeRecordListInto(nullptr, rootKey, list).bytes;
}

struct LoadResult {
    enum class Status { Missing, Loaded, Unreadable } status = Status::Missing;
    std::string message;                   // for Unreadable: names the file and the reason
    std::optional<std::string> asidePath;  // for Unreadable: where the untouched copy was put
};

namespace data_files_detail {

// The name under which a failure is logged ("NSInvalidUnarchiveOperationException", ...).
std::string exceptionName(const std::exception& e);

// Copies the bytes read aside (when the file could be read at all), logs
// "main: Caught %@: %@" with `name` and `reason`, and describes the failure.
LoadResult reportUnreadable(const std::string& path, const FileRead& file, std::string_view name,
                            std::string_view reason, Log& log, Date now);

// One line for a file whose texts held unpaired surrogates (read as U+FFFD).
void logReplacedCharacters(const std::string& path, std::size_t count, Log& log);

// Throws ArchiveError when record `index` is archived under another class than `expected`.
void checkRecordClass(std::string_view found, std::string_view expected, std::size_t index);

// Lists at least this long are made in a RecordPool.
inline constexpr std::size_t kPooledRecords = 4096;

// While alive, the calendar of `ctx` reads the settings file and looks at the time zone
// once, not per date.
class CalendarBatch {
public:
    explicit CalendarBatch(const RecordContextPtr& ctx);
    ~CalendarBatch();
    CalendarBatch(const CalendarBatch&) = delete;
    CalendarBatch& operator=(const CalendarBatch&) = delete;

private:
    RecordContextPtr ctx_;
};

}  // namespace data_files_detail

// The records of one data file's bytes, read through their initWithCoder. Has no side effects
// beyond the records' own log lines; throws ArchiveError (or another std::exception) when the
// bytes are not a readable archive of records of class R under `rootKey`. A root without that
// list is refused too: such a file holds something, and it was not read.
// `replacedCharacters`, when given, counts the unpaired surrogates read as U+FFFD.
template <class R>
std::vector<std::shared_ptr<R>> decodeRecordList(std::string_view bytes, std::string_view rootKey,
                                                 const RecordContextPtr& ctx,
                                                 std::size_t* replacedCharacters = nullptr) {
    namespace detail = data_files_detail;
    std::vector<std::shared_ptr<R>> loaded;
    const detail::CalendarBatch batch(ctx);
    KeyedUnarchiver coder(bytes);
    const std::optional<std::size_t> count = coder.openRootList(rootKey, R::kClassName);
    if (!count) throw ArchiveError("its root holds no list under \"" + std::string(rootKey) + "\"");
    // A record takes more than eight bytes of the file, so a damaged count cannot make this ask
    // for much more than the file's own size.
    loaded.reserve(std::min(*count, bytes.size() / 8));
    // Long lists are made in blocks (see RecordPool); a short one would leave a block mostly
    // empty.
    RecordPool pool;
    std::optional<RecordPool::Scope> poolScope;
    if (*count >= detail::kPooledRecords) poolScope.emplace(pool);
    for (std::size_t i = 0; i < *count; ++i) {
        detail::checkRecordClass(coder.beginRecord(i), R::kClassName, i);
        if (auto record = R::initWithCoder(coder, ctx)) loaded.push_back(std::move(record));
    }
    if (replacedCharacters) *replacedCharacters = coder.replacedCharacters();
    return loaded;
}

// Reads `path`; on success replaces `out`; Missing leaves `out` empty; Unreadable leaves `out`
// untouched, copies the file aside to "<path>.unreadable-YYYYMMDD-HHMMSS" (local time of `now`)
// before returning, and logs "main: Caught %@: %@".
template <class R>
LoadResult loadRecordList(const std::string& path, std::string_view rootKey,
                          const RecordContextPtr& ctx, Log& log, Date now,
                          std::vector<std::shared_ptr<R>>& out) {
    namespace detail = data_files_detail;
    const FileRead file = readWholeFile(path);
    if (file.status == FileRead::Status::Missing) {
        out.clear();
        return {};
    }
    if (file.status == FileRead::Status::Failed) {
        return detail::reportUnreadable(path, file, "NSFileHandleOperationException", file.error,
                                        log, now);
    }
    std::vector<std::shared_ptr<R>> loaded;
    std::size_t replaced = 0;
    try {
        loaded = decodeRecordList<R>(file.bytes(), rootKey, ctx, &replaced);
    } catch (const std::exception& e) {
        return detail::reportUnreadable(path, file, detail::exceptionName(e), e.what(), log, now);
    }
    if (replaced > 0) detail::logReplacedCharacters(path, replaced, log);
    out = std::move(loaded);
    LoadResult result;
    result.status = LoadResult::Status::Loaded;
    return result;
}

}  // namespace billable
