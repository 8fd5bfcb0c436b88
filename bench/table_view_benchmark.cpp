// What a keystroke in the search field and a click on a column header cost the window, measured
// on the real table: the all-sessions QTableView (offscreen, shown) over its TableAdapter and N
// stored sessions, with a row selected that must stay on its record.
//
//   BM_FilterTable/N/K   a search applied as the field applies it after a keystroke ("acme" /0,
//                        "2025-03" /1): the rows picked, the view told of the new layout, the
//                        selection moved to where its record now is.
//   BM_SortTable/N       a click on the Date header: the rows ordered oldest first and newest
//                        first, by turns.
//   BM_PaintTable/N/D    one paint of the rows on screen, as a tab switch or a scroll paints
//                        them, with the toolkit's own cell delegate (/0) or the application's
//                        (/1), which keeps the laid-out texts of the cells it painted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

#include "bench_support.h"
#include "controller/row_query.h"
#include "desktop/cell_editor_delegate.h"
#include "desktop/column_widths.h"
#include "desktop/qt_views.h"
#include "desktop/table_columns.h"
#include "support/headless/headless_views.h"

namespace billable::bench {
namespace {

// The stored sessions as the table's data source: what a cell shows is the record's value.
class SessionSource : public TableDataSource {
public:
    explicit SessionSource(const SessionList& sessions) : sessions_(sessions) {}
    int numberOfRowsInTableView(TableView&) override { return static_cast<int>(sessions_.size()); }
    Value objectValueForTableColumn(TableView&, const TableColumn& column, int row) override {
        if (row < 0 || static_cast<std::size_t>(row) >= sessions_.size()) return {};
        return sessions_[static_cast<std::size_t>(row)]->valueForKey(column.identifier);
    }
    void setObjectValueForTableColumn(TableView&, const Value&, const TableColumn&, int) override {}

private:
    const SessionList& sessions_;
};

struct TableUnderTest {
    explicit TableUnderTest(std::size_t sessions)
        : data(makeDataSet(environment.context(), sessions)),
          source(data.sessions),
          table(&view, columns::allSessions(), source) {
        table.adapter()->setRowSource({[this](const RowQuery& query) {
                                           return shownSessionRows(data.sessions, query, kBenchNow);
                                       },
                                       sortsSessionsBy,
                                       {}});
        view.resize(1000, 700);
        view.show();
        table.reloadData();
        table.selectRowIndexes({static_cast<int>(sessions / 2)}, false);
    }

    BufferedLog log;
    RecordEnvironment environment{log};
    DataSet data;
    SessionSource source;
    QTableView view;
    QtTableView table;
};

void BM_FilterTable(benchmark::State& state) {
    TableUnderTest t(static_cast<std::size_t>(state.range(0)));
    RowQuery search;
    search.text = state.range(1) == 0 ? "acme" : "2025-03";
    search.sortKey = "sessionDate";
    search.descending = true;
    RowQuery everything;
    everything.sortKey = "sessionDate";
    everything.descending = true;
    for (auto _ : state) {
        t.table.setQuery(search);
        state.PauseTiming();
        t.table.setQuery(everything);
        state.ResumeTiming();
    }
    t.table.setQuery(search);
    state.counters["rows_shown"] = t.table.adapter()->cachedRowCount();
}

BENCHMARK(BM_FilterTable)
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SortTable(benchmark::State& state) {
    TableUnderTest t(static_cast<std::size_t>(state.range(0)));
    RowQuery oldest;
    oldest.sortKey = "sessionDate";
    RowQuery newest = oldest;
    newest.descending = true;
    bool up = true;
    for (auto _ : state) {
        t.table.setQuery(up ? oldest : newest);
        up = !up;
    }
}

BENCHMARK(BM_SortTable)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintTable(benchmark::State& state) {
    TableUnderTest t(static_cast<std::size_t>(state.range(0)));
    if (state.range(1) == 0)
        t.view.setItemDelegate(new QStyledItemDelegate(&t.view));
    else
        t.view.setItemDelegate(
            new CellEditorDelegate([] { return QDateTime::currentDateTime(); }, &t.view));
    // The window's widths: every kind of value shows without eliding, only long names and notes
    // are cut.
    const ColumnList& columns = columns::allSessions();
    for (std::size_t i = 0; i < columns.size(); ++i)
        t.view.horizontalHeader()->resizeSection(static_cast<int>(i),
                                                 fittingColumnWidth(columns[i], t.view));
    t.view.resize(1300, 700);
    QWidget* viewport = t.view.viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        viewport->render(&painter);
    }
    state.counters["rows_painted"] = t.view.rowAt(viewport->height() - 1) - t.view.rowAt(0) + 1;
}

BENCHMARK(BM_PaintTable)
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace billable::bench

int main(int argc, char** argv) {
    int qtArgc = 3;
    char name[] = "billable_table_bench", option[] = "-platform", platform[] = "offscreen";
    char* qtArgv[] = {name, option, platform, nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
