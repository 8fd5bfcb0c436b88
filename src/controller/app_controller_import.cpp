#include <unordered_set>

#include "controller/app_controller.h"

namespace billable {

namespace {

// The records from `from` to the end of `list`, as one step's rows.
template <class R>
std::vector<ListRows<R>> rowsFrom(RecordList<R>& list, std::size_t from) {
    ListRows<R> rows{&list, {}};
    rows.rows.reserve(list.size() - from);
    for (std::size_t i = from; i < list.size(); ++i) rows.rows.push_back({i, list[i]});
    return {std::move(rows)};
}

// The steps of one import, undone and redone as one; the project totals, which count the
// sessions, are worked out again each time.
class ImportStep final : public EditStep {
public:
    ImportStep(std::string name, std::vector<std::unique_ptr<EditStep>> steps,
               std::function<void()> totals)
        : group_(std::move(name), std::move(steps)), totals_(std::move(totals)) {}

    std::string name() const override { return group_.name(); }
    void apply() override {
        group_.apply();
        totals_();
    }
    void revert() override {
        group_.revert();
        totals_();
    }
    EditTarget target() const override { return group_.target(); }

private:
    StepGroup group_;
    std::function<void()> totals_;
};

}  // namespace

ImportOutcome appController::planImport(const std::vector<ImportedSession>& rows,
                                        const ImportProgress& progress) {
    // Nothing is made, so nothing is drawn.
    const SessionImport::Identifiers none{
        [] { return std::string(); }, [] { return std::string(); }, [] { return std::string(); }};
    return SessionImport({arrClients_, arrProjects_, storedSessions_}, none, context_)
        .plan(rows, progress);
}

ImportOutcome appController::importSessions(const std::vector<ImportedSession>& rows,
                                            const ImportProgress& progress) {
    // The identifiers in use, gathered once: drawing each new one against the whole lists would
    // walk every session once per session imported.
    std::unordered_set<std::string> sessionIDs, projectIDs;
    for (const SessionList* list : {&storedSessions_.items(), &arrSessions_.items()})
        for (const SessionPtr& session : *list)
            if (session && session->sessionID()) sessionIDs.insert(session->sessionID()->str());
    for (const SessionPtr& session : storedSessions_)
        if (session && session->projectIDref()) projectIDs.insert(session->projectIDref()->str());
    for (const ProjectPtr& project : arrProjects_)
        if (project && project->projectID()) projectIDs.insert(project->projectID()->str());
    const auto drawn = [this](std::unordered_set<std::string>& taken) {
        std::string id = createUniqueID(
            [&taken](const std::string& candidate) { return taken.count(candidate) != 0; });
        taken.insert(id);
        return id;
    };

    const std::size_t clientsBefore = arrClients_.size();
    const std::size_t projectsBefore = arrProjects_.size();
    const std::size_t sessionsBefore = storedSessions_.size();
    SessionImport import({arrClients_, arrProjects_, storedSessions_},
                         {[this] { return createClientID(); }, [&] { return drawn(projectIDs); },
                          [&] { return drawn(sessionIDs); }},
                         context_);
    ImportOutcome outcome = import.run(rows, progress);
    if (outcome.added == 0 && outcome.clientsCreated == 0 && outcome.projectsCreated == 0)
        return outcome;

    // One step takes all of it back: the sessions, then the projects and clients made for them.
    std::vector<std::unique_ptr<EditStep>> steps;
    const EditTarget allSessions{Tab::AllSessions, {}};
    if (storedSessions_.size() > sessionsBefore)
        steps.push_back(std::make_unique<ListChange<Session>>(
            "", ListChange<Session>::Kind::Added, rowsFrom(storedSessions_, sessionsBefore),
            allSessions));
    if (arrProjects_.size() > projectsBefore)
        steps.push_back(std::make_unique<ListChange<Project>>(
            "", ListChange<Project>::Kind::Added, rowsFrom(arrProjects_, projectsBefore),
            EditTarget{Tab::Projects, {}}));
    if (arrClients_.size() > clientsBefore)
        steps.push_back(std::make_unique<ListChange<Client>>("", ListChange<Client>::Kind::Added,
                                                             rowsFrom(arrClients_, clientsBefore),
                                                             EditTarget{Tab::Clients, {}}));
    recordStep(std::make_unique<ImportStep>(text("stepImportSessions"), std::move(steps),
                                            [this] { computeTotalTime(); }));

    // Saved at once, in one save, like a clock press: an import is too much to leave to the
    // idle save.
    postDataAdded();
    refreshRunningSessions();
    computeTotalTime();
    viewSelectedSessions();
    reload(outlets_.clientsView);
    reload(outlets_.tableView);
    reload(outlets_.allSessionsView);
    return outcome;
}

}  // namespace billable
