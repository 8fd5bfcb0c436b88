// The controller's work that grows with the stored sessions.
//
//   BM_ComputeTotalTime/N    every project's total over N stored sessions (1,000 projects).
//   BM_SaveUnchanged/N       a save in which no list changed (a tab switch, a reload): every
//                            file found to be the one last written, nothing encoded.
//   BM_AddSessionAndSave/N   one addSession: the session made and listed, and the row-count
//                            query of its table saving the four files (the sessions file
//                            written atomically with fsync; unchanged files are left alone).
//   BM_ExportProjectSessions/N       one exportProjectSessions of a project holding a tenth
//                                    of N stored sessions: the lines made and the property list
//                                    written to the chosen file (atomically, with fsync).
//   BM_ExportProjectSessionsAsCSV/N  the same project exported as CSV.
//   BM_AddInvoice/N          one addInvoice with N stored sessions: the project's total and its
//                            services text from one walk over the sessions, the invoice listed
//                            and the row-count save (only the invoices file changed).
//   BM_AddInvoiceNoSave/N    the same without the save: the walk over the sessions, the totals
//                            and the services text alone.
//   BM_ChangeWindowThread/N  a clock press on a session of this run and its save: the time the
//                            window's thread spends in it, from the press until it may paint.
//   BM_ChangeDurable/N       the same press, from the press until the change is on the disk
//                            (its file written, or its journal entry appended, and fsynced).
//                            Both count heap_MB, the heap in use after the presses (the lists
//                            and what the saves keep between them), and peak_MB, the process's
//                            peak so far.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench_support.h"
#include "controller/row_query.h"
#include "controller/time_report.h"
#include "support/headless/headless_app.h"

namespace billable::bench {
namespace {

HeadlessAppOptions benchOptions() {
    HeadlessAppOptions options;
    options.startTime = kBenchNow;
    options.keepLog = false;
    // As in the application: the files are written on a thread of their own.
    options.savesOnThread = true;
    return options;
}

// A controller holding the data set for `sessions`, with its files written once.
class LoadedController {
public:
    explicit LoadedController(std::size_t sessions)
        : folder_(makeTempFolder("billable-bench-controller")), app_(folder_, benchOptions()) {
        appController& c = app_.start();
        DataSet data = makeDataSet(c.recordContext(), sessions);
        c.setClients(std::move(data.clients));
        c.setProjects(std::move(data.projects));
        c.setStoredSessions(std::move(data.sessions));
        c.setInvoices(std::move(data.invoices));
        app_.notifications.post(kDataAddedNotification, &c);
        c.waitForSaves();
    }
    ~LoadedController() {
        app_.stop();
        removeFolder(folder_);
    }
    LoadedController(const LoadedController&) = delete;
    LoadedController& operator=(const LoadedController&) = delete;

    HeadlessApp& app() { return app_; }
    appController& controller() { return app_.controller(); }

private:
    std::string folder_;
    HeadlessApp app_;
};

void BM_ComputeTotalTime(benchmark::State& state) {
    LoadedController loaded(static_cast<std::size_t>(state.range(0)));
    appController& c = loaded.controller();
    for (auto _ : state) {
        c.computeTotalTime();
        benchmark::DoNotOptimize(c.arrProjects().front()->totalTime());
    }
    std::size_t withTime = 0;
    for (const ProjectPtr& p : c.arrProjects()) withTime += p->totalTime() != "0:0:0";
    state.counters["projects_with_time"] = static_cast<double>(withTime);
}

void BM_SaveUnchanged(benchmark::State& state) {
    LoadedController loaded(static_cast<std::size_t>(state.range(0)));
    appController& c = loaded.controller();
    for (auto _ : state) loaded.app().notifications.post(kDataAddedNotification, &c);
}

BENCHMARK(BM_SaveUnchanged)->Arg(200000)->Unit(benchmark::kMicrosecond);

void BM_AddSessionAndSave(benchmark::State& state) {
    LoadedController loaded(static_cast<std::size_t>(state.range(0)));
    appController& c = loaded.controller();
    loaded.app().projectsView.selectRow(0);
    const std::size_t before = c.storedSessions().size();
    for (auto _ : state) c.addSession();
    c.waitForSaves();
    if (c.storedSessions().size() != before + static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("a session was not added");
}

BENCHMARK(BM_ComputeTotalTime)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSessionAndSave)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A session of this run, added and selected outside the measured time, for the next press.
void addSessionToPress(LoadedController& loaded) {
    appController& c = loaded.controller();
    loaded.app().projectsView.selectRow(0);
    c.addSession();
    loaded.app().sessionsView.selectRow(static_cast<int>(c.arrSessions().size()) - 1);
    loaded.app().notifications.post(kDataAddedNotification, &c);
    c.waitForSaves();
    loaded.app().runWindowThread();
}

// Presses the clock of a new session each time; `untilDurable` waits for the save to reach the
// disk before the clock stops.
void benchmarkClockPress(benchmark::State& state, bool untilDurable) {
    LoadedController loaded(static_cast<std::size_t>(state.range(0)));
    appController& c = loaded.controller();
    for (auto _ : state) {
        state.PauseTiming();
        addSessionToPress(loaded);
        state.ResumeTiming();
        c.startClockTimer();
        if (untilDurable) c.waitForSaves();
    }
    c.waitForSaves();
    if (!c.arrSessions().back()->startTime() || c.hasUnsavedChanges())
        state.SkipWithError("the press was not saved");
    // The steady state after the presses (the lists and what the saves keep between them) and
    // the process's peak, which includes making the data set and the first load.
    releaseFreedMemory();
    state.counters["heap_MB"] = static_cast<double>(heapInUse()) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peakResidentBytes()) / 1e6;
}

void BM_ChangeWindowThread(benchmark::State& state) {
    benchmarkClockPress(state, false);
}

void BM_ChangeDurable(benchmark::State& state) {
    benchmarkClockPress(state, true);
}

BENCHMARK(BM_ChangeWindowThread)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ChangeDurable)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every tenth stored session, and no other, belongs to the first project.
void giveFirstProjectATenth(appController& c) {
    const Project& first = *c.arrProjects().front();
    const Project& second = *c.arrProjects().at(1);
    for (std::size_t i = 0; i < c.storedSessions().size(); ++i) {
        Session& s = *c.storedSessions()[i];
        const Project* owner = i % 10 == 0 ? &first : nullptr;
        if (!owner && s.projectIDref() == first.projectID()) owner = &second;
        if (!owner) continue;
        s.setProjectIDref(owner->projectID());
        s.setProjectName(owner->projectName());
        s.setClientName(owner->clientName());
    }
}

