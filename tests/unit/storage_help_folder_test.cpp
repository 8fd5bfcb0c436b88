// Where the help pages are: beside an installed program, or in the source tree for a program run
// from its build folder.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "storage/help_folder.h"

namespace billable {
namespace {

constexpr const char* kTreePages = "/home/dev/billable/resources/help";

struct HelpFolderCase {
    const char* name;
    const char* programFolder;
    const char* buildTreePages;
    const char* expected;
};

void PrintTo(const HelpFolderCase& c, std::ostream* os) {
    *os << c.name;
}

class HelpFolder : public testing::TestWithParam<HelpFolderCase> {};

TEST_P(HelpFolder, FollowsWhereTheProgramRuns) {
    const HelpFolderCase& c = GetParam();
    EXPECT_EQ(helpFolderFor(c.programFolder, c.buildTreePages), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelpFolder,
    testing::Values(
        // Installed: the pages of the same prefix, never the tree the program was built from.
        HelpFolderCase{"InstalledInUsr", "/usr/bin", kTreePages, "/usr/share/billable/help"},
        HelpFolderCase{"InstalledInOpt", "/opt/billable/bin", kTreePages,
                       "/opt/billable/share/billable/help"},
        HelpFolderCase{"UnpackedIntoAScratchRoot", "/tmp/root/usr/bin", kTreePages,
                       "/tmp/root/usr/share/billable/help"},
        HelpFolderCase{"TrailingSlash", "/usr/local/bin/", kTreePages,
                       "/usr/local/share/billable/help"},
        HelpFolderCase{"DotDotInThePath", "/opt/x/lib/../bin", kTreePages,
                       "/opt/x/share/billable/help"},
        // Run from the build folder: the source tree's pages.
        HelpFolderCase{"BuildFolder", "/home/dev/billable/build/release/src", kTreePages,
                       kTreePages},
        HelpFolderCase{"FolderNamedLikeBin", "/home/dev/bin-tools", kTreePages, kTreePages},
        // A build that knows no source tree looks where an installation would have put them.
        HelpFolderCase{"NoTreeKnown", "/srv/billable/out", "",
                       "/srv/billable/share/billable/help"}),
    [](const testing::TestParamInfo<HelpFolderCase>& param) { return param.param.name; });

}  // namespace
}  // namespace billable
