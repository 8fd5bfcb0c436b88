#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

#include "model/session.h"
#include "platform/clock.h"

class QLabel;
class QStatusBar;
class QToolButton;
class QWidget;

namespace billable {

// The status bar's list of running sessions, the latest started first: each with a running mark,
// its project, its start and the time it has run, and a Stop button that ends it now. Refreshed
// every second from the controller's running list (a handful of sessions, never a walk of all
// of them); a long list shows its first entries and how many more run.
class SessionStatus : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<const SessionList&()> running;  // the controller's running list
        std::function<void(const SessionPtr&)> stop;  // a Stop button was pressed
        std::function<int()> dateFormat;              // the date format the tables show
        std::function<void()> tick;                   // every second, after the refresh
    };
    static constexpr int kShownAtMost = 3;

    SessionStatus(QStatusBar* bar, Hooks hooks, const Clock& clock, QObject* parent = nullptr);

    // Shows the running sessions as they are now.
    void refresh();

    QWidget* widget() const { return panel_; }
    // What each shown entry says, in order ("Stock app for Acme, since 09:00:00: 1:02:05"), and
    // the line that counts the ones not shown (empty when all are shown); as of the last refresh.
    QStringList entryTexts() const;
    QString moreText() const;
    // The Stop button of each shown entry, in order.
    std::vector<QToolButton*> stopButtons() const;

    // "Stock app for Acme, since 09:00:00: 1:02:05"; the start's day comes first when it is not
    // today's.
    static QString entryText(const Session& session, Date now, int dateFormat);

private:
    struct Entry {
        SessionPtr session;
        QLabel* label;
        QToolButton* stop;
        QString text;  // what the label says, without its mark
    };
    void rebuild(const SessionList& running);

    Hooks hooks_;
    const Clock& clock_;
    QWidget* panel_;
    QLabel* more_;
    std::vector<Entry> entries_;
    QTimer ticker_;
};

}  // namespace billable
