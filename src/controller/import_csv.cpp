/*
 * Turns the bytes of a time tracker's CSV export into sessions in stages. textOfFile and parseCsv
 * decode the text (UTF-16 by byte order mark, UTF-8, else Latin-1), pick the separator and split
 * it into a header and rows that keep their file lines. guessMapping then matches header names to
 * import fields and settles the day order from the date cells, and mappingShortfall says which
 * needed field is unmapped. readCsvRows then turns each row into an ImportedSession or an
 * UnreadRow with a reason key. Each call takes the previous one's result; nothing is kept between
 * calls.
 */
#include "controller/import_csv.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <utility>

#include "controller/import_dates.h"
#include "format/plist_unicode.h"
#include "model/time_of_day.h"
#include "platform/clock.h"

namespace billable {

namespace {

// Reads two-byte code units in the given byte order and writes UTF-8; a trailing odd byte is
// ignored, and every unpaired surrogate becomes U+FFFD.
std::string fromUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) {
        const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        return static_cast<unsigned>(hi << 8 | lo);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned code = unit(i);
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
            const unsigned low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a high
                // unit not followed by a low one is replaced, and the next unit is read on its
                // own.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                code = 0xFFFD;
            }
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        plist_detail::appendUtf8(static_cast<char32_t>(code), out);
    }
    return out;
}

// Decodes each sequence: the lead byte fixes how many continuation bytes follow, each must be
// 10xxxxxx, and a sequence cut off by the end fails.
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;
        unsigned code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + more >= text.size()) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode's last are not UTF-8.
        static constexpr unsigned kLeast[] = {0, 0x80, 0x800, 0x10000};
        // Example: C0 80 decodes to 0, below 0x80 for a two-byte form, so it is refused.
        if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return false;
        i += more + 1;
    }
    return true;
}

// The separator the header row holds most of, outside quotes; a comma when it holds none.
char separatorOf(std::string_view text) {
    std::size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : text) {
        // A doubled quote flips the state twice and leaves it as it was; line breaks inside quotes
        // do not end the header.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        commas += c == ',';
        semicolons += c == ';';
        tabs += c == '\t';
    }
    // Ties go to the comma: "a;b,c" has one of each and gives ','. A semicolon must outnumber
    // commas and at least match tabs, and a tab must outnumber both.
    if (semicolons > commas && semicolons >= tabs) return ';';
    if (tabs > commas && tabs > semicolons) return '\t';
    return ',';
}

// A header name as recognition sees it: ASCII letters in lower case and digits, nothing else.
std::string bareName(std::string_view name) {
    std::string bare;
    // Example: "Duration (h)" becomes "durationh" and "Start Time" becomes "starttime", the forms
    // the known-name lists hold.
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            bare += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return bare;
}

// The column names trackers use for each field, in the order of ImportField.
const std::array<std::vector<std::string_view>, kImportFieldCount>& knownNames() {
    static const std::array<std::vector<std::string_view>, kImportFieldCount> names = {{
        {"date", "day", "startdate", "workdate", "entrydate", "spentdate", "datum"},
        {"start", "starttime", "from", "begin", "started", "startedat", "startdatetime", "beginn",
         "startzeit"},
        {"end", "endtime", "stop", "stoptime", "to", "finish", "ended", "endedat", "stopped",
         "enddatetime", "ende", "endzeit"},
        {"duration", "durationh", "durationhhmmss", "durationdecimal", "hours", "decimalhours",
         "hoursdecimal", "timespent", "spent", "time", "total", "length", "dauer", "stunden"},
        {"project", "projectname", "projekt", "job"},
        {"client", "clientname", "customer", "customername", "company", "kunde"},
        {"description", "notes", "note", "comment", "comments", "annotation", "details", "memo",
         "task", "beschreibung", "notiz"},
    }};
    return names;
}

}  // namespace

std::string textOfFile(std::string_view bytes, bool* latin1) {
    if (latin1) *latin1 = false;
    // The UTF-8 byte order mark is dropped and the rest is still validated; the UTF-16 marks
    // decode directly and never set *latin1.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    else if (bytes.starts_with("\xFF\xFE"))
        return fromUtf16(bytes.substr(2), false);
    else if (bytes.starts_with("\xFE\xFF"))
        return fromUtf16(bytes.substr(2), true);
    if (isUtf8(bytes)) return std::string(bytes);
    // Each byte becomes its own code point; the reserve allows for bytes at 0x80 and above growing
    // to two UTF-8 bytes.
    if (latin1) *latin1 = true;
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) plist_detail::appendUtf8(static_cast<unsigned char>(c), text);
    return text;
}

