#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "controller/session_import.h"

// What the readers of other trackers' files give: the sessions they could read, each with the
// line it starts on, and the rows they could not read, with the reason.
namespace billable {

// A row that could not be read. `reasonKey` names the reason in the strings table
// ("importBadDate"); its text takes `detail` (the text that could not be read) as %1.
struct UnreadRow {
    std::size_t line = 0;  // 1 for the first line of the file
    std::string reasonKey;
    std::string detail;
};

struct ImportReading {
    std::vector<ImportedSession> sessions;
    std::vector<std::size_t> lines;  // the line each session starts on
    std::vector<UnreadRow> unread;   // in the order of the file
    // The file was not UTF-8 and was read as Latin-1.
    bool readAsLatin1 = false;
};

// What a column of an exported table holds.
enum class ImportField { SessionDate, Start, End, Duration, ProjectName, ClientName, Notes };
inline constexpr std::size_t kImportFieldCount = 7;

// How a date such as 03/04/2024 is read (a date that begins with a four-digit year is always
// year, month, day).
enum class DayOrder { MonthFirst, DayFirst };

// Which column holds each field (none: the file has no such column), and the order of days and
// months in its dates.
struct ColumnMapping {
    std::array<std::optional<std::size_t>, kImportFieldCount> columns{};
    DayOrder order = DayOrder::MonthFirst;

    std::optional<std::size_t>& operator[](ImportField field) {
        return columns[static_cast<std::size_t>(field)];
    }
    const std::optional<std::size_t>& operator[](ImportField field) const {
        return columns[static_cast<std::size_t>(field)];
    }
    bool operator==(const ColumnMapping&) const = default;
};

}  // namespace billable
