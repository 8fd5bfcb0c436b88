#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/keyed_archive.h"
#include "format/plist.h"
#include "model/session.h"
#include "storage/data_file_writer.h"
#include "storage/data_files.h"
#include "storage/data_folder_lock.h"
#include "storage/day_normaliser.h"
#include "storage/settings.h"
#include "support/manual_clock.h"
#include "support/record_setup.h"
#include "support/test_support.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

// A record of this test only: the archive layer knows nothing of the real records.
struct Memo {
    static constexpr std::string_view kClassName = "Memo";
    OptText text;
    OptDate when;

    static std::shared_ptr<Memo> initWithCoder(KeyedUnarchiver& coder, RecordContextPtr) {
        auto m = std::make_shared<Memo>();
        m->text = coder.decodeString("text");
        m->when = coder.decodeDate("when");
        return m;
    }
    void encodeWithCoder(KeyedArchiver& coder) const {
        coder.encodeString("text", text);
        coder.encodeDate("when", when);
    }
};
using MemoList = std::vector<std::shared_ptr<Memo>>;

MemoList memos(std::initializer_list<std::pair<OptText, OptDate>> items) {
    MemoList list;
    for (const auto& [text, when] : items) {
        auto m = std::make_shared<Memo>();
        m->text = text;
        m->when = when;
        list.push_back(m);
    }
    return list;
}

// 2026-12-11 14:30:00 UTC (the tests run with TZ=UTC).
constexpr Date kNow = 818692200.0;

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DataFilesTest, KindsNameTheirFilesAndRootKeys) {
    const char* names[] = {"clients.hvd", "projects.hvd", "sessions.hvd", "invoices.hvd",
                           "profiles.hvd"};
    const char* keys[] = {"clients", "projects", "sessions", "invoices", "profile"};
    for (int kind = kClientsKind; kind <= kProfilesKind; ++kind) {
        EXPECT_STREQ(dataFileName(kind), names[kind]);
        EXPECT_STREQ(rootKey(kind), keys[kind]);
    }
    for (const int outside : {-1, 5, 1000}) {
        EXPECT_EQ(dataFileName(outside), nullptr);
        EXPECT_EQ(rootKey(outside), nullptr);
    }
}

TEST(DataFilesTest, DefaultDataFolderFollowsXdgDataHome) {
    const std::string savedXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(defaultDataFolder(), "/data/xdg/Deziriri_RIR");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(defaultDataFolder(), "/home/someone/.local/share/Deziriri_RIR");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(defaultDataFolder(), "/home/someone/.local/share/Deziriri_RIR");
    setenv("HOME", savedHome.c_str(), 1);
    setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

TEST(DataFilesTest, EnsureFolderCreatesMissingParentsAndRefusesAFile) {
    const std::string dir = test::makeTempDir("data_files_folder");
    const std::string nested = dir + "/a/b/Deziriri_RIR";
    EXPECT_TRUE(ensureFolder(nested).ok);
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(ensureFolder(nested).ok);  // already there

    const std::string file = dir + "/plain-file";
    test::writeFile(file, "x");
    const IoResult atFile = ensureFolder(file);
    EXPECT_FALSE(atFile.ok);
    EXPECT_NE(atFile.error.find(file), std::string::npos) << atFile.error;
    EXPECT_EQ(test::readFile(file), "x");

    const IoResult below = ensureFolder(file + "/Deziriri_RIR");
    EXPECT_FALSE(below.ok);
    EXPECT_FALSE(below.error.empty());
}

// A file of the user's choosing keeps its mode when replaced; the user's data becomes private.
TEST(DataFilesTest, AtomicWriteReplacesTheFileSetsItsModeAndLeavesNothingBehind) {
    const std::string dir = test::makeTempDir("data_files_atomic");
    const std::string path = dir + "/clients.hvd";
    ASSERT_TRUE(writeFileAtomically(path, "first").ok);
    const auto modeAfterReplacing = [&](FileAccess access) {
        EXPECT_EQ(::chmod(path.c_str(), 0640), 0);
        const IoResult second = writeFileAtomically(path, std::string("second\0bytes", 12), access);
        EXPECT_TRUE(second.ok) << second.error;
        EXPECT_EQ(test::readFile(path), std::string("second\0bytes", 12));
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_mode & 0777;
    };
    EXPECT_EQ(modeAfterReplacing(FileAccess::AsChosen), 0640u);
    EXPECT_EQ(modeAfterReplacing(FileAccess::Private), 0600u);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"clients.hvd"});
}

