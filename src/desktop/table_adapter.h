#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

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

    // Asks the data source for the row count and shows the rows anew. Rows added at the end are
    // inserted (selection kept), a shorter list resets the model (selection dropped), the same
    // count refreshes every cell.
    void reload();
    int cachedRowCount() const { return rowCount_; }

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

    ColumnList columns_;
    TableDataSource& source_;
    TableView& table_;
    std::function<bool()> isFront_;
    int rowCount_ = 0;
    int dateFormat_ = 0;
    std::map<std::string, ButtonCellPtr, std::less<>> cells_;
    QString lastRefusal_;
};

}  // namespace billable
