#include "desktop/qt_panels.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace billable {

// False when nothing opened the address: a local file that is not there, or no browser or file
// manager set.
bool QtWorkspace::openURL(const std::string& address) {
    QUrl url(QString::fromStdString(address));
    // A page that is not there opens nothing; the browser would only show its own error.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return false;
    // A folder of pages opens at its index page, as a web server answers for its root.
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir()) {
        const QString index = QDir(url.toLocalFile()).filePath(QStringLiteral("index.html"));
        if (QFileInfo::exists(index)) url = QUrl::fromLocalFile(index);
    }
    return QDesktopServices::openUrl(url);
}

std::optional<std::string> QtPanels::takeNext() {
    hasNext_ = false;
    return std::move(next_);
}

namespace {

// "Images (*.png *.jpg);;All files (*)", as the file dialog takes its filters.
QString filterText(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const std::string& pattern : filter.patterns)
            patterns << QString::fromStdString(pattern);
        parts << QStringLiteral("%1 (%2)").arg(QString::fromStdString(filter.name),
                                               patterns.join(QLatin1Char(' ')));
    }
    return parts.join(QStringLiteral(";;"));
}

QString startPath(const PanelOptions& options) {
    const QString folder = QString::fromStdString(options.folder);
    if (options.suggestedName.empty()) return folder;
    const QString name = QString::fromStdString(options.suggestedName);
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

std::optional<std::string> chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

}  // namespace

std::optional<std::string> QtPanels::runOpenPanel(const PanelOptions& options) {
    last_ = options;
    if (hasNext_) return takeNext();
    const QString filters = filterText(options.filters);
    return chosen(QFileDialog::getOpenFileName(QApplication::activeWindow(),
                                               QString::fromStdString(options.title),
                                               startPath(options), filters));
}

std::optional<std::string> QtPanels::runSavePanel(const PanelOptions& options) {
    last_ = options;
    if (hasNext_) return takeNext();
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(options.title),
                       startPath(options), filterText(options.filters));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added to a typed name without an extension before the dialog checks whether that file
    // exists, so replacing "report.csv" is asked about when "report" was typed.
    dialog.setDefaultSuffix(QString::fromStdString(options.defaultExtension));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::nullopt : chosen(files.first());
}

}  // namespace billable
