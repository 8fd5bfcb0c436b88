// A disk that fails to flush: this program's own fsync() stands in for the C library's (the
// storage code is linked in statically, so its calls come here) and reports an I/O error while
// `failFsync` is set. A write whose data may not have reached the disk is a failed write: it says
// so and leaves the old file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "storage/data_file_writer.h"
#include "storage/data_files.h"
#include "storage/list_journal.h"
#include "support/manual_clock.h"
#include "support/test_support.h"

namespace {
bool failFsync = false;
bool failFolderFsync = false;  // only the flush of a folder fails
int fsyncFailuresLeft = 0;     // the next ones fail, then flushes work again
int fsyncCalls = 0;

bool isFolder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

extern "C" int fsync(int fd) {
    ++fsyncCalls;
    if (failFsync || (failFolderFsync && isFolder(fd)) || fsyncFailuresLeft > 0) {
        if (fsyncFailuresLeft > 0) --fsyncFailuresLeft;
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace billable {
namespace {

namespace fs = std::filesystem;

class FailingFsync : public testing::Test {
protected:
    void TearDown() override {
        failFsync = false;
        failFolderFsync = false;
        fsyncFailuresLeft = 0;
    }

    std::string dir = test::makeTempDirForCurrentTest();
    std::string path = dir + "/sessions.hvd";

    bool onlyTheDataFileIsLeft() {
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path() != path) return false;
        return true;
    }
};

TEST_F(FailingFsync, TheAtomicWriteReportsItAndKeepsTheOldBytes) {
    ASSERT_TRUE(writeFileAtomically(path, "old bytes").ok);
    fsyncCalls = 0;
    failFsync = true;
    const IoResult r = writeFileAtomically(path, "new bytes");
    EXPECT_GT(fsyncCalls, 0);  // the seam is in place
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("sessions.hvd"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("flushing to disk failed"), std::string::npos) << r.error;
    EXPECT_EQ(test::readFile(path), "old bytes");
    EXPECT_TRUE(onlyTheDataFileIsLeft());

    failFsync = false;
    EXPECT_TRUE(writeFileAtomically(path, "new bytes").ok);
    EXPECT_EQ(test::readFile(path), "new bytes");
}

TEST_F(FailingFsync, CopiesAsideAndTheWriterReportItToo) {
    ASSERT_TRUE(writeFileAtomically(path, "original").ok);
    failFsync = true;
    EXPECT_FALSE(copyFileAtomically(path, path + ".unreadable-20261211-100000").ok);
    EXPECT_FALSE(fs::exists(path + ".unreadable-20261211-100000"));

    ManualClock clock(818676000.0);
    DataFileWriter writer(clock);
    writer.noteRead(path);
    const WriteOutcome outcome = writer.write(path, "replacement");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(test::readFile(path), "original");
    EXPECT_TRUE(onlyTheDataFileIsLeft());
}

// The rename reaches the disk only with its folder: until the folder is flushed, a power cut could
// bring back the old file, so a write whose folder could not be flushed is not done, and a writer
// does not take the file for its own.
TEST_F(FailingFsync, AFolderThatCannotBeFlushedFailsTheWrite) {
    ASSERT_TRUE(writeFileAtomically(path, "old bytes").ok);
    failFolderFsync = true;
    const IoResult r = writeFileAtomically(path, "new bytes");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("flushing its folder to disk failed"), std::string::npos) << r.error;
    EXPECT_TRUE(onlyTheDataFileIsLeft());
    EXPECT_FALSE(copyFileAtomically(path, dir + "/backup").ok);

    ManualClock clock(818676000.0);
    DataFileWriter writer(clock);
    writer.noteRead(path);
    EXPECT_FALSE(writer.write(path, "newer bytes").ok);
    EXPECT_FALSE(writer.holdsWhatWasWritten(path));  // the next save writes it again

    failFolderFsync = false;
    ASSERT_TRUE(writer.write(path, "newer bytes").ok);
    EXPECT_TRUE(writer.holdsWhatWasWritten(path));
}

// An entry that may not have reached the disk is no entry: the journal is cut back to the entries
// before it, so that none that follows comes after a half-written one.
TEST_F(FailingFsync, AJournalEntryThatCannotBeFlushedIsCutBack) {
    const std::string journalPath = dir + "/sessions.journal";
    ListJournal journal(journalPath);
    ASSERT_TRUE(journal.start(FileStamp{1, 2, 3, 4}, "one").ok);
    const std::string before = test::readFile(journalPath);

    fsyncFailuresLeft = 1;  // the cut-back's flush works
    const IoResult r = journal.append("two");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("flushing to disk failed"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(journalPath), std::string::npos) << r.error;
    EXPECT_EQ(test::readFile(journalPath), before);
    EXPECT_TRUE(journal.isOpen());
    ASSERT_TRUE(journal.append("three").ok);
    EXPECT_EQ(readJournal(journalPath).entries, (std::vector<std::string>{"one", "three"}));

    // When the cut-back cannot be flushed either, where the file ends is not known any more.
    const std::string whole = test::readFile(journalPath);
    failFsync = true;
    const IoResult stuck = journal.append("four");
    EXPECT_FALSE(stuck.ok);
    EXPECT_NE(stuck.error.find("cutting the journal back"), std::string::npos) << stuck.error;
    EXPECT_FALSE(journal.isOpen());
    EXPECT_EQ(test::readFile(journalPath), whole);  // cut back all the same, as far as it went
    failFsync = false;
    EXPECT_FALSE(journal.append("five").ok);
    EXPECT_EQ(test::readFile(journalPath), whole);
}

}  // namespace
}  // namespace billable
