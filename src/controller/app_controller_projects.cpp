#include "controller/app_controller.h"
#include "controller/row_removal.h"

namespace billable {

std::string appController::createProjectID() {
    // Neither a stored session nor another project may already refer to the identifier: two
    // projects sharing one would share their sessions, totals and invoices.
    return createUniqueID([this](const std::string& candidate) {
        for (const SessionPtr& session : storedSessions_)
            if (session && session->projectIDref() == candidate) return true;
        for (const ProjectPtr& project : arrProjects_)
            if (project && project->projectID() == candidate) return true;
        return false;
    });
}

void appController::addProject(Sender) {
    const int row = selectedRowOf(outlets_.clientsView);
    if (row < 0 || static_cast<std::size_t>(row) >= arrClients_.size() || !arrClients_[row]) {
        showOneButtonAlert("selClient", "selClientMsg");
        return;
    }
    const ClientPtr& client = arrClients_[row];
    ProjectPtr project = Project::create(context_);
    project->setClientName(client->company());
    project->setProjectID(createProjectID());
    project->setClientID(client->clientID());
    arrProjects_.push_back(std::move(project));
    logCount("project count = ", arrProjects_.size());
    reload(outlets_.tableView);
    selectTab(Tab::Projects);
}

void appController::deleteProject(Sender) {
    const auto rows =
        confirmedRows({"delProj", "delProjConfirm", Tab::Projects, outlets_.tableView});
    if (!rows) return;
    removeRowsDescending(arrProjects_, *rows);
    reload(outlets_.tableView);
}

}  // namespace billable
