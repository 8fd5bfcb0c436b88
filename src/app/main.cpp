// The Billable desktop application: the controller over the user's data folder and settings,
// behind the Qt main window. One application per data folder: a second start brings the running
// window to the front.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>

#include "desktop/desktop_app.h"
#include "desktop/language.h"
#include "desktop/qt_log.h"
#include "desktop/single_instance.h"
#include "storage/data_files.h"
#include "storage/data_folder_lock.h"

namespace {

// Another Billable holds the folder: bring it to the front, or say why nothing opens. Nothing in
// the folder is touched either way.
int handOverToRunningInstance(const std::string& folder,
                              const billable::DataFolderLock::Attempt& attempt) {
    if (attempt.heldByAnother && billable::SingleInstance::activateRunning(folder)) return 0;
    QMessageBox::warning(nullptr, QStringLiteral("Billable"),
                         attempt.heldByAnother
                             ? QCoreApplication::translate("main", "Billable is already running.")
                             : QString::fromStdString(attempt.error));
    return 1;
}

// --help, and --verbose: the information lines (every date read, every save, every press) go to
// standard error besides the warnings. An unknown option is named and the program ends.
void readCommandLine(const QApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Time tracking and invoicing for people who bill their time."));
    parser.addHelpOption();
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral("Log what Billable does (each date read, each save, each press) to "
                       "standard error, not only warnings and errors."));
    parser.addOption(verbose);
    parser.process(app);
    if (parser.isSet(verbose)) billable::enableVerboseLog();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Billable"));
    QApplication::setApplicationDisplayName(QStringLiteral("Billable"));
    QApplication::setOrganizationName(QStringLiteral("Deziriri_RIR"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.billable.Billable"));
    billable::useLanguageOf(QLocale::system());
    readCommandLine(app);

    const std::string folder = billable::defaultDataFolder();
    billable::DataFolderLock::Attempt attempt = billable::DataFolderLock::acquire(folder);
    if (!attempt.lock) return handOverToRunningInstance(folder, attempt);
    billable::removeStaleTemporaries(folder);

    billable::DesktopApp billable;
    billable::SingleInstance singleInstance(folder, [&billable] { billable.bringToFront(); });
    // A log-out or `kill` saves everything, as File > Quit does, without waiting for anyone.
    billable.quitOnSignals();
    QApplication::setWindowIcon(billable.window().windowIcon());
    billable.show();
    return QApplication::exec();
}
