#include <algorithm>

#include "controller/app_controller.h"

namespace billable {

namespace {

// The stored entries of the current run's sessions at `rows`, found by object, from the end,
// where this run's sessions stand.
std::unique_ptr<EditStep> storedRemovalOf(RecordList<Session>& stored,
                                          const RecordList<Session>& ofThisRun,
                                          const IndexSet& rows) {
    ListRows<Session> taken{&stored, {}};
    const SessionList& items = stored.items();
    for (const int row : rows) {
        if (row < 0 || static_cast<std::size_t>(row) >= ofThisRun.size()) continue;
        const SessionPtr& session = ofThisRun[static_cast<std::size_t>(row)];
        const auto found = std::find(items.rbegin(), items.rend(), session);
        if (found == items.rend()) continue;
        taken.rows.push_back({static_cast<std::size_t>(items.rend() - found) - 1, session});
    }
    std::sort(taken.rows.begin(), taken.rows.end(),
              [](const auto& a, const auto& b) { return a.index < b.index; });
    return std::make_unique<ListChange<Session>>(std::string(), ListChange<Session>::Kind::Removed,
                                                 std::vector<ListRows<Session>>{std::move(taken)},
                                                 EditTarget{});
}

}  // namespace

void appController::computeTotalTime() {
    reports_.computeTotalTime();
}

void appController::syncShownSessions() {
    // Most calls follow one append or removal, so only the entries after the first difference
    // are replaced.
    const auto firstDifference = std::mismatch(selSessions_.begin(), selSessions_.end(),
                                               storedSessions_.begin(), storedSessions_.end());
    selSessions_.erase(firstDifference.first, selSessions_.end());
    selSessions_.insert(selSessions_.end(), firstDifference.second, storedSessions_.end());
}

void appController::viewSelectedSessions() {
    // The list shown becomes the stored list again.
    syncShownSessions();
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
    std::unique_ptr<EditStep> step =
        removalStep(arrSessions_, *rows, Tab::Sessions, "stepDeleteSession", "stepDeleteSessions");
    if (!step) return;
    // The rows' own objects go from the stored list too; another stored session that happens to
    // carry the same sessionID (identifiers of earlier runs repeat) stays.
    std::vector<std::unique_ptr<EditStep>> both;
    both.push_back(std::move(step));
    both.push_back(storedRemovalOf(storedSessions_, arrSessions_, *rows));
    const std::string name = both.front()->name();
    auto group = std::make_unique<StepGroup>(name, std::move(both));
    group->apply();
    recordStep(std::move(group));
    refreshRunningSessions();
    reload(outlets_.sessionsView);
    viewSelectedSessions();
}

void appController::deleteStoredSession(Sender) {
    const auto rows =
        confirmedRows({"delSess", "delSessConfirm", Tab::AllSessions, outlets_.allSessionsView});
    if (!rows) return;
    std::unique_ptr<EditStep> step = removalStep(storedSessions_, *rows, Tab::AllSessions,
                                                 "stepDeleteSession", "stepDeleteSessions");
    if (!step) return;
    step->apply();
    recordStep(std::move(step));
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
