#include <unordered_set>

#include "controller/app_controller.h"
#include "platform/clock.h"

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

// New identifiers for one import, each unique among `taken` (which grows with every one given).
// They are drawn as createRandomID draws them. An identifier's time part is the same for every
// one made within the same second, which leaves some 47,000 products for all the sessions of a
// large import: once a draw keeps meeting identifiers in use, the free ones of the same form are
// taken in order, each search going on from where the last one stopped, so a hundred thousand
// identifiers cost as little as a hundred.
class ImportIdentifiers {
public:
    ImportIdentifiers(std::function<std::string()> draw, const Clock& clock,
                      std::unordered_set<std::string> taken)
        : draw_(std::move(draw)), clock_(clock), taken_(std::move(taken)) {}

    std::string next() {
        static constexpr int kDraws = 16;
        for (int attempt = 0; !crowded_ && attempt < kDraws; ++attempt) {
            std::string candidate = draw_();
            if (taken_.insert(candidate).second) return candidate;
        }
        crowded_ = true;
        const LocalTimeParts now = localTimeParts(clock_.now());
        const std::string timePart = std::to_string(now.minute + now.second);
        if (timePart != timePart_) {
            timePart_ = timePart;
            product_ = 1;
        }
        static constexpr long kLargestProduct = 1000000;
        for (; product_ <= kLargestProduct; ++product_) {
            std::string candidate = std::to_string(product_) + timePart_;
            if (taken_.insert(candidate).second) return candidate;
        }
        // Every identifier of this second is in use: one more draw, as createUniqueID gives.
        return draw_();
    }

private:
    std::function<std::string()> draw_;
    const Clock& clock_;
    std::unordered_set<std::string> taken_;
    bool crowded_ = false;
    std::string timePart_;
    long product_ = 1;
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
    const auto draw = [this] { return createRandomID(); };
    ImportIdentifiers newSessionIDs(draw, services_.clock, std::move(sessionIDs));
    ImportIdentifiers newProjectIDs(draw, services_.clock, std::move(projectIDs));

    const std::size_t clientsBefore = arrClients_.size();
    const std::size_t projectsBefore = arrProjects_.size();
    const std::size_t sessionsBefore = storedSessions_.size();
    SessionImport import({arrClients_, arrProjects_, storedSessions_},
                         {[this] { return createClientID(); }, [&] { return newProjectIDs.next(); },
                          [&] { return newSessionIDs.next(); }},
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
