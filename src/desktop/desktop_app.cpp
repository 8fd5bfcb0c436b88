/*
 * Builds the application from the options, using the injected log, clock, random source, folders
 * and help root where given and defaults otherwise. It hands these services to appController, then
 * makes the MainWindow, connects the window's outlets and leaves it disabled. show() watches for
 * the window's first paint, and the handler scheduled from it loads the data files, enables the
 * window, lets the front table fetch its rows and tells the controller. The quit paths all lead
 * through terminate() or the same steps in quitBySignal, and terminated_ keeps those steps from
 * running again on a later path.
 */
#include "desktop/desktop_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QTimer>
#include <QUrl>

#include "desktop/import_dialog.h"
#include "desktop/language.h"
#include "desktop/qt_preferences_window.h"
#include "desktop/quit_on_signals.h"
#include "platform/strings_table.h"
#include "preferences/preference_controller.h"
#include "storage/data_files.h"
#include "storage/help_folder.h"
#include "storage/kept_notices.h"

namespace billable {

namespace {

// ownLog_ is declared before log_, so it already exists when it is filled here, and the reference
// returned stays valid for the life of the application.
Log& chooseLog(Log* given, std::unique_ptr<QtLog>& own) {
    if (given) return *given;
    own = std::make_unique<QtLog>();
    return *own;
}

// An empty value means "use the default"; the fallback is called only in that case.
std::string orDefault(const std::string& value, std::string (*fallback)()) {
    return value.empty() ? fallback() : value;
}

}  // namespace

// Those installed with the application, or the source tree's when it runs from its build folder.
std::string DesktopApp::installedSiteRoot() {
    // This stays empty unless the build defines the source help folder.
    std::string buildTreePages;
#ifdef BILLABLE_SOURCE_HELP_DIR
    buildTreePages = BILLABLE_SOURCE_HELP_DIR;
#endif
    const std::string folder =
        helpFolderFor(QCoreApplication::applicationDirPath().toStdString(), buildTreePages);
    return QUrl::fromLocalFile(QDir::cleanPath(QString::fromStdString(folder)))
        .toString()
        .toStdString();
}

DesktopApp::DesktopApp(const DesktopAppOptions& options)
    : log_(chooseLog(options.log, ownLog_)),
      dataFolder_(orDefault(options.dataFolder, defaultDataFolder)) {
    // The settings are made here, after log_ has been initialised, because the SettingsFile needs
    // the log.
    settings_ = std::make_unique<SettingsFile>(
        orDefault(options.settingsPath, SettingsFile::defaultPath), log_);
    ControllerServices services{
        alerts_,
        notices_,
        panels_,
        sheets_,
        workspace_,
        shownStrings(),
        log_,
        options.clock ? *options.clock : systemClock_,
        options.random ? *options.random : posixRandom_,
        notifications_,
        *settings_,
        dataFolder_,
        orDefault(options.siteRoot, installedSiteRoot),
        printing_,
    };
    services.timePrompt = &timePrompt_;
    services.idleSaveTimer = &idleSaveTimer_;
    // Writes finish on the save thread; what came of them is told on this one.
    services.toWindowThread = [this](std::function<void()> run) {
        // The queued call runs `run` later on the thread that owns this object, whichever thread
        // queued it.
        QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection);
    };
    const Clock& clock = services.clock;
    // window_ is read when the lambda runs, not now; it is still null at this point and is set a
    // few lines below.
    services.makePreferenceController = [this, clock = &clock](const RecordContextPtr& records,
                                                               EditHistory& history) {
        PreferenceServices prefs{alerts_, notices_,   panels_,     shownStrings(), log_,
                                 *clock,  *settings_, dataFolder_, records,        &history};
        return std::make_unique<PreferenceController>(
            std::move(prefs), std::make_unique<QtPreferencesWindow>(window_.get()));
    };
    controller_ = std::make_unique<appController>(std::move(services));
    // The window is made after the controller because it takes the controller.
    window_ = std::make_unique<MainWindow>(*controller_, clock, *settings_);
    alerts_.setParentWidget(window_.get());
    notices_.setParentWidget(window_.get());
    timePrompt_.setParentWidget(window_.get());
    controller_->setOutlets(window_->outlets());
    // Nothing can be edited before the lists are loaded.
    window_->setEnabled(false);

