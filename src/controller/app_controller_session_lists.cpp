#include <algorithm>

#include "controller/app_controller.h"
#include "controller/row_removal.h"

namespace billable {

void appController::computeTotalTime() {
    reports_.computeTotalTime();
}

void appController::viewSelectedSessions() {
    // The list shown becomes the stored list again. Most calls follow one append or removal, so
    // only the entries after the first difference are replaced.
    const auto firstDifference = std::mismatch(selSessions_.begin(), selSessions_.end(),
                                               storedSessions_.begin(), storedSessions_.end());
    selSessions_.erase(firstDifference.first, selSessions_.end());
    selSessions_.insert(selSessions_.end(), firstDifference.second, storedSessions_.end());
    newSessionButtons(&selSessions_, 0);

    const int row = selectedRowOf(outlets_.tableView);
    if (row < 0 || static_cast<std::size_t>(row) >= arrProjects_.size() || !arrProjects_[row])
        return;
    const OptText& projectID = arrProjects_[row]->projectID();
    if (!projectID) return;
    const auto first =
        std::find_if(storedSessions_.begin(), storedSessions_.end(),
                     [&](const SessionPtr& s) { return s && s->projectIDref() == projectID; });
    // A project without stored sessions leaves the table's scrolling and selection alone.
    if (first == storedSessions_.end() || !outlets_.allSessionsView) return;
    const int firstRow = static_cast<int>(first - storedSessions_.begin());
    outlets_.allSessionsView->scrollRowToVisible(firstRow);
    outlets_.allSessionsView->selectRowIndexes({firstRow}, true);
}

void appController::viewSessions(Sender) {
    viewSelectedSessions();
    selectTab(Tab::AllSessions);
}

void appController::deleteSession(Sender) {
    const auto rows =
        confirmedRows({"delSess", "delSessConfirm", Tab::Sessions, outlets_.sessionsView});
    if (!rows) return;
    for (auto it = rows->rbegin(); it != rows->rend(); ++it) {
        const int row = *it;
        if (row < 0 || static_cast<std::size_t>(row) >= arrSessions_.size()) continue;
        // The row's own object goes from the stored list; another stored session that happens to
        // carry the same sessionID (identifiers of earlier runs repeat) stays.
        const SessionPtr session = arrSessions_[row];
        storedSessions_.eraseIf([&session](const SessionPtr& stored) { return stored == session; });
        arrSessions_.erase(static_cast<std::size_t>(row));
    }
    refreshRunningSessions();
    reload(outlets_.sessionsView);
    viewSelectedSessions();
}

void appController::deleteStoredSession(Sender) {
    const auto rows =
        confirmedRows({"delSess", "delSessConfirm", Tab::AllSessions, outlets_.allSessionsView});
    if (!rows) return;
    removeRowsDescending(storedSessions_, *rows);
    refreshRunningSessions();
    viewSelectedSessions();
    reload(outlets_.allSessionsView);
}

void appController::clearSessions(Sender) {
    if (selectedTab() != Tab::Sessions) return;
    const IndexSet rows =
        outlets_.sessionsView ? outlets_.sessionsView->selectedRowIndexes() : IndexSet{};
    if (rows.empty()) {
        services_.alerts.beep();
        return;
    }
    removeRowsDescending(arrSessions_, rows);
    reload(outlets_.sessionsView);
}

}  // namespace billable
