/*
 * Brings rows read from another time tracker into the client, project and session lists. makePlan
 * does all the matching without changing the lists: it indexes the existing clients and projects
 * by case-folded name, decides for each row which existing or to-be-made client and project it
 * uses, and drops rows without a project name or repeating a session already known. plan() hands
 * back only the counts of that plan. run() makes the same plan, then creates the clients, then the
 * projects, which may point at new clients by position, then the sessions, appending each to its
 * list. Progress is reported every 4096 rows, and run splits the reported range between planning
 * and making sessions.
 */
#include "controller/session_import.h"

#include <QString>
#include <bit>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace billable {

namespace {

// Marks "no index" in the newClient and newProject fields.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// How many rows go by between two reports of progress.
constexpr std::size_t kProgressStep = 4096;

// A name as matching sees it: Unicode case folded, surrounding spaces dropped.
std::string matchKey(std::string_view name) {
    // "  Acme " and "ACME" give the same key. trimmed() below keeps the case, for the names of
    // records the import makes.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
        .trimmed()
        .toCaseFolded()
        .toStdString();
}

std::string trimmed(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
        .trimmed()
        .toStdString();
}

// The names of one file repeat on most rows: each is folded once.
class MatchKeys {
public:
    // The returned reference stays valid while more names are added, since unordered_map does not
    // move its elements on rehash.
    const std::string& of(const std::string& name) {
        auto found = keys_.find(name);
        if (found == keys_.end()) found = keys_.emplace(name, matchKey(name)).first;
        return found->second;
    }

private:
    std::unordered_map<std::string, std::string> keys_;
};

// An identifier as the indexes hold it: "0" for none, "1<identifier>" for one. Keys of records
// this import makes start with "2", so they meet no identifier.
std::string idKey(const OptText& id) {
    // The prefix keeps an absent identifier ("0") apart from a present empty one ("1").
    return id ? "1" + id->str() : std::string("0");
}
std::string newKey(std::size_t index) {
    // The index of a planned record: newKey(3) is "23".
    return "2" + std::to_string(index);
}
std::string joined(const std::string& owner, const std::string& name) {
    // The 0x1F separator keeps the boundary between owner and name, so "1ab"+"c" and "1a"+"bc"
    // give different keys.
    return owner + '\x1f' + name;
}

// What makes two sessions the same one: project, day, start and end.
struct SessionKey {
    // idKey of an existing project's identifier or newKey of a planned project's index.
    std::string project;
    OptDate day, start, end;
    bool operator==(const SessionKey&) const = default;
};

struct SessionKeyHash {
    static std::size_t of(const OptDate& date) {
        // Hashes a date by its bit pattern; an absent date gets a fixed value.
        return date ? std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(*date)) : 0x9e37u;
    }
    std::size_t operator()(const SessionKey& key) const {
        // The three dates are folded in, in order, with the 64-bit FNV prime, so swapping day and
        // start changes the hash.
        std::size_t h = std::hash<std::string>{}(key.project);
        for (const OptDate* date : {&key.day, &key.start, &key.end})
            h = (h ^ of(*date)) * 0x100000001b3ull;
        return h;
    }
};

}  // namespace

// New records point at each other by position in `clients` and `projects`, so run() can resolve
// them once it has made them in the same order.
struct SessionImport::Plan {
    struct NewProject {
        std::string name;
        ClientPtr client;               // an existing client, or
        std::size_t newClient = kNone;  // one this import makes; neither: no client
    };
    struct NewSession {
        std::size_t row;
        ProjectPtr project;              // an existing project, or
        std::size_t newProject = kNone;  // one this import makes
    };
    // Trimmed names in the spelling of the first row that asked for each one.
    std::vector<std::string> clients;  // the names of the clients to make
    std::vector<NewProject> projects;
    std::vector<NewSession> sessions;
    // The counts and skipped rows that plan() returns and run() returns unchanged.
    ImportOutcome outcome;
};

// Lists holds references, so the import writes into the caller's lists.
SessionImport::SessionImport(Lists lists, Identifiers identifiers, RecordContextPtr context)
    : lists_(lists), identifiers_(std::move(identifiers)), context_(std::move(context)) {}

