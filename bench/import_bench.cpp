// Importing another tracker's export.
//
//   BM_ImportCsv/N   a CSV file of N rows (date, start, end, project, client, notes; names of the
//                    data set's clients and projects and of 40 new ones, quoted notes, some not
//                    ASCII) read, its columns recognised, the sessions planned as the dialog
//                    shows them and imported into a controller holding the data set of 10,000
//                    sessions, with the save that follows (the sessions, projects and clients
//                    files written atomically with fsync). A fresh controller each time, made
//                    outside the measured time.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "controller/import_csv.h"
#include "support/headless/headless_app.h"

namespace billable::bench {
namespace {

constexpr std::size_t kStoredSessions = 10000;

HeadlessAppOptions benchOptions() {
    HeadlessAppOptions options;
    options.startTime = kBenchNow;
    options.keepLog = false;
    return options;
}

// A controller holding the data set of kStoredSessions, with its files written once.
class LoadedController {
public:
    LoadedController()
        : folder_(makeTempFolder("billable-bench-import")), app_(folder_, benchOptions()) {
        appController& c = app_.start();
        DataSet data = makeDataSet(c.recordContext(), kStoredSessions);
        c.setClients(std::move(data.clients));
        c.setProjects(std::move(data.projects));
        c.setStoredSessions(std::move(data.sessions));
        c.setInvoices(std::move(data.invoices));
        app_.notifications.post(kDataAddedNotification, &c);
    }
    ~LoadedController() {
        app_.stop();
        removeFolder(folder_);
    }
    LoadedController(const LoadedController&) = delete;
    LoadedController& operator=(const LoadedController&) = delete;

    appController& controller() { return app_.controller(); }

private:
    std::string folder_;
    HeadlessApp app_;
};

std::string exportOf(std::size_t rows, const appController& c) {
    std::string csv = "Date,Start,End,Project,Client,Notes\r\n";
    csv.reserve(rows * 90);
    for (std::size_t i = 0; i < rows; ++i) {
        // Every row its own quarter of an hour over the days since 2015.
        const std::size_t slot = i % 40;
        const std::size_t day = i / 40;
        const int year = 2015 + static_cast<int>(day / 336);
        const int month = 1 + static_cast<int>(day / 28 % 12);
        const int dayOfMonth = 1 + static_cast<int>(day % 28);
        const int minutes = 6 * 60 + static_cast<int>(slot) * 15;
        char when[64];
        std::snprintf(when, sizeof when, "%04d-%02d-%02d,%02d:%02d,%02d:%02d", year, month,
                      dayOfMonth, minutes / 60, minutes % 60, (minutes + 14) / 60,
                      (minutes + 14) % 60);
        csv += when;
        csv += ',';
        if (i % 3 == 0) {
            const Project& p = *c.arrProjects()[i % c.arrProjects().size()];
            csv += '"' + (p.projectName() ? p.projectName()->str() : std::string()) + "\",\"" +
                   (p.clientName() ? p.clientName()->str() : std::string()) + '"';
        } else {
            csv += "Projekt " + std::to_string(i % 40) + ",Kunde " + std::to_string(i % 10);
        }
        csv += i % 2 ? ",\"Réunion, notes \"\"quoted\"\"\"\r\n" : ",plain notes\r\n";
    }
    return csv;
}

void BM_ImportCsv(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    std::string csv;
    std::size_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<LoadedController>();
        appController& c = loaded->controller();
        if (csv.empty()) csv = exportOf(rows, c);
        state.ResumeTiming();

        const CsvTable table = parseCsv(csv);
        const ImportReading reading = readCsvRows(table, guessMapping(table, DayOrder::MonthFirst));
        benchmark::DoNotOptimize(c.planImport(reading.sessions));
        added = c.importSessions(reading.sessions).added;

        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    if (added != rows) state.SkipWithError("not every row was imported");
    state.counters["sessions_added"] = static_cast<double>(added);
}

BENCHMARK(BM_ImportCsv)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace billable::bench
