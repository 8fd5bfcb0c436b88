// Test helper for the property-list interoperability test (plistlib_interop_test.py):
//   storage_interop_tool write DIR   writes the five data files of a fixed sample
//   storage_interop_tool dump DIR    loads the five data files as the application does and
//                                    prints every archived field as JSON
// Dates are seconds since 2001 UTC; an absent value is null; an unreadable file gives null
// under its key and exit status 1.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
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

namespace billable {
namespace {

const std::vector<std::string> kClientKeys = {
    "company", "contactName", "email",      "streetAddress", "city",
    "country", "state",       "postalCode", "phoneNumber",   "clientID"};
const std::vector<std::string> kProjectKeys = {"projectName", "clientName", "startDate", "endDate",
                                               "totalTime",   "projectID",  "clientID"};
const std::vector<std::string> kSessionKeys = {"projectName",  "clientName", "sessionDate",
                                               "startTime",    "endTime",    "txtNotes",
                                               "projectIDref", "sessionID"};
const std::vector<std::string> kInvoiceKeys = {
    "invoiceNumber",   "projectName",  "clientName",   "startDate",        "endDate",
    "invoiceDate",     "totalTime",    "projectID",    "clientID",         "checkNumber",
    "approvalName",    "invoiceTerms", "invoiceNotes", "invoiceMaterials", "materialsTotal",
    "invoiceDeposit",  "totalDue",     "invoiceRate",  "grandTotal",       "SmaterialsTotal",
    "SinvoiceDeposit", "StotalDue",    "SinvoiceRate", "SgrandTotal"};
const std::vector<std::string> kProfileKeys = {"profileName",  "profileAddress", "profileCity",
                                               "profileState", "profileZip",     "profilePhone",
                                               "profileEmail", "profileContact"};

std::string json(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string json(const Value& v) {
    char buffer[64];
    switch (v.kind()) {
        case Value::Kind::Text:
            return json(v.asText());
        case Value::Kind::Date:
        case Value::Kind::Number:
            std::snprintf(buffer, sizeof buffer, "%.17g", v.asNumber());
            return buffer;
        default:
            return "null";
    }
}

template <class R>
bool dumpKind(const std::string& dir, int kind, const std::vector<std::string>& keys,
              const RecordContextPtr& ctx, Log& log, bool first) {
    std::vector<std::shared_ptr<R>> list;
    const LoadResult r =
        loadRecordList<R>(dir + "/" + dataFileName(kind), rootKey(kind), ctx, log, 0, list);
    std::cout << (first ? "" : ",\n") << json(std::string(rootKey(kind))) << ": ";
    if (r.status == LoadResult::Status::Unreadable) {
        std::cerr << r.message << "\n";
        std::cout << "null";
        return false;
    }
    std::cout << "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::cout << (i ? ",\n  {" : "\n  {");
        for (std::size_t k = 0; k < keys.size(); ++k) {
            std::cout << (k ? ", " : "") << json(keys[k]) << ": "
                      << json(list[i]->valueForKey(keys[k]));
        }
        std::cout << "}";
    }
    std::cout << "]";
    return true;
}

struct Context {
    std::string settingsDir =
        std::filesystem::temp_directory_path() / ("interop-settings-" + std::to_string(::getpid()));
    MemoryLog log;
    SettingsFile settings{settingsDir + "/hvSettings.plist", log};
    SystemClock clock;
    DayNormaliser days{settings, clock, log};
    RecordContextPtr ctx = std::make_shared<RecordContext>(log, days);
    ~Context() { std::filesystem::remove_all(settingsDir); }
};

int dump(const std::string& dir) {
    Context c;
    bool ok = true;
    std::cout << "{";
    ok = dumpKind<Client>(dir, kClientsKind, kClientKeys, c.ctx, c.log, true) && ok;
    ok = dumpKind<Project>(dir, kProjectsKind, kProjectKeys, c.ctx, c.log, false) && ok;
    ok = dumpKind<Session>(dir, kSessionsKind, kSessionKeys, c.ctx, c.log, false) && ok;
    ok = dumpKind<Invoice>(dir, kInvoicesKind, kInvoiceKeys, c.ctx, c.log, false) && ok;
    ok = dumpKind<Profile>(dir, kProfilesKind, kProfileKeys, c.ctx, c.log, false) && ok;
    std::cout << "}\n";
    return ok ? 0 : 1;
}

template <class R>
bool writeKind(const std::string& dir, int kind, const std::vector<std::shared_ptr<R>>& list) {
    const IoResult r =
        writeFileAtomically(dir + "/" + dataFileName(kind), encodeRecordList(rootKey(kind), list));
    if (!r.ok) std::cerr << r.error << "\n";
    return r.ok;
}

// The sample: every field set on some record, some absent, some empty, texts shared between
// records, non-ASCII texts, dates with fractions of a second.
int write(const std::string& dir) {
    Context c;
    constexpr Date kDay = 787104000.0;  // 2025-12-11 00:00:00 UTC

    auto client = Client::create(c.ctx);
    client->setCompanyName("Société Générale");
    client->setClientID("1804289383");
    auto bare = Client::create(c.ctx);
    bare->setEmail(std::nullopt);
    bare->setCity("");

    auto project = Project::create(c.ctx);
    project->setProjectName("Website relaunch");
    project->setClientName("Société Générale");
    project->setStartDate(kDay);
    project->setEndDate(kDay + 86400 * 30);
    project->setTotalTime("2:15:30");
    project->setProjectID("846930886");
    project->setClientID("1804289383");

    auto s1 = Session::create(c.ctx);
    s1->setProjectName("Website relaunch");
    s1->setClientName("Société Générale");
    s1->setSessionDate(kDay);
    s1->setStartTime(kDay + 32400.25);
    s1->setEndTime(kDay + 40530.75);
    s1->setTxtNotes("Wireframes \xF0\x9F\x93\x90, \"quotes\" and a\nsecond line");
    s1->setProjectIDref("846930886");
    s1->setSessionID("1681692777");
    auto s2 = Session::create(c.ctx);
    s2->setProjectName("Website relaunch");
    s2->setSessionDate(kDay + 86400);
    s2->setTxtNotes(std::nullopt);

    auto invoice = Invoice::create(c.ctx);
    invoice->setInvoiceNumber("1");
    invoice->setProjectName("Website relaunch");
    invoice->setClientName("Société Générale");
    invoice->setStartDate(kDay);
    invoice->setEndDate(kDay + 86400 * 30);
    invoice->setInvoiceDate(kDay + 86400 * 31);
    invoice->setTotalTime("2:15:30");
    invoice->setProjectID("846930886");
    invoice->setClientID("1804289383");
    invoice->setApprovalName("-");
    invoice->setInvoiceNotes("12/11/25 9:00:00 - 11:15:30");
    invoice->setMaterialsTotal(20.5f);
    invoice->setInvoiceDeposit(50.0f);
    invoice->setInvoiceRate(50.0);

    auto profile = Profile::create(c.ctx);
    profile->setProfileName("Ana Müller");
    profile->setProfileContact(std::nullopt);

    const bool ok = writeKind<Client>(dir, kClientsKind, {client, bare}) &&
                    writeKind<Project>(dir, kProjectsKind, {project}) &&
                    writeKind<Session>(dir, kSessionsKind, {s1, s2}) &&
                    writeKind<Invoice>(dir, kInvoicesKind, {invoice}) &&
                    writeKind<Profile>(dir, kProfilesKind, {profile});
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace billable

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: storage_interop_tool write|dump DIR\n";
        return 2;
    }
    const std::string command = argv[1];
    if (command == "write") return billable::write(argv[2]);
    if (command == "dump") return billable::dump(argv[2]);
    std::cerr << "unknown command " << command << "\n";
    return 2;
}
