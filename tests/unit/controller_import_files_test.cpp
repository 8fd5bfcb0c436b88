// Reading other trackers' exports: the CSV layer (quoting, encodings, line numbers), the columns
// recognised in common layouts, each row's dates and times, and Timewarrior's JSON. Run with
// TZ=UTC (ctest sets it), so local times read as UTC.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "controller/import_csv.h"
#include "controller/import_dates.h"
#include "controller/import_timew.h"
#include "platform/clock.h"

namespace billable {
namespace {

// "2024-03-01 09:00:00" for a moment, in UTC.
std::string utc(const OptDate& date) {
    // A missing date prints "(none)", so expectations can compare strings.
    if (!date) return "(none)";
    // Converts from the reference-date epoch to Unix seconds; the cast drops any fractional
    // second.
    const auto seconds = static_cast<std::time_t>(*date + kUnixToReferenceDate);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

TEST(CsvReading, QuotedFieldsHoldSeparatorsQuotesAndLineBreaksAndLinesAreCountedAsWritten) {
    const std::string file =
        "\xEF\xBB\xBF"
        "Date,Project,Notes\r\n"
        "2024-03-01,\"Shop, Ltd\",\"line one\r\nline \"\"two\"\"\"\r\n"
        "2024-03-02,Сайт,日本語のメモ\r\n"
        ",  ,\r\n"               // empty fields: no row
        "2024-03-03,\"\",last";  // no line break at the end
    const CsvTable table = parseCsv(file);
    EXPECT_EQ(table.header, (std::vector<std::string>{"Date", "Project", "Notes"}));
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0].line, 2u);
    EXPECT_EQ(table.rows[0].fields,
              (std::vector<std::string>{"2024-03-01", "Shop, Ltd", "line one\r\nline \"two\""}));
    EXPECT_EQ(table.rows[1].line, 4u);
    EXPECT_EQ(table.rows[1].fields[1], "Сайт");
    EXPECT_EQ(table.rows[1].fields[2], "日本語のメモ");
    EXPECT_EQ(table.rows[2].line, 6u);
    EXPECT_EQ(table.rows[2].fields, (std::vector<std::string>{"2024-03-03", "", "last"}));
    EXPECT_TRUE(table.unread.empty());
    EXPECT_FALSE(table.readAsLatin1);
}

// The separator is taken from the header line. Semicolons leave "1,5" as one field.
TEST(CsvReading, SeparatorsLineEndingsAndEncodings) {
    struct Case {
        const char* name;
        std::string bytes;
        char separator;
        std::vector<std::string> secondRow;
        bool latin1 = false;
    };
    const Case cases[] = {
        {"semicolons, a decimal comma",
         "Datum;Stunden;Projekt\n01.03.2024;1,5;Küche\n",
         ';',
         {"01.03.2024", "1,5", "Küche"}},
        {"tabs",
         "Date\tHours\tProject\n2024-03-01\t2\t\"a\tb\"\n",
         '\t',
         {"2024-03-01", "2", "a\tb"}},
        {"lone CRs", "Date,Project\r2024-03-01,Web\r", ',', {"2024-03-01", "Web"}},
        {"UTF-16 with its mark",
         std::string("\xFF\xFE"
                     "D\0,\0P\0\n\0"
                     "1\0,\0\x16\x04\n\0",
                     18),
         ',',
         {"1", "Ж"}},
        {"Latin-1, not UTF-8",
         "Date,Project\n2024-03-01,Caf\xE9\n",
         ',',
         {"2024-03-01", "Café"},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const CsvTable table = parseCsv(k.bytes);
        EXPECT_EQ(table.separator, k.separator);
        ASSERT_EQ(table.rows.size(), 1u);
        EXPECT_EQ(table.rows[0].line, 2u);
        EXPECT_EQ(table.rows[0].fields, k.secondRow);
        EXPECT_EQ(table.readAsLatin1, k.latin1);
    }
}

TEST(CsvReading, AQuotedFieldNeverClosedIsListedAtTheLineItsRowStarts) {
    const CsvTable table =
        parseCsv("Date,Project\n2024-03-01,Web\n2024-03-02,\"Web\n2024-03-03,Web\n");
    ASSERT_EQ(table.rows.size(), 1u);
    ASSERT_EQ(table.unread.size(), 1u);
    EXPECT_EQ(table.unread[0].line, 3u);
    EXPECT_EQ(table.unread[0].reasonKey, "importUnclosedQuote");
}

TEST(CsvReading, CommonLayoutsArePreMapped) {
    struct Case {
        const char* name;
        std::string header;
        // Columns of date, start, end, duration, project, client, notes; -1: none.
        std::array<int, kImportFieldCount> columns;
    };
    const Case cases[] = {
        {"date, start and end times, as a tracker exports them",
         "User,Email,Client,Project,Task,Description,Billable,Start date,Start time,End date,End "
         "time,Duration,Tags",
         {7, 8, 10, 11, 3, 2, 5}},
        {"two durations: the first is taken",
         "Project,Client,Description,Task,User,Start Date,Start Time,End Date,End Time,Duration "
         "(h),Duration (decimal)",
         {5, 6, 8, 9, 0, 1, 2}},
        {"date and hours", "Date;Hours;Project;Comment", {0, -1, -1, 1, 2, -1, 3}},
        {"moments, no date",
         "\"start\",\"end\",\"project\",\"customer\",\"notes\"",
         {-1, 0, 1, -1, 2, 3, 4}},
        {"nothing known", "a,b,c", {-1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const ColumnMapping mapping = guessMapping(parseCsv(k.header + "\n"), DayOrder::MonthFirst);
        for (std::size_t f = 0; f < kImportFieldCount; ++f) {
            SCOPED_TRACE(f);
            if (k.columns[f] < 0)
                EXPECT_FALSE(mapping.columns[f]);
            else
                EXPECT_EQ(mapping.columns[f], static_cast<std::size_t>(k.columns[f]));
        }
    }
}

TEST(CsvReading, TheDayOrderIsTheOneTheDatesShowElseThePreferredOne) {
    struct Case {
        const char* name;
        std::string rows;
        DayOrder preferred;
        DayOrder expected;
    };
    const Case cases[] = {
        {"a day over 12 first", "01/02/2024\n31/01/2024\n", DayOrder::MonthFirst,
         DayOrder::DayFirst},
        {"a day over 12 second", "01/02/2024\n01/31/2024\n", DayOrder::DayFirst,
         DayOrder::MonthFirst},
        {"open: the preferred", "01/02/2024\n", DayOrder::DayFirst, DayOrder::DayFirst},
        {"open: the preferred, other way", "01/02/2024\n", DayOrder::MonthFirst,
         DayOrder::MonthFirst},
        {"points: day first", "01.02.2024\n", DayOrder::MonthFirst, DayOrder::DayFirst},
        {"ISO says nothing", "2024-01-31\n", DayOrder::DayFirst, DayOrder::DayFirst},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(guessMapping(parseCsv("Date\n" + k.rows), k.preferred).order, k.expected);
    }
}

// One row under the header "Date,Start,End,Duration,Project,Client,Notes".
struct RowCase {
    const char* name;
    std::string row;
    std::string start;  // expected, in UTC; empty when the row is refused
    std::string end;
    std::string reasonKey;  // when refused
    std::string detail = {};
    DayOrder order = DayOrder::MonthFirst;
};

TEST(CsvReading, EachRowsDatesTimesAndDurations) {
    const RowCase cases[] = {
        {"times on the date", "2024-03-01,09:00,10:30,,Web,Acme,x", "2024-03-01 09:00:00",
         "2024-03-01 10:30:00", ""},
        {"12-hour times, month first", "03/01/2024,9:00 AM,5:15 pm,,Web,,", "2024-03-01 09:00:00",
         "2024-03-01 17:15:00", ""},
        {"day first", "03/01/2024,12:00 am,00:30,,Web,,", "2024-01-03 00:00:00",
         "2024-01-03 00:30:00", "", "", DayOrder::DayFirst},
        {"crossing midnight", "2024-03-01,23:00:00,01:15:00,,Web,,", "2024-03-01 23:00:00",
         "2024-03-02 01:15:00", ""},
        {"decimal hours", "2024-03-01,09:00,,1.5,Web,,", "2024-03-01 09:00:00",
         "2024-03-01 10:30:00", ""},
        {"hours and minutes", "2024-03-01,09:00,,1:30:15,Web,,", "2024-03-01 09:00:00",
         "2024-03-01 10:30:15", ""},
        {"the end before the duration", "2024-03-01,09:00,10:00,5,Web,,", "2024-03-01 09:00:00",
         "2024-03-01 10:00:00", ""},
        {"moments with a zone, no date", ",2024-03-01T09:00:00+01:00,2024-03-01T10:00:00Z,,Web,,",
         "2024-03-01 08:00:00", "2024-03-01 10:00:00", ""},
        {"end and duration, no start", "2024-03-01,,12:00,0.5,Web,,", "2024-03-01 11:30:00",
         "2024-03-01 12:00:00", ""},
        {"no such day", "2024-02-30,09:00,10:00,,Web,,", "", "", "importBadDate", "2024-02-30"},
        {"a time for a date", "9:00,09:00,10:00,,Web,,", "", "", "importBadDate", "9:00"},
        {"no project", "2024-03-01,09:00,10:00,,  ,Acme,", "", "", "importNoProject"},
        {"no such time", "2024-03-01,25:00,10:00,,Web,,", "", "", "importBadStart", "25:00"},
        {"a time and no date", ",09:00,10:00,,Web,,", "", "", "importNoDate"},
        {"unreadable duration", "2024-03-01,09:00,,an hour,Web,,", "", "", "importBadDuration",
         "an hour"},
        {"negative duration", "2024-03-01,09:00,,-1,Web,,", "", "", "importBadDuration", "-1"},
        {"ends before it starts", "2024-03-01,2024-03-01 10:00,2024-03-01 09:00,,Web,,", "", "",
         "importEndsBeforeStart", "2024-03-01 09:00"},
        {"neither end nor duration", "2024-03-01,09:00,,,Web,,", "", "", "importNoEnd"},
        {"neither start nor duration", "2024-03-01,,,,Web,,", "", "", "importNoStart"},
    };
    for (const RowCase& k : cases) {
        SCOPED_TRACE(k.name);
        const CsvTable table =
            parseCsv("Date,Start,End,Duration,Project,Client,Notes\n\n" + k.row + "\n");
        ColumnMapping mapping = guessMapping(table, k.order);
        // Overrides whatever day order the mapping took from the dates, so each case reads its
        // date the way it states.
        mapping.order = k.order;
        const ImportReading reading = readCsvRows(table, mapping);
        if (k.reasonKey.empty()) {
            ASSERT_EQ(reading.sessions.size(), 1u);
            EXPECT_TRUE(reading.unread.empty());
            // `lines` runs parallel to `sessions`, giving each session's line in the file.
            EXPECT_EQ(reading.lines, std::vector<std::size_t>{3});
            const ImportedSession& s = reading.sessions[0];
            EXPECT_EQ(utc(s.start), k.start);
            EXPECT_EQ(utc(s.end), k.end);
            // The day is the start's, at midnight.
            EXPECT_EQ(utc(s.date), k.start.substr(0, 10) + " 00:00:00");
            EXPECT_EQ(s.projectName, "Web");
        } else {
            EXPECT_TRUE(reading.sessions.empty());
            ASSERT_EQ(reading.unread.size(), 1u);
            EXPECT_EQ(reading.unread[0].line, 3u);
            EXPECT_EQ(reading.unread[0].reasonKey, k.reasonKey);
            EXPECT_EQ(reading.unread[0].detail, k.detail);
        }
    }
}

TEST(CsvReading, NamesAndNotesAreTakenAsWrittenAndBrokenRowsLeaveTheOthers) {
    const CsvTable table = parseCsv(
        "Date,Hours,Project,Client,Notes\n"
        "2024-03-01,1.5,\" Сайт \",Жук,\"first, with a comma\nand a second line\"\n"
        "2024-03-01,2,Сайт,Жук,\n"
        "2024-03-01,x,Сайт,Жук,broken\n"
        "2024-03-02,0.25,Сайт,,next day\n");
    const ImportReading reading = readCsvRows(table, guessMapping(table, DayOrder::MonthFirst));
    ASSERT_EQ(reading.sessions.size(), 3u);
    EXPECT_EQ(reading.lines, (std::vector<std::size_t>{2, 4, 6}));
    ASSERT_EQ(reading.unread.size(), 1u);
    EXPECT_EQ(reading.unread[0].line, 5u);
    EXPECT_EQ(reading.unread[0].reasonKey, "importBadDuration");

    // Without start times, the sessions of a day follow one another from midnight.
    EXPECT_EQ(utc(reading.sessions[0].start), "2024-03-01 00:00:00");
    EXPECT_EQ(utc(reading.sessions[0].end), "2024-03-01 01:30:00");
    EXPECT_EQ(utc(reading.sessions[1].start), "2024-03-01 01:30:00");
    EXPECT_EQ(utc(reading.sessions[1].end), "2024-03-01 03:30:00");
    EXPECT_EQ(utc(reading.sessions[2].start), "2024-03-02 00:00:00");
    EXPECT_EQ(utc(reading.sessions[2].end), "2024-03-02 00:15:00");

    // The spaces around the quoted project name are trimmed.
    EXPECT_EQ(reading.sessions[0].projectName, "Сайт");
    EXPECT_EQ(reading.sessions[0].clientName, "Жук");
    EXPECT_EQ(reading.sessions[0].notes, "first, with a comma\nand a second line");
    EXPECT_FALSE(reading.sessions[1].notes);  // empty: none
    // An empty client stays an empty string, while empty notes become no notes.
    EXPECT_EQ(reading.sessions[2].clientName, "");
}

TEST(CsvReading, AMappingThatCannotGiveASessionSaysWhatItLacks) {
    const auto shortfall = [](std::string header) {
        const CsvTable table = parseCsv(header + "\n");
        // An empty string means the mapping can give sessions.
        return mappingShortfall(guessMapping(table, DayOrder::MonthFirst)).value_or("");
    };
    EXPECT_EQ(shortfall("Date,Start,End,Project"), "");
    EXPECT_EQ(shortfall("Date,Hours,Project"), "");
    EXPECT_EQ(shortfall("Date,Start,End"), "importNeedsProject");
    // Has hours and a project but no date column.
    EXPECT_EQ(shortfall("Hours,Project"), "importNeedsDate");
    // Has a start but neither an end nor a duration, so the end is reported missing.
    EXPECT_EQ(shortfall("Date,Start,Project"), "importNeedsEnd");
    EXPECT_EQ(shortfall("Date,End,Project"), "importNeedsDuration");
}

TEST(TimewarriorReading, IntervalsBecomeSessionsAndTheRestIsListedByLine) {
    const std::string file =
        "[\n"
        "{\"id\":4,\"start\":\"20240301T090000Z\",\"end\":\"20240301T103000Z\","
        "\"tags\":[\"Website\",\"Acme\"],\"annotation\":\"Caf\\u00e9 menu \\ud83d\\ude00, "
        "\\\"fixed\\\"\"},\n"
        "{\"id\":3,\"start\":\"20240301T233000Z\",\"end\":\"20240302T003000Z\","
        "\"tags\":[\"Сайт\"],\"extra\":{\"nested\":[1,2.5e3,true,null]}},\n"
        "{\"id\":2,\"start\":\"20240302T090000Z\",\"end\":\"20240302T100000Z\"},\n"
        "{\"id\":1,\"start\":\"20240303T090000Z\",\"tags\":[\"Website\"]}\n"
        "]\n";
    // The array check skips a byte-order mark and leading spaces.
    ASSERT_TRUE(looksLikeJsonArray("\xEF\xBB\xBF  " + file));
    ASSERT_FALSE(looksLikeJsonArray("Date,Project\n"));
    const ImportReading reading = readTimewarriorExport(file);
    ASSERT_EQ(reading.sessions.size(), 2u);
    EXPECT_EQ(reading.lines, (std::vector<std::size_t>{2, 3}));
    const ImportedSession& first = reading.sessions[0];
    EXPECT_EQ(first.projectName, "Website");
    // Only the first tag names the project; the client stays empty even though a second tag is
    // present.
    EXPECT_EQ(first.clientName, "");
    EXPECT_EQ(first.notes, "Café menu 😀, \"fixed\"");
    EXPECT_EQ(utc(first.start), "2024-03-01 09:00:00");
    EXPECT_EQ(utc(first.end), "2024-03-01 10:30:00");
    EXPECT_EQ(utc(first.date), "2024-03-01 00:00:00");
    const ImportedSession& second = reading.sessions[1];
    EXPECT_EQ(second.projectName, "Сайт");
    EXPECT_FALSE(second.notes);
    EXPECT_EQ(utc(second.end), "2024-03-02 00:30:00");  // across midnight, on the start's day
    EXPECT_EQ(utc(second.date), "2024-03-01 00:00:00");

    ASSERT_EQ(reading.unread.size(), 2u);
    EXPECT_EQ(reading.unread[0].line, 4u);
    EXPECT_EQ(reading.unread[0].reasonKey, "importNoTag");
    EXPECT_EQ(reading.unread[1].line, 5u);
    EXPECT_EQ(reading.unread[1].reasonKey, "importStillRunning");
}

TEST(TimewarriorReading, ABrokenFileStopsWhereItGoesWrong) {
    struct Case {
        const char* name;
        std::string file;
        std::size_t sessions;
        std::size_t line;
    };
    const Case cases[] = {
        {"cut short",
         "[\n{\"start\":\"20240301T090000Z\",\"end\":\"20240301T100000Z\",\"tags\":[\"a\"]},\n"
         "{\"start\":\"2024",
         1, 3},
        {"not a list", "{\"start\":1}", 0, 1},
        {"a text not closed", "[\n\n{\"start\":\"20240301T090000Z}]", 0, 3},
        {"something after", "[]\n[]", 0, 2},
        {"an unreadable time",
         "[{\"start\":\"20241301T090000Z\",\"end\":\"20240301T100000Z\",\"tags\":[\"a\"]}]", 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const ImportReading reading = readTimewarriorExport(k.file);
        EXPECT_EQ(reading.sessions.size(), k.sessions);
        ASSERT_EQ(reading.unread.size(), 1u);
        EXPECT_EQ(reading.unread[0].line, k.line);
    }
    // An empty array with spaces inside is read without complaint.
    EXPECT_TRUE(readTimewarriorExport("[ ]").unread.empty());
}

}  // namespace
}  // namespace billable
