/*
 * Tests the list journal's file format and its handling of damage and outside changes. A journal
 * is started with a base file stamp and a first entry, then takes appended entries. After a
 * 44-byte header, each entry is framed by a four-byte length and a four-byte CRC. `readJournal`
 * reads the file back into the base, the whole entries and a count of torn trailing bytes. The
 * fixture's `write` records the file size after each entry, so entry i starts at ends[i-1], or at
 * 44 for the first; tests cut or flip bytes at those offsets.
 */
#include "storage/list_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/data_folder_lock.h"
#include "support/test_support.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

// The base written into each started header. Its four fields appear in order in the expected
// header bytes below, and one test changes its size to get a different base.
const FileStamp kBase{0x0102030405060708ULL, 42, 1234, 1765000000123456789LL};
// Entries with the bytes a careless reader trips over: a NUL, bytes above 0x7F, a long one.
const std::vector<std::string> kEntries = {std::string("first\0entry", 11), "\xff\xfe second",
                                           std::string(70000, 'x')};

class ListJournalTest : public testing::Test {
protected:
    // Each test gets its own temporary folder, so the journal path starts with no file at it.
    std::string dir = test::makeTempDirForCurrentTest();
    std::string path = dir + "/sessions.journal";
    ListJournal journal{path};

    // A journal holding `entries`; the file's size after each entry.
    std::vector<std::uint64_t> write(const std::vector<std::string>& entries) {
        std::vector<std::uint64_t> ends;
        // `start` replaces the file with the header and first entry. Each call to `write`
        // therefore begins a fresh journal, which the looped tests rely on.
        EXPECT_TRUE(journal.start(kBase, entries.at(0)).ok);
        ends.push_back(fs::file_size(path));
        for (std::size_t i = 1; i < entries.size(); ++i) {
            const IoResult r = journal.append(entries[i]);
            EXPECT_TRUE(r.ok) << r.error;
            ends.push_back(fs::file_size(path));
        }
        return ends;
    }
    void flipByteAt(std::uint64_t at) {
        std::string bytes = test::readFile(path);
        // XOR with 0x20 flips one bit, so the byte always differs from what was there.
        bytes.at(at) = static_cast<char>(bytes.at(at) ^ 0x20);
        test::writeFile(path, bytes);
    }
};

// The layout, byte by byte, so that the file stays what its readers expect.
TEST_F(ListJournalTest, StartWritesTheHeaderAndTheFirstEntryPrivately) {
    ASSERT_TRUE(journal.start(kBase, "123456789").ok);
    // Magic, four 8-byte base fields and a 4-byte header CRC make the 44-byte header. The entry's
    // length, CRC and nine payload bytes follow, 61 bytes in all.
    const std::string expected = std::string("BLBJRNL1") +                             // magic
                                 std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8) +  // device
                                 std::string("\x2a\0\0\0\0\0\0\0", 8) +                // inode
                                 std::string("\xd2\x04\0\0\0\0\0\0", 8) +              // size
                                 std::string("\x15\x4d\xec\x13\x26\x8a\x7e\x18", 8) +  // mtime
                                 std::string("\x87\x26\x19\x2f", 4) +                  // header CRC
                                 std::string("\x09\0\0\0", 4) +                        // length
                                 std::string("\x26\x39\xf4\xcb", 4) + "123456789";
    EXPECT_EQ(test::readFile(path), expected);
    // Only the owner may read or write the journal.
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(journal.isOpen());
    EXPECT_EQ(journal.base(), kBase);
    EXPECT_EQ(journal.entryCount(), 1u);
    EXPECT_EQ(journal.size(), expected.size());
}

TEST_F(ListJournalTest, AppendedEntriesReadBackInOrder) {
    // The stray bytes show that `start` replaces whatever is at the path instead of appending to
    // it.
    test::writeFile(path, "whatever stood here before");
    write(kEntries);
    EXPECT_EQ(journal.entryCount(), kEntries.size());
    EXPECT_EQ(journal.size(), fs::file_size(path));

    const JournalRead read = readJournal(path);
    ASSERT_EQ(read.status, JournalRead::Status::Read) << read.error;
    EXPECT_EQ(read.base, kBase);
    EXPECT_EQ(read.entries, kEntries);
    EXPECT_EQ(read.wholeBytes, fs::file_size(path));
    EXPECT_EQ(read.tornBytes, 0u);
    // The read records the stamp of the very file it parsed.
    EXPECT_EQ(read.file, FileStamp::of(path));

    // A new start replaces the journal, base and all.
    FileStamp otherBase = kBase;
    otherBase.size = 99;
    // Starting again with another base rewrites the header, and the old entries go.
    ASSERT_TRUE(journal.start(otherBase, "fresh").ok);
    const JournalRead again = readJournal(path);
    EXPECT_EQ(again.base, otherBase);
    EXPECT_EQ(again.entries, std::vector<std::string>{"fresh"});
    EXPECT_EQ(journal.entryCount(), 1u);
}