void benchmarkExport(benchmark::State& state, appController::Action action) {
    LoadedController loaded(static_cast<std::size_t>(state.range(0)));
    appController& c = loaded.controller();
    giveFirstProjectATenth(c);
    loaded.app().projectsView.selectRow(0);
    const std::string path = loaded.app().dataFolder() + "/../export";
    for (auto _ : state) {
        loaded.app().panels.queueSaveResult(path);
        (c.*action)({});
    }
    if (!loaded.app().alerts.shown().empty()) state.SkipWithError("the export failed");
    std::size_t exported = 0;
    for (const SessionPtr& s : c.storedSessions())
        exported += s->projectIDref() == c.arrProjects().front()->projectID();
    state.counters["sessions_exported"] = static_cast<double>(exported);
}

void BM_ExportProjectSessions(benchmark::State& state) {
    benchmarkExport(state, &appController::exportProjectSessions);
}

void BM_ExportProjectSessionsAsCSV(benchmark::State& state) {
    benchmarkExport(state, &appController::exportProjectSessionsAsCSV);
}

BENCHMARK(BM_ExportProjectSessions)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportProjectSessionsAsCSV)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_AddInvoice(benchmark::State& state) {
    LoadedController loaded(static_cast<std::size_t>(state.range(0)));
    appController& c = loaded.controller();
    loaded.app().projectsView.selectRow(0);
    const std::size_t before = c.arrInvoices().size();
    for (auto _ : state) c.addInvoice();
    if (c.arrInvoices().size() != before + static_cast<std::size_t>(state.iterations())) {
        state.SkipWithError("an invoice was not added");
        return;
    }
    const OptText& services = c.arrInvoices().back()->invoiceNotes();
    state.counters["services_lines"] =
        services ? static_cast<double>(std::count(services->begin(), services->end(), '\n')) : 0;
}

