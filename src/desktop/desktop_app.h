#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "controller/app_controller.h"
#include "desktop/main_window.h"
#include "desktop/qt_alerts.h"
#include "desktop/qt_log.h"
#include "desktop/qt_one_shot_timer.h"
#include "desktop/qt_panels.h"
#include "desktop/qt_printing.h"
#include "desktop/qt_sheets.h"
#include "desktop/qt_time_prompt.h"
#include "platform/clock.h"
#include "platform/notification_center.h"
#include "storage/settings.h"

namespace billable {

struct DesktopAppOptions {
    std::string dataFolder;          // empty: the user's data folder
    std::string settingsPath;        // empty: the user's settings file
    std::string siteRoot;            // empty: the installed help pages
    const Clock* clock = nullptr;    // null: the system clock
    RandomSource* random = nullptr;  // null: the C library's random()
    Log* log = nullptr;              // null: the "billable" logging category
};

// The whole application: the platform services, the controller over the data folder and the
// settings, and the main window with its outlets connected. The data files are loaded once the
// window has painted, so a large data folder does not keep the window from appearing; until
// then the window takes no input and nothing is saved.
// main() makes one; GUI tests make one per test with a manual clock and their own folders.
class DesktopApp : public QObject {
    Q_OBJECT
public:
    explicit DesktopApp(const DesktopAppOptions& options = {});
    ~DesktopApp() override;

    // Shows the main window. Once it has painted, the data files are loaded, the window takes
    // input, the tab in front asks for its rows (which saves every file that needs it) and the
    // controller tells what could not be read.
    void show();
    // Loads the data files now, if that has not happened yet (a test that drives the controller
    // without showing the window).
    void loadDataFiles();
    // The window has shown, the data files are loaded and the front table has its rows.
    bool shown() const { return shown_; }
    // Posts the will-terminate notification (once), which saves every data file.
    void terminate();
    // Terminate, then leave the event loop, asking nothing.
    void quit();
    // File > Quit, Ctrl+Q and the close box: with a session running, asks first whether to stop
    // it, leave it running or stay; then quit().
    void quitAskingFirst();
    // A quit nobody may be there to answer (SIGTERM, SIGHUP at a log-out): the data are saved as
    // on File > Quit, then the event loop is left, and nothing waits for a person meanwhile: an
    // alert or notice that comes up is logged and kept for the next start (an alert gives the
    // answer of Escape), and a failed save is told that way instead of asked about.
    void quitBySignal();
    // From now on SIGTERM, SIGINT and SIGHUP quit through quitBySignal.
    void quitOnSignals();
    // Shows the main window above the others (a second start of the application asked for it).
    void bringToFront();

    appController& controller() { return *controller_; }
    MainWindow& window() { return *window_; }
    QtAlerts& alerts() { return alerts_; }
    QtNotices& notices() { return notices_; }
    QtPanels& panels() { return panels_; }
    QtSheets& sheets() { return sheets_; }
    QtPrinting& printing() { return printing_; }
    QtTimePrompt& timePrompt() { return timePrompt_; }
    NotificationCenter& notifications() { return notifications_; }
    SettingsFile& settings() { return *settings_; }
    const std::string& dataFolder() const { return dataFolder_; }

    // The address of the help pages installed with the application (a file:// address).
    static std::string installedSiteRoot();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowPainted();
    // What a person would have been shown during a quit by signal: logged and kept in the data
    // folder for the next start.
    void keepForNextStart(const std::string& title, const std::string& message);

    std::unique_ptr<QtLog> ownLog_;
    Log& log_;
    SystemClock systemClock_;
    PosixRandom posixRandom_;
    NotificationCenter notifications_;
    QtAlerts alerts_;
    QtNotices notices_;
    QtOneShotTimer idleSaveTimer_;
    QtPanels panels_;
    QtSheets sheets_;
    QtWorkspace workspace_;
    QtPrinting printing_;
    QtTimePrompt timePrompt_;
    std::string dataFolder_;
    std::unique_ptr<SettingsFile> settings_;
    std::unique_ptr<appController> controller_;
    std::unique_ptr<MainWindow> window_;
    bool terminated_ = false;
    bool painted_ = false;
    bool shown_ = false;
};

}  // namespace billable
