#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/data_files.h"

namespace billable {

template <class R>
struct ReadOnlyList {
    std::vector<std::shared_ptr<R>> records;  // empty for a missing file
    // Set when the file exists but could not be read: names the file and the reason.
    std::optional<std::string> error;
};

// Reads a data file for showing only: nothing is copied aside, written or remembered. A missing
// file is an empty list.
template <class R>
ReadOnlyList<R> readListReadOnly(const std::string& path, std::string_view rootKey,
                                 const RecordContextPtr& ctx) {
    ReadOnlyList<R> list;
    const FileRead file = readWholeFile(path);
    if (file.status == FileRead::Status::Missing) return list;
    try {
        if (file.status == FileRead::Status::Failed) throw ArchiveError(file.error);
        list.records = decodeRecordList<R>(file.bytes(), rootKey, ctx);
    } catch (const std::exception& e) {
        list.error = "cannot read " + path + ": " + e.what();
    }
    return list;
}

}  // namespace billable
