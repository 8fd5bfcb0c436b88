#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace billable {

// billable-data: reads the data files through the application's own loading code and prints
// them. It never writes anything. Returns the process exit status.
int runDataTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace billable
