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

// What an import did, or would do.
struct ImportOutcome {
    std::size_t added = 0;
    // Sessions already there: same project, day, start and end.
    std::size_t duplicates = 0;
    // Rows without a project name, which no session can be filed under; their positions.
    std::vector<std::size_t> withoutProject;
    std::size_t clientsCreated = 0;
    std::size_t projectsCreated = 0;
};

// Told how far a long import has come: `done` of `total` rows.
using ImportProgress = std::function<void(std::size_t done, std::size_t total)>;

// Brings sessions kept elsewhere into the stored list. Clients are matched by name (company) and
// projects by name within their client, both ignoring case and surrounding spaces; what is
// missing is created, as Add Client and Add Project make it. A session equal to one already
// stored or already imported (same project, day, start and end) is skipped, so the same file
// brought in twice adds nothing the second time. Everything lands on the lists in one call, at
// their ends, with new identifiers, so the next save writes it like any other change.
//
// The names are looked up in indexes made once per call, so an import costs the same whatever
// the number of clients and projects; the results are those of a walk down the lists in order
// (the first record of a name is the one taken).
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

    // What run() would do with `rows`, changing nothing.
    ImportOutcome plan(const std::vector<ImportedSession>& rows,
                       const ImportProgress& progress = {}) const;
    ImportOutcome run(const std::vector<ImportedSession>& rows,
                      const ImportProgress& progress = {});

private:
    struct Plan;
    Plan makePlan(const std::vector<ImportedSession>& rows, const ImportProgress& progress) const;

    Lists lists_;
    Identifiers identifiers_;
    RecordContextPtr context_;
};

}  // namespace billable
