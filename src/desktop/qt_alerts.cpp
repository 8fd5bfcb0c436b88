/*
 * Shows alerts and notices as Qt message boxes over whichever window is in front. runAlertPanel
 * runs a modal box and maps the button clicked to 1, 0 or -1. It shows nothing when keep_ is set
 * or when answers are queued. QtNotices queues notices and shows them one at a time without
 * blocking: showNotice defers to the event loop, and the closing of each box schedules the next.
 * keepInsteadOfShowing and showWaitingNow empty the same queue, either into a callback or as modal
 * boxes shown at once.
 */
#include "desktop/qt_alerts.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace billable {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QMessageBox::Icon iconFor(AlertKind kind) {
    switch (kind) {
        case AlertKind::Information:
            return QMessageBox::Information;
        case AlertKind::Question:
            return QMessageBox::Question;
        case AlertKind::Warning:
            break;
    }
    return QMessageBox::Warning;
}

// A sheet open on `window`: a window-modal dialog of its own (never a message box).
QWidget* openSheetOf(QWidget* window) {
    // Only direct children are examined; frontWindow loops to reach a sheet opened on a sheet.
    for (QDialog* dialog : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        if (dialog->isVisible() && dialog->isWindow() && dialog->windowModality() != Qt::NonModal &&
            !qobject_cast<QMessageBox*>(dialog))
            return dialog;
    }
    return nullptr;
}

// The window a new alert or notice shows over: the application's active window (the preferences
// window when it is in front), else `fallback` (the main window); and over a sheet when one is
// open on it. A message box is never the parent: it may close, and take its children with it,
// while the new one still shows.
QWidget* frontWindow(QWidget* fallback) {
    QWidget* front = QApplication::activeWindow();
    // Climbs out of message boxes to the window of the widget that owns them, so an alert never
    // becomes the parent.
    while (front && qobject_cast<QMessageBox*>(front))
        front = front->parentWidget() ? front->parentWidget()->window() : nullptr;
    if (!front) front = fallback;
    // Descends through stacked sheets, so a new alert shows over the innermost one.
    while (front) {
        QWidget* sheet = openSheetOf(front);
        if (!sheet) break;
        front = sheet;
    }
    return front;
}

}  // namespace

int QtAlerts::runAlertPanel(const std::string& title, const std::string& message,
                            const std::optional<std::string>& first,
                            const std::optional<std::string>& second,
                            const std::optional<std::string>& third, const AlertStyle& style) {
    ++alerts_;
    lastTitle_ = title;
    lastStyle_ = style;
    if (keep_) {
        // Nobody answers: the answer of Escape, as if the alert were dismissed unread.
        keep_(title, message);
        // Three buttons give -1, two give 0 and one gives 1, the same answer as the escape button
        // chosen below.
        return third ? -1 : second ? 0 : 1;
    }
    // Answers queued ahead of time are used in order, one per alert, without any box being shown.
    if (!nextAnswers_.empty()) {
        const int answer = nextAnswers_.front();
        nextAnswers_.pop_front();
        return answer;
    }
    QMessageBox box(frontWindow(parent_));
    box.setObjectName(QStringLiteral("alertPanel"));
    box.setIcon(iconFor(style.kind));
    box.setWindowTitle(qs(title));
    box.setText(qs(title));
    box.setInformativeText(qs(message));
    // A path or a reason can be copied from the alert.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* firstButton =
        box.addButton(first ? qs(*first) : QCoreApplication::translate("QtAlerts", "OK"),
                      QMessageBox::AcceptRole);
    // With three buttons the second takes the destructive role and the third the reject role; with
    // two buttons the second rejects.
    QPushButton* secondButton =
        second ? box.addButton(qs(*second),
                               third ? QMessageBox::DestructiveRole : QMessageBox::RejectRole)
               : nullptr;
    QPushButton* thirdButton = third ? box.addButton(qs(*third), QMessageBox::RejectRole) : nullptr;
    // Indexed by answer + 1, so a defaultAnswer of -1 picks the third button, 0 the second and 1
    // the first. An out-of-range answer or an absent button falls back to the first.
    QPushButton* byAnswer[] = {thirdButton, secondButton, firstButton};
    QPushButton* defaultButton = style.defaultAnswer >= -1 && style.defaultAnswer <= 1
                                     ? byAnswer[style.defaultAnswer + 1]
                                     : nullptr;
    box.setDefaultButton(defaultButton ? defaultButton : firstButton);
    box.setEscapeButton(thirdButton ? thirdButton : secondButton ? secondButton : firstButton);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == firstButton) return 1;
    // Neither the first nor the second button clicked, including the third button, gives -1.
    if (clicked && clicked == secondButton) return 0;
    return -1;
}

void QtAlerts::beep() {
    ++beeps_;
    QApplication::beep();
}

void QtNotices::showNotice(const std::string& title, const std::string& message) {
    if (keep_) {
        keep_(title, message);
        return;
    }
    // Notices are queued. At most one timer is pending and one box is open, so a burst of notices
    // shows one after another.
    waiting_.push_back({title, message});
    if (showing_ || scheduled_) return;
    scheduled_ = true;
    // A zero-delay timer defers showing until the event loop runs. Because it is bound to
    // context_, it never fires once context_ is gone.
    QTimer::singleShot(0, &context_, [this] {
        scheduled_ = false;
        showNext();
    });
}

void QtNotices::showNext() {
    if (showing_ || waiting_.empty()) return;
    const Notice notice = waiting_.front();
    waiting_.pop_front();
    showing_ = true;
    ++shown_;
    auto* box = new QMessageBox(QMessageBox::Information, qs(notice.title), qs(notice.title),
                                QMessageBox::Ok, frontWindow(parent_));
    box->setObjectName(QStringLiteral("noticePanel"));
    box->setInformativeText(qs(notice.message));
    // Each box deletes itself on closing, as nothing else holds it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Closing clears showing_ and schedules the next notice for a later pass of the event loop,
    // rather than opening it inside the closing box's signal.
    QObject::connect(box, &QMessageBox::finished, &context_, [this] {
        showing_ = false;
        QTimer::singleShot(0, &context_, [this] { showNext(); });
    });
    box->show();
}

void QtNotices::keepInsteadOfShowing(UnseenMessage keep) {
    keep_ = std::move(keep);
    // A set callback also receives every notice still waiting. An empty callback only lets later
    // notices be shown again.
    if (!keep_) return;
    while (!waiting_.empty()) {
        const Notice notice = waiting_.front();
        waiting_.pop_front();
        keep_(notice.title, notice.message);
    }
}

void QtNotices::showWaitingNow() {
    // Shows every waiting notice modally, one after another, before returning. A timer already
    // scheduled later finds the queue empty and shows nothing.
    while (!waiting_.empty()) {
        const Notice notice = waiting_.front();
        waiting_.pop_front();
        ++shown_;
        QMessageBox box(QMessageBox::Information, qs(notice.title), qs(notice.title),
                        QMessageBox::Ok, frontWindow(parent_));
        box.setObjectName(QStringLiteral("noticePanel"));
        box.setInformativeText(qs(notice.message));
        box.exec();
    }
}

}  // namespace billable
