#include "support/headless/headless_app.h"

#include "platform/strings_table.h"
#include "storage/data_files.h"

namespace billable {

HeadlessApp::HeadlessApp(std::string rootFolder, HeadlessAppOptions options)
    : clock(options.startTime),
      dataFolder_(rootFolder + "/data/Deziriri_RIR"),
      settingsPath_(rootFolder + "/config/Deziriri_RIR/hvSettings.plist"),
      siteRoot_(std::move(options.siteRoot)),
      keepLog_(options.keepLog) {
    settings_ = std::make_unique<SettingsFile>(settingsPath_, activeLog());
    for (HeadlessTableView* table : tables()) {
        table->setReloadHandler([this](HeadlessTableView& view) {
            return controller_ ? controller_->numberOfRowsInTableView(view) : 0;
        });
    }
    tabView.setDelegate([this](TabView& view, int index) {
        if (controller_) controller_->didSelectTabViewItem(view, index);
    });
}

HeadlessApp::~HeadlessApp() {
    stop();
}

std::vector<HeadlessTableView*> HeadlessApp::tables() {
    return {&clientsView, &projectsView, &sessionsView, &allSessionsView, &invoicesView};
}

appController& HeadlessApp::start() {
    stop();
    ControllerServices services{
        alerts,      notices, panels, sheets,        workspace,  StringsTable::english(),
        activeLog(), clock,   random, notifications, *settings_, dataFolder_,
        siteRoot_,   printing};
    services.timePrompt = &timePrompt;
    services.idleSaveTimer = &idleSaveTimer;
    services.makePreferenceController = [this](const RecordContextPtr& records,
                                               EditHistory& history) {
        auto window = std::make_unique<HeadlessPreferencesWindow>();
        preferencesWindow_ = window.get();
        PreferenceServices prefs{alerts,      notices, panels,     StringsTable::english(),
                                 activeLog(), clock,   *settings_, dataFolder_,
                                 records,     &history};
        return std::make_unique<PreferenceController>(std::move(prefs), std::move(window));
    };
    controller_ = std::make_unique<appController>(std::move(services));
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

void HeadlessApp::stop() {
    controller_.reset();
    preferencesWindow_ = nullptr;
}

PreferenceController* HeadlessApp::preferences() const {
    return controller_ ? dynamic_cast<PreferenceController*>(controller_->preferenceController())
                       : nullptr;
}

std::string HeadlessApp::dataFile(int kind) const {
    const char* name = dataFileName(kind);
    return name ? dataFolder_ + "/" + name : std::string();
}

}  // namespace billable
