#pragma once

#include <functional>
#include <string>

#include "controller/invoice_sheet_fields.h"
#include "controller/preference_window_controller.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/notification_center.h"
#include "platform/one_shot_timer.h"
#include "platform/platform.h"
#include "platform/strings_table.h"
#include "platform/time_prompt.h"
#include "storage/settings.h"

namespace billable {

// Everything the controller reaches outside itself, handed in when it is made.
struct ControllerServices {
    Alerts& alerts;
    Notices& notices;
    Panels& panels;
    Sheets& sheets;
    Workspace& workspace;
    const StringsTable& strings;
    Log& log;
    const Clock& clock;
    RandomSource& random;
    NotificationCenter& notifications;
    SettingsFile& settings;
    std::string dataFolder;  // where the .hvd files live
    std::string siteRoot;    // base address of the two web links (the installed help/ folder)
    Printing& printing;
    // Makes the preferences controller on its first use; none: the preferences do not open.
    PreferenceControllerFactory makePreferenceController = {};
    // Asks for the time a session left running on an earlier day ended; none: such sessions are
    // only logged at start-up.
    TimePrompt* timePrompt = nullptr;
    // Counts down to the idle save; none: changes wait for the other saves.
    OneShotTimer* idleSaveTimer = nullptr;
    // Runs a function later on the window's thread. Given, the data files are written on a
    // thread of their own and the window never waits for the disk; none: they are written at once
    // on the window's thread.
    std::function<void(std::function<void()>)> toWindowThread = {};
};

// The views of the main window, connected by the layout after the controller is made.
struct MainWindowOutlets {
    TabView* mainTabView = nullptr;
    TableView* clientsView = nullptr;
    TableView* tableView = nullptr;  // the projects table
    TableView* sessionsView = nullptr;
    TableView* allSessionsView = nullptr;
    TableView* invoicesView = nullptr;
    Window* notesWindow = nullptr;
    TextView* txtNotesEntry = nullptr;
    InvoiceSheetOutlets invoiceSheet;
};

}  // namespace billable
