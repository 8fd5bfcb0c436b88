// The Help menu as a person uses it: F1 and Help > Billable Home Page open the help pages; when
// nothing opens them (the pages are missing, or no browser is set), an alert says where they are.
#include <QAction>
#include <QDesktopServices>
#include <QScopeGuard>

#include "gui/gui_test_support.h"

using namespace billable;
using namespace billable::guitest;

namespace {

// Keeps the addresses the application asks the desktop to open, instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

class HelpRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void missingPagesAreToldWithTheirPath();
};

void HelpRoadTest::missingPagesAreToldWithTheirPath() {
    // An installation whose pages were removed: the browser is never asked, the alert names the
    // page to open instead.
    const QString prefix = privateHome().path() + "/missing prefix";
    const QString pages = prefix + "/share/billable/help";
    AppUnderTest t("missing-pages");
    t.app.reset();
    DesktopAppOptions options;
    options.dataFolder = (t.root + "/data/Deziriri_RIR").toStdString();
    options.settingsPath = (t.root + "/config/Deziriri_RIR/hvSettings.plist").toStdString();
    options.clock = &t.clock;
    options.log = &t.log;
    options.siteRoot = QUrl::fromLocalFile(pages).toString().toStdString();
    t.app = std::make_unique<DesktopApp>(options);
    QVERIFY(t.showAndActivate());
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    const auto unsetHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });

    QString title;
    QString message;
    onNextAlert([&](QMessageBox* box) {
        title = box->text();
        message = box->informativeText();
        QVERIFY(box->textInteractionFlags() & Qt::TextSelectableByMouse);
        QTest::keyClick(box, Qt::Key_Return);
    });
    QVERIFY(pressShortcut(t, QKeyCombination(Qt::Key_F1)));
    QTRY_VERIFY(!title.isEmpty());
    QCOMPARE(title, QString("The help could not be opened"));
    QVERIFY2(message.contains(pages + "/helpFiles/Virivevir_uded/help_frameset.htm"),
             qPrintable(message));

    // The same from the menu, for the home page.
    title.clear();
    onNextAlert([&](QMessageBox* box) {
        title = box->text();
        message = box->informativeText();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    t.child<QAction>("actionHomePage")->trigger();
    QTRY_VERIFY(!title.isEmpty());
    QVERIFY2(message.contains(pages), qPrintable(message));
    QVERIFY(recorder.opened.isEmpty());
    QVERIFY(visibleBox("alertPanel") == nullptr);
}

QTEST_MAIN(HelpRoadTest)
#include "help_road_test.moc"
