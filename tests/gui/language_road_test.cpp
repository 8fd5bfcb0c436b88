// Billable in German, as LANG=de_DE.UTF-8 starts it: the menus, tabs, columns, buttons, alerts
// and Qt's own texts are German, and a day's work typed the German way ("12,50", "Bezahlt")
// leaves the data folder byte for byte as the same work typed in English does.
#include <QAbstractButton>
#include <QAction>
#include <QDirIterator>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "desktop/language.h"
#include "gui/gui_test_support.h"
#include "platform/strings_table.h"

using namespace billable;
using namespace billable::guitest;

namespace {

// The same identifiers in every run, so that two runs can write the same bytes.
class SteadyRandom : public RandomSource {
public:
    long random() override { return next_ = (next_ * 1103515245 + 12345) % 2147483648L; }

private:
    long next_ = 42;
};

// What a person of each language types for the same day's work.
struct Typed {
    QString rate;
    QString state;
};

// The application over its own folders, with a manual clock and steady identifiers.
struct Run {
    explicit Run(const QString& name)
        : root(privateHome().path() + "/" + name), clock(localMoment(11, 9, 0)) {
        QDir(root).removeRecursively();
        DesktopAppOptions options;
        options.dataFolder = (root + "/data/Deziriri_RIR").toStdString();
        options.settingsPath = (root + "/config/Deziriri_RIR/hvSettings.plist").toStdString();
        options.clock = &clock;
        options.random = &random;
        options.log = &log;
        app = std::make_unique<DesktopApp>(options);
    }
    template <class T>
    T* child(const char* name) {
        T* found = app->window().findChild<T*>(QString::fromLatin1(name));
        if (!found) qFatal("no widget named %s", name);
        return found;
    }
    QTableView* tableOf(Tab tab) { return app->window().table(tab).view(); }
    // Every file under the data and configuration folders, by its path there.
    std::map<QString, QByteArray> files() const {
        std::map<QString, QByteArray> found;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            found[path.mid(root.size())] = bytesOf(path.toStdString());
        }
        return found;
    }

    QString root;
    ManualClock clock;
    SteadyRandom random;
    MemoryLog log;
    std::unique_ptr<DesktopApp> app;
};

QString cellText(QTableView* view, int row, const ColumnList& columns, const char* key) {
    return cellAt(view, row, columns, key).data().toString();
}

// The day's work through the window: an alert for a project without a client, a client and its
// project, a session stamped by the clock button, an invoice with its rate and state typed, then
// File > Quit's save. Gives the title of the alert.
QString workADay(Run& r, const Typed& typed) {
    r.app->show();
    if (!QTest::qWaitFor([&] { return r.app->shown(); })) return {};
    auto* tabs = r.child<QTabWidget>("mainTabView");

    QString alertTitle;
    answerNextAlert(QString::fromStdString(shownStrings().text("sOK")), &alertTitle);
    QTest::mouseClick(r.child<QAbstractButton>("addProject"), Qt::LeftButton);

    QTableView* clients = r.tableOf(Tab::Clients);
    QTest::mouseClick(r.child<QAbstractButton>("addClient"), Qt::LeftButton);
    clickCell(clients, cellAt(clients, 0, columns::clients(), "company"));
    QTest::mouseClick(r.child<QAbstractButton>("addProject"), Qt::LeftButton);
    QTableView* projects = r.tableOf(Tab::Projects);
    typeIntoCell(projects, cellAt(projects, 0, columns::projects(), "projectName"),
                 "Datenmigration");
    clickCell(projects, cellAt(projects, 0, columns::projects(), "projectName"));

    QTest::mouseClick(r.child<QAbstractButton>("addSession"), Qt::LeftButton);
    QTableView* sessions = r.tableOf(Tab::Sessions);
    const QModelIndex clock = cellAt(sessions, 0, columns::sessions(), "startClock");
    clickCell(sessions, clock);
    r.clock.advance(5400);
    clickCell(sessions, clock);

    tabs->setCurrentIndex(tabIndex(Tab::Projects));
    clickCell(projects, cellAt(projects, 0, columns::projects(), "projectName"));
    QTest::mouseClick(r.child<QAbstractButton>("addInvoice"), Qt::LeftButton);
    QTableView* invoices = r.tableOf(Tab::Invoices);
    typeIntoCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceRate"), typed.rate);
    typeIntoCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceState"), typed.state);
    r.app->terminate();
    return alertTitle;
}

}  // namespace

class LanguageRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void cleanupTestCase() { useLanguageOf(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void germanKeepsTheCLibraryNumbersOfTheFiles();
    void germanWindowAndTheSameFilesAsInEnglish();
};

void LanguageRoadTest::germanKeepsTheCLibraryNumbersOfTheFiles() {
    // QApplication takes the C library's locale from LANG; under de_DE printf would write "12,50".
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) QSKIP("the de_DE.UTF-8 locale is not installed");
    char written[32];
    std::snprintf(written, sizeof written, "%.2f", 12.5);
    QCOMPARE(QString(written), QString("12,50"));
    useLanguageOf(QLocale(QLocale::German, QLocale::Germany));
    std::snprintf(written, sizeof written, "%.2f", 12.5);
    QCOMPARE(QString(written), QString("12.50"));
    QCOMPARE(std::strtod("12.50", nullptr), 12.5);
}

