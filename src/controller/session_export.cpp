/*
 * Writes a project's sessions out in two forms: lines of single-quoted, comma-separated fields
 * gathered into an XML property list, and a quoted CSV with duration and decimal-hour columns.
 * Both walk the session list in order and keep only the sessions whose projectIDref equals the
 * project identifier. Dates go through a small pattern writer that knows six conversions, and
 * every number goes through appendNumber, which builds digits by integer arithmetic so no locale
 * setting reaches the output. exportFileName turns a project name into a file name and stands
 * apart from the rest.
 */
#include "controller/session_export.h"

#include <cstdlib>
#include <string_view>

#include "controller/project_totals.h"
#include "format/plist.h"
#include "format/plist_unicode.h"
#include "platform/clock.h"

namespace billable {

// Starts and ends with a comma because each line does: exportLine begins with "," and every field
// ends in "',".
const char* const kSessionExportHeader =
    ",'Client','Project','Date','Start Time','End Time','Notes',";

namespace {

// Used only in the property-list lines; the CSV leaves an absent value as an empty field.
constexpr const char* kAbsent = "(null)";
constexpr const char* kTimePattern = "%H:%M:%S";
constexpr const char* kIsoDayPattern = "%Y-%m-%d";
constexpr const char* kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// Eight names for the eight fields appendCsvRow writes per session, the last of them closing the
// row with CRLF.
constexpr const char* kCsvHeader =
    "\"Client\",\"Project\",\"Date\",\"Start\",\"End\",\"Duration\",\"Hours\",\"Notes\"\r\n";
// Longest file name most file systems take, in bytes.
constexpr std::size_t kLongestFileName = 255;

// Negating in unsigned arithmetic keeps the lowest value representable: -9223372036854775808 gives
// 9223372036854775808, which negating the signed value could not hold.
std::uint64_t magnitudeOf(std::int64_t value) {
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// Digits are gathered least significant first and written back reversed, zero-padded to `width`
// digits, the sign not counted: -5 with width 2 gives "-05". Twenty-four bytes hold the twenty
// digits of any 64-bit magnitude.
void appendNumber(std::string& out, std::int64_t value, int width) {
    char digits[24];
    int count = 0;
    std::uint64_t rest = magnitudeOf(value);
    // A do-while, so a value of 0 still writes "0".
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) out += '-';
    for (int pad = count; pad < width; ++pad) out += '0';
    while (count > 0) out += digits[--count];
}

// The conversions a date pattern may hold: %Y the year (four digits), %m the month, %d the day,
// %H the hour (24-hour), %M the minute and %S the second, each with leading zeros.
struct Conversion {
    // The letter after '%'.
    char code;
    // The LocalTimeParts field this letter writes, read through a pointer to member.
    int LocalTimeParts::*part;
    // Minimum digits; shorter values are zero-padded.
    int width;
};
constexpr Conversion kConversions[] = {
    {'Y', &LocalTimeParts::year, 4},   {'m', &LocalTimeParts::month, 2},
    {'d', &LocalTimeParts::day, 2},    {'H', &LocalTimeParts::hour, 2},
    {'M', &LocalTimeParts::minute, 2}, {'S', &LocalTimeParts::second, 2},
};

// `date` in local time after `pattern`.
void appendDate(std::string& out, Date date, const char* pattern) {
    // A '%' followed by a known letter writes that part; everything else, including '%' before an
    // unknown letter, is copied as it stands. "%d/%m/%Y" for day 5 of month 3 of year 7 gives
    // "05/03/0007".
    const LocalTimeParts parts = localTimeParts(date);
    for (const char* c = pattern; *c; ++c) {
        const Conversion* conversion = nullptr;
        if (*c == '%')
            for (const Conversion& known : kConversions)
                if (c[1] == known.code) conversion = &known;
        // At the end of the pattern c[1] is the terminator, which matches no letter, so a trailing
        // '%' is copied.
        if (!conversion) {
            out += *c;
            continue;
        }
        appendNumber(out, parts.*(conversion->part), conversion->width);
        // Steps over the letter consumed with its '%'.
        ++c;
    }
}

// The text goes between single quotes unescaped; a quote or comma inside it stays in the line as
// it is.
void appendLineField(std::string& line, const OptText& text) {
    line += '\'';
    line += text ? std::string_view(*text) : std::string_view(kAbsent);
    line += "',";
}

void appendLineField(std::string& line, const OptDate& date, const char* pattern) {
    line += '\'';
    if (date) {
        appendDate(line, *date, pattern);
    } else {
        line += kAbsent;
    }
    line += "',";
}

std::string exportLine(const Session& session, const char* dayPattern) {
    std::string line = ",";
    // A rough size for the fixed fields plus the notes, the one field of open length, to spare
    // regrowth.
    line.reserve(64 + (session.txtNotes() ? session.txtNotes()->size() : 0));
    appendLineField(line, session.clientName());
    appendLineField(line, session.projectName());
    appendLineField(line, session.sessionDate(), dayPattern);
    appendLineField(line, session.startTime(), kTimePattern);
    appendLineField(line, session.endTime(), kTimePattern);
    appendLineField(line, session.txtNotes());
    return line;
}

// Empty text when there is no date.
std::string csvDate(const OptDate& date, const char* pattern) {
    std::string text;
    if (date) appendDate(text, *date, pattern);
    return text;
}

void appendCsvRow(std::string& out, const Session& session) {
    const auto text = [](const OptText& s) {
        return s ? std::string_view(*s) : std::string_view();
    };
    appendCsvField(out, text(session.clientName()));
    appendCsvField(out, text(session.projectName()));
    appendCsvField(out, csvDate(session.sessionDate(), kIsoDayPattern));
    appendCsvField(out, csvDate(session.startTime(), kTimePattern));
    appendCsvField(out, csvDate(session.endTime(), kTimePattern));
    // Duration and Hours need both stamps; with either missing both fields are empty, not zero.
    const bool timed = session.startTime() && session.endTime();
    const std::int64_t seconds = timed ? wholeSecondsOf(session) : 0;
    appendCsvField(out, timed ? clockDurationText(seconds) : std::string());
    appendCsvField(out, timed ? decimalHoursText(seconds) : std::string());
    // Notes is the last field and ends the row with CRLF.
    appendCsvField(out, text(session.txtNotes()), true);
}

// Bytes from 0x80 up pass, so the bytes of multi-byte UTF-8 characters are kept.
bool unfitForFileName(unsigned char c) {
    if (c < 0x20 || c == 0x7F) return true;
    return std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

void appendCsvField(std::string& out, std::string_view text, bool last) {
    out += '"';
    // A text that is not UTF-8 (never written by this application) is made so, as the file
    // promises.
    std::string sanitised;
    // The ASCII test comes first; the UTF-8 check runs only for text with bytes above 0x7F.
    if (!plist_detail::isAscii(text) && !plist_detail::isValidUtf8(text)) {
        sanitised = plist_detail::sanitisedUtf8(text);
        // `text` now views the local copy, which lives until the function returns.
        text = sanitised;
    }
    for (const char c : text) {
        // Each quote is doubled: a"b is written "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    out += last ? "\r\n" : ",";
}

// Both identifiers must be present, so two absent ones do not match.
bool sessionBelongsTo(const Session& session, const OptText& projectID) {
    const OptText& reference = session.projectIDref();
    return reference && projectID && *reference == *projectID;
}

const char* exportDayPattern(int dateFormatSetting) {
    return dateFormatSetting == 1 ? "%d/%m/%Y" : "%m/%d/%Y";
}

std::vector<std::string> sessionExportLines(const SessionList& sessions, const OptText& projectID,
                                            int dateFormatSetting) {
    const char* dayPattern = exportDayPattern(dateFormatSetting);
    // The header is always the first line, even when no session belongs to the project.
    std::vector<std::string> lines{kSessionExportHeader};
    for (const SessionPtr& session : sessions)
        if (session && sessionBelongsTo(*session, projectID))
            lines.push_back(exportLine(*session, dayPattern));
    return lines;
}

std::string sessionExportPropertyList(const SessionList& sessions, const OptText& projectID,
                                      int dateFormatSetting) {
    std::vector<std::string> lines = sessionExportLines(sessions, projectID, dateFormatSetting);
    PlistValue::Array items;
    items.reserve(lines.size());
    // The lines are moved into the property-list strings; `lines` is not used again.
    for (std::string& line : lines) items.push_back(PlistValue::string(std::move(line)));
    return writeXmlPropertyList(PlistValue::array(std::move(items)));
}

std::string sessionExportCsv(const SessionList& sessions, const OptText& projectID,
                             CsvByteOrderMark mark) {
    // The three mark bytes come before the header.
    std::string out = mark == CsvByteOrderMark::Included ? kUtf8ByteOrderMark : "";
    out += kCsvHeader;
    for (const SessionPtr& session : sessions)
        if (session && sessionBelongsTo(*session, projectID)) appendCsvRow(out, *session);
    return out;
}

// Hours are not padded and have no upper limit. For -79125: 79125 / 3600 = 21 hours, 3525 / 60 =
// 58 minutes, 45 seconds left, giving "-21:58:45".
std::string clockDurationText(std::int64_t seconds) {
    const std::uint64_t magnitude = magnitudeOf(seconds);
    std::string text = seconds < 0 ? "-" : "";
    appendNumber(text, static_cast<std::int64_t>(magnitude / 3600), 1);
    text += ':';
    appendNumber(text, static_cast<std::int64_t>(magnitude % 3600 / 60), 2);
    text += ':';
    appendNumber(text, static_cast<std::int64_t>(magnitude % 60), 2);
    return text;
}

std::string decimalHoursText(std::int64_t seconds) {
    // Hundredths of an hour are 36 seconds each: rounding in whole numbers keeps every locale's
    // decimal separator and every floating-point surprise out.
    const std::uint64_t magnitude = magnitudeOf(seconds);
    // Adding half of 36 before dividing rounds the magnitude half up, so half away from zero with
    // the sign. 5400 s gives 5418 / 36 = 150, "1.50"; 18 s gives 1, "0.01"; 17 s gives 0.
    const std::uint64_t hundredths = (magnitude + 18) / 36;
    // No minus sign once the value rounds to zero: -17 s gives "0.00", not "-0.00".
    std::string text = seconds < 0 && hundredths != 0 ? "-" : "";
    appendNumber(text, static_cast<std::int64_t>(hundredths / 100), 1);
    text += '.';
    appendNumber(text, static_cast<std::int64_t>(hundredths % 100), 2);
    return text;
}

std::string exportFileName(const OptText& projectName, std::string_view extension) {
    // The name goes through sanitisedUtf8 before any byte is replaced; an absent name starts
    // empty.
    std::string name = projectName ? plist_detail::sanitisedUtf8(*projectName) : std::string();
    for (char& c : name)
        if (unfitForFileName(static_cast<unsigned char>(c))) c = '-';
    // Spaces and dots are trimmed from both ends: "  .Report. " becomes "Report".
    const auto trimmed = [](char c) { return c == ' ' || c == '.'; };
    std::size_t begin = 0;
    std::size_t end = name.size();
    while (begin < end && trimmed(name[begin])) ++begin;
    while (end > begin && trimmed(name[end - 1])) --end;
    name = name.substr(begin, end - begin);
    // With ".csv" there are 251 bytes left for the name.
    const std::size_t room = kLongestFileName - extension.size();
    if (name.size() > room) {
        std::size_t cut = room;
        // Never end in the middle of a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    // A name that was absent or held only spaces and dots becomes "Sessions".
    if (name.empty()) name = "Sessions";
    return name + std::string(extension);
}

}  // namespace billable
