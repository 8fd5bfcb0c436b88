#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/session.h"
#include "platform/value.h"

// The two forms in which a project's stored sessions leave the application: the property list of
// comma-separated lines, and a CSV file for spreadsheets. The application, billable-data and the
// benchmarks all write through here.
namespace billable {

// True for a session recorded against `projectID`: its projectIDref equals it as text. A session
// without a project reference (an unattached quick-timer session) belongs to no project, and a
// project without an identifier has no sessions.
bool sessionBelongsTo(const Session& session, const OptText& projectID);

// The day pattern of the date-format setting, with a four-digit year: 1 gives "%d/%m/%Y", any
// other value "%m/%d/%Y".
const char* exportDayPattern(int dateFormatSetting);

// ",'Client','Project','Date','Start Time','End Time','Notes',"
extern const char* const kSessionExportHeader;

// The header, then one line ",'client','project','day','start','end','notes'," per session of
// `sessions` that belongs to `projectID`, in list order. Values go in as they are (no quoting or
// escaping); an absent value is written "(null)"; the day follows the date-format setting and
// the two stamps are 24-hour local times "HH:MM:SS".
std::vector<std::string> sessionExportLines(const SessionList& sessions, const OptText& projectID,
                                            int dateFormatSetting);

// Those lines as an XML property list whose root is an array of strings.
std::string sessionExportPropertyList(const SessionList& sessions, const OptText& projectID,
                                      int dateFormatSetting);

// Whether a CSV file begins with the UTF-8 byte-order mark (EF BB BF), by which spreadsheet
// programs tell UTF-8 from their locale's older encodings.
// One quoted CSV field, its quotes doubled and made UTF-8 if it was not, and the comma after it
// (a line end "\r\n" after the last).
void appendCsvField(std::string& out, std::string_view text, bool last = false);

enum class CsvByteOrderMark { Included, Left };

// The same sessions as CSV (RFC 4180): UTF-8, CRLF line ends, every field quoted with inner
// quotes doubled, under the header Client,Project,Date,Start,End,Duration,Hours,Notes. Date is the
// session's day as YYYY-MM-DD, Start and End 24-hour local "HH:MM:SS"; Duration (h:mm:ss) and
// Hours (two decimals) count the seconds from start to end as the project totals do, and are
// empty when a stamp is missing. An absent value is an empty field.
std::string sessionExportCsv(const SessionList& sessions, const OptText& projectID,
                             CsvByteOrderMark mark = CsvByteOrderMark::Included);

// Whole seconds as "h:mm:ss" ("-21:58:45" below zero; hours without limit).
std::string clockDurationText(std::int64_t seconds);
// Whole seconds as decimal hours rounded to two decimals, half away from zero ("1.50"); the same
// in every locale.
std::string decimalHoursText(std::int64_t seconds);

// A file name for an export of the project named `projectName`: the name with every character
// that a file name cannot hold on any common system (path separators, control characters,
// `:*?"<>|`) replaced by "-", spaces and dots trimmed from both ends, kept within 255 bytes, and
// `extension` (".csv") appended. "Sessions" stands in for a name that leaves nothing.
std::string exportFileName(const OptText& projectName, std::string_view extension);

}  // namespace billable
