#pragma once

#include <QObject>
#include <QString>

class QAbstractItemView;

namespace billable {

// While a table that takes input has no rows, its empty area says what the table is for and how
// to fill it.
class EmptyTableHint : public QObject {
    Q_OBJECT
public:
    EmptyTableHint(QAbstractItemView* view, QString hint);
    const QString& hint() const { return hint_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view_;
    QWidget* viewport_;
    QString hint_;
};

}  // namespace billable
