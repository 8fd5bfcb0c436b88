// billable-data's billing commands: an issued invoice is rendered as it was issued, and the
// unbilled time of every project.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/data_tool.h"
#include "controller/invoice_sheet_fields.h"
#include "controller/issued_invoice.h"
#include "model/client.h"
#include "model/invoice.h"
#include "model/profile.h"
#include "model/project.h"
#include "model/session.h"
#include "storage/billing_file.h"
#include "storage/data_files.h"
#include "support/record_setup.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

// The text of a PDF as pdftotext reads it.
std::string pdfText(const std::string& path) {
    // The path goes into single quotes for the shell, and the output file "-" makes pdftotext
    // write the text to standard output, where popen reads it.
    const std::string command = "pdftotext -layout '" + path + "' -";
    FILE* pipe = popen(command.c_str(), "r");
    // If the command cannot be started the text is empty, so the checks that search it fail
    // instead of crashing.
    if (!pipe) return {};
    std::string text;
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
    return text;
}

class BillingDataTool : public ::testing::Test, protected test::RecordSetUp {
protected:
    // The clock stands at 10:00 on 11 December 2026. The base members (dir, ctx) are built before
    // this class's own members, so `data` can use `dir`.
    BillingDataTool() : RecordSetUp(day(2026, 12, 11, 10)) {
        // Points the config home inside the test folder, so settings the tool looks up there
        // belong to this test and not to the person running it.
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        fs::create_directories(data);
    }

    fs::path data = fs::path(dir) / "data";
    ClientPtr client = Client::create(ctx);
    InvoiceList invoices;

    template <class R>
    void write(int kind, const std::vector<std::shared_ptr<R>>& list) {
        // ASSERT_TRUE in a helper returns from the helper only; the test goes on after a failed
        // write.
        ASSERT_TRUE(writeFileAtomically((data / dataFileName(kind)).string(),
                                        encodeRecordList(rootKey(kind), list))
                        .ok);
    }
    void writeBilling(const std::vector<BillingEntry>& entries) {
        ASSERT_TRUE(
            writeFileAtomically((data / kBillingFileName).string(), encodeBillingFile(entries)).ok);
    }
    // Every invoice made here belongs to client C1 and project P1, with 1:30:0 at rate 40; only
    // the number differs.
    InvoicePtr invoice(const char* number) {
        InvoicePtr i = Invoice::create(ctx);
        i->setInvoiceNumber(std::string(number));
        i->setClientID(std::string("C1"));
        i->setClientName(std::string("Blue Heron"));
        i->setProjectID(std::string("P1"));
        i->setTotalTime(std::string("1:30:0"));
        i->setInvoiceRate(40.0);
        return i;
    }
    int run(std::vector<std::string> args, std::string* printed = nullptr) {
        // The data folder goes last, as the tool takes it. Both streams are joined, so a failure
        // message shows whichever stream it went to.
        args.push_back(data.string());
        std::ostringstream out, err;
        const int status = runDataTool(args, out, err);
        if (printed) *printed = out.str() + err.str();
        return status;
    }
    // The PDF `billable-data invoice` writes, read back; the tool runs in a process of its own,
    // as a person runs it. (The system's font library keeps a few hundred bytes it never frees,
    // which the leak checker of the test build would take for the tool's.)
    std::string rendered(const char* number) {
        // One PDF path per invoice number in the test folder; rendering the same number again
        // overwrites its file.
        const std::string pdf = dir + "/invoice-" + number + ".pdf";
        const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 '") +
                                    BILLABLE_DATA_TOOL + "' invoice " + number + " --pdf '" + pdf +
                                    "' '" + data.string() + "'";
        // A non-zero status fails the check, but the PDF is still read, so the text checks below
        // report too.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return pdfText(pdf);
    }
};

