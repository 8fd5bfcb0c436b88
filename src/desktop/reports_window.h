#pragma once

#include <QDialog>
#include <QString>

#include "controller/app_controller.h"
#include "controller/time_report.h"
#include "platform/clock.h"

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QTableWidget;

namespace billable {

// View > Reports: the hours of a period (this or last week or month, this quarter or year, or
// chosen days) grouped by client, project, week or month, as a table with totals and as a bar
// chart; the table exports as CSV and the chart as a PNG image. It reads the controller's lists
// and changes nothing.
class ReportsWindow : public QDialog {
    Q_OBJECT
public:
    enum PeriodChoice { ThisWeek, LastWeek, ThisMonth, LastMonth, ThisQuarter, ThisYear, Custom };

    ReportsWindow(const appController& controller, const Clock& clock, QWidget* parent);

    // Works the report out again from the lists (the window is shown again, a choice changed).
    void refresh();
    void choose(PeriodChoice period, ReportGroup by);
    void chooseDays(const QDate& first, const QDate& last);

    const TimeReport& report() const { return report_; }
    const ReportRequest& request() const { return request_; }
    QTableWidget* table() const { return table_; }
    // The unbilled time by client, and the invoices of the period by where they stand.
    const BillingReport& billingReport() const { return billing_; }
    QTableWidget* unbilledTable() const { return unbilled_; }
    QTableWidget* standingTable() const { return standings_; }
    QChartView* chartView() const { return chartView_; }

    // Writes the report as CSV, or the chart as PNG, to `path`, replacing any file there whole;
    // the reason when it could not.
    QString writeCsv(const QString& path) const;
    QString writeChartPng(const QString& path) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    ReportRequest requestFromChoices() const;
    void showTable();
    void showChart();
    void showBilling();
    // A small table of three columns with a bold total line, for the billing figures.
    QTableWidget* makeSmallTable(const QString& name, const QStringList& headers);
    void exportCsv();
    void exportChart();

    const appController& controller_;
    const Clock& clock_;
    QComboBox* period_ = nullptr;
    QComboBox* group_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QTableWidget* table_ = nullptr;
    QChartView* chartView_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableWidget* unbilled_ = nullptr;
    QTableWidget* standings_ = nullptr;
    ReportRequest request_;
    TimeReport report_;
    BillingReport billing_;
};

}  // namespace billable
