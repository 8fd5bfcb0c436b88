// billable-data's JSON dump of known data files, compared with the dump an earlier build printed:
// every key, its order and every number's text stay as they were.
//
// BILLABLE_WRITE_SAVED_FIXTURES=1 writes the expected dump anew instead of comparing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/data_tool.h"
#include "unit/test_support.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(BILLABLE_FIXTURES_DIR) / "saved";

TEST(DataToolTest, DumpOfSavedFilesIsUnchanged) {
    const std::string dir = test::makeTempDirForCurrentTest();
    // The dump reads (never writes) the date-format setting: a folder of its own keeps other
    // tests' settings out of it.
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    const fs::path data = fs::path(dir) / "data";
    fs::create_directories(data);
    for (const char* name :
         {"clients.hvd", "projects.hvd", "sessions.hvd", "invoices.hvd", "profiles.hvd"})
        fs::copy_file(kFixtures / name, data / name);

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

}  // namespace
}  // namespace billable
