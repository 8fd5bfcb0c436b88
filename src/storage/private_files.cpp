#include "storage/private_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace billable {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;

// Tightens one folder or regular file that the user owns; links and other kinds are left alone.
void tighten(const fs::path& path, Tightened& result) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return;
    if (st.st_uid != ::geteuid() || (st.st_mode & kGroupAndOthers) == 0) return;
    if (::chmod(path.c_str(), st.st_mode & 07777 & ~kGroupAndOthers) == 0) {
        ++result.count;
    } else {
        result.errors.push_back("\"" + path.string() + "\" could not be made private (" +
                                std::strerror(errno) + ").");
    }
}

}  // namespace

void tightenPermissions(const std::string& folder, bool subfolders, Tightened& result) {
    std::error_code ec;
    // The folder itself may be a link to where the user keeps it: that folder is tightened.
    if (!fs::is_directory(folder, ec)) return;
    const fs::path resolved = fs::canonical(folder, ec);
    if (ec) return;
    tighten(resolved, result);
    const auto options = fs::directory_options::skip_permission_denied;
    if (!subfolders) {
        for (fs::directory_iterator it(resolved, options, ec), end; !ec && it != end;
             it.increment(ec))
            tighten(it->path(), result);
        return;
    }
    for (fs::recursive_directory_iterator it(resolved, options, ec), end; !ec && it != end;
         it.increment(ec))
        tighten(it->path(), result);
}

}  // namespace billable
