// The table adapter and the button delegate over a small fake data source: the row count is
// asked for once per reload, cells are formatted by kind, edits reach the data source, and
// button cells paint, click and answer the keyboard without repainting in a loop.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <map>
#include <vector>

#include "desktop/button_delegate.h"
#include "desktop/cell_editor_delegate.h"
#include "desktop/qt_views.h"
#include "desktop/table_adapter.h"
#include "desktop/table_columns.h"
#include "gui/gui_test_support.h"
#include "platform/clock.h"

using namespace billable;
using namespace billable::guitest;

namespace {

using Row = std::map<std::string, Value>;

// A TableDataSource kept in memory: each row is a map from column identifier to Value, and it
// counts row-count and cell requests and logs every write, so the tests can check how often and
// with what the adapter calls it.
class FakeSource : public TableDataSource {
public:
    // A column identifier missing from a row reads back as an empty Value, which is how the tests
    // model absent texts and stamps.
    std::vector<Row> rows;
    // Raised only by numberOfRowsInTableView; rowCountIsAskedOncePerReload expects it to stay at 1
    // through a hundred rowCount calls and a repaint.
    int countQueries = 0;
    // Raised on every objectValueForTableColumn call, including calls for rows outside the list.
    int cellQueries = 0;
    // One entry per setObjectValueForTableColumn call as (column identifier, value, row), appended
    // even when the row is out of range; tests read the parts with std::get<0>, <1> and <2>.
    std::vector<std::tuple<std::string, Value, int>> writes;
    // Runs on every cell request, as the controller re-installs button cells on one tab.
    std::function<void()> onCellRequest;

    // The adapter is expected to cache this answer until the next reload.
    int numberOfRowsInTableView(TableView&) override {
        ++countQueries;
        return static_cast<int>(rows.size());
    }
    // The count and the hook run before the range check, so a request for a missing row still
    // counts and still reinstalls cells; an out-of-range row or a column the row lacks gives a
    // default Value.
    Value objectValueForTableColumn(TableView&, const TableColumn& column, int row) override {
        ++cellQueries;
        if (onCellRequest) onCellRequest();
        if (row < 0 || row >= static_cast<int>(rows.size())) return {};
        auto it = rows[static_cast<std::size_t>(row)].find(column.identifier);
        return it == rows[static_cast<std::size_t>(row)].end() ? Value() : it->second;
    }
    // The write is logged before the range check and stored only for an existing row; a write to
    // row 7 of a three-row list is logged but changes no row.
    void setObjectValueForTableColumn(TableView&, const Value& value, const TableColumn& column,
                                      int row) override {
        writes.emplace_back(column.identifier, value, row);
        if (row >= 0 && row < static_cast<int>(rows.size()))
            rows[static_cast<std::size_t>(row)][column.identifier] = value;
    }
};

// Each call makes a new shared object with the same contents, so equalCellChangesNothing can pass
// a cell that is equal to the installed one but not the same object.
ButtonCellPtr notesCell() {
    return std::make_shared<const ButtonCell>(ButtonCell{"Notes", "raiseNotesWindow:", 0, 8});
}

// projectName, clientName, sessionDate and an empty txtNotes are always set; startTime and endTime
// are set only when given, so passing {} leaves those cells absent.
Row sessionRow(const std::string& project, Date day, OptDate start, OptDate end) {
    Row row{{"projectName", Value::text(project)},
            {"clientName", Value::text("Acme")},
            {"sessionDate", Value::date(day)},
            {"txtNotes", Value::text("")}};
    if (start) row["startTime"] = Value::date(*start);
    if (end) row["endTime"] = Value::date(*end);
    return row;
}

// What the application clock says (not the system clock): 2026-12-11 09:30:15.
QDateTime appClockNow() {
    // Handed to CellEditorDelegate, so an editor opened on an empty stamp shows 09:30:15 and Enter
    // stores that moment on day 11.
    return QDateTime(QDate(2026, 12, 11), QTime(9, 30, 15));
}

// A table on screen (offscreen platform) over the session columns of this run.
struct SessionTable {
    // source and view are declared before table, so both exist when table is built over them and
    // outlive it on destruction.
    FakeSource source;
    QTableView view;
    QtTableView table{&view, columns::sessions(), source};
    // Dereferences the adapter unchecked; QtTableView is expected to have built one in its
    // constructor.
    TableAdapter& adapter() { return *table.adapter(); }
    // Looks the column up by identifier in columns::sessions(), so the tests do not depend on
    // column positions.
    QModelIndex cell(int row, const char* id) {
        return adapter().index(row, columns::indexOf(columns::sessions(), id));
    }
};

}  // namespace

