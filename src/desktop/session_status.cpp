/*
 * Lists the running sessions in the status bar, each as a label with a red mark and a Stop button,
 * and refreshes them every second from a one-second timer. Each refresh asks the running hook for
 * the list. It rebuilds the widgets only when the sessions to show are not the ones already held,
 * then rewrites every entry's text, tooltip and accessible names against the clock's current time.
 * Each Entry keeps its session, its two widgets and its last text, which the accessors read back.
 */
#include "desktop/session_status.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>

#include "controller/session_clock_state.h"
#include "desktop/cell_format.h"
#include "desktop/language.h"

namespace billable {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// An entry's text after a running mark (a red dot, as in the session tables). It gives up width
// before the window does: what does not fit ends in "…", and the whole text is its tooltip and
// what assistive technology reads.
class EntryLabel : public QLabel {
public:
    explicit EntryLabel(QWidget* parent) : QLabel(parent) {}

    // Widens QLabel's own hint by the mark's room, so the layout reserves space for the dot as
    // well as the text.
    QSize sizeHint() const override {
        const QSize text = QLabel::sizeHint();
        return {markSpace() + text.width(), text.height()};
    }
    // The label may shrink to the mark plus about six characters and the ellipsis before the
    // window itself has to narrow.
    QSize minimumSizeHint() const override {
        return {markSpace() + fontMetrics().horizontalAdvance(QStringLiteral("Mmmmmm…")),
                QLabel::minimumSizeHint().height()};
    }

protected:
    // Draws the dot and the text itself so the text can be elided to whatever width is left after
    // the mark, while text() stays whole.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int diameter = markDiameter();
        const QRect area = contentsRect();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xd3, 0x2f, 0x2f));
        painter.drawEllipse(
            QRect(area.left() + 1, area.center().y() - diameter / 2, diameter, diameter));
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect textArea = area.adjusted(markSpace(), 0, 0, 0);
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, textArea.width()));
    }

private:
    // The dot scales with the font at 11/20 of the line height, never under 6 pixels: a 20-pixel
    // line gives 11, plus a 6-pixel gap, so 17 pixels before the text.
    int markDiameter() const { return std::max(6, fontMetrics().height() * 11 / 20); }
    int markSpace() const { return markDiameter() + 6; }
};

bool sameDay(Date a, Date b) {
    const LocalTimeParts pa = localTimeParts(a);
    const LocalTimeParts pb = localTimeParts(b);
    return pa.year == pb.year && pa.month == pb.month && pa.day == pb.day;
}

}  // namespace

SessionStatus::SessionStatus(QStatusBar* bar, Hooks hooks, const Clock& clock, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), clock_(clock), panel_(new QWidget(bar)) {
    panel_->setObjectName(QStringLiteral("runningSessions"));
    panel_->setAccessibleName(tr("Running sessions"));
    auto* layout = new QHBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    more_ = new QLabel(panel_);
    more_->setObjectName(QStringLiteral("moreRunningSessions"));
    layout->addWidget(more_);
    more_->hide();
    // A permanent widget stays at the bar's right and is not covered by temporary messages.
    bar->addPermanentWidget(panel_);
    ticker_.setInterval(1000);
    // The tick hook runs after the refresh, so it sees this second's entries.
    connect(&ticker_, &QTimer::timeout, this, [this] {
        refresh();
        if (hooks_.tick) hooks_.tick();
    });
    ticker_.start();
    // Refreshes once now, so the panel is right (or hidden) before the first tick.
    refresh();
}

QString SessionStatus::entryText(const Session& session, Date now, int dateFormat) {
    const OptDate start = startMomentOf(session);
    if (!start) return {};
    QString since = qs(timeOfDayText(*start));
    // The date is added only when the start falls on another local day than now.
    if (!sameDay(*start, now)) since = cellformat::dateText(*start, dateFormat) + ' ' + since;
    // The start and the time so far come first: a long title is what gets shortened.
    return tr("Since %2 (%3): %1")
        .arg(qs(sessionTitle(session, shownStrings())), since,
             qs(clockText(shownSecondsOf(session, now).value_or(0))));
}

