/*
 * Checks that moneyText formats an amount with exactly two decimals the way printf's "%.2f" does:
 * one table of fixed cases with their expected text, then a seeded random sweep compared against
 * snprintf. Further tables pin down how intValue, doubleValue and floatValue read the leading
 * number of a text, and how toSingle narrows to float.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>

#include "model/money.h"

namespace billable {
namespace {

// Each case holds the binary value the literal becomes, so ties and rounding follow that value;
// for example 9007199254740993.0 has no double of its own and is stored as ...992.
TEST(MoneyText, RoundsToTwoDecimalsLikePrintf) {
    struct Case {
        double amount;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.00"},
        {0.125, "0.12"},  // exact tie goes to the even digit
        {0.375, "0.38"},
        {112.916664f, "112.92"},
        {-150.0, "-150.00"},
        {-0.001, "-0.00"},
        {125002.9140625, "125002.91"},
        {1e20, "100000000000000000000.00"},
        {-0.0, "-0.00"},
        {0.005, "0.01"},  // just above the tie in binary
        {0.015, "0.01"},  // just below it
        {4.9406564584124654e-324, "0.00"},
        {72057594037927928.0, "72057594037927928.00"},  // the last double below 2^56
        {72057594037927936.0, "72057594037927936.00"},
        {9007199254740993.0, "9007199254740992.00"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    // Streaming the amount names the failing case, since the loop runs every case even after a
    // failure.
    for (const Case& c : cases) EXPECT_EQ(moneyText(c.amount), c.text) << c.amount;
}

TEST(MoneyText, AgreesWithPrintfInTheCLocale) {
    // The fixed seed makes any failing value come back on every run.
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> cents(-10000000, 10000000);
    std::uniform_real_distribution<double> any(-1e9, 1e9);
    // Drawing every 64-bit pattern and bit-casting it reaches subnormals, infinities and NaNs as
    // well as ordinary doubles.
    std::uniform_int_distribution<std::uint64_t> bits;
    // Each of the 20000 rounds tests six values; i % 140 - 80 runs the ldexp exponents from -80 to
    // 59.
    for (int i = 0; i < 20000; ++i) {
        // Exact halves of a cent, exact eighths, single-precision values, arbitrary doubles and
        // doubles of every magnitude.
        const double values[] = {(cents(random) + 0.5) / 100.0,
                                 cents(random) / 8.0,
                                 static_cast<double>(static_cast<float>(any(random))),
                                 any(random),
                                 std::ldexp(any(random) / 1e9, static_cast<int>(i % 140) - 80),
                                 std::bit_cast<double>(bits(random))};
        for (double v : values) {
            // NaN is skipped, so moneyText's text for it is not checked here.
            if (std::isnan(v)) continue;
            // The largest finite double prints 309 integer digits; with a sign and ".00" that is
            // 313 characters plus the terminator, well under 512.
            char expected[512];
            std::snprintf(expected, sizeof expected, "%1.2f", v);
            // ASSERT stops at the first mismatch instead of reporting thousands of them.
            ASSERT_EQ(moneyText(v), expected) << v;
        }
    }
}

// Whitespace and one sign are skipped and reading stops at the first non-digit, so "2:3" gives 2.
// Out-of-range values clamp, so "99999999999" gives 2147483647.
TEST(IntValue, ReadsLeadingDigitsClampedToInt32) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"42", 42},
        {"  \t\n-7", -7},
        {"+5", 5},
        {"2:3", 2},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {" 12 34", 12},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483648},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483648},
        {"00017", 17},
        {"999999999999999999999999999999", 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(intValue(c.text), c.value) << '"' << c.text << '"';
}

// Besides what is malformed, "nan", "inf", hex and an underflowing exponent all read as 0; only an
// overflowing exponent reaches infinity.
TEST(NumberValue, ReadsTheLeadingDecimalNumber) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"12.5", 12.5}, {"  -3", -3.0},  {"+.5", 0.5},  {"1e2x", 100.0}, {"12.5abc", 12.5},
        {"abc", 0.0},   {"", 0.0},       {".", 0.0},    {"nan", 0.0},    {"inf", 0.0},
        {"0x10", 0.0},  {"1e-400", 0.0}, {"0.5e", 0.5},
    };
    for (const Case& c : cases) EXPECT_EQ(doubleValue(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(doubleValue("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(doubleValue("-0.0001e400"), -std::numeric_limits<double>::infinity());
    // 1e39 is above the largest float, about 3.4e38, so the float reading overflows.
    EXPECT_EQ(floatValue("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(floatValue("12.35"), 12.35f);
}

TEST(ToSingle, RoundsAndOverflowsAsTheHardwareDoes) {
    EXPECT_EQ(toSingle(12.345), 12.345f);
    EXPECT_EQ(toSingle(3.5e38), std::numeric_limits<float>::infinity());
    EXPECT_EQ(toSingle(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(toSingle(std::numeric_limits<float>::max()), std::numeric_limits<float>::max());
    // NaN never compares equal, so this checks the kind of value.
    EXPECT_TRUE(std::isnan(toSingle(std::nan(""))));
}

}  // namespace
}  // namespace billable
