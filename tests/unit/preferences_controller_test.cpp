/*
 * Tests the preferences window of a headless app, which is started in a fresh temporary folder for
 * each test and opened through the app controller. Helpers write and read the profiles data file
 * and the settings file directly, so each test can arrange what is on disk before opening the
 * window and check what a save wrote afterwards. The tests cover a first save that creates a
 * profile, a file holding several profiles, fields missing from a profile, cancelling, the date
 * format radios, choosing the invoice image, failed writes and an unreadable profiles file.
 * Alerts, notices and open panels are recorded by the headless app so the tests can inspect them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "controller/home_folder.h"
#include "support/headless/headless_app.h"
#include "support/test_support.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so `app` exists before `c` binds to the
    // controller returned by `app.start()`; swapping the two lines would call `start` on an
    // unconstructed object.
    HeadlessApp app{test::makeTempDirForCurrentTest()};
    appController& c = app.start();

    // Goes through the controller, as a user would, and hands back the window the app made; a
    // later `showPreferenceController` reuses that same window.
    HeadlessPreferencesWindow& open() {
        c.showPreferenceController();
        return *app.preferencesWindow();
    }
    ProfilePtr profile(const std::string& name) {
        ProfilePtr p = Profile::create(c.recordContext());
        p->setProfileName(name);
        p->setProfileEmail(name + "@example.com");
        return p;
    }
    // The data folder is created first because the atomic write only writes the file. ASSERT_TRUE
    // inside a void helper ends only this helper on failure, not the calling test.
    void writeProfiles(const ProfileList& profiles) {
        fs::create_directories(app.dataFolder());
        ASSERT_TRUE(
            writeFileAtomically(app.dataFile(kProfilesKind), encodeRecordList("profile", profiles))
                .ok);
    }
    // The load result is ignored, so callers see only what ended up in `loaded`.
    ProfileList readProfiles() {
        ProfileList loaded;
        loadRecordList<Profile>(app.dataFile(kProfilesKind), "profile", c.recordContext(), app.log,
                                0.0, loaded);
        return loaded;
    }
    // Opens a new SettingsFile on each call, so it reports what is on disk rather than what the
    // app holds. Only "invoiceImage" is treated by name, giving "(none)" when no image is stored;
    // any other key returns the date format number as text.
    std::string setting(const char* key) {
        MemoryLog log;
        SettingsFile settings(app.settingsPath(), log);
        if (std::string(key) == "invoiceImage") return settings.invoiceImage().value_or("(none)");
        return std::to_string(settings.getDateFormatSetting());
    }
    // Writes through its own SettingsFile, so values written before `open()` are what the window
    // loads.
    void writeSetting(const std::string& key, const std::string& value) {
        MemoryLog log;
        ASSERT_TRUE(SettingsFile(app.settingsPath(), log).writeSettings(key, value));
    }
    // Callers check the number of shown alerts before reading the last one.
    const AlertRecord& lastAlert() { return app.alerts.shown().back(); }
};

// Date format "1" is set before opening, so the second radio must be on and the first off.
TEST_F(PreferencesTest, FirstOpeningWithoutProfileThenSaveCreatesIt) {
    writeSetting("dateFormat", "1");
    writeSetting("invoiceImage", "/pictures/logo.png");
    HeadlessPreferencesWindow& w = open();
    EXPECT_EQ(w.timesLoaded(), 1);
    EXPECT_TRUE(w.visible());
    EXPECT_EQ(w.lblPrefsName.stringValue(), test::text("PrefsName"));
    EXPECT_EQ(w.lblPrefsPostal.stringValue(), test::text("PrefsPostal"));
    EXPECT_EQ(w.lblPrefsContact.stringValue(), test::text("PrefsContact"));
    EXPECT_EQ(w.prefsSaveButton.title(), test::text("prefsSaveButton"));
    EXPECT_EQ(w.prefsCloseButton.title(), test::text("prefsCloseButton"));
    EXPECT_EQ(w.prefsTabView.labels().at(0), test::text("prefsTab1"));
    EXPECT_EQ(w.prefsTabView.labels().at(1), test::text("prefsTab2"));
    EXPECT_EQ(w.dateFormat.first.state(), 0);
    EXPECT_EQ(w.dateFormat.second.state(), 1);
    EXPECT_EQ(w.lblInvoiceImg.stringValue(), "/pictures/logo.png");
    EXPECT_EQ(w.txtMyName.stringValue(), "");
    EXPECT_EQ(app.log.count("Prefs nib loaded"), 1);
    // Opening alone does not create the profiles file.
    EXPECT_FALSE(fs::exists(app.dataFile(kProfilesKind)));

    w.txtMyName.setStringValue("Ana Design");
    w.txtMyContact.setStringValue("Ana");
    // With no stored profile, saving creates one; fields left untouched, such as the city, are
    // saved as "".
    app.preferences()->saveChanges();

    const ProfileList saved = readProfiles();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->profileName(), "Ana Design");
    EXPECT_EQ(saved[0]->profileContact(), "Ana");
    EXPECT_EQ(saved[0]->profileCity(), "");
    // A successful save shows exactly one informational alert without a second button, and the
    // window stays open.
    ASSERT_EQ(app.alerts.shown().size(), 1u);
    EXPECT_EQ(lastAlert().title, test::text("selSettings"));
    EXPECT_EQ(lastAlert().message, test::text("selSetSave"));
    EXPECT_FALSE(lastAlert().second.has_value());
    EXPECT_EQ(lastAlert().style.kind, AlertKind::Information);  // it tells; nothing went wrong
    EXPECT_TRUE(w.visible());
}

// Three profiles are stored, but only the first fills the fields; saving changes that one and
// leaves the other two as they were.
TEST_F(PreferencesTest, OnlyTheFirstOfSeveralProfilesIsShownAndChanged) {
    writeProfiles({profile("First"), profile("Second"), profile("Third")});
    HeadlessPreferencesWindow& w = open();
    EXPECT_EQ(w.txtMyName.stringValue(), "First");
    EXPECT_EQ(w.txtMyEmail.stringValue(), "First@example.com");
    w.txtMyName.setStringValue("First, renamed");
    app.preferences()->saveChanges();
    const ProfileList saved = readProfiles();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0]->profileName(), "First, renamed");
    EXPECT_EQ(saved[1]->profileName(), "Second");
    EXPECT_EQ(saved[2]->profileEmail(), "Third@example.com");
}

TEST_F(PreferencesTest, AnAbsentFieldLeavesItsTextFieldAsItWas) {
    writeProfiles({profile("Ana")});
    HeadlessPreferencesWindow& w = open();
    ProfilePtr partial = profile("Bea");
    partial->setProfileEmail(std::nullopt);
    partial->setProfilePhone(std::string(""));
    app.preferences()->setProfiles({partial});
    EXPECT_EQ(w.txtMyName.stringValue(), "Bea");
    EXPECT_EQ(w.txtMyEmail.stringValue(), "Ana@example.com");
    EXPECT_EQ(w.txtMyPhone.stringValue(), "");
    app.preferences()->saveChanges();
    EXPECT_EQ(readProfiles().at(0)->profileEmail(), "Ana@example.com");
}

// Cancelling hides the window without reloading it: reopening gives a second show but still one
// load, keeps the typed text and radio state, writes no profiles file and leaves the stored date
// format at "0".
TEST_F(PreferencesTest, ClosingKeepsTheEditsForTheRunAndWritesNothing) {
    HeadlessPreferencesWindow& w = open();
    w.txtMyName.setStringValue("Typed, not saved");
    w.dateFormat.second.setState(1);
    app.preferences()->cancelChanges();
    EXPECT_FALSE(w.visible());
    c.showPreferenceController();
    EXPECT_TRUE(w.visible());
    EXPECT_EQ(w.timesLoaded(), 1);
    EXPECT_EQ(w.timesShown(), 2);
    EXPECT_EQ(w.txtMyName.stringValue(), "Typed, not saved");
    EXPECT_EQ(w.dateFormat.second.state(), 1);
    EXPECT_FALSE(fs::exists(app.dataFile(kProfilesKind)));
    EXPECT_EQ(setting("dateFormat"), "0");
}

// Each round clears the log so every line is counted once per save. Choosing the second radio
// writes "1" but logs "0", and the first radio writes "0" but logs "1".
TEST_F(PreferencesTest, TheChosenDateFormatIsWrittenAndItsStateLogged) {
    HeadlessPreferencesWindow& w = open();
    const std::tuple<HeadlessRadioPair::Radio*, const char*, const char*> choices[] = {
        {&w.dateFormat.second, "1", "date format changed: 0.\n"},
        {&w.dateFormat.first, "0", "date format changed: 1.\n"}};
    for (const auto& [radio, written, line] : choices) {
        radio->setState(1);
        app.log.clear();
        app.preferences()->saveChanges();
        EXPECT_EQ(setting("dateFormat"), written);
        EXPECT_EQ(app.log.count(line), 1);
        EXPECT_EQ(app.log.count("settings saved key: dateFormat.\n"), 1);
    }
}

// A cancelled panel (nullopt) leaves the label unchanged. The panel opens in the home folder with
// two filters, the second of which matches every file.
TEST_F(PreferencesTest, TheImageIsChosenFromTheHomeFolderAndStoredOnlyBySaving) {
    writeSetting("invoiceImage", "/pictures/old.png");
    HeadlessPreferencesWindow& w = open();
    app.panels.queueOpenResult(std::nullopt);
    app.preferences()->selectInvoiceImage();
    EXPECT_EQ(w.lblInvoiceImg.stringValue(), "/pictures/old.png");
    ASSERT_EQ(app.panels.openPanels().size(), 1u);
    const PanelOptions& asked = app.panels.openPanels()[0];
    EXPECT_EQ(asked.folder, userHomeFolder());
    ASSERT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(asked.filters[0].name, test::text("imageFilter"));
    EXPECT_EQ(asked.filters[1].patterns, std::vector<std::string>({"*"}));

    // A chosen path is shown and logged at once, but only `saveChanges` stores it; `cancelChanges`
    // leaves the old path in the settings file.
    app.panels.queueOpenResult("/pictures/new logo.png");
    app.preferences()->selectInvoiceImage();
    EXPECT_EQ(w.lblInvoiceImg.stringValue(), "/pictures/new logo.png");
    EXPECT_EQ(app.log.count("Open Panel Returned: /pictures/new logo.png.\n"), 1);
    app.preferences()->cancelChanges();
    EXPECT_EQ(setting("invoiceImage"), "/pictures/old.png");
    app.preferences()->saveChanges();
    EXPECT_EQ(setting("invoiceImage"), "/pictures/new logo.png");
}

// A folder at the profiles path makes the profiles write fail, and the alert names that file in
// place of the saved alert. The typed text stays in the window.
TEST_F(PreferencesTest, AFailedWriteIsReportedInsteadOfTheSavedAlertAndTheDataStays) {
    HeadlessPreferencesWindow& w = open();
    w.txtMyName.setStringValue("Ana");
    // Something that is not a file stands where the profiles file goes.
    fs::create_directories(app.dataFile(kProfilesKind));
    app.preferences()->saveChanges();
    ASSERT_EQ(app.alerts.shown().size(), 1u);
    EXPECT_EQ(lastAlert().title, test::text("prefsSaveFailed"));
    EXPECT_NE(lastAlert().message.find("profiles.hvd"), std::string::npos);
    EXPECT_EQ(w.txtMyName.stringValue(), "Ana");

    // The settings file is removed first because a folder cannot be created where a file stands.
    // The settings write then fails with a warning, while the profile "Ana" is still written.
    fs::remove(app.dataFile(kProfilesKind));
    fs::remove(app.settingsPath());
    fs::create_directories(app.settingsPath());
    app.preferences()->saveChanges();
    ASSERT_EQ(app.alerts.shown().size(), 2u);
    EXPECT_EQ(lastAlert().title, test::text("prefsSaveFailed"));
    EXPECT_EQ(lastAlert().style.kind, AlertKind::Warning);
    EXPECT_NE(lastAlert().message.find("hvSettings.plist"), std::string::npos);
    EXPECT_EQ(readProfiles().at(0)->profileName(), "Ana");

    // Once the blocking folder is gone, the next save succeeds and shows the saved alert again.
    fs::remove(app.settingsPath());
    app.preferences()->saveChanges();
    EXPECT_EQ(lastAlert().title, test::text("selSettings"));
}

// Content that is not an archive triggers one notice on opening and leaves the profile list empty.
TEST_F(PreferencesTest, AnUnreadableProfilesFileIsKeptAsideAndTheUserToldBeforeSaving) {
    fs::create_directories(app.dataFolder());
    test::writeFile(app.dataFile(kProfilesKind), "not an archive");
    HeadlessPreferencesWindow& w = open();
    ASSERT_EQ(app.notices.shown().size(), 1u);
    EXPECT_EQ(app.notices.shown()[0].title, test::text("unreadableFile"));
    EXPECT_TRUE(app.preferences()->arrProfiles().empty());
    std::string aside;
    // The name suffix is not known, so the folder is scanned; `rfind(prefix, 0) == 0` checks only
    // whether the name starts with the prefix.
    for (const auto& entry : fs::directory_iterator(app.dataFolder()))
        if (entry.path().filename().string().rfind("profiles.hvd.unreadable-", 0) == 0)
            aside = entry.path().string();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(test::readFile(aside), "not an archive");
    // Saving writes a new profiles file and does not touch the copy that was set aside.
    w.txtMyName.setStringValue("Ana");
    app.preferences()->saveChanges();
    EXPECT_EQ(readProfiles().at(0)->profileName(), "Ana");
    EXPECT_EQ(test::readFile(aside), "not an archive");
}

}  // namespace
}  // namespace billable
