#pragma once

#include <string>

namespace billable {

// The user's home folder, where file panels open.
std::string userHomeFolder();

}  // namespace billable