// Each slot builds its own table; every slot ending in _data feeds rows to the slot of the same
// name through QFETCH.
class TableAdapterTest : public QObject {
    Q_OBJECT
private slots:
    void modelStaysConsistentThroughReloads();
    void rowCountIsAskedOncePerReload();
    void queriesKeepTheSelectionOnItsRecords();
    void cellsShowByKind_data();
    void cellsShowByKind();
    void endStampsSayTheirDay_data();
    void endStampsSayTheirDay();
    void editsReachTheDataSource();
    void typedValuesAreReadOrRefused_data();
    void typedValuesAreReadOrRefused();
    void dateCellsEditWithADateEditor();
    void untouchedEditorsWriteNothing();
    void tableBehindAnotherTabAsksNothing();
    void equalCellChangesNothing();
    void reinstallingCellsOnEveryRequestDoesNotRepaintForever();
    void clickOnButtonCellSelectsRowThenSendsAction();
    void keyboardPressesFocusedButtonCell_data();
    void keyboardPressesFocusedButtonCell();
    void buttonCellReadsItsTitleToAssistiveTechnology();
};

// The tester watches the adapter's signals through a grow (0 to 3), an equal reload, a shrink (3
// to 2) and an emptying, and fails the test on any inconsistent row notification.
void TableAdapterTest::modelStaysConsistentThroughReloads() {
    SessionTable t;
    QAbstractItemModelTester tester(&t.adapter(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Day 11 at midnight; with month-first dates cellsShowByKind shows this day as 12/11/2026.
    const Date day = localMoment(11, 0, 0, 0);
    for (int i = 0; i < 3; ++i) t.source.rows.push_back(sessionRow("P", day, {}, {}));
    t.table.reloadData();  // grows
    QCOMPARE(t.adapter().rowCount(), 3);
    t.table.reloadData();  // same count
    t.source.rows.pop_back();
    t.table.reloadData();  // shrinks
    QCOMPARE(t.adapter().rowCount(), 2);
    t.source.rows.clear();
    t.table.reloadData();
    QCOMPARE(t.adapter().rowCount(), 0);
}

// The count is read once per reload and cached: rowCount calls and a full paint of the exposed
// view must not ask the source again.
void TableAdapterTest::rowCountIsAskedOncePerReload() {
    SessionTable t;
    t.source.rows.push_back(sessionRow("P", localMoment(11, 0, 0, 0), {}, {}));
    t.table.reloadData();
    QCOMPARE(t.source.countQueries, 1);
    for (int i = 0; i < 100; ++i) QCOMPARE(t.adapter().rowCount(), 1);
    t.view.resize(600, 200);
    t.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.view));
    // A forced repaint makes the view ask the adapter for rows and cells; the count must still
    // come from the cache.
    t.view.viewport()->repaint();
    QCOMPARE(t.source.countQueries, 1);
    t.table.reloadData();
    QCOMPARE(t.source.countQueries, 2);
}

