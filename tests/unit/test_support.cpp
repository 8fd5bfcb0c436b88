/*
 * Gives unit tests a freshly emptied scratch folder under BILLABLE_TEST_TMP, plus whole-file
 * binary reads and truncating writes.
 */
#include "unit/test_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace billable::test {

std::string makeTempDir(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(BILLABLE_TEST_TMP) / name;
    std::error_code ec;
    // Owner rights are restored first so remove_all can delete folders a test left read-only;
    // errors go to ec, so a missing folder is not fatal.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
    // Without an error code, a failure here throws.
    fs::create_directories(dir);
    return dir.string();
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