    connect(window_.get(), &MainWindow::quitRequested, this, &DesktopApp::quitAskingFirst);
    connect(window_.get(), &MainWindow::importRequested, this, [this] {
        // Setting 1 means day first, the same reading cell_format uses.
        const DayOrder order =
            settings_->getDateFormatSetting() == 1 ? DayOrder::DayFirst : DayOrder::MonthFirst;
        importSessionsFromFile(window_.get(), *controller_, panels_, alerts_, shownStrings(),
                               order);
    });
    // After the event that closed the editor (a click, a tab change), not inside it.
    connect(
        window_.get(), &MainWindow::cellEditRefused, this,
        [this](const QString& title, const QString& reason) {
            alerts_.runAlertPanel(title.toStdString(), reason.toStdString(),
                                  shownStrings().text("sOK"), std::nullopt, std::nullopt,
                                  AlertStyle{1, AlertKind::Warning});
        },
        Qt::QueuedConnection);
    // terminated_ makes this call do nothing when quit() has already run terminate().
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &DesktopApp::terminate);
}

DesktopApp::~DesktopApp() {
    // The window goes first; the controller must not keep pointers into it meanwhile.
    controller_->setOutlets({});
    window_.reset();
    controller_.reset();
    log_.flush();
}

void DesktopApp::show() {
    window_->installEventFilter(this);
    window_->show();
}

bool DesktopApp::eventFilter(QObject* watched, QEvent* event) {
    // painted_ makes only the window's first paint schedule windowPainted.
    if (watched == window_.get() && event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        // After this paint is on screen, not inside it.
        QTimer::singleShot(0, this, &DesktopApp::windowPainted);
    }
    return QObject::eventFilter(watched, event);
}

void DesktopApp::loadDataFiles() {
    // A call after loading or after terminate does nothing; in the second case the window also
    // stays disabled.
    if (controller_->dataFilesLoaded() || terminated_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    controller_->loadDataFiles();
    QApplication::restoreOverrideCursor();
    window_->setEnabled(true);
}

void DesktopApp::windowPainted() {
    // The filter is removed first, so later paints no longer pass through eventFilter.
    window_->removeEventFilter(this);
    if (terminated_) return;
    loadDataFiles();
    // The tab in front asks for its rows, as a table does when it first appears.
    const std::optional<Tab> front = tabAt(window_->outlets().mainTabView->selectedIndex());
    if (front) window_->table(*front).becameFront();
    shown_ = true;
    controller_->windowDidShow();
}

void DesktopApp::terminate() {
    if (terminated_) return;
    terminated_ = true;
    // Open edits are committed first, so the saves that follow include them.
    window_->commitEditsAndSheets();
    // The notification is posted at least once, and again each time the controller asks to retry a
    // save that failed.
    do {
        notifications_.post(kApplicationWillTerminateNotification, this);
    } while (controller_->retryFailedSaveBeforeQuitting());
    // What the last save had to tell (a file kept aside) is shown before the window goes.
    notices_.showWaitingNow();
    log_.flush();
}

void DesktopApp::quitAskingFirst() {
    // The question sees what is being typed; Cancel keeps the application as it was.
    window_->commitCellEditors();
    // Once terminated, no question is asked and the quit goes ahead.
    if (!terminated_ && !controller_->askAboutRunningSessionsBeforeQuitting()) return;
    quit();
}

void DesktopApp::quit() {
    terminate();
    window_->closeForQuit();
    QCoreApplication::quit();
}

void DesktopApp::quitBySignal() {
    log_.line("Quitting on a signal: nothing waits for an answer");
    // The handlers are swapped before anything is saved, so any alert or notice raised during the
    // save goes to keepForNextStart.
    const UnseenMessage keep = [this](const std::string& title, const std::string& message) {
        keepForNextStart(title, message);
    };
    alerts_.keepInsteadOfAsking(keep);
    notices_.keepInsteadOfShowing(keep);
    if (!terminated_) {
        terminated_ = true;
        window_->commitEditsAndSheets();
        notifications_.post(kApplicationWillTerminateNotification, this);
        // The failed save is reported instead of retried, since no one is there to answer a retry
        // question.
        controller_->tellFailedSaveAtQuit();
    }
    // A question already open ends unanswered, as Escape would end it, and its caller goes on.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
    }
    log_.flush();
    window_->closeForQuit();
    QCoreApplication::quit();
}

void DesktopApp::quitOnSignals() {
    // The QuitOnSignals object is parented to this object, so it is deleted with the application.
    auto* onSignals = new QuitOnSignals(this);
    connect(onSignals, &QuitOnSignals::quitRequested, this, &DesktopApp::quitBySignal);
}

void DesktopApp::keepForNextStart(const std::string& title, const std::string& message) {
    log_.warning("Not shown while quitting on a signal, kept for the next start: " + title + ": " +
                 message);
    // A failure to keep the notice is only logged; the quit carries on.
    const IoResult kept = keepNotice(dataFolder_, {title, message});
    if (!kept.ok) log_.warning("The notice could not be kept: " + kept.error);
}

void DesktopApp::bringToFront() {
    // showNormal also restores a minimised window before it is raised and activated.
    window_->showNormal();
    window_->raise();
    window_->activateWindow();
}

}  // namespace billable
