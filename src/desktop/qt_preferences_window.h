#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>
#include <vector>

#include "desktop/qt_views.h"
#include "preferences/preference_controller.h"

namespace Ui {
class Preferences;
}  // namespace Ui

namespace billable {

// The preferences window from the layout "Preferences": a window of its own beside the main
// window, loaded once and hidden (not destroyed) when closed.
class QtPreferencesWindow : public PreferencesWindow {
public:
    explicit QtPreferencesWindow(QWidget* parent);
    ~QtPreferencesWindow() override;

    PreferencesOutlets loadWindow(PreferenceController& owner) override;
    void showWindow() override;
    void close() override;

    // The window, once loaded (null before).
    QDialog* dialog() const { return dialog_; }

private:
    void showPreview();

    QPointer<QWidget> parent_;
    QPointer<QDialog> dialog_;
    std::unique_ptr<Ui::Preferences> ui_;
    std::unique_ptr<QtWindow> window_;
    std::vector<std::unique_ptr<TextField>> fields_;
    std::vector<std::unique_ptr<Button>> buttons_;
    std::unique_ptr<TextView> paymentDetails_;
    std::unique_ptr<TabLabels> tabs_;
};

}  // namespace billable
