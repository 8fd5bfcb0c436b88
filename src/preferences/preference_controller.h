#pragma once

#include <memory>
#include <string>

#include "controller/preference_window_controller.h"
#include "model/profile.h"
#include "model/record_context.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/strings_table.h"
#include "storage/data_file_writer.h"
#include "storage/settings.h"

namespace billable {

class PreferenceController;

// The views of the preferences window.
struct PreferencesOutlets {
    Window* window = nullptr;
    TextField* lblPrefsName = nullptr;
    TextField* lblPrefsAddress = nullptr;
    TextField* lblPrefsCity = nullptr;
    TextField* lblPrefsState = nullptr;
    TextField* lblPrefsPostal = nullptr;
    TextField* lblPrefsPhone = nullptr;
    TextField* lblPrefsEmail = nullptr;
    TextField* lblPrefsContact = nullptr;
    Button* prefsSaveButton = nullptr;
    Button* prefsCloseButton = nullptr;
    TabLabels* prefsTabView = nullptr;
    TextField* txtMyName = nullptr;
    TextField* txtMyAddress = nullptr;
    TextField* txtMyCity = nullptr;
    TextField* txtMyState = nullptr;
    TextField* txtMyZip = nullptr;
    TextField* txtMyPhone = nullptr;
    TextField* txtMyEmail = nullptr;
    TextField* txtMyContact = nullptr;
    TextField* lblInvoiceImg = nullptr;
    Button* mdySet = nullptr;   // month/day/year
    Button* mdySet2 = nullptr;  // day/month/year
    // Billing: the currency, the tax and how to pay (see billing_preferences.h).
    TextField* txtCurrencyCode = nullptr;
    TextField* txtCurrencySymbol = nullptr;
    TextField* txtTaxName = nullptr;
    TextField* txtTaxRate = nullptr;
    TextField* txtTaxNumber = nullptr;
    TextView* txtPaymentDetails = nullptr;
};

// The window layout "Preferences" as the platform loads and shows it.
class PreferencesWindow {
public:
    virtual ~PreferencesWindow() = default;
    // Loads the layout, connects its Save, Close and Choose buttons to `owner`'s actions and
    // gives its views. Called once.
    virtual PreferencesOutlets loadWindow(PreferenceController& owner) = 0;
    // Shows the window and brings it to the front.
    virtual void showWindow() = 0;
    // Hides the window; everything it shows stays.
    virtual void close() = 0;
};

struct PreferenceServices {
    Alerts& alerts;
    Notices& notices;
    Panels& panels;
    const StringsTable& strings;
    Log& log;
    const Clock& clock;
    SettingsFile& settings;
    std::string dataFolder;  // where profiles.hvd lives
    RecordContextPtr records;
    // Where a save records its step, to be undone from the main window; none: not undoable.
    EditHistory* history = nullptr;
};

// The preferences window: the business profile (the first profile of profiles.hvd), the date
// format and the invoice image (both in the settings file). Its window is loaded on first use
// and then kept, with every unsaved edit, for the rest of the run.
class PreferenceController : public PreferenceWindowController {
public:
    PreferenceController(PreferenceServices services, std::unique_ptr<PreferencesWindow> window);

    // Loads the window the first time (windowDidLoad), then brings it to the front.
    void showWindow() override;
    // Fills the window from the profiles file and the settings, once.
    void windowDidLoad();

    // Stores the date format, the image path and the profile. Every failed write is reported;
    // the saved alert shows only when all three were written.
    void saveChanges(Sender = {});
    // Hides the window; nothing is saved or undone.
    void cancelChanges(Sender = {});
    // Lets the user choose the invoice image, starting in the home folder.
    void selectInvoiceImage(Sender = {});

    // Writes "dateFormat": "0" when month first is chosen, "1" otherwise.
    bool setDateFormat(std::string* error = nullptr);
    // Replaces the profile list and shows its first profile (absent fields leave their text
    // fields as they are).
    void setProfiles(ProfileList list);
    // Shows the date format and the image path the settings hold.
    void loadSettings();
    bool writeSettings(const std::string& key, const std::string& value,
                       std::string* error = nullptr);
    int getDateFormatSetting();

    // profiles.hvd in the data folder, which is made when missing.
    std::string pathForDataFile();
    void loadDataFromDisk();
    // Writes the profile list; false, with the reason in `error`, when it was not written.
    bool saveDataToDisk(std::string* error = nullptr);

    const ProfileList& arrProfiles() const { return arrProfiles_; }
    bool windowLoaded() const { return loaded_; }
    const PreferencesOutlets& outlets() const { return outlets_; }

    // What a save stores: the date format and image path as the settings hold them, and the
    // profile's fields (none: no profile).
    struct Saved {
        std::string dateFormat;
        std::string invoiceImage;
        std::shared_ptr<const Profile> profile;
        bool operator==(const Saved& other) const;
    };
    Saved saved();
    // Stores `state` as a save would, and shows it in the window; false (told) when a write
    // failed.
    bool restore(const Saved& state);

private:
    std::string text(std::string_view key) const { return services_.strings.text(key); }
    void showProfile(const Profile& profile);
    void tellSaveFailures(const std::string& failures);
    void oneButtonAlert(const std::string& title, const std::string& message, AlertKind kind);

    PreferenceServices services_;
    std::unique_ptr<PreferencesWindow> window_;
    PreferencesOutlets outlets_;
    bool loaded_ = false;
    DataFileWriter writer_;
    ProfileList arrProfiles_;
    // The profiles file could not be read nor copied aside: saving over it would lose it.
    bool keepFileUntouched_ = false;
};

}  // namespace billable
