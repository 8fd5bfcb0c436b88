// The journal of small changes beside the sessions file.
#include <cstdio>
#include <utility>

#include "storage/data_store.h"
#include "storage/list_delta.h"

namespace billable {

namespace {

std::vector<const Session*> identities(const std::vector<std::shared_ptr<Session>>& list) {
    std::vector<const Session*> records;
    records.reserve(list.size());
    for (const auto& record : list) records.push_back(record.get());
    return records;
}

}  // namespace

void DataStore::keepJournalAside(const std::string& reason) {
    const std::string& path = journal_.path();
    JournalKeptAside kept{path, std::nullopt, reason};
    const JournalAside moved = journal_.moveAside("unmatched", clock_.now());
    if (!moved.path.empty()) kept.asidePath = moved.path;
    log_.warning("Journal of changes kept aside: " + path + ": " + reason);
    journalsAside_.push_back(std::move(kept));
}

std::string DataStore::foldingJournalPath() const {
    return journal_.path() + ".folding";
}

void DataStore::takeBackUnfinishedFold(const std::optional<FileStamp>& base) {
    const std::string folding = foldingJournalPath();
    const JournalRead read = readJournal(folding);
    if (read.status == JournalRead::Status::Missing) return;
    if (read.status == JournalRead::Status::Read && base && read.base == base) {
        // The file was never replaced: the journal still holds changes it lacks.
        std::rename(folding.c_str(), journal_.path().c_str());
        return;
    }
    // Most likely the fold's file landed and holds these changes; but another program may have
    // written the file since, so the journal is kept, not removed.
    const std::string reason = read.status == JournalRead::Status::Read
                                   ? "it holds changes to another version of the sessions file"
                                   : read.error;
    JournalKeptAside kept{folding, std::nullopt, reason};
    const std::string aside = asidePath(folding, "unmatched", clock_.now());
    if (std::rename(folding.c_str(), aside.c_str()) == 0) kept.asidePath = aside;
    log_.warning("Journal of changes kept aside: " + folding + ": " + reason);
    journalsAside_.push_back(std::move(kept));
}

void DataStore::replayJournal(std::vector<std::shared_ptr<Session>>& list,
                              std::optional<FileStamp> base, bool readWhole) {
    takeBackUnfinishedFold(readWhole ? base : std::nullopt);
    sessionsFileBytes_ = base ? static_cast<std::uint64_t>(base->size) : 0;
    const JournalRead read = readJournal(journal_.path());
    journalUsable_ = readWhole;
    journalBytes_ = 0;
    if (read.status == JournalRead::Status::Missing) {
        noteDurableSessions(list);
        return;
    }
    if (read.status == JournalRead::Status::Unreadable) {
        keepJournalAside(read.error);
    } else if (!base || !readWhole || read.base != base) {
        keepJournalAside("it holds changes to another version of the sessions file");
    } else {
        std::vector<std::shared_ptr<Session>> replayed = list;
        std::size_t applied = 0;
        for (const std::string& entry : read.entries) {
            const std::optional<ListDelta> change = decodeListDelta(entry);
            std::optional<std::vector<std::shared_ptr<Session>>> next;
            if (change) next = applyListDelta(replayed, *change, rootKey(kSessionsKind), records_);
            if (!next) break;
            replayed = std::move(*next);
            ++applied;
        }
        if (read.tornBytes > 0)
            log_.warning("The last change in " + journal_.path() + " was cut short (" +
                         std::to_string(read.tornBytes) + " bytes), and was left out");
        if (applied < read.entries.size()) {
            // What could be applied is kept in the list and written whole at the next save.
            keepJournalAside("change " + std::to_string(applied + 1) + " of " +
                             std::to_string(read.entries.size()) + " does not fit the list");
            journalUsable_ = false;
        } else if (const IoResult adopted = journal_.adopt(read); !adopted.ok) {
            log_.warning("The journal " + journal_.path() +
                         " cannot be added to: " + adopted.error);
            journalUsable_ = false;
        } else {
            journalBytes_ = read.wholeBytes;
        }
        list = std::move(replayed);
        if (applied > 0) foldJournal_ = sessionsFileBehind_ = true;
    }
    noteDurableSessions(list);
}

void DataStore::noteDurableSessions(const std::vector<std::shared_ptr<Session>>& list) {
    durableSessions_ = identities(list);
}

bool DataStore::journalSessions(const std::vector<std::shared_ptr<Session>>& list,
                                std::uint64_t changes) {
    const std::optional<std::vector<std::uint64_t>> touched =
        records_->marks().takeTouchedSerials(RecordClass::Session);
    if (!journalUsable_ || !touched || sessionsFileBytes_ < kJournalFromFileBytes) return false;
    std::optional<ListDelta> change = makeListDelta(durableSessions_, list, *touched,
                                                    rootKey(kSessionsKind), kLargestJournalChange);
    if (!change) return false;
    auto entry = std::make_shared<std::string>(encodeListDelta(*change));
    journalBytes_ += entry->size() + 8;  // with its length and check
    sessionsFileBehind_ = true;
    noteDurableSessions(list);
    const std::string path = *pathForDataFile(kSessionsKind);
    queue_->post(path, [this, changes, path, entry] {
        finished({kSessionsKind, changes, path, appendToJournal(*entry), true});
    });
    return true;
}

WriteOutcome DataStore::appendToJournal(const std::string& entry) {
    const std::string path = *pathForDataFile(kSessionsKind);
    WriteOutcome outcome;
    const auto fail = [&](std::string error) {
        sessionsChainBroken_ = true;
        outcome.ok = false;
        outcome.error = std::move(error);
        return outcome;
    };
    if (sessionsChainBroken_)
        return fail("The changes to " + path +
                    " could not be added to its journal, since an earlier save of it failed.");
    // Entries go on from the file as it was read or last written here; a file changed since by
    // someone else is kept aside by the whole save that follows this failure.
    const std::optional<FileStamp> onDisk = FileStamp::of(path);
    if (!onDisk || !(writer_.holdsWhatWasWritten(path) || writer_.holdsWhatWasRead(path)))
        return fail("The file " + path + " was changed by another program.");
    const IoResult appended = journal_.isOpen() && journal_.base() == onDisk
                                  ? journal_.append(entry)
                                  : journal_.start(*onDisk, entry);
    if (!appended.ok) return fail(appended.error);
    // The file's backup of the day is taken now, while the window works on, rather than when
    // the journal is folded into it (at the quit, which should not wait for a copy).
    writer_.keepDailyBackup(path, outcome);
    return outcome;
}

void DataStore::foldBegins() {
    // Named for what it is while the file is replaced: a start that finds it knows from the
    // file's stamp whether the replacement landed.
    journal_.close();
    std::rename(journal_.path().c_str(), foldingJournalPath().c_str());
}

void DataStore::journalFolded(const WriteOutcome& written) {
    sessionsChainBroken_ = !written.ok;
    const std::string folding = foldingJournalPath();
    if (written.ok)
        std::remove(folding.c_str());
    else
        std::rename(folding.c_str(), journal_.path().c_str());
}

}  // namespace billable