TEST_F(BillingDataTool, AnIssuedInvoicePrintsAsIssuedWhateverTheClientBecomes) {
    client->setClientID(std::string("C1"));
    client->setStreet(std::string("12 Harbour Road"));
    write<Client>(kClientsKind, {client});
    invoices = {invoice("1"), invoice("2")};
    write<Invoice>(kInvoicesKind, invoices);
    // Invoice 1 was issued with the page it had; invoice 2 is a draft.
    const InvoiceSheetFields page = invoiceSheetFields(*invoices[0], nullptr, {client}, 0, {});
    writeBilling(
        {{"1", "P1", {}, InvoiceState::Issued, {}, recordedTexts(page), day(2026, 12, 1)}});

    const std::string issuedBefore = rendered("1");
    const std::string draftBefore = rendered("2");
    ASSERT_NE(issuedBefore.find("12 Harbour Road"), std::string::npos) << issuedBefore;

    client->setStreet(std::string("3 New Quay"));
    write<Client>(kClientsKind, {client});
    EXPECT_EQ(rendered("1"), issuedBefore);
    const std::string draftAfter = rendered("2");
    // The draft has no recorded texts, so its render follows the client's new street.
    EXPECT_NE(draftAfter, draftBefore);
    EXPECT_NE(draftAfter.find("3 New Quay"), std::string::npos) << draftAfter;
}

TEST_F(BillingDataTool, UnbilledListsTheTimeNoInvoiceCovers) {
    ProjectPtr p1 = Project::create(ctx);
    p1->setProjectID(std::string("P1"));
    p1->setProjectName(std::string("Menu"));
    ProjectPtr p2 = Project::create(ctx);
    p2->setProjectID(std::string("P2"));
    p2->setProjectName(std::string("Sign"));
    write<Project>(kProjectsKind, {p1, p2});
    SessionList sessions;
    // All three sessions start at 9:00 on 1 December: s1 (60 min) and s2 (30 min) on P1, s3 (15
    // min) on P2.
    for (const auto& [id, project, minutes] :
         {std::tuple{"s1", "P1", 60}, {"s2", "P1", 30}, {"s3", "P2", 15}}) {
        SessionPtr s = Session::create(ctx);
        s->setSessionID(std::string(id));
        s->setProjectIDref(std::string(project));
        s->setStartTime(day(2026, 12, 1, 9));
        s->setEndTime(day(2026, 12, 1, 9) + minutes * 60.0);
        sessions.push_back(s);
    }
    write<Session>(kSessionsKind, sessions);
    write<Invoice>(kInvoicesKind, InvoiceList{invoice("1")});
    // The entry covers s1 and an ID no session has. That leaves s2's 30 minutes (1800 s) unbilled
    // on P1 and s3's 900 s on P2; the unknown ID changes nothing.
    writeBilling({{"1", "P1", {"s1", "gone"}, InvoiceState::Draft, {}, {}, {}}});

    std::string json;
    ASSERT_EQ(run({"unbilled", "--json"}, &json), 0) << json;
    // The search covers key order and number text, so a reordered or reformatted object fails it.
    EXPECT_NE(json.find("\"projectID\":\"P1\",\"unbilledTime\":\"0:30:0\",\"seconds\":1800"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"projectID\":\"P2\",\"unbilledTime\":\"0:15:0\",\"seconds\":900"),
              std::string::npos)
        << json;
    std::string table;
    ASSERT_EQ(run({"unbilled"}, &table), 0);
    EXPECT_NE(table.find("UNBILLED"), std::string::npos) << table;

    // A billing file that cannot be read would make everything look unbilled: refused.
    ASSERT_TRUE(writeFileAtomically((data / kBillingFileName).string(), "damaged").ok);
    std::string refused;
    // Exit status 1 and an error naming the file, rather than a list in which every session looks
    // unbilled.
    EXPECT_EQ(run({"unbilled", "--json"}, &refused), 1);
    EXPECT_NE(refused.find("billing.plist"), std::string::npos) << refused;
}

}  // namespace
}  // namespace billable