// Rows a search picks and a header orders: cells, edits and the selection speak of the list's own
// rows, and the selection follows its record through every new order; a record the controller
// selects that the search hides clears the search.
void TableAdapterTest::queriesKeepTheSelectionOnItsRecords() {
    // Source rows 0 to 4 hold e, d, c, b, a, so source order is the reverse of name order and view
    // rows and source indices differ once sorted.
    SessionTable t;
    QAbstractItemModelTester tester(&t.adapter(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const Date day = localMoment(11, 0, 0, 0);
    for (const char* name : {"e", "d", "c", "b", "a"})
        t.source.rows.push_back(sessionRow(name, day, {}, {}));
    // The list picks by project name; the order is left to the adapter (by the cells).
    t.adapter().setRowSource({[&t](const RowQuery& query) {
                                  // Keeps source indices whose project name contains the query
                                  // text; find with an empty text returns 0, so an empty search
                                  // keeps every row.
                                  std::vector<std::uint32_t> rows;
                                  for (std::uint32_t i = 0; i < t.source.rows.size(); ++i)
                                      if (t.source.rows[i]["projectName"].asText().str().find(
                                              query.text) != std::string::npos)
                                          rows.push_back(i);
                                  return rows;
                              },
                              {},
                              {}});
    t.table.reloadData();
    t.table.selectRowIndexes({1}, false);  // "d"
    // Reads the display text of every visible row in view order, for comparing with the expected
    // list.
    const auto shown = [&t] {
        QStringList names;
        for (int row = 0; row < t.adapter().rowCount(); ++row)
            names << t.cell(row, "projectName").data().toString();
        return names;
    };

    RowQuery byName;
    byName.sortKey = "projectName";
    t.table.setQuery(byName);
    // Ascending puts a (source 4) first and d (source 1) at view row 3: selectedRowIndexes speaks
    // in source indices, the selection model in view rows.
    QCOMPARE(shown(), (QStringList{"a", "b", "c", "d", "e"}));
    QCOMPARE(t.table.selectedRowIndexes(), IndexSet{1});
    QCOMPARE(t.view.selectionModel()->selectedRows().value(0).row(), 3);
    // The edit is made on view row 0, showing a; the write must reach source row 4, where that
    // record lives.
    QVERIFY(t.adapter().setData(t.cell(0, "projectName"), QString("a2"), Qt::EditRole));
    QCOMPARE(std::get<2>(t.source.writes.back()), 4);

    byName.descending = true;
    t.table.setQuery(byName);
    QCOMPARE(shown(), (QStringList{"e", "d", "c", "b", "a2"}));
    // In descending order d sits at view row 1, which is also its source index.
    QCOMPARE(t.table.selectedRow(), 1);

    // A row added to the list takes its place in the order; the selection stays.
    t.source.rows.push_back(sessionRow("f", day, {}, {}));
    // f is source row 5 and sorts first in descending order; the selection stays on source row 1.
    t.table.reloadData();
    QCOMPARE(shown(), (QStringList{"f", "e", "d", "c", "b", "a2"}));
    QCOMPARE(t.table.selectedRowIndexes(), IndexSet{1});

    // Searched away, the selected record is no longer selected; selecting a hidden record clears
    // the search and keeps the order.
    RowQuery search = byName;
    search.text = "e";
    // Among e, d, c, b, a2 and f only e contains the letter e, so one row shows and the selection
    // on d is dropped.
    t.table.setQuery(search);
    QCOMPARE(shown(), (QStringList{"e"}));
    QVERIFY(t.table.selectedRowIndexes().empty());
    // Source row 2 holds c, which the search hides.
    t.table.selectRowIndexes({2}, false);
    QCOMPARE(t.table.query().text, std::string());
    QCOMPARE(t.table.query().sortKey, std::string("projectName"));
    QCOMPARE(shown().size(), qsizetype{6});
    QCOMPARE(t.table.selectedRowIndexes(), IndexSet{2});
    QCOMPARE(t.view.selectionModel()->selectedRows().value(0).data().toString(), QString("c"));

    // A shorter list: the rows are picked anew and the selection dropped, as without a query.
    t.source.rows.erase(t.source.rows.begin());
    // Erasing source row 0 shifts every later record down one index, so index 1 would now be c;
    // the adapter drops the selection rather than move it onto another record.
    t.table.reloadData();
    QCOMPARE(shown(), (QStringList{"f", "d", "c", "b", "a2"}));
    QVERIFY(t.table.selectedRowIndexes().empty());

    // Back to the list's own order.
    t.table.setQuery({});
    // With an empty query rows follow source order, so view row n is source row n, as the
    // sourceRow check shows.
    QCOMPARE(shown(), (QStringList{"d", "c", "b", "a2", "f"}));
    QCOMPARE(t.adapter().sourceRow(4), 4);
}

// By the row names, format 0 puts the month first and format 1 the day first; the end row uses
// format 1 yet shows only a time with a day offset.
void TableAdapterTest::cellsShowByKind_data() {
    QTest::addColumn<int>("dateFormat");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("shown");
    QTest::newRow("day, month first") << 0 << "sessionDate"
                                      << "12/11/2026";
    QTest::newRow("day, day first") << 1 << "sessionDate"
                                    << "11/12/2026";
    QTest::newRow("start on the session's day") << 0 << "startTime"
                                                << "09:05:07";
    QTest::newRow("end on the next day") << 1 << "endTime"
                                         << "01:00:00 +1 day";
    QTest::newRow("absent text") << 0 << "txtNotes"
                                 << "";
    QTest::newRow("clock button without a cell") << 0 << "startClock"
                                                 << "";
}

// The row's txtNotes key is erased so the text column is truly absent, and startClock has no
// installed cell; both must show an empty string.
void TableAdapterTest::cellsShowByKind() {
    QFETCH(int, dateFormat);
    QFETCH(QString, column);
    QFETCH(QString, shown);
    SessionTable t;
    Row row = sessionRow("P", localMoment(11, 0, 0, 0), localMoment(11, 9, 5, 7),
                         localMoment(12, 1, 0, 0));
    row.erase("txtNotes");
    t.source.rows.push_back(row);
    t.table.reloadData();
    // The format is set after the reload, so the displayed text takes the format at the time
    // data() is asked.
    t.adapter().setDateFormat(dateFormat);
    QCOMPARE(t.cell(0, column.toUtf8().constData()).data(Qt::DisplayRole).toString(), shown);
}

// shown is the DisplayRole text, spoken the AccessibleTextRole text; the two differ only where the
// end's day relative to its start needs words.
void TableAdapterTest::endStampsSayTheirDay_data() {
    QTest::addColumn<Date>("end");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("same day") << localMoment(11, 17, 0, 0) << "17:00:00"
                              << "17:00:00";
    QTest::newRow("past midnight") << localMoment(12, 1, 30, 0) << "01:30:00 +1 day"
                                   << "01:30:00, the next day";
    QTest::newRow("two days on") << localMoment(13, 9, 0, 0) << "13/12/2026 09:00:00"
                                 << "13/12/2026 09:00:00";
    QTest::newRow("before the start") << localMoment(11, 8, 0, 0) << "08:00:00 (before start)"
                                      << "08:00:00, before the start";
}

// An end is shown beside its start, so that a session crossing midnight, or a mistyped end, is
// seen in the row.
void TableAdapterTest::endStampsSayTheirDay() {
    QFETCH(Date, end);
    QFETCH(QString, shown);
    QFETCH(QString, spoken);
    SessionTable t;
    // The session's date is the day before its start: the end follows the start, not the date.
    t.source.rows.push_back(
        sessionRow("P", localMoment(10, 0, 0, 0), localMoment(11, 9, 0, 0), end));
    // Start is 09:00 on day 11, so an end at 17:00 on day 11 is the same day, 01:30 on day 12 the
    // next day, 09:00 on day 13 two days on, and 08:00 on day 11 before the start.
    t.table.reloadData();
    // Day-first format, so the two-days-on end reads 13/12/2026.
    t.adapter().setDateFormat(1);
    QCOMPARE(t.cell(0, "endTime").data(Qt::DisplayRole).toString(), shown);
    QCOMPARE(t.cell(0, "endTime").data(Qt::AccessibleTextRole).toString(), spoken);
}

// Three writes succeed and two are refused; the final size of three proves the refused ones logged
// nothing.
void TableAdapterTest::editsReachTheDataSource() {
    FakeSource source;
    source.rows.push_back({{"invoiceRate", Value::number(25.0)},
                           {"StotalDue", Value::text("1.00")},
                           {"invoiceDate", Value::date(localMoment(11, 0, 0, 0))}});
    QTableView view;
    QtTableView table(&view, columns::invoices(), source);
    table.reloadData();
    TableAdapter& model = *table.adapter();
    auto at = [&](const char* id) {
        return model.index(0, columns::indexOf(columns::invoices(), id));
    };

    // The display shows two decimals while EditRole hands the editor the plain number.
    QCOMPARE(at("invoiceRate").data().toString(), QString("25.00"));
    QCOMPARE(at("invoiceRate").data(Qt::EditRole).toDouble(), 25.0);
    QVERIFY(model.setData(at("invoiceRate"), 40.5, Qt::EditRole));
    // The row has no clientName key, but the fake stores any write to an existing row.
    QVERIFY(model.setData(at("clientName"), QString("Acme Ltd"), Qt::EditRole));
    // A QDate becomes a date Value at local midnight of that day, as the last comparison checks.
    QVERIFY(model.setData(at("invoiceDate"), QDate(2027, 1, 31), Qt::EditRole));
    // Computed mirrors are shown, never edited; an unreadable amount writes nothing.
    QVERIFY(!(model.flags(at("StotalDue")) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(at("StotalDue"), QString("9"), Qt::EditRole));
    QVERIFY(!model.setData(at("invoiceRate"), QString("lots"), Qt::EditRole));

    QCOMPARE(source.writes.size(), std::size_t{3});
    QCOMPARE(std::get<0>(source.writes[0]), std::string("invoiceRate"));
    QVERIFY(std::get<1>(source.writes[0]) == Value::number(40.5));
    QVERIFY(std::get<1>(source.writes[1]) == Value::text("Acme Ltd"));
    QVERIFY(std::get<1>(source.writes[2]) ==
            Value::date(dateFromLocalParts({2027, 1, 31, 0, 0, 0})));
}

// Each row gives the default locale, the column, the typed text, the expected writes as key=value,
// and a word the refusal must contain, empty when the text is accepted.
void TableAdapterTest::typedValuesAreReadOrRefused_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    // What the data source receives, key by key, or nothing and the refusal's words.
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QString>("refusalHas");
    // Formats a local moment as a whole number, the same way typedValuesAreReadOrRefused formats
    // date writes, so the two lists compare as strings.
    const auto stamp = [](int day, int hour, int minute, int second = 0) {
        return QString::number(localMoment(day, hour, minute, second), 'f', 0);
    };
    QTest::newRow("de_DE rate 12,50") << "de_DE"
                                      << "invoiceRate"
                                      << "12,50" << QStringList{"invoiceRate=12.5"} << "";
    // 12,50 also reads as 12.5 under en_US.
    QTest::newRow("en_US rate 12,50") << "en_US"
                                      << "invoiceRate"
                                      << "12,50" << QStringList{"invoiceRate=12.5"} << "";
    QTest::newRow("de_DE grouped deposit")
        << "de_DE"
        << "invoiceDeposit"
        << "1.234,56" << QStringList{"invoiceDeposit=1234.56"} << "";
    // Under en_US 1,234 is refused with words containing "could mean", not read as a thousand or
    // as a decimal.
    QTest::newRow("en_US ambiguous materials") << "en_US"
                                               << "materialsTotal"
                                               << "1,234" << QStringList{} << "could mean";
    QTest::newRow("C exponent") << "C"
                                << "invoiceRate"
                                << "1e12" << QStringList{} << "exponent";
    QTest::newRow("start keeps its day")
        << "en_US"
        << "startTime"
        << "10:45:00" << QStringList{"startTime=" + stamp(11, 10, 45)} << "";
    // The start is 09:00 on day 11, so 1.30 is read as 01:30 on day 12, after the start.
    QTest::newRow("end past midnight")
        << "en_US"
        << "endTime"
        << "1.30" << QStringList{"endTime=" + stamp(12, 1, 30)} << "";
    // 18:00 falls after the 17:00 end, so two writes come, start then end, with the end moved to
    // 17:00 on day 12.
    QTest::newRow("start past the end moves the end")
        << "en_US"
        << "startTime"
        << "18:00" << QStringList{"startTime=" + stamp(11, 18, 0), "endTime=" + stamp(12, 17, 0)}
        << "";
    QTest::newRow("a time that is not one") << "en_US"
                                            << "endTime"
                                            << "9:5" << QStringList{} << "two digits";
}

// Typed text goes through the readers with the default locale: what is read is written, what is
// refused writes nothing and says why.
void TableAdapterTest::typedValuesAreReadOrRefused() {
    QFETCH(QString, locale);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QStringList, writes);
    QFETCH(QString, refusalHas);
    const QLocale previous;
    // previous holds the default locale from before this change; it is restored right after
    // setData, before the remaining checks.
    QLocale::setDefault(QLocale(locale));
    FakeSource source;
    Row row = sessionRow("P", localMoment(11, 0, 0, 0), localMoment(11, 9, 0, 0),
                         localMoment(11, 17, 0, 0));
    row["invoiceRate"] = Value::number(25.0);
    row["invoiceDeposit"] = Value::number(0.0);
    row["materialsTotal"] = Value::number(0.0);
    source.rows.push_back(row);
    // A column whose name ends in Time uses the session columns, any other the invoice columns;
    // the one row carries both sets of keys.
    const bool session = column.endsWith("Time");
    const ColumnList& columns = session ? columns::sessions() : columns::invoices();
    QTableView view;
    QtTableView table(&view, columns, source);
    table.reloadData();
    const QModelIndex cell =
        table.adapter()->index(0, columns::indexOf(columns, column.toStdString()));

    // refusalFor only judges the text; the following check proves it wrote nothing.
    QCOMPARE(table.adapter()->refusalFor(cell, typed).isEmpty(), refusalHas.isEmpty());
    QCOMPARE(source.writes.size(), std::size_t{0});
    const bool stored = table.adapter()->setData(cell, typed, Qt::EditRole);
    QLocale::setDefault(previous);
    QCOMPARE(stored, refusalHas.isEmpty());
    QVERIFY2(table.adapter()->lastRefusal().contains(refusalHas),
             qPrintable(table.adapter()->lastRefusal()));
    QStringList written;
    // Date values are written as whole numbers to match the stamp lambda; every other value as its
    // number.
    for (const auto& [key, value, r] : source.writes)
        written << QString::fromStdString(key) + "=" +
                       (value.isDate() ? QString::number(value.asDate(), 'f', 0)
                                       : QString::number(value.asNumber()));
    QCOMPARE(written, writes);
}

// F2 opens a QDateEdit on the date cell, shown day first because of format 1; Return commits the
// changed date as local midnight of the 24th.
void TableAdapterTest::dateCellsEditWithADateEditor() {
    SessionTable t;
    t.source.rows.push_back(sessionRow("P", localMoment(11, 0, 0, 0), {}, {}));
    t.table.reloadData();
    t.adapter().setDateFormat(1);
    // The delegate is parented to the view, which owns and deletes it.
    t.view.setItemDelegate(new CellEditorDelegate(appClockNow, &t.view));
    t.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.view));
    t.view.setFocus();
    t.view.setCurrentIndex(t.cell(0, "sessionDate"));
    QTest::keyClick(&t.view, Qt::Key_F2);
    auto* editor = t.view.viewport()->findChild<QDateEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->displayFormat(), QString("dd/MM/yyyy"));
    QCOMPARE(editor->date(), QDate(2026, 12, 11));
    editor->setDate(QDate(2026, 12, 24));
    QTest::keyClick(editor, Qt::Key_Return);
    // QTRY is used in case the commit reaches the source after the key event returns.
    QTRY_COMPARE(t.source.writes.size(), std::size_t{1});
    QVERIFY(std::get<1>(t.source.writes[0]) ==
            Value::date(dateFromLocalParts({2026, 12, 24, 0, 0, 0})));
}