// Deletes every old widget and builds at most kShownAtMost new pairs, each label and then its
// button inserted just before the more label, which therefore stays last.
void SessionStatus::rebuild(const SessionList& running) {
    for (Entry& entry : entries_) {
        delete entry.label;
        delete entry.stop;
    }
    entries_.clear();
    auto* layout = static_cast<QHBoxLayout*>(panel_->layout());
    const std::size_t shown = std::min<std::size_t>(running.size(), kShownAtMost);
    for (std::size_t i = 0; i < shown; ++i) {
        const SessionPtr& session = running[i];
        auto* label = new EntryLabel(panel_);
        label->setObjectName(QStringLiteral("runningSessionLabel"));
        label->setTextFormat(Qt::PlainText);
        auto* stop = new QToolButton(panel_);
        stop->setObjectName(QStringLiteral("stopRunningSession"));
        stop->setText(tr("Stop"));
        stop->setFocusPolicy(Qt::StrongFocus);
        // A weak pointer: if the session is gone when the button is pressed, lock fails and
        // nothing is stopped.
        connect(stop, &QToolButton::clicked, this, [this, weak = std::weak_ptr<Session>(session)] {
            if (const SessionPtr target = weak.lock(); target && hooks_.stop) hooks_.stop(target);
        });
        const int at = layout->indexOf(more_);
        layout->insertWidget(at, label);
        layout->insertWidget(at + 1, stop);
        entries_.push_back({session, label, stop, {}});
    }
}

void SessionStatus::refresh() {
    // A static empty list for when no running hook is set, so the reference always binds to a
    // living list.
    static const SessionList kNone;
    const SessionList& running = hooks_.running ? hooks_.running() : kNone;
    const std::size_t shown = std::min<std::size_t>(running.size(), kShownAtMost);
    // Compares shared pointers, not contents, so only a change in count or in which sessions are
    // shown rebuilds, and the existing Stop buttons survive each second's refresh.
    const bool same =
        entries_.size() == shown &&
        std::equal(entries_.begin(), entries_.end(), running.begin(),
                   [](const Entry& e, const SessionPtr& s) { return e.session == s; });
    if (!same) rebuild(running);

    const Date now = clock_.now();
    const int dateFormat = hooks_.dateFormat ? hooks_.dateFormat() : 0;
    for (Entry& entry : entries_) {
        const QString text = entryText(*entry.session, now, dateFormat);
        entry.text = text;
        entry.label->setText(text);
        entry.label->setToolTip(text);
        entry.label->setAccessibleName(tr("Running: %1").arg(text));
        const QString title = qs(sessionTitle(*entry.session, shownStrings()));
        entry.stop->setAccessibleName(tr("Stop %1").arg(title));
        entry.stop->setToolTip(tr("Stop timing %1 now").arg(title));
    }
    // shown never exceeds running.size(), so this cannot wrap; five running sessions leave two for
    // the more line.
    const std::size_t hidden = running.size() - shown;
    more_->setVisible(hidden > 0);
    more_->setText(
        hidden > 0
            ? tr("and %1 more running (see All Sessions)").arg(static_cast<qulonglong>(hidden))
            : QString());
    panel_->setVisible(!running.empty());
}

QStringList SessionStatus::entryTexts() const {
    QStringList texts;
    for (const Entry& entry : entries_) texts << entry.text;
    return texts;
}

QString SessionStatus::moreText() const {
    return more_->text();
}

std::vector<QToolButton*> SessionStatus::stopButtons() const {
    std::vector<QToolButton*> buttons;
    for (const Entry& entry : entries_) buttons.push_back(entry.stop);
    return buttons;
}

}  // namespace billable
