/*
 * Serves a TableDataSource, which answers cells by row and column identifier, as a Qt table model.
 * The adapter keeps its own row count and, when rows are picked, a mapping from view rows to
 * source rows (shown_) with its inverse (placeOf_). pickRows builds that mapping from the row
 * source, sorting locally when the list cannot order by the key. reload runs after the source
 * changes and chooses between dataChanged, row insertion, a reset, or a repick that carries
 * persistent indexes to the same records. Cells are shown, spoken and edited by column kind, and
 * edits are parsed in writesFor before reaching the source as one or more writes.
 */
#include "desktop/table_adapter.h"

#include <QColor>
#include <QLocale>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>

#include "controller/session_clock_state.h"
#include "desktop/cell_format.h"
#include "desktop/language.h"
#include "model/amount_input.h"
#include "model/money.h"
#include "model/time_of_day.h"

namespace billable {

namespace {

// Two cells match when they are the same pointer (both null included) or both are set with equal
// contents.
bool sameCell(const ButtonCellPtr& a, const ButtonCellPtr& b) {
    return a == b || (a && b && *a == *b);
}

// A value's text without column formatting: numbers as money, dates in the chosen format, a button
// by its title.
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
    // Clamped to ±4e12 before the cast, so huge values cannot overflow int64; the cast truncates
    // toward zero, so 7.9 becomes 7.
    return static_cast<std::int64_t>(std::clamp(v.asNumber(), -4.0e12, 4.0e12));
}

// A money text below zero ("-0.00" is not).
bool isNegativeAmount(const QString& text) {
    // Needs a leading minus and some nonzero digit: "-0.01" counts, "-" and "-0.00" do not.
    if (!text.startsWith(QLatin1Char('-'))) return false;
    for (const QChar c : text)
        if (c.isDigit() && c != QLatin1Char('0')) return true;
    return false;
}

// Painted on a negative amount that needs a second look.
const QColor kNegativeInk(0xb4, 0x1e, 0x1e);

}  // namespace

TableAdapter::TableAdapter(ColumnList columns, TableDataSource& source, TableView& table,
                           QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), source_(source), table_(table) {}