// Opening an editor and leaving it, by focus or by a tab change, writes nothing: an empty stamp
// stays empty, an absent text stays absent. Enter on an empty stamp stores what the editor shows,
// the application clock's moment.
void TableAdapterTest::untouchedEditorsWriteNothing() {
    // clientName is erased so that leaving its editor must keep the text absent, not write an
    // empty one; startTime is absent too.
    SessionTable t;
    t.source.rows.push_back(sessionRow("P", localMoment(11, 0, 0, 0), {}, {}));
    t.source.rows[0].erase("clientName");
    t.table.reloadData();
    auto* editors = new CellEditorDelegate(appClockNow, &t.view);
    t.view.setItemDelegate(editors);
    t.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.view));

    // processEvents lets the opened editor take focus, so the returned focus widget is the editor
    // itself.
    const auto open = [&](const char* key) {
        t.view.setFocus();
        t.view.setCurrentIndex(t.cell(0, key));
        QTest::keyClick(&t.view, Qt::Key_F2);
        QApplication::processEvents();
        return QApplication::focusWidget();
    };
    auto* stamp = qobject_cast<QLineEdit*>(open("startTime"));
    QVERIFY(stamp);
    // An empty stamp opens with the application clock's time, not a blank field.
    QCOMPARE(stamp->text(), QString("09:30:15"));
    QCOMPARE(stamp->accessibleName(), QString("Start"));
    // Moving focus back to the view closes the stamp editor; the wait checks it is gone or hidden,
    // and no write may follow.
    t.view.setFocus();  // focus leaves the editor
    QTRY_VERIFY(!t.view.viewport()->findChild<QLineEdit*>() ||
                !t.view.viewport()->findChild<QLineEdit*>()->isVisible());
    QVERIFY(open("clientName"));
    editors->commitOpenEditor();  // as a tab change does
    QVERIFY(open("projectName"));
    editors->commitOpenEditor();
    QCoreApplication::processEvents();
    // Neither the closed stamp nor the two committed but unchanged text editors may have written.
    QCOMPARE(t.source.writes.size(), std::size_t{0});

    stamp = qobject_cast<QLineEdit*>(open("startTime"));
    QVERIFY(stamp);
    QTest::keyClick(stamp, Qt::Key_Return);
    QTRY_COMPARE(t.source.writes.size(), std::size_t{1});
    QCOMPARE(std::get<0>(t.source.writes[0]), std::string("startTime"));
    QVERIFY(std::get<1>(t.source.writes[0]) == Value::date(localMoment(11, 9, 30, 15)));
}

