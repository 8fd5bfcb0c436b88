// The bytes of saved data files, compared with files saved by an earlier build: a change in the
// way records are archived must not change a single byte of what users have on disk.
//
// BILLABLE_WRITE_SAVED_FIXTURES=1 writes the fixtures anew instead of comparing (only when the
// file format is meant to change).

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/client.h"
#include "model/invoice.h"
#include "model/profile.h"
#include "model/project.h"
#include "model/session.h"
#include "storage/data_files.h"
#include "storage/day_normaliser.h"
#include "storage/settings.h"
#include "support/manual_clock.h"
#include "support/record_setup.h"
#include "support/test_support.h"

namespace billable {
namespace {

// 2025-03-04 09:15:00 UTC.
constexpr Date kNow = 762772500.0;
constexpr Date kDay = 86400.0;

// Each kind's fixture has the same name as its data file (dataFileName(kind)), so the folder holds
// one file per kind, just as a data folder would.
const std::string kFixtures = std::string(BILLABLE_FIXTURES_DIR) + "/saved";

// Only the exact text "1" switches to writing. Unset, empty, "0" or "true" all mean the saved
// bytes are compared with the fixtures.
bool writingFixtures() {
    const char* flag = std::getenv("BILLABLE_WRITE_SAVED_FIXTURES");
    return flag && std::string(flag) == "1";
}

// Texts that exercise the archive's forms: ASCII, UTF-16 (accents, CJK, an emoji), the empty
// text and texts repeated across records.
const char* const kWords[] = {"Acme",
                              "Zoë Café",
                              "東京",
                              "",
                              "Ünïcødé ☕",
                              "Widget 🚀",
                              "Nord",
                              "Süd",
                              "a",
                              "ab",
                              "Ordinary words of a note"};
// The number of words. word() takes any index modulo this count, so callers may pass any size_t.
constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Wraps around the table. With 11 words, word(12) gives kWords[1] and word(14) gives kWords[3].
std::string word(std::size_t i) {
    return kWords[i % kWordCount];
}

// An optional text that is absent every `every`-th time.
OptText sometimes(std::size_t i, std::size_t every) {
    // The word index is spread with i * 7 + 3, so neighbouring records get different texts. For
    // sometimes(4, 3), 4 % 3 is 1, not 2, so it gives word(31), which is kWords[9], "a". For i = 2
    // or 5 it gives no text.
    if (i % every == every - 1) return std::nullopt;
    return word(i * 7 + 3);
}

// The builders below must stay deterministic: any change to a value they set changes the encoded
// bytes and breaks the comparison with the fixtures. RecordSetUp, built at kNow, provides the ctx
// every create() call uses.
class SavedFilesTest : public ::testing::Test, protected test::RecordSetUp {
protected:
    SavedFilesTest() : RecordSetUp(kNow) {}
    // Pins the process time zone to UTC before each test, so anything that depends on local time
    // gives the same result on every machine.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    ClientList clients() {
        ClientList list;
        // Six clients. The contact name is absent for i = 2 and 5, and the state is set only for
        // odd i. IDs step by 37, so i = 3 gives "1111".
        for (std::size_t i = 0; i < 6; ++i) {
            auto c = Client::create(ctx);
            c->setCompanyName(word(i) + " Ltd");
            c->setContactName(sometimes(i, 3));
            c->setStreet(std::to_string(10 + i) + " " + word(i + 1));
            c->setState(i % 2 ? OptText("CA") : OptText());
            c->setClientID(std::to_string(1000 + i * 37));
            list.push_back(c);
        }
        return list;
    }

    ProjectList projects() {
        ProjectList list;
        for (std::size_t i = 0; i < 5; ++i) {
            auto p = Project::create(ctx);
            p->setProjectName("Project " + word(i + 2));
            p->setClientName(word(i) + " Ltd");
            // Start dates go back 40, 43, 46, 49 and 52 days. Only i = 2 has no end date.
            p->setStartDate(kNow - kDay * static_cast<double>(40 + i * 3));
            p->setEndDate(i == 2 ? OptDate() : OptDate(kNow + kDay * static_cast<double>(i)));
            // For example, i = 3 gives "3:03:30".
            p->setTotalTime(std::to_string(i) + ":0" + std::to_string(i) + ":30");
            // Project IDs 2000, 2011, 2022 and so on are the values that sessions() points back to
            // through setProjectIDref.
            p->setProjectID(std::to_string(2000 + i * 11));
            p->setClientID(std::to_string(1000 + i * 37));
            list.push_back(p);
        }
        return list;
    }

    // Enough sessions that object references and offsets take more than one byte.
    SessionList sessions() {
        SessionList list;
        // 400 records, so the archive needs object references and offsets wider than one byte.
        for (std::size_t i = 0; i < 400; ++i) {
            auto s = Session::create(ctx);
            s->setProjectName("Project " + word(i % 5 + 2));
            s->setClientName(word(i % 5) + " Ltd");
            s->setSessionDate(kNow - kDay * static_cast<double>(i % 90));
            // The start time is absent when i is a multiple of 9, and the end time when i is a
            // multiple of 4, so i = 0 has neither. The added 0.25 gives a start time with a
            // fraction of a second.
            if (i % 9 != 0) s->setStartTime(kNow - 3600.0 * static_cast<double>(i) + 0.25);
            if (i % 4 != 0) s->setEndTime(kNow - 3600.0 * static_cast<double>(i) + 1800.0);
            // When i is a multiple of 3, the notes are two words joined by a space. Otherwise
            // sometimes(i, 5) is used, which leaves the notes absent when i % 5 is 4.
            s->setTxtNotes(i % 3 ? sometimes(i, 5) : OptText(word(i) + " " + word(i + 1)));
            s->setProjectIDref(std::to_string(2000 + (i % 5) * 11));
            s->setSessionID(std::to_string(500000 + i * 13));
            list.push_back(s);
        }
        return list;
    }