// `write()` run with a file-size limit of 4 KiB, as if the disk filled up there.
IoResult withFullDiskAt4KiB(const std::function<IoResult()>& write) {
    rlimit saved{};
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) return {false, "getrlimit failed"};
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    const bool limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    const IoResult result = limited ? write() : IoResult{false, "setrlimit failed"};
    if (limited) ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}

// Each failure leaves the old file as it was, reports a readable sentence and leaves no
// temporary file behind.
TEST(DataFilesTest, FailedWritesLeaveTheOldBytes) {
    const std::string dir = test::makeTempDir("data_files_failures");

    // The target path is a folder: the rename fails.
    const std::string folderTarget = dir + "/sessions.hvd";
    fs::create_directory(folderTarget);
    IoResult r = writeFileAtomically(folderTarget, "new");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("sessions.hvd"), std::string::npos) << r.error;
    EXPECT_TRUE(fs::is_directory(folderTarget));

    // The folder does not exist.
    r = writeFileAtomically(dir + "/missing/clients.hvd", "new");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("temporary"), std::string::npos) << r.error;

    // The disk fills up half-way: the file-size limit makes the write fail after 4 KiB.
    const std::string path = dir + "/clients.hvd";
    test::writeFile(path, "old bytes");
    r = withFullDiskAt4KiB([&] { return writeFileAtomically(path, std::string(100000, 'n')); });
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("writing failed"), std::string::npos) << r.error;
    EXPECT_EQ(test::readFile(path), "old bytes");

    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"clients.hvd", "sessions.hvd"}));
}

struct MadeWhileWrittenCase {
    const char* name;
    std::vector<std::string> fed;  // the leading bytes handed over, in turn
    std::string returned;
    bool stale;
};

class MadeWhileWrittenTest : public testing::TestWithParam<MadeWhileWrittenCase> {};

const MadeWhileWrittenCase kMadeWhileWritten[] = {
    {"fed_as_they_grow",
     {"head", "head", "head and", "head and more"},
     "head and more, tail",
     false},
    {"fed_then_rewritten", {"headXX", "headXX and"}, "head and more", true},
    {"fed_more_than_returned", {"head and more"}, "head", false},
    {"nothing_fed", {}, "all of it", false},
};

// Whatever was handed over early, the file holds exactly the bytes returned, and nothing else is
// left in the folder.
TEST_P(MadeWhileWrittenTest, TheFileHoldsExactlyTheBytesReturned) {
    const MadeWhileWrittenCase& c = GetParam();
    const std::string dir = test::makeTempDirForCurrentTest();
    const std::string path = dir + "/sessions.hvd";
    test::writeFile(path, "old bytes");
    const IoResult r = writeFileAtomically(path, [&](LeadingBytesSink& sink) {
        for (const std::string& leading : c.fed) sink.take(leading);
        return MadeBytes{c.returned, c.stale};
    });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(test::readFile(path), c.returned);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"sessions.hvd"});
}

INSTANTIATE_TEST_SUITE_P(Cases, MadeWhileWrittenTest, testing::ValuesIn(kMadeWhileWritten),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(DataFilesTest, AFailureWhileTheBytesAreMadeLeavesTheOldFile) {
    const std::string dir = test::makeTempDir("data_files_made_failures");
    const std::string path = dir + "/sessions.hvd";
    test::writeFile(path, "old bytes");

    // The making fails after handing over a beginning.
    EXPECT_THROW(writeFileAtomically(path,
                                     [](LeadingBytesSink& sink) -> MadeBytes {
                                         sink.take("partial");
                                         throw ArchiveError("too many objects");
                                     }),
                 ArchiveError);
    EXPECT_EQ(test::readFile(path), "old bytes");
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"sessions.hvd"});

    // The disk fills up while the beginning is written: the file-size limit stops it at 4 KiB.
    const IoResult r = withFullDiskAt4KiB([&] {
        return writeFileAtomically(path, [](LeadingBytesSink& sink) {
            const std::string bytes(100000, 'n');
            sink.take(std::string_view(bytes).substr(0, 50000));
            return MadeBytes{bytes};
        });
    });
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("writing failed"), std::string::npos) << r.error;
    EXPECT_EQ(test::readFile(path), "old bytes");
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"sessions.hvd"});
}

