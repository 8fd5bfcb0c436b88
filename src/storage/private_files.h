#pragma once

#include <string>
#include <vector>

// The user's data and settings are theirs alone: the folders are made 0700 and the files 0600
// (see ensureFolder and writeFileAtomically). Folders and files made before that, or by other
// tools, are tightened once at start-up.
namespace billable {

struct Tightened {
    int count = 0;                    // folders and files whose permissions were tightened
    std::vector<std::string> errors;  // those that could not be, each in a sentence
};

// Takes the group's and others' permissions off `folder` and off what lies in it (with
// `subfolders`, at any depth) that the user owns: folders and regular files. Symbolic links in it
// are left alone and not followed (a data file kept elsewhere through a link becomes private when
// it is next written). A folder that does not exist is skipped. Adds to `result`.
void tightenPermissions(const std::string& folder, bool subfolders, Tightened& result);

}  // namespace billable
