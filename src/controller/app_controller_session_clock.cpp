/*
 * Adds sessions for the selected project and stamps their clock times from the table's clock
 * button. addSession builds a session from the project row and gives it an identifier that is free
 * in both session lists. It then appends the same object to this run's list and to the stored
 * list, and records the addition as one step. Each clock press on a session of this run sets its
 * start if it has none, and otherwise sets its end. Moving an end that is already recorded needs
 * the person's confirmation.
 */
#include <cmath>
#include <cstdio>

#include "controller/app_controller.h"
#include "controller/controller_text.h"
#include "controller/session_clock_state.h"

namespace billable {

namespace {

constexpr const char* kStartClockColumn = "startClock";
constexpr const char* kNotesColumn = "textNotes";
constexpr int kMomentaryPushInButton = 7;
constexpr int kMomentaryLightButton = 0;
constexpr int kTexturedSquareBezel = 8;

}  // namespace

// An identifier counts as taken when any non-null session in either list already carries it;
// createUniqueID keeps asking until this gives false.
bool appController::sessionIdentifierTaken(const std::string& candidate) const {
    for (const SessionList* list : {&storedSessions_.items(), &arrSessions_.items()})
        for (const SessionPtr& session : *list)
            if (session && session->sessionID() == candidate) return true;
    return false;
}

void appController::addSession(Sender) {
    const int row = selectedRowOf(outlets_.tableView);
    // Nothing is created when there is no selection (row -1), the row is past the list, or the
    // project slot is null; the alert asks for a project instead.
    if (row < 0 || static_cast<std::size_t>(row) >= arrProjects_.size() || !arrProjects_[row]) {
        showOneButtonAlert("selProject", "selProjSession");
        return;
    }
    const ProjectPtr& project = arrProjects_[row];
    SessionPtr session = Session::create(context_);
    session->setProjectName(project->projectName());
    session->setClientName(project->clientName());
    // The project's identifier becomes the session's reference; billing finds a project's sessions
    // by comparing the two.
    session->setProjectIDref(project->projectID());
    session->setSessionID(
        createUniqueID([this](const std::string& id) { return sessionIdentifierTaken(id); }));
    newSessionButtons(session.get(), 1);
    // The one object goes into both lists, so deleting it from this run's table can find its
    // stored entry by object rather than by identifier.
    arrSessions_.push_back(session);
    storedSessions_.push_back(session);
    recordStep(additionStep(text("stepAddSession"), Tab::Sessions, arrSessions_, storedSessions_));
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
    // Flag 1 puts the notes button on this run's table; any other flag puts it on the table of all
    // stored sessions.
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
    // Gives null for no selection or a row beyond this run's list; callers must check.
    if (row < 0 || static_cast<std::size_t>(row) >= arrSessions_.size()) return nullptr;
    return arrSessions_[row];
}

void appController::startClockTimer(Sender) {
    const SessionPtr session = selectedSessionOfThisRun();
    if (!session) {
        services_.alerts.beep();
        return;
    }
    // A finished session keeps its end unless the person says otherwise.
    if (clockStateOf(*session) == ClockState::Finished && !confirmMovingEnd(*session)) return;
    // The moment of the press in whole seconds, its date included, so that a session running
    // past midnight still ends after it starts.
    const Date stamp = std::floor(services_.clock.now());
    // Taken before either time changes; the step built from it below covers the change.
    RecordEditStart edit(session, context_->marks());
    // The first press starts the clock; every later press sets the end, so a second press ends a
    // running session and a further one moves the end.
    if (!session->startTime())
        session->setStartTime(stamp);
    else
        session->setEndTime(stamp);
    recordStep(edit.step(text("stepSetClock"), {Tab::Sessions, {session.get()}}));
    noteClockChanged(session);
    // Flag 0 puts the notes button on the table of all stored sessions.
    newSessionButtons(session.get(), 0);
    postDataAdded();
    // A momentary push button is off again by the time its action runs.
    logLine("Button State = 0");
}

// The end time is dereferenced without a check; startClockTimer calls this only for a session
// whose clock state is Finished.
bool appController::confirmMovingEnd(const Session& session) {
    const LocalTimeParts end = localTimeParts(*session.endTime());
    // Room for "HH:MM:SS" and the terminating null, with space to spare; snprintf truncates rather
    // than overrunning.
    char endText[16];
    std::snprintf(endText, sizeof endText, "%02d:%02d:%02d", end.hour, end.minute, end.second);
    const std::string length =
        clockText(shownSecondsOf(session, services_.clock.now()).value_or(0));
    // No is the default: Enter never moves a recorded end.
    const int answer = services_.alerts.runAlertPanel(
        text("moveSessionEnd"), withArguments(text("moveSessionEndMsg"), {endText, length}),
        text("moveSessionEndYes"), text("moveSessionEndNo"), std::nullopt,
        AlertStyle{0, AlertKind::Question});
    // Only answer 1 moves the end; any other answer keeps it.
    return answer == 1;
}

}  // namespace billable