TEST(DataFilesTest, AReadOnlyFolderRefusesTheWriteAndKeepsTheOldBytes) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const std::string dir = test::makeTempDir("data_files_read_only");
    const std::string path = dir + "/projects.hvd";
    test::writeFile(path, "old bytes");
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    const IoResult r = writeFileAtomically(path, "new bytes");
    ::chmod(dir.c_str(), 0755);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("projects.hvd"), std::string::npos) << r.error;
    EXPECT_EQ(test::readFile(path), "old bytes");
}

class LoadTest : public testing::Test {
protected:
    LoadResult load(MemoList& out) {
        return loadRecordList<Memo>(path, "memos", nullptr, log, kNow, out);
    }

    std::string dir = test::makeTempDir("data_files_load");
    std::string path = dir + "/memos.hvd";
    MemoList loaded = memos({{"kept", 1.0}});
    MemoryLog log;
};

TEST_F(LoadTest, AMissingFileLoadsAsAnEmptyListSilently) {
    const LoadResult r = load(loaded);
    EXPECT_EQ(r.status, LoadResult::Status::Missing);
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LoadTest, AListWrittenAndLoadedComesBackInOrderFromBinaryOrXml) {
    const MemoList written =
        memos({{"one", 10.5}, {std::nullopt, std::nullopt}, {"", -5.0}, {"drei – 3", 10.5}});
    const std::string bytes = encodeRecordList<Memo>("memos", written);
    for (const std::string& form : {bytes, writeXmlPropertyList(parsePropertyList(bytes))}) {
        test::writeFile(path, form);
        const LoadResult r = load(loaded);
        ASSERT_EQ(r.status, LoadResult::Status::Loaded) << r.message;
        ASSERT_EQ(loaded.size(), written.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(loaded[i]->text, written[i]->text);
            EXPECT_EQ(loaded[i]->when, written[i]->when);
        }
    }
    EXPECT_TRUE(log.lines().empty());
}

// A root that is not {"memos": [...]} holds something that was not read: like an unreadable
// file, it is copied aside before anything could be saved over it.
TEST_F(LoadTest, ARootWithoutTheExpectedListIsUnreadable) {
    KeyedArchiver nullList;
    const std::string damagedKey = encodeRecordList<Memo>("memor", memos({{"x", 1.0}}));
    for (const std::string& bytes :
         {encodeRecordList<Memo>("other", memos({{"x", 1.0}})), damagedKey, nullList.finish("")}) {
        test::writeFile(path, bytes);
        const LoadResult r = load(loaded);
        EXPECT_EQ(r.status, LoadResult::Status::Unreadable);
        EXPECT_NE(r.message.find("no list under \"memos\""), std::string::npos) << r.message;
        ASSERT_TRUE(r.asidePath.has_value());
        EXPECT_EQ(test::readFile(*r.asidePath), bytes);
        EXPECT_EQ(loaded.size(), 1u);
    }
}

// Nothing larger than any real data file is read; the file is moved aside, whole. A pipe in
// place of a file does not hang the start-up.
TEST_F(LoadTest, AHugeFileOrAPipeIsRefusedBeforeReading) {
    test::writeFile(path, "");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kLargestDataFile + 1)), 0);  // sparse
    LoadResult r = load(loaded);
    EXPECT_EQ(r.status, LoadResult::Status::Unreadable);
    EXPECT_NE(r.message.find("far more than any data file"), std::string::npos) << r.message;
    ASSERT_TRUE(r.asidePath.has_value());
    EXPECT_EQ(fs::file_size(*r.asidePath), kLargestDataFile + 1);
    EXPECT_FALSE(fs::exists(path));
    fs::remove(*r.asidePath);

    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    r = load(loaded);
    EXPECT_EQ(r.status, LoadResult::Status::Unreadable);
    EXPECT_FALSE(r.asidePath.has_value());
    EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(LoadTest, AnUnreadableFileIsCopiedAsideUntouchedAndTheListKept) {
    const std::string bytes = "bplist00 this is not a property list at all";
    test::writeFile(path, bytes);
    const LoadResult r = load(loaded);
    EXPECT_EQ(r.status, LoadResult::Status::Unreadable);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->text, "kept");
    EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
    ASSERT_TRUE(r.asidePath.has_value());
    EXPECT_EQ(*r.asidePath, path + ".unreadable-20261211-143000");
    EXPECT_EQ(test::readFile(*r.asidePath), bytes);
    EXPECT_EQ(test::readFile(path), bytes);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("main: Caught NSInvalidUnarchiveOperationException: ", 0), 0u)
        << log.lines()[0];

    // A second failure within the same second keeps the first copy and makes another.
    const LoadResult again = load(loaded);
    ASSERT_TRUE(again.asidePath.has_value());
    EXPECT_NE(*again.asidePath, *r.asidePath);
    EXPECT_EQ(test::readFile(*again.asidePath), bytes);
}

