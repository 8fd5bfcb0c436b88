/*
 * Makes session and project records for tests, setting only the fields passed in on a record
 * created for ctx and leaving the rest as creation made them.
 */
#pragma once

#include <string>

#include "model/client.h"
#include "model/invoice.h"
#include "model/project.h"
#include "model/session.h"

// Records as a test sets them up: only the fields that matter to it.
namespace billable {

// Start or end may be absent, which gives an unfinished or unset session; sessionID is left empty
// unless given.
inline SessionPtr makeSession(const RecordContextPtr& ctx, OptText projectIDref, OptDate start,
                              OptDate end, OptText sessionID = std::nullopt) {
    SessionPtr session = Session::create(ctx);
    session->setProjectIDref(std::move(projectIDref));
    session->setStartTime(start);
    session->setEndTime(end);
    session->setSessionID(std::move(sessionID));
    return session;
}

// Names default to "Project" and "Client", so a test that cares only about the ID still gets a
// named project.
inline ProjectPtr makeProject(const RecordContextPtr& ctx, OptText projectID,
                              OptText projectName = std::string("Project"),
                              OptText clientName = std::string("Client")) {
    ProjectPtr project = Project::create(ctx);
    project->setProjectID(std::move(projectID));
    project->setProjectName(std::move(projectName));
    project->setClientName(std::move(clientName));
    return project;
}

}  // namespace billable
