/*
 * Builds a controller over in-memory views and scripted services, and reads the stored sessions
 * back from disk for tests to check. The constructor fixes the data folder and settings path under
 * the root folder, makes the settings file, and wires each table's reload and the tab view's
 * selection to whichever controller is current, so the same views serve every start(). start()
 * replaces any running controller, lends it the app's services, loads the data files and only then
 * connects the outlets. stop() drops the controller together with any work the save thread handed
 * back and runWindowThread() has not yet run.
 */
#include "support/headless/headless_app.h"

#include "model/session.h"
#include "platform/strings_table.h"
#include "storage/data_files.h"
#include "storage/day_normaliser.h"
#include "storage/list_delta.h"
#include "storage/list_journal.h"

namespace billable {

HeadlessApp::HeadlessApp(std::string rootFolder, HeadlessAppOptions options)
    : clock(options.startTime),
      dataFolder_(rootFolder + "/data/Deziriri_RIR"),
      settingsPath_(rootFolder + "/config/Deziriri_RIR/hvSettings.plist"),
      siteRoot_(std::move(options.siteRoot)),
      keepLog_(options.keepLog),
      savesOnThread_(options.savesOnThread) {
    // Made in the body, after settingsPath_ and keepLog_ are set, since both feed it through the
    // path and activeLog().
    settings_ = std::make_unique<SettingsFile>(settingsPath_, activeLog());
    for (HeadlessTableView* table : tables()) {
        // The handler reads controller_ on each reload instead of capturing it, so it answers 0
        // rows while stopped and follows a controller made by a later start().
        table->setReloadHandler([this](HeadlessTableView& view) {
            return controller_ ? controller_->numberOfRowsInTableView(view) : 0;
        });
    }
    // Likewise, tab selections made while no controller runs reach nobody.
    tabView.setDelegate([this](TabView& view, int index) {
        if (controller_) controller_->didSelectTabViewItem(view, index);
    });
}

HeadlessApp::~HeadlessApp() {
    // Ends the controller and drops queued callbacks before any member they might use is
    // destroyed.
    stop();
}

std::vector<HeadlessTableView*> HeadlessApp::tables() {
    return {&clientsView, &projectsView, &sessionsView, &allSessionsView, &invoicesView};
}

appController& HeadlessApp::start() {
    // A second start() first ends the current controller, so the shared views and settings are
    // only ever used by one controller at a time.
    stop();
    ControllerServices services{
        alerts,      notices, panels, sheets,        workspace,  StringsTable::english(),
        activeLog(), clock,   random, notifications, *settings_, dataFolder_,
        siteRoot_,   printing};
    services.timePrompt = &timePrompt;
    services.idleSaveTimer = &idleSaveTimer;
    // Left unset unless savesOnThread_ is set; then each function handed back is queued, not run,
    // under the mutex, because it can arrive from the save thread while runWindowThread() swaps
    // the queue out.
    if (savesOnThread_) {
        services.toWindowThread = [this](std::function<void()> run) {
            const std::lock_guard lock(handedBackMutex_);
            handedBack_.push_back(std::move(run));
        };
    }
    services.makePreferenceController = [this](const RecordContextPtr& records,
                                               EditHistory& history) {
        // The address is kept before ownership moves into the PreferenceController, so
        // preferencesWindow() can still reach the window.
        auto window = std::make_unique<HeadlessPreferencesWindow>();
        preferencesWindow_ = window.get();
        PreferenceServices prefs{alerts,      notices, panels,     StringsTable::english(),
                                 activeLog(), clock,   *settings_, dataFolder_,
                                 records,     &history};
        return std::make_unique<PreferenceController>(std::move(prefs), std::move(window));
    };
    controller_ = std::make_unique<appController>(std::move(services));
    // Data files load before setOutlets(), so the views are connected to a controller that already
    // holds its records.
    controller_->loadDataFiles();
    MainWindowOutlets outlets;
    outlets.mainTabView = &tabView;
    outlets.clientsView = &clientsView;
    outlets.tableView = &projectsView;
    outlets.sessionsView = &sessionsView;
    outlets.allSessionsView = &allSessionsView;
    outlets.invoicesView = &invoicesView;
    outlets.notesWindow = &notesWindow;
    outlets.txtNotesEntry = &txtNotesEntry;
    outlets.invoiceSheet = invoiceSheet.outlets();
    controller_->setOutlets(outlets);
    return *controller_;
}

std::optional<SessionList> HeadlessApp::sessionsOnDisk() {
    struct Environment {
        Environment(SettingsFile& settings, const Clock& clock, Log& log)
            : days(settings, clock, log), context(log, days) {}
        DayNormaliser days;
        RecordContext context;
    };
    // A private DayNormaliser and RecordContext with the null log, so reading neither writes to
    // `log` nor shares anything with the running controller.
    auto environment = std::make_shared<Environment>(*settings_, clock, nullLog_);
    // The aliasing shared_ptr points at the context alone but keeps the whole Environment alive as
    // long as any record holds ctx.
    const RecordContextPtr ctx(environment, &environment->context);
    const FileRead file = readWholeFile(dataFile(kSessionsKind));
    // Any status other than Read, a missing file included, gives nothing, as does a decoding
    // exception below.
    if (file.status != FileRead::Status::Read) return std::nullopt;
    SessionList list;
    try {
        list = decodeRecordList<Session>(file.bytes(), rootKey(kSessionsKind), ctx);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const JournalRead journal = readJournal(dataFolder_ + "/" + kSessionsJournalFileName);
    // A missing journal leaves the sessions file as the whole answer; any other failed read gives
    // nothing.
    if (journal.status == JournalRead::Status::Missing) return list;
    if (journal.status != JournalRead::Status::Read) return std::nullopt;
    // Entries apply in order, each to the previous result; one entry that fails to decode or apply
    // discards the whole list rather than returning part of it.
    for (const std::string& entry : journal.entries) {
        const std::optional<ListDelta> change = decodeListDelta(entry);
        if (!change) return std::nullopt;
        std::optional<SessionList> next =
            applyListDelta(list, *change, rootKey(kSessionsKind), ctx);
        if (!next) return std::nullopt;
        list = std::move(*next);
    }
    return list;
}

void HeadlessApp::runWindowThread() {
    std::vector<std::function<void()>> handedBack;
    {
        const std::lock_guard lock(handedBackMutex_);
        // Swapped out under the lock and run unlocked, so a callback can hand back more work,
        // which waits for the next call, without deadlocking.
        handedBack.swap(handedBack_);
    }
    for (const std::function<void()>& run : handedBack) run();
}

void HeadlessApp::stop() {
    // The controller goes first, then its queued callbacks, so none can run later; the window
    // pointer is cleared because that window belonged to the controller just ended.
    controller_.reset();
    {
        const std::lock_guard lock(handedBackMutex_);
        handedBack_.clear();
    }
    preferencesWindow_ = nullptr;
}

PreferenceController* HeadlessApp::preferences() const {
    // Null while stopped, and also when the controller's preference controller is not a
    // PreferenceController.
    return controller_ ? dynamic_cast<PreferenceController*>(controller_->preferenceController())
                       : nullptr;
}

std::string HeadlessApp::dataFile(int kind) const {
    const char* name = dataFileName(kind);
    // A kind with no file name gives an empty path, not the bare folder.
    return name ? dataFolder_ + "/" + name : std::string();
}

}  // namespace billable
