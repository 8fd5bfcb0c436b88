// Whose files the data and settings are (the user's alone, whatever the umask), where exports
// follow the umask instead, and names as long as the file system takes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "format/keyed_archive.h"
#include "platform/log.h"
#include "storage/data_file_writer.h"
#include "storage/data_files.h"
#include "storage/data_folder_lock.h"
#include "storage/kept_notices.h"
#include "storage/private_files.h"
#include "storage/settings.h"
#include "support/manual_clock.h"
#include "support/test_support.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

constexpr Date kNow = 818692200.0;  // 2026-12-11 14:30:00 UTC

mode_t modeOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 07777;
    return st.st_mode & 07777;
}

// The one file in `folder` whose name holds `part`; empty when there is none or several.
std::string onlyFileNamed(const std::string& folder, const std::string& part) {
    std::string found;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(part) == std::string::npos) continue;
        found = entry.path().string();
        ++count;
    }
    return count == 1 ? found : std::string();
}

// Sets the umask for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t saved_;
};

// A record of this test only, for a file that cannot be read.
struct Note {
    static constexpr std::string_view kClassName = "Note";
    static std::shared_ptr<Note> initWithCoder(KeyedUnarchiver&, RecordContextPtr) {
        return std::make_shared<Note>();
    }
};

class PrivateFiles : public ::testing::TestWithParam<mode_t> {};

TEST_P(PrivateFiles, TheUsersDataIsTheirsAloneAndExportsFollowTheUmask) {
    const std::string root = test::makeTempDirForCurrentTest();
    const Umask umask(GetParam());
    const std::string folder = root + "/share/Deziriri_RIR";
    const std::string data = folder + "/clients.hvd";

    ASSERT_TRUE(ensureFolder(folder).ok);
    EXPECT_EQ(modeOf(root + "/share"), 0700u);  // a missing parent too
    EXPECT_EQ(modeOf(folder), 0700u);

    // The temporary file is private from its first byte, before the rename.
    mode_t whileWriting = 0;
    ASSERT_TRUE(writeFileAtomically(data, [&](LeadingBytesSink&) {
                    whileWriting = modeOf(onlyFileNamed(folder, ".tmp-"));
                    return MadeBytes{"records"};
                }).ok);
    EXPECT_EQ(whileWriting, 0600u);
    EXPECT_EQ(modeOf(data), 0600u);

    // A changed file kept aside and the day's backup, made by the writer of the data files.
    ManualClock clock(kNow);
    DataFileWriter writer(clock, folder + "/backups");
    ASSERT_TRUE(writer.write(data, "newer").ok);
    EXPECT_EQ(modeOf(folder + "/backups"), 0700u);
    EXPECT_EQ(modeOf(folder + "/backups/clients.hvd.2026-12-11"), 0600u);
    EXPECT_EQ(modeOf(onlyFileNamed(folder, ".changed-")), 0600u);

    // An unreadable file's copy aside.
    const std::string unreadable = folder + "/sessions.hvd";
    test::writeFile(unreadable, "not an archive");
    NullLog log;
    std::vector<std::shared_ptr<Note>> notes;
    const LoadResult load = loadRecordList<Note>(unreadable, "sessions", nullptr, log, kNow, notes);
    ASSERT_TRUE(load.asidePath);
    EXPECT_EQ(modeOf(*load.asidePath), 0600u);

    // The lock.
    const DataFolderLock::Attempt lock = DataFolderLock::acquire(folder);
    ASSERT_TRUE(lock.lock) << lock.error;
    EXPECT_EQ(modeOf(folder + "/billable.lock"), 0600u);

    // The settings, in a folder of their own made on the first write.
    const std::string settingsPath = root + "/config/Deziriri_RIR/hvSettings.plist";
    SettingsFile settings(settingsPath, log);
    ASSERT_TRUE(settings.writeSettings("dateFormat", "1"));
    EXPECT_EQ(modeOf(root + "/config/Deziriri_RIR"), 0700u);
    EXPECT_EQ(modeOf(settingsPath), 0600u);

    // The notices kept for the next start, new and then replacing one left readable by others.
    ASSERT_TRUE(keepNotice(folder, {"Title", "Message"}).ok);
    EXPECT_EQ(modeOf(keptNoticesPath(folder)), 0600u);
    ASSERT_EQ(::chmod(keptNoticesPath(folder).c_str(), 0644), 0);
    ASSERT_TRUE(keepNotice(folder, {"Title", "Another"}).ok);
    EXPECT_EQ(modeOf(keptNoticesPath(folder)), 0600u);

    // An export, new and then replacing a file the user made readable to a group.
    const std::string exported = root + "/sessions.csv";
    ASSERT_TRUE(writeFileAtomically(exported, "a,b", FileAccess::AsChosen).ok);
    EXPECT_EQ(modeOf(exported), 0666u & ~GetParam());
    ASSERT_EQ(::chmod(exported.c_str(), 0640), 0);
    ASSERT_TRUE(writeFileAtomically(exported, "c,d", FileAccess::AsChosen).ok);
    EXPECT_EQ(modeOf(exported), 0640u);
}

