// The Billable desktop application: the controller over the user's data folder and settings,
// behind the Qt main window.
#include <QApplication>
#include <QIcon>

#include "desktop/desktop_app.h"
#include "desktop/quit_on_signals.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Billable"));
    QApplication::setApplicationDisplayName(QStringLiteral("Billable"));
    QApplication::setOrganizationName(QStringLiteral("Deziriri_RIR"));
    QApplication::setDesktopFileName(QStringLiteral("billable"));

    billable::DesktopApp billable;
    // A log-out or `kill` quits like File > Quit, so everything is saved.
    billable::QuitOnSignals quitOnSignals;
    QApplication::setWindowIcon(billable.window().windowIcon());
    billable.show();
    return QApplication::exec();
}
