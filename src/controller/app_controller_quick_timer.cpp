#include <cmath>

#include "controller/app_controller.h"
#include "controller/controller_text.h"

namespace billable {

namespace {

bool isEmptyText(const OptString& text) {
    return text && text->empty();
}

// Absent never equals anything, not even another absent text.
bool sameText(const OptString& a, const OptString& b) {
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
    noteClockChanged(session, storedSessions_.size() - 1);
    logCount("Sessions count = ", arrSessions_.size());
    reload(outlets_.sessionsView);
    viewSelectedSessions();
    selectTab(Tab::Sessions);
}

void appController::promptQTchange(Sender) {
    if (selectedTab() != Tab::Sessions) return;
    // By index: an alert shown on the way must not invalidate the walk.
    for (std::size_t i = 0; i < arrSessions_.size(); ++i) {
        const SessionPtr session = arrSessions_[i];
        if (!session) continue;
        if (isEmptyText(session->clientName()) || isEmptyText(session->projectName())) {
            showOneButtonAlert("saveSess", "saveSessMsg");
            continue;
        }
        if (session->projectIDref()) continue;
        for (const ProjectPtr& project : arrProjects_) {
            if (!project || !sameText(project->projectName(), session->projectName()) ||
                !sameText(project->clientName(), session->clientName()))
                continue;
            // The stored list holds this very object (identifiers of new sessions are unique),
            // so attaching it attaches the stored session too.
            session->setProjectIDref(project->projectID());
            session->setProjectName(project->projectName());
            session->setClientName(project->clientName());
            logLine("QT session end time " + logDateText(session->endTime()));
            break;
        }
    }
}

}  // namespace billable