void TableAdapter::reload() {
    // A negative count from the source counts as zero.
    const int count = std::max(0, source_.numberOfRowsInTableView(table_));
    if (query_.active() || picked()) {
        // After a shrink the mapping is rebuilt under a reset, dropping persistent indexes rather
        // than moving them onto the wrong records.
        if (count < sourceCount_) {
            // Rows left the list: the rows after them are other records now.
            beginResetModel();
            pickRows(count);
            endResetModel();
            return;
        }
        // The same count, version and query keep the mapping. Otherwise the rows are picked again,
        // with selections following their records. Either way every visible cell is then marked
        // changed.
        if (!pickedStill(count)) repickKeepingRecords(count);
        if (rowCount_ > 0) emit dataChanged(index(0, 0), index(rowCount_ - 1, columnCount() - 1));
        return;
    }
    // Unpicked path: view rows are source rows one to one.
    sourceCount_ = count;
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

void TableAdapter::setQuery(RowQuery query) {
    // Without filters only the text and period are dropped; the sort key and direction stay.
    if (!filters()) {
        query.text.clear();
        query.period = Period::Any;
    }
    query_ = std::move(query);
    // A table not in front repicks later, when reload finds the picked query differs from this
    // one.
    if (isFront()) repickKeepingRecords(sourceCount_);
}

// Holds only if the source count, the row source's version and the query all match what pickRows
// recorded. Without a version function it never holds, so each reload repicks.
bool TableAdapter::pickedStill(int sourceCount) const {
    return picked() && rowSource_.version && sourceCount == sourceCount_ &&
           pickedVersion_ == rowSource_.version() && pickedQuery_ == query_;
}

// Gives -1 outside the view, otherwise the mapped source row, or the same row when nothing is
// picked.
int TableAdapter::sourceRow(int viewRow) const {
    if (viewRow < 0 || viewRow >= rowCount_) return -1;
    return picked() ? static_cast<int>(shown_[static_cast<std::size_t>(viewRow)]) : viewRow;
}

// The inverse of sourceRow: -1 for a record not shown.
int TableAdapter::viewRow(int sourceRow) const {
    if (sourceRow < 0 || sourceRow >= sourceCount_) return -1;
    if (!picked()) return sourceRow < rowCount_ ? sourceRow : -1;
    return static_cast<std::size_t>(sourceRow) < placeOf_.size()
               ? placeOf_[static_cast<std::size_t>(sourceRow)]
               : -1;
}

// Records the count, query and version it is built for, then asks the row source for matching rows
// (or takes every row in order). It sorts locally if needed and fills placeOf_ with each row's
// view place, -1 for the rest.
void TableAdapter::pickRows(int sourceCount) {
    sourceCount_ = sourceCount;
    shown_.clear();
    placeOf_.clear();
    pickedQuery_ = query_;
    pickedVersion_ = rowSource_.version ? rowSource_.version() : 0;
    if (!picked()) {
        rowCount_ = sourceCount;
        return;
    }
    RowQuery picking = query_;
    // Sorting happens here only when a key is set and the row source does not say it orders by
    // that key; the key is then removed from the query the row source gets.
    const bool orderHere =
        !query_.sortKey.empty() && !(rowSource_.ordersBy && rowSource_.ordersBy(query_.sortKey));
    if (orderHere) picking.sortKey.clear();
    std::vector<std::uint32_t> rows;
    if (rowSource_.rows) {
        rows = rowSource_.rows(picking);
        // The rows come from the list the count was asked of; anything past it is not shown.
        std::erase_if(rows, [sourceCount](std::uint32_t row) {
            return row >= static_cast<std::uint32_t>(sourceCount);
        });
    } else {
        rows.resize(static_cast<std::size_t>(sourceCount));
        for (std::uint32_t i = 0; i < rows.size(); ++i) rows[i] = i;
    }
    if (orderHere) orderByCells(rows);
    // With 5 source rows and rows {3,1} picked, placeOf_ becomes {-1,1,-1,0,-1} and the view shows
    // 2 rows.
    placeOf_.assign(static_cast<std::size_t>(sourceCount), -1);
    for (std::size_t i = 0; i < rows.size(); ++i) placeOf_[rows[i]] = static_cast<std::int32_t>(i);
    shown_ = std::move(rows);
    rowCount_ = static_cast<int>(shown_.size());
}

// Columns the list does not order itself (a billing state, a client's city): by what the data
// source answers for each row picked.
void TableAdapter::orderByCells(std::vector<std::uint32_t>& rows) const {
    const int column = columns::indexOf(columns_, query_.sortKey);
    // An unknown key or a button column leaves the order as the row source gave it.
    if (column < 0) return;
    const ColumnInfo& info = columns_[static_cast<std::size_t>(column)];
    if (info.kind == CellKind::Button) return;
    // Values are indexed by source row, and only the picked rows are asked of the source.
    std::vector<Value> values(static_cast<std::size_t>(sourceCount_));
    for (const std::uint32_t row : rows)
        values[row] = source_.objectValueForTableColumn(table_, TableColumn{info.identifier},
                                                        static_cast<int>(row));
    orderRowsByValues(rows, values, query_.descending);
}

// Persistent indexes, such as a view's selection and current cell, are read as source rows before
// the mapping changes and moved to those records' new view rows afterwards. A record no longer
// shown gets an invalid index.
void TableAdapter::repickKeepingRecords(int sourceCount) {
    // Emitted before reading the persistent list so views can record theirs first.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> records;
    records.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) records.push_back(sourceRow(index.row()));
    pickRows(sourceCount);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = viewRow(records[static_cast<std::size_t>(i)]);
        after << (row >= 0 ? createIndex(row, before[i].column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TableAdapter::setDateFormat(int setting) {
    // A change repaints every cell, since dates anywhere may read differently.
    if (setting == dateFormat_) return;
    dateFormat_ = setting;
    if (rowCount_ > 0) emit dataChanged(index(0, 0), index(rowCount_ - 1, columnCount() - 1));
}

void TableAdapter::setDataCell(const std::string& identifier, ButtonCellPtr cell) {
    auto it = cells_.find(identifier);
    // Storing an equal cell again does nothing, so a source that reinstalls its cell on each paint
    // does not set off another repaint.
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
    // Bound to this, so the call is dropped if the adapter is destroyed first; the column is
    // checked again because the columns may change before it fires.
    QTimer::singleShot(0, this, [this, column] {
        if (rowCount_ > 0 && column < columnCount())
            emit dataChanged(index(0, column), index(rowCount_ - 1, column));
    });
}

void TableAdapter::refreshLiveCells(int first, int last) {
    first = std::max(first, 0);
    // On an empty table last becomes -1, so nothing is emitted.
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

// A flat table: a valid parent has no rows.
int TableAdapter::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rowCount_;
}

int TableAdapter::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// The source is asked only for cells in range and only while the table is in front; otherwise
// these roles answer empty.
bool TableAdapter::askable(const QModelIndex& index) const {
    return index.isValid() && index.row() < rowCount_ && index.column() < columnCount() &&
           isFront();
}

// Callers pass view rows; the source is asked for the mapped source row.
Value TableAdapter::cellValue(int row, const ColumnInfo& column) const {
    return source_.objectValueForTableColumn(table_, TableColumn{column.identifier},
                                             sourceRow(row));
}

QString TableAdapter::buttonTitle(const ColumnInfo& column) const {
    const ButtonCellPtr cell = dataCell(column.identifier);
    return cell ? QString::fromStdString(cell->title) : QString();
}

// Kind, alignment and button action are answered without asking the data source. The other roles
// go through askable.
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
            // Gives ClockState's integer, found by clockStateText, whose text is not used here.
            if (!column.showsClockState || !askable(index)) return {};
            int state = 0;
            clockStateText(index.row(), &state);
            return state;
        }
        case Qt::DisplayRole:
            return askable(index) ? displayValue(index, column, false) : QVariant();
        case Qt::AccessibleTextRole:
            if (!askable(index)) return {};
            // A clock-state column speaks its state and time, such as "Running, 1:02:05", whatever
            // its kind.
            return column.showsClockState ? clockStateText(index.row())
                                          : displayValue(index, column, true);
        case Qt::AccessibleDescriptionRole:
            // The state is the cell's name; the button it holds is said after it.
            return column.kind == CellKind::Button && column.showsClockState && askable(index)
                       ? buttonTitle(column)
                       : QVariant();
        case Qt::ForegroundRole:
            // Ink, tooltip and spoken warning share one test, so all three agree.
            return askable(index) && showsNegative(index, column) ? QVariant(kNegativeInk)
                                                                  : QVariant();
        case Qt::ToolTipRole:
            return askable(index) && showsNegative(index, column) ? QVariant(column.negativeMeans)
                                                                  : QVariant();
        case Qt::EditRole:
            return askable(index) ? editValue(index, column) : QVariant();
        default:
            return {};
    }
}

