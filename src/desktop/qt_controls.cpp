/*
 * Adapts Qt widgets to the application's text field, button and tab label interfaces, converting
 * between std::string and QString on each get and set. Each adapter only holds a pointer to its
 * widget and never deletes it.
 */
#include "desktop/qt_controls.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace billable {

void QtLineField::setStringValue(const std::string& text) {
    edit_->setText(QString::fromStdString(text));
}

std::string QtLineField::stringValue() const {
    return edit_->text().toStdString();
}

void QtLabelField::setStringValue(const std::string& text) {
    label_->setText(QString::fromStdString(text));
}

std::string QtLabelField::stringValue() const {
    return label_->text().toStdString();
}

void QtButton::setTitle(const std::string& title) {
    button_->setText(QString::fromStdString(title));
}

// Only the checked flag counts, so a push button that cannot be checked always reports 0.
int QtButton::state() const {
    return button_->isChecked() ? 1 : 0;
}

// Any state other than 1, negative ones included, unchecks the button.
void QtButton::setState(int state) {
    button_->setChecked(state == 1);
}

// An index outside the tabs is ignored: with three tabs, index 3 or -1 changes nothing.
void QtTabLabels::setLabel(int index, const std::string& label) {
    if (index >= 0 && index < tabs_->count())
        tabs_->setTabText(index, QString::fromStdString(label));
}

}  // namespace billable
