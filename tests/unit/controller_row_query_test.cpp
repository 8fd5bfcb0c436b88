// What a table shows of its list: the rows a search and a period pick, in a column's order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controller/row_query.h"
#include "support/record_setup.h"

namespace billable {
namespace {

using Rows = std::vector<std::uint32_t>;

Date localDay(int year, int month, int day, int hour = 0, int minute = 0) {
    return dateFromLocalParts({year, month, day, hour, minute, 0});
}

// Wednesday 9 December 2026, 10:00.
const Date kNow = localDay(2026, 12, 9, 10);

class RowQueryTest : public ::testing::Test, public test::RecordSetUp {
protected:
    RowQueryTest() : RecordSetUp(kNow) {}

    SessionPtr session(const char* project, const char* client, const char* notes, Date day,
                       OptDate start = std::nullopt, OptDate end = std::nullopt) {
        SessionPtr s = Session::create(ctx);
        s->setProjectName(project);
        s->setClientName(client);
        s->setTxtNotes(notes);
        s->setSessionDate(day);
        s->setStartTime(start);
        s->setEndTime(end);
        return s;
    }
};

TEST_F(RowQueryTest, TheSearchFindsProjectClientNotesAndDayIgnoringCase) {
    const SessionList sessions{
        session("Website", "Acme Ltd", "fixed the login bug", localDay(2026, 3, 5)),
        session("Shop", "Bolt", "", localDay(2026, 3, 28)),
        session("Logo", "ACME Ltd", "sketches", localDay(2025, 11, 2)),
        session("Ñandú", "Øre AS", "ünïcode notes", localDay(2026, 4, 1)),
    };
    struct Case {
        const char* text;
        Rows rows;
    };
    const Case cases[] = {
        {"", {0, 1, 2, 3}},
        {"acme", {0, 2}},
        {"ACME LTD", {0, 2}},
        {"shop", {1}},
        {"LOGIN", {0}},
        {"2026-03", {0, 1}},
        {"2026-03-28", {1}},
        {"2025", {2}},
        {"Ñandú", {3}},
        {"ünïcode", {3}},
        {"nothing like it", {}},
        // Each word found somewhere in the row.
        {"acme 2026-03", {0}},
        {"  bug   website ", {0}},
        {"acme bolt", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        RowQuery query;
        query.text = k.text;
        EXPECT_EQ(shownSessionRows(sessions, query, kNow), k.rows);
    }
}

TEST_F(RowQueryTest, EachPeriodKeepsTheSessionsOfItsDays) {
    const SessionList sessions{
        session("A", "C", "", localDay(2026, 12, 6)),   // 0: Sunday of last week
        session("A", "C", "", localDay(2026, 12, 7)),   // 1: Monday of this week
        session("A", "C", "", localDay(2026, 12, 13)),  // 2: Sunday of this week
        session("A", "C", "", localDay(2026, 12, 14)),  // 3: next week
        session("A", "C", "", localDay(2026, 11, 30)),  // 4: last week's Monday, last month
        session("A", "C", "", localDay(2026, 11, 1)),   // 5: last month
        session("A", "C", "", localDay(2026, 1, 1)),    // 6: this year
        session("A", "C", "", localDay(2025, 12, 31)),  // 7: last year
        session("A", "C", "", localDay(2026, 12, 31)),  // 8: this month's last day
    };
    struct Case {
        const char* name;
        Period period;
        Rows rows;
    };
    const Case cases[] = {
        {"any", Period::Any, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"this week", Period::ThisWeek, {1, 2}},
        {"last week", Period::LastWeek, {0, 4}},
        {"this month", Period::ThisMonth, {0, 1, 2, 3, 8}},
        {"last month", Period::LastMonth, {4, 5}},
        {"this year", Period::ThisYear, {0, 1, 2, 3, 4, 5, 6, 8}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RowQuery query;
        query.period = k.period;
        EXPECT_EQ(shownSessionRows(sessions, query, kNow), k.rows);
    }
    RowQuery custom;
    custom.period = Period::Custom;
    custom.from = localDay(2026, 11, 30);
    custom.to = localDay(2026, 12, 6);  // the last day counts whole
    EXPECT_EQ(shownSessionRows(sessions, custom, kNow), (Rows{0, 4}));
    // A period and a search together.
    custom.text = "nothing";
    EXPECT_TRUE(shownSessionRows(sessions, custom, kNow).empty());
}

TEST_F(RowQueryTest, EveryColumnSortsByWhatItShows) {
    const Date day = localDay(2026, 12, 1);
    const SessionList sessions{
        // 0: finished after 9 hours
        session("beta", "Zeta", "b", day, day + 8 * 3600, day + 17 * 3600),
        // 1: finished after 10 hours (as text "10:00:00" sorts before "9:00:00")
        session("Alpha", "acme", "a", day - 86400, day + 6 * 3600, day + 16 * 3600),
        // 2: running since an hour before now
        session("gamma", "Bolt", "C", day + 86400, kNow - 3600),
        // 3: not started
        session("alpha", "bolt", "", day),
    };
    struct Case {
        const char* key;
        bool descending;
        Rows rows;
    };
    const Case cases[] = {
        {"projectName", false, {1, 3, 0, 2}},  // case ignored, equals stay in list order
        {"projectName", true, {2, 0, 3, 1}},   // the exact reverse: equals newest first
        {"clientName", false, {1, 2, 3, 0}},
        {"txtNotes", false, {3, 1, 0, 2}},
        {"sessionDate", false, {1, 0, 3, 2}},
        {"sessionDate", true, {2, 3, 0, 1}},
        {"startTime", false, {3, 1, 0, 2}},  // no start first
        {"endTime", true, {0, 1, 3, 2}},
        {"sessionDuration", false, {3, 2, 0, 1}},  // 1 h running, 9 h, 10 h
        {"clockState", false, {3, 2, 0, 1}},       // not started, running, finished
        {"unknownColumn", false, {0, 1, 2, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.key) + (k.descending ? " descending" : ""));
        RowQuery query;
        query.sortKey = k.key;
        query.descending = k.descending;
        EXPECT_EQ(shownSessionRows(sessions, query, kNow), k.rows);
    }
    // Sorting keeps to the rows the search picked.
    RowQuery both;
    both.text = "alpha";
    both.sortKey = "sessionDate";
    EXPECT_EQ(shownSessionRows(sessions, both, kNow), (Rows{1, 3}));
}

TEST_F(RowQueryTest, InvoicesSortNumbersAmountsAndDurationsAsSuch) {
    const auto invoice = [&](const char* number, const char* project, double rate, const char* time,
                             Date date) {
        InvoicePtr i = Invoice::create(ctx);
        i->setInvoiceNumber(number);
        i->setProjectName(project);
        i->setTotalTime(time);
        i->setInvoiceRate(rate);
        i->setInvoiceDate(date);
        return i;
    };
    const InvoiceList invoices{
        invoice("10", "Site", 9.5, "10:0:0", localDay(2026, 12, 2)),
        invoice("9", "shop", 100, "9:30:0", localDay(2026, 11, 2)),
        invoice("11", "Acme site", 200, "0:45:0", localDay(2026, 12, 8)),
    };
    struct Case {
        const char* key;
        Rows rows;
    };
    const Case cases[] = {
        {"invoiceNumber", {1, 0, 2}},
        {"invoiceRate", {0, 1, 2}},
        {"totalTime", {2, 1, 0}},
        {"invoiceDate", {1, 0, 2}},
        {"projectName", {2, 1, 0}},
        // 95.00, 950.00, 150.00: as amounts, not as texts ("150.00" < "95.00")
        {"SgrandTotal", {0, 2, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        RowQuery query;
        query.sortKey = k.key;
        EXPECT_EQ(shownInvoiceRows(invoices, query, kNow), k.rows);
    }
    RowQuery search;
    search.text = "site";
    search.period = Period::ThisMonth;
    EXPECT_EQ(shownInvoiceRows(invoices, search, kNow), (Rows{0, 2}));
    search.text = "acme 11";  // the words of the project and of the number
    EXPECT_EQ(shownInvoiceRows(invoices, search, kNow), (Rows{2}));
}

// The columns the lists do not order themselves (billing states, clients and projects) are
// ordered by what their cells show.
TEST(RowOrderByValues, NumbersDatesDurationsAndTextsOrderAsWhatTheyAre) {
    struct Case {
        const char* what;
        std::vector<Value> values;
        bool descending;
        Rows rows;
    };
    const Case cases[] = {
        {"numbers, none first",
         {Value::number(10), Value::number(9.5), Value(), Value::number(-1)},
         false,
         {2, 3, 1, 0}},
        {"dates", {Value::date(300), Value::date(-5), Value::date(20)}, false, {1, 2, 0}},
        {"durations as durations",
         {Value::text("10:00:00"), Value::text("9:30:00"), Value::text("0:45:5"), Value::text("")},
         false,
         {3, 2, 1, 0}},
        {"texts ignoring case, equals in list order",
         {Value::text("beta"), Value::text("Alpha"), Value::text("alpha"), Value::text("10:00:00")},
         false,
         {3, 1, 2, 0}},
        {"descending is the exact reverse",
         {Value::text("b"), Value::text("a"), Value::text("B")},
         true,
         {2, 0, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Rows rows(k.values.size());
        for (std::uint32_t i = 0; i < rows.size(); ++i) rows[i] = i;
        orderRowsByValues(rows, k.values, k.descending);
        EXPECT_EQ(rows, k.rows);
    }
    // Only the rows given are ordered (a search may have left out others).
    Rows some{2, 0};
    orderRowsByValues(some, {Value::number(3), Value::number(1), Value::number(2)}, false);
    EXPECT_EQ(some, (Rows{2, 0}));
}

}  // namespace
}  // namespace billable
