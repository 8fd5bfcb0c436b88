// libFuzzer target: the keyed unarchiver, reading the bytes as a data file of each record class
// (clients, projects, sessions, invoices, the profile). Whatever the bytes, a list is read or an
// exception says why not; a list that was read saves to a file that reads back with as many
// records, and from the second save on the bytes no longer change. (The first save may differ
// from the second: an invoice read without its "invoiceRate" keeps the total due it was stored
// with, while the file saved from it holds the rate 0.00, from which the next read recomputes the
// total due.)
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "model/client.h"
#include "model/invoice.h"
#include "model/profile.h"
#include "model/project.h"
#include "model/session.h"
#include "storage/data_files.h"
#include "storage/day_normaliser.h"
#include "storage/settings.h"
#include "support/manual_clock.h"

namespace billable {
namespace {

struct Context {
    Context() { setenv("TZ", "UTC", 1); }
    std::string folder = std::filesystem::temp_directory_path().string() + "/billable-fuzz-" +
                         std::to_string(::getpid());
    NullLog log;
    SettingsFile settings{folder + "/hvSettings.plist", log};
    ManualClock clock{818676000.0};  // 2026-12-11 10:00:00 UTC: runs repeat
    DayNormaliser days{settings, clock, log};
    RecordContextPtr ctx = std::make_shared<RecordContext>(log, days);
    ~Context() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

template <class R>
void readAs(std::string_view bytes, int kind, const RecordContextPtr& ctx) {
    std::vector<std::shared_ptr<R>> list;
    try {
        list = decodeRecordList<R>(bytes, rootKey(kind), ctx);
    } catch (const std::exception&) {
        return;
    }
    const std::string first = encodeRecordList<R>(rootKey(kind), list);
    const auto again = decodeRecordList<R>(first, rootKey(kind), ctx);
    if (again.size() != list.size()) std::abort();
    const std::string second = encodeRecordList<R>(rootKey(kind), again);
    const auto third = decodeRecordList<R>(second, rootKey(kind), ctx);
    if (third.size() != list.size() || encodeRecordList<R>(rootKey(kind), third) != second)
        std::abort();
}

}  // namespace
}  // namespace billable

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace billable;
    static Context context;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readAs<Client>(bytes, kClientsKind, context.ctx);
    readAs<Project>(bytes, kProjectsKind, context.ctx);
    readAs<Session>(bytes, kSessionsKind, context.ctx);
    readAs<Invoice>(bytes, kInvoicesKind, context.ctx);
    readAs<Profile>(bytes, kProfilesKind, context.ctx);
    return 0;
}
