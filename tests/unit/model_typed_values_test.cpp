// Amounts and times of day as a person types them into the tables: what is read, what is
// refused and why, and where a typed time puts a session's start and end.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/amount_input.h"
#include "model/money.h"
#include "model/time_of_day.h"
#include "platform/clock.h"

namespace billable {
namespace {

struct Locale {
    const char* name;
    const char* decimal;
    const char* group;
};
constexpr Locale kEnglish{"en_US", ".", ","};
constexpr Locale kGerman{"de_DE", ",", "."};
constexpr Locale kC{"C", ".", ","};
constexpr Locale kFrench{"fr_FR", ",", "\u202F"};

struct AmountCase {
    Locale locale;
    const char* typed;
    std::optional<std::int64_t> cents;  // nothing: refused
    const char* reasonHas = "";         // a word the refusal must hold
};

// The decisions on separators, per locale:
// - "12,50" and "12.50" are 12.50 in every locale (one point or comma, one or two digits after).
// - A lone point or comma before three digits ("1,234" in English, "1.234" in German) is the
//   locale's group separator but a decimal separator elsewhere: refused as ambiguous, never
//   guessed. Where it is the decimal separator ("1.234" in English) it is three decimals: refused.
// - Groups are read where nothing else is possible: before the locale's decimal separator
//   ("1,234.50"), two or more of them ("1.234.567"), or a space in a locale that groups with one.
const AmountCase kAmounts[] = {
    {kEnglish, "12.50", 1250},
    {kEnglish, "12,50", 1250},
    {kGerman, "12,50", 1250},
    {kGerman, "12.50", 1250},
    {kC, "12,50", 1250},
    {kC, "12.5", 1250},
    {kGerman, "12,5", 1250},
    {kEnglish, "85", 8500},
    {kEnglish, " 85 ", 8500},
    {kEnglish, "+85", 8500},
    {kEnglish, ".5", 50},
    {kGerman, ",05", 5},
    {kEnglish, "0", 0},
    {kEnglish, "007.10", 710},
    {kEnglish, "1,234", std::nullopt, "could mean 1234 or 1.234"},
    {kC, "1,234", std::nullopt, "could mean"},
    {kGerman, "1.234", std::nullopt, "could mean 1234 or 1,234"},
    {kEnglish, "1.234", std::nullopt, "two decimals"},
    {kGerman, "1,234", std::nullopt, "two decimals"},
    {kEnglish, "1,234.50", 123450},
    {kGerman, "1.234,50", 123450},
    {kGerman, "1.234.567", std::nullopt, "167.772,15"},
    {kEnglish, "12,345.6", 1234560},
    {kFrench, "1 234,50", 123450},
    {kFrench, "1\u202F234,50", 123450},
    {kEnglish, "1 234.50", std::nullopt, "not accepted"},
    {kEnglish, "1.234,50", std::nullopt, "separators"},
    {kGerman, "1,234.50", std::nullopt, "separators"},
    {kEnglish, "12,3456", std::nullopt, "separators"},
    {kEnglish, "1,23,456.00", std::nullopt, "separators"},
    {kEnglish, "12.50.3", std::nullopt, "two decimal separators"},
    {kGerman, "12,50,3", std::nullopt, "two decimal separators"},
    {kEnglish, "12.", std::nullopt, "after the decimal separator"},
    {kEnglish, "12.345", std::nullopt, "two decimals"},
    {kEnglish, "1e12", std::nullopt, "exponent"},
    {kGerman, "1E5", std::nullopt, "exponent"},
    {kEnglish, "abc", std::nullopt, "Letters"},
    {kEnglish, "inf", std::nullopt, "Letters"},
    {kEnglish, "0x10", std::nullopt, "Letters"},
    {kEnglish, "$85", std::nullopt, "\u201C$\u201D"},
    {kEnglish, "85\u20AC", std::nullopt, "\u201C\u20AC\u201D"},
    {kEnglish, "", std::nullopt, "Type an amount"},
    {kEnglish, "  ", std::nullopt, "Type an amount"},
    {kEnglish, "-", std::nullopt, "Type an amount"},
    {kEnglish, "-85", std::nullopt, "negative"},
    {kGerman, "\u221285,50", std::nullopt, "negative"},
    {kEnglish, "85-", std::nullopt, "\u201C-\u201D"},
    {kEnglish, "5000000000", std::nullopt, "167,772.15"},
    {kGerman, "5000000000", std::nullopt, "167.772,15"},
    {kEnglish, "99999999999999999999999", std::nullopt, "167,772.15"},
    {kEnglish, "167772.16", std::nullopt, "167,772.15"},
    {kEnglish, "131072.00", 13107200},
    {kEnglish, "167772.14", 16777214},
    // Between 131,072 and 167,772.15 single precision holds only some of the cents.
    {kEnglish, "150000.01", std::nullopt, "150000.00 and 150000.02"},
    {kGerman, "167772,15", std::nullopt, "167772,14 near it"},
    {kEnglish, "12\xFF", std::nullopt, "Only digits"},
};

TEST(AmountInput, ReadsOrRefusesWithAReason) {
    for (const AmountCase& c : kAmounts) {
        SCOPED_TRACE(std::string(c.locale.name) + " \"" + c.typed + "\"");
        const AmountReading r = readAmount(c.typed, c.locale.decimal, c.locale.group);
        EXPECT_EQ(r.cents, c.cents) << r.refusal;
        EXPECT_EQ(r.ok(), r.refusal.empty());
        if (!c.cents) {
            EXPECT_NE(r.refusal.find(c.reasonHas), std::string::npos) << r.refusal;
        }
    }
}

// Every amount accepted comes back as the same money text from the records' single precision,
// and every cent up to 131,072.00 is accepted.
TEST(AmountInput, WhatIsAcceptedSurvivesSinglePrecision) {
    for (std::int64_t cents = 0; cents <= kLargestAmountCents; cents += 397) {
        const std::string text = std::to_string(cents / 100) + "." +
                                 std::to_string(cents % 100 / 10) + std::to_string(cents % 10);
        const AmountReading r = readAmount(text, ".", ",");
        if (cents <= 13107200) {
            ASSERT_EQ(r.cents, cents) << text << ": " << r.refusal;
        }
        if (r.ok()) {
            ASSERT_EQ(moneyText(static_cast<double>(toSingle(r.amount()))), text) << text;
        }
    }
}

struct TimeCase {
    const char* typed;
    std::optional<TimeOfDay> time;  // nothing: refused
};

const TimeCase kTimes[] = {
    {"9:15", TimeOfDay{9, 15, 0}},
    {"09:15", TimeOfDay{9, 15, 0}},
    {"9:15:30", TimeOfDay{9, 15, 30}},
    {"10:45:00", TimeOfDay{10, 45, 0}},
    {"10.45", TimeOfDay{10, 45, 0}},
    {"10.45.30", TimeOfDay{10, 45, 30}},
    {" 0:00 ", TimeOfDay{0, 0, 0}},
    {"23:59:59", TimeOfDay{23, 59, 59}},
    {"24:00", std::nullopt},
    {"9:60", std::nullopt},
    {"9:15:60", std::nullopt},
    {"9:5", std::nullopt},
    {"9:155", std::nullopt},
    {"109:15", std::nullopt},
    {"915", std::nullopt},
    {"9", std::nullopt},
    {"9:", std::nullopt},
    {":15", std::nullopt},
    {"9:15:30:00", std::nullopt},
    {"10:45.30", std::nullopt},
    {"9:15 pm", std::nullopt},
    {"-9:15", std::nullopt},
    {"12/11/2026 10:45", std::nullopt},
    {"", std::nullopt},
};

TEST(TimeOfDayInput, ReadsExactlyWhatIsTyped) {
    for (const TimeCase& c : kTimes) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        const TimeOfDayReading r = readTimeOfDay(c.typed);
        EXPECT_EQ(r.time, c.time);
        EXPECT_EQ(r.ok(), r.refusal.empty());
        if (!c.time) {
            EXPECT_NE(r.refusal.find("9:15"), std::string::npos) << r.refusal;
        }
    }
}

Date at(int day, int hour, int minute, int second = 0) {
    return dateFromLocalParts({2026, 12, day, hour, minute, second});
}
// A stamp on the fixed day that older files carry, 2001-01-01.
Date onFixedDay(int hour, int minute) {
    return dateFromLocalParts({2001, 1, 1, hour, minute, 0});
}

struct PlacementCase {
    const char* name;
    bool start;  // the start is typed, else the end
    SessionTimes before;
    TimeOfDay typed;
    std::optional<SessionTimes> after;
};

const Date kDay = at(11, 0, 0);

const PlacementCase kPlacements[] = {
    {"start of a new session goes on its date",
     true,
     {kDay, {}, {}},
     {9, 15, 0},
     SessionTimes{kDay, at(11, 9, 15), {}}},
    {"start keeps the day it has",
     true,
     {kDay, at(10, 22, 0), {}},
     {23, 0, 0},
     SessionTimes{kDay, at(10, 23, 0), {}}},
    {"start keeps the fixed day of an older file",
     true,
     {kDay, onFixedDay(9, 0), {}},
     {8, 30, 0},
     SessionTimes{kDay, onFixedDay(8, 30), {}}},
    {"later start leaves an end after it alone",
     true,
     {kDay, at(11, 9, 0), at(11, 17, 0)},
     {10, 0, 0},
     SessionTimes{kDay, at(11, 10, 0), at(11, 17, 0)}},
    {"start past its end puts the end on the next day",
     true,
     {kDay, at(11, 9, 0), at(11, 17, 0)},
     {18, 0, 0},
     SessionTimes{kDay, at(11, 18, 0), at(12, 17, 0)}},
    {"start without a day to go on", true, {{}, {}, {}}, {9, 0, 0}, std::nullopt},
    {"end later in the day goes on the start's day",
     false,
     {kDay, at(11, 9, 0), {}},
     {17, 30, 15},
     SessionTimes{kDay, at(11, 9, 0), at(11, 17, 30, 15)}},
    {"end equal to the start",
     false,
     {kDay, at(11, 9, 0), at(11, 9, 30)},
     {9, 0, 0},
     SessionTimes{kDay, at(11, 9, 0), at(11, 9, 0)}},
    {"end earlier than the start crosses midnight",
     false,
     {kDay, at(11, 22, 0), {}},
     {1, 30, 0},
     SessionTimes{kDay, at(11, 22, 0), at(12, 1, 30)}},
    {"end follows the start's day, not its own",
     false,
     {kDay, at(11, 9, 0), at(14, 10, 0)},
     {10, 0, 0},
     SessionTimes{kDay, at(11, 9, 0), at(11, 10, 0)}},
    {"end on an older file's fixed day",
     false,
     {kDay, onFixedDay(9, 0), {}},
     {12, 0, 0},
     SessionTimes{kDay, onFixedDay(9, 0), onFixedDay(12, 0)}},
    {"end without a start keeps its own day",
     false,
     {kDay, {}, at(12, 8, 0)},
     {9, 0, 0},
     SessionTimes{kDay, {}, at(12, 9, 0)}},
    {"end without a start or an end goes on the date",
     false,
     {kDay, {}, {}},
     {9, 0, 0},
     SessionTimes{kDay, {}, at(11, 9, 0)}},
    {"end without any day", false, {{}, {}, {}}, {9, 0, 0}, std::nullopt},
};

TEST(TimeOfDayInput, PlacesTheStampOnTheSessionsDay) {
    for (const PlacementCase& c : kPlacements) {
        SCOPED_TRACE(c.name);
        const auto after = c.start ? withStartAt(c.before, c.typed) : withEndAt(c.before, c.typed);
        EXPECT_EQ(after, c.after);
        if (after && after->startTime && after->endTime) {
            EXPECT_GE(*after->endTime, *after->startTime);
        }
    }
}

TEST(TimeOfDayInput, CountsCalendarDaysBetweenStamps) {
    EXPECT_EQ(calendarDaysBetween(at(11, 22, 0), at(12, 1, 30)), 1);
    EXPECT_EQ(calendarDaysBetween(at(11, 0, 0), at(11, 23, 59, 59)), 0);
    EXPECT_EQ(calendarDaysBetween(at(11, 9, 0), at(10, 9, 0)), -1);
    EXPECT_EQ(calendarDaysBetween(dateFromLocalParts({2026, 12, 31, 23, 0, 0}),
                                  dateFromLocalParts({2027, 1, 1, 1, 0, 0})),
              1);
}

}  // namespace
}  // namespace billable