CsvTable parseCsv(std::string_view bytes) {
    CsvTable table;
    const std::string text = textOfFile(bytes, &table.readAsLatin1);
    const char separator = table.separator = separatorOf(text);

    std::vector<std::string> fields;
    std::string field;
    std::size_t line = 1;
    // rowLine is the file line where the current row began, kept apart from line because a quoted
    // field can span several lines; rows and refusals report it.
    std::size_t rowLine = 1;
    bool headerRead = false;
    const auto endRow = [&] {
        fields.push_back(std::move(field));
        field.clear();
        // A blank line is no row, nor one of empty fields (as spreadsheets leave at the end).
        if (!std::all_of(fields.begin(), fields.end(),
                         [](const std::string& f) { return trim(f).empty(); })) {
            if (!headerRead) {
                table.header = std::move(fields);
                headerRead = true;
            } else {
                table.rows.push_back({rowLine, std::move(fields)});
            }
        }
        fields.clear();
    };

    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        // A quote opens a quoted field only when nothing but spaces precedes it in the field, and
        // those spaces are discarded; a quote elsewhere is kept as an ordinary character.
        if (c == '"' && trim(field).empty()) {
            // A quoted field: up to the quote that is not doubled.
            field.clear();
            std::size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text[j] == '"') {
                    if (j + 1 < n && text[j + 1] == '"') {
                        field += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                // A \r\n pair counts as one line: \r counts only when no \n follows it.
                if (text[j] == '\n' || (text[j] == '\r' && (j + 1 >= n || text[j + 1] != '\n')))
                    ++line;
                field += text[j++];
            }
            if (!closed) {
                table.unread.push_back({rowLine, "importUnclosedQuote", ""});
                // An unclosed quote stops parsing: the table keeps the header and the rows read so
                // far, and one unread entry marks the line where that row began.
                return table;
            }
            // Characters after the closing quote, up to the separator, are appended, so "ab"c
            // reads as abc.
            i = j;
            continue;
        }
        if (c == separator) {
            fields.push_back(std::move(field));
            field.clear();
            ++i;
        } else if (c == '\n' || c == '\r') {
            i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            endRow();
            ++line;
            rowLine = line;
        } else {
            field += c;
            ++i;
        }
    }
    if (!field.empty() || !fields.empty()) endRow();
    return table;
}

ColumnMapping guessMapping(const CsvTable& table, DayOrder preferred) {
    ColumnMapping mapping;
    std::vector<bool> taken(table.header.size(), false);
    // Fields claim columns in field order. Each tries its known names in turn and takes the first
    // untaken column with that bare name, so a column claimed earlier cannot serve a later field.
    for (std::size_t f = 0; f < kImportFieldCount; ++f) {
        // Example: with columns "Time" and "Hours", duration takes "Hours", which its list names
        // before "time".
        for (std::string_view known : knownNames()[f]) {
            for (std::size_t col = 0; col < table.header.size() && !mapping.columns[f]; ++col)
                if (!taken[col] && bareName(table.header[col]) == known) {
                    mapping.columns[f] = col;
                    taken[col] = true;
                }
            if (mapping.columns[f]) break;
        }
    }

    // The day order the dates show; when they show both or neither, the preferred one.
    bool dayFirst = false, monthFirst = false, dotted = false;
    for (const ImportField field :
         {ImportField::SessionDate, ImportField::Start, ImportField::End}) {
        const auto col = mapping[field];
        if (!col) continue;
        for (const CsvTable::Row& row : table.rows) {
            if (*col >= row.fields.size()) continue;
            std::string_view cell = trim(row.fields[*col]);
            // Only the date part is looked at: "13/04/2021 09:00" and "2021-04-13T09:00" are cut
            // at the space or the T.
            cell = cell.substr(0, cell.find_first_of(" T"));
            if (const auto shown = dayOrderShownBy(cell)) {
                (*shown == DayOrder::DayFirst ? dayFirst : monthFirst) = true;
            }
            dotted = dotted || (cell.find('.') != std::string_view::npos && cell.size() >= 6 &&
                                readDay(cell, DayOrder::DayFirst).has_value());
        }
    }
    // If exactly one order was seen, it wins. When the cells show both or neither, any dotted
    // day-first date chooses day-first; otherwise the caller's preferred order applies.
    mapping.order = dayFirst != monthFirst ? (dayFirst ? DayOrder::DayFirst : DayOrder::MonthFirst)
                    : dotted               ? DayOrder::DayFirst
                                           : preferred;
    return mapping;
}

// Returns the key of the first requirement missed, checking project, date, end and start in that
// order. Mappings that pass have start with end, start with duration, or date with duration.
std::optional<std::string> mappingShortfall(const ColumnMapping& mapping) {
    if (!mapping[ImportField::ProjectName]) return "importNeedsProject";
    if (!mapping[ImportField::SessionDate] && !mapping[ImportField::Start])
        return "importNeedsDate";
    if (!mapping[ImportField::End] && !mapping[ImportField::Duration]) return "importNeedsEnd";
    if (!mapping[ImportField::Start] && !mapping[ImportField::Duration])
        return "importNeedsDuration";
    return std::nullopt;
}

