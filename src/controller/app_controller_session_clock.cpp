#include <cmath>

#include "controller/app_controller.h"

namespace billable {

namespace {

constexpr const char* kStartClockColumn = "startClock";
constexpr const char* kNotesColumn = "textNotes";
constexpr int kMomentaryPushInButton = 7;
constexpr int kMomentaryLightButton = 0;
constexpr int kTexturedSquareBezel = 8;

}  // namespace

bool appController::sessionIdentifierTaken(const std::string& candidate) const {
    for (const SessionList* list : {&storedSessions_.items(), &arrSessions_.items()})
        for (const SessionPtr& session : *list)
            if (session && session->sessionID() == candidate) return true;
    return false;
}

void appController::addSession(Sender) {
    const int row = selectedRowOf(outlets_.tableView);
    if (row < 0 || static_cast<std::size_t>(row) >= arrProjects_.size() || !arrProjects_[row]) {
        showOneButtonAlert("selProject", "selProjSession");
        return;
    }
    const ProjectPtr& project = arrProjects_[row];
    SessionPtr session = Session::create(context_);
    session->setProjectName(project->projectName());
    session->setClientName(project->clientName());
    session->setProjectIDref(project->projectID());
    session->setSessionID(
        createUniqueID([this](const std::string& id) { return sessionIdentifierTaken(id); }));
    newSessionButtons(session.get(), 1);
    arrSessions_.push_back(session);
    storedSessions_.push_back(session);
    logCount("Sessions count = ", arrSessions_.size());
    reload(outlets_.sessionsView);
    viewSelectedSessions();
    selectTab(Tab::Sessions);
    // Its names come from the project; what it needs next is its clock, which Space presses.
    showNewRow(outlets_.sessionsView, arrSessions_.size(), "startClock");
}

void appController::newSessionButtons(const void*, int flag) {
    if (outlets_.sessionsView) {
        outlets_.sessionsView->setDataCell(
            kStartClockColumn, std::make_shared<const ButtonCell>(ButtonCell{
                                   "Set", std::string(nameOf(&appController::startClockTimer)),
                                   kMomentaryPushInButton, kTexturedSquareBezel}));
    }
    TableView* notesTable = flag == 1 ? outlets_.sessionsView : outlets_.allSessionsView;
    if (notesTable) {
        notesTable->setDataCell(
            kNotesColumn,
            std::make_shared<const ButtonCell>(ButtonCell{
                text("notesButtonLabel"), std::string(nameOf(&appController::raiseNotesWindow)),
                kMomentaryLightButton, kTexturedSquareBezel}));
    }
}

SessionPtr appController::selectedSessionOfThisRun() const {
    const int row = selectedRowOf(outlets_.sessionsView);
    if (row < 0 || static_cast<std::size_t>(row) >= arrSessions_.size()) return nullptr;
    return arrSessions_[row];
}

void appController::startClockTimer(Sender) {
    const SessionPtr session = selectedSessionOfThisRun();
    if (!session) {
        services_.alerts.beep();
        return;
    }
    // The moment of the press in whole seconds, its date included, so that a session running
    // past midnight still ends after it starts.
    const Date stamp = std::floor(services_.clock.now());
    if (!session->startTime())
        session->setStartTime(stamp);
    else
        session->setEndTime(stamp);
    newSessionButtons(session.get(), 0);
    postDataAdded();
    // A momentary push button is off again by the time its action runs.
    logLine("Button State = 0");
}

SessionPtr appController::runningSession() const {
    for (auto it = arrSessions_.items().rbegin(); it != arrSessions_.items().rend(); ++it)
        if (*it && (*it)->startTime() && !(*it)->endTime()) return *it;
    return nullptr;
}

}  // namespace billable
