#include "controller/app_controller.h"

namespace billable {

// Makes the preference controller on first use through the service factory and shows its window.
// With no factory, or no controller made, nothing is shown.
void appController::showPreferenceController(Sender) {
    if (!preferenceController_) {
        if (!services_.makePreferenceController) return;
        preferenceController_ = services_.makePreferenceController(context_, editHistory_);
        if (!preferenceController_) return;
    }
    preferenceController_->showWindow();
}

}  // namespace billable