void TableAdapterTest::tableBehindAnotherTabAsksNothing() {
    SessionTable t;
    bool front = false;
    t.table.setFrontCheck([&] { return front; });
    // Day 0 and no stamps: the contents do not matter, only the number of rows.
    for (int i = 0; i < 4; ++i) t.source.rows.push_back(sessionRow("P", 0, {}, {}));
    t.table.reloadData();
    t.table.selectRowIndexes({3}, false);
    // With the front check false the reload asks the source nothing, yet the selection of row 3 is
    // held and the cells read as invalid without any cell request.
    QCOMPARE(t.source.countQueries, 0);
    QVERIFY(t.table.waitingForFront());
    QCOMPARE(t.table.selectedRowIndexes(), IndexSet{3});
    QVERIFY(!t.adapter().index(0, 0).data().isValid());
    QCOMPARE(t.source.cellQueries, 0);

    front = true;
    // Coming to the front makes the one delayed count request and applies the held selection of
    // row 3.
    t.table.becameFront();
    QCOMPARE(t.source.countQueries, 1);
    QCOMPARE(t.adapter().rowCount(), 4);
    QCOMPARE(t.table.selectedRowIndexes(), IndexSet{3});
    QCOMPARE(t.table.selectedRow(), 3);

    // Rows removed while the tab was behind: the old selection would point at other records.
    front = false;
    t.source.rows.pop_back();
    // The shrink from 4 to 3 rows happens while behind, so on becameFront the held selection is
    // dropped rather than left on another record.
    t.table.reloadData();
    front = true;
    t.table.becameFront();
    QCOMPARE(t.adapter().rowCount(), 3);
    QVERIFY(t.table.selectedRowIndexes().empty());
}

