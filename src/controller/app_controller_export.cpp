#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <exception>

#include "controller/app_controller.h"
#include "controller/controller_text.h"
#include "controller/session_export.h"
#include "storage/atomic_file.h"

namespace billable {

namespace {

// The user's documents folder, or the home folder when there is none.
std::string documentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    return folder.toStdString();
}

}  // namespace

ProjectPtr appController::selectedProject() const {
    const int row = selectedRowOf(outlets_.tableView);
    if (row < 0 || static_cast<std::size_t>(row) >= arrProjects_.size()) return nullptr;
    return arrProjects_[row];
}

std::optional<std::string> appController::askExportPath(const PanelOptions& options) {
    std::optional<std::string> path = services_.panels.runSavePanel(options);
    logLine("save csv path: " + (path ? *path : std::string("(null)")));
    return path;
}

void appController::writeExport(const std::string& path,
                                const std::function<std::string()>& bytes) {
    IoResult result;
    try {
        // A temporary file beside the chosen one, renamed over it once complete: a failure never
        // leaves half an export, nor harms a file that stood there. The file is the user's to
        // share: it gets the permissions any new file of theirs gets.
        result = writeFileAtomically(path, bytes(), FileAccess::AsChosen);
    } catch (const std::exception& e) {
        logLine("main: Caught " + data_files_detail::exceptionName(e) + ": " + e.what());
        result = {false, "Could not save \"" + path + "\": " + e.what() + "."};
    }
    if (result.ok) return;
    logLine("Export not written: " + result.error);
    services_.alerts.runAlertPanel(text("exportFailed"),
                                   withArguments(text("exportFailedMsg"), {result.error}),
                                   text("sOK"), std::nullopt, std::nullopt);
}

void appController::exportProjectSessions(Sender) {
    const ProjectPtr project = selectedProject();
    if (!project) {
        // This alert's button carries the literal title.
        services_.alerts.runAlertPanel(text("selProject"), text("selProjExport"),
                                       std::string("sOK"), std::nullopt, std::nullopt);
        return;
    }
    const OptString projectID = project->projectID();
    PanelOptions options;
    options.defaultExtension = "plist";
    const std::optional<std::string> path = askExportPath(options);
    if (!path) return;
    const int setting = services_.settings.getDateFormatSetting();
    writeExport(*path,
                [&] { return sessionExportPropertyList(storedSessions_, projectID, setting); });
}

void appController::exportSelectedSessions(Sender) {}

void appController::exportProjectSessionsAsCSV(Sender) {
    const ProjectPtr project = selectedProject();
    if (!project) {
        showOneButtonAlert("selProject", "selProjExport");
        return;
    }
    const OptString projectID = project->projectID();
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