ImportReading readCsvRows(const CsvTable& table, const ColumnMapping& mapping) {
    ImportReading reading;
    reading.readAsLatin1 = table.readAsLatin1;
    reading.unread = table.unread;
    reading.sessions.reserve(table.rows.size());
    reading.lines.reserve(table.rows.size());
    // Where the next session of a day without start times begins.
    std::map<Date, Date> nextFree;

    for (const CsvTable::Row& row : table.rows) {
        const auto cell = [&](ImportField field) -> std::string_view {
            const auto col = mapping[field];
            return col && *col < row.fields.size() ? trim(row.fields[*col]) : std::string_view();
        };
        // Each refusal records the row's line, a reason key and, where given, the offending text;
        // the row is then skipped.
        const auto refuse = [&](const char* reasonKey, std::string_view detail = {}) {
            reading.unread.push_back({row.line, reasonKey, std::string(detail)});
        };
        const auto momentOf = [](const MomentText& m, const CalendarDay& day) {
            return m.offsetSeconds ? offsetMoment(day, *m.time, *m.offsetSeconds)
                                   : localMoment(day, *m.time);
        };

        const std::string_view project = cell(ImportField::ProjectName);
        if (project.empty()) {
            refuse("importNoProject");
            continue;
        }

        std::optional<CalendarDay> day;
        if (const std::string_view text = cell(ImportField::SessionDate); !text.empty()) {
            const auto m = readMoment(text, mapping.order);
            if (!m || !m->day) {
                refuse("importBadDate", text);
                continue;
            }
            day = m->day;
        }

        OptDate start;
        if (const std::string_view text = cell(ImportField::Start); !text.empty()) {
            const auto m = readMoment(text, mapping.order);
            if (!m || !m->time) {
                refuse("importBadStart", text);
                continue;
            }
            // A start that carries its own date overrides the date column; a bare time needs the
            // date column.
            if (!m->day && !day) {
                refuse("importNoDate");
                continue;
            }
            start = momentOf(*m, m->day ? *m->day : *day);
            if (!day) {
                const LocalTimeParts parts = localTimeParts(*start);
                day = CalendarDay{parts.year, parts.month, parts.day};
            }
        }
        if (!day) {
            refuse("importNoDate");
            continue;
        }
        const Date dayStart = localMoment(*day, 0);

        std::optional<long long> duration;
        if (const std::string_view text = cell(ImportField::Duration); !text.empty()) {
            duration = readDuration(text);
            if (!duration) {
                refuse("importBadDuration", text);
                continue;
            }
        }

        OptDate end;
        if (const std::string_view text = cell(ImportField::End); !text.empty()) {
            const auto m = readMoment(text, mapping.order);
            if (!m || !m->time) {
                refuse("importBadEnd", text);
                continue;
            }
            if (m->day) {
                end = momentOf(*m, *m->day);
            } else if (start) {
                // On the start's day, or the next when it is earlier in the day.
                const int t = *m->time;
                // The time is split from seconds in the day: 63000 becomes 17:30:00.
                const auto times = withEndAt({dayStart, start, std::nullopt},
                                             TimeOfDay{t / 3600, t / 60 % 60, t % 60});
                end = times ? times->endTime : std::nullopt;
                if (!end) {
                    refuse("importBadEnd", text);
                    continue;
                }
            } else {
                end = momentOf(*m, *day);
            }
            // Without a start, the duration says where it began.
            if (!start && duration) start = *end - static_cast<double>(*duration);
            if (start && *end < *start) {
                refuse("importEndsBeforeStart", text);
                continue;
            }
        }
        if (!start && !duration) {
            refuse("importNoStart");
            continue;
        }
        if (!end) {
            if (!duration) {
                refuse("importNoEnd");
                continue;
            }
            if (!start) {
                // emplace leaves an existing entry alone, so a day's first row starts at midnight
                // and each later one starts where the previous ended: durations of 7200 and 5400
                // seconds give 00:00–02:00 and 02:00–03:30.
                const auto free = nextFree.emplace(dayStart, dayStart).first;
                start = free->second;
                free->second += static_cast<double>(*duration);
            }
            end = *start + static_cast<double>(*duration);
        }

        ImportedSession session;
        session.date = dayStart;
        session.start = start;
        session.end = end;
        session.projectName = std::string(project);
        session.clientName = std::string(cell(ImportField::ClientName));
        // Notes stay unset when the cell is empty, while an empty client name is kept as an empty
        // string.
        if (const std::string_view notes = cell(ImportField::Notes); !notes.empty())
            session.notes = std::string(notes);
        reading.sessions.push_back(std::move(session));
        reading.lines.push_back(row.line);
    }
    // Parse and row refusals are merged into line order; the stable sort keeps entries on the same
    // line in the order they were added.
    std::stable_sort(reading.unread.begin(), reading.unread.end(),
                     [](const UnreadRow& a, const UnreadRow& b) { return a.line < b.line; });
    return reading;
}

}  // namespace billable
