// billable-data's JSON dump of known data files, compared with the dump an earlier build printed:
// every key, its order and every number's text stay as they were.
//
// BILLABLE_WRITE_SAVED_FIXTURES=1 writes the expected dump anew instead of comparing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/data_tool.h"
#include "support/test_support.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(BILLABLE_FIXTURES_DIR) / "saved";

// A data folder holding copies of the saved fixtures, with settings of its own: the tool reads
// (never writes) the date-format setting.
fs::path savedDataFolder() {
    const std::string dir = test::makeTempDirForCurrentTest();
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    const fs::path data = fs::path(dir) / "data";
    fs::create_directories(data);
    for (const char* name :
         {"clients.hvd", "projects.hvd", "sessions.hvd", "invoices.hvd", "profiles.hvd"})
        fs::copy_file(kFixtures / name, data / name);
    return data;
}

TEST(DataToolTest, DumpOfSavedFilesIsUnchanged) {
    const fs::path data = savedDataFolder();

    std::ostringstream out, err;
    ASSERT_EQ(runDataTool({"dump", "--json", data.string()}, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");

    const fs::path expected = kFixtures / "dump.json";
    const char* flag = std::getenv("BILLABLE_WRITE_SAVED_FIXTURES");
    if (flag && std::string(flag) == "1") {
        test::writeFile(expected.string(), out.str());
        return;
    }
    const std::string dump = out.str();
    EXPECT_EQ(dump.size(), test::readFile(expected.string()).size());
    EXPECT_TRUE(dump == test::readFile(expected.string())) << "the dump differs from " << expected;
}

// The CSV begins with the UTF-8 byte-order mark, as the application writes it, unless --no-bom
// says otherwise; nothing else changes.
TEST(DataToolTest, CsvExportBeginsWithAByteOrderMarkUnlessTold) {
    const fs::path data = savedDataFolder();
    const auto run = [&](std::vector<std::string> args, std::string* printed = nullptr) {
        args.push_back(data.string());
        std::ostringstream out, err;
        const int status = runDataTool(args, out, err);
        if (printed) *printed = status == 0 ? out.str() : err.str();
        return status;
    };
    std::string marked, plain, propertyList;
    ASSERT_EQ(run({"export", "2022", "--csv"}, &marked), 0) << marked;
    ASSERT_EQ(run({"export", "2022", "--no-bom", "--csv"}, &plain), 0) << plain;
    EXPECT_EQ(marked, "\xEF\xBB\xBF" + plain);
    EXPECT_EQ(
        plain.rfind("\"Client\",\"Project\",\"Date\",\"Start\",\"End\",\"Duration\",\"Hours\","
                    "\"Notes\"\r\n",
                    0),
        0u);
    EXPECT_NE(plain.find("\"東京 Ltd\",\"Project Ünïcødé ☕\""), std::string::npos);
    ASSERT_EQ(run({"export", "2022"}, &propertyList), 0);
    EXPECT_EQ(propertyList.rfind("<?xml", 0), 0u);  // the property list has no mark

    std::string refused;
    EXPECT_EQ(run({"export", "2022", "--no-bom"}, &refused), 2);
    EXPECT_NE(refused.find("--no-bom is an option of export --csv"), std::string::npos);
    EXPECT_EQ(run({"totals", "--no-bom"}), 2);
}

}  // namespace
}  // namespace billable