// When the copy aside cannot be made (the disk is full), the result says so and names no copy:
// the file is then the only place its records are.
TEST_F(LoadTest, AnUnreadableFileThatCannotBeCopiedAsideSaysSo) {
    const std::string bytes = "bplist00" + std::string(100000, 'x');
    test::writeFile(path, bytes);
    LoadResult r;
    withFullDiskAt4KiB([&] {
        r = load(loaded);
        return IoResult{};
    });
    EXPECT_EQ(r.status, LoadResult::Status::Unreadable);
    EXPECT_FALSE(r.asidePath.has_value());
    EXPECT_NE(r.message.find("No copy could be kept aside"), std::string::npos) << r.message;
    EXPECT_TRUE(test::readFile(path) == bytes);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"memos.hvd"});
}

TEST_F(LoadTest, RecordsOfAnotherClassMakeTheFileUnreadable) {
    KeyedArchiver archiver;
    archiver.beginRecord("Client");
    archiver.encodeString("text", std::string("x"));
    archiver.endRecord();
    test::writeFile(path, archiver.finish("memos"));
    const LoadResult r = load(loaded);
    EXPECT_EQ(r.status, LoadResult::Status::Unreadable);
    EXPECT_NE(r.message.find("archived as Client, not as Memo"), std::string::npos) << r.message;
    EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(LoadTest, AFolderInPlaceOfTheFileIsUnreadableWithoutACopy) {
    fs::create_directory(path);
    const LoadResult r = load(loaded);
    EXPECT_EQ(r.status, LoadResult::Status::Unreadable);
    EXPECT_FALSE(r.asidePath.has_value());
    EXPECT_EQ(loaded.size(), 1u);
    EXPECT_EQ(log.countPrefix("main: Caught "), 1);
}

// The files of tests/fixtures/archive, written by Python's plistlib: every broken one is
// unreadable with a copy aside, and the samples load as real sessions with every field.
class FixtureTest : public ::testing::Test, protected test::RecordSetUp {
protected:
    FixtureTest() : RecordSetUp(kNow, test::makeTempDir("data_files_fixtures")) {}
    LoadResult loadSessions(const std::string& fixture, SessionList& out) {
        const std::string copy = dir + "/" + fixture;
        fs::copy_file(std::string(BILLABLE_FIXTURES_DIR) + "/archive/" + fixture, copy,
                      fs::copy_options::overwrite_existing);
        return loadRecordList<Session>(copy, "sessions", ctx, log, kNow, out);
    }
};

TEST_F(FixtureTest, EveryBrokenFileIsUnreadableAndCopiedAside) {
    int broken = 0;
    for (const auto& e : fs::directory_iterator(std::string(BILLABLE_FIXTURES_DIR) + "/archive")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("broken_", 0) != 0) continue;
        ++broken;
        SessionList sessions{Session::create(ctx)};
        const LoadResult r = loadSessions(name, sessions);
        EXPECT_EQ(r.status, LoadResult::Status::Unreadable) << name;
        EXPECT_EQ(sessions.size(), 1u) << name;
        ASSERT_TRUE(r.asidePath.has_value()) << name;
        EXPECT_EQ(test::readFile(*r.asidePath), test::readFile(e.path().string())) << name;
    }
    EXPECT_GE(broken, 15);
    EXPECT_EQ(log.countPrefix("main: Caught "), broken);
}

