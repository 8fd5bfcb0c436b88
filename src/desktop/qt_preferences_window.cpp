/*
 * Builds the preferences dialog from its generated layout and hands the controller a
 * PreferencesOutlets of adapters over its widgets. loadWindow must run before showWindow or close
 * do anything. The adapters live in this object's vectors, while Qt owns the dialog and its
 * widgets. The save, close and choose-image buttons call the controller, and the image path field
 * redraws a scaled preview whenever its text changes.
 */
#include "desktop/qt_preferences_window.h"

#include <QDialog>
#include <QPushButton>
#include <type_traits>

#include "desktop/invoice_box.h"
#include "desktop/qt_controls.h"
#include "ui_preferences.h"

namespace billable {

QtPreferencesWindow::QtPreferencesWindow(QWidget* parent) : parent_(parent) {}

QtPreferencesWindow::~QtPreferencesWindow() {
    // dialog_ is a QPointer, so it is already null if Qt deleted the dialog with its parent, and
    // deleting null does nothing.
    delete dialog_;
}

PreferencesOutlets QtPreferencesWindow::loadWindow(PreferenceController& owner) {
    // Qt::Window makes it a top-level window of its own even though it has a parent, which still
    // deletes it.
    dialog_ = new QDialog(parent_, Qt::Window);
    ui_ = std::make_unique<Ui::Preferences>();
    ui_->setupUi(dialog_);
    window_ = std::make_unique<QtWindow>(dialog_);

    // Picks the adapter type at compile time: a QLabel becomes a label field, and any other widget
    // is taken as a QLineEdit.
    const auto field = [this](auto* widget) -> TextField* {
        using Widget = std::remove_pointer_t<decltype(widget)>;
        if constexpr (std::is_same_v<Widget, QLabel>) {
            fields_.push_back(std::make_unique<QtLabelField>(widget));
        } else {
            fields_.push_back(std::make_unique<QtLineField>(widget));
        }
        // The pointer stays valid as the vector grows, because the vector holds unique_ptrs rather
        // than the adapters themselves.
        return fields_.back().get();
    };
    const auto button = [this](QAbstractButton* widget) -> Button* {
        buttons_.push_back(std::make_unique<QtButton>(widget));
        return buttons_.back().get();
    };
    tabs_ = std::make_unique<QtTabLabels>(ui_->prefsTabView);

    PreferencesOutlets o;
    o.window = window_.get();
    o.lblPrefsName = field(ui_->lblPrefsName);
    o.lblPrefsAddress = field(ui_->lblPrefsAddress);
    o.lblPrefsCity = field(ui_->lblPrefsCity);
    o.lblPrefsState = field(ui_->lblPrefsState);
    o.lblPrefsPostal = field(ui_->lblPrefsPostal);
    o.lblPrefsPhone = field(ui_->lblPrefsPhone);
    o.lblPrefsEmail = field(ui_->lblPrefsEmail);
    o.lblPrefsContact = field(ui_->lblPrefsContact);
    o.prefsSaveButton = button(ui_->prefsSaveButton);
    o.prefsCloseButton = button(ui_->prefsCloseButton);
    o.prefsTabView = tabs_.get();
    o.txtMyName = field(ui_->txtMyName);
    o.txtMyAddress = field(ui_->txtMyAddress);
    o.txtMyCity = field(ui_->txtMyCity);
    o.txtMyState = field(ui_->txtMyState);
    o.txtMyZip = field(ui_->txtMyZip);
    o.txtMyPhone = field(ui_->txtMyPhone);
    o.txtMyEmail = field(ui_->txtMyEmail);
    o.txtMyContact = field(ui_->txtMyContact);
    o.lblInvoiceImg = field(ui_->lblInvoiceImg);
    o.mdySet = button(ui_->mdySet);
    o.mdySet2 = button(ui_->mdySet2);
    o.txtCurrencyCode = field(ui_->txtCurrencyCode);
    o.txtCurrencySymbol = field(ui_->txtCurrencySymbol);
    o.txtTaxName = field(ui_->txtTaxName);
    o.txtTaxRate = field(ui_->txtTaxRate);
    o.txtTaxNumber = field(ui_->txtTaxNumber);
    paymentDetails_ = std::make_unique<QtTextView>(ui_->txtPaymentDetails);
    o.txtPaymentDetails = paymentDetails_.get();

    // dialog_ is the context, so these connections end with the dialog. The controller is captured
    // by reference and must outlive the dialog.
    QObject::connect(ui_->prefsSaveButton, &QPushButton::clicked, dialog_,
                     [&owner] { owner.saveChanges(); });
    QObject::connect(ui_->prefsCloseButton, &QPushButton::clicked, dialog_,
                     [&owner] { owner.cancelChanges(); });
    QObject::connect(ui_->selectInvoiceImage, &QPushButton::clicked, dialog_,
                     [&owner] { owner.selectInvoiceImage(); });
    // lblInvoiceImg is a QLineEdit here, so every change of its text, whether typed or set by the
    // controller, redraws the preview.
    QObject::connect(ui_->lblInvoiceImg, &QLineEdit::textChanged, dialog_,
                     [this] { showPreview(); });
    // Draws the first preview, for whatever path the field holds when the window is loaded.
    showPreview();
    return o;
}

void QtPreferencesWindow::showPreview() {
    const QImage image = loadInvoiceImage(ui_->lblInvoiceImg->text());
    QLabel* preview = ui_->invoiceImagePreview;
    // The image is null when the path is empty or the file cannot be read as an image, and the
    // text then says which of the two happened.
    if (image.isNull()) {
        preview->setPixmap({});
        preview->setText(ui_->lblInvoiceImg->text().isEmpty()
                             ? QObject::tr("No image")
                             : QObject::tr("Not an image Billable can read"));
        return;
    }
    // Leaves 4 pixels on each side: a 200x150 label gets a 192x142 image, and a very small label
    // still gets at least 16x16.
    const QSize room = preview->contentsRect().size() - QSize(8, 8);
    preview->setPixmap(QPixmap::fromImage(image.scaled(
        room.expandedTo(QSize(16, 16)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void QtPreferencesWindow::showWindow() {
    // Nothing is shown before loadWindow.
    if (!dialog_) return;
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void QtPreferencesWindow::close() {
    if (dialog_) dialog_->hide();
}

}  // namespace billable
