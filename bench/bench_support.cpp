/*
 * Builds deterministic benchmark data sets and supplies helpers for temporary folders, data files
 * and process memory figures. A seeded splitmix64 Random drives the text, identifier and duration
 * helpers that makeDataSet uses. makeDataSet builds clients first, then projects that pick
 * clients, sessions that pick projects, and invoices that copy project fields, so later kinds read
 * earlier ones. cachedDataFolder writes each session count's files once below the temporary
 * folder, guarded by a marker written last. BufferedLog and RecordEnvironment supply the log,
 * settings, clock and day normalisation that the records need.
 */
#include "bench_support.h"

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unordered_set>

#include "storage/data_files.h"

namespace billable::bench {

namespace fs = std::filesystem;

namespace {

// Bump when the generated records change, so stale cached files are not reused.
constexpr int kGeneratorVersion = 2;
// Seconds in a day: Date values here are seconds, so whole days are added as multiples of kDay.
constexpr double kDay = 86400.0;

// splitmix64: small, fast and the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // Each call moves the state by a fixed odd step and mixes the result with shifts and
        // multiplies, so one seed always gives one sequence.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    std::size_t between(std::size_t lo, std::size_t hi) { return lo + next() % (hi - lo + 1); }
    // chance(10) is true when the draw modulo 100 falls in 0..9, about one call in ten.
    bool chance(unsigned percent) { return next() % 100 < percent; }

private:
    std::uint64_t state_;
};

const std::array<std::string_view, 32> kWords = {
    "Acme",   "Northwind", "Harbor",  "Summit", "Copper", "Lantern", "Meadow",     "Vertex",
    "Atlas",  "Beacon",    "Cedar",   "Delta",  "Ember",  "Falcon",  "Granite",    "Horizon",
    "Iris",   "Juniper",   "Kestrel", "Linden", "Maple",  "Nimbus",  "Orchard",    "Pioneer",
    "Quartz", "Riverside", "Sierra",  "Tundra", "Umbra",  "Willow",  "Consulting", "Studio"};
const std::array<std::string_view, 16> kNoteWords = {
    "call with", "fixed", "review of", "layout", "invoice", "meeting", "client", "draft",
    "deploy",    "tests", "notes",     "bug",    "design",  "budget",  "plan",   "email"};
// One text in ten carries one of these.
const std::array<std::string_view, 10> kNonAsciiWords = {
    "Société", "Müller",    "Zürich", "Ærøskøbing", "Çelik",
    "Łódź",    "São Paulo", "東京",   "café",       "naïve"};

// `words` joined by spaces until the text is between `lo` and `hi` bytes long.
template <std::size_t N>
std::string text(Random& random, const std::array<std::string_view, N>& words, std::size_t lo,
                 std::size_t hi) {
    // The target is drawn before anything else, so every later draw in this call depends on it.
    const std::size_t target = random.between(lo, hi);
    std::string out;
    if (random.chance(10)) out += kNonAsciiWords[random.next() % kNonAsciiWords.size()];
    // Whole words are appended until the target is reached, so the text can overrun the target by
    // up to one word and a space; it is trimmed only past hi.
    while (out.size() < target) {
        if (!out.empty()) out += ' ';
        out += words[random.next() % N];
    }
    // Cut back to the target without splitting a UTF-8 sequence.
    if (out.size() > hi) {
        std::size_t cut = hi;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

std::string name(Random& random) {
    return text(random, kWords, 10, 30);
}

std::string notes(Random& random) {
    // 15% of notes are empty; the others are 1 to 80 bytes.
    if (random.chance(15)) return "";
    return text(random, kNoteWords, 1, 80);
}

// Decimal identifiers as the controller makes them, unique within a data set.
class Identifiers {
public:
    explicit Identifiers(Random& random) : random_(random) {}
    std::string next() {
        for (;;) {
            // Identifiers are below 2^31. One instance serves every record kind, so they are
            // unique across clients, projects and sessions alike.
            std::string id = std::to_string(random_.next() % 2147483648ULL);
            // insert reports false for a repeat, and the loop then draws again.
            if (used_.insert(id).second) return id;
        }
    }

private:
    Random& random_;
    std::unordered_set<std::string> used_;
};

std::string duration(Random& random) {
    // Hours 0 to 400, minutes and seconds unpadded, for example "7:5:42".
    return std::to_string(random.between(0, 400)) + ":" + std::to_string(random.between(0, 59)) +
           ":" + std::to_string(random.between(0, 59));
}

}  // namespace

// sink_ stays null if the open fails; flush and the destructor check for that.
BufferedLog::BufferedLog() : sink_(std::fopen("/dev/null", "w")) {
    buffer_.reserve(64 << 10);
}

BufferedLog::~BufferedLog() {
    flush();
    if (sink_) std::fclose(sink_);
}

void BufferedLog::line(std::string_view text) {
    buffer_.append(text);
    buffer_.push_back('\n');
    // Handed on every kBatchLines lines, as the application's sink does.
    if (++lines_ % kBatchLines == 0) flush();
}

// The buffer is cleared even without a sink, so it never grows past one batch.
void BufferedLog::flush() {
    if (sink_ && !buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), sink_);
    buffer_.clear();
}

// Members are built in their declaration order. The settings path needs folder_, days_ needs
// settings_ and clock_, and context_ needs days_.
RecordEnvironment::RecordEnvironment(Log& log)
    : folder_(makeTempFolder("billable-bench-settings")),
      log_(log),
      settings_(folder_ + "/hvSettings.plist", log),
      clock_(kBenchNow),
      days_(settings_, clock_, log),
      context_(std::make_shared<RecordContext>(log, days_)) {}

RecordEnvironment::~RecordEnvironment() {
    // The body runs before the members are destroyed, so the folder goes while settings_ still
    // exists.
    removeFolder(folder_);
}

DataSet makeDataSet(const RecordContextPtr& ctx, std::size_t sessionCount) {
    // The seed depends on sessionCount: the same count always yields the same records, and
    // different counts yield different ones.
    Random random(0x5EED0000ULL + sessionCount);
    Identifiers ids(random);
    // The data span is 3 × 365 = 1,095 days ending at kBenchNow.
    const Date firstDay = kBenchNow - 3 * 365 * kDay;
    DataSet data;

    for (std::size_t i = 0; i < kClients; ++i) {
        auto c = Client::create(ctx);
        c->setCompanyName(name(random));
        c->setContactName(name(random));
        c->setEmail("contact" + std::to_string(i) + "@example.org");
        c->setStreet(std::to_string(random.between(1, 999)) + " " + name(random));
        c->setCity(name(random));
        c->setCountry(random.chance(70) ? "USA" : "Deutschland");
        c->setState(random.chance(50) ? "CA" : "");
        c->setPostalCode(std::to_string(random.between(10000, 99999)));
        c->setPhoneNumber("+1 555 " + std::to_string(random.between(1000000, 9999999)));
        c->setClientID(ids.next());
        data.clients.push_back(c);
    }
    for (std::size_t i = 0; i < kProjects; ++i) {
        const Client& client = *data.clients[random.next() % kClients];
        auto p = Project::create(ctx);
        p->setProjectName(name(random));
        p->setClientName(client.company());
        // Projects start within the first 900 days and end 0 to 180 days later.
        const Date start = firstDay + kDay * static_cast<double>(random.between(0, 900));
        p->setStartDate(start);
        p->setEndDate(start + kDay * static_cast<double>(random.between(0, 180)));
        p->setTotalTime(duration(random));
        p->setProjectID(ids.next());
        p->setClientID(client.clientID());
        data.projects.push_back(p);
    }
    data.sessions.reserve(sessionCount);
    for (std::size_t i = 0; i < sessionCount; ++i) {
        const Project& project = *data.projects[random.next() % kProjects];
        auto s = Session::create(ctx);
        s->setProjectName(project.projectName());
        s->setClientName(project.clientName());
        const Date day = firstDay + kDay * static_cast<double>(random.between(0, 3 * 365));
        s->setSessionDate(day);
        if (!random.chance(5)) {  // a few were never started
            // A session starts between 07:00 and 20:00 of its day; 3% of started sessions get no
            // end, and an end otherwise follows by 5 minutes to 5 hours.
            const Date start = day + static_cast<double>(random.between(7 * 3600, 20 * 3600));
            s->setStartTime(start);
            if (!random.chance(3))
                s->setEndTime(start + static_cast<double>(random.between(300, 5 * 3600)));
        }
        s->setTxtNotes(notes(random));
        s->setProjectIDref(project.projectID());
        s->setSessionID(ids.next());
        data.sessions.push_back(s);
    }
    for (std::size_t i = 0; i < kInvoices; ++i) {
        const Project& project = *data.projects[random.next() % kProjects];
        auto inv = Invoice::create(ctx);
        // Invoice numbers run 1 to kInvoices in order and do not use ids.
        inv->setInvoiceNumber(std::to_string(i + 1));
        inv->setProjectName(project.projectName());
        inv->setClientName(project.clientName());
        inv->setStartDate(project.startDate());
        inv->setEndDate(project.endDate());
        inv->setTotalTime(project.totalTime());
        inv->setProjectID(project.projectID());
        inv->setClientID(project.clientID());
        inv->setApprovalName("-");
        inv->setInvoiceNotes(notes(random));
        // Amounts are drawn in hundredths, so materials range from 0.00 to 500.00.
        inv->setMaterialsTotal(static_cast<float>(random.between(0, 50000)) / 100.0f);
        inv->setInvoiceDeposit(static_cast<float>(random.between(0, 20000)) / 100.0f);
        inv->setInvoiceRate(static_cast<double>(random.between(2000, 15000)) / 100.0);
        data.invoices.push_back(inv);
    }
    return data;
}

std::string makeTempFolder(std::string_view name) {
    // Together with the process id, the counter gives each call in a run its own folder name.
    static unsigned counter = 0;
    const fs::path folder =
        fs::temp_directory_path() /
        (std::string(name) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    // Clears anything left under the same name by an earlier process that had the same id.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

void removeFolder(const std::string& folder) {
    std::error_code ec;
    // The error_code overload reports failure through ec rather than throwing, and ec is ignored.
    fs::remove_all(folder, ec);
}

namespace {

void writeOrThrow(const std::string& path, const std::string& bytes) {
    const IoResult r = writeFileAtomically(path, bytes);
    // A failed write stops the caller with the IoResult's message.
    if (!r.ok) throw std::runtime_error(r.error);
}

}  // namespace

void writeDataFiles(const std::string& folder, const DataSet& data) {
    writeOrThrow(folder + "/" + dataFileName(kClientsKind),
                 encodeRecordList(rootKey(kClientsKind), data.clients));
    writeOrThrow(folder + "/" + dataFileName(kProjectsKind),
                 encodeRecordList(rootKey(kProjectsKind), data.projects));
    writeOrThrow(folder + "/" + dataFileName(kSessionsKind),
                 encodeRecordList(rootKey(kSessionsKind), data.sessions));
    writeOrThrow(folder + "/" + dataFileName(kInvoicesKind),
                 encodeRecordList(rootKey(kInvoicesKind), data.invoices));
}

std::string cachedDataFolder(std::size_t sessions) {
    const fs::path folder =
        fs::temp_directory_path() / ("billable-bench-data-v" + std::to_string(kGeneratorVersion) +
                                     "-" + std::to_string(sessions));
    const fs::path marker = folder / "complete";
    // The marker is written only after all four files exist, so an interrupted build leaves no
    // marker and is redone next time.
    if (fs::exists(marker)) return folder.string();
    fs::create_directories(folder);
    {
        // The scope destroys env, removing its settings folder, before the marker is written.
        BufferedLog log;
        RecordEnvironment env(log);
        writeDataFiles(folder.string(), makeDataSet(env.context(), sessions));
    }
    std::ofstream(marker) << "data files of " << sessions << " sessions\n";
    return folder.string();
}

void releaseFreedMemory() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

std::size_t peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // VmHWM is given in kB. stoull skips the leading spaces and stops at " kB", so "VmHWM:
        // 1000 kB" gives 1,024,000.
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    // Returns 0 when the file cannot be read or holds no VmHWM line.
    return 0;
}

void resetPeakResident() {
    // Writing 5 to clear_refs resets the peak to the current resident size (Linux 4.0 and later).
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

std::size_t heapInUse() {
#ifdef __GLIBC__
    // uordblks is the number of bytes currently allocated by malloc.
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

}  // namespace billable::bench