// A pasted template: ten thousand sessions carrying the same 20 KB note save to a file that
// loads again, holding the note once.
TEST_F(FixtureTest, ALongNoteThatManySessionsShareLoadsBack) {
    const Text note(std::string(20000, 'n'));
    SessionList sessions;
    for (int i = 0; i < 10000; ++i) {
        auto session = Session::create(ctx);
        session->setTxtNotes(note);
        session->setSessionID(std::to_string(i));
        sessions.push_back(session);
    }
    const std::string path = dir + "/sessions.hvd";
    test::writeFile(path, encodeRecordList<Session>("sessions", sessions));
    SessionList loaded;
    const LoadResult r = loadRecordList<Session>(path, "sessions", ctx, log, kNow, loaded);
    ASSERT_EQ(r.status, LoadResult::Status::Loaded) << r.message;
    ASSERT_EQ(loaded.size(), 10000u);
    EXPECT_EQ(loaded[9999]->txtNotes(), note);
    EXPECT_TRUE(loaded[9999]->txtNotes()->sharesWith(*loaded[0]->txtNotes()));
}

TEST_F(FixtureTest, SessionsWrittenByPlistlibLoadWithEveryField) {
    for (const char* name : {"sample_sessions.hvd", "sample_sessions_xml.hvd"}) {
        SessionList sessions;
        const LoadResult r = loadSessions(name, sessions);
        ASSERT_EQ(r.status, LoadResult::Status::Loaded) << name << ": " << r.message;
        ASSERT_EQ(sessions.size(), 2u);
        const Session& s = *sessions[0];
        EXPECT_EQ(s.projectName(), "Website relaunch");
        EXPECT_EQ(s.clientName(), "Société Générale");
        EXPECT_EQ(s.sessionDate(), 787104000.0);
        EXPECT_EQ(s.startTime(), 787136400.0);
        EXPECT_EQ(s.endTime(), 787143600.0);
        EXPECT_EQ(s.txtNotes(), "Wireframes, café talk");
        EXPECT_EQ(s.projectIDref(), "1804289383");
        EXPECT_EQ(s.sessionID(), "846930886");
        const Session& t = *sessions[1];
        EXPECT_EQ(t.startTime(), std::nullopt);
        EXPECT_EQ(t.endTime(), std::nullopt);
        EXPECT_EQ(t.txtNotes(), "");
        EXPECT_EQ(t.sessionID(), "1681692777");
    }
}

// A text another program stored with an unpaired surrogate: the file loads, the character reads
// as U+FFFD, and one line says so.
TEST_F(FixtureTest, AnUnpairedSurrogateLoadsAsAReplacementCharacter) {
    SessionList sessions;
    const LoadResult r = loadSessions("sample_unpaired_surrogate.hvd", sessions);
    ASSERT_EQ(r.status, LoadResult::Status::Loaded) << r.message;
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]->txtNotes(), "\uFFFD\u00e9\u00e9\u00e9");
    EXPECT_EQ(log.countPrefix("main: Caught"), 0);
    ASSERT_EQ(log.count("\"" + dir +
                        "/sample_unpaired_surrogate.hvd\": 1 unpaired surrogate(s) "
                        "in its texts, read as U+FFFD"),
              1);
}

class WriterTest : public testing::Test {
protected:
    ino_t inode() const {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    }
    std::vector<std::string> backups() const {
        return fs::exists(dir + "/backups") ? filesIn(dir + "/backups")
                                            : std::vector<std::string>{};
    }
    std::string dir = test::makeTempDir("data_files_writer");
    std::string path = dir + "/clients.hvd";
    ManualClock clock{kNow};
    DataFileWriter writer{clock, dir + "/backups"};
};

