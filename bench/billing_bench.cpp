// Billing's work that grows with the stored sessions and the invoices.
//
//   BM_InvoiceUnbilledTime/N   one Invoice Unbilled Time over N stored sessions and 2,000
//                              invoices that cover nine in ten of them, before its save: the
//                              walk over the sessions past what the invoices cover, the new
//                              invoice's services text and total, and its coverage recorded.
//   BM_UnbilledColumn/N        the Unbilled column of the 1,000 projects, asked right after a
//                              change: one walk over N sessions, then a look-up per project.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "bench_support.h"
#include "storage/atomic_file.h"
#include "storage/billing_file.h"
#include "support/headless/headless_app.h"

namespace billable::bench {
namespace {

HeadlessAppOptions benchOptions() {
    HeadlessAppOptions options;
    options.startTime = kBenchNow;
    options.keepLog = false;
    return options;
}

// The data set for `sessions` in a data folder, with a billing file in which each project's first
// invoice covers the project's sessions in the first nine tenths of the stored list; the
// controller loads it all as at a start.
class BilledController {
public:
    explicit BilledController(std::size_t sessions)
        : root_(makeTempFolder("billable-bench-billing")), app_(root_, benchOptions()) {
        {
            BufferedLog log;
            RecordEnvironment env(log);
            const DataSet data = makeDataSet(env.context(), sessions);
            ensureFolder(app_.dataFolder());
            writeDataFiles(app_.dataFolder(), data);
            std::map<std::string, std::size_t> firstInvoice;
            std::vector<BillingEntry> entries;
            for (const InvoicePtr& invoice : data.invoices) {
                BillingEntry entry;
                entry.invoiceNumber = invoice->invoiceNumber()->str();
                entry.projectID = invoice->projectID()->str();
                firstInvoice.emplace(*entry.projectID, entries.size());
                entries.push_back(std::move(entry));
            }
            const std::size_t billed = data.sessions.size() / 10 * 9;
            for (std::size_t i = 0; i < billed; ++i) {
                const Session& s = *data.sessions[i];
                if (!s.projectIDref() || !s.sessionID()) continue;
                const auto found = firstInvoice.find(s.projectIDref()->str());
                if (found != firstInvoice.end())
                    entries[found->second].sessionIDs.push_back(s.sessionID()->str());
            }
            writeFileAtomically(app_.dataFolder() + "/" + kBillingFileName,
                                encodeBillingFile(entries));
        }
        app_.start();
    }
    ~BilledController() {
        app_.stop();
        removeFolder(root_);
    }
    BilledController(const BilledController&) = delete;
    BilledController& operator=(const BilledController&) = delete;

    HeadlessApp& app() { return app_; }
    appController& controller() { return app_.controller(); }

private:
    std::string root_;
    HeadlessApp app_;
};

void BM_InvoiceUnbilledTime(benchmark::State& state) {
    BilledController billed(static_cast<std::size_t>(state.range(0)));
    appController& c = billed.controller();
    // The invoices table reloads without asking for its row count, which would save.
    billed.app().invoicesView.setReloadHandler([](HeadlessTableView&) { return 0; });
    const std::size_t before = c.arrInvoices().size();
    int project = 0;
    for (auto _ : state) {
        // Each time another project, whose last tenth is still unbilled.
        billed.app().projectsView.selectRow(project++);
        c.invoiceUnbilledTime();
    }
    if (c.arrInvoices().size() != before + static_cast<std::size_t>(state.iterations())) {
        state.SkipWithError("an invoice was not added");
        return;
    }
    state.counters["invoices"] = static_cast<double>(c.arrInvoices().size());
}

BENCHMARK(BM_InvoiceUnbilledTime)
    ->Arg(200000)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_UnbilledColumn(benchmark::State& state) {
    BilledController billed(static_cast<std::size_t>(state.range(0)));
    appController& c = billed.controller();
    billed.app().selectTab(Tab::Projects);
    const TableColumn column{std::string(kUnbilledColumn)};
    const SessionPtr touched = c.storedSessions().front();
    std::size_t answered = 0;
    std::size_t changes = 0;
    for (auto _ : state) {
        // A change to a session: the column is worked out afresh.
        state.PauseTiming();
        touched->setTxtNotes(std::to_string(++changes));
        state.ResumeTiming();
        for (int row = 0; row < static_cast<int>(c.arrProjects().size()); ++row) {
            const Value value = c.objectValueForTableColumn(billed.app().projectsView, column, row);
            answered += value.isText() ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(answered);
    state.counters["projects"] = static_cast<double>(c.arrProjects().size());
}

BENCHMARK(BM_UnbilledColumn)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace billable::bench