SessionImport::Plan SessionImport::makePlan(const std::vector<ImportedSession>& rows,
                                            const ImportProgress& progress) const {
    Plan plan;
    MatchKeys keys;

    // The first client and project of each name, as a walk down the lists finds them.
    std::unordered_map<std::string, ClientPtr> clientNamed;
    // emplace keeps the first client of each name; a client without a company gets the empty key,
    // which rows never look up.
    for (const ClientPtr& client : lists_.clients)
        if (client)
            clientNamed.emplace(matchKey(client->company() ? client->company()->view() : ""),
                                client);
    std::unordered_map<std::string, ProjectPtr> projectNamed, projectOfClient;
    for (const ProjectPtr& project : lists_.projects) {
        if (!project) continue;
        const std::string name =
            matchKey(project->projectName() ? project->projectName()->view() : "");
        // projectNamed matches by name alone; projectOfClient by owner identifier key and name.
        projectNamed.emplace(name, project);
        projectOfClient.emplace(joined(idKey(project->clientID()), name), project);
    }
    // The same for what this import makes, found after what the lists hold.
    std::unordered_map<std::string, std::size_t> newClientNamed, newProjectNamed,
        newProjectOfClient;

    // Holds the stored sessions' keys and then each accepted row's key, so a row repeating an
    // earlier row of the same file also counts as a duplicate.
    std::unordered_set<SessionKey, SessionKeyHash> known;
    known.reserve(lists_.storedSessions.size() + rows.size());
    for (const SessionPtr& session : lists_.storedSessions)
        if (session)
            known.insert({idKey(session->projectIDref()), session->sessionDate(),
                          session->startTime(), session->endTime()});

    RecordCalendar& calendar = context_->calendar();
    // Paired with endBatch below; every normalise call of the plan falls between them.
    calendar.beginBatch();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Reported at rows 0, 4096, 8192 and so on; the call after the loop reports completion.
        if (progress && i % kProgressStep == 0) progress(i, rows.size());
        const ImportedSession& row = rows[i];
        const std::string& projectKey = keys.of(row.projectName);
        // A blank or all-space project name: the row is recorded in withoutProject before any
        // client is planned for it.
        if (projectKey.empty()) {
            plan.outcome.withoutProject.push_back(i);
            continue;
        }

        // The client: none, one the lists hold, or one this import makes.
        ClientPtr client;
        std::size_t newClient = kNone;
        const std::string& clientKey = keys.of(row.clientName);
        if (!clientKey.empty()) {
            if (auto found = clientNamed.find(clientKey); found != clientNamed.end()) {
                client = found->second;
            } else {
                // The next index is taken only when the name is new; otherwise the first row's
                // planned client is reused.
                auto [made, isNew] = newClientNamed.emplace(clientKey, plan.clients.size());
                if (isNew) plan.clients.push_back(trimmed(row.clientName));
                newClient = made->second;
            }
        }

        // The project: by its name alone without a client, else by its name within the client.
        ProjectPtr project;
        std::size_t newProject = kNone;
        const bool hasClient = client || newClient != kNone;
        // With no client at all the owner is unused.
        const std::string owner = client ? idKey(client->clientID()) : newKey(newClient);
        if (!hasClient) {
            // Without a client a project is matched by name alone, among projects of any client
            // and those planned so far.
            if (auto found = projectNamed.find(projectKey); found != projectNamed.end())
                project = found->second;
            else if (auto made = newProjectNamed.find(projectKey); made != newProjectNamed.end())
                newProject = made->second;
        } else {
            const std::string key = joined(owner, projectKey);
            // A client being made has no stored projects, so only planned projects are searched
            // for it.
            if (auto found = client ? projectOfClient.find(key) : projectOfClient.end();
                found != projectOfClient.end())
                project = found->second;
            else if (auto made = newProjectOfClient.find(key); made != newProjectOfClient.end())
                newProject = made->second;
        }
        if (!project && newProject == kNone) {
            // A new project joins both indexes, so later rows of the same name (and client) reuse
            // it.
            newProject = plan.projects.size();
            plan.projects.push_back({trimmed(row.projectName), client, newClient});
            newProjectNamed.emplace(projectKey, newProject);
            if (hasClient) newProjectOfClient.emplace(joined(owner, projectKey), newProject);
        }

        // The day passes through the calendar's normalise; start and end are compared as given.
        SessionKey key{project ? idKey(project->projectID()) : newKey(newProject),
                       calendar.normalise(row.date), row.start, row.end};
        // Insertion fails when an equal key is already known; the row is counted as a duplicate
        // and not planned.
        if (!known.insert(std::move(key)).second) {
            ++plan.outcome.duplicates;
            continue;
        }
        plan.sessions.push_back({i, project, newProject});
    }
    calendar.endBatch();
    if (progress) progress(rows.size(), rows.size());

    // The counts come from the finished plan, so plan() and run() report the same numbers.
    plan.outcome.added = plan.sessions.size();
    plan.outcome.clientsCreated = plan.clients.size();
    plan.outcome.projectsCreated = plan.projects.size();
    return plan;
}

