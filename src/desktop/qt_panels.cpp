#include "desktop/qt_panels.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace billable {

bool QtWorkspace::openURL(const std::string& address) {
    QUrl url(QString::fromStdString(address));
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

std::optional<std::string> QtPanels::runOpenPanel(const std::string& startFolder) {
    if (hasNext_) return takeNext();
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(),
                                                      QString::fromStdString(startFolder));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> QtPanels::runSavePanel() {
    if (hasNext_) return takeNext();
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow());
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

}  // namespace billable