void TableAdapterTest::equalCellChangesNothing() {
    SessionTable t;
    t.source.rows.push_back(sessionRow("P", 0, {}, {}));
    t.table.reloadData();
    // The first install must announce one change; QTRY allows that announcement to arrive later.
    QSignalSpy changed(&t.adapter(), &QAbstractItemModel::dataChanged);
    t.table.setDataCell("textNotes", notesCell());
    QTRY_COMPARE(changed.size(), 1);
    t.table.setDataCell("textNotes", notesCell());  // an equal cell, a new object
    // Two passes of the event loop give any queued announcement of the equal cell time to arrive
    // before the count is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(t.table.dataCell("textNotes")->title, std::string("Notes"));
}

// A paint asks for cells, which re-installs the cells; a change announced then would paint again,
// for ever. Once the first cell is in place, a paint must announce nothing.
void TableAdapterTest::reinstallingCellsOnEveryRequestDoesNotRepaintForever() {
    SessionTable t;
    for (int i = 0; i < 5; ++i) t.source.rows.push_back(sessionRow("P", 0, {}, {}));
    // Every cell request reinstalls the notes cell, as a controller that re-installs button cells
    // would.
    t.source.onCellRequest = [&] { t.table.setDataCell("textNotes", notesCell()); };
    t.table.reloadData();
    t.view.resize(700, 240);
    t.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.view));
    // Waits until the first installed cell is shown; from then on each paint reinstalls an equal
    // cell.
    QTRY_COMPARE(t.cell(0, "textNotes").data().toString(), QString("Notes"));
    QCoreApplication::processEvents();

    // The spy is made only now, so the first install's announcement is not counted.
    QSignalSpy changed(&t.adapter(), &QAbstractItemModel::dataChanged);
    for (int round = 0; round < 3; ++round) {
        const int asked = t.source.cellQueries;
        t.view.viewport()->repaint();
        // Each repaint must really ask the source for cells, or the check below would prove
        // nothing.
        QVERIFY(t.source.cellQueries > asked);
        QCoreApplication::processEvents();
    }
    QCOMPARE(changed.size(), 0);
}

