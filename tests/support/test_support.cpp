#include "support/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/strings_table.h"

namespace billable::test {

namespace {

// Removes the folders this process made when it ends, so runs do not pile up.
struct TempDirs {
    std::vector<std::filesystem::path> made;
    ~TempDirs() {
        for (const auto& dir : made) {
            std::error_code ec;
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
            std::filesystem::remove_all(dir, ec);
        }
    }
};
TempDirs tempDirs;

}  // namespace

std::string makeTempDir(const std::string& name) {
    namespace fs = std::filesystem;
    // CTest runs the tests of one executable in parallel processes: the process id keeps two
    // tests that ask for the same name out of each other's way.
    const fs::path dir = fs::path(BILLABLE_TEST_TMP) / (name + "-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    tempDirs.made.push_back(dir);
    return dir.string();
}

std::string makeTempDirForCurrentTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return makeTempDir(name);
}

std::string text(std::string_view key) {
    return StringsTable::english().text(key);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace billable::test
