/*
 * Maps each data kind to its file name and root key, finds the default data folder, and provides
 * the non-template helpers that the loading templates in data_files.h call. These helpers name a
 * caught exception, report an unreadable file and keep a copy of it aside, log replaced
 * characters, check each record's class, and batch calendar work while a list is decoded.
 */
#include "storage/data_files.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/record_context.h"

namespace billable {

namespace {

constexpr const char* kFolderName = "Deziriri_RIR";
// Both arrays are indexed by DataKind, so their order must follow the enum from 0 to 4.
constexpr const char* kFileNames[] = {"clients.hvd", "projects.hvd", "sessions.hvd", "invoices.hvd",
                                      "profiles.hvd"};
constexpr const char* kRootKeys[] = {"clients", "projects", "sessions", "invoices", "profile"};

// Guards the array lookups: any kind outside 0 to 4 makes dataFileName and rootKey return nullptr.
bool validKind(int kind) {
    return kind >= kClientsKind && kind <= kProfilesKind;
}

// Uses $HOME when it is set and non-empty, then the password database entry for the user, and
// finally the current folder ".".
std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

}  // namespace

const char* dataFileName(int kind) {
    return validKind(kind) ? kFileNames[kind] : nullptr;
}

const char* rootKey(int kind) {
    return validKind(kind) ? kRootKeys[kind] : nullptr;
}

std::string defaultDataFolder() {
#ifdef __APPLE__
    return homeFolder() + "/Library/Application Support/" + kFolderName;
#else
    // The XDG rules ignore a relative $XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        return std::string(xdg) + "/" + kFolderName;
    }
    return homeFolder() + "/.local/share/" + kFolderName;
#endif
}

namespace data_files_detail {

// Uses dynamic_cast on the exception's real type, so types derived from ArchiveError or bad_alloc
// get those names too.
std::string exceptionName(const std::exception& e) {
    if (dynamic_cast<const ArchiveError*>(&e)) return "NSInvalidUnarchiveOperationException";
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "NSMallocException";
    return "NSGenericException";
}

LoadResult reportUnreadable(const std::string& path, const FileRead& file, std::string_view name,
                            std::string_view reason, Log& log, Date now) {
    LoadResult result;
    result.status = LoadResult::Status::Unreadable;
    // Trailing points are stripped so the message ends with exactly one: "bad count." becomes "bad
    // count" and then "bad count.".
    std::string_view sentence = reason;
    while (!sentence.empty() && sentence.back() == '.') sentence.remove_suffix(1);
    result.message =
        "The data file \"" + path + "\" could not be read: " + std::string(sentence) + ".";
    // A file that was read is copied from its bytes and one refused as too large is renamed; after
    // any other read failure nothing is kept aside, and only the message and the log line report
    // it.
    if (file.status == FileRead::Status::Read) {
        const std::string aside = asidePath(path, "unreadable", now);
        const IoResult copied = writeFileAtomically(aside, file.bytes());
        if (copied.ok) {
            result.asidePath = aside;
        } else {
            result.message += " No copy could be kept aside: " + copied.error;
        }
    } else if (file.tooLarge) {
        // Too large to copy: the file itself (or the link to it) is moved aside, untouched.
        const std::string aside = asidePath(path, "unreadable", now);
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            result.asidePath = aside;
        } else {
            result.message +=
                " It could not be moved aside (" + std::string(std::strerror(errno)) + ").";
        }
    }
    // The log line uses the stripped reason.
    log.warning("main: Caught " + std::string(name) + ": " + std::string(sentence) + " (" + path +
                ")");
    return result;
}

void logReplacedCharacters(const std::string& path, std::size_t count, Log& log) {
    log.warning("\"" + path + "\": " + std::to_string(count) +
                " unpaired surrogate(s) in its texts, read as U+FFFD");
}

void checkRecordClass(std::string_view found, std::string_view expected, std::size_t index) {
    if (found != expected) {
        // Records are counted from one in the message, so index 0 is reported as "record 1".
        throw ArchiveError("record " + std::to_string(index + 1) + " is archived as " +
                           std::string(found) + ", not as " + std::string(expected));
    }
}

// A null context does nothing. The batch begins here and ends in the destructor, so it is ended
// even when decoding throws.
CalendarBatch::CalendarBatch(const RecordContextPtr& ctx) : ctx_(ctx) {
    if (ctx_) ctx_->calendar().beginBatch();
}

CalendarBatch::~CalendarBatch() {
    if (ctx_) ctx_->calendar().endBatch();
}

}  // namespace data_files_detail

}  // namespace billable
