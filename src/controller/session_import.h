#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "model/client.h"
#include "model/project.h"
#include "model/record_context.h"
#include "model/record_list.h"
#include "model/session.h"
#include "platform/value.h"

namespace billable {

// One session as another time tracker's file gave it, already read.
struct ImportedSession {
    OptDate date;  // the day it was recorded
    OptDate start;
    OptDate end;  // absent: still running
    std::string projectName;
    std::string clientName;  // empty: the project is looked for by its name alone
    OptText notes;
};

// What an import did.
struct ImportOutcome {
    std::size_t added = 0;
    // Sessions already there: same project, day, start and end.
    std::size_t duplicates = 0;
    // Rows without a project name, which no session can be filed under; their positions.
    std::vector<std::size_t> withoutProject;
    std::size_t clientsCreated = 0;
    std::size_t projectsCreated = 0;
};

// Brings sessions kept elsewhere into the stored list. Clients are matched by name (company) and
// projects by name within their client, both ignoring case and surrounding spaces; what is
// missing is created, as Add Client and Add Project make it. A session equal to one already
// stored or already imported (same project, day, start and end) is skipped, so the same file
// brought in twice adds nothing the second time. Everything lands on the lists in one call, with
// new identifiers, so the next save writes it like any other change.
class SessionImport {
public:
    struct Lists {
        RecordList<Client>& clients;
        RecordList<Project>& projects;
        RecordList<Session>& storedSessions;
    };
    // New identifiers, each unique among the lists as they stand when it is asked for.
    struct Identifiers {
        std::function<std::string()> client;
        std::function<std::string()> project;
        std::function<std::string()> session;
    };

    SessionImport(Lists lists, Identifiers identifiers, RecordContextPtr context);

    ImportOutcome run(const std::vector<ImportedSession>& rows);

private:
    ClientPtr clientNamed(const std::string& name, ImportOutcome& outcome);
    ProjectPtr projectNamed(const std::string& name, const ClientPtr& client,
                            ImportOutcome& outcome);

    Lists lists_;
    Identifiers identifiers_;
    RecordContextPtr context_;
};

}  // namespace billable
