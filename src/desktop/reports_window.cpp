/*
 * Builds and fills the Reports window: a period and grouping choice, a table and bar chart of
 * hours per group, a summary line and two billing tables. Every change of a combo box or date edit
 * calls refresh. refresh turns the choices into a ReportRequest, asks the controller for a time
 * report and a billing report, stores both, and redraws every part from them. choose and
 * chooseDays set the controls with their signals blocked, so refresh runs once. The export buttons
 * write the stored report as CSV, or a picture of the chart as PNG, through writeFileAtomically,
 * and any error is shown in a warning.
 */
#include "desktop/reports_window.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <string_view>

#include "controller/row_query.h"
#include "controller/session_export.h"
#include "model/money.h"
#include "storage/atomic_file.h"

namespace billable {

namespace {

Date localMidnight(const QDate& day) {
    // This is the day at 00:00:00 local time, the form both ends of a chosen range take.
    return dateFromLocalParts({day.year(), day.month(), day.day(), 0, 0, 0});
}

QDate localDay(Date moment) {
    const LocalTimeParts p = localTimeParts(moment);
    return {p.year, p.month, p.day};
}

// The first moment of the quarter `now` falls in, and of the next.
DayRange thisQuarter(Date now) {
    LocalTimeParts p = localTimeParts(now);
    // The month is rounded down to the first of its quarter: August (8) gives (8-1)/3*3+1 = 7,
    // July.
    p.month = (p.month - 1) / 3 * 3 + 1;
    p.day = 1;
    p.hour = p.minute = p.second = 0;
    const Date first = dateFromLocalParts(p);
    // The end is the start of the month three later, with the same day and the same zeroed time.
    p.month += 3;
    return {first, dateFromLocalParts(p)};
}

QString hoursText(std::int64_t seconds) {
    return QString::fromStdString(decimalHoursText(seconds));
}

QString amountText(const std::optional<double>& amount) {
    return amount ? QString::fromStdString(moneyText(*amount)) : QString();
}

// A group's name as the window shows it: a week in the language of the windows (the CSV file and
// billable-data keep "Week of 2026-12-07").
QString shownLabel(const std::string& label) {
    constexpr std::string_view week = "Week of ";
    // rfind at position 0 only tests whether the label starts with the prefix.
    if (label.rfind(week, 0) == 0)
        return QCoreApplication::translate("ReportsWindow", "Week of %1")
            .arg(QString::fromStdString(label.substr(week.size())));
    return QString::fromStdString(label);
}

QTableWidgetItem* cell(const QString& text, bool number) {
    auto* item = new QTableWidgetItem(text);
    // Report cells can be selected but not edited.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

ReportsWindow::ReportsWindow(const appController& controller, const Clock& clock, QWidget* parent)
    : QDialog(parent, Qt::Window), controller_(controller), clock_(clock) {
    setObjectName(QStringLiteral("reportsWindow"));
    setWindowTitle(tr("Reports"));
    setAccessibleName(tr("Reports"));
    resize(900, 760);
    buildControls();
}

void ReportsWindow::buildControls() {
    period_ = new QComboBox(this);
    period_->setObjectName(QStringLiteral("reportPeriod"));
    // The item order must match PeriodChoice, because requestFromChoices casts the index to it and
    // choose sets the index from it.
    period_->addItems({tr("This week"), tr("Last week"), tr("This month"), tr("Last month"),
                       tr("This quarter"), tr("This year"), tr("Chosen days")});
    period_->setCurrentIndex(ThisMonth);
    period_->setAccessibleName(tr("Period"));
    group_ = new QComboBox(this);
    group_->setObjectName(QStringLiteral("reportGroup"));
    // The item order must match ReportGroup, because the index is cast to and from it.
    group_->addItems({tr("Client"), tr("Project"), tr("Week"), tr("Month")});
    group_->setCurrentIndex(static_cast<int>(ReportGroup::Project));
    group_->setAccessibleName(tr("Group by"));
    from_ = new QDateEdit(this);
    to_ = new QDateEdit(this);
    for (QDateEdit* edit : {from_, to_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    from_->setObjectName(QStringLiteral("reportFrom"));
    to_->setObjectName(QStringLiteral("reportTo"));
    from_->setAccessibleName(tr("From"));
    to_->setAccessibleName(tr("To"));

    auto* choices = new QFormLayout;
    choices->addRow(tr("&Period:"), period_);
    auto* days = new QHBoxLayout;
    days->addWidget(from_);
    days->addWidget(new QLabel(tr("to"), this));
    days->addWidget(to_);
    auto* fromLabel = new QLabel(tr("&From:"), this);
    fromLabel->setBuddy(from_);
    choices->addRow(fromLabel, days);
    choices->addRow(tr("&Group by:"), group_);

    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName(QStringLiteral("reportTable"));
    table_->setAccessibleName(tr("Report table"));
    table_->setHorizontalHeaderLabels({tr("Group"), tr("Hours"), tr("Amount")});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);

    // The view starts with an empty chart, which showChart replaces on every refresh.
    chartView_ = new QChartView(new QChart, this);
    chartView_->setObjectName(QStringLiteral("reportChart"));
    chartView_->setAccessibleName(tr("Report chart"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumWidth(320);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("reportSummary"));

    auto* split = new QSplitter(this);
    split->addWidget(table_);
    split->addWidget(chartView_);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setSizes({360, 540});

    auto* buttons = new QDialogButtonBox(this);
    auto* csv = buttons->addButton(tr("Export &CSV…"), QDialogButtonBox::ActionRole);
    auto* png = buttons->addButton(tr("Save Chart as &PNG…"), QDialogButtonBox::ActionRole);
    auto* close = buttons->addButton(QDialogButtonBox::Close);
    csv->setObjectName(QStringLiteral("reportExportCsv"));
    png->setObjectName(QStringLiteral("reportSaveChart"));
    connect(csv, &QPushButton::clicked, this, &ReportsWindow::exportCsv);
    connect(png, &QPushButton::clicked, this, &ReportsWindow::exportChart);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    unbilled_ =
        makeSmallTable(tr("Unbilled time by client"), {tr("Client"), tr("Hours"), tr("Amount")});
    unbilled_->setObjectName(QStringLiteral("unbilledTable"));
    standings_ =
        makeSmallTable(tr("Invoices by state"), {tr("State"), tr("Invoices"), tr("Total due")});
    standings_->setObjectName(QStringLiteral("standingTable"));
    auto* billing = new QHBoxLayout;
    const std::pair<QString, QTableWidget*> boxes[] = {
        {tr("Unbilled time, whenever worked"), unbilled_},
        {tr("Invoices dated in these days, by state"), standings_}};
    // Each billing table goes into its own titled box, and the boxes sit side by side.
    for (const auto& [title, table] : boxes) {
        auto* box = new QGroupBox(title, this);
        auto* inBox = new QVBoxLayout(box);
        inBox->addWidget(table);
        billing->addWidget(box);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(split, 3);
    layout->addWidget(summary_);
    layout->addLayout(billing, 2);
    layout->addWidget(buttons);

    // Any change to a control rebuilds the whole report.
    const auto changed = [this] { refresh(); };
    connect(period_, &QComboBox::currentIndexChanged, this, changed);
    connect(group_, &QComboBox::currentIndexChanged, this, changed);
    connect(from_, &QDateEdit::dateChanged, this, changed);
    connect(to_, &QDateEdit::dateChanged, this, changed);
}

void ReportsWindow::showEvent(QShowEvent* event) {
    // The report is refreshed on every show, so a reopened window reflects the data and the clock
    // as they are at that moment.
    refresh();
    QDialog::showEvent(event);
}

void ReportsWindow::choose(PeriodChoice period, ReportGroup by) {
    // The combos are blocked so that setting both does not call refresh twice before the explicit
    // call below.
    const QSignalBlocker quietPeriod(period_);
    const QSignalBlocker quietGroup(group_);
    period_->setCurrentIndex(period);
    group_->setCurrentIndex(static_cast<int>(by));
    refresh();
}

void ReportsWindow::chooseDays(const QDate& first, const QDate& last) {
    const QSignalBlocker quietPeriod(period_);
    const QSignalBlocker quietFrom(from_);
    const QSignalBlocker quietTo(to_);
    // Period and dates are set quietly, and one refresh follows.
    period_->setCurrentIndex(Custom);
    from_->setDate(first);
    to_->setDate(last);
    refresh();
}

ReportRequest ReportsWindow::requestFromChoices() const {
    const Date now = clock_.now();
    ReportRequest request;
    // An index of -1, when no item is current, is clamped to 0, the first group.
    request.by = static_cast<ReportGroup>(std::max(0, group_->currentIndex()));
    const auto choice = static_cast<PeriodChoice>(period_->currentIndex());
    // For chosen days, `to` is midnight at the start of the last day, while for the fixed periods
    // below it is one less than the period's end.
    if (choice == Custom) {
        request.from = localMidnight(from_->date());
        request.to = localMidnight(to_->date());
        return request;
    }
    DayRange range{};
    // The quarter is worked out by thisQuarter, and the other fixed periods come from periodRange.
    if (choice == ThisQuarter) {
        range = thisQuarter(now);
    } else {
        RowQuery query;
        // The first four choices, values 0 to 3, index this array in the same order; This year is
        // mapped on its own because its index, 5, lies past the array.
        constexpr Period kPeriods[] = {Period::ThisWeek, Period::LastWeek, Period::ThisMonth,
                                       Period::LastMonth};
        query.period = choice == ThisYear ? Period::ThisYear : kPeriods[choice];
        range = periodRange(query, now);
    }
    // The last day is the one before the period's end.
    request.from = range.begin;
    // Subtracting one keeps `to` inside the last day, so localDay in refresh shows that day rather
    // than the next period's first.
    request.to = range.end - 1;
    return request;
}

void ReportsWindow::refresh() {
    request_ = requestFromChoices();
    const bool custom = period_->currentIndex() == Custom;
    // The date fields can be edited only for chosen days; for other periods they show the computed
    // range.
    from_->setEnabled(custom);
    to_->setEnabled(custom);
    if (!custom) {
        // The fields are blocked so that writing the computed dates does not call refresh again
        // through dateChanged.
        const QSignalBlocker quietFrom(from_);
        const QSignalBlocker quietTo(to_);
        from_->setDate(localDay(request_.from));
        to_->setDate(localDay(request_.to));
    }
    // Both reports are kept as members, so the table, chart, summary and CSV export all use the
    // same result.
    report_ = controller_.timeReport(request_);
    billing_ = controller_.billingReport(request_);
    showTable();
    showChart();
    showBilling();
    // The count fills %n and selects the plural form, and %1 takes the total hours.
    summary_->setText(report_.lines.empty() ? tr("No time was recorded on these days.")
                                            : tr("%n group(s), %1 hours in all.", nullptr,
                                                 static_cast<int>(report_.lines.size()))
                                                  .arg(hoursText(report_.totalSeconds)));
}

QTableWidget* ReportsWindow::makeSmallTable(const QString& name, const QStringList& headers) {
    // These tables are set up like the main table: three read-only columns selected by row.
    auto* table = new QTableWidget(0, 3, this);
    table->setAccessibleName(name);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

namespace {

// Puts `texts` into `row` of `table`, the first left, the others as figures.
void fillRow(QTableWidget* table, int row, const QStringList& texts, bool bold) {
    // Column 0 is text, and every later column is aligned as a number.
    for (int column = 0; column < texts.size(); ++column) {
        QTableWidgetItem* item = cell(texts[column], column > 0);
        if (bold) {
            // Bold starts from the table's font, so its size and family match the other rows.
            QFont font = table->font();
            font.setBold(true);
            item->setFont(font);
        }
        table->setItem(row, column, item);
    }
}

}  // namespace

void ReportsWindow::showTable() {
    // There is one row more than the lines, for the total; with no lines only the total row
    // remains.
    table_->setRowCount(static_cast<int>(report_.lines.size()) + 1);
    int row = 0;
    // The table shows the label as the report gives it, while the chart translates week labels.
    for (const ReportLine& line : report_.lines)
        fillRow(
            table_, row++,
            {QString::fromStdString(line.label), hoursText(line.seconds), amountText(line.amount)},
            false);
    fillRow(table_, row,
            {tr("Total"), hoursText(report_.totalSeconds), amountText(report_.totalAmount)}, true);
}

void ReportsWindow::showBilling() {
    unbilled_->setRowCount(static_cast<int>(billing_.unbilledByClient.size()) + 1);
    int row = 0;
    for (const ReportLine& line : billing_.unbilledByClient)
        fillRow(
            unbilled_, row++,
            {QString::fromStdString(line.label), hoursText(line.seconds), amountText(line.amount)},
            false);
    fillRow(unbilled_, row,
            {tr("Total"), hoursText(billing_.unbilledSeconds), amountText(billing_.unbilledAmount)},
            true);

    // The names are indexed by the standing's integer value, so standings must run from 0 to 3 in
    // this order.
    const QString names[] = {tr("Draft"), tr("Issued"), tr("Overdue"), tr("Paid")};
    standings_->setRowCount(static_cast<int>(billing_.byStanding.size()) + 1);
    row = 0;
    // The default locale groups the digits of the invoice counts.
    const QLocale locale;
    for (const StandingLine& line : billing_.byStanding)
        fillRow(standings_, row++,
                {names[static_cast<int>(line.standing)],
                 locale.toString(static_cast<qulonglong>(line.invoices)),
                 QString::fromStdString(moneyText(line.total))},
                false);
    fillRow(standings_, row,
            {tr("Total"), locale.toString(static_cast<qulonglong>(billing_.invoices)),
             QString::fromStdString(moneyText(billing_.invoicedTotal))},
            true);
}

void ReportsWindow::showChart() {
    // A new chart is built on every refresh, and its series and axes go away when the old chart is
    // deleted below.
    auto* chart = new QChart;
    const QString byGroup[] = {tr("Hours by client"), tr("Hours by project"), tr("Hours by week"),
                               tr("Hours by month")};
    // The index is clamped so that one outside 0 to 3, such as -1, still picks a title.
    chart->setTitle(byGroup[std::clamp(group_->currentIndex(), 0, 3)]);
    chart->legend()->hide();
    auto* hours = new QBarSet(tr("Hours"));
    QStringList labels;
    double highest = 0;
    for (const ReportLine& line : report_.lines) {
        // Seconds become hours here: 5400 seconds is 1.5.
        const double value = static_cast<double>(line.seconds) / 3600.0;
        *hours << value;
        highest = std::max(highest, value);
        labels << shownLabel(line.label);
    }
    auto* series = new QBarSeries;
    series->append(hours);
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis;
    categories->append(labels);
    // Slanted, so that a month's or a client's name fits under a narrow bar.
    categories->setLabelsAngle(-60);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    auto* values = new QValueAxis;
    // The range leaves 10% headroom, so a highest bar of 8 gives 8.8 before nice numbers round it;
    // with no hours, 0 to 1 keeps the axis drawable.
    values->setRange(0, highest > 0 ? highest * 1.1 : 1);
    values->applyNiceNumbers();
    values->setTitleText(tr("Hours"));
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    // setChart gives up ownership of the previous chart, so it is fetched first and deleted only
    // after the swap.
    QChart* old = chartView_->chart();
    chartView_->setChart(chart);
    delete old;
}

QString ReportsWindow::writeCsv(const QString& path) const {
    const IoResult result =
        writeFileAtomically(path.toStdString(), timeReportCsv(report_), FileAccess::AsChosen);
    return result.ok ? QString() : QString::fromStdString(result.error);
}

QString ReportsWindow::writeChartPng(const QString& path) const {
    QByteArray bytes;
    // The PNG is encoded in memory first, so a drawing failure leaves the chosen file untouched
    // and the write is a single atomic step.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // grab draws the chart view at its current size on screen.
    if (!chartView_->grab().save(&buffer, "PNG")) return tr("The chart could not be drawn.");
    const IoResult result = writeFileAtomically(
        path.toStdString(),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        FileAccess::AsChosen);
    return result.ok ? QString() : QString::fromStdString(result.error);
}

void ReportsWindow::exportCsv() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = QFileDialog::getSaveFileName(
        this, tr("Export Report"), folder + QStringLiteral("/Report.csv"), tr("CSV files (*.csv)"));
    // Cancelling the dialog gives an empty path, and nothing is written.
    if (path.isEmpty()) return;
    // The extension is compared without regard to case, so Report.CSV is kept as it is; a path
    // without it gets .csv added.
    if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) path += QStringLiteral(".csv");
    const QString error = writeCsv(path);
    if (!error.isEmpty()) QMessageBox::warning(this, tr("The report was not exported"), error);
}

void ReportsWindow::exportChart() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = QFileDialog::getSaveFileName(
        this, tr("Save Chart"), folder + QStringLiteral("/Report.png"), tr("PNG images (*.png)"));
    if (path.isEmpty()) return;
    // The extension is compared without regard to case, and .png is added when it is missing.
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
    const QString error = writeChartPng(path);
    // A failed write shows the error text writeChartPng returned, whether from drawing or from the
    // file.
    if (!error.isEmpty()) QMessageBox::warning(this, tr("The chart was not saved"), error);
}

}  // namespace billable
