#pragma once

#include <string>

namespace billable::test {

// A fresh, empty folder for one test, below the build's test folder.
std::string makeTempDir(const std::string& name);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace billable::test
