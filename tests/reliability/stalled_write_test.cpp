// A disk whose writes stop taking bytes: this program's own write() stands in for the C
// library's (the storage code is linked in statically, so its calls come here) and accepts
// nothing, without an error, while `stallWrites` is set. A save must give up with a message and
// keep the old file, never wait for bytes that do not go.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "storage/atomic_file.h"
#include "storage/list_journal.h"
#include "support/test_support.h"

namespace {
bool stallWrites = false;
}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    // The test's own report goes to the terminal as ever.
    if (stallWrites && fd > 2) return 0;
    return static_cast<ssize_t>(::syscall(SYS_write, fd, data, size));
}

namespace billable {
namespace {

class StalledWrite : public testing::Test {
protected:
    void TearDown() override { stallWrites = false; }

    std::string dir = test::makeTempDirForCurrentTest();
};

TEST_F(StalledWrite, TheAtomicWriteGivesUpAndKeepsTheOldBytes) {
    const std::string path = dir + "/sessions.hvd";
    ASSERT_TRUE(writeFileAtomically(path, "old bytes").ok);

    stallWrites = true;
    const IoResult r = writeFileAtomically(path, "new bytes");
    stallWrites = false;
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("writing failed"), std::string::npos) << r.error;
    EXPECT_EQ(test::readFile(path), "old bytes");
}

TEST_F(StalledWrite, AJournalEntryIsRefusedAndTheJournalKeepsWhatItHad) {
    const std::string journalPath = dir + "/sessions.journal";
    ListJournal journal(journalPath);
    ASSERT_TRUE(journal.start(FileStamp{1, 2, 3, 4}, "one").ok);

    stallWrites = true;
    const IoResult r = journal.append("two");
    stallWrites = false;
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("writing failed"), std::string::npos) << r.error;
    EXPECT_EQ(readJournal(journalPath).entries, std::vector<std::string>{"one"});
}

}  // namespace
}  // namespace billable
