#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controller/row_query.h"
#include "desktop/table_columns.h"
#include "desktop/table_data_source.h"
#include "platform/platform.h"

namespace billable {

// A thin model over the data source, one per table. The row count is asked for once per reload
// and cached: Qt calls rowCount() on every paint, and asking the data source saves every file.
class TableAdapter : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        CellKindRole = Qt::UserRole + 1,  // the column's CellKind, as an int
        ButtonActionRole,                 // the action of the column's button cell, if any
        ClockStateRole,  // the row's ClockState as an int, in a column that shows it
    };

    // `table` is what the data source is told is asking. `isFront` says whether the table's tab
    // is in front: the data source answers from that tab's list only, so a table behind another
    // tab asks nothing.
    TableAdapter(ColumnList columns, TableDataSource& source, TableView& table,
                 QObject* parent = nullptr);

    void setFrontCheck(std::function<bool()> isFront) { isFront_ = std::move(isFront); }
    bool isFront() const { return !isFront_ || isFront_(); }

    // The rows a search and a period pick from the table's list, in the order a column gives
    // (the list's own rows, by number). A table without one only orders its rows, by the values
    // its cells show.
    struct RowSource {
        std::function<std::vector<std::uint32_t>(const RowQuery&)> rows;
        // Whether `rows` orders by the column itself; other columns are ordered here.
        std::function<bool(std::string_view)> ordersBy;
        // Moves whenever the list or one of its records changes: unchanged, a reload (a tab
        // coming to the front) keeps the rows it picked.
        std::function<std::uint64_t()> version;
    };
    void setRowSource(RowSource source) { rowSource_ = std::move(source); }
    bool filters() const { return static_cast<bool>(rowSource_.rows); }

    // Shows the rows `query` picks, in its order; the selection and the current cell stay on
    // their records. Asks nothing of a table behind another tab: it is applied at the next
    // reload.
    void setQuery(RowQuery query);
    const RowQuery& query() const { return query_; }

    // Asks the data source for the row count and shows the rows anew. Rows added at the end are
    // inserted (selection kept), a shorter list resets the model (selection dropped), the same
    // count refreshes every cell. Under a query the rows are picked and ordered again, and the
    // selection stays on its records unless the list became shorter.
    void reload();
    // The rows shown, and the rows of the list.
    int cachedRowCount() const { return rowCount_; }
    int sourceRowCount() const { return sourceCount_; }
    // The list's row shown in `viewRow`, and the other way round (-1 for a row not shown).
    int sourceRow(int viewRow) const;
    int viewRow(int sourceRow) const;

    void setDateFormat(int setting);
    int dateFormat() const { return dateFormat_; }

    // The button cell drawn in every row of a column. Installing a cell equal to the one in place
    // changes nothing and repaints nothing.
    void setDataCell(const std::string& identifier, ButtonCellPtr cell);
    ButtonCellPtr dataCell(const std::string& identifier) const;

    const ColumnList& columnInfo() const { return columns_; }

    // The cells that change as time passes (durations and clock states) of rows `first` to `last`
    // are shown anew; nothing else is asked for.
    void refreshLiveCells(int first, int last);
    // An edited cell takes a date (QDate), an amount as typed (QString, read with the default
    // QLocale's separators) or as a number, a time of day as typed (QString) or as a QTime, which
    // goes on the session's day, or a text. Why the last setData refused its value, in words a
    // person reads; empty when it did not.
    const QString& lastRefusal() const { return lastRefusal_; }
    // Why `value` would be refused in `index`, storing nothing; empty when it would be stored.
    QString refusalFor(const QModelIndex& index, const QVariant& value) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool askable(const QModelIndex& index) const;
    Value cellValue(int row, const ColumnInfo& column) const;
    QVariant displayValue(const QModelIndex& index, const ColumnInfo& column, bool spoken) const;
    // Whether `text` in `column` is one its warning ink is for.
    static bool warns(const ColumnInfo& column, const QString& text);
    bool showsNegative(const QModelIndex& index, const ColumnInfo& column) const;
    using Writes = std::vector<std::pair<std::string, Value>>;
    // What storing `value` in the cell writes, in order; false with the reason (if there is one a
    // person should read) when it is refused.
    bool writesFor(const QModelIndex& index, const ColumnInfo& column, const QVariant& value,
                   Writes& writes, QString& reason) const;
    QVariant editValue(const QModelIndex& index, const ColumnInfo& column) const;
    QString buttonTitle(const ColumnInfo& column) const;
    // The row's clock state ("Running, 1:05:12"), and the state itself in `state`.
    QString clockStateText(int row, int* state = nullptr) const;
    void repaintColumnLater(int column);
    // Picks and orders the rows of the query anew, for a list of `sourceCount` rows.
    void pickRows(int sourceCount);
    // Whether the rows picked are still those the query picks from a list of `sourceCount` rows.
    bool pickedStill(int sourceCount) const;
    void orderByCells(std::vector<std::uint32_t>& rows) const;
    // Picks the rows anew as a change of layout: persistent indexes (the selection, the current
    // cell) follow their records.
    void repickKeepingRecords(int sourceCount);

    ColumnList columns_;
    TableDataSource& source_;
    TableView& table_;
    std::function<bool()> isFront_;
    int rowCount_ = 0;
    int sourceCount_ = 0;
    RowSource rowSource_;
    RowQuery query_;
    // Under a query: the list's rows shown, in order, and for each row of the list its place
    // (-1: not shown). Empty when every row shows in the list's order.
    std::vector<std::uint32_t> shown_;
    std::vector<std::int32_t> placeOf_;
    // The query the rows were picked for (active: shown_ and placeOf_ hold them), and the
    // list's version then.
    RowQuery pickedQuery_;
    std::uint64_t pickedVersion_ = 0;
    bool picked() const { return pickedQuery_.active(); }
    int dateFormat_ = 0;
    std::map<std::string, ButtonCellPtr, std::less<>> cells_;
    QString lastRefusal_;
};

}  // namespace billable