// The slot records the selected row at the moment pressed arrives, proving the click selects row 2
// before the action is sent.
void TableAdapterTest::clickOnButtonCellSelectsRowThenSendsAction() {
    SessionTable t;
    for (int i = 0; i < 3; ++i) t.source.rows.push_back(sessionRow("P", 0, {}, {}));
    t.table.reloadData();
    t.table.setDataCell("textNotes", notesCell());
    // Parented to the view, which deletes it; it is installed only on the notes button column.
    auto* delegate = new ButtonDelegate(&t.view);
    t.view.setItemDelegateForColumn(columns::indexOf(columns::sessions(), "textNotes"), delegate);
    int selectedWhenSent = -1;
    QString sent;
    QObject::connect(delegate, &ButtonDelegate::pressed, [&](const QString& action) {
        sent = action;
        selectedWhenSent = t.table.selectedRow();
    });
    t.view.resize(900, 240);
    t.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.view));

    const QModelIndex button = t.cell(2, "textNotes");
    QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.view.visualRect(button).center());
    QCOMPARE(sent, QString("raiseNotesWindow:"));
    QCOMPARE(selectedWhenSent, 2);

    // A column without an installed cell sends nothing.
    sent.clear();
    // startClock has neither an installed cell nor a ButtonDelegate, so a click there must leave
    // sent empty.
    const QModelIndex clock = t.cell(1, "startClock");
    QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.view.visualRect(clock).center());
    QVERIFY(sent.isEmpty());
}

