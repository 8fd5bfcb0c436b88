#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace billable {

// billable-data: reads the data files through the application's own loading code and prints
// them (or renders an invoice to a PDF). It never writes to the data folder or the settings.
// Returns the process exit status.
int runDataTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace billable