QString TableAdapter::clockStateText(int row, int* state) const {
    // Reads two fixed keys of the row, whatever columns are shown. Any state number other than
    // Running or Finished, or none at all, counts as not started.
    const Value stateValue = cellValue(row, ColumnInfo{std::string(kClockStateKey), {}});
    const Value seconds = cellValue(row, ColumnInfo{std::string(kSessionDurationKey), {}});
    const std::optional<std::int64_t> number = secondsIn(stateValue);
    const ClockState clock = number == static_cast<int>(ClockState::Running) ? ClockState::Running
                             : number == static_cast<int>(ClockState::Finished)
                                 ? ClockState::Finished
                                 : ClockState::NotStarted;
    if (state) *state = static_cast<int>(clock);
    // A missing or non-numeric duration shows as zero seconds.
    const QString soFar = QString::fromStdString(clockText(secondsIn(seconds).value_or(0)));
    switch (clock) {
        case ClockState::Running:
            return tr("Running, %1").arg(soFar);
        case ClockState::Finished:
            return tr("Finished, %1").arg(soFar);
        case ClockState::NotStarted:
            break;
    }
    return tr("Not started");
}

QVariant TableAdapter::displayValue(const QModelIndex& index, const ColumnInfo& column,
                                    bool spoken) const {
    if (column.kind == CellKind::Button) return buttonTitle(column);
    if (column.kind == CellKind::Clock) return clockStateText(index.row());
    const Value value = cellValue(index.row(), column);
    if (column.kind == CellKind::Duration) {
        const std::optional<std::int64_t> seconds = secondsIn(value);
        return seconds ? QString::fromStdString(clockText(*seconds)) : QString();
    }
    // Only a date value is formatted as a stamp. The row's session date is passed only when the
    // table has a sessionDate column; other values fall through to plain text.
    if (column.kind == CellKind::TimeStamp && value.isDate()) {
        OptDate day;
        if (columns::indexOf(columns_, "sessionDate") >= 0)
            day = cellValue(index.row(), ColumnInfo{"sessionDate", {}}).toOptDate();
        // An end stamp is formatted against its start and has a separate spoken form.
        if (column.identifier == "endTime") {
            const OptDate start = cellValue(index.row(), ColumnInfo{"startTime", {}}).toOptDate();
            const auto text = cellformat::endStampText(value.asDate(), start, day, dateFormat_);
            return spoken ? text.spoken : text.shown;
        }
        return cellformat::stampText(value.asDate(), day, dateFormat_);
    }
    const QString text = plainText(value, dateFormat_);
    // Only the spoken text appends the column's meaning; the shown text relies on ink and tooltip.
    if (spoken && warns(column, text)) return text + QStringLiteral(", ") + column.negativeMeans;
    return text;
}

