#include "controller/reports.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <exception>

#include "controller/controller_text.h"
#include "controller/project_totals.h"
#include "controller/session_export.h"
#include "storage/atomic_file.h"
#include "storage/data_files.h"

namespace billable {

namespace {

// The user's documents folder, or the home folder when there is none.
std::string documentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    return folder.toStdString();
}

}  // namespace

Reports::Reports(const ProjectList& projects, const SessionList& storedSessions,
                 const ChangeMarks& marks, Services services)
    : projects_(projects), storedSessions_(storedSessions), marks_(marks), services_(services) {}

void Reports::computeTotalTime() {
    // A running session counts nothing until it ends, so time passing changes no total: only a
    // change to a session or a project does. Setting the totals counts as a change of the
    // projects, hence the key is taken after it.
    const auto key = [this] {
        return std::array{marks_.count(RecordClass::Session), marks_.count(RecordClass::Project)};
    };
    if (totalsKey_ == key()) return;
    computeProjectTotals(projects_, storedSessions_);
    totalsKey_ = key();
}

std::optional<std::string> Reports::askExportPath(const PanelOptions& options) {
    std::optional<std::string> path = services_.panels.runSavePanel(options);
    services_.log.line("save csv path: " + (path ? *path : std::string("(null)")));
    return path;
}

void Reports::writeExport(const std::string& path, const std::function<std::string()>& bytes) {
    IoResult result;
    try {
        // A temporary file beside the chosen one, renamed over it once complete: a failure never
        // leaves half an export, nor harms a file that stood there. The file is the user's to
        // share: it gets the permissions any new file of theirs gets.
        result = writeFileAtomically(path, bytes(), FileAccess::AsChosen);
    } catch (const std::exception& e) {
        services_.log.warning("main: Caught " + data_files_detail::exceptionName(e) + ": " +
                              e.what());
        result = {false, "Could not save \"" + path + "\": " + e.what() + "."};
    }
    if (result.ok) return;
    services_.log.warning("Export not written: " + result.error);
    services_.alerts.runAlertPanel(text("exportFailed"),
                                   withArguments(text("exportFailedMsg"), {result.error}),
                                   text("sOK"), std::nullopt, std::nullopt);
}

void Reports::exportProjectSessions(const ProjectPtr& project) {
    if (!project) {
        // This alert's button carries the literal title.
        services_.alerts.runAlertPanel(text("selProject"), text("selProjExport"),
                                       std::string("sOK"), std::nullopt, std::nullopt);
        return;
    }
    const OptText projectID = project->projectID();
    PanelOptions options;
    options.defaultExtension = "plist";
    const std::optional<std::string> path = askExportPath(options);
    if (!path) return;
    const int setting = services_.settings.getDateFormatSetting();
    writeExport(*path,
                [&] { return sessionExportPropertyList(storedSessions_, projectID, setting); });
}

void Reports::exportProjectSessionsAsCSV(const ProjectPtr& project) {
    if (!project) {
        services_.alerts.runAlertPanel(text("selProject"), text("selProjExport"), text("sOK"),
                                       std::nullopt, std::nullopt);
        return;
    }
    const OptText projectID = project->projectID();
    PanelOptions options;
    options.title = text("exportCSVTitle");
    options.folder = documentsFolder();
    options.suggestedName = exportFileName(project->projectName(), ".csv");
    options.filters = {{text("exportCSVFilter"), {"*.csv"}}};
    options.defaultExtension = "csv";
    const std::optional<std::string> path = askExportPath(options);
    if (!path) return;
    writeExport(*path, [&] { return sessionExportCsv(storedSessions_, projectID); });
}

}  // namespace billable
