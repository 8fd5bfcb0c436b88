// Test helper for the property-list interoperability test (plistlib_interop_test.py):
//   storage_interop_tool write DIR    writes the five data files of a fixed sample
//   storage_interop_tool resave DIR   reads each data file in DIR that is there and writes its
//                                     records back
// The files are read back by plistlib and by billable-data dump --json.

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

// Supplies the record context that every record needs. Members are initialised in declaration
// order: settingsDir and log come before settings, settings and clock before days, and log and
// days before ctx, so reordering them would build a member from one not yet made.
struct Context {
    // The process id in the folder name keeps two runs of the tool from sharing one settings file.
    std::string settingsDir =
        std::filesystem::temp_directory_path() / ("interop-settings-" + std::to_string(::getpid()));
    MemoryLog log;
    SettingsFile settings{settingsDir + "/hvSettings.plist", log};
    SystemClock clock;
    DayNormaliser days{settings, clock, log};
    RecordContextPtr ctx = std::make_shared<RecordContext>(log, days);
    // The settings folder exists only for this run, so it is removed when the context goes out of
    // scope.
    ~Context() { std::filesystem::remove_all(settingsDir); }
};

// Encodes the list under the root key of its kind and writes it atomically to DIR plus that kind's
// file name; on failure it prints the error and returns false.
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
    // Email is set absent and city set empty, so the files must keep an absent value apart from an
    // empty text.
    bare->setEmail(std::nullopt);
    bare->setCity("");

    auto project = Project::create(c.ctx);
    project->setProjectName("Website relaunch");
    project->setClientName("Société Générale");
    project->setStartDate(kDay);
    // The end date lies thirty days after the start (30 × 86400 s).
    project->setEndDate(kDay + 86400 * 30);
    project->setTotalTime("2:15:30");
    project->setProjectID("846930886");
    project->setClientID("1804289383");

    auto s1 = Session::create(c.ctx);
    s1->setProjectName("Website relaunch");
    s1->setClientName("Société Générale");
    s1->setSessionDate(kDay);
    // The times fall at 9:00:00.25 and 11:15:30.75 after kDay; they differ by 8130.5 s, which is
    // the 2:15:30 in the project's total time plus a fraction that the writer must keep.
    s1->setStartTime(kDay + 32400.25);
    s1->setEndTime(kDay + 40530.75);
    // The note mixes escaped non-ASCII bytes, double quotes and a newline, all of which the
    // property-list encoding must carry unchanged.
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

    // The && stops at the first kind that fails, so the kinds after it are not written and the
    // tool returns 1.
    const bool ok = writeKind<Client>(dir, kClientsKind, {client, bare}) &&
                    writeKind<Project>(dir, kProjectsKind, {project}) &&
                    writeKind<Session>(dir, kSessionsKind, {s1, s2}) &&
                    writeKind<Invoice>(dir, kInvoicesKind, {invoice}) &&
                    writeKind<Profile>(dir, kProfilesKind, {profile});
    return ok ? 0 : 1;
}

template <class R>
bool resaveKind(Context& c, const std::string& dir, int kind) {
    const std::string path = dir + "/" + dataFileName(kind);
    std::vector<std::shared_ptr<R>> list;
    const LoadResult loaded = loadRecordList<R>(path, rootKey(kind), c.ctx, c.log, 0.0, list);
    // A file that is not in DIR is skipped and counts as success, so resave works on a partial
    // folder.
    if (loaded.status == LoadResult::Status::Missing) return true;
    // Only an unreadable file fails; any other status writes the loaded records back in place.
    if (loaded.status == LoadResult::Status::Unreadable) {
        std::cerr << loaded.message << "\n";
        return false;
    }
    const IoResult r = writeFileAtomically(path, encodeRecordList(rootKey(kind), list));
    if (!r.ok) std::cerr << r.error << "\n";
    return r.ok;
}

int resave(const std::string& dir) {
    Context c;
    const bool ok =
        resaveKind<Client>(c, dir, kClientsKind) && resaveKind<Project>(c, dir, kProjectsKind) &&
        resaveKind<Session>(c, dir, kSessionsKind) && resaveKind<Invoice>(c, dir, kInvoicesKind) &&
        resaveKind<Profile>(c, dir, kProfilesKind);
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace billable

int main(int argc, char** argv) {
    // Exit code 2 marks a usage error, which keeps it apart from 1, a failed write or resave.
    if (argc != 3) {
        std::cerr << "usage: storage_interop_tool write|resave DIR\n";
        return 2;
    }
    const std::string command = argv[1];
    if (command == "write") return billable::write(argv[2]);
    if (command == "resave") return billable::resave(argv[2]);
    std::cerr << "unknown command " << command << "\n";
    return 2;
}