    InvoiceList invoices() {
        InvoiceList list;
        for (std::size_t i = 0; i < 4; ++i) {
            auto inv = Invoice::create(ctx);
            inv->setInvoiceNumber(std::to_string(i + 1));
            inv->setProjectName("Project " + word(i + 2));
            inv->setClientName(word(i) + " Ltd");
            inv->setStartDate(kNow - kDay * 30.0);
            // Only the second invoice (i = 1) has no end date.
            inv->setEndDate(i == 1 ? OptDate() : OptDate(kNow));
            // For example, i = 2 gives "5:42:12".
            inv->setTotalTime(std::to_string(3 + i) + ":4" + std::to_string(i) + ":1" +
                              std::to_string(i));
            inv->setProjectID(std::to_string(2000 + i * 11));
            inv->setClientID(std::to_string(1000 + i * 37));
            inv->setApprovalName(sometimes(i, 2));
            inv->setInvoiceNotes(word(i + 4));
            // The float and double fields take different values on each invoice: materials 0,
            // 12.5, 25 and 37.5; a deposit only on the last invoice; rates 45, 52.25, 59.5 and
            // 66.75.
            inv->setMaterialsTotal(12.5f * static_cast<float>(i));
            inv->setInvoiceDeposit(i == 3 ? 100.0f : 0.0f);
            inv->setInvoiceRate(45.0 + 7.25 * static_cast<double>(i));
            list.push_back(inv);
        }
        return list;
    }

    ProfileList profiles() {
        // One profile with non-ASCII text and an email that is explicitly absent.
        auto p = Profile::create(ctx);
        p->setProfileName("Zoë Müller Consulting");
        p->setProfileCity("Köln");
        p->setProfileEmail(std::nullopt);
        p->setProfilePhone("+49 221 555 01");
        return {p};
    }

    template <class R>
    void expectSavedBytes(int kind, const std::vector<std::shared_ptr<R>>& list) {
        // The whole list is encoded under the root key of its kind, the same encoding a saved data
        // file holds.
        const std::string bytes = encodeRecordList(rootKey(kind), list);
        const std::string fixture = kFixtures + "/" + dataFileName(kind);
        // In write mode the fixture is replaced and nothing is compared.
        if (writingFixtures()) {
            std::filesystem::create_directories(kFixtures);
            test::writeFile(fixture, bytes);
            return;
        }
        const std::string expected = test::readFile(fixture);
        // An empty read means the fixture is missing. The ASSERT returns from this helper only, so
        // the other kinds in the calling test are still checked.
        ASSERT_FALSE(expected.empty()) << fixture;
        EXPECT_EQ(bytes.size(), expected.size()) << dataFileName(kind);
        // Compared with == inside EXPECT_TRUE, so a failure names the file instead of printing two
        // binary strings. The size check above reports a length change on its own.
        EXPECT_TRUE(bytes == expected) << dataFileName(kind) << " differs from " << fixture;
    }
};

// One call per kind, each against its own fixture.
TEST_F(SavedFilesTest, EveryKindIsSavedByteForByteAsBefore) {
    expectSavedBytes(kClientsKind, clients());
    expectSavedBytes(kProjectsKind, projects());
    expectSavedBytes(kSessionsKind, sessions());
    expectSavedBytes(kInvoicesKind, invoices());
    expectSavedBytes(kProfilesKind, profiles());
}

// Loading a saved file and saving it again gives the same bytes: what is read is all there is.
TEST_F(SavedFilesTest, SavedFilesLoadAndSaveAgainUnchanged) {
    // Skipped while writing, because the fixtures on disk are then being replaced rather than
    // checked.
    if (writingFixtures()) GTEST_SKIP() << "writing the fixtures";
    // A templated lambda, called below as resave.operator()<R>(kind). It decodes a fixture and
    // encodes it again. Equal bytes show that decoding kept everything the file holds, and the
    // non-empty check shows the decode did not silently return nothing.
    const auto resave = [&]<class R>(int kind) {
        const std::string path = kFixtures + "/" + dataFileName(kind);
        const std::string bytes = test::readFile(path);
        const auto list = decodeRecordList<R>(bytes, rootKey(kind), ctx);
        EXPECT_FALSE(list.empty()) << path;
        EXPECT_TRUE(encodeRecordList(rootKey(kind), list) == bytes) << path;
    };
    resave.operator()<Client>(kClientsKind);
    resave.operator()<Project>(kProjectsKind);
    resave.operator()<Session>(kSessionsKind);
    resave.operator()<Invoice>(kInvoicesKind);
    resave.operator()<Profile>(kProfilesKind);
}

}  // namespace
}  // namespace billable
