/*
 * Picks the help folder: the installed share/billable/help when the program runs from a bin folder
 * or no build-tree pages are given, else those pages.
 */
#include "storage/help_folder.h"

#include <filesystem>

namespace billable {

std::string helpFolderFor(const std::string& programFolder, const std::string& buildTreePages) {
    namespace fs = std::filesystem;
    fs::path folder = fs::path(programFolder).lexically_normal();
    // A trailing separator leaves an empty filename; stepping up makes "/usr/bin/" yield "bin".
    if (!folder.has_filename()) folder = folder.parent_path();  // "/usr/bin/"
    const fs::path installed = folder.parent_path() / "share" / "billable" / "help";
    if (folder.filename() == "bin" || buildTreePages.empty()) return installed.string();
    return buildTreePages;
}

}  // namespace billable
