// View > Reports through the real window: the hours of this month by project and by week, with
// the amounts of the project that has a rate, a bar per group, and the CSV and PNG exports.
#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QTableWidget>
#include <QTemporaryDir>

#include "desktop/reports_window.h"
#include "gui/gui_test_support.h"

using namespace billable;
using namespace billable::guitest;

class ReportsRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void monthByProjectAndByWeek();
};

namespace {

// A session recorded on `day` of December 2026, from `hour`:`minute` for `minutes`.
SessionPtr sessionOn(const RecordContextPtr& ctx, const char* project, int day, int hour,
                     int minute, int minutes) {
    SessionPtr s = Session::create(ctx);
    s->setProjectIDref(project);
    s->setSessionDate(localMoment(day, 0, 0));
    const Date start = localMoment(day, hour, minute);
    s->setStartTime(start);
    s->setEndTime(start + minutes * 60.0);
    return s;
}

QStringList column(QTableWidget* table, int column) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) texts << table->item(row, column)->text();
    return texts;
}

}  // namespace

void ReportsRoadTest::monthByProjectAndByWeek() {
    AppUnderTest t("reports");
    appController& c = t.controller();
    const RecordContextPtr& ctx = c.recordContext();
    ClientPtr acme = Client::create(ctx);
    acme->setCompanyName("Acme");
    acme->setClientID("C1");
    ClientPtr bolt = Client::create(ctx);
    bolt->setCompanyName("Bolt");
    bolt->setClientID("C2");
    c.setClients({acme, bolt});
    ProjectPtr site = Project::create(ctx);
    site->setProjectName("Site");
    site->setProjectID("P1");
    site->setClientID("C1");
    ProjectPtr shop = Project::create(ctx);
    shop->setProjectName("Shop");
    shop->setProjectID("P2");
    shop->setClientID("C2");
    c.setProjects({site, shop});
    SessionPtr november = Session::create(ctx);  // eight hours, outside this month
    november->setProjectIDref("P1");
    november->setSessionDate(dateFromLocalParts({2026, 11, 30, 0, 0, 0}));
    november->setStartTime(dateFromLocalParts({2026, 11, 30, 9, 0, 0}));
    november->setEndTime(dateFromLocalParts({2026, 11, 30, 17, 0, 0}));
    c.setStoredSessions({
        sessionOn(ctx, "P1", 2, 9, 0, 120),
        // From 23:00 into the next morning: it counts on the day it was recorded.
        sessionOn(ctx, "P1", 8, 23, 0, 90),
        sessionOn(ctx, "P2", 10, 14, 0, 45),
        november,
    });
    InvoicePtr invoice = Invoice::create(ctx);
    invoice->setProjectID("P1");
    invoice->setInvoiceRate(50.0);
    c.setInvoices({invoice});
    QVERIFY(t.showAndActivate());

    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier, Qt::Key_R)));
    ReportsWindow* reports = t.window().reportsWindow();
    QVERIFY(reports);
    QTRY_VERIFY(reports->isVisible());
    auto* period = reports->findChild<QComboBox*>("reportPeriod");
    auto* group = reports->findChild<QComboBox*>("reportGroup");
    QCOMPARE(period->accessibleName(), QString("Period"));
    QCOMPARE(group->accessibleName(), QString("Group by"));
    // It opens on this month, by project.
    QCOMPARE(period->currentText(), QString("This month"));
    QCOMPARE(reports->findChild<QDateEdit*>("reportFrom")->date(), QDate(2026, 12, 1));
    QCOMPARE(reports->findChild<QDateEdit*>("reportTo")->date(), QDate(2026, 12, 31));

    QTableWidget* table = reports->table();
    QCOMPARE(column(table, 0), (QStringList{"Shop (Bolt)", "Site (Acme)", "Total"}));
    QCOMPARE(column(table, 1), (QStringList{"0.75", "3.50", "4.25"}));
    QCOMPARE(column(table, 2), (QStringList{"", "175.00", "175.00"}));
    auto* series = qobject_cast<QBarSeries*>(reports->chartView()->chart()->series().value(0));
    QVERIFY(series);
    QCOMPARE(series->barSets().value(0)->count(), 2);
    QCOMPARE(series->barSets().value(0)->at(1), 3.5);

    // By week, picked as a person does: the list opened from the keyboard.
    group->setFocus();
    QTest::keyClick(group, Qt::Key_Down);  // Week
    QCOMPARE(group->currentText(), QString("Week"));
    QCOMPARE(column(table, 0), (QStringList{"Week of 2026-11-30", "Week of 2026-12-07", "Total"}));
    QCOMPARE(column(table, 1), (QStringList{"2.00", "2.25", "4.25"}));

    // Chosen days take November in.
    reports->chooseDays(QDate(2026, 11, 1), QDate(2026, 12, 31));
    QCOMPARE(column(table, 1).last(), QString("12.25"));

    QTemporaryDir out;
    const QString csv = out.filePath("report.csv");
    QCOMPARE(reports->writeCsv(csv), QString());
    const QByteArray written = bytesOf(csv.toStdString());
    QVERIFY(written.startsWith("\"Group\",\"Hours\",\"Amount\"\r\n"));
    QVERIFY(written.contains("\"Total\",\"12.25\",\"575.00\"\r\n"));
    const QString png = out.filePath("chart.png");
    QCOMPARE(reports->writeChartPng(png), QString());
    QVERIFY(!QImage(png).isNull());
    // A folder that does not exist is told, not taken for success.
    QVERIFY(!reports->writeCsv(out.filePath("no/such/folder/report.csv")).isEmpty());
}

QTEST_MAIN(ReportsRoadTest)
#include "reports_road_test.moc"
