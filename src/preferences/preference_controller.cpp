/*
 * Runs the preferences window. It loads the window on first show, fills its fields from the
 * settings file and from the first profile in the profiles data file, and on Save writes them all
 * back. Profile fields go through one table of getter, setter and text-field member pointers, so
 * showing, comparing and saving stay in step. Each save snapshots (Saved) the date format, invoice
 * image and first profile before and after, and pushes an undo step when they differ; undo and
 * redo call restore with one snapshot or the other. While a profiles file read as unreadable and
 * was not set aside still exists, saving is refused.
 */
#include "preferences/preference_controller.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "controller/controller_text.h"
#include "controller/home_folder.h"
#include "preferences/billing_preferences.h"
#include "storage/data_files.h"

namespace billable {

namespace {

void show(TextField* field, const std::string& text) {
    if (field) field->setStringValue(text);
}

void setTitle(Button* button, const std::string& title) {
    if (button) button->setTitle(title);
}

void setState(Button* button, int state) {
    if (button) button->setState(state);
}

std::string valueOf(const TextField* field) {
    return field ? field->stringValue() : std::string();
}

// The profile's fields and the text fields that show them, in their order.
struct ProfileBinding {
    const OptText& (Profile::*get)() const;
    void (Profile::*set)(OptText);
    TextField* PreferencesOutlets::*field;
};

// Adding a profile field takes one row here: sameProfile, showProfile, setProfiles and saveChanges
// all walk this table in this order.
constexpr ProfileBinding kProfileFields[] = {
    {&Profile::profileName, &Profile::setProfileName, &PreferencesOutlets::txtMyName},
    {&Profile::profileAddress, &Profile::setProfileAddress, &PreferencesOutlets::txtMyAddress},
    {&Profile::profileCity, &Profile::setProfileCity, &PreferencesOutlets::txtMyCity},
    {&Profile::profileState, &Profile::setProfileState, &PreferencesOutlets::txtMyState},
    {&Profile::profileZip, &Profile::setProfileZip, &PreferencesOutlets::txtMyZip},
    {&Profile::profilePhone, &Profile::setProfilePhone, &PreferencesOutlets::txtMyPhone},
    {&Profile::profileEmail, &Profile::setProfileEmail, &PreferencesOutlets::txtMyEmail},
    {&Profile::profileContact, &Profile::setProfileContact, &PreferencesOutlets::txtMyContact},
};

// A save of the preferences, undone from the main window's Edit menu.
class PreferencesSaveStep final : public EditStep {
public:
    // owner_ is a reference, so the controller must outlive the edit history that holds this step.
    PreferencesSaveStep(PreferenceController& owner, std::string name,
                        PreferenceController::Saved before, PreferenceController::Saved after)
        : owner_(owner),
          name_(std::move(name)),
          before_(std::move(before)),
          after_(std::move(after)) {}
    std::string name() const override { return name_; }
    // Redo writes the snapshot taken after the save, and undo the one taken before it; both go
    // through restore, which also writes the profiles file.
    void apply() override { owner_.restore(after_); }
    void revert() override { owner_.restore(before_); }

private:
    PreferenceController& owner_;
    std::string name_;
    PreferenceController::Saved before_;
    PreferenceController::Saved after_;
};

bool sameProfile(const Profile* a, const Profile* b) {
    // Two nulls are equal and one null is not; otherwise every field in the table must match, with
    // absent and empty counting as different.
    if (!a || !b) return a == b;
    for (const ProfileBinding& binding : kProfileFields)
        if ((a->*binding.get)() != (b->*binding.get)()) return false;
    return true;
}

}  // namespace

bool PreferenceController::Saved::operator==(const Saved& other) const {
    // Profiles compare by content, so snapshots holding separately copied but equal profiles are
    // equal.
    return dateFormat == other.dateFormat && invoiceImage == other.invoiceImage &&
           sameProfile(profile.get(), other.profile.get());
}

PreferenceController::Saved PreferenceController::saved() {
    Saved state;
    // An absent setting reads as its default, which is what a save writes for it.
    state.dateFormat = services_.settings.textForKey("dateFormat").value_or("0");
    state.invoiceImage = services_.settings.invoiceImage().value_or(std::string());
    if (!arrProfiles_.empty() && arrProfiles_.front())
        state.profile = std::make_shared<const Profile>(*arrProfiles_.front());
    return state;
}

bool PreferenceController::restore(const Saved& state) {
    std::string failures;
    // Every step is tried even after a failure; the reasons are gathered one per line and reported
    // once at the end.
    const auto note = [&failures](bool written, const std::string& error) {
        if (!written) failures += (failures.empty() ? "" : "\n") + error;
    };
    std::string error;
    note(writeSettings("dateFormat", state.dateFormat, &error), error);
    note(writeSettings("invoiceImage", state.invoiceImage, &error), error);
    // A snapshot without a profile empties the list. Otherwise the snapshot is copied into the
    // existing first profile, or into a new one when there is none.
    if (!state.profile) {
        arrProfiles_.clear();
    } else if (arrProfiles_.empty() || !arrProfiles_.front()) {
        arrProfiles_.assign(1, std::make_shared<Profile>(*state.profile));
    } else {
        *arrProfiles_.front() = *state.profile;
    }
    note(saveDataToDisk(&error), error);
    // The fields are refreshed only once the window has been loaded.
    if (loaded_) {
        loadSettings();
        // showProfile writes every field, absent values as empty text, so no text from the undone
        // edit is left behind.
        if (state.profile) showProfile(*state.profile);
    }
    if (!failures.empty()) tellSaveFailures(failures);
    return failures.empty();
}

void PreferenceController::showProfile(const Profile& profile) {
    for (const ProfileBinding& b : kProfileFields)
        show(outlets_.*b.field, (profile.*b.get)().value_or(std::string()));
}

void PreferenceController::tellSaveFailures(const std::string& failures) {
    // The gathered reasons fill %1 of the message text.
    oneButtonAlert(text("prefsSaveFailed"), withArguments(text("prefsSaveFailedMsg"), {failures}),
                   AlertKind::Warning);
}

PreferenceController::PreferenceController(PreferenceServices services,
                                           std::unique_ptr<PreferencesWindow> window)
    : services_(std::move(services)),
      window_(std::move(window)),
      writer_(services_.clock, services_.dataFolder + "/backups") {}

void PreferenceController::showWindow() {
    if (!window_) return;
    // The window is built and filled once, on first show; later calls only show it.
    if (!loaded_) {
        outlets_ = window_->loadWindow(*this);
        loaded_ = true;
        windowDidLoad();
    }
    window_->showWindow();
}

void PreferenceController::windowDidLoad() {
    // Profiles are read first, and setProfiles fills the profile fields as it takes the list; the
    // labels and settings follow.
    loadDataFromDisk();
    const PreferencesOutlets& o = outlets_;
    show(o.lblPrefsName, text("PrefsName"));
    show(o.lblPrefsAddress, text("PrefsAddress"));
    show(o.lblPrefsCity, text("PrefsCity"));
    show(o.lblPrefsState, text("PrefsState"));
    show(o.lblPrefsPostal, text("PrefsPostal"));
    show(o.lblPrefsPhone, text("PrefsPhone"));
    show(o.lblPrefsEmail, text("PrefsEmail"));
    show(o.lblPrefsContact, text("PrefsContact"));
    setTitle(o.prefsSaveButton, text("prefsSaveButton"));
    setTitle(o.prefsCloseButton, text("prefsCloseButton"));
    if (o.prefsTabView) {
        o.prefsTabView->setLabel(0, text("prefsTab1"));
        o.prefsTabView->setLabel(1, text("prefsTab2"));
    }
    loadSettings();
    services_.log.line("Prefs nib loaded");
}

// ---- the profile

std::string PreferenceController::pathForDataFile() {
    ensureFolder(services_.dataFolder);
    return services_.dataFolder + "/" + dataFileName(kProfilesKind);
}

void PreferenceController::loadDataFromDisk() {
    const std::string path = pathForDataFile();
    ProfileList loaded;
    const LoadResult result =
        loadRecordList<Profile>(path, rootKey(kProfilesKind), services_.records, services_.log,
                                services_.clock.now(), loaded);
    // What stands at the path now is what a save may replace without asking.
    writer_.noteRead(path);
    // On an unreadable file the profiles are left as they were. Saving is blocked only when no
    // copy was set aside, since then the file at the path is the only copy.
    if (result.status == LoadResult::Status::Unreadable) {
        keepFileUntouched_ = !result.asidePath;
        const std::string message =
            result.asidePath ? withArguments(text("unreadableFileMsg"), {path, *result.asidePath})
                             : withArguments(text("unreadableFileNoCopyMsg"), {path});
        services_.notices.showNotice(text("unreadableFile"), message);
        return;
    }
    setProfiles(std::move(loaded));
}

bool PreferenceController::saveDataToDisk(std::string* error) {
    const std::string path = pathForDataFile();
    const auto fail = [&](const std::string& reason) {
        services_.log.warning("File not saved: " + reason);
        if (error) *error = reason;
        return false;
    };
    if (keepFileUntouched_) {
        // Once the user has moved the file away, saving is safe again.
        std::error_code ec;
        // A failed existence check counts as the file still being there.
        if (std::filesystem::exists(path, ec) || ec)
            return fail(withArguments(text("profilesKeptUntouched"), {path}));
        // The flag clears only once the file is gone, so every save until then is refused with the
        // same reason.
        keepFileUntouched_ = false;
    }
    const WriteOutcome result =
        writer_.write(path, encodeRecordList(rootKey(kProfilesKind), arrProfiles_));
    if (result.changedAside) {
        services_.notices.showNotice(
            text("fileChanged"),
            withArguments(text("fileChangedMsg"), {path, *result.changedAside}));
    }
    // A failed backup is only logged; the save itself can still succeed.
    if (result.backupError) services_.log.warning("Backup not made: " + *result.backupError);
    if (!result.ok) return fail(result.error);
    return true;
}

void PreferenceController::setProfiles(ProfileList list) {
    // An equal list changes nothing, and the fields are left as they are too.
    if (list == arrProfiles_) return;
    arrProfiles_ = std::move(list);
    if (arrProfiles_.empty() || !arrProfiles_.front()) return;
    const Profile& first = *arrProfiles_.front();
    for (const ProfileBinding& b : kProfileFields) {
        const OptText& value = (first.*b.get)();
        // An absent value leaves its field's current text, unlike showProfile, which empties the
        // field.
        if (value) show(outlets_.*b.field, *value);
    }
}

// ---- the settings

int PreferenceController::getDateFormatSetting() {
    return services_.settings.getDateFormatSetting();
}

bool PreferenceController::writeSettings(const std::string& key, const std::string& value,
                                         std::string* error) {
    return services_.settings.writeSettings(key, value, error);
}

void PreferenceController::loadSettings() {
    // Setting 0 means month first: then the first radio button is on and the second is off, and
    // any other value gives the reverse.
    const bool monthFirst = getDateFormatSetting() == 0;
    setState(outlets_.mdySet, monthFirst ? 1 : 0);
    setState(outlets_.mdySet2, monthFirst ? 0 : 1);
    show(outlets_.lblInvoiceImg, services_.settings.invoiceImage().value_or(std::string()));
    showBillingSettings(outlets_, readBillingSettings(services_.settings));
}

bool PreferenceController::setDateFormat(std::string* error) {
    const int monthFirst = outlets_.mdySet ? outlets_.mdySet->state() : 0;
    // The first button on stores "0"; anything else, including a missing outlet, stores "1". The
    // change is logged whether or not the write succeeded.
    const bool written = writeSettings("dateFormat", monthFirst == 1 ? "0" : "1", error);
    services_.log.line("date format changed: " + std::to_string(monthFirst) + ".\n");
    return written;
}

// ---- actions

void PreferenceController::oneButtonAlert(const std::string& title, const std::string& message,
                                          AlertKind kind) {
    // Passing no second or third button makes this a panel with only OK.
    services_.alerts.runAlertPanel(title, message, text("sOK"), std::nullopt, std::nullopt,
                                   AlertStyle{1, kind});
}

void PreferenceController::saveChanges(Sender) {
    // The snapshot is taken before any write below, so the undo step can return to the state from
    // before the save.
    const Saved before = saved();
    std::string failures;
    const auto note = [&failures](bool written, const std::string& error) {
        if (!written) failures += (failures.empty() ? "" : "\n") + error;
    };
    std::string error;
    note(setDateFormat(&error), error);
    note(writeSettings("invoiceImage", valueOf(outlets_.lblInvoiceImg), &error), error);
    note(saveBillingSettings(outlets_, services_.settings, services_.strings, &error), error);

    // Saving with no profile yet creates the first one.
    if (arrProfiles_.empty()) arrProfiles_.push_back(Profile::create(services_.records));
    Profile& first = *arrProfiles_.front();
    // Each field's text, even an empty one, is stored as a present text, so an emptied field
    // becomes an empty text rather than an absent one.
    for (const ProfileBinding& b : kProfileFields) (first.*b.set)(valueOf(outlets_.*b.field));
    note(saveDataToDisk(&error), error);

    Saved after = saved();
    // The undo step is pushed even when some writes failed, as long as the stored state changed; a
    // save that changes nothing adds no step.
    if (services_.history && !(after == before))
        services_.history->push(std::make_unique<PreferencesSaveStep>(
            *this, text("stepPreferences"), before, std::move(after)));

    if (failures.empty()) {
        oneButtonAlert(text("selSettings"), text("selSetSave"), AlertKind::Information);
    } else {
        tellSaveFailures(failures);
    }
}

void PreferenceController::cancelChanges(Sender) {
    // Closing writes nothing and leaves the typed values in the fields.
    if (window_ && loaded_) window_->close();
}

void PreferenceController::selectInvoiceImage(Sender) {
    PanelOptions options;
    options.title = text("imagePanelTitle");
    options.folder = userHomeFolder();
    options.filters = {
        {text("imageFilter"), {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp", "*.tif", "*.tiff"}},
        {text("allFilesFilter"), {"*"}}};
    const std::optional<std::string> chosen = services_.panels.runOpenPanel(options);
    if (!chosen) return;
    // The chosen path is only shown here; the next Save stores it by reading this label back.
    // Cancelling the panel changes nothing.
    show(outlets_.lblInvoiceImg, *chosen);
    services_.log.line("Open Panel Returned: " + *chosen + ".\n");
}

}  // namespace billable
