#pragma once

#include <string>
#include <vector>

#include "platform/log.h"
#include "storage/atomic_file.h"

// Messages that came up while nobody was there to read them (the application quitting on a
// signal, at a log-out say), kept in the data folder until the next start shows them.
namespace billable {

struct KeptNotice {
    std::string title;
    std::string message;
    bool operator==(const KeptNotice&) const = default;
};

// "unseen-notices.plist" in `dataFolder`: an XML property list, a list of {title, message}.
std::string keptNoticesPath(const std::string& dataFolder);

// Adds `notice` after those kept already. The file is replaced atomically and only its owner may
// read it.
IoResult keepNotice(const std::string& dataFolder, const KeptNotice& notice);

// The notices kept, oldest first; the file is removed, so each is shown once. A file that cannot
// be read is logged and removed.
std::vector<KeptNotice> takeKeptNotices(const std::string& dataFolder, Log& log);

}  // namespace billable
