/*
 * Keeps the undo history of list edits and shows each replayed step. recordStep pushes steps into
 * editHistory_. undo and redo replay a step and pass its target to showReplayed, which reloads
 * every table, brings the step's tab to the front and selects its records again. Records are found
 * by pointer identity through tableOf and rowsHolding. removalStep builds the step for removing
 * table rows, with its name taken from text keys.
 */
#include <unordered_set>

#include "controller/app_controller.h"
#include "controller/controller_text.h"

namespace billable {

// A null step is dropped, so the result of removalStep, which is null when no row was valid, can
// be passed straight in.
void appController::recordStep(std::unique_ptr<EditStep> step, std::uint64_t runTag) {
    if (step) editHistory_.push(std::move(step), runTag);
}

void appController::undo(Sender) {
    // The target is read before the undo, because afterwards nextUndo points at the step before
    // this one.
    const EditStep* step = editHistory_.nextUndo();
    const EditTarget target = step ? step->target() : EditTarget{};
    // When there is nothing to undo, the user hears a beep and no view changes.
    if (!editHistory_.undo()) {
        services_.alerts.beep();
        return;
    }
    showReplayed(target);
}

void appController::redo(Sender) {
    if (!editHistory_.redo()) {
        services_.alerts.beep();
        return;
    }
    // The step redone is now the one undo would take back.
    const EditStep* step = editHistory_.nextUndo();
    showReplayed(step ? step->target() : EditTarget{});
}

void appController::showReplayed(const EditTarget& target) {
    const std::optional<Tab> front = selectedTab();
    // A step with no tab of its own, such as typed notes, is shown on whichever tab is in front.
    const std::optional<Tab> tab = target.tab ? target.tab : front;
    // Without a tab, or on either sessions tab, the running and shown sessions are refreshed
    // first, so the tables reloaded below show the replayed state.
    const bool sessions = !target.tab || tab == Tab::Sessions || tab == Tab::AllSessions;
    if (sessions) {
        refreshRunningSessions();
        syncShownSessions();
    }
    // Every table reloads, since one step can change lists shown on several tabs.
    for (TableView* table : {outlets_.clientsView, outlets_.tableView, outlets_.sessionsView,
                             outlets_.allSessionsView, outlets_.invoicesView})
        reload(table);
    if (!tab) return;
    // The tab is switched when it is not in front; when it already is, only the projects tab works
    // out its totals again here.
    if (tab != front) {
        selectTab(*tab);
    } else if (tab == Tab::Projects) {
        computeTotalTime();
    }
    selectRecords(*tab, target.records);
}

TableView* appController::tableOf(Tab tab) const {
    switch (tab) {
        case Tab::Clients:
            return outlets_.clientsView;
        case Tab::Projects:
            return outlets_.tableView;
        case Tab::Sessions:
            return outlets_.sessionsView;
        case Tab::AllSessions:
            return outlets_.allSessionsView;
        case Tab::Invoices:
            return outlets_.invoicesView;
    }
    // Reached only for a value outside the five tabs handled above.
    return nullptr;
}

namespace {

// Matches rows by record address, not by value, and stops once every wanted address is found: with
// two records at rows 3 and 7 of a thousand, the scan ends at row 7.
template <class List>
IndexSet rowsHolding(const List& list, const std::vector<const void*>& records) {
    IndexSet rows;
    if (records.empty()) return rows;
    const std::unordered_set<const void*> wanted(records.begin(), records.end());
    for (std::size_t i = 0; i < list.size() && rows.size() < wanted.size(); ++i)
        if (wanted.count(list[i].get()) != 0) rows.insert(static_cast<int>(i));
    return rows;
}

}  // namespace

void appController::selectRecords(Tab tab, const std::vector<const void*>& records) {
    TableView* table = tableOf(tab);
    if (!table || records.empty()) return;
    IndexSet rows;
    switch (tab) {
        case Tab::Clients:
            rows = rowsHolding(arrClients_, records);
            break;
        case Tab::Projects:
            rows = rowsHolding(arrProjects_, records);
            break;
        case Tab::Sessions:
            rows = rowsHolding(arrSessions_, records);
            break;
        case Tab::AllSessions:
            rows = rowsHolding(selSessions_, records);
            break;
        case Tab::Invoices:
            rows = rowsHolding(arrInvoices_, records);
            break;
    }
    // When none of the records is in the list any more, the current selection is kept.
    if (rows.empty()) return;
    table->selectRowIndexes(rows, false);
    table->scrollRowToVisible(*rows.begin());
}

std::string appController::typingStepName(const TableColumn& column) const {
    // Falls back to the column's identifier when its title is empty.
    return withArguments(text("stepTyping"),
                         {column.title.empty() ? column.identifier : column.title});
}

template <class R>
std::unique_ptr<EditStep> appController::removalStep(RecordList<R>& list, const IndexSet& rows,
                                                     Tab tab, std::string_view oneKey,
                                                     std::string_view severalKey,
                                                     std::string_view nameKey) {
    ListRows<R> taken{&list, {}};
    EditTarget target{tab, {}};
    // Indexes outside the list are skipped; each kept row holds its index and its record.
    for (const int row : rows) {
        if (row < 0 || static_cast<std::size_t>(row) >= list.size()) continue;
        const auto& record = list[static_cast<std::size_t>(row)];
        taken.rows.push_back({static_cast<std::size_t>(row), record});
        target.records.push_back(record.get());
    }
    if (taken.rows.empty()) return nullptr;
    std::string name;
    // Three rows give the several-key text with "3". One row gives the one-key text plus "Named"
    // when nameKey yields a non-empty text, and the plain one-key text otherwise.
    if (taken.rows.size() > 1) {
        name = withArguments(text(severalKey), {std::to_string(taken.rows.size())});
    } else {
        std::string recordName;
        if (!nameKey.empty() && taken.rows.front().record) {
            const Value value = taken.rows.front().record->valueForKey(nameKey);
            if (value.isText()) recordName = value.asText().str();
        }
        name = recordName.empty()
                   ? text(oneKey)
                   : withArguments(text(std::string(oneKey) + "Named"), {recordName});
    }
    return std::make_unique<ListChange<R>>(std::move(name), ListChange<R>::Kind::Removed,
                                           std::vector<ListRows<R>>{std::move(taken)}, target);
}

// Explicit instantiations for the four record types, so that callers in other files link against
// them.
template std::unique_ptr<EditStep> appController::removalStep(RecordList<Client>&, const IndexSet&,
                                                              Tab, std::string_view,
                                                              std::string_view, std::string_view);
template std::unique_ptr<EditStep> appController::removalStep(RecordList<Project>&, const IndexSet&,
                                                              Tab, std::string_view,
                                                              std::string_view, std::string_view);
template std::unique_ptr<EditStep> appController::removalStep(RecordList<Session>&, const IndexSet&,
                                                              Tab, std::string_view,
                                                              std::string_view, std::string_view);
template std::unique_ptr<EditStep> appController::removalStep(RecordList<Invoice>&, const IndexSet&,
                                                              Tab, std::string_view,
                                                              std::string_view, std::string_view);

}  // namespace billable
