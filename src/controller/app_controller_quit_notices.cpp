/*
 * Shows, as notices, the errors from the last save and any notices kept from an earlier quit.
 */
#include "controller/app_controller.h"
#include "controller/controller_text.h"
#include "storage/kept_notices.h"

namespace billable {

void appController::tellFailedSaveAtQuit() {
    const std::vector<std::string>& failures = store_.failuresOfLastSave();
    if (failures.empty()) return;
    std::string reasons;
    // The errors are joined one per line.
    for (const std::string& error : failures) reasons += (reasons.empty() ? "" : "\n") + error;
    services_.notices.showNotice(text("quitSaveFailedUnseen"),
                                 withArguments(text("quitSaveFailedUnseenMsg"), {reasons}));
}

void appController::showNoticesKeptAtQuit() {
    for (const KeptNotice& notice : takeKeptNotices(services_.dataFolder, services_.log))
        services_.notices.showNotice(notice.title, notice.message);
}

}  // namespace billable
