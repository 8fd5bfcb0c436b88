#include "controller/app_controller.h"

namespace billable {

void appController::undo(Sender) {
    if (!editHistory_.undo()) services_.alerts.beep();
}

void appController::redo(Sender) {
    if (!editHistory_.redo()) services_.alerts.beep();
}

}  // namespace billable
