#pragma once

#include <string>

#include "platform/platform.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace billable {

// Text fields, buttons and tab labels of the Qt windows, as the controllers see them.

class QtLineField : public TextField {
public:
    explicit QtLineField(QLineEdit* edit) : edit_(edit) {}
    void setStringValue(const std::string& text) override;
    std::string stringValue() const override;

private:
    QLineEdit* edit_;
};

class QtLabelField : public TextField {
public:
    explicit QtLabelField(QLabel* label) : label_(label) {}
    void setStringValue(const std::string& text) override;
    std::string stringValue() const override;

private:
    QLabel* label_;
};

// A push button or a radio button: its text, and whether it is checked (1) or not (0).
class QtButton : public Button {
public:
    explicit QtButton(QAbstractButton* button) : button_(button) {}
    void setTitle(const std::string& title) override;
    int state() const override;
    void setState(int state) override;

private:
    QAbstractButton* button_;
};

class QtTabLabels : public TabLabels {
public:
    explicit QtTabLabels(QTabWidget* tabs) : tabs_(tabs) {}
    void setLabel(int index, const std::string& label) override;

private:
    QTabWidget* tabs_;
};

}  // namespace billable
