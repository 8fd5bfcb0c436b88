#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/import_reading.h"

// Reading the CSV files other time trackers export: a header row, then one session per row.
namespace billable {

// A file's bytes as UTF-8 text: a UTF-8 byte-order mark is dropped, UTF-16 with its mark is
// converted, and bytes that are not UTF-8 are read as Latin-1 (`latin1` says so).
std::string textOfFile(std::string_view bytes, bool* latin1 = nullptr);

// The rows of a CSV file, as RFC 4180 has them: fields between commas (or semicolons or tabs,
// whichever the header row holds most of), a field in double quotes may hold the separator, line
// breaks and doubled quotes; lines end in CRLF, LF or CR. Blank lines are skipped.
struct CsvTable {
    struct Row {
        std::size_t line = 0;  // where the row starts, 1 for the file's first line
        std::vector<std::string> fields;
    };
    std::vector<std::string> header;
    std::vector<Row> rows;
    // Rows that are not even CSV (a quoted field never closed).
    std::vector<UnreadRow> unread;
    char separator = ',';
    bool readAsLatin1 = false;
};
CsvTable parseCsv(std::string_view bytes);

// The columns recognised by their names ("Date", "Start time", "Duration (h)", "Project",
// "Client", "Description", ...), each field to the first column that names it; the day order
// the dates show, else `preferred`.
ColumnMapping guessMapping(const CsvTable& table, DayOrder preferred);

// What a mapping lacks before any row can be read: the strings-table key of the reason (a
// project column, a start or a date, an end or a duration); nothing when it will do.
std::optional<std::string> mappingShortfall(const ColumnMapping& mapping);

// The sessions of the rows under `mapping`. A start or end may be a time of day (on the row's
// date), or a date and time (with a zone or in local time); an end earlier in the day than the
// start is on the next day. Without an end the duration gives it; without a start, sessions of
// one day follow one another from midnight. Each row that cannot be read is listed with its
// reason.
ImportReading readCsvRows(const CsvTable& table, const ColumnMapping& mapping);

}  // namespace billable