void LanguageRoadTest::germanWindowAndTheSameFilesAsInEnglish() {
    QCOMPARE(&useLanguageOf(QLocale(QLocale::German, QLocale::Germany)), &StringsTable::german());
    QCOMPARE(QLocale().decimalPoint(), QString(","));
    Run german("de");
    MainWindow& window = german.app->window();

    QStringList menus;
    for (QAction* menu : window.menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus, QStringList({"&Datei", "&Bearbeiten", "&Ansicht", "&Einträge", "&Zeiterfassung",
                                 "&Rechnungen", "&Hilfe"}));
    auto* tabs = german.child<QTabWidget>("mainTabView");
    QCOMPARE(tabs->tabText(0), QString("Kunden"));
    QCOMPARE(tabs->tabText(4), QString("Rechnungen"));
    auto* addClient = german.child<QAbstractButton>("addClient");
    QCOMPARE(addClient->text(), QString("&Kunde hinzufügen"));
    QCOMPARE(addClient->accessibleName(), QString("Kunde hinzufügen"));
    const struct {
        Tab tab;
        const ColumnList& columns;
        const char* key;
        const char* title;
    } headers[] = {
        {Tab::Clients, columns::clients(), "company", "Firma"},
        {Tab::Clients, columns::clients(), "state", "Bundesland"},
        {Tab::Invoices, columns::invoices(), "invoiceState", "Status"},
        {Tab::Invoices, columns::invoices(), "invoiceRate", "Stundensatz"},
    };
    for (const auto& h : headers)
        QCOMPARE(german.tableOf(h.tab)
                     ->model()
                     ->headerData(columns::indexOf(h.columns, h.key), Qt::Horizontal)
                     .toString(),
                 QString(h.title));
    // Qt's own translation: the standard dialogs and the key names in the menus.
    QCOMPARE(QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText),
             QString("Strg+Q"));

    const QString germanAlert = workADay(german, {"12,50", "Bezahlt"});
    const auto germanFiles = german.files();
    QCOMPARE(germanAlert, QString("Kein Kunde ausgewählt"));
    QTableView* invoices = german.tableOf(Tab::Invoices);
    QCOMPARE(cellText(invoices, 0, columns::invoices(), "invoiceState"), QString("Bezahlt"));
    // A refused amount is told in German, with the example in the German number format.
    QLineEdit* editor =
        startTyping(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceRate"), "12x");
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    auto* refusal = invoices->viewport()->findChild<QLabel*>("cellEditorMessage");
    QVERIFY(refusal);
    QCOMPARE(refusal->text(), QString("Buchstaben werden in einem Betrag nicht angenommen: Geben "
                                      "Sie Ziffern ein, etwa 85 oder 85,50."));
    QTest::keyClick(editor, Qt::Key_Escape);

    // What the Parts make a new client hold, as they say it, whatever the language.
    const auto stored = readTexts(german.app->dataFolder() + "/clients.hvd", "clients",
                                  {"company", "contactName", "email", "city", "postalCode"});
    QCOMPARE(stored.size(), std::size_t{1});
    QCOMPARE(stored[0].at("company"), OptText("New Company"));
    QCOMPARE(stored[0].at("contactName"), OptText("name"));
    QCOMPARE(stored[0].at("email"), OptText("email"));
    QCOMPARE(stored[0].at("city"), OptText("city"));
    QCOMPARE(stored[0].at("postalCode"), OptText("zip"));

    QCOMPARE(&useLanguageOf(QLocale(QLocale::English, QLocale::UnitedStates)),
             &StringsTable::english());
    Run english("en");
    QCOMPARE(workADay(english, {"12.50", "Paid"}), QString("No client selected"));
    QCOMPARE(cellText(english.tableOf(Tab::Invoices), 0, columns::invoices(), "invoiceState"),
             QString("Paid"));

    const auto englishFiles = english.files();
    const auto written = [&](const QString& file) {
        return std::count_if(germanFiles.begin(), germanFiles.end(),
                             [&](const auto& entry) { return entry.first.endsWith("/" + file); });
    };
    for (const char* file : {"clients.hvd", "projects.hvd", "sessions.hvd", "invoices.hvd",
                             "billing.plist", "hvSettings.plist"})
        QVERIFY2(written(file) == 1, file);
    for (const auto& [name, bytes] : germanFiles) {
        QVERIFY2(englishFiles.count(name), qPrintable(name));
        QVERIFY2(bytes == englishFiles.at(name), qPrintable(name + " differs"));
    }
    QCOMPARE(germanFiles.size(), englishFiles.size());
}

QTEST_MAIN(LanguageRoadTest)
#include "language_road_test.moc"
