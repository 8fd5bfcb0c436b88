#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/change_marks.h"
#include "model/project.h"
#include "model/session.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/strings_table.h"
#include "storage/settings.h"

namespace billable {

// What the application tells about recorded time: the total of every project that the projects
// table shows, and a project's sessions exported to a file (a property list of comma-separated
// lines, or CSV for spreadsheets). Reports over periods, clients and weeks will live here too. It
// reads the projects and stored sessions where they stand; appController owns both lists.
class Reports {
public:
    // What an export needs besides the lists.
    struct Services {
        Alerts& alerts;
        Panels& panels;
        const StringsTable& strings;
        Log& log;
        SettingsFile& settings;
    };

    // `projects`, `storedSessions` and `marks` (where changes to both lists are counted) must
    // outlive this.
    Reports(const ProjectList& projects, const SessionList& storedSessions,
            const ChangeMarks& marks, Services services);
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;

    // Sets every project's totalTime to the duration text of its stored sessions. While neither
    // list changed since the last time, the totals set then still stand and nothing is walked.
    void computeTotalTime();

    // Writes `project`'s stored sessions, as a property list of comma-separated lines, to a file
    // chosen in a save panel; without a project, only an alert asks to select one.
    void exportProjectSessions(const ProjectPtr& project);
    // The same sessions as a CSV file for spreadsheets; the panel suggests "<project name>.csv"
    // in the user's documents folder.
    void exportProjectSessionsAsCSV(const ProjectPtr& project);

private:
    std::string text(std::string_view key) const { return services_.strings.text(key); }
    // Runs the save panel and logs the path it gives ("(null)" when cancelled).
    std::optional<std::string> askExportPath(const PanelOptions& options);
    // Writes what `bytes` makes to `path` atomically; a failure is logged and shown.
    void writeExport(const std::string& path, const std::function<std::string()>& bytes);

    const ProjectList& projects_;
    const SessionList& storedSessions_;
    const ChangeMarks& marks_;
    Services services_;
    // The change counts of the sessions and the projects right after the totals were last set.
    std::optional<std::array<std::uint64_t, 2>> totalsKey_;
};

}  // namespace billable
