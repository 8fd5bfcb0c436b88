#pragma once

#include <string>

namespace billable {

// The folder of the help pages for a program that runs from `programFolder`. Installed, the
// program is in <prefix>/bin and the pages are in <prefix>/share/billable/help. Anywhere else (a
// build folder) the pages are `buildTreePages`, the source tree's; when that is empty, the folder
// beside the program where an installation would have put them.
std::string helpFolderFor(const std::string& programFolder, const std::string& buildTreePages);

}  // namespace billable
