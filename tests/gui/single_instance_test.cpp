// The application as a process: a second start on the same data folder brings the first window
// forward and exits without touching the files; the first start removes the temporary files a
// killed save left behind; a termination signal saves and ends the process. A start, its load and
// its quit write only warnings to standard error unless --verbose asks for every line.
#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

struct Folders {
    QTemporaryDir home;
    QString data() const { return home.path() + "/share/Deziriri_RIR"; }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.path() + "/share");
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_RUNTIME_DIR", home.path());
        return env;
    }
};

void start(QProcess& process, const Folders& folders, const QStringList& arguments = {}) {
    process.setProcessEnvironment(folders.environment());
    process.setProgram(QStringLiteral(BILLABLE_APP));
    process.setArguments(arguments);
    process.start();
}

bool copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to) &&
           QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void secondStartHandsOverAndTheFirstCleansUpAndSaves();
    void aStartLogsOnlyWarningsUnlessVerbose_data();
    void aStartLogsOnlyWarningsUnlessVerbose();
};

void SingleInstanceTest::secondStartHandsOverAndTheFirstCleansUpAndSaves() {
    Folders folders;
    QVERIFY(QDir().mkpath(folders.data()));
    const QString stale = folders.data() + "/sessions.hvd.tmp-99999-3";
    {
        QFile half(stale);
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write("half a file");
    }

    QProcess first;
    start(first, folders);
    QVERIFY(first.waitForStarted());
    // The window's first table asks for its rows, which saves every file.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folders.data() + "/clients.hvd"), 20000);
    QVERIFY(QFile::exists(folders.data() + "/billable.lock"));
    QVERIFY(!QFile::exists(stale));
    const QDateTime saved = QFileInfo(folders.data() + "/clients.hvd").lastModified();

    QProcess second;
    start(second, folders);
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(QFileInfo(folders.data() + "/clients.hvd").lastModified(), saved);

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    const QStringList left = QDir(folders.data()).entryList(QDir::Files);
    for (const QString& name : left) QVERIFY2(!name.contains(".tmp-"), qPrintable(name));
}

void SingleInstanceTest::aStartLogsOnlyWarningsUnlessVerbose_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("everyLine");
    QTest::newRow("default") << QStringList{} << false;
    QTest::newRow("--verbose") << QStringList{"--verbose"} << true;
}

void SingleInstanceTest::aStartLogsOnlyWarningsUnlessVerbose() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, everyLine);
    Folders folders;
    QVERIFY(QDir().mkpath(folders.data()));
    for (const char* name : {"clients.hvd", "projects.hvd", "sessions.hvd"}) {
        QVERIFY(copyFile(QStringLiteral(BILLABLE_FIXTURES_DIR "/saved/") + name,
                         folders.data() + "/" + name));
    }
    // Read last: its warning says the sessions' dates have been read.
    QFile damaged(folders.data() + "/invoices.hvd");
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("bplist00 and nothing more");
    damaged.close();

    QProcess app;
    start(app, folders, arguments);
    QVERIFY(app.waitForStarted());
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += app.readAllStandardError()).contains("main: Caught"),
                             20000);
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    QVERIFY(app.waitForFinished(20000));
    QCOMPARE(app.exitCode(), 0);
    errors += app.readAllStandardError();

    QVERIFY2(errors.contains("invoices.hvd"), errors.constData());
    for (const char* line :
         {"date format is = ", "File Saved, saved Sessions = ", "Received notification(save)"}) {
        QVERIFY2(errors.contains(line) == everyLine, line);
    }
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
