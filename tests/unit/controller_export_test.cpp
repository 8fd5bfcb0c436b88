/*
 * Tests the controller's two session exports for the project selected in the projects table. The
 * first writes an XML property list whose strings are a header line plus one quoted, comma-joined
 * line per session. The second writes a UTF-8 CSV file. Each fixture test seeds projects and
 * stored sessions, queues a save-panel answer (none means cancelled), runs an export action, then
 * checks the written file and the alerts, panels and log lines the headless app recorded. Free
 * tests cover the duration, hour and file-name text helpers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "controller/session_export.h"
#include "format/plist.h"
#include "storage/data_files.h"
#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "support/test_support.h"

namespace billable {
namespace {

using test::text;

const Date kDay = 818640000.0;  // 2026-12-11 00:00:00 UTC (the tests run with TZ=UTC)
// One hour in seconds; with TZ=UTC, kDay + 9 * kHour exports as the clock time 09:00:00.
const Date kHour = 3600.0;

// Members initialise in declaration order: `c` needs `app` started, and `out` needs
// `app.dataFolder()`, so `app` must stay first.
class ControllerExport : public ::testing::Test {
protected:
    HeadlessApp app{test::makeTempDirForCurrentTest()};
    appController& c = app.start();
    // The export target sits beside the data folder, inside this test's own temp directory.
    std::string out = app.dataFolder() + "/../export.plist";

    // Project "Roof" (P1) of "Acme" beside "Other" (P0); "Roof" is selected.
    void selectRoof() {
        // P0 comes first so that row 1 is "Roof"; sessions that refer to P0 check that other
        // projects are left out.
        c.setProjects({makeProject(c.recordContext(), "P0", "Other", "Acme"),
                       makeProject(c.recordContext(), "P1", "Roof", "Acme")});
        app.projectsView.selectRow(1);
    }
    // A null `ref` makes a quick-timer session. The project and client names are set on the
    // session itself, because the export prints the session's own names (see
    // names_the_session_holds_even_after_a_rename).
    SessionPtr session(OptText ref, OptDate start, OptDate end, OptText notes = "") {
        SessionPtr s = makeSession(c.recordContext(), std::move(ref), start, end);
        s->setProjectName("Roof");
        s->setClientName("Acme");
        s->setSessionDate(kDay);
        s->setTxtNotes(std::move(notes));
        return s;
    }
    // A `dateFormat` of "1" is what turns export dates into day/month/year in day_first_setting.
    // ASSERT here returns only from this helper, not from the test.
    void setDayFirst() {
        const std::string settings =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>dateFormat</key><string>1</string></dict></plist>\n";
        ASSERT_TRUE(ensureFolder(std::filesystem::path(app.settingsPath()).parent_path()).ok);
        ASSERT_TRUE(writeFileAtomically(app.settingsPath(), settings).ok);
    }
    // The strings of the property list written at `path`.
    static std::vector<std::string> linesIn(const std::string& path) {
        const std::string bytes = test::readFile(path);
        // Rejects a binary plist: the export must be XML text.
        EXPECT_EQ(bytes.rfind("<?xml", 0), 0u) << "not an XML property list";
        std::vector<std::string> lines;
        const PlistValue root = parsePropertyList(bytes);
        // The root must be an array of strings, one per exported line.
        for (const PlistValue& item : root.asArray()) lines.push_back(item.asString());
        return lines;
    }
};

// Every property-list export starts with this line. Fields use single quotes, with a comma before
// the first field and after the last.
const char* const kHeader = ",'Client','Project','Date','Start Time','End Time','Notes',";

// `stored` gets a session maker, not the fixture: the case lambdas are built outside any test
// instance, so they cannot capture `this`.
struct ExportCase {
    const char* name;
    std::function<SessionList(
        const std::function<SessionPtr(OptText, OptDate, OptDate, OptText)>& make)>
        stored;
    std::vector<std::string> expected;  // after the header
    bool dayFirst = false;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ExportCase& tc, std::ostream* os) {
    *os << tc.name;
}

class ExportLines : public ControllerExport, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportLines, WritesTheHeaderAndOneLinePerStoredSessionOfTheProject) {
    // The settings file is written before the export runs, so the export sees the day-first
    // format.
    if (GetParam().dayFirst) setDayFirst();
    selectRoof();
    c.setStoredSessions(
        GetParam().stored([this](OptText ref, OptDate start, OptDate end, OptText notes) {
            return session(std::move(ref), start, end, std::move(notes));
        }));
    // Exporting works from any tab: the projects table keeps its selection.
    app.selectTab(Tab::AllSessions);
    // The queued path is the answer to the next save panel the controller opens.
    app.panels.queueSaveResult(out);

    c.exportProjectSessions();

    std::vector<std::string> expected{kHeader};
    expected.insert(expected.end(), GetParam().expected.begin(), GetParam().expected.end());
    EXPECT_EQ(linesIn(out), expected);
    // A successful export shows no alert.
    EXPECT_TRUE(app.alerts.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportLines,
    ::testing::Values(
        ExportCase{"no_sessions_gives_the_header_only",
                   [](const auto& make) {
                       // The only session belongs to P0, so just the header is written.
                       return SessionList{make("P0", kDay, kDay + kHour, "other project")};
                   },
                   {}},
        ExportCase{"other_projects_and_quick_timer_sessions_skipped_in_stored_order",
                   [](const auto& make) {
                       // Lines follow stored order, not start time: "first" (09:00) comes before
                       // "second" (00:01). kDay + 61.5 exports as 00:01:01, so the half second is
                       // dropped. The P0 and quick-timer sessions are skipped.
                       return SessionList{
                           make("P1", kDay + 9 * kHour, kDay + 10 * kHour, "first"),
                           make("P0", kDay, kDay + kHour, "other"),
                           make(std::nullopt, kDay, kDay + kHour, "quick"),
                           make("P1", kDay + 61.5, kDay + 23 * kHour + 59 * 60 + 59, "second")};
                   },
                   {",'Acme','Roof','12/11/2026','09:00:00','10:00:00','first',",
                    ",'Acme','Roof','12/11/2026','00:01:01','23:59:59','second',"}},
        ExportCase{"never_stopped_or_started_written_null",
                   [](const auto& make) {
                       // A missing time prints '(null)'. Null notes also print '(null)', while
                       // empty notes print ''.
                       return SessionList{make("P1", kDay + 8 * kHour, std::nullopt, ""),
                                          make("P1", std::nullopt, std::nullopt, std::nullopt)};
                   },
                   {",'Acme','Roof','12/11/2026','08:00:00','(null)','',",
                    ",'Acme','Roof','12/11/2026','(null)','(null)','(null)',"}},
        ExportCase{"notes_with_quotes_commas_and_line_breaks_unchanged",
                   [](const auto& make) {
                       // Quotes, commas and line breaks pass through unescaped inside the single
                       // quotes.
                       return SessionList{make("P1", kDay, kDay + kHour,
                                               "it's done, \"really\"\nnext line\r\nlast, ü")};
                   },
                   {",'Acme','Roof','12/11/2026','00:00:00','01:00:00','it's done, "
                    "\"really\"\nnext line\r\nlast, ü',"}},
        ExportCase{"names_the_session_holds_even_after_a_rename",
                   [](const auto& make) {
                       // The session still matches the project by its reference P1, but the line
                       // shows the session's stored names: "Old roof", and '(null)' for the
                       // cleared client.
                       SessionPtr s = make("P1", kDay, kDay + kHour, "");
                       s->setProjectName("Old roof");
                       s->setClientName(std::nullopt);
                       return SessionList{s};
                   },
                   {",'(null)','Old roof','12/11/2026','00:00:00','01:00:00','',"}},
        ExportCase{"day_first_setting",
                   [](const auto& make) {
                       // With day first, the date reads 11/12/2026; times stay 24-hour.
                       return SessionList{make("P1", kDay + 13 * kHour, kDay + 14 * kHour, "")};
                   },
                   {",'Acme','Roof','11/12/2026','13:00:00','14:00:00','',"},
                   true}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(ControllerExport, WithoutASelectedProjectOnlyTheAlertShows) {
    // No row is selected, so both actions stop at the alert before any save panel.
    c.setProjects({makeProject(c.recordContext(), "P1")});
    c.exportProjectSessions();
    c.exportProjectSessionsAsCSV();

    ASSERT_EQ(app.alerts.shown().size(), 2u);
    for (const AlertRecord& alert : app.alerts.shown()) {
        EXPECT_EQ(alert.title, text("selProject"));
        EXPECT_EQ(alert.message, text("selProjExport"));
        EXPECT_FALSE(alert.second);
        EXPECT_FALSE(alert.third);
    }
    EXPECT_EQ(app.alerts.shown()[0].first, "sOK");  // the literal, not looked up
    EXPECT_EQ(app.alerts.shown()[1].first, text("sOK"));
    EXPECT_TRUE(app.panels.savePanels().empty());
    EXPECT_EQ(app.log.countPrefix("save csv path:"), 0);
}

// A project with no identifier does not match sessions with no reference, so quick-timer sessions
// stay out of its export.
TEST_F(ControllerExport, AProjectWithoutAnIdentifierClaimsNoQuickTimerSession) {
    c.setProjects({makeProject(c.recordContext(), std::nullopt, "Roof", "Acme")});
    app.projectsView.selectRow(0);
    c.setStoredSessions({session(std::nullopt, kDay, kDay + kHour, "quick")});
    app.panels.queueSaveResult(out);
    c.exportProjectSessions();
    EXPECT_EQ(linesIn(out), std::vector<std::string>{kHeader});
}

TEST_F(ControllerExport, TheDefaultPanelIsLoggedAndACancelWritesNothing) {
    selectRoof();
    c.setStoredSessions({session("P1", kDay, kDay + kHour)});
    // With nothing queued, the fake panel returns no path; the controller logs "(null)" and writes
    // nothing.
    c.exportProjectSessions();  // no answer queued: cancelled

    ASSERT_EQ(app.panels.savePanels().size(), 1u);
    const PanelOptions& panel = app.panels.savePanels()[0];
    EXPECT_TRUE(panel.title.empty() && panel.folder.empty() && panel.suggestedName.empty() &&
                panel.filters.empty());
    // The plist panel sets only the default extension; title, folder, name and filters stay empty.
    EXPECT_EQ(panel.defaultExtension, "plist");  // for a name typed without one
    EXPECT_EQ(app.log.count("save csv path: (null)"), 1);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(app.alerts.shown().empty());

    test::writeFile(out, "an older export");
    app.panels.queueSaveResult(out);
    c.exportProjectSessions();
    EXPECT_EQ(app.log.count("save csv path: " + out), 1);
    // Header plus one session: the old file's text is gone, not appended to.
    EXPECT_EQ(linesIn(out).size(), 2u);  // replaced whole
}

TEST_F(ControllerExport, AFailedWriteIsShownWithTheFileAndTheReasonAndLeavesNoFile) {
    selectRoof();
    c.setStoredSessions({session("P1", kDay, kDay + kHour)});
    // A regular file used as a folder makes the write fail with ENOTDIR, "Not a directory".
    const std::string notAFolder = app.dataFolder() + "/../plain-file";
    test::writeFile(notAFolder, "x");
    const std::string target = notAFolder + "/sessions.csv";

    for (auto action :
         {&appController::exportProjectSessions, &appController::exportProjectSessionsAsCSV}) {
        app.panels.queueSaveResult(target);
        (c.*action)({});
    }

    ASSERT_EQ(app.alerts.shown().size(), 2u);
    for (const AlertRecord& alert : app.alerts.shown()) {
        EXPECT_EQ(alert.title, text("exportFailed"));
        EXPECT_NE(alert.message.find(target), std::string::npos) << alert.message;
        EXPECT_NE(alert.message.find("Not a directory"), std::string::npos) << alert.message;
        EXPECT_EQ(alert.first, text("sOK"));
    }
    // Each failed write also logs one line.
    EXPECT_EQ(app.log.countPrefix("Export not written: "), 2);
    // The plain file is untouched, and nothing was created under it.
    EXPECT_EQ(test::readFile(notAFolder), "x");
}

TEST_F(ControllerExport, CsvOffersTheProjectsNameInTheDocumentsFolder) {
    // The name has a slash and a colon, to check how they are replaced in the suggested file name.
    c.setProjects({makeProject(c.recordContext(), "P1", "Roof / Attic: phase 2", "Acme")});
    app.projectsView.selectRow(0);
    const std::string documents = std::string(std::getenv("HOME")) + "/Documents";
    for (const bool documentsExist : {false, true}) {
        // Documents is removed on every pass, so the first pass sees no Documents folder and falls
        // back to HOME.
        std::filesystem::remove_all(documents);
        if (documentsExist) std::filesystem::create_directories(documents);
        c.exportProjectSessionsAsCSV();  // cancelled
        const PanelOptions& panel = app.panels.savePanels().back();
        EXPECT_EQ(panel.folder, documentsExist ? documents : std::getenv("HOME"));
        // "/" and ":" each become "-", giving "Roof - Attic- phase 2.csv".
        EXPECT_EQ(panel.suggestedName, "Roof - Attic- phase 2.csv");
        EXPECT_EQ(panel.title, text("exportCSVTitle"));
        ASSERT_EQ(panel.filters.size(), 1u);
        EXPECT_EQ(panel.filters[0].patterns, std::vector<std::string>{"*.csv"});
        EXPECT_EQ(panel.defaultExtension, "csv");
    }
    // Both passes were cancelled and logged as "(null)".
    EXPECT_EQ(app.log.count("save csv path: (null)"), 2);
}

TEST_F(ControllerExport, CsvRowsCountTheSessionsAsTheTotalsDo) {
    selectRoof();
    c.setStoredSessions({
        session("P1", kDay + 23 * kHour, kDay + 25 * kHour, "across \"midnight\", late\nok"),
        session("P0", kDay, kDay + kHour, "other project"),
        session("P1", kDay + 9 * kHour + 0.9, kDay + 9 * kHour + 60.8, ""),
        session("P1", kDay + 8 * kHour, std::nullopt, std::nullopt),
    });
    app.panels.queueSaveResult(out);

    c.exportProjectSessionsAsCSV();

    EXPECT_EQ(test::readFile(out),
              "\xEF\xBB\xBF"  // the byte-order mark: spreadsheets read the file as UTF-8
              "\"Client\",\"Project\",\"Date\",\"Start\",\"End\",\"Duration\",\"Hours\",\"Notes\""
              "\r\n"
              "\"Acme\",\"Roof\",\"2026-12-11\",\"23:00:00\",\"01:00:00\",\"2:00:00\",\"2.00\","
              "\"across \"\"midnight\"\", late\nok\"\r\n"
              "\"Acme\",\"Roof\",\"2026-12-11\",\"09:00:00\",\"09:01:00\",\"0:00:59\",\"0.02\","
              "\"\"\r\n"
              "\"Acme\",\"Roof\",\"2026-12-11\",\"08:00:00\",\"\",\"\",\"\",\"\"\r\n");
}

// Names as long as the file system takes; the export is the user's file, made as their umask says.
TEST_F(ControllerExport, ExportsToANameOf255BytesAsAnyNewFileOfTheUser) {
    selectRoof();
    c.setStoredSessions({session("P1", kDay, kDay + kHour, "Zoë")});
    // With umask 027, a file created with mode 0666 ends up 0640. The umask is restored right
    // after the exports, before any ASSERT could return early.
    const mode_t savedUmask = ::umask(027);
    const std::string folder = app.dataFolder() + "/..";
    // 251 + ".csv" and 249 + ".plist" are both 255 bytes, the usual file-name limit.
    const std::string csv = folder + "/" + std::string(251, 'c') + ".csv";
    const std::string plist = folder + "/" + std::string(249, 'p') + ".plist";
    app.panels.queueSaveResult(csv);
    c.exportProjectSessionsAsCSV();
    app.panels.queueSaveResult(plist);
    c.exportProjectSessions();
    ::umask(savedUmask);

    EXPECT_TRUE(app.alerts.shown().empty());
    EXPECT_NE(test::readFile(csv).find("\"Zoë\"\r\n"), std::string::npos);
    EXPECT_EQ(linesIn(plist).size(), 2u);
    for (const std::string& path : {csv, plist}) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << path;
    }
}

TEST_F(ControllerExport, CsvIsUtf8EvenWhereANoteIsNot) {
    const SessionPtr latin1 = session("P1", kDay, kDay + kHour, std::string("caf\xE9"));
    // Calls the CSV builder directly, with the project identifier "P1".
    const std::string csv = sessionExportCsv({latin1}, std::string("P1"));
    // The lone Latin-1 byte comes out as the UTF-8 replacement character U+FFFD, so the file stays
    // valid UTF-8.
    EXPECT_NE(csv.find(",\"caf\xEF\xBF\xBD\"\r\n"), std::string::npos) << csv;
}

TEST(SessionExportTexts, DurationsAndHoursRoundAsABillDoes) {
    // Hours are seconds / 3600 rounded to two places with halves up: 17 s ≈ 0.0047 gives 0.00, 18
    // s = 0.005 gives 0.01, and 3599 s gives 1.00. −10 s gives "0.00", not "−0.00". 4e12 s checks
    // that large values survive the 64-bit path.
    const struct {
        std::int64_t seconds;
        const char* clock;
        const char* hours;
    } cases[] = {
        {0, "0:00:00", "0.00"},       {17, "0:00:17", "0.00"},
        {18, "0:00:18", "0.01"},      {59, "0:00:59", "0.02"},
        {5400, "1:30:00", "1.50"},    {3599, "0:59:59", "1.00"},
        {90000, "25:00:00", "25.00"}, {-79125, "-21:58:45", "-21.98"},
        {-10, "-0:00:10", "0.00"},    {4000000000000, "1111111111:06:40", "1111111111.11"},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(clockDurationText(tc.seconds), tc.clock) << tc.seconds;
        EXPECT_EQ(decimalHoursText(tc.seconds), tc.hours) << tc.seconds;
    }
}

TEST(SessionExportTexts, SuggestedFileNamesAreNamesEveryFileSystemTakes) {
    const std::string longName(300, 'x');
    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "é";
    // Separators, reserved characters and control characters become "-". Spaces and dots are
    // trimmed from both ends. A name that is "..", empty or missing becomes "Sessions". The result
    // is cut so that name plus extension fit in 255 bytes: 300 x's keep 251.
    const struct {
        OptText project;
        std::string expected;
    } cases[] = {
        {"Roof", "Roof.csv"},
        {"Roof/Attic\\Cellar", "Roof-Attic-Cellar.csv"},
        {"a:b*c?d\"e<f>g|h", "a-b-c-d-e-f-g-h.csv"},
        {"line\nbreak\ttab", "line-break-tab.csv"},
        {" .hidden. ", "hidden.csv"},
        {"Ünïcødé 東京", "Ünïcødé 東京.csv"},
        {"..", "Sessions.csv"},
        {"", "Sessions.csv"},
        {std::nullopt, "Sessions.csv"},
        {longName, std::string(251, 'x') + ".csv"},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(exportFileName(tc.project, ".csv"), tc.expected) << tc.expected;

    // Each "é" is two bytes, so 251 bytes would split a character; the cut stops at 250 bytes,
    // which is 125 characters.
    const std::string cut = exportFileName(accents, ".csv");
    EXPECT_LE(cut.size(), 255u);
    EXPECT_EQ(cut, accents.substr(0, 250) + ".csv");  // never half a character
}

TEST_F(ControllerExport, ExportSelectedSessionsDoesNothing) {
    selectRoof();
    app.log.clear();
    // Selected-session export has no effect: no panel, no alert, no log line.
    c.exportSelectedSessions();
    EXPECT_TRUE(app.panels.savePanels().empty());
    EXPECT_TRUE(app.alerts.shown().empty());
    EXPECT_TRUE(app.log.lines().empty());
    // `nameOf` gives the action's selector-style name, ending in a colon.
    EXPECT_EQ(appController::nameOf(&appController::exportSelectedSessions),
              "exportSelectedSessions:");
}

}  // namespace
}  // namespace billable
