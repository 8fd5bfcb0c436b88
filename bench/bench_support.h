#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "model/client.h"
#include "model/invoice.h"
#include "model/project.h"
#include "model/record_context.h"
#include "model/session.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "storage/day_normaliser.h"
#include "storage/settings.h"
#include "support/manual_clock.h"

// Realistic data sets shared by every benchmark: N stored sessions over 1,000 projects of 200
// clients, with 2,000 invoices; names of 10 to 30 characters, notes of 0 to 80, some of them not
// ASCII. The same N always gives the same records.
namespace billable::bench {

inline constexpr std::size_t kProjects = 1000;
inline constexpr std::size_t kClients = 200;
inline constexpr std::size_t kInvoices = 2000;
// 2025-06-02 09:00:00 UTC: "now" for every benchmark.
inline constexpr Date kBenchNow = 770547600.0;

// A log that formats every line into a buffer and hands it on in blocks of lines, as the
// application's sink does; the blocks go to /dev/null, so no terminal is measured.
class BufferedLog : public Log {
public:
    BufferedLog();
    ~BufferedLog() override;
    BufferedLog(const BufferedLog&) = delete;
    BufferedLog& operator=(const BufferedLog&) = delete;
    void line(std::string_view text) override;
    void flush() override;
    std::size_t linesWritten() const { return lines_; }

    static constexpr std::size_t kBatchLines = 1024;

private:
    std::string buffer_;
    std::FILE* sink_;
    std::size_t lines_ = 0;
};

// What records need: a settings file in its own temporary folder, a clock standing at
// kBenchNow, the day normalisation and a log.
class RecordEnvironment {
public:
    explicit RecordEnvironment(Log& log);
    ~RecordEnvironment();
    RecordEnvironment(const RecordEnvironment&) = delete;
    RecordEnvironment& operator=(const RecordEnvironment&) = delete;

    const RecordContextPtr& context() const { return context_; }
    Log& log() { return log_; }

private:
    std::string folder_;
    Log& log_;
    SettingsFile settings_;
    ManualClock clock_;
    DayNormaliser days_;
    RecordContextPtr context_;
};

struct DataSet {
    ClientList clients;
    ProjectList projects;
    SessionList sessions;  // the stored sessions
    InvoiceList invoices;
};

DataSet makeDataSet(const RecordContextPtr& ctx, std::size_t sessions);

// A new, empty folder below the system's temporary folder; removed by the caller.
std::string makeTempFolder(std::string_view name);
void removeFolder(const std::string& folder);

// Writes the four main data files of `data` (clients, projects, sessions, invoices).
void writeDataFiles(const std::string& folder, const DataSet& data);

// A folder holding the four data files of the data set for `sessions`, made on first use and
// kept below the temporary folder, so that a run measuring a load (for example under
// /usr/bin/time -v) does not also pay for building the records.
std::string cachedDataFolder(std::size_t sessions);

// Hands memory freed by the program back to the system (glibc); a no-op elsewhere.
void releaseFreedMemory();

// The process's peak resident memory so far, and a reset of that peak (Linux); 0 / no-op where
// the system does not tell.
std::size_t peakResidentBytes();
void resetPeakResident();

// The bytes the program's heap holds in use now (glibc); 0 where the library does not tell.
std::size_t heapInUse();

}  // namespace billable::bench
