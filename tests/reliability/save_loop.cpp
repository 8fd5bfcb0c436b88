// A real process that saves changed data over and over, for kill_test.py to kill at random
// moments. It starts as the application does (the data folder's lock, stale temporary files
// removed, the four files loaded) and then, on "go", edits and saves in a loop until it is killed.
//
// Every iteration writes "iteration N" into the first, middle and last record of each of the four
// lists through the table data source, then saves: a file that holds one list whole shows the
// same N in all three places. Saves run on the save thread, as in the application, and each is
// waited for; the sessions' changes go into their journal, which the idle save folds into the
// sessions file once it has grown.
//
//   save_loop ROOT generate SESSIONS   makes a data folder of SESSIONS sessions and saves it once
//   save_loop ROOT run                 prints "ready ..." after start-up, waits for a line on
//                                      stdin ("go" starts the loop, anything else ends it)
//
// ROOT holds data/Deziriri_RIR and config/ (the layout of HeadlessApp).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/strings_table.h"
#include "storage/data_folder_lock.h"
#include "support/headless/headless_app.h"

namespace billable {
namespace {

struct Marked {
    Tab tab;
    HeadlessTableView HeadlessApp::*view;
    const char* key;
};

// Where each list carries the iteration: a text the user edits in that list's table.
constexpr Marked kMarked[] = {
    {Tab::Clients, &HeadlessApp::clientsView, "phoneNumber"},
    {Tab::Projects, &HeadlessApp::projectsView, "projectName"},
    {Tab::AllSessions, &HeadlessApp::allSessionsView, "txtNotes"},
    {Tab::Invoices, &HeadlessApp::invoicesView, "invoiceNotes"},
};

std::size_t rowsOf(const appController& c, Tab tab) {
    switch (tab) {
        case Tab::Clients:
            return c.arrClients().size();
        case Tab::Projects:
            return c.arrProjects().size();
        case Tab::AllSessions:
            return c.selSessions().size();
        case Tab::Invoices:
            return c.arrInvoices().size();
        default:
            return 0;
    }
}

// The iteration the files on disk have reached: the largest N found in the first records.
long iterationOnDisk(HeadlessApp& app) {
    long reached = 0;
    for (const Marked& m : kMarked) {
        app.tabView.forceSelectedIndex(tabIndex(m.tab));
        if (rowsOf(app.controller(), m.tab) == 0) continue;
        const Value v = app.controller().objectValueForTableColumn(app.*m.view, {m.key}, 0);
        const std::string text = v.isText() ? v.asText().str() : std::string();
        if (text.rfind("iteration ", 0) == 0)
            reached = std::max(reached, std::atol(text.c_str() + 10));
    }
    return reached;
}

void markIteration(HeadlessApp& app, long iteration) {
    const Value marker = Value::text("iteration " + std::to_string(iteration));
    for (const Marked& m : kMarked) {
        app.tabView.forceSelectedIndex(tabIndex(m.tab));
        const std::size_t rows = rowsOf(app.controller(), m.tab);
        if (rows == 0) continue;
        for (const std::size_t row : {std::size_t{0}, rows / 2, rows - 1}) {
            app.controller().setObjectValueForTableColumn(app.*m.view, marker, {m.key},
                                                          static_cast<int>(row));
        }
    }
}

bool saveAll(HeadlessApp& app) {
    const std::size_t before = app.notices.shown().size();
    app.notifications.post(kDataAddedNotification, &app.controller());
    app.controller().waitForSaves();
    // The idle save: a long journal is folded.
    if (app.idleSaveTimer.isActive()) {
        app.idleSaveTimer.runOut();
        app.controller().waitForSaves();
    }
    app.runWindowThread();  // what the save thread handed back: told already
    return app.notices.shown().size() == before;
}

int generate(HeadlessApp& app, int sessions) {
    appController& c = app.start();
    const RecordContextPtr& ctx = c.recordContext();
    constexpr int kClients = 150, kProjects = 1000, kInvoices = 200;
    ClientList clients;
    for (int i = 0; i < kClients; ++i) {
        auto client = Client::create(ctx);
        client->setCompanyName("Client " + std::to_string(i));
        client->setCity(i % 3 ? "Lyon" : "Zürich");
        client->setClientID(std::to_string(1000000 + i));
        clients.push_back(client);
    }
    ProjectList projects;
    for (int i = 0; i < kProjects; ++i) {
        auto project = Project::create(ctx);
        project->setProjectName("Project " + std::to_string(i));
        project->setClientName("Client " + std::to_string(i % kClients));
        project->setClientID(std::to_string(1000000 + i % kClients));
        project->setProjectID(std::to_string(2000000 + i));
        projects.push_back(project);
    }
    SessionList stored;
    const Date day = 86400;
    for (int i = 0; i < sessions; ++i) {
        auto session = Session::create(ctx);
        session->setProjectName("Project " + std::to_string(i % kProjects));
        session->setClientName("Client " + std::to_string(i % kProjects % kClients));
        session->setSessionDate(app.clock.now() - day * (i % 3000));
        session->setStartTime(3600.0 * (8 + i % 4));
        session->setEndTime(3600.0 * (9 + i % 4) + 60 * (i % 60));
        session->setTxtNotes(i % 4 ? "Work on the " + std::to_string(i % 50) + " part" : "");
        session->setProjectIDref(std::to_string(2000000 + i % kProjects));
        session->setSessionID(std::to_string(3000000 + i));
        stored.push_back(session);
    }
    InvoiceList invoices;
    for (int i = 0; i < kInvoices; ++i) {
        auto invoice = Invoice::create(ctx);
        invoice->setInvoiceNumber(std::to_string(i + 1));
        invoice->setProjectName("Project " + std::to_string(i));
        invoice->setTotalTime(std::to_string(i % 40) + ":15:0");
        invoice->setInvoiceRate(40 + i % 30);
        invoices.push_back(invoice);
    }
    c.setClients(std::move(clients));
    c.setProjects(std::move(projects));
    c.setStoredSessions(std::move(stored));
    c.setInvoices(std::move(invoices));
    if (!saveAll(app)) {
        std::cerr << "save_loop: the generated data could not be saved\n";
        return 3;
    }
    return 0;
}

int run(HeadlessApp& app) {
    // As the application starts: the lock first, then what killed saves left behind.
    const DataFolderLock::Attempt lock = DataFolderLock::acquire(app.dataFolder());
    if (!lock.lock) {
        std::cerr << "save_loop: no lock: " << lock.error << "\n";
        return 2;
    }
    const int removed = removeStaleTemporaries(app.dataFolder());
    appController& c = app.start();
    c.windowDidShow();  // an unreadable file shows up as a notice
    // A kill just after a fold replaced the sessions file, before it removed the journal it
    // folded, leaves that journal to be kept aside: told, and counted, not a failure.
    std::size_t journalsAside = 0;
    for (const NoticeRecord& notice : app.notices.shown())
        journalsAside += notice.title == StringsTable::english().text("journalAside");
    if (app.notices.shown().size() > journalsAside) {
        std::cerr << "save_loop: " << app.notices.shown()[0].message << "\n";
        return 2;
    }
    long iteration = iterationOnDisk(app);
    std::cout << "ready " << c.arrClients().size() << " " << c.arrProjects().size() << " "
              << c.storedSessions().size() << " " << c.arrInvoices().size() << " " << iteration
              << " " << removed << " " << journalsAside << std::endl;
    std::string command;
    if (!std::getline(std::cin, command) || command != "go") return 0;
    for (;;) {
        markIteration(app, ++iteration);
        if (!saveAll(app)) {
            std::cerr << "save_loop: " << app.notices.shown().back().message << "\n";
            return 3;
        }
    }
}

}  // namespace
}  // namespace billable

int main(int argc, char* argv[]) {
    using namespace billable;
    const std::string mode = argc >= 3 ? argv[2] : "";
    if (mode != "run" && !(mode == "generate" && argc == 4)) {
        std::cerr << "usage: save_loop ROOT run | save_loop ROOT generate SESSIONS\n";
        return 64;
    }
    HeadlessAppOptions options;
    options.keepLog = false;
    options.savesOnThread = true;
    HeadlessApp app(argv[1], options);
    return mode == "run" ? run(app) : generate(app, std::atoi(argv[3]));
}
