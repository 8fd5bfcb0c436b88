#include "desktop/table_adapter.h"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>

#include "controller/session_clock_state.h"
#include "desktop/cell_format.h"
#include "model/money.h"

namespace billable {

namespace {

bool sameCell(const ButtonCellPtr& a, const ButtonCellPtr& b) {
    return a == b || (a && b && *a == *b);
}

QString plainText(const Value& v, int dateFormat) {
    switch (v.kind()) {
        case Value::Kind::None:
            return {};
        case Value::Kind::Text:
            return QString::fromStdString(v.asText());
        case Value::Kind::Date:
            return cellformat::dateText(v.asDate(), dateFormat);
        case Value::Kind::Number:
            return cellformat::moneyText(v.asNumber());
        case Value::Kind::Button:
            return v.asButton() ? QString::fromStdString(v.asButton()->title) : QString();
    }
    return {};
}

// Seconds a computed cell answers; nothing for anything but a finite number.
std::optional<std::int64_t> secondsIn(const Value& v) {
    if (!v.isNumber() || !std::isfinite(v.asNumber())) return std::nullopt;
    return static_cast<std::int64_t>(std::clamp(v.asNumber(), -4.0e12, 4.0e12));
}

}  // namespace

TableAdapter::TableAdapter(ColumnList columns, TableDataSource& source, TableView& table,
                           QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), source_(source), table_(table) {}

void TableAdapter::reload() {
    const int count = std::max(0, source_.numberOfRowsInTableView(table_));
    if (count == rowCount_) {
        if (count > 0) emit dataChanged(index(0, 0), index(count - 1, columnCount() - 1));
    } else if (count > rowCount_) {
        const int old = rowCount_;
        beginInsertRows({}, old, count - 1);
        rowCount_ = count;
        endInsertRows();
        if (old > 0) emit dataChanged(index(0, 0), index(old - 1, columnCount() - 1));
    } else {
        beginResetModel();
        rowCount_ = count;
        endResetModel();
    }
}

void TableAdapter::setDateFormat(int setting) {
    if (setting == dateFormat_) return;
    dateFormat_ = setting;
    if (rowCount_ > 0) emit dataChanged(index(0, 0), index(rowCount_ - 1, columnCount() - 1));
}

void TableAdapter::setDataCell(const std::string& identifier, ButtonCellPtr cell) {
    auto it = cells_.find(identifier);
    if (sameCell(it == cells_.end() ? nullptr : it->second, cell)) return;
    cells_[identifier] = std::move(cell);
    if (const int column = columns::indexOf(columns_, identifier); column >= 0)
        repaintColumnLater(column);
}

ButtonCellPtr TableAdapter::dataCell(const std::string& identifier) const {
    auto it = cells_.find(identifier);
    return it == cells_.end() ? nullptr : it->second;
}

// The data source installs cells while it answers a cell request, that is while the table is
// painting: the repaint waits for the event loop instead of running inside the paint.
void TableAdapter::repaintColumnLater(int column) {
    QTimer::singleShot(0, this, [this, column] {
        if (rowCount_ > 0 && column < columnCount())
            emit dataChanged(index(0, column), index(rowCount_ - 1, column));
    });
}

void TableAdapter::refreshLiveCells(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, rowCount_ - 1);
    if (first > last || !isFront()) return;
    // Only computed columns change with time; cells that can be edited are left alone, so an
    // open editor keeps what is being typed.
    int left = -1;
    int right = -1;
    for (int c = 0; c < columnCount(); ++c) {
        const ColumnInfo& column = columns_[static_cast<std::size_t>(c)];
        if (column.kind != CellKind::Duration && !column.showsClockState) continue;
        if (left < 0) left = c;
        right = c;
    }
    if (left >= 0) emit dataChanged(index(first, left), index(last, right));
}

int TableAdapter::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rowCount_;
}

int TableAdapter::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

bool TableAdapter::askable(const QModelIndex& index) const {
    return index.isValid() && index.row() < rowCount_ && index.column() < columnCount() &&
           isFront();
}

Value TableAdapter::cellValue(int row, const ColumnInfo& column) const {
    return source_.objectValueForTableColumn(table_, TableColumn{column.identifier}, row);
}

QString TableAdapter::buttonTitle(const ColumnInfo& column) const {
    const ButtonCellPtr cell = dataCell(column.identifier);
    return cell ? QString::fromStdString(cell->title) : QString();
}

