#include "controller/app_controller.h"

namespace billable {

ImportOutcome appController::importSessions(const std::vector<ImportedSession>& rows) {
    SessionImport import({arrClients_, arrProjects_, storedSessions_},
                         {[this] { return createClientID(); }, [this] { return createProjectID(); },
                          [this] {
                              return createUniqueID([this](const std::string& id) {
                                  return sessionIdentifierTaken(id);
                              });
                          }},
                         context_);
    ImportOutcome outcome = import.run(rows);
    if (outcome.added == 0 && outcome.clientsCreated == 0 && outcome.projectsCreated == 0)
        return outcome;
    refreshRunningSessions();
    computeTotalTime();
    viewSelectedSessions();
    reload(outlets_.clientsView);
    reload(outlets_.tableView);
    reload(outlets_.allSessionsView);
    return outcome;
}

}  // namespace billable
