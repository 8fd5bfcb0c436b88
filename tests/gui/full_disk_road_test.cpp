// The real window over a data folder on a disk that fills up (a tmpfs of 1 MB as root, the
// file-size limit otherwise): the failed save is told in a notice naming the file, the file on
// disk keeps its old bytes, and what was typed reaches it once there is room again. A damaged
// file at start-up is told too, and kept aside before anything is saved over it.
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "gui/gui_test_support.h"
#include "reliability/small_disk.h"

using namespace billable;
using namespace billable::guitest;

namespace {}  // namespace

class FullDiskRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void aFullDiskIsToldAndTheTypedNameWaitsForRoom();
    void aDamagedFileAtStartUpIsToldAndKeptAside();
    void aFailedBackupIsToldOnceAndTheSavesGoOn();
};

void FullDiskRoadTest::aFullDiskIsToldAndTheTypedNameWaitsForRoom() {
    std::unique_ptr<test::SmallDisk> disk;
    AppUnderTest t("full-disk", [&](const QString& dataFolder) {
        disk = std::make_unique<test::SmallDisk>(dataFolder.toStdString());
    });
    if (!disk->unusable().empty()) QSKIP(disk->unusable().c_str());
    QVERIFY(t.showAndActivate());
    QTest::mouseClick(t.child<QPushButton>("addClient"), Qt::LeftButton);  // saved: there is room
    const std::string clients = t.dataFile("clients.hvd");
    const QByteArray before = bytesOf(clients);
    QVERIFY(!before.isEmpty());

    QVERIFY(disk->fill());
    QTableView* table = t.tableOf(Tab::Clients);
    QVERIFY(typeIntoCell(table, cellAt(table, 0, columns::clients(), "company"), "Acme"));
    clickTab(t, 1);  // the projects table's row count saves
    QTRY_VERIFY(visibleBox("noticePanel"));
    QMessageBox* notice = visibleBox("noticePanel");
    QVERIFY(notice->informativeText().contains(QString::fromStdString(clients)));
    QTest::mouseClick(notice->button(QMessageBox::Ok), Qt::LeftButton);
    QCOMPARE(bytesOf(clients), before);
    QCOMPARE(t.controller().arrClients().at(0)->company(), OptText("Acme"));

    disk->empty();
    clickTab(t, 0);  // saves again
    t.waitForSaves();
    QCOMPARE(readTexts(clients, "clients", {"company"}).at(0)["company"], OptText("Acme"));
    // A save that works says nothing: no notice shows, and none waits to.
    QCOMPARE(t.app->notices().waitingCount(), std::size_t{0});
    QVERIFY(!visibleBox("noticePanel"));
    t.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t.window()));
    QTest::keyClick(&t.window(), Qt::Key_Q, Qt::ControlModifier);  // quits without a question
    QTRY_VERIFY(!t.window().isVisible());
}

void FullDiskRoadTest::aDamagedFileAtStartUpIsToldAndKeptAside() {
    // Its list's count was damaged to 0: read as it stands, it would be an empty list.
    QFile damaged(QStringLiteral(BILLABLE_FIXTURES_DIR) + "/hostile/list_count_zero.hvd");
    QVERIFY(damaged.open(QIODevice::ReadOnly));
    const QByteArray original = damaged.readAll();
    AppUnderTest t("damaged-at-start-up", [&](const QString& dataFolder) {
        QFile file(dataFolder + "/sessions.hvd");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(original);
    });
    QVERIFY(t.showAndActivate());
    QTRY_VERIFY(visibleBox("noticePanel"));
    const QString told = visibleBox("noticePanel")->informativeText();
    QVERIFY2(told.contains(QString::fromStdString(t.dataFile("sessions.hvd"))), qPrintable(told));
    QTest::mouseClick(visibleBox("noticePanel")->button(QMessageBox::Ok), Qt::LeftButton);
    QStringList aside = QDir(QString::fromStdString(t.app->dataFolder()))
                            .entryList({QStringLiteral("sessions.hvd.unreadable-*")});
    QCOMPARE(aside.size(), 1);
    QVERIFY(told.contains(aside[0]));
    clickTab(t, 3);  // the all-sessions tab: empty, and its row count saves
    QCOMPARE(t.tableOf(Tab::AllSessions)->model()->rowCount(), 0);
    QTest::keyClick(&t.window(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(bytesOf(t.app->dataFolder() + "/" + aside[0].toStdString()), original);
}

void FullDiskRoadTest::aFailedBackupIsToldOnceAndTheSavesGoOn() {
    // Something that is no folder stands where the backups go.
    AppUnderTest t("backup-failed", [](const QString& dataFolder) {
        QFile blocker(dataFolder + "/backups");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    });
    QVERIFY(t.showAndActivate());  // the first files: nothing to back up
    QVERIFY(!visibleBox("noticePanel"));
    const std::string clients = t.dataFile("clients.hvd");
    QTest::mouseClick(t.child<QPushButton>("addClient"), Qt::LeftButton);  // replaces the file
    QTRY_VERIFY(visibleBox("noticePanel"));
    QCOMPARE(visibleBox("noticePanel")->text(), QString("Today's backup could not be made"));
    QVERIFY(visibleBox("noticePanel")->informativeText().contains(QString::fromStdString(clients)));
    QTest::mouseClick(visibleBox("noticePanel")->button(QMessageBox::Ok), Qt::LeftButton);

    const int shown = t.app->notices().shownCount();
    QTableView* table = t.tableOf(Tab::Clients);
    QVERIFY(typeIntoCell(table, cellAt(table, 0, columns::clients(), "company"), "Acme"));
    clickTab(t, 1);  // saves again, and the backup fails again
    t.waitForSaves();
    QCOMPARE(readTexts(clients, "clients", {"company"}).at(0)["company"], OptText("Acme"));
    // Told once: no second notice shows, and none waits to.
    QCOMPARE(t.app->notices().shownCount(), shown);
    QCOMPARE(t.app->notices().waitingCount(), std::size_t{0});
    QCOMPARE(t.log.countPrefix("Backup not made: "), 2);
}

QTEST_MAIN(FullDiskRoadTest)
#include "full_disk_road_test.moc"
