#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "controller/app_controller.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/notification_center.h"
#include "storage/settings.h"
#include "support/headless/headless_invoice_sheet.h"
#include "support/headless/headless_preferences.h"
#include "support/headless/headless_services.h"
#include "support/headless/headless_views.h"
#include "support/manual_clock.h"

namespace billable {

struct HeadlessAppOptions {
    // 2026-12-11 10:00:00 UTC.
    Date startTime = 818676000.0;
    // Keep every log line in `log` (tests); benchmarks discard them.
    bool keepLog = true;
    std::string siteRoot = "file:///usr/share/billable/help";
    // Write the data files on a thread of their own, as the application does; what comes back
    // from it waits for runWindowThread() (or the controller's waitForSaves()).
    bool savesOnThread = false;
};

// One controller over the headless platform: a data folder and settings file in `rootFolder`,
// a clock that stands still until moved and scripted random draws. The tables ask the controller
// for their row count on every reload, as real ones do.
class HeadlessApp {
public:
    explicit HeadlessApp(std::string rootFolder, HeadlessAppOptions options = {});
    ~HeadlessApp();
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    // Makes the controller (its start-up loads the data folder) and connects the outlets.
    appController& start();
    // Ends the controller, as quitting does, without the terminate notification.
    void stop();
    // The running controller; start() must have been called.
    appController& controller() { return *controller_; }
    bool running() const { return controller_ != nullptr; }

    // The stored sessions a start would load now: the sessions file with the changes of its
    // journal applied (nothing when either cannot be read), read without touching either.
    std::optional<SessionList> sessionsOnDisk();

    // Runs what the save thread handed back to the window's thread so far.
    void runWindowThread();

    // The user's side.
    void selectTab(Tab tab) { tabView.selectTabViewItem(tabIndex(tab)); }
    void terminate() { notifications.post(kApplicationWillTerminateNotification, nullptr); }

    const std::string& dataFolder() const { return dataFolder_; }
    const std::string& settingsPath() const { return settingsPath_; }
    std::string dataFile(int kind) const;
    Log& activeLog() { return keepLog_ ? static_cast<Log&>(log) : static_cast<Log&>(nullLog_); }

    MemoryLog log;
    ManualClock clock;
    ScriptedRandom random;
    NotificationCenter notifications;
    HeadlessAlerts alerts;
    HeadlessNotices notices;
    HeadlessPanels panels;
    HeadlessSheets sheets;
    HeadlessWorkspace workspace;
    HeadlessTimePrompt timePrompt;
    // The idle save's countdown: it runs out when the test says so.
    ManualTimer idleSaveTimer;

    HeadlessTabView tabView;
    HeadlessTableView clientsView{"clients"};
    HeadlessTableView projectsView{"projects"};
    HeadlessTableView sessionsView{"sessions"};
    HeadlessTableView allSessionsView{"all sessions"};
    HeadlessTableView invoicesView{"invoices"};
    HeadlessWindow notesWindow{"notes"};
    HeadlessTextView txtNotesEntry;
    HeadlessPrinting printing;
    HeadlessInvoiceSheet invoiceSheet;

    // The preferences window, once the controller has opened the preferences (null before).
    HeadlessPreferencesWindow* preferencesWindow() const { return preferencesWindow_; }
    // The preferences controller, once made (null before).
    PreferenceController* preferences() const;

private:
    std::vector<HeadlessTableView*> tables();

    std::string dataFolder_;
    std::string settingsPath_;
    std::string siteRoot_;
    bool keepLog_;
    bool savesOnThread_;
    std::mutex handedBackMutex_;
    std::vector<std::function<void()>> handedBack_;  // guarded by handedBackMutex_
    NullLog nullLog_;
    std::unique_ptr<SettingsFile> settings_;
    std::unique_ptr<appController> controller_;
    HeadlessPreferencesWindow* preferencesWindow_ = nullptr;
};

}  // namespace billable