QVariant TableAdapter::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount_ || index.column() >= columnCount()) return {};
    const ColumnInfo& column = columns_[static_cast<std::size_t>(index.column())];
    switch (role) {
        case CellKindRole:
            return static_cast<int>(column.kind);
        case Qt::TextAlignmentRole:
            return column.rightAligned ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case ButtonActionRole: {
            const ButtonCellPtr cell = dataCell(column.identifier);
            return column.kind == CellKind::Button && cell ? QString::fromStdString(cell->action)
                                                           : QVariant();
        }
        case ClockStateRole: {
            if (!column.showsClockState || !askable(index)) return {};
            int state = 0;
            clockStateText(index.row(), &state);
            return state;
        }
        case Qt::DisplayRole:
            return askable(index) ? displayValue(index, column) : QVariant();
        case Qt::AccessibleTextRole:
            if (!askable(index)) return {};
            return column.showsClockState ? clockStateText(index.row())
                                          : displayValue(index, column);
        case Qt::AccessibleDescriptionRole:
            // The state is the cell's name; the button it holds is said after it.
            return column.kind == CellKind::Button && column.showsClockState && askable(index)
                       ? buttonTitle(column)
                       : QVariant();
        case Qt::EditRole:
            return askable(index) ? editValue(index, column) : QVariant();
        default:
            return {};
    }
}

QString TableAdapter::clockStateText(int row, int* state) const {
    const Value stateValue = cellValue(row, ColumnInfo{std::string(kClockStateKey), {}});
    const Value seconds = cellValue(row, ColumnInfo{std::string(kSessionDurationKey), {}});
    const std::optional<std::int64_t> number = secondsIn(stateValue);
    const ClockState clock = number == static_cast<int>(ClockState::Running) ? ClockState::Running
                             : number == static_cast<int>(ClockState::Finished)
                                 ? ClockState::Finished
                                 : ClockState::NotStarted;
    if (state) *state = static_cast<int>(clock);
    return QString::fromStdString(billable::clockStateText(clock, secondsIn(seconds)));
}

QVariant TableAdapter::displayValue(const QModelIndex& index, const ColumnInfo& column) const {
    if (column.kind == CellKind::Button) return buttonTitle(column);
    if (column.kind == CellKind::Clock) return clockStateText(index.row());
    const Value value = cellValue(index.row(), column);
    if (column.kind == CellKind::Duration) {
        const std::optional<std::int64_t> seconds = secondsIn(value);
        return seconds ? QString::fromStdString(clockText(*seconds)) : QString();
    }
    if (column.kind == CellKind::TimeStamp && value.isDate()) {
        OptDate day;
        if (columns::indexOf(columns_, "sessionDate") >= 0)
            day = cellValue(index.row(), ColumnInfo{"sessionDate", {}}).toOptDate();
        return cellformat::stampText(value.asDate(), day, dateFormat_);
    }
    return plainText(value, dateFormat_);
}

QVariant TableAdapter::editValue(const QModelIndex& index, const ColumnInfo& column) const {
    if (column.kind == CellKind::Button || column.kind == CellKind::Duration ||
        column.kind == CellKind::Clock)
        return {};
    const Value value = cellValue(index.row(), column);
    switch (column.kind) {
        case CellKind::Date:
            return value.isDate() ? QVariant(cellformat::toLocalDate(value.asDate()))
                                  : QVariant(QDate());
        case CellKind::TimeStamp:
            return value.isDate() ? QVariant(cellformat::toLocalDateTime(value.asDate()))
                                  : QVariant(QDateTime());
        case CellKind::Money:
            if (value.isNumber()) return value.asNumber();
            return value.isText() ? doubleValue(value.asText()) : 0.0;
        default:
            return plainText(value, dateFormat_);
    }
}

bool TableAdapter::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !askable(index)) return false;
    const ColumnInfo& column = columns_[static_cast<std::size_t>(index.column())];
    if (!column.editable || column.kind == CellKind::Button) return false;
    Value stored;
    switch (column.kind) {
        case CellKind::Date: {
            const QDate day = value.toDate();
            if (!day.isValid()) return false;
            stored = Value::date(cellformat::fromLocalDate(day));
            break;
        }
        case CellKind::TimeStamp: {
            const QDateTime moment = value.toDateTime();
            if (!moment.isValid()) return false;
            stored = Value::date(cellformat::fromLocalDateTime(moment));
            break;
        }
        case CellKind::Money: {
            bool ok = false;
            const double amount = value.toDouble(&ok);
            if (!ok || !std::isfinite(amount)) return false;
            stored = Value::number(amount);
            break;
        }
        default:
            stored = Value::text(value.toString().toStdString());
    }
    source_.setObjectValueForTableColumn(table_, stored, TableColumn{column.identifier},
                                         index.row());
    // Other cells of the row may follow the edit (an invoice recomputes its totals).
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

QVariant TableAdapter::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
        return columns_[static_cast<std::size_t>(section)].title;
    return {};
}

Qt::ItemFlags TableAdapter::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.column() >= columnCount()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const ColumnInfo& column = columns_[static_cast<std::size_t>(index.column())];
    if (column.editable && column.kind != CellKind::Button) f |= Qt::ItemIsEditable;
    return f;
}

}  // namespace billable
