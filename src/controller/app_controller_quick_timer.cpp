#include <cmath>

#include "controller/app_controller.h"
#include "controller/controller_text.h"

namespace billable {

namespace {

bool isEmptyText(const OptText& text) {
    return text && text->empty();
}

// Absent never equals anything, not even another absent text.
bool sameText(const OptText& a, const OptText& b) {
    return a && b && *a == *b;
}

}  // namespace

void appController::quickTimerStart(Sender) {
    SessionPtr session = Session::create(context_);
    // Made like a clock stamp, so that start and end always have the same form.
    session->setStartTime(std::floor(services_.clock.now()));
    session->setSessionID(
        createUniqueID([this](const std::string& id) { return sessionIdentifierTaken(id); }));
    session->setProjectIDref(std::nullopt);
    newSessionButtons(session.get(), 1);
    arrSessions_.push_back(session);
    storedSessions_.push_back(session);
    recordStep(additionStep(text("stepQuickTimer"), Tab::Sessions, arrSessions_, storedSessions_));
    noteClockChanged(session, storedSessions_.size() - 1);
    logCount("Sessions count = ", arrSessions_.size());
    reload(outlets_.sessionsView);
    viewSelectedSessions();
    selectTab(Tab::Sessions);
    // The clock button acts on the selected row: the running session is the one it stops.
    showNewRow(outlets_.sessionsView, arrSessions_.size());
}

void appController::promptQTchange(Sender) {
    if (selectedTab() != Tab::Sessions) return;
    // One line per session whose names matched no project, told together after the pass.
    std::string unmatched;
    std::vector<std::unique_ptr<EditStep>> attachSteps;
    // By index: an alert shown on the way must not invalidate the walk.
    for (std::size_t i = 0; i < arrSessions_.size(); ++i) {
        const SessionPtr session = arrSessions_[i];
        if (!session) continue;
        if (isEmptyText(session->clientName()) || isEmptyText(session->projectName())) {
            showOneButtonAlert("saveSess", "saveSessMsg");
            continue;
        }
        if (session->projectIDref()) continue;
        bool clientKnown = false;
        bool attached = false;
        for (const ProjectPtr& project : arrProjects_) {
            if (!project || !sameText(project->clientName(), session->clientName())) continue;
            clientKnown = true;
            if (!sameText(project->projectName(), session->projectName())) continue;
            // The stored list holds this very object (identifiers of new sessions are unique),
            // so attaching it attaches the stored session too.
            RecordEditStart edit(session, context_->marks());
            session->setProjectIDref(project->projectID());
            session->setProjectName(project->projectName());
            session->setClientName(project->clientName());
            if (auto step = edit.step({}, {Tab::Sessions, {session.get()}}))
                attachSteps.push_back(std::move(step));
            logLine("QT session end time " + logDateText(session->endTime()));
            attached = true;
            break;
        }
        if (attached) continue;
        const std::string row = std::to_string(i + 1);
        const std::string client = session->clientName() ? session->clientName()->str() : "";
        const std::string projectName = session->projectName() ? session->projectName()->str() : "";
        unmatched +=
            (unmatched.empty() ? "" : "\n") +
            (clientKnown ? withArguments(text("qtNoProjectLine"), {row, client, projectName})
                         : withArguments(text("qtNoClientLine"), {row, client}));
    }
    if (!attachSteps.empty())
        recordStep(std::make_unique<StepGroup>(text("stepAttachSessions"), std::move(attachSteps)));
    if (!unmatched.empty()) {
        services_.alerts.runAlertPanel(text("qtNoMatch"),
                                       withArguments(text("qtNoMatchMsg"), {unmatched}),
                                       text("sOK"), std::nullopt, std::nullopt);
    }
}

}  // namespace billable
