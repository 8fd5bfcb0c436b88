/*
 * Asks for a time in a modal dialog built afresh on each call and returns what happened as a
 * TimeAnswer. Accept runs the question's problemWith check on the typed text, and while that check
 * returns a problem the dialog stays open and shows it. Decline, and the optional decline-all
 * button, close the dialog. exec blocks until one of them ends it, and then the answer set by the
 * button handlers is returned.
 */
#include "desktop/qt_time_prompt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace billable {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TimeAnswer QtTimePrompt::askTime(const TimeQuestion& question) {
    ++asked_;
    // Falls back to the active window, which may be null, and then the dialog has no parent.
    QWidget* parent = parent_ ? parent_.data() : QApplication::activeWindow();
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("timePrompt"));
    dialog.setWindowTitle(qs(question.title));
    dialog.setWindowModality(Qt::WindowModal);
    // About 60 average characters wide, so the message wraps at a readable width.
    dialog.setMinimumWidth(dialog.fontMetrics().averageCharWidth() * 60);

    // Every widget is a child of the dialog on the stack and is deleted with it when askTime
    // returns.
    auto* title = new QLabel(qs(question.title), &dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* message = new QLabel(qs(question.message), &dialog);
    message->setObjectName(QStringLiteral("timePromptMessage"));
    message->setWordWrap(true);

    auto* field = new QLineEdit(qs(question.prefill), &dialog);
    field->setObjectName(QStringLiteral("timePromptField"));
    field->setAccessibleName(qs(question.fieldLabel));
    field->setPlaceholderText(QStringLiteral("17:30"));
    auto* fieldLabel = new QLabel(qs(question.fieldLabel), &dialog);
    // The buddy lets the label's mnemonic move focus to the field.
    fieldLabel->setBuddy(field);
    auto* form = new QFormLayout;
    form->addRow(fieldLabel, field);

    auto* problem = new QLabel(&dialog);
    problem->setObjectName(QStringLiteral("timePromptProblem"));
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #c62828"));
    problem->hide();

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* accept =
        buttons->addButton(qs(question.acceptTitle), QDialogButtonBox::AcceptRole);
    accept->setObjectName(QStringLiteral("timePromptAccept"));
    QPushButton* decline =
        buttons->addButton(qs(question.declineTitle), QDialogButtonBox::RejectRole);
    decline->setObjectName(QStringLiteral("timePromptDecline"));
    // Stays null when the question has no decline-all title, so neither that button nor its
    // connection is made.
    QPushButton* declineAll = nullptr;
    if (question.declineAllTitle) {
        declineAll = buttons->addButton(qs(*question.declineAllTitle), QDialogButtonBox::ResetRole);
        declineAll->setObjectName(QStringLiteral("timePromptDeclineAll"));
    }
    accept->setDefault(true);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addLayout(form);
    layout->addWidget(problem);
    layout->addWidget(buttons);

    // Decline, Escape and closing the window all return this default-constructed answer, since
    // only the accept and decline-all handlers change it.
    TimeAnswer answer;
    // Captures locals by reference, which works because every click arrives during exec below,
    // while those locals still exist.
    QObject::connect(accept, &QPushButton::clicked, &dialog, [&] {
        const std::string typed = field->text().toStdString();
        // With no check given, any text is accepted, empty text included.
        const std::string wrong =
            question.problemWith ? question.problemWith(typed) : std::string();
        if (!wrong.empty()) {
            problem->setText(qs(wrong));
            problem->show();
            dialog.adjustSize();  // room for the line that says what is wrong
            field->setFocus();
            field->selectAll();
            return;
        }
        answer = {TimeAnswer::Kind::Accepted, typed};
        dialog.accept();
    });
    QObject::connect(decline, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (declineAll) {
        QObject::connect(declineAll, &QPushButton::clicked, &dialog, [&] {
            // Only the kind is set; the typed text is not taken.
            answer.kind = TimeAnswer::Kind::DeclinedAll;
            // Ends the dialog as Rejected, like decline does, and the kind set above is what tells
            // the two apart.
            dialog.done(QDialog::Rejected);
        });
    }
    // The field starts focused with its prefill selected, so typing replaces the prefill.
    field->setFocus();
    field->selectAll();
    dialog.exec();
    return answer;
}

}  // namespace billable