// A column without a meaning never warns. With a warningText it warns on that exact text,
// otherwise on any negative amount.
bool TableAdapter::warns(const ColumnInfo& column, const QString& text) {
    if (column.negativeMeans.isEmpty()) return false;
    return column.warningText.isEmpty() ? isNegativeAmount(text) : text == column.warningText;
}

bool TableAdapter::showsNegative(const QModelIndex& index, const ColumnInfo& column) const {
    return warns(column, plainText(cellValue(index.row(), column), dateFormat_));
}

QVariant TableAdapter::editValue(const QModelIndex& index, const ColumnInfo& column) const {
    // Computed kinds have no edit value. Dates and stamps give local values (invalid when unset),
    // and money gives a number, read from text through doubleValue, or 0.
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
    // Cleared first, so it only ever describes this call.
    lastRefusal_.clear();
    if (role != Qt::EditRole || !askable(index)) return false;
    const ColumnInfo& column = columns_[static_cast<std::size_t>(index.column())];
    Writes writes;
    if (!writesFor(index, column, value, writes, lastRefusal_)) return false;
    bool continues = false;
    // The first write goes with continues false and each later one with true, letting the source
    // tell an edit's first write from those that follow it.
    for (const auto& [key, stored] : writes) {
        source_.setObjectValueForTableColumn(
            table_, stored, TableColumn{key, column.title.toStdString(), continues},
            sourceRow(index.row()));
        continues = true;
    }
    // Other cells of the row may follow the edit (an invoice recomputes its totals).
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

// Runs the same parsing without storing, to say why a value would be refused; empty when accepted
// or refused without a reason.
QString TableAdapter::refusalFor(const QModelIndex& index, const QVariant& value) const {
    if (!askable(index)) return {};
    Writes writes;
    QString reason;
    writesFor(index, columns_[static_cast<std::size_t>(index.column())], value, writes, reason);
    return reason;
}

bool TableAdapter::writesFor(const QModelIndex& index, const ColumnInfo& column,
                             const QVariant& value, Writes& writes, QString& reason) const {
    // Refuses without a reason for columns that cannot be edited.
    if (!column.editable || column.kind == CellKind::Button) return false;
    // A QString is typed text, parsed by the app's readers; other types come from editor widgets.
    const bool typed = value.typeId() == QMetaType::QString;
    switch (column.kind) {
        case CellKind::Date: {
            const QDate day = value.toDate();
            if (!day.isValid()) return false;
            writes.emplace_back(column.identifier, Value::date(cellformat::fromLocalDate(day)));
            return true;
        }
        case CellKind::TimeStamp: {
            // A full date-time from an editor is written as it is.
            if (value.typeId() == QMetaType::QDateTime) {
                const QDateTime moment = value.toDateTime();
                if (!moment.isValid()) return false;
                writes.emplace_back(column.identifier,
                                    Value::date(cellformat::fromLocalDateTime(moment)));
                return true;
            }
            TimeOfDay time;
            if (typed) {
                const TimeOfDayReading reading =
                    readTimeOfDay(value.toString().toStdString(), shownStrings());
                if (!reading.ok()) {
                    reason = QString::fromStdString(reading.refusal);
                    return false;
                }
                time = *reading.time;
            } else {
                const QTime t = value.toTime();
                if (!t.isValid()) return false;
                time = {t.hour(), t.minute(), t.second()};
            }
            // A time alone must land on the row's day: the date, start and end are read, and
            // withEndAt or withStartAt places the time, giving nothing when there is no day.
            const auto read = [&](const char* key) {
                return cellValue(index.row(), ColumnInfo{key, {}}).toOptDate();
            };
            const SessionTimes before{read("sessionDate"), read("startTime"), read("endTime")};
            const auto after = column.identifier == "endTime" ? withEndAt(before, time)
                                                              : withStartAt(before, time);
            if (!after) {
                reason = tr("This session has no date to put the time on: set its date first.");
                return false;
            }
            // The typed stamp first: a start that passes its end moves the end after it.
            const std::pair<const char*, OptDate> stamps[] = {
                {column.identifier == "endTime" ? "endTime" : "startTime",
                 column.identifier == "endTime" ? after->endTime : after->startTime},
                {column.identifier == "endTime" ? "startTime" : "endTime",
                 column.identifier == "endTime" ? after->startTime : after->endTime}};
            const auto was = [&](const std::string& key) {
                return key == "startTime" ? before.startTime : before.endTime;
            };
            // Only stamps that are set and differ from before are written, so a start moved to
            // before the end writes just the start.
            for (const auto& [key, stamp] : stamps)
                if (stamp && stamp != was(key)) writes.emplace_back(key, Value::date(*stamp));
            return true;
        }
        case CellKind::Money: {
            if (typed) {
                // Text is read with the current locale's decimal point and group separator.
                const QLocale locale;
                const AmountReading reading =
                    readAmount(value.toString().toStdString(), locale.decimalPoint().toStdString(),
                               locale.groupSeparator().toStdString(), shownStrings());
                if (!reading.ok()) {
                    reason = QString::fromStdString(reading.refusal);
                    return false;
                }
                writes.emplace_back(column.identifier, Value::number(reading.amount()));
                return true;
            }
            bool ok = false;
            const double amount = value.toDouble(&ok);
            // An editor's number must convert and be finite; NaN or infinity is refused without a
            // reason.
            if (!ok || !std::isfinite(amount)) return false;
            writes.emplace_back(column.identifier, Value::number(amount));
            return true;
        }
        default:
            // Other kinds store the value's text as given.
            writes.emplace_back(column.identifier, Value::text(value.toString().toStdString()));
            return true;
    }
}

QVariant TableAdapter::headerData(int section, Qt::Orientation orientation, int role) const {
    // Rows are numbered from 1 in view order.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
        return columns_[static_cast<std::size_t>(section)].title;
    return {};
}

// Every valid cell is enabled and selectable; only editable non-button columns are editable,
// matching writesFor's first test.
Qt::ItemFlags TableAdapter::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.column() >= columnCount()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const ColumnInfo& column = columns_[static_cast<std::size_t>(index.column())];
    if (column.editable && column.kind != CellKind::Button) f |= Qt::ItemIsEditable;
    return f;
}

}  // namespace billable
