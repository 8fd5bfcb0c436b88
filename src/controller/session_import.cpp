#include "controller/session_import.h"

#include <QString>
#include <set>
#include <tuple>
#include <utility>

namespace billable {

namespace {

// A name as matching sees it: Unicode case folded, surrounding spaces dropped.
std::string matchKey(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
        .trimmed()
        .toCaseFolded()
        .toStdString();
}

std::string optionalMatchKey(const OptText& name) {
    return name ? matchKey(name->view()) : std::string();
}

// What makes two sessions the same one: project, day, start and end.
using SessionKey = std::tuple<std::string, OptDate, OptDate, OptDate>;

SessionKey keyOf(const Session& session) {
    return {session.projectIDref() ? session.projectIDref()->str() : std::string(),
            session.sessionDate(), session.startTime(), session.endTime()};
}

}  // namespace

SessionImport::SessionImport(Lists lists, Identifiers identifiers, RecordContextPtr context)
    : lists_(lists), identifiers_(std::move(identifiers)), context_(std::move(context)) {}

ClientPtr SessionImport::clientNamed(const std::string& name, ImportOutcome& outcome) {
    const std::string key = matchKey(name);
    for (const ClientPtr& client : lists_.clients)
        if (client && optionalMatchKey(client->company()) == key) return client;
    ClientPtr client = Client::create(context_);
    client->setCompanyName(name);
    lists_.clients.push_back(client);
    client->setClientID(identifiers_.client());
    ++outcome.clientsCreated;
    return client;
}

ProjectPtr SessionImport::projectNamed(const std::string& name, const ClientPtr& client,
                                       ImportOutcome& outcome) {
    const std::string key = matchKey(name);
    for (const ProjectPtr& project : lists_.projects) {
        if (!project || optionalMatchKey(project->projectName()) != key) continue;
        if (!client || project->clientID() == client->clientID()) return project;
    }
    ProjectPtr project = Project::create(context_);
    project->setProjectName(name);
    if (client) {
        project->setClientName(client->company());
        project->setClientID(client->clientID());
    }
    project->setProjectID(identifiers_.project());
    lists_.projects.push_back(project);
    ++outcome.projectsCreated;
    return project;
}

ImportOutcome SessionImport::run(const std::vector<ImportedSession>& rows) {
    ImportOutcome outcome;
    std::set<SessionKey> known;
    for (const SessionPtr& session : lists_.storedSessions)
        if (session) known.insert(keyOf(*session));

    SessionList added;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ImportedSession& row = rows[i];
        if (matchKey(row.projectName).empty()) {
            outcome.withoutProject.push_back(i);
            continue;
        }
        const ClientPtr client =
            matchKey(row.clientName).empty() ? nullptr : clientNamed(row.clientName, outcome);
        const ProjectPtr project = projectNamed(row.projectName, client, outcome);

        SessionPtr session = Session::create(context_);
        session->setProjectName(project->projectName());
        session->setClientName(project->clientName());
        session->setProjectIDref(project->projectID());
        session->setSessionDate(row.date);
        session->setStartTime(row.start);
        session->setEndTime(row.end);
        if (row.notes) session->setTxtNotes(row.notes);
        if (!known.insert(keyOf(*session)).second) {
            ++outcome.duplicates;
            continue;
        }
        added.push_back(std::move(session));
    }
    // The identifiers are drawn once the sessions are on the list, each against those before it.
    for (SessionPtr& session : added) {
        lists_.storedSessions.push_back(session);
        session->setSessionID(identifiers_.session());
    }
    outcome.added = added.size();
    return outcome;
}

}  // namespace billable
