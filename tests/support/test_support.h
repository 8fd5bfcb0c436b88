#pragma once

#include <string>
#include <string_view>

namespace billable::test {

// A fresh, empty folder for one test, below the build's test folder.
std::string makeTempDir(const std::string& name);
// The same, named after the running GoogleTest test.
std::string makeTempDirForCurrentTest();
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// The English text of a strings-table key.
std::string text(std::string_view key);

}  // namespace billable::test