TEST_F(ListJournalTest, AMissingJournalIsMissing) {
    EXPECT_EQ(readJournal(path).status, JournalRead::Status::Missing);
}

// A kill in the middle of an append leaves the last entry cut anywhere: it is dropped, the rest
// stays.
TEST_F(ListJournalTest, ATornLastEntryIsDroppedWhereverItIsCut) {
    const std::vector<std::string> entries = {"one", "two", "three and more"};
    const std::vector<std::uint64_t> ends = write(entries);
    const std::string whole = test::readFile(path);
    // Each frame is 8 bytes plus its payload, so ends are 55, 66 and 88. Cuts run from 66 to 87: a
    // cut at 66 leaves no torn bytes, and one at 87 leaves 21, with the first two entries kept
    // each time.
    for (std::uint64_t cut = ends[1]; cut < ends[2]; ++cut) {
        test::writeFile(path, whole.substr(0, cut));
        const JournalRead read = readJournal(path);
        ASSERT_EQ(read.status, JournalRead::Status::Read) << "cut at " << cut;
        EXPECT_EQ(read.entries, std::vector<std::string>(entries.begin(), entries.begin() + 2))
            << "cut at " << cut;
        EXPECT_EQ(read.wholeBytes, ends[1]);
        EXPECT_EQ(read.tornBytes, cut - ends[1]);
    }
}

// A damaged entry cannot be trusted, nor can anything after it: the entries end before it.
TEST_F(ListJournalTest, ADamagedEntryEndsTheEntries) {
    struct Case {
        const char* name;
        std::size_t entry;   // which entry is damaged
        std::uint64_t byte;  // which of its bytes (0 to 3: length, 4 to 7: CRC, then the payload)
    };
    // Offsets lie within the damaged entry's frame. Flipping the length's high byte makes the
    // length far exceed the file. Offsets 8 and 10 are the first and last bytes of "two", 12 is
    // the last byte of "three", and 9 lies inside "one".
    const std::vector<Case> cases = {{"length", 1, 0},
                                     {"length's high byte", 1, 3},
                                     {"CRC", 1, 5},
                                     {"payload's first byte", 1, 8},
                                     {"payload's last byte", 1, 10},
                                     {"last entry", 2, 12},
                                     {"first entry", 0, 9}};
    const std::vector<std::string> entries = {"one", "two", "three"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `write` restarts the journal, so each case flips a byte in a fresh file.
        const std::vector<std::uint64_t> ends = write(entries);
        const std::uint64_t start = c.entry == 0 ? 44 : ends[c.entry - 1];
        flipByteAt(start + c.byte);
        const JournalRead read = readJournal(path);
        ASSERT_EQ(read.status, JournalRead::Status::Read);
        EXPECT_EQ(read.entries,
                  std::vector<std::string>(entries.begin(), entries.begin() + c.entry));
        // Everything from the damaged entry to the end counts as torn, including whole entries
        // after it.
        EXPECT_EQ(read.wholeBytes, start);
        EXPECT_EQ(read.tornBytes, ends.back() - start);
    }
}

// The length is checked against the file, not only through the CRC: here the bytes that are there
// match the CRC, and the length still runs one byte past the end.
TEST_F(ListJournalTest, AnEntryRunningPastTheEndIsTornEvenWhenItsBytesMatchTheCrc) {
    write({"one", "abcd"});
    std::string bytes = test::readFile(path);
    // The last entry's length field lies 4 payload bytes and 8 framing bytes before the end.
    const std::size_t lengthAt = bytes.size() - 4 - 8;
    // Guards the offset: this byte must hold the payload length 4 before it is raised to 5.
    ASSERT_EQ(bytes[lengthAt], 4);
    bytes[lengthAt] = 5;
    test::writeFile(path, bytes);
    const JournalRead read = readJournal(path);
    EXPECT_EQ(read.entries, std::vector<std::string>{"one"});
    EXPECT_EQ(read.wholeBytes, lengthAt);
    // The whole 12-byte frame of "abcd", from its length field on, is torn.
    EXPECT_EQ(read.tornBytes, 12u);
}