// Only a file this writer wrote, untouched since, counts as holding what was written.
TEST_F(WriterTest, KnowsWhetherTheFileIsStillTheOneItWrote) {
    EXPECT_FALSE(writer.holdsWhatWasWritten(path));
    test::writeFile(path, "read");
    writer.noteRead(path);
    EXPECT_FALSE(writer.holdsWhatWasWritten(path));  // read, not written here
    ASSERT_TRUE(writer.write(path, "written").ok);
    EXPECT_TRUE(writer.holdsWhatWasWritten(path));
    const ino_t first = inode();
    ASSERT_TRUE(writer.write(path, "written").ok);  // asked to, it writes
    EXPECT_NE(inode(), first);
    EXPECT_TRUE(writer.holdsWhatWasWritten(path));
    test::writeFile(path, "theirs");
    EXPECT_FALSE(writer.holdsWhatWasWritten(path));
    fs::remove(path);
    EXPECT_FALSE(writer.holdsWhatWasWritten(path));
}

// Whatever another program left at the path (a new version written in place, a file put there
// by renaming, a file where there was none) is copied aside, byte for byte, before the write.
TEST_F(WriterTest, AFileChangedOnDiskIsKeptAsideThenWritten) {
    ASSERT_TRUE(writer.write(path, "mine").ok);
    test::writeFile(path, "theirs, and longer");
    WriteOutcome r = writer.write(path, "mine");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(r.changedAside.has_value());
    EXPECT_EQ(*r.changedAside, path + ".changed-20261211-143000");
    EXPECT_EQ(test::readFile(*r.changedAside), "theirs, and longer");
    EXPECT_EQ(test::readFile(path), "mine");
    // The day's first replacement of a file keeps the version it replaced, theirs included.
    EXPECT_EQ(test::readFile(dir + "/backups/clients.hvd.2026-12-11"), "theirs, and longer");
    EXPECT_FALSE(writer.write(path, "mine").changedAside);  // told once

    // Same size, new file in its place (as another program saving atomically would leave it).
    test::writeFile(dir + "/other", "MINE");
    fs::rename(dir + "/other", path);
    r = writer.write(path, "mine");
    ASSERT_TRUE(r.changedAside.has_value());
    EXPECT_EQ(test::readFile(*r.changedAside), "MINE");
    EXPECT_EQ(test::readFile(path), "mine");

    // A file that went away is simply written again.
    fs::remove(path);
    r = writer.write(path, "mine");
    EXPECT_TRUE(r.ok && !r.changedAside);
    EXPECT_EQ(test::readFile(path), "mine");

    // A file that appeared where there was none when it was read.
    const std::string fresh = dir + "/projects.hvd";
    writer.noteRead(fresh);
    test::writeFile(fresh, "a second window's projects");
    r = writer.write(fresh, "mine");
    ASSERT_TRUE(r.changedAside.has_value());
    EXPECT_EQ(test::readFile(*r.changedAside), "a second window's projects");
}

// A file read whole and untouched since counts as read, not as written; one changed while it was
// read (known as it stood before the read) is kept aside before the first write over it.
TEST_F(WriterTest, AFileIsKnownAsItStoodBeforeItWasRead) {
    test::writeFile(path, "theirs");
    writer.noteRead(path);
    EXPECT_TRUE(writer.holdsWhatWasRead(path));
    EXPECT_FALSE(writer.holdsWhatWasWritten(path));
    ASSERT_TRUE(writer.write(path, "mine").ok);
    EXPECT_FALSE(writer.holdsWhatWasRead(path));  // written here since

    const std::string other = dir + "/projects.hvd";
    test::writeFile(other, "as read");
    const std::optional<FileStamp> beforeTheRead = FileStamp::of(other);
    test::writeFile(other, "changed while it was read");
    writer.noteRead(other, beforeTheRead);
    EXPECT_FALSE(writer.holdsWhatWasRead(other));
    const WriteOutcome r = writer.write(other, "mine");
    ASSERT_TRUE(r.changedAside.has_value());
    EXPECT_EQ(test::readFile(*r.changedAside), "changed while it was read");
}

// Another program's version that cannot be kept aside (the disk fills up while it is copied) is
// the only copy of what it holds: it stays as it is, and it is kept aside and replaced at the
// next write once there is room.
TEST_F(WriterTest, AChangedFileThatCannotBeCopiedAsideIsLeftAsItIs) {
    ASSERT_TRUE(writer.write(path, "mine").ok);
    const std::string theirs(100000, 't');
    test::writeFile(path, theirs);
    const IoResult r = withFullDiskAt4KiB([&] { return writer.write(path, "mine"); });
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("changed by another program"), std::string::npos) << r.error;
    EXPECT_TRUE(test::readFile(path) == theirs);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"clients.hvd"}));

    const WriteOutcome later = writer.write(path, "mine");
    ASSERT_TRUE(later.ok) << later.error;
    ASSERT_TRUE(later.changedAside.has_value());
    EXPECT_TRUE(test::readFile(*later.changedAside) == theirs);
    EXPECT_EQ(test::readFile(path), "mine");
}