INSTANTIATE_TEST_SUITE_P(Umasks, PrivateFiles, ::testing::Values(022, 0, 0277),
                         [](const auto& instance) {
                             char name[16];
                             std::snprintf(name, sizeof name, "umask_%04o", instance.param);
                             return std::string(name);
                         });

TEST(PrivateFilesAtStartUp, WhatWasOpenIsTightenedOnceLinksAndOtherOwnersStayAsTheyAre) {
    const std::string root = test::makeTempDirForCurrentTest();
    const std::string data = root + "/data";
    const std::string settings = root + "/config";
    const std::string elsewhere = root + "/synced.hvd";
    fs::create_directories(data + "/backups");
    fs::create_directories(settings + "/sub");
    for (const std::string& file :
         {data + "/clients.hvd", data + "/billable.lock", data + "/backups/clients.hvd.2026-12-10",
          settings + "/hvSettings.plist", settings + "/sub/other", elsewhere}) {
        test::writeFile(file, "x");
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    }
    for (const std::string& folder : {data, data + "/backups", settings, settings + "/sub"})
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((data + "/billable.lock").c_str(), 0600), 0);  // already private
    fs::create_symlink(elsewhere, data + "/sessions.hvd");
    const std::string someoneElses = data + "/theirs";
    test::writeFile(someoneElses, "x");
    ASSERT_EQ(::chmod(someoneElses.c_str(), 0644), 0);
    const bool otherOwner = ::geteuid() == 0 && ::chown(someoneElses.c_str(), 65534, 65534) == 0;

    Tightened first;
    tightenPermissions(data, true, first);
    tightenPermissions(settings, false, first);
    EXPECT_TRUE(first.errors.empty());
    // data, backups, clients.hvd, the backup; config, hvSettings.plist and its subfolder (but not
    // what lies in it); plus "theirs" when it could not be given to another owner.
    EXPECT_EQ(first.count, otherOwner ? 7 : 8);
    for (const std::string& folder : {data, data + "/backups", settings, settings + "/sub"})
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    for (const std::string& file :
         {data + "/clients.hvd", data + "/billable.lock", data + "/backups/clients.hvd.2026-12-10",
          settings + "/hvSettings.plist"})
        EXPECT_EQ(modeOf(file), 0600u) << file;
    EXPECT_EQ(modeOf(settings + "/sub/other"), 0644u);
    EXPECT_EQ(modeOf(elsewhere), 0644u);  // behind a link: private at its next write
    if (otherOwner) {
        EXPECT_EQ(modeOf(someoneElses), 0644u);
    }

    Tightened again;
    tightenPermissions(data, true, again);
    tightenPermissions(settings, false, again);
    tightenPermissions(root + "/missing", true, again);
    EXPECT_EQ(again.count, 0);
}

// Names as long as the file system takes (255 bytes): the temporary name beside them is cut to
// fit, never inside a character, for writes and copies alike.
TEST(LongFileNames, AFileNameOf255BytesIsWrittenAndCopied) {
    const std::string folder = test::makeTempDirForCurrentTest();
    std::string euros;
    for (int i = 0; i < 85; ++i) euros += "\xE2\x82\xAC";  // "€", three bytes
    for (const std::string& name : {std::string(251, 'n') + ".csv", euros}) {
        ASSERT_EQ(name.size(), 255u);
        const std::string path = folder + "/" + name;
        std::string temporary;
        const IoResult written = writeFileAtomically(
            path,
            [&](LeadingBytesSink&) {
                temporary = fs::path(onlyFileNamed(folder, ".tmp-")).filename().string();
                return MadeBytes{"bytes"};
            },
            FileAccess::AsChosen);
        ASSERT_TRUE(written.ok) << written.error;
        EXPECT_EQ(test::readFile(path), "bytes");
        ASSERT_FALSE(temporary.empty());
        EXPECT_LE(temporary.size(), 255u);
        const std::string kept = temporary.substr(0, temporary.find(".tmp-"));
        EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << temporary;
        EXPECT_EQ(kept.size() % (name == euros ? 3 : 1), 0u) << "half a character: " << temporary;

        ASSERT_TRUE(writeFileAtomically(path, "again").ok);
        const std::string copy = folder + "/copy/" + name;
        ASSERT_TRUE(ensureFolder(folder + "/copy").ok);
        const IoResult copied = copyFileAtomically(path, copy);
        ASSERT_TRUE(copied.ok) << copied.error;
        EXPECT_EQ(test::readFile(copy), "again");
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
}

}  // namespace
}  // namespace billable
