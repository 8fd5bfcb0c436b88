// Saving and loading the four main data files at realistic sizes.
//
//   BM_SaveAll/N  one save in which all four files changed: each list encoded and written
//                 atomically (temporary file, fsync, rename).
//   BM_EncodeSessions/N  the sessions list encoded whole, nothing written.
//   BM_LoadAll/N  the start-up load of the four files: read, decoded through the records'
//                 initWithCoder, every date day-normalised, every log line formatted.
//
// Each load starts on a tidied heap, as a start-up does, so it pays for the memory it touches
// and not for freeing the previous run's records.
// The peak_MB counter of BM_LoadAll is the process's peak resident memory while loading. The
// data files it loads are cached below the temporary folder, so a filtered run
// (--benchmark_filter=BM_LoadAll/200000) under /usr/bin/time -v measures the load alone.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "storage/data_files.h"

namespace billable::bench {
namespace {

template <class R>
std::size_t saveList(const std::string& folder, int kind,
                     const std::vector<std::shared_ptr<R>>& list, benchmark::State& state) {
    // Written as the application writes it: its beginning goes to the file while the rest is
    // encoded.
    std::size_t size = 0;
    const IoResult r = writeFileAtomically(folder + "/" + dataFileName(kind), [&](auto& sink) {
        MadeBytes made = encodeRecordListInto(&sink, rootKey(kind), list);
        size = made.bytes.size();
        return made;
    });
    if (!r.ok) state.SkipWithError(r.error.c_str());
    return size;
}

void BM_SaveAll(benchmark::State& state) {
    const auto sessions = static_cast<std::size_t>(state.range(0));
    BufferedLog log;
    RecordEnvironment env(log);
    DataSet data = makeDataSet(env.context(), sessions);
    const std::string folder = makeTempFolder("billable-bench-save");
    std::size_t bytes = 0;
    int round = 0;
    for (auto _ : state) {
        // One edit in each list, so every file really differs from the one on disk.
        const std::string mark = "edit " + std::to_string(++round);
        data.clients.front()->setCity(mark);
        data.projects.front()->setTotalTime(mark);
        data.sessions.front()->setTxtNotes(mark);
        data.invoices.front()->setInvoiceNotes(mark);
        bytes = saveList(folder, kClientsKind, data.clients, state) +
                saveList(folder, kProjectsKind, data.projects, state) +
                saveList(folder, kSessionsKind, data.sessions, state) +
                saveList(folder, kInvoicesKind, data.invoices, state);
    }
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    removeFolder(folder);
}

// The encoding alone, without the writes: what a faster encoder changes.
void BM_EncodeSessions(benchmark::State& state) {
    BufferedLog log;
    RecordEnvironment env(log);
    DataSet data = makeDataSet(env.context(), static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) bytes = encodeRecordList(rootKey(kSessionsKind), data.sessions).size();
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

template <class R>
void loadList(const std::string& folder, int kind, const RecordContextPtr& ctx, Log& log,
              std::vector<std::shared_ptr<R>>& out, benchmark::State& state) {
    const LoadResult r = loadRecordList<R>(folder + "/" + dataFileName(kind), rootKey(kind), ctx,
                                           log, kBenchNow, out);
    if (r.status != LoadResult::Status::Loaded) state.SkipWithError(r.message.c_str());
}

void BM_LoadAll(benchmark::State& state) {
    const auto sessions = static_cast<std::size_t>(state.range(0));
    const std::string folder = cachedDataFolder(sessions);
    BufferedLog log;
    RecordEnvironment env(log);
    ClientList clients;
    ProjectList projects;
    SessionList stored;
    InvoiceList invoices;
    releaseFreedMemory();
    resetPeakResident();
    for (auto _ : state) {
        // Dropping the previous load's records is not part of a start-up, nor is the heap's
        // tidying after it: a start-up loads into a fresh heap.
        state.PauseTiming();
        clients.clear();
        projects.clear();
        stored.clear();
        invoices.clear();
        releaseFreedMemory();
        const std::size_t linesBefore = log.linesWritten();
        state.ResumeTiming();

        loadList(folder, kClientsKind, env.context(), log, clients, state);
        loadList(folder, kProjectsKind, env.context(), log, projects, state);
        loadList(folder, kSessionsKind, env.context(), log, stored, state);
        loadList(folder, kInvoicesKind, env.context(), log, invoices, state);
        log.flush();

        state.PauseTiming();
        if (stored.size() != sessions || projects.size() != kProjects)
            state.SkipWithError("incomplete load");
        state.counters["log_lines"] = static_cast<double>(log.linesWritten() - linesBefore);
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = static_cast<double>(peakResidentBytes()) / 1e6;
}

BENCHMARK(BM_EncodeSessions)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAll)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadAll)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace billable::bench