BENCHMARK(BM_AddInvoice)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddInvoiceNoSave(benchmark::State& state) {
    LoadedController loaded(static_cast<std::size_t>(state.range(0)));
    appController& c = loaded.controller();
    loaded.app().projectsView.selectRow(0);
    // The invoices table reloads without asking for its row count, which would save.
    loaded.app().invoicesView.setReloadHandler([](HeadlessTableView&) { return 0; });
    const std::size_t before = c.arrInvoices().size();
    for (auto _ : state) c.addInvoice();
    if (c.arrInvoices().size() != before + static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("an invoice was not added");
}

BENCHMARK(BM_AddInvoiceNoSave)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace billable::bench

namespace billable::bench {
namespace {

// One stored session (in the middle of N) deleted from the all-sessions tab, then the deletion
// undone (BM_UndoDeletion) or, undone first, redone (BM_RedoDeletion): the session put back at
// its place (or taken out) and the lists worked out from the stored one (running sessions, the
// all-sessions tab's list) brought up to date, before the save.
void benchmarkDeletionReplay(benchmark::State& state, bool timeUndo) {
    LoadedController loaded(static_cast<std::size_t>(state.range(0)));
    appController& c = loaded.controller();
    HeadlessApp& app = loaded.app();
    app.selectTab(Tab::AllSessions);
    app.allSessionsView.selectRow(static_cast<int>(state.range(0) / 2));
    const std::size_t before = c.storedSessions().size();
    c.deleteStoredSession();
    if (c.storedSessions().size() != before - 1) {
        state.SkipWithError("the session was not deleted");
        return;
    }
    // A table that reloads asks for its row count, which saves (the save is BM_SaveAll's figure):
    // without tables, the figure is the step's own work and that of the lists it refreshes.
    c.setOutlets({});
    for (auto _ : state) {
        if (!timeUndo) {
            state.PauseTiming();
            c.undo();
            state.ResumeTiming();
            c.redo();
        } else {
            c.undo();
            state.PauseTiming();
            c.redo();
            state.ResumeTiming();
        }
    }
    if (c.storedSessions().size() != before - 1) state.SkipWithError("undo and redo disagree");
}

void BM_UndoDeletion(benchmark::State& state) {
    benchmarkDeletionReplay(state, true);
}

void BM_RedoDeletion(benchmark::State& state) {
    benchmarkDeletionReplay(state, false);
}

BENCHMARK(BM_UndoDeletion)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoDeletion)->Arg(200000)->Unit(benchmark::kMillisecond);

// The memory 1,000 typing steps hold: a typed value in 1,000 invoices' cells (an invoice is the
// largest record), from the heap in use before and after (`history_kB`, less is better).
void BM_TypingStepsMemory(benchmark::State& state) {
    LoadedController loaded(10000);
    appController& c = loaded.controller();
    HeadlessApp& app = loaded.app();
    app.selectTab(Tab::Invoices);
    const int steps = 1000;
    std::size_t used = 0;
    for (auto _ : state) {
        c.editHistory().clear();
        const std::size_t start = heapInUse();
        for (int i = 0; i < steps; ++i)
            c.setObjectValueForTableColumn(app.invoicesView, Value::text(std::to_string(i) + ".5"),
                                           TableColumn{"invoiceRate", "Rate"}, i);
        used = heapInUse() - start;
    }
    if (c.editHistory().undoCount() != static_cast<std::size_t>(steps))
        state.SkipWithError("not one step per typed cell");
    state.counters["history_kB"] = static_cast<double>(used) / 1024.0;
}

BENCHMARK(BM_TypingStepsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace billable::bench

namespace billable::bench {
namespace {

// The rows the all-sessions table shows for a search over N stored sessions: what each keystroke
// in the search field costs (BM_FilterSessions: a client's name, then a month), and a click on a
// column header (BM_SortSessions/N/0: by day, newest first, as the tab opens; /1: by project).
void BM_FilterSessions(benchmark::State& state) {
    LoadedController loaded(static_cast<std::size_t>(state.range(0)));
    const SessionList& sessions = loaded.controller().storedSessions();
    RowQuery query;
    query.text = state.range(1) == 0 ? "acme" : "2025-03";
    std::size_t shown = 0;
    for (auto _ : state) shown = shownSessionRows(sessions, query, kBenchNow).size();
    state.counters["rows_shown"] = static_cast<double>(shown);
}

BENCHMARK(BM_FilterSessions)->Args({200000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond);

void BM_SortSessions(benchmark::State& state) {
    LoadedController loaded(static_cast<std::size_t>(state.range(0)));
    const SessionList& sessions = loaded.controller().storedSessions();
    RowQuery query;
    query.sortKey = state.range(1) == 0 ? "sessionDate" : "projectName";
    query.descending = state.range(1) == 0;
    for (auto _ : state) benchmark::DoNotOptimize(shownSessionRows(sessions, query, kBenchNow));
}

BENCHMARK(BM_SortSessions)->Args({200000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace billable::bench

namespace billable::bench {
namespace {

// The hours report over N stored sessions and every day of the data set, by month (/0) and by
// project (/1).
void BM_TimeReport(benchmark::State& state) {
    LoadedController loaded(static_cast<std::size_t>(state.range(0)));
    appController& c = loaded.controller();
    ReportRequest request;
    request.from = 0;
    request.to = kBenchNow + 366 * 86400.0;
    request.by = state.range(1) == 0 ? ReportGroup::Month : ReportGroup::Project;
    std::size_t lines = 0;
    for (auto _ : state)
        lines = makeTimeReport(c.arrClients(), c.arrProjects(), c.storedSessions(), c.arrInvoices(),
                               request)
                    .lines.size();
    state.counters["lines"] = static_cast<double>(lines);
}

BENCHMARK(BM_TimeReport)->Args({200000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace billable::bench
