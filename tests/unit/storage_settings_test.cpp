/*
 * Exercises SettingsFile against property-list settings files on disk: reading the date format and
 * invoice image, keeping every other key on a write, copying unreadable files aside, refusing
 * writes that cannot succeed or could not be read back, and read-only and batched access. Each
 * test gets a folder of its own, and the fixture's file sits one level below it, in a Deziriri_RIR
 * folder that does not exist at first. Files are made either with xmlSettings or by running
 * python3 with plistlib, which is also used as an independent reader. Those tests therefore need
 * python3 available. The lines written to MemoryLog are checked as part of the behaviour.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/settings.h"
#include "unit/test_support.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

// The argument is the raw key and value elements of the root dictionary. This function adds the
// XML declaration, the doctype and the plist root around them.
std::string xmlSettings(const std::string& dictBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           dictBody + "</dict>\n</plist>\n";
}

// Python's plistlib, an independent reader: the file's root dictionary as Python prints it.
std::string plistlibView(const std::string& path) {
    // stderr is merged into the output, so a file plistlib cannot read shows up as its error text
    // and fails the comparison.
    const std::string command =
        "python3 -c 'import plistlib,sys; print(sorted(plistlib.load(open(sys.argv[1], \"rb\"))"
        ".items()))' '" +
        path + "' 2>&1";
    // If popen fails, the result stays empty, which also fails any comparison.
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, pipe)) out += buf;
        pclose(pipe);
    }
    return out;
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted, so the comparisons do not depend on the order of the directory listing.
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of its own for the running test, so tests may run side by side.
std::string folderForThisTest(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Every non-alphanumeric character becomes '_'. For example, the parameterised suite
    // "Files/DateFormatReading" with test "ReadsTheIntegerAndLogsIt/DayFirst" gives
    // storage_settings_Files_DateFormatReading_ReadsTheIntegerAndLogsIt_DayFirst.
    std::string name = prefix + "_" + info->test_suite_name() + "_" + info->name();
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return test::makeTempDir(name);
}

class SettingsTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared: dir, then path, then log, then
    // settings, which uses both path and log. Reordering these members would break the fixture.
    std::string dir = folderForThisTest("storage_settings");
    std::string path = dir + "/Deziriri_RIR/hvSettings.plist";
    MemoryLog log;
    SettingsFile settings{path, log};

    // Makes the settings folder first, so a file can be put in place before SettingsFile has
    // created anything.
    void writeSettingsFile(const std::string& bytes) {
        fs::create_directories(fs::path(path).parent_path());
        test::writeFile(path, bytes);
    }
};

struct DateFormatCase {
    const char* name;
    const char* contents;  // nullptr: no file at all
    bool wholeFile;        // otherwise the body of the root dictionary
    int expected;
};

// gtest prints a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const DateFormatCase& c, std::ostream* os) {
    *os << c.name;
}

class DateFormatReading : public SettingsTest,
                          public ::testing::WithParamInterface<DateFormatCase> {};

TEST_P(DateFormatReading, ReadsTheIntegerAndLogsIt) {
    const DateFormatCase& c = GetParam();
    if (c.contents) writeSettingsFile(c.wholeFile ? c.contents : xmlSettings(c.contents));
    EXPECT_EQ(settings.getDateFormatSetting(), c.expected);
    // Each read logs exactly one line with the value it returns, including the 0 given for missing
    // or unreadable files.
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"date format is = " + std::to_string(c.expected)});
}

// Cut off inside a closing tag.
constexpr const char* kTruncated =
    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>dateFormat</key><string>1</str";
// A complete plist followed by extra bytes. It must still read as 0, not as the 1 inside it.
constexpr const char* kTrailingJunk =
    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>dateFormat</key>"
    "<string>1</string></dict></plist>junk<";
// Well-formed XML whose root is a text, not a dictionary.
constexpr const char* kTextRoot =
    "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>1</string></plist>";

// Every case reads a value or falls back to 0. " 1x" reads as 1, with the leading space skipped
// and the trailing junk ignored. An array, a missing key, a missing file and every malformed file
// give 0.
INSTANTIATE_TEST_SUITE_P(
    Files, DateFormatReading,
    ::testing::Values(
        DateFormatCase{"DayFirst", "<key>dateFormat</key><string>1</string>", false, 1},
        DateFormatCase{"MonthFirst", "<key>dateFormat</key><string>0</string>", false, 0},
        DateFormatCase{"OtherInteger", "<key>dateFormat</key><string>2</string>", false, 2},
        DateFormatCase{"NumberNotText", "<key>dateFormat</key><integer>1</integer>", false, 1},
        // A real or a boolean reads as an integer reading reads it: 1.9 as 1, true as 1.
        DateFormatCase{"RealReadsLikeAnInteger", "<key>dateFormat</key><real>1.9</real>", false, 1},
        DateFormatCase{"TrueReadsAsOne", "<key>dateFormat</key><true/>", false, 1},
        DateFormatCase{"FalseReadsAsZero", "<key>dateFormat</key><false/>", false, 0},
        DateFormatCase{"SpaceAndJunk", "<key>dateFormat</key><string> 1x</string>", false, 1},
        DateFormatCase{"MissingKey", "<key>invoiceImage</key><string>/a.png</string>", false, 0},
        DateFormatCase{"ListInstead", "<key>dateFormat</key><array/>", false, 0},
        DateFormatCase{"MissingFile", nullptr, false, 0},
        DateFormatCase{"Garbage", "\x01\x02garbage<<<", true, 0},
        DateFormatCase{"Empty", "", true, 0}, DateFormatCase{"Truncated", kTruncated, true, 0},
        DateFormatCase{"TrailingJunk", kTrailingJunk, true, 0},
        DateFormatCase{"RootIsNotADictionary", kTextRoot, true, 0}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(SettingsTest, MissingFileIsMadeFromTheFirstCopy) {
    // The first read of a missing file creates it from firstCopy() and returns the empty image
    // path, not nullopt.
    EXPECT_EQ(settings.invoiceImage(), std::optional<std::string>(""));
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(test::readFile(path), SettingsFile::firstCopy());
    EXPECT_EQ(plistlibView(path), "[('dateFormat', '0'), ('invoiceImage', '')]\n");
}

// A binary plist written by plistlib can be read. After a write it is stored as XML (the file
// starts with "<?xml"), and the integer key "keep" keeps its type.
TEST_F(SettingsTest, BinaryFileFromPlistlibIsReadAndRewrittenAsXml) {
    fs::create_directories(fs::path(path).parent_path());
    const std::string command =
        "python3 -c 'import plistlib,sys; plistlib.dump({\"dateFormat\": \"1\", \"keep\": 7}, "
        "open(sys.argv[1], \"wb\"), fmt=plistlib.FMT_BINARY)' '" +
        path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(settings.getDateFormatSetting(), 1);
    ASSERT_TRUE(settings.writeSettings("invoiceImage", "/i.png"));
    EXPECT_EQ(test::readFile(path).rfind("<?xml", 0), 0u);
    EXPECT_EQ(plistlibView(path),
              "[('dateFormat', '1'), ('invoiceImage', '/i.png'), ('keep', 7)]\n");
}

TEST_F(SettingsTest, WriteThatCouldNotBeReadBackLeavesTheFile) {
    // A small binary file whose list repeats one long text: within what a read accepts, but
    // written out as XML larger than a settings file may be, so refused at the next start.
    fs::create_directories(fs::path(path).parent_path());
    const std::string command =
        "python3 -c 'import plistlib,sys; "
        "plistlib.dump({\"dateFormat\": \"1\", \"shared\": [\"x\" * 4000] * 270}, "
        "open(sys.argv[1], \"wb\"), fmt=plistlib.FMT_BINARY)' '" +
        path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string before = test::readFile(path);
    ASSERT_LT(before.size(), 10000u);
    EXPECT_EQ(settings.getDateFormatSetting(), 1);

    std::string error;
    EXPECT_FALSE(settings.writeSettings("invoiceImage", "/i.png", &error));
    EXPECT_NE(error.find("too large to read back"), std::string::npos) << error;
    // The refused write leaves the original bytes, and reads still give 1.
    EXPECT_EQ(test::readFile(path), before);
    EXPECT_EQ(settings.getDateFormatSetting(), 1);
}

TEST_F(SettingsTest, EveryReadLogsOneLine) {
    writeSettingsFile(xmlSettings("<key>dateFormat</key><string>1</string>\n"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(settings.getDateFormatSetting(), 1);
    EXPECT_EQ(log.count("date format is = 1"), 3);
    // Three reads give three lines and nothing else.
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST_F(SettingsTest, WriteKeepsEveryOtherKeyAndLogsTwoLines) {
    writeSettingsFile(xmlSettings(
        "<key>dateFormat</key><string>1</string>\n"
        "<key>windowFrame</key><array><integer>10</integer><real>2.5</real><true/></array>\n"
        "<key>note</key><string>Grüße &amp; &lt;tags&gt;</string>\n"));
    // Other keys survive the write, including an array of mixed types and text with escaped &, <
    // and >. The write logs the key and the value as two lines, each ending in ".\n".
    ASSERT_TRUE(settings.writeSettings("invoiceImage", "/home/ünal/logo & co.png"));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"settings saved key: invoiceImage.\n",
                                        "settings saved value: /home/ünal/logo & co.png.\n"}));
    EXPECT_EQ(plistlibView(path),
              "[('dateFormat', '1'), ('invoiceImage', '/home/ünal/logo & co.png'), "
              "('note', 'Grüße & <tags>'), ('windowFrame', [10, 2.5, True])]\n");
    EXPECT_EQ(settings.invoiceImage(), std::optional<std::string>("/home/ünal/logo & co.png"));
    EXPECT_EQ(settings.getDateFormatSetting(), 1);

    ASSERT_TRUE(settings.writeSettings("dateFormat", "0"));
    EXPECT_EQ(settings.getDateFormatSetting(), 0);
    // Nothing but the file itself is left in the folder (no temporary files).
    EXPECT_EQ(filesIn(fs::path(path).parent_path().string()),
              std::vector<std::string>{"hvSettings.plist"});
}

TEST_F(SettingsTest, FirstWriteCreatesTheFolders) {
    // Both missing folders are made, and the default invoiceImage "" is added beside the written
    // key.
    ASSERT_TRUE(settings.writeSettings("dateFormat", "1"));
    EXPECT_EQ(plistlibView(path), "[('dateFormat', '1'), ('invoiceImage', '')]\n");
}

TEST_F(SettingsTest, UnreadableFileIsCopiedAsideBeforeItIsReplaced) {
    const std::string garbage = "\x89garbage, not a property list\n";
    writeSettingsFile(garbage);
    // An unreadable file gives nullopt, where a missing file gives "" (see
    // MissingFileIsMadeFromTheFirstCopy).
    EXPECT_EQ(settings.invoiceImage(), std::nullopt);
    ASSERT_TRUE(settings.writeSettings("dateFormat", "1"));
    EXPECT_EQ(settings.getDateFormatSetting(), 1);

    const auto names = filesIn(fs::path(path).parent_path().string());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "hvSettings.plist");
    // The aside copy's name starts with "hvSettings.plist.unreadable-", it keeps the old bytes,
    // and exactly one log line reports it.
    EXPECT_EQ(names[1].rfind("hvSettings.plist.unreadable-", 0), 0u) << names[1];
    EXPECT_EQ(test::readFile(fs::path(path).parent_path() / names[1]), garbage);
    EXPECT_EQ(log.countPrefix("The settings file " + path + " could not be read"), 1);
}

TEST_F(SettingsTest, FailedWriteReportsAndChangesNothing) {
    // The settings folder's place is taken by a file: nothing can be created there.
    const std::string blocker = dir + "/blocker";
    test::writeFile(blocker, "x");
    MemoryLog otherLog;
    SettingsFile blocked(blocker + "/hvSettings.plist", otherLog);
    std::string error;
    EXPECT_FALSE(blocked.writeSettings("dateFormat", "1", &error));
    // The error names the blocking file. Nothing is logged as saved, and the blocking file is left
    // untouched.
    EXPECT_NE(error.find(blocker), std::string::npos) << error;
    EXPECT_EQ(otherLog.countPrefix("settings saved"), 0);
    EXPECT_EQ(blocked.getDateFormatSetting(), 0);
    EXPECT_EQ(test::readFile(blocker), "x");

    // The file's place is taken by a folder.
    fs::create_directories(path);
    // Here the file's own place is a folder. The write fails, the folder stays, and nothing else
    // appears beside it.
    EXPECT_FALSE(settings.writeSettings("dateFormat", "1", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(filesIn(fs::path(path).parent_path().string()),
              std::vector<std::string>{"hvSettings.plist"});
    EXPECT_EQ(settings.getDateFormatSetting(), 0);
}

// A file that is there but cannot be read whole is neither copied aside nor replaced: the write
// is refused with the reason in the settings' own words.
TEST_F(SettingsTest, AFileThatCannotBeReadWholeIsLeftAsItIs) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    // 1 << 20 spaces push the file past a megabyte.
    const std::string tooLarge =
        xmlSettings("<key>dateFormat</key><string>1</string>\n" + std::string(1 << 20, ' '));
    const Case cases[] = {
        {"a folder", [&] { fs::create_directories(path); },
         "the file could not be read (it is not a regular file), so it was left as it is."},
        {"a file of more than a megabyte", [&] { writeSettingsFile(tooLarge); },
         "the file could not be read (it is far larger than a settings file), so it was left "
         "as it is."},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty place, so the folder from the first case does not remain
        // for the second.
        fs::remove_all(fs::path(path).parent_path());
        c.make();
        std::string error;
        EXPECT_FALSE(settings.writeSettings("dateFormat", "0", &error)) << c.what;
        // The whole error text is checked: a fixed prefix with the path, then the reason.
        EXPECT_EQ(error, "The settings could not be saved to " + path + ": " + c.reason) << c.what;
        EXPECT_EQ(filesIn(fs::path(path).parent_path().string()),
                  std::vector<std::string>{"hvSettings.plist"})
            << c.what;
    }
    // After the loop, the large file from the last case still has exactly its old bytes.
    EXPECT_EQ(test::readFile(path), tooLarge);
}

TEST_F(SettingsTest, ReadOnlyAccessNeverTouchesTheFile) {
    SettingsFile readOnly(path, log, SettingsFile::Access::ReadOnly);
    EXPECT_EQ(readOnly.getDateFormatSetting(), 0);
    EXPECT_EQ(readOnly.invoiceImage(), std::optional<std::string>(""));
    std::string error;
    EXPECT_FALSE(readOnly.writeSettings("dateFormat", "1", &error));
    EXPECT_FALSE(error.empty());
    // In read-only mode, reads of a missing file give the defaults without creating the file or
    // even its folder, and a write is refused.
    EXPECT_FALSE(fs::exists(fs::path(path).parent_path()));

    writeSettingsFile(xmlSettings("<key>dateFormat</key><string>1</string>\n"));
    EXPECT_EQ(readOnly.getDateFormatSetting(), 1);
    EXPECT_FALSE(readOnly.writeSettings("dateFormat", "0", &error));
    // Once a file exists, reads follow it, and a refused write leaves its value at 1.
    EXPECT_EQ(readOnly.getDateFormatSetting(), 1);
}

TEST_F(SettingsTest, RefusesTextsAPropertyListCannotHold) {
    std::string error;
    EXPECT_FALSE(settings.writeSettings("invoiceImage", "/a\x01.png", &error));
    // A control character (\x01) and a byte that is never valid in UTF-8 (\xff) are both refused
    // before anything is logged as saved.
    EXPECT_FALSE(settings.writeSettings("invoiceImage", "/a\xff.png", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(log.countPrefix("settings saved"), 0);
}

TEST_F(SettingsTest, ChangesOnDiskAreSeenAndBatchesLookOnce) {
    writeSettingsFile(xmlSettings("<key>dateFormat</key><string>1</string>\n"));
    EXPECT_EQ(settings.getDateFormatSetting(), 1);
    writeSettingsFile(xmlSettings("<key>dateFormat</key><string>0</string>\n"));
    // Outside a batch, every read looks at the file again, so the change on disk is seen at once.
    EXPECT_EQ(settings.getDateFormatSetting(), 0);

    settings.beginBatch();
    EXPECT_EQ(settings.getDateFormatSetting(), 0);
    writeSettingsFile(xmlSettings("<key>dateFormat</key><string>1</string><key>x</key><true/>\n"));
    // Inside a batch, the file is read once. A change on disk appears only after endBatch().
    EXPECT_EQ(settings.getDateFormatSetting(), 0);  // the batch looked once
    settings.endBatch();
    EXPECT_EQ(settings.getDateFormatSetting(), 1);
    // Five reads give five log lines, even though the batched reads shared one read of the file.
    EXPECT_EQ(log.countPrefix("date format is = "), 5);
}

TEST_F(SettingsTest, DefaultPathFollowsXdgConfigHome) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string restore = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(SettingsFile::defaultPath(), "/tmp/cfg/Deziriri_RIR/hvSettings.plist");
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // With XDG_CONFIG_HOME unset, the path falls back to $HOME/.config. That step is checked only
    // when HOME is set.
    if (home) {
        EXPECT_EQ(SettingsFile::defaultPath(),
                  std::string(home) + "/.config/Deziriri_RIR/hvSettings.plist");
    }
    // Restores the variable only if it was set before; otherwise it is left unset.
    if (saved) setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
}

}  // namespace
}  // namespace billable