// Once their version is safe aside it counts as seen: a write after it that fails does not keep
// it aside, or tell of it, a second time.
TEST_F(WriterTest, AChangedFileIsKeptAsideOnceWhenTheWriteAfterItFails) {
    ASSERT_TRUE(writer.write(path, "mine").ok);
    test::writeFile(path, "theirs");
    const IoResult full =
        withFullDiskAt4KiB([&] { return writer.write(path, std::string(100000, 'm')); });
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(test::readFile(path), "theirs");

    const WriteOutcome r = writer.write(path, "mine");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.changedAside.has_value());
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"backups", "clients.hvd",
                                                      "clients.hvd.changed-20261211-143000"}));
}

TEST_F(WriterTest, TheFileAsItWasReadIsReplacedWithoutACopy) {
    test::writeFile(path, "as loaded");
    writer.noteRead(path);
    const WriteOutcome r = writer.write(path, "saved");
    EXPECT_TRUE(r.ok && !r.changedAside);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"backups", "clients.hvd"}));
}

TEST_F(WriterTest, AFailedWriteIsReportedAndNotRemembered) {
    writer.noteRead(path);
    fs::create_directory(path);
    EXPECT_FALSE(writer.write(path, "x").ok);
    EXPECT_FALSE(writer.write(path, "x").ok);  // tried again, not skipped
    fs::remove(path);
    EXPECT_TRUE(writer.write(path, "x").ok);
    EXPECT_EQ(test::readFile(path), "x");
}

// The first replacement of each day keeps the version it replaces; the newest fourteen stay.
TEST_F(WriterTest, TheFirstReplacementOfEachDayKeepsTheOldVersion) {
    writer.noteRead(path);
    ASSERT_TRUE(writer.write(path, "day 0, first").ok);  // nothing to keep yet
    EXPECT_TRUE(backups().empty());
    ASSERT_TRUE(writer.write(path, "day 0, second").ok);
    ASSERT_TRUE(writer.write(path, "day 0, third").ok);
    EXPECT_EQ(backups(), std::vector<std::string>{"clients.hvd.2026-12-11"});
    EXPECT_EQ(test::readFile(dir + "/backups/clients.hvd.2026-12-11"), "day 0, first");

    for (int day = 1; day <= 20; ++day) {
        clock.advance(86400);
        ASSERT_TRUE(writer.write(path, "day " + std::to_string(day)).ok);
    }
    const std::vector<std::string> kept = backups();
    ASSERT_EQ(kept.size(), 14u);
    EXPECT_EQ(kept.front(), "clients.hvd.2026-12-18");
    EXPECT_EQ(kept.back(), "clients.hvd.2026-12-31");
    EXPECT_EQ(test::readFile(dir + "/backups/clients.hvd.2026-12-31"), "day 19");

    // A backup made earlier today (by an earlier run) is not replaced.
    DataFileWriter later{clock, dir + "/backups"};
    later.noteRead(path);
    ASSERT_TRUE(later.write(path, "day 20, again").ok);
    EXPECT_EQ(test::readFile(dir + "/backups/clients.hvd.2026-12-31"), "day 19");
}

// "projects.hvd", "sessions.hvd" and "invoices.hvd" have names of the same length: pruning the
// backups of one file leaves the others' alone.
TEST_F(WriterTest, EachFileKeepsItsOwnFourteenBackups) {
    const std::vector<std::string> names = {"projects.hvd", "sessions.hvd", "invoices.hvd"};
    for (const std::string& name : names) writer.noteRead(dir + "/" + name);
    for (int day = 0; day <= 20; ++day) {
        for (const std::string& name : names)
            ASSERT_TRUE(writer.write(dir + "/" + name, name + " day " + std::to_string(day)).ok);
        clock.advance(86400);
    }
    for (const std::string& name : names) {
        std::vector<std::string> kept;
        for (const std::string& backup : backups())
            if (backup.starts_with(name)) kept.push_back(backup);
        ASSERT_EQ(kept.size(), 14u) << name;
        EXPECT_EQ(kept.front(), name + ".2026-12-18");
        EXPECT_EQ(test::readFile(dir + "/backups/" + kept.back()), name + " day 19");
    }
}

