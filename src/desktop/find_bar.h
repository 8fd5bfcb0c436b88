#pragma once

#include <QWidget>

#include "controller/row_query.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimer;

namespace billable {

// The search field and period choice above a table: what they hold becomes the table's query a
// moment after the last keystroke, so typing stays quick however long the list is.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    // The text and days chosen (the order is the table header's business).
    RowQuery query() const;
    // Empties the search and shows every day, without telling anyone (the table did it).
    void showEverything();
    // Ctrl+F: the keyboard goes to the search field, its text selected.
    void focusSearch();
    // "120 of 4,000 shown" while the query hides rows; nothing otherwise.
    void showCount(int shown, int all);

    QLineEdit* searchField() const { return search_; }
    QComboBox* periodChoice() const { return period_; }
    QDateEdit* fromDay() const { return from_; }
    QDateEdit* toDay() const { return to_; }

signals:
    void queryChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void periodChosen();

    QLineEdit* search_;
    QComboBox* period_;
    QDateEdit* from_;
    QDateEdit* to_;
    QLabel* count_;
    QTimer* typing_;
};

}  // namespace billable
