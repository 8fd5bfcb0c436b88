#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "storage/day_normaliser.h"
#include "storage/settings.h"
#include "support/manual_clock.h"
#include "unit/test_support.h"

namespace billable {
namespace {

// 2024-05-17 15:20:00 UTC.
constexpr Date kNow = 737652000.0;

Date fromUnix(qint64 unix) {
    return static_cast<double>(unix) - kUnixToReferenceDate;
}

// An instant given as local time in `zone`, worked out by Qt's own time-zone code.
Date localMoment(const char* zone, int y, int m, int d, int hh, int mm, int ss = 0) {
    const QDateTime t(QDate(y, m, d), QTime(hh, mm, ss), QTimeZone(zone));
    return fromUnix(t.toSecsSinceEpoch());
}

// The local calendar date of `date`, worked out independently by Qt.
QDate qtLocalDate(const QTimeZone& tz, Date date) {
    const auto unix = static_cast<qint64>(std::floor(date + kUnixToReferenceDate));
    return QDateTime::fromSecsSinceEpoch(unix, tz).date();
}

// The day's first moment computed plainly, without any cache.
Date plainDayStart(Date date) {
    const LocalTimeParts p = localTimeParts(date);
    return dateFromLocalParts({p.year, p.month, p.day, 0, 0, 0});
}

// A folder of its own for the running test, so tests may run side by side.
std::string folderForThisTest(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix + "_" + info->test_suite_name() + "_" + info->name();
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return test::makeTempDir(name);
}

class DayNormaliserTest : public ::testing::Test {
protected:
    void SetUp() override { useZone("UTC"); }
    void TearDown() override { useZone("UTC"); }

    static void useZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

    void writeSetting(const char* value) {
        test::writeFile(settings.path(),
                        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<plist version=\"1.0\"><dict><key>dateFormat</key><string>") +
                            value + "</string></dict></plist>\n");
    }