// Each of the three keys must press a focused button cell.
void TableAdapterTest::keyboardPressesFocusedButtonCell_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("enter") << int(Qt::Key_Enter);
}

void TableAdapterTest::keyboardPressesFocusedButtonCell() {
    QFETCH(int, key);
    SessionTable t;
    for (int i = 0; i < 2; ++i) t.source.rows.push_back(sessionRow("P", 0, {}, {}));
    t.table.reloadData();
    t.table.setDataCell("textNotes", notesCell());
    auto* delegate = new ButtonDelegate(&t.view);
    t.view.setItemDelegateForColumn(columns::indexOf(columns::sessions(), "textNotes"), delegate);
    QSignalSpy pressed(delegate, &ButtonDelegate::pressed);
    t.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.view));
    t.view.setFocus();
    // The current cell is txtNotes, a text column with no button, so the key must send nothing.
    t.view.setCurrentIndex(t.cell(1, "txtNotes"));
    QTest::keyClick(&t.view, Qt::Key(key));
    QCOMPARE(pressed.size(), 0);  // not a button cell
    t.view.setCurrentIndex(t.cell(1, "textNotes"));
    QTest::keyClick(&t.view, Qt::Key(key));
    QCOMPARE(pressed.size(), 1);
    // The press carries the row as its second argument: row 1, which also becomes the selected
    // row.
    QCOMPARE(pressed.at(0).at(1).toInt(), 1);
    QCOMPARE(t.table.selectedRow(), 1);
}

// The installed cell's title is what assistive technology reads for the cell; header section 0
// reads its own title.
void TableAdapterTest::buttonCellReadsItsTitleToAssistiveTechnology() {
    SessionTable t;
    t.source.rows.push_back(sessionRow("P", 0, {}, {}));
    t.table.reloadData();
    t.table.setDataCell("textNotes", notesCell());
    QCOMPARE(t.cell(0, "textNotes").data(Qt::AccessibleTextRole).toString(), QString("Notes"));
    QCOMPARE(t.adapter().headerData(0, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
             QString("Project"));
}

// QTEST_MAIN builds a full application here, since the tests show widgets.
QTEST_MAIN(TableAdapterTest)
#include "table_adapter_test.moc"
