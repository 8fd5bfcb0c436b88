/*
 * Hands the project selected in the projects table to reports_ for export, and builds time and
 * billing reports from the controller's lists.
 */
#include "controller/app_controller.h"

namespace billable {

ProjectPtr appController::selectedProject() const {
    const int row = selectedRowOf(outlets_.tableView);
    // Yields null when no row is selected or the row lies past the list.
    if (row < 0 || static_cast<std::size_t>(row) >= arrProjects_.size()) return nullptr;
    return arrProjects_[row];
}

void appController::exportProjectSessions(Sender) {
    reports_.exportProjectSessions(selectedProject());
}

void appController::exportSelectedSessions(Sender) {}

void appController::exportProjectSessionsAsCSV(Sender) {
    reports_.exportProjectSessionsAsCSV(selectedProject());
}

TimeReport appController::timeReport(const ReportRequest& request) const {
    return makeTimeReport(arrClients_, arrProjects_, storedSessions_, arrInvoices_, request);
}

BillingReport appController::billingReport(const ReportRequest& request) const {
    return makeBillingReport(arrClients_, arrProjects_, arrInvoices_, billing_, request);
}

}  // namespace billable
