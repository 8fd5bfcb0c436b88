/*
 * Adds, deletes and edits the projects in arrProjects_. addProject builds a project from the
 * selected client with a fresh identifier and records the addition as an edit step. deleteProject
 * removes the confirmed rows through a recorded removal step. setProjectClient resolves a typed
 * client name and records the change. When the name matches no client, or several, it shows a
 * notice instead.
 */
#include "controller/app_controller.h"
#include "controller/client_choices.h"
#include "controller/controller_text.h"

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
    // A negative, out-of-range or null client row shows an alert and adds nothing.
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
    // The step is made after the push_back, with the list that now holds the new project.
    recordStep(additionStep(text("stepAddProject"), Tab::Projects, arrProjects_));
    logCount("project count = ", arrProjects_.size());
    reload(outlets_.tableView);
    selectTab(Tab::Projects);
    // The new row opens with its project name cell in edit.
    showNewRow(outlets_.tableView, arrProjects_.size(), "projectName", CellFocus::Edit);
}

void appController::deleteProject(Sender) {
    const auto rows =
        confirmedRows({"delProj", "delProjConfirm", Tab::Projects, outlets_.tableView});
    if (!rows) return;
    std::unique_ptr<EditStep> step =
        removalStep(arrProjects_, *rows, Tab::Projects, "stepDeleteProject", "stepDeleteProjects",
                    "projectName");
    // A null step leaves the rows in place. Otherwise the removal itself happens through apply,
    // before the step is recorded.
    if (!step) return;
    step->apply();
    recordStep(std::move(step));
    reload(outlets_.tableView);
}

std::vector<std::string> appController::clientChoices() const {
    std::vector<std::string> labels;
    for (const ClientChoice& choice : billable::clientChoices(arrClients_))
        labels.push_back(choice.label);
    return labels;
}

void appController::setProjectClient(int row, const Value& value, const TableColumn& column) {
    if (row < 0 || static_cast<std::size_t>(row) >= arrProjects_.size() || !arrProjects_[row])
        return;
    // A value that is not text is searched as an empty name.
    const std::string typed = value.isText() ? value.asText().str() : std::string();
    const ClientMatch match = findClient(arrClients_, typed);
    // Any result but Found leaves the project unchanged. SeveralNamed picks the ambiguous texts,
    // and every other kind picks the unknown ones.
    if (match.kind != ClientMatch::Kind::Found) {
        const bool several = match.kind == ClientMatch::Kind::SeveralNamed;
        logLine("No client taken for a project: " + typed);
        services_.notices.showNotice(
            text(several ? "clientAmbiguous" : "clientUnknown"),
            withArguments(text(several ? "clientAmbiguousMsg" : "clientUnknownMsg"), {typed}));
        return;
    }
    const ProjectPtr& project = arrProjects_[row];
    // One edit spans both setters, so the name and the identifier change as a single step.
    RecordEditStart edit(project, context_->marks());
    project->setClientName(match.client->company());
    project->setClientID(match.client->clientID());
    recordCellEdit(edit.step(typingStepName(column), {Tab::Projects, {project.get()}}), column);
}

}  // namespace billable
