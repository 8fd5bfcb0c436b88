/*
 * Builds the bar above a table: a search field, a period list, and two day pickers that show only
 * for chosen days. Each edit of the text restarts a single-shot timer whose timeout emits
 * queryChanged. Return, the period list and the day pickers emit it at once. The owner then calls
 * query() to turn the controls' state into a RowQuery. showEverything resets the controls with
 * their signals blocked, so no query goes out, and showCount reports how many rows the query
 * leaves.
 */
#include "desktop/find_bar.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QTimer>

#include "desktop/cell_format.h"

namespace billable {

namespace {

// The choices of the period list, in its order.
constexpr Period kPeriods[] = {Period::Any,       Period::ThisWeek,  Period::LastWeek,
                               Period::ThisMonth, Period::LastMonth, Period::ThisYear,
                               Period::Custom};

// Long enough for a burst of keystrokes to be one search, short enough to feel immediate.
constexpr int kTypingPauseMs = 150;

}  // namespace

FindBar::FindBar(QWidget* parent)
    : QWidget(parent),
      search_(new QLineEdit(this)),
      period_(new QComboBox(this)),
      from_(new QDateEdit(this)),
      to_(new QDateEdit(this)),
      count_(new QLabel(this)),
      typing_(new QTimer(this)) {
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setPlaceholderText(tr("Search project, client, notes or date (Ctrl+F)"));
    search_->setAccessibleName(tr("Search"));
    search_->setClearButtonEnabled(true);
    period_->setObjectName(QStringLiteral("periodChoice"));
    // The item order must match kPeriods, because query() uses the current index directly as an
    // index into that array.
    period_->addItems({tr("All dates"), tr("This week"), tr("Last week"), tr("This month"),
                       tr("Last month"), tr("This year"), tr("Chosen days")});
    period_->setAccessibleName(tr("Period"));
    const QDate today = QDate::currentDate();
    // Both pickers start on today and stay hidden until the last period choice is made.
    for (QDateEdit* day : {from_, to_}) {
        day->setCalendarPopup(true);
        day->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        day->setDate(today);
        day->setVisible(false);
    }
    from_->setObjectName(QStringLiteral("periodFrom"));
    to_->setObjectName(QStringLiteral("periodTo"));
    from_->setAccessibleName(tr("From"));
    to_->setAccessibleName(tr("To"));
    count_->setObjectName(QStringLiteral("shownCount"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* searchLabel = new QLabel(tr("&Find:"), this);
    searchLabel->setBuddy(search_);
    layout->addWidget(searchLabel);
    layout->addWidget(search_, 1);
    layout->addWidget(period_);
    layout->addWidget(from_);
    layout->addWidget(to_);
    layout->addWidget(count_);

    typing_->setSingleShot(true);
    typing_->setInterval(kTypingPauseMs);
    connect(typing_, &QTimer::timeout, this, &FindBar::queryChanged);
    // Each keystroke restarts the timer. Typing "abc" quickly therefore emits queryChanged once,
    // 150 ms after the "c".
    connect(search_, &QLineEdit::textChanged, typing_, qOverload<>(&QTimer::start));
    // Return searches at once; Escape empties the field.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        // Stopping the timer keeps a timeout that is still pending from sending the same query a
        // second time.
        typing_->stop();
        emit queryChanged();
    });
    search_->installEventFilter(this);
    connect(period_, &QComboBox::currentIndexChanged, this, &FindBar::periodChosen);
    for (QDateEdit* day : {from_, to_})
        connect(day, &QDateEdit::dateChanged, this, &FindBar::queryChanged);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !search_->text().isEmpty()) {
        search_->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::periodChosen() {
    // Custom is the last entry of kPeriods, so only index 6 shows the pickers.
    const bool custom = period_->currentIndex() == static_cast<int>(std::size(kPeriods)) - 1;
    from_->setVisible(custom);
    to_->setVisible(custom);
    emit queryChanged();
}

RowQuery FindBar::query() const {
    RowQuery query;
    query.text = search_->text().trimmed().toStdString();
    const int choice = period_->currentIndex();
    // An empty combo reports -1. Any index outside kPeriods falls back to Any.
    query.period = choice >= 0 && choice < static_cast<int>(std::size(kPeriods)) ? kPeriods[choice]
                                                                                 : Period::Any;
    if (query.period == Period::Custom) {
        QDate first = from_->date();
        QDate last = to_->date();
        // A From day later than the To day is swapped, so the range always runs forward.
        if (last < first) std::swap(first, last);
        query.from = cellformat::fromLocalDate(first);
        query.to = cellformat::fromLocalDate(last);
    }
    return query;
}

void FindBar::showEverything() {
    typing_->stop();
    // The blockers keep clear() and setCurrentIndex() from starting the timer or calling
    // periodChosen. They lift when the function returns. The pickers keep whatever days they held.
    const QSignalBlocker quietSearch(search_);
    const QSignalBlocker quietPeriod(period_);
    search_->clear();
    period_->setCurrentIndex(0);
    from_->setVisible(false);
    to_->setVisible(false);
}

void FindBar::focusSearch() {
    search_->setFocus(Qt::ShortcutFocusReason);
    search_->selectAll();
}

void FindBar::showCount(int shown, int all) {
    // Equal counts mean nothing is hidden, so the label is emptied instead of reading "50 of 50
    // shown".
    if (shown == all) {
        count_->clear();
        return;
    }
    const QLocale locale;
    // The default QLocale groups the digits, so 4000 becomes "4,000" in an English locale.
    count_->setText(tr("%1 of %2 shown").arg(locale.toString(shown), locale.toString(all)));
}

}  // namespace billable