    std::string dir = folderForThisTest("storage_day_normaliser");
    MemoryLog log;
    SettingsFile settings{dir + "/hvSettings.plist", log};
    ManualClock clock{kNow};
    DayNormaliser days{settings, clock, log};
};

TEST_F(DayNormaliserTest, LateEveningKeepsItsDayUnderBothSettingsInTwoZones) {
    for (const char* zone : {"Europe/Berlin", "America/Los_Angeles"}) {
        useZone(zone);
        for (const char* setting : {"1", "0"}) {
            writeSetting(setting);
            log.clear();
            const Date evening = localMoment(zone, 2007, 3, 15, 23, 30);
            EXPECT_EQ(days.normalise(evening), OptDate(localMoment(zone, 2007, 3, 15, 0, 0)))
                << zone << " setting " << setting;
            EXPECT_EQ(log.lines(),
                      std::vector<std::string>{std::string("date format is = ") + setting});
        }
    }
}

TEST_F(DayNormaliserTest, AbsentStaysAbsentAndStillReadsTheSetting) {
    writeSetting("1");
    EXPECT_EQ(days.normalise(std::nullopt), std::nullopt);
    days.normalise(kNow);
    days.normalise(kNow);
    EXPECT_EQ(log.count("date format is = 1"), 3);
}

TEST_F(DayNormaliserTest, DaylightSavingChangesInBerlin) {
    useZone("Europe/Berlin");
    // 28 March 2021 has 23 hours, 31 October 2021 has 25.
    const Date springStart = localMoment("Europe/Berlin", 2021, 3, 28, 0, 0);
    EXPECT_EQ(springStart, fromUnix(1616886000));  // 2021-03-27 23:00 UTC
    for (Date d : {springStart, springStart + 3600 * 1.5, springStart + 2 * 3600,
                   springStart + 23 * 3600 - 1}) {
        EXPECT_EQ(days.normalise(d), OptDate(springStart)) << d - springStart;
    }
    EXPECT_EQ(days.normalise(springStart + 23 * 3600), OptDate(springStart + 23 * 3600));

    const Date autumnStart = localMoment("Europe/Berlin", 2021, 10, 31, 0, 0);
    for (Date d :
         {autumnStart + 2.5 * 3600, autumnStart + 3.5 * 3600, autumnStart + 25 * 3600 - 1}) {
        EXPECT_EQ(days.normalise(d), OptDate(autumnStart)) << d - autumnStart;
    }
    EXPECT_EQ(days.normalise(autumnStart + 25 * 3600), OptDate(autumnStart + 25 * 3600));
}

TEST_F(DayNormaliserTest, DayWithoutMidnightStartsAtItsFirstMoment) {
    useZone("America/Sao_Paulo");
    // On 4 November 2018 the clocks went from 00:00 straight to 01:00 (-02), i.e. 03:00 UTC.
    const Date firstMoment = fromUnix(1541300400);
    const Date noon = localMoment("America/Sao_Paulo", 2018, 11, 4, 12, 0);
    EXPECT_EQ(days.normalise(noon), OptDate(firstMoment));
    EXPECT_EQ(days.normalise(firstMoment), OptDate(firstMoment));
    // The last second before belongs to 3 November.
    EXPECT_EQ(days.normalise(firstMoment - 1),
              OptDate(localMoment("America/Sao_Paulo", 2018, 11, 3, 0, 0)));
    // On 17 February 2018 the hour from 23:00 happened twice: both belong to the 17th.
    const Date secondEvening = fromUnix(1518919200 + 1800);  // 23:30 -03, after the change
    EXPECT_EQ(days.normalise(secondEvening),
              OptDate(localMoment("America/Sao_Paulo", 2018, 2, 17, 0, 0)));
}

// Moments around every offset change of a few zones, visited in shuffled order so the cache is
// entered from every side, give exactly the uncached result, and Qt's own time-zone code agrees
// that it is the first moment of the moment's local date.
TEST_F(DayNormaliserTest, CachedDaysEqualThePlainComputationAroundEveryChange) {
    std::mt19937 random(20240517);
    for (const char* zone :
         {"Europe/Berlin", "America/Sao_Paulo", "Pacific/Apia", "Australia/Lord_Howe",
          "America/St_Johns", "America/Havana", "Asia/Kolkata"}) {
        useZone(zone);
        const QTimeZone tz(zone);
        ASSERT_TRUE(tz.isValid()) << zone;
        std::vector<Date> samples;
        const QDateTime from(QDate(2005, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime to(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        for (const auto& transition : tz.transitions(from, to)) {
            const Date at = fromUnix(transition.atUtc.toSecsSinceEpoch());
            for (double offset :
                 {-86400.0, -3600.0, -1.0, -0.5, 0.0, 0.5, 1.0, 3600.0, 7200.0, 86399.0}) {
                samples.push_back(at + offset);
            }
        }
        std::uniform_real_distribution<double> anywhere(fromUnix(from.toSecsSinceEpoch()),
                                                        fromUnix(to.toSecsSinceEpoch()));
        for (int i = 0; i < 2000; ++i) samples.push_back(anywhere(random));
        std::shuffle(samples.begin(), samples.end(), random);
        for (Date d : samples) {
            const OptDate got = days.normalise(d);
            ASSERT_TRUE(got);
            const std::string at =
                QDateTime::fromSecsSinceEpoch(static_cast<qint64>(d + kUnixToReferenceDate), tz)
                    .toString(Qt::ISODate)
                    .toStdString();
            ASSERT_EQ(*got, plainDayStart(d)) << zone << " at " << at;
            // The result is the first moment of the same local date.
            ASSERT_EQ(qtLocalDate(tz, *got), qtLocalDate(tz, d)) << zone << " at " << at;
            ASSERT_NE(qtLocalDate(tz, *got - 1), qtLocalDate(tz, d)) << zone << " at " << at;
        }
    }
}

TEST_F(DayNormaliserTest, ChangingTheZoneDropsTheCachedDays) {
    const Date d = fromUnix(1700000000);  // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(days.normalise(d), OptDate(fromUnix(1699920000)));
    useZone("Asia/Tokyo");
    EXPECT_EQ(days.normalise(d), OptDate(localMoment("Asia/Tokyo", 2023, 11, 15, 0, 0)));
}

// A batch (one data file being read) looks at the time zone when it begins; the first date
// after it sees any change.
TEST_F(DayNormaliserTest, ABatchLooksAtTheZoneOnce) {
    const Date d = fromUnix(1700000000);  // 2023-11-14 22:13:20 UTC
    const OptDate utcDay = OptDate(fromUnix(1699920000));
    const OptDate tokyoDay = OptDate(localMoment("Asia/Tokyo", 2023, 11, 15, 0, 0));
    days.beginBatch();
    EXPECT_EQ(days.normalise(d), utcDay);
    useZone("Asia/Tokyo");
    EXPECT_EQ(days.normalise(d), utcDay);
    days.endBatch();
    EXPECT_EQ(days.normalise(d), tokyoDay);
    days.beginBatch();
    EXPECT_EQ(days.normalise(d), tokyoDay);
    days.endBatch();
}

// The year is kept whole: a project ending in 2050 does not come back in 1950, nor a date of 1999
// in 2099, whatever today's year.
TEST_F(DayNormaliserTest, EveryYearComesBackAsItself) {
    for (const Date today :
         {localMoment("UTC", 2024, 3, 1, 12, 0), localMoment("UTC", 2090, 1, 1, 12, 0)}) {
        clock.set(today);
        for (const int year : {1, 99, 1900, 1944, 1950, 1999, 2000, 2007, 2043, 2044, 2046, 2050,
                               2099, 2100, 2107, 9999}) {
            const OptDate got = days.normalise(localMoment("UTC", year, 6, 15, 13, 0));
            EXPECT_EQ(got, OptDate(localMoment("UTC", year, 6, 15, 0, 0))) << year;
        }
    }
    for (int year = 1990; year <= 2110; ++year) {
        const Date d = localMoment("UTC", year, 12, 31, 23, 59, 59);
        EXPECT_EQ(days.normalise(d), OptDate(localMoment("UTC", year, 12, 31, 0, 0))) << year;
    }
}

TEST_F(DayNormaliserTest, UnusableDatesAreStoredUnchangedWithALogLine) {
    const double inf = std::numeric_limits<double>::infinity();
    for (Date d : {inf, -inf, 1e300, -1e300, 3e11, -7e10}) {
        log.clear();
        EXPECT_EQ(days.normalise(d), OptDate(d));
        EXPECT_EQ(log.countPrefix("main: Caught "), 1) << d;
        EXPECT_EQ(log.countPrefix("date format is = "), 1);
    }
    const OptDate nan = days.normalise(std::nan(""));
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
}

}  // namespace
}  // namespace billable