ImportOutcome SessionImport::plan(const std::vector<ImportedSession>& rows,
                                  const ImportProgress& progress) const {
    // The plan's lists are dropped; nothing is created.
    return makePlan(rows, progress).outcome;
}

ImportOutcome SessionImport::run(const std::vector<ImportedSession>& rows,
                                 const ImportProgress& progress) {
    // Maps a phase onto one range of twice the rows: with 1000 rows planning reports 0 to 1000 of
    // 2000 and making sessions 1000 to 2000. The lambdas hold `progress` by reference, valid for
    // this call.
    const auto half = [&](std::size_t offset) -> ImportProgress {
        if (!progress) return {};
        return [&progress, offset, total = rows.size()](std::size_t done, std::size_t) {
            progress(offset + done, 2 * total);
        };
    };
    Plan plan = makePlan(rows, half(0));

    ClientList clients;
    for (const std::string& name : plan.clients) {
        ClientPtr client = Client::create(context_);
        client->setCompanyName(name);
        // The client is on the list before its identifier is drawn, so the identifier is unique
        // among a list that already holds it.
        lists_.clients.push_back(client);
        client->setClientID(identifiers_.client());
        clients.push_back(std::move(client));
    }
    ProjectList projects;
    for (const Plan::NewProject& made : plan.projects) {
        ProjectPtr project = Project::create(context_);
        project->setProjectName(made.name);
        // newClient indexes `clients`, made in the order of plan.clients.
        const ClientPtr& client = made.newClient != kNone ? clients[made.newClient] : made.client;
        if (client) {
            // The project copies the client's company and identifier.
            project->setClientName(client->company());
            project->setClientID(client->clientID());
        }
        project->setProjectID(identifiers_.project());
        lists_.projects.push_back(project);
        projects.push_back(std::move(project));
    }

    const ImportProgress added = half(rows.size());
    SessionList sessions;
    sessions.reserve(plan.sessions.size());
    context_->calendar().beginBatch();
    for (const Plan::NewSession& made : plan.sessions) {
        // Reports every 4096 sessions made, by the position of the row being made.
        if (added && sessions.size() % kProgressStep == 0) added(made.row, rows.size());
        const ImportedSession& row = rows[made.row];
        const ProjectPtr& project =
            made.newProject != kNone ? projects[made.newProject] : made.project;
        SessionPtr session = Session::create(context_);
        // Name, client name and project reference are copied from the project, which may have just
        // been made.
        session->setProjectName(project->projectName());
        session->setClientName(project->clientName());
        session->setProjectIDref(project->projectID());
        session->setSessionDate(row.date);
        session->setStartTime(row.start);
        session->setEndTime(row.end);
        // Notes are set only when the row has them.
        if (row.notes) session->setTxtNotes(row.notes);
        sessions.push_back(std::move(session));
    }
    context_->calendar().endBatch();
    // The identifiers are drawn once the sessions are on the list, each against those before it.
    for (SessionPtr& session : sessions) {
        lists_.storedSessions.push_back(session);
        session->setSessionID(identifiers_.session());
    }
    // Ends at twice the rows, completing the range half() set up.
    if (added) added(rows.size(), rows.size());
    return plan.outcome;
}

}  // namespace billable