// A day's first backup that cannot be made (the backup folder blocked, the disk full) is tried
// again at every write that day until it is made.
TEST_F(WriterTest, AFailedBackupIsTriedAgainAtTheNextWriteOfTheDay) {
    writer.noteRead(path);
    ASSERT_TRUE(writer.write(path, "first").ok);
    test::writeFile(dir + "/backups", "not a folder");
    for (const char* bytes : {"second", "third"}) {
        const WriteOutcome r = writer.write(path, bytes);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.backupError.has_value()) << bytes;
    }
    fs::remove(dir + "/backups");
    const WriteOutcome r = writer.write(path, "fourth");
    EXPECT_TRUE(r.ok && !r.backupError) << r.error;
    EXPECT_EQ(backups(), std::vector<std::string>{"clients.hvd.2026-12-11"});
    EXPECT_EQ(test::readFile(dir + "/backups/clients.hvd.2026-12-11"), "third");
}

// A data file kept elsewhere through a link: its target is replaced, in its own folder, and the
// link stays a link.
TEST_F(WriterTest, ALinkedFileIsWrittenThroughTheLink) {
    const std::string synced = test::makeTempDir("data_files_synced");
    test::writeFile(synced + "/clients.hvd", "old");
    fs::create_symlink(synced + "/clients.hvd", path);
    writer.noteRead(path);
    const WriteOutcome r = writer.write(path, "new");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(test::readFile(synced + "/clients.hvd"), "new");
    EXPECT_EQ(filesIn(synced), std::vector<std::string>{"clients.hvd"});
    EXPECT_EQ(test::readFile(dir + "/backups/clients.hvd.2026-12-11"), "old");

    fs::remove(path);
    fs::create_symlink("clients.hvd", path);  // a link to itself
    EXPECT_FALSE(writeFileAtomically(path, "x").ok);
    EXPECT_TRUE(fs::is_symlink(path));
}

TEST(DataFolderLockTest, OneHolderAtATimeAndStaleTemporariesGo) {
    const std::string dir = test::makeTempDir("data_folder_lock") + "/Deziriri_RIR";
    DataFolderLock::Attempt first = DataFolderLock::acquire(dir);
    ASSERT_TRUE(first.lock) << first.error;
    const DataFolderLock::Attempt second = DataFolderLock::acquire(dir);
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.heldByAnother);
    first.lock.reset();
    EXPECT_TRUE(DataFolderLock::acquire(dir).lock);

    // A lock left by a process that is gone is taken over.
    test::writeFile(dir + "/billable.lock", "999999999\nbillable\n\n");
    EXPECT_TRUE(DataFolderLock::acquire(dir).lock);

    const std::vector<std::string> stale = {"sessions.hvd.tmp-4242-1", "clients.hvd.tmp-1-17",
                                            "sessions.hvd.unreadable-20261211-143000.tmp-9-2",
                                            "billing.plist.tmp-4242-2"};
    const std::vector<std::string> kept = {"sessions.hvd", "notes.tmp-1-2", "sessions.hvd.tmp-x-1",
                                           "sessions.hvd.tmp-12"};
    for (const std::string& name : stale) test::writeFile(dir + "/" + name, "half");
    for (const std::string& name : kept) test::writeFile(dir + "/" + name, "mine");
    fs::create_directory(dir + "/backups");
    test::writeFile(dir + "/backups/sessions.hvd.2026-12-11.tmp-5-1", "half");
    test::writeFile(dir + "/backups/sessions.hvd.2026-12-10", "whole");
    EXPECT_EQ(removeStaleTemporaries(dir), 5);
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir + "/" + name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir + "/" + name)) << name;
    EXPECT_EQ(filesIn(dir + "/backups"), std::vector<std::string>{"sessions.hvd.2026-12-10"});
}

}  // namespace
}  // namespace billable
