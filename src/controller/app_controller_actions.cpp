/*
 * Maps the names that controls and button cells send to appController member-function pointers,
 * using the one kActions table in both directions. actionNamed and nameOf each scan the table in
 * order. sendAction joins the lookup to a call on this controller, so an unknown name only leaves
 * a logged warning.
 */
#include <utility>

#include "controller/app_controller.h"

namespace billable {

namespace {

// Every action a control or a button cell may send, under the name a button cell carries.
const std::pair<std::string_view, appController::Action> kActions[] = {
    {"addClient:", &appController::addClient},
    {"deleteClient:", &appController::deleteClient},
    {"openVelmoraSite:", &appController::openVelmoraSite},
    {"appHelpLink:", &appController::appHelpLink},
    {"openDataFolder:", &appController::openDataFolder},
    {"addProject:", &appController::addProject},
    {"deleteProject:", &appController::deleteProject},
    {"viewSessions:", &appController::viewSessions},
    {"deleteSession:", &appController::deleteSession},
    {"deleteStoredSession:", &appController::deleteStoredSession},
    {"clearSessions:", &appController::clearSessions},
    {"addSession:", &appController::addSession},
    {"startClockTimer:", &appController::startClockTimer},
    {"stopRunningSession:", &appController::stopRunningSession},
    {"quickTimerStart:", &appController::quickTimerStart},
    {"promptQTchange:", &appController::promptQTchange},
    {"raiseNotesWindow:", &appController::raiseNotesWindow},
    {"endNotesWindow:", &appController::endNotesWindow},
    {"exportProjectSessions:", &appController::exportProjectSessions},
    {"exportSelectedSessions:", &appController::exportSelectedSessions},
    {"exportProjectSessionsAsCSV:", &appController::exportProjectSessionsAsCSV},
    {"addInvoice:", &appController::addInvoice},
    {"invoiceUnbilledTime:", &appController::invoiceUnbilledTime},
    {"reissueInvoice:", &appController::reissueInvoice},
    {"deleteInvoice:", &appController::deleteInvoice},
    {"raiseInvoiceWindow:", &appController::raiseInvoiceWindow},
    {"endInvoiceWindow:", &appController::endInvoiceWindow},
    {"print:", &appController::print},
    {"saveInvoiceAsPDF:", &appController::saveInvoiceAsPDF},
    {"showPreferenceController:", &appController::showPreferenceController},
};

}  // namespace

// The scan returns the first entry whose name matches exactly, trailing colon included, so
// "addClient" without the colon finds nothing. If a name appeared twice, only its earlier action
// would ever be reached.
appController::Action appController::actionNamed(std::string_view name) {
    for (const auto& [known, action] : kActions) {
        if (known == name) return action;
    }
    logWarning("unknown action: " + std::string(name));
    return nullptr;
}

// This reverse lookup compares member pointers and returns an empty view for an action the table
// lacks, a null one included.
std::string_view appController::nameOf(Action action) {
    for (const auto& [name, known] : kActions) {
        if (known == action) return name;
    }
    return {};
}

void appController::sendAction(const std::string& action, Sender sender) {
    // The null test turns an unknown name into a no-op after actionNamed's warning. A known one is
    // invoked on this object with the sender passed through.
    if (const Action named = actionNamed(action)) (this->*named)(sender);
}

}  // namespace billable
