// A sessions file long enough that its records are read into blocks rather than one by one, through
// the real window: the list read at start-up is shown whole, the projects tab totals it, a session
// added by a click goes after it, into the journal beside the file, which is left as it was; the
// quit writes the file whole, holding every record with its own notes, and the journal is gone.
// The records outlive the read that made them, and go when the window does (the sanitizer build
// sees any that went too early).
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>

#include "gui/gui_test_support.h"
#include "storage/data_files.h"

using namespace billable;
using namespace billable::guitest;

namespace {

constexpr int kStored = 5000;
static_assert(kStored > static_cast<int>(data_files_detail::kPooledRecords));

// Too long to be kept inside a text, and different in every session.
std::string noteOf(int i) {
    return "Session " + std::to_string(i) + " of the long list, with notes of its own";
}

}  // namespace

class LongListRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void aLongListIsShownTotalledAndWrittenWhole();
};

void LongListRoadTest::aLongListIsShownTotalledAndWrittenWhole() {
    // The files are made with the records of an application that is never shown, and put into
    // the data folder of the one under test before it starts.
    std::string projectsBytes, sessionsBytes;
    {
        AppUnderTest maker("long-list-maker");
        const RecordContextPtr& ctx = maker.controller().recordContext();
        ProjectPtr project = Project::create(ctx);
        project->setProjectID(std::string("P1"));
        project->setProjectName(std::string("Stock app"));
        project->setClientName(std::string("Acme"));
        SessionList sessions;
        for (int i = 0; i < kStored; ++i) {
            SessionPtr session = Session::create(ctx);
            session->setProjectIDref(std::string("P1"));
            session->setProjectName(std::string("Stock app"));
            session->setClientName(std::string("Acme"));
            // 30 seconds each, and one more in every odd one.
            session->setStartTime(3600.0 * i);
            session->setEndTime(3600.0 * i + 30.0 + i % 2);
            session->setTxtNotes(noteOf(i));
            session->setSessionID(std::to_string(i));
            sessions.push_back(std::move(session));
        }
        projectsBytes = encodeRecordList("projects", ProjectList{project});
        sessionsBytes = encodeRecordList("sessions", sessions);
    }
    AppUnderTest t("long-list", [&](const QString& folder) {
        QVERIFY(writeFileAtomically((folder + "/projects.hvd").toStdString(), projectsBytes).ok);
        QVERIFY(writeFileAtomically((folder + "/sessions.hvd").toStdString(), sessionsBytes).ok);
    });

    QVERIFY(t.showAndActivate());
    QTRY_VERIFY(t.controller().dataFilesLoaded());
    QCOMPARE(t.controller().storedSessions().size(), static_cast<std::size_t>(kStored));
    clickTab(t, tabIndex(Tab::Projects));
    QTableView* projects = t.tableOf(Tab::Projects);
    // 5,000 times 30 seconds and 2,500 seconds more: 152,500 seconds.
    QTRY_COMPARE(cellAt(projects, 0, columns::projects(), "totalTime").data().toString(),
                 QString("42:21:40"));

    clickCell(projects, cellAt(projects, 0, columns::projects(), "projectName"));
    const QString sessionsFile = QString::fromStdString(t.dataFile("sessions.hvd"));
    const QString journal = QString::fromStdString(t.dataFile("sessions.journal"));
    const QDateTime written = QFileInfo(sessionsFile).lastModified();
    QVERIFY(!QFile::exists(journal));
    QTest::mouseClick(t.child<QPushButton>("addSession"), Qt::LeftButton);
    t.waitForSaves();
    QVERIFY(QFile::exists(journal));
    QVERIFY(QFileInfo(journal).size() < 4096);
    QCOMPARE(QFileInfo(sessionsFile).lastModified(), written);

    t.app->terminate();
    QVERIFY(!QFile::exists(journal));
    std::vector<std::map<std::string, OptText>> stored = readTexts(
        t.dataFile("sessions.hvd"), "sessions", {"txtNotes", "sessionID", "projectIDref"});
    QCOMPARE(stored.size(), static_cast<std::size_t>(kStored + 1));
    // Records from the start, the middle and the end of the list, each with its own notes.
    for (const int i : {0, 1, 4095, 4096, kStored - 1}) {
        QCOMPARE(stored[i]["txtNotes"], OptText(noteOf(i)));
        QCOMPARE(stored[i]["sessionID"], OptText(std::to_string(i)));
    }
    QCOMPARE(stored[kStored]["projectIDref"], OptText("P1"));
}

QTEST_MAIN(LongListRoadTest)
#include "long_list_road_test.moc"