// Zeros after the entries (what a crash may leave where a file grew but its data never came) are
// no entries: an empty entry is never written, and never read.
TEST_F(ListJournalTest, ZerosAfterTheEntriesAreATornTail) {
    const std::vector<std::uint64_t> ends = write({"one"});
    // Sixty-four zero bytes would read as zero-length entries, which are never valid.
    test::writeFile(path, test::readFile(path) + std::string(64, '\0'));
    const JournalRead read = readJournal(path);
    EXPECT_EQ(read.entries, std::vector<std::string>{"one"});
    EXPECT_EQ(read.tornBytes, 64u);
    EXPECT_EQ(read.wholeBytes, ends[0]);
}

TEST_F(ListJournalTest, ADamagedHeaderMakesTheFileUnreadable) {
    write({"one"});
    const std::string good = test::readFile(path);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Forty-three bytes is one short of the header. Byte 20 lies in the base fields (bytes 8 to
    // 39), and byte 41 lies in the header CRC (bytes 40 to 43).
    const std::vector<Case> cases = {
        {"empty", ""},
        {"shorter than the header", good.substr(0, 43)},
        {"another magic", "BLBJRNL2" + good.substr(8)},
        {"a base byte changed", good.substr(0, 20) + "\x7f" + good.substr(21)},
        {"the header CRC changed", good.substr(0, 41) + "\x7f" + good.substr(42)},
        {"another kind of file", std::string("bplist00") + std::string(100, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(path, c.bytes);
        const JournalRead read = readJournal(path);
        EXPECT_EQ(read.status, JournalRead::Status::Unreadable);
        // The error names the journal's path.
        EXPECT_NE(read.error.find(path), std::string::npos) << read.error;
        EXPECT_TRUE(read.entries.empty());
        EXPECT_FALSE(read.base.has_value());
    }
    fs::remove(path);
    // A folder at the path exists but cannot be read as a journal, so it is unreadable rather than
    // missing.
    fs::create_directory(path);
    EXPECT_EQ(readJournal(path).status, JournalRead::Status::Unreadable);
}

TEST_F(ListJournalTest, EntriesTooLargeOrEmptyAreRefusedAndNothingIsWritten) {
    write({"one"});
    const std::string before = test::readFile(path);
    // Both bounds are refused: an empty entry and one byte over kLargestJournalEntry.
    for (const std::string& entry : {std::string(), std::string(kLargestJournalEntry + 1, 'b')}) {
        const IoResult r = journal.append(entry);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
        EXPECT_EQ(test::readFile(path), before);
        // A refused append leaves the journal open and usable.
        EXPECT_TRUE(journal.isOpen());
        // `start` refuses the same entries before touching the file, so the earlier journal
        // survives.
        EXPECT_FALSE(journal.start(kBase, entry).ok);
        EXPECT_EQ(test::readFile(path), before);
    }
    // The largest entry there may be goes in.
    ASSERT_TRUE(journal.append(std::string(kLargestJournalEntry, 'c')).ok);
    // "one" and the entry of the largest size.
    EXPECT_EQ(readJournal(path).entries.size(), 2u);
}

TEST_F(ListJournalTest, AdoptCutsTheTornTailAndAppendsGoOnAfterTheWholeEntries) {
    const std::vector<std::uint64_t> ends = write({"one", "two", "three"});
    // Cutting two bytes from "three" leaves it torn.
    fs::resize_file(path, ends[2] - 2);
    const JournalRead read = readJournal(path);
    ASSERT_EQ(read.tornBytes, ends[2] - 2 - ends[1]);

    ListJournal later(path);
    // A second object takes over the file from the read and cuts it back to the whole entries.
    ASSERT_TRUE(later.adopt(read).ok);
    EXPECT_TRUE(later.isOpen());
    EXPECT_EQ(fs::file_size(path), ends[1]);
    EXPECT_EQ(later.size(), ends[1]);
    EXPECT_EQ(later.entryCount(), 2u);
    EXPECT_EQ(later.base(), kBase);
    // Appends go on right after "two", where the torn bytes were.
    ASSERT_TRUE(later.append("four").ok);
    ASSERT_TRUE(later.append("five").ok);
    const JournalRead after = readJournal(path);
    EXPECT_EQ(after.entries, (std::vector<std::string>{"one", "two", "four", "five"}));
    EXPECT_EQ(after.tornBytes, 0u);
    EXPECT_EQ(later.entryCount(), 4u);
}

TEST_F(ListJournalTest, AdoptTakesOnlyAJournalReadWholeAndUnchanged) {
    ListJournal later(path);
    EXPECT_FALSE(later.adopt(readJournal(path)).ok);  // missing
    test::writeFile(path, "not a journal at all, long enough to hold a header of 44 bytes");
    EXPECT_FALSE(later.adopt(readJournal(path)).ok);  // unreadable
    EXPECT_FALSE(later.isOpen());

    const std::vector<std::uint64_t> ends = write({"one", "two"});
    // "two" is torn in this read. Writing its last byte afterwards makes the file differ from what
    // was read.
    fs::resize_file(path, ends[1] - 1);
    const JournalRead read = readJournal(path);
    // Someone else finishes the entry after it was read: what it holds now was never seen.
    test::writeFile(path, test::readFile(path) + "o");
    const std::string grown = test::readFile(path);
    const IoResult r = later.adopt(read);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("changed since it was read"), std::string::npos) << r.error;
    EXPECT_FALSE(later.isOpen());
    // A refused adopt leaves the file as it is, with no cut.
    EXPECT_EQ(test::readFile(path), grown);
}

// Whoever else changed the journal, this object no longer knows where its end is: it stops, and
// leaves the file as it found it.
TEST_F(ListJournalTest, AppendToAJournalChangedBehindItsBackFails) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        const char* says;
    };
    // The last case rewrites the same bytes, so the size alone cannot show the change.
    const std::vector<Case> cases = {
        {"vanished", [](const std::string& p) { fs::remove(p); }, "vanished"},
        {"grown", [](const std::string& p) { test::writeFile(p, test::readFile(p) + "more"); },
         "someone else has written to it"},
        {"replaced by a file of the same size",
         [](const std::string& p) { ASSERT_TRUE(writeFileAtomically(p, test::readFile(p)).ok); },
         "another file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarts the journal, reopening it after the previous case closed it.
        write({"one"});
        c.change(path);
        const bool existed = fs::exists(path);
        const std::string before = existed ? test::readFile(path) : std::string();
        const IoResult r = journal.append("two");
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
        EXPECT_FALSE(journal.isOpen());
        ASSERT_EQ(fs::exists(path), existed);  // a vanished journal is not made again
        if (existed) {
            EXPECT_EQ(test::readFile(path), before);
        }
        // Once stopped, the journal stays closed and refuses later appends.
        EXPECT_FALSE(journal.append("three").ok);
    }
}

TEST_F(ListJournalTest, RemoveDeletesTheJournalAndCloses) {
    write({"one", "two"});
    ASSERT_TRUE(journal.remove().ok);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(journal.isOpen());
    // After removal, an append fails and does not create the file again.
    EXPECT_FALSE(journal.append("three").ok);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(journal.remove().ok);  // already gone
}

TEST_F(ListJournalTest, MoveAsideKeepsTheBytesUnderTheAsideName) {
    write({"one", "two"});
    const std::string bytes = test::readFile(path);
    const Date now = 818676000.0;
    // Computed the same way `moveAside` names the moved file.
    const std::string expectedPath = asidePath(path, "stale", now);
    const JournalAside moved = journal.moveAside("stale", now);
    ASSERT_TRUE(moved.result.ok) << moved.result.error;
    EXPECT_EQ(moved.path, expectedPath);
    EXPECT_NE(moved.path.find("/sessions.journal.stale-"), std::string::npos) << moved.path;
    EXPECT_EQ(test::readFile(moved.path), bytes);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(journal.isOpen());

    const JournalAside again = journal.moveAside("stale", now);  // nothing left to move
    EXPECT_FALSE(again.result.ok);
    EXPECT_TRUE(again.path.empty());
}

// A start killed before its rename leaves a temporary file, which the next start removes; the
// journal itself stays.
TEST(ListJournalFolderTest, StaleTemporariesOfTheJournalGoAndTheJournalStays) {
    const std::string dir = test::makeTempDirForCurrentTest();
    ListJournal journal(dir + "/" + kSessionsJournalFileName);
    ASSERT_TRUE(journal.start(kBase, "one").ok);
    test::writeFile(dir + "/sessions.journal.tmp-4242-1", "half");
    test::writeFile(dir + "/sessions.journal.stale-20261211-100000", "kept aside");
    // Only the temporary is removed. The aside file and the journal itself stay, so the count is
    // 1.
    EXPECT_EQ(removeStaleTemporaries(dir), 1);
    EXPECT_FALSE(fs::exists(dir + "/sessions.journal.tmp-4242-1"));
    EXPECT_TRUE(fs::exists(dir + "/sessions.journal.stale-20261211-100000"));
    EXPECT_EQ(readJournal(journal.path()).entries, std::vector<std::string>{"one"});
}

}  // namespace
}  // namespace billable
