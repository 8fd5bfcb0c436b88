/*
 * Tests the Invoice record: how it works out the total due and grand total in single precision
 * from a rate and a duration text, the money texts (the S-prefixed mirrors) that follow each
 * amount, its defaults, its archive layout and its access by key. The fixture fixes the clock at
 * kNow and the time zone at UTC, so dates normalised to a day can be predicted with plain floor
 * arithmetic. `roundTrip` archives one invoice as the only record of an "invoices" list and keeps
 * the bytes, so a test can parse the raw archive after reading the record back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "format/keyed_archive.h"
#include "format/plist.h"
#include "model/invoice.h"
#include "storage/day_normaliser.h"
#include "storage/settings.h"
#include "support/manual_clock.h"
#include "support/record_setup.h"
#include "support/test_support.h"

namespace billable {
namespace {

// 2024-05-17 15:20:00 UTC.
constexpr Date kNow = 737652000.0;
// Seconds per day. `floor(kNow / kDay) * kDay` gives midnight of kNow's day: 737652000 / 86400 =
// 8537.64, and 8537 × 86400 = 737596800, which is 15:20 earlier.
constexpr Date kDay = 86400.0;

class InvoiceTest : public ::testing::Test, protected test::RecordSetUp {
protected:
    InvoiceTest() : RecordSetUp(kNow) {}
    // `tzset` rereads TZ after `setenv`, so later local-time conversions use UTC.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    // A null pointer gives an absent total time rather than an empty text.
    InvoicePtr withTime(const char* totalTime) {
        auto inv = Invoice::create(ctx);
        inv->setTotalTime(totalTime ? OptText(totalTime) : std::nullopt);
        return inv;
    }

    // Archives `inv` as the only record of a list and reads it back.
    InvoicePtr roundTrip(const Invoice& inv) {
        KeyedArchiver archiver;
        archiver.beginRecord(Invoice::kClassName);
        inv.encodeWithCoder(archiver);
        archiver.endRecord();
        bytes = archiver.finish("invoices");
        return readBack(bytes);
    }

    // Uses EXPECT rather than ASSERT, so the record is still decoded even when the list count or
    // class name differs.
    InvoicePtr readBack(const std::string& archive) {
        KeyedUnarchiver coder(archive);
        EXPECT_EQ(coder.openRootList("invoices"), std::optional<std::size_t>(1));
        EXPECT_EQ(coder.beginRecord(0), Invoice::kClassName);
        return Invoice::initWithCoder(coder, ctx);
    }

    std::string bytes;
};

// `totalDue` and `grandTotal` are the expected money texts; `materials` and `deposit` are floats,
// as the setters take them.
struct ArithmeticCase {
    const char* name;
    double rate;
    const char* totalTime;
    float materials;
    float deposit;
    const char* totalDue;
    const char* grandTotal;
};

class InvoiceArithmetic : public InvoiceTest,
                          public ::testing::WithParamInterface<ArithmeticCase> {};

// Materials and deposit are set before the rate, so the total worked out when the rate is set
// already includes them.
TEST_P(InvoiceArithmetic, ComputesInSinglePrecisionSteps) {
    const ArithmeticCase& c = GetParam();
    auto inv = withTime(c.totalTime);
    inv->setMaterialsTotal(c.materials);
    inv->setInvoiceDeposit(c.deposit);
    inv->setInvoiceRate(c.rate);
    EXPECT_EQ(inv->StotalDue(), OptText(c.totalDue));
    EXPECT_EQ(inv->SgrandTotal(), OptText(c.grandTotal));
    // The grand total is checked in the same float order: (total due + materials) − deposit.
    const float expectedGrand = (inv->totalDue() + c.materials) - c.deposit;
    EXPECT_EQ(inv->grandTotal(), expectedGrand);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, InvoiceArithmetic,
    ::testing::Values(
        ArithmeticCase{"LargeHours", 25, "5000:7:0", 0, 0, "125002.91", "125002.91"},
        ArithmeticCase{"OneSecondOverHalfAMillion", 25, "20000:0:1", 0, 0, "500000.00",
                       "500000.00"},
        ArithmeticCase{"FractionalMinutes", 50, "2:15:30", 0, 0, "112.92", "112.92"},
        ArithmeticCase{"MaterialsAndDeposit", 50, "2:15:30", 20.5f, 50, "112.92", "83.42"},
        ArithmeticCase{"HourAndAHalf", 60, "1:30:0", 0, 0, "90.00", "90.00"},
        // The hours step rounds 33.33 up to 33.330002 in single precision, so the half hour
        // brings the total to 49.995003 (50.00); without that rounding, 49.994999 (49.99).
        ArithmeticCase{"FractionalRate", 33.33, "1:30:0", 0, 0, "50.00", "50.00"},
        ArithmeticCase{"OneSecond", 35, "1:0:1", 0, 0, "35.01", "35.01"},
        ArithmeticCase{"NegativeParts", 100, "-1:-30:0", 0, 0, "-150.00", "-150.00"},
        ArithmeticCase{"NoTime", 40, "0:0:0", 0, 0, "0.00", "0.00"},
        ArithmeticCase{"ExtraColonsAreMinutes", 3600, "1:2:3:4", 0, 0, "3724.00", "3724.00"},
        ArithmeticCase{"UncomputedProjectTotal", 50, "0", 0, 0, "0.00", "0.00"},
        ArithmeticCase{"OneColonOnly", 50, "5:30", 1, 0, "0.00", "1.00"},
        ArithmeticCase{"AbsentDuration", 50, nullptr, 0, 10, "0.00", "-10.00"},
        ArithmeticCase{"SpacesAndSigns", 60, " 1: +2 :x", 0, 0, "62.00", "62.00"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// The exact float values behind the texts. `computeTotalDue` is called after setting materials and
// deposit because those setters do not update the grand total.
TEST_F(InvoiceTest, ExactSinglePrecisionResults) {
    auto inv = withTime("2:15:30");
    inv->setInvoiceRate(50);
    EXPECT_EQ(inv->totalDue(), 112.916664f);
    inv->setMaterialsTotal(20.5f);
    inv->setInvoiceDeposit(50);
    inv->computeTotalDue();
    EXPECT_EQ(inv->grandTotal(), 83.416656f);

    auto big = withTime("5000:7:0");
    big->setInvoiceRate(25);
    EXPECT_EQ(big->totalDue(), 125002.9140625f);  // not 125002.92: each step is rounded to float
}

// A new invoice is dated at midnight of kNow's day. Materials and deposit start as 0 with "0.00"
// texts, while total due, rate and grand total have no text until a rate is set.
TEST_F(InvoiceTest, NewInvoiceDefaults) {
    auto inv = Invoice::create(ctx);
    EXPECT_EQ(inv->invoiceDate(), OptDate(std::floor(kNow / kDay) * kDay));
    EXPECT_EQ(inv->invoiceMaterials(), OptText("None"));
    EXPECT_EQ(inv->checkNumber(), OptText("-"));
    EXPECT_EQ(inv->invoiceTerms(), OptText("Net 15"));
    EXPECT_EQ(inv->materialsTotal(), 0.0f);
    EXPECT_EQ(inv->invoiceDeposit(), 0.0f);
    EXPECT_EQ(inv->SmaterialsTotal(), OptText("0.00"));
    EXPECT_EQ(inv->SinvoiceDeposit(), OptText("0.00"));
    EXPECT_FALSE(inv->StotalDue());
    EXPECT_FALSE(inv->SinvoiceRate());
    EXPECT_FALSE(inv->SgrandTotal());
    for (const OptText& absent :
         {inv->invoiceNumber(), inv->projectName(), inv->clientName(), inv->totalTime(),
          inv->projectID(), inv->clientID(), inv->approvalName(), inv->invoiceNotes()}) {
        EXPECT_FALSE(absent);
    }
    EXPECT_FALSE(inv->startDate());
    EXPECT_FALSE(inv->endDate());
}

// Materials and deposit update their own texts at once, but the grand total stays at 10 until the
// next `computeTotalDue`, which gives 10 + 12.5 − 2 = 20.50.
TEST_F(InvoiceTest, MaterialsAndDepositWaitForTheNextTotal) {
    auto inv = withTime("1:0:0");
    inv->setInvoiceRate(10);
    ASSERT_EQ(inv->SgrandTotal(), OptText("10.00"));
    inv->setMaterialsTotal(12.5f);
    inv->setInvoiceDeposit(2);
    EXPECT_EQ(inv->SmaterialsTotal(), OptText("12.50"));
    EXPECT_EQ(inv->SinvoiceDeposit(), OptText("2.00"));
    EXPECT_EQ(inv->grandTotal(), 10.0f);
    EXPECT_EQ(inv->SgrandTotal(), OptText("10.00"));
    inv->computeTotalDue();
    EXPECT_EQ(inv->SgrandTotal(), OptText("20.50"));
}

TEST_F(InvoiceTest, MinusZeroIsStoredOverZero) {
    // -0 equals 0 as a number, but its money text differs: it must be stored, not skipped as
    // an unchanged value.
    auto inv = withTime("1:0:0");
    ASSERT_EQ(inv->SmaterialsTotal(), OptText("0.00"));
    inv->setMaterialsTotal(-0.0f);
    EXPECT_TRUE(std::signbit(inv->materialsTotal()));  // the file's text comes from the number
    EXPECT_EQ(inv->SmaterialsTotal(), OptText("-0.00"));
    inv->setInvoiceDeposit(-0.0f);
    EXPECT_EQ(inv->SinvoiceDeposit(), OptText("-0.00"));
}

// Setting a mirror text changes only that text; the numbers it normally follows stay put.
TEST_F(InvoiceTest, MirrorSettersLeaveTheNumbersAlone) {
    auto inv = withTime("1:0:0");
    inv->setInvoiceRate(10);
    inv->setStotalDue("7.00");
    inv->setSinvoiceRate("x");
    EXPECT_EQ(inv->totalDue(), 10.0f);
    EXPECT_EQ(inv->invoiceRate(), 10.0);
}

// In memory the rate stays exactly 12.345, so 2 h gives 24.69 while the text shows "12.35".
TEST_F(InvoiceTest, RateComesBackAsTheSingleValueOfItsText) {
    auto inv = withTime("2:0:0");
    inv->setInvoiceRate(12.345);
    EXPECT_EQ(inv->invoiceRate(), 12.345);
    EXPECT_EQ(inv->SinvoiceRate(), OptText("12.35"));
    EXPECT_EQ(inv->totalDue(), 24.69f);

    auto back = roundTrip(*inv);
    // After archiving, the rate is read from its text through a float, so it comes back as 12.35f
    // widened to double, and the total becomes 24.70.
    EXPECT_EQ(back->invoiceRate(), static_cast<double>(12.35f));
    EXPECT_EQ(back->totalDue(), static_cast<float>(static_cast<double>(12.35f) * 2));
    EXPECT_EQ(back->StotalDue(), OptText("24.70"));
    EXPECT_EQ(back->SinvoiceRate(), OptText("12.35"));
}

// The archive must list the keys in this fixed order, with the last four amounts stored as money
// texts. A rate of 30.004 over 1 h is written as "30.00" for both total due and rate.
TEST_F(InvoiceTest, ArchivesKeysInOrderWithAmountsAsMoneyTexts) {
    auto inv = withTime("1:0:0");
    inv->setInvoiceNumber("1001");
    inv->setProjectName("Fassade");
    inv->setClientName("Müller & Söhne");
    inv->setStartDate(kNow - 3 * kDay);
    inv->setEndDate(kNow);
    inv->setProjectID("77");
    inv->setClientID("55");
    inv->setApprovalName("-");
    inv->setInvoiceNotes("line one\nline two");
    inv->setMaterialsTotal(20.5f);
    inv->setInvoiceDeposit(5);
    inv->setInvoiceRate(30.004);

    auto back = roundTrip(*inv);
    const PlistValue root = parsePropertyList(bytes);
    const auto& objects = root.find("$objects")->asArray();
    std::vector<std::string> keys;
    std::vector<std::string> amounts;
    for (const PlistValue& object : objects) {
        const PlistValue* cls = object.find("$class");
        if (!cls) continue;
        // A record's "$class" is a UID index into "$objects", where the class dictionary holds
        // "$classname"; only objects of the Invoice class are collected.
        const PlistValue* name = objects.at(cls->asUid()).find("$classname");
        if (!name || name->asString() != Invoice::kClassName) continue;
        for (const auto& [key, value] : object.asDictionary()) {
            if (key == "$class") continue;
            keys.push_back(key);
            // The size check runs after the push, so keys from the fifteenth one on
            // (materialsTotal, invoiceDeposit, totalDue, invoiceRate) have their values collected;
            // each value is a UID into "$objects".
            if (keys.size() > 14) amounts.push_back(objects.at(value.asUid()).asString());
        }
    }
    const std::vector<std::string> expected = {
        "invoiceNumber",  "projectName",  "clientName",   "startDate",        "endDate",
        "invoiceDate",    "totalTime",    "projectID",    "clientID",         "checkNumber",
        "approvalName",   "invoiceTerms", "invoiceNotes", "invoiceMaterials", "materialsTotal",
        "invoiceDeposit", "totalDue",     "invoiceRate"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(amounts, (std::vector<std::string>{"20.50", "5.00", "30.00", "30.00"}));

    // Keys derived from the rate are left out of this loop because the rate comes back as 30.0
    // rather than 30.004. The grand total still matches: 30.004 + 20.5 − 5 and 30 + 20.5 − 5 both
    // show as "45.50".
    for (const char* key :
         {"invoiceNumber", "projectName", "clientName", "startDate", "endDate", "invoiceDate",
          "totalTime", "projectID", "clientID", "checkNumber", "approvalName", "invoiceTerms",
          "invoiceNotes", "invoiceMaterials", "materialsTotal", "SmaterialsTotal", "invoiceDeposit",
          "SinvoiceDeposit", "SgrandTotal"}) {
        EXPECT_EQ(back->valueForKey(key), inv->valueForKey(key)) << key;
    }
    EXPECT_EQ(back->invoiceRate(), 30.0);
}

// With a rate present, the stored "999.00" is discarded and the total is worked out again: 1 h ×
// 10 = 10.
TEST_F(InvoiceTest, StoredTotalDueIsRecomputedFromTheRate) {
    KeyedArchiver archiver;
    archiver.beginRecord(Invoice::kClassName);
    archiver.encodeString("totalTime", "1:0:0");
    archiver.encodeString("totalDue", "999.00");
    archiver.encodeString("invoiceRate", "10.00");
    archiver.endRecord();
    auto inv = readBack(archiver.finish("invoices"));
    EXPECT_EQ(inv->totalDue(), 10.0f);
    EXPECT_EQ(inv->StotalDue(), OptText("10.00"));
    EXPECT_EQ(inv->SgrandTotal(), OptText("10.00"));
}

// Decoding starts from no defaults, unlike `create`: keys the archive lacks stay absent, and their
// numbers stay 0.
TEST_F(InvoiceTest, MissingKeysStayAbsentOrZero) {
    KeyedArchiver archiver;
    archiver.beginRecord(Invoice::kClassName);
    archiver.encodeString("invoiceNumber", "7");
    archiver.encodeString("totalDue", "12.00");
    archiver.endRecord();
    auto inv = readBack(archiver.finish("invoices"));
    EXPECT_EQ(inv->invoiceNumber(), OptText("7"));
    EXPECT_FALSE(inv->invoiceDate());
    EXPECT_FALSE(inv->checkNumber());
    EXPECT_FALSE(inv->invoiceTerms());
    EXPECT_FALSE(inv->invoiceMaterials());
    EXPECT_EQ(inv->materialsTotal(), 0.0f);
    EXPECT_FALSE(inv->SmaterialsTotal());
    EXPECT_FALSE(inv->SinvoiceDeposit());
    EXPECT_FALSE(inv->SinvoiceRate());
    // Without a rate the stored total due stands.
    EXPECT_EQ(inv->totalDue(), 12.0f);
    EXPECT_EQ(inv->SgrandTotal(), OptText("12.00"));

    // An empty record gives zero numbers and leaves every money text absent.
    KeyedArchiver empty;
    empty.beginRecord(Invoice::kClassName);
    empty.endRecord();
    auto bare = readBack(empty.finish("invoices"));
    EXPECT_EQ(bare->totalDue(), 0.0f);
    EXPECT_EQ(bare->grandTotal(), 0.0f);
    for (const OptText& mirror : {bare->SmaterialsTotal(), bare->SinvoiceDeposit(),
                                  bare->StotalDue(), bare->SinvoiceRate(), bare->SgrandTotal()}) {
        EXPECT_FALSE(mirror);
    }
}

// Values set by key go through the same setters as direct calls, so "12.5" as the rate over 2 h
// gives a total due of 25.
TEST_F(InvoiceTest, NumbersWrittenByKeyGoThroughTheirSetters) {
    auto inv = withTime("2:0:0");
    inv->setValueForKey("invoiceRate", Value::text("12.5"));
    EXPECT_EQ(inv->invoiceRate(), 12.5);
    EXPECT_EQ(inv->StotalDue(), OptText("25.00"));
    EXPECT_EQ(inv->SinvoiceRate(), OptText("12.50"));

    inv->setValueForKey("invoiceRate", Value::number(30));
    EXPECT_EQ(inv->valueForKey("totalDue"), Value::number(60));

    // The leading space and the trailing " EUR" are tolerated, and 20.5 is kept.
    inv->setValueForKey("materialsTotal", Value::text(" 20.5 EUR"));
    EXPECT_EQ(inv->SmaterialsTotal(), OptText("20.50"));
    inv->setValueForKey("invoiceDeposit", Value::number(0.1));
    EXPECT_EQ(inv->invoiceDeposit(), 0.1f);

    // The grand total cannot be set by key; it keeps the computed 60 + 20.5 − 0.1 = 80.4.
    inv->setValueForKey("grandTotal", Value::number(1e6));
    EXPECT_EQ(inv->valueForKey("grandTotal"), Value::number(inv->grandTotal()));
    EXPECT_EQ(inv->SgrandTotal(), OptText("80.40"));

    // A text that does not parse sets the rate to 0, which brings the total due down to 0 as well.
    inv->setValueForKey("invoiceRate", Value::text("abc"));
    EXPECT_EQ(inv->invoiceRate(), 0.0);
    EXPECT_EQ(inv->StotalDue(), OptText("0.00"));

    // 1e39 is beyond the float range, so the grand total becomes infinity and its text "inf".
    inv->setValueForKey("totalDue", Value::text("1e39"));  // absurd, yet no crash
    EXPECT_EQ(inv->SgrandTotal(), OptText("inf"));
}

// Dates set by key are normalised to their day: kNow + 12 h is 03:20 on the next day, so it
// becomes kToday + kDay. An empty Value clears the date.
TEST_F(InvoiceTest, TextsAndDatesByKeyAndUnknownKeys) {
    auto inv = Invoice::create(ctx);
    inv->setValueForKey("invoiceNotes", Value::text("notes"));
    EXPECT_EQ(inv->valueForKey("invoiceNotes"), Value::text("notes"));
    inv->setValueForKey("SinvoiceRate", Value::text("9.99"));
    EXPECT_EQ(inv->SinvoiceRate(), OptText("9.99"));
    inv->setValueForKey("startDate", Value::date(kNow + 0.5 * kDay));
    EXPECT_EQ(inv->startDate(), OptDate(std::floor(kNow / kDay) * kDay + kDay));
    inv->setValueForKey("startDate", Value());
    EXPECT_FALSE(inv->startDate());

    // Reading and writing an unknown key each log one line starting with "Invoice: ", and nothing
    // else is logged.
    log.clear();
    EXPECT_TRUE(inv->valueForKey("noSuchKey").isNone());
    inv->setValueForKey("noSuchKey", Value::text("x"));
    EXPECT_EQ(log.countPrefix("Invoice: "), 2);
    EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace
}  // namespace billable
