/*
 * Keeps notices between runs in one property-list file in the data folder. keepNotice reads what
 * is there, appends the new notice and rewrites the whole file atomically. takeKeptNotices reads
 * every notice and then removes the file. Both go through decode, which turns a root array of
 * title/message dictionaries into notices in file order. A file that fails to decode is dropped on
 * both paths: silently when adding, with a warning when taking.
 */
#include "storage/kept_notices.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "format/plist.h"

namespace billable {

namespace {

constexpr const char* kFileName = "unseen-notices.plist";

// What the file holds, oldest first; throws ArchiveError for a file of another shape.
std::vector<KeptNotice> decode(std::string_view bytes) {
    std::vector<KeptNotice> notices;
    // An empty file means no notices, not a parse error.
    if (bytes.empty()) return notices;
    const PlistValue root = parsePropertyList(bytes);
    for (const PlistValue& entry : root.asArray()) {
        const PlistValue* title = entry.find("title");
        const PlistValue* message = entry.find("message");
        // One incomplete entry rejects the whole file, not just that entry.
        if (!title || !message) throw ArchiveError("a notice lacks its title or its message");
        notices.push_back({title->asString(), message->asString()});
    }
    return notices;
}

}  // namespace

std::string keptNoticesPath(const std::string& dataFolder) {
    return dataFolder + "/" + kFileName;
}

IoResult keepNotice(const std::string& dataFolder, const KeptNotice& notice) {
    if (const IoResult folder = ensureFolder(dataFolder); !folder.ok) return folder;
    const std::string path = keptNoticesPath(dataFolder);
    std::vector<KeptNotice> notices;
    const FileRead file = readWholeFile(path);
    // A missing or unreadable file leaves the list empty, so the file is rewritten with the new
    // notice alone.
    if (file.status == FileRead::Status::Read) {
        // A damaged file holds nothing worth more than the notice at hand.
        try {
            notices = decode(file.bytes());
        } catch (const std::exception&) {
            notices.clear();
        }
    }
    notices.push_back(notice);
    PlistValue::Array entries;
    for (const KeptNotice& kept : notices)
        entries.push_back(PlistValue::dictionary({{"title", PlistValue::string(kept.title)},
                                                  {"message", PlistValue::string(kept.message)}}));
    return writeFileAtomically(path, writeXmlPropertyList(PlistValue::array(std::move(entries))));
}

std::vector<KeptNotice> takeKeptNotices(const std::string& dataFolder, Log& log) {
    const std::string path = keptNoticesPath(dataFolder);
    const FileRead file = readWholeFile(path);
    if (file.status == FileRead::Status::Missing) return {};
    std::vector<KeptNotice> notices;
    if (file.status == FileRead::Status::Failed) {
        log.warning("The notices kept from the last quit could not be read: " + file.error);
    } else {
        try {
            notices = decode(file.bytes());
        } catch (const std::exception& e) {
            log.warning("The notices kept from the last quit could not be read: " +
                        std::string(e.what()));
        }
    }
    // The file is removed even when reading it failed, so a damaged file is not met again at the
    // next start.
    if (std::remove(path.c_str()) != 0)
        log.warning("The notices kept from the last quit could not be removed: " + path + ": " +
                    std::strerror(errno));
    return notices;
}

}  // namespace billable
