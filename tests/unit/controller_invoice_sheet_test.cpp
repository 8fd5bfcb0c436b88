/*
 * Tests for the invoice sheet. raiseInvoiceWindow fills the sheet's fields from the selected
 * invoice, the first profile in the profiles file, the client whose identifier matches, and the
 * settings. endInvoiceWindow writes the services and materials texts back and closes the sheet.
 * The fixture puts one selected invoice on the invoices tab. Helpers write profiles and settings
 * into the test's data folder before each opening, as both are read again every time. Further
 * tests cover the profile alerts, the beep without a selection, printing, and saving as PDF.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "controller/home_folder.h"
#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "unit/test_support.h"

namespace billable {
namespace {

// Midnight on the given local date.
Date day(int year, int month, int dayOfMonth) {
    return dateFromLocalParts({year, month, dayOfMonth, 0, 0, 0});
}

// One invoice on the invoices tab, selected, with the example amounts: rate 50 for 2:15:30,
// materials 20.5 and deposit 50.
class ControllerInvoiceSheet : public ::testing::Test {
protected:
    HeadlessApp app{test::makeTempDirForCurrentTest()};
    appController& c = app.start();
    // A reference to the app's sheet, whose fields the tests read and type into.
    HeadlessInvoiceSheet& sheet = app.invoiceSheet;
    InvoicePtr invoice;

    void SetUp() override {
        invoice = Invoice::create(c.recordContext());
        invoice->setInvoiceNumber(std::string("3"));
        invoice->setClientName(std::string("Acme"));
        invoice->setClientID(std::string("C1"));
        invoice->setProjectName(std::string("Stock app"));
        invoice->setTotalTime(std::string("2:15:30"));
        invoice->setInvoiceDate(day(2007, 1, 5));
        invoice->setStartDate(day(2007, 1, 2));
        invoice->setEndDate(day(2007, 1, 31));
        invoice->setApprovalName(std::string("Jo"));
        invoice->setInvoiceNotes(std::string("\n01/03/07 - Design"));
        invoice->setMaterialsTotal(20.5f);
        invoice->setInvoiceDeposit(50.0f);
        // Rate 50 for 2:15:30, materials 20.5 and deposit 50 are the inputs to the worked totals
        // checked below.
        invoice->setInvoiceRate(50.0);
        c.setInvoices({invoice});
        app.selectTab(Tab::Invoices);
        app.invoicesView.selectRow(0);
    }

    // Only the identifier and street vary, while city, state and zip are fixed, so a test can tell
    // which client was used by its street.
    ClientPtr client(const char* id, const char* street) {
        ClientPtr cl = Client::create(c.recordContext());
        cl->setClientID(std::string(id));
        cl->setStreet(std::string(street));
        cl->setCity(std::string("Springfield"));
        cl->setState(std::string("IL"));
        cl->setPostalCode(std::string("62701"));
        return cl;
    }
    void writeProfiles(const ProfileList& profiles) {
        // The data folder is made first, since the profiles file is written into it.
        std::filesystem::create_directories(app.dataFolder());
        ASSERT_TRUE(
            writeFileAtomically(app.dataFile(kProfilesKind), encodeRecordList("profile", profiles))
                .ok);
    }
    ProfilePtr profile(const char* name) {
        ProfilePtr p = Profile::create(c.recordContext());
        p->setProfileName(std::string(name));
        p->setProfileAddress(std::string("1 Main St"));
        p->setProfileCity(std::string("Lyon"));
        p->setProfileState(std::string("RA"));
        p->setProfileZip(std::string("69001"));
        p->setProfilePhone(std::string("+33 4 00"));
        return p;
    }
    void setSetting(const std::string& key, const std::string& value) {
        MemoryLog log;
        // Writes one key straight into the settings file; the controller picks it up at the next
        // opening.
        ASSERT_TRUE(SettingsFile(app.settingsPath(), log).writeSettings(key, value));
    }
    // Opening and then closing leaves the filled values on the sheet, so tests read them
    // afterwards.
    void openAndClose() {
        c.raiseInvoiceWindow();
        c.endInvoiceWindow();
    }
};

TEST_F(ControllerInvoiceSheet, ShowsTheInvoiceTheProfileAndTheClientInBothDateFormats) {
    // Of the two profiles, the first, "Ana Design", is shown. Of the two clients, C1 is chosen by
    // identifier.
    writeProfiles({profile("Ana Design"), profile("Second profile")});
    c.setClients({client("C9", "Elsewhere"), client("C1", "12 Elm St")});
    setSetting("invoiceImage", "/pictures/logo.png");
    // Day first for 1 only: any other value is month first.
    const std::pair<const char*, std::array<const char*, 3>> formats[] = {
        {"0", {"01/05/07", "01/02/07", "01/31/07"}},
        {"1", {"05/01/07", "02/01/07", "31/01/07"}},
        {"2", {"01/05/07", "01/02/07", "01/31/07"}}};
    // Each format opens and closes the sheet anew, since the setting is read at every opening.
    for (const auto& [setting, dates] : formats) {
        SCOPED_TRACE(setting);
        setSetting("dateFormat", setting);
        c.raiseInvoiceWindow();
        EXPECT_TRUE(app.sheets.isOpen(sheet.invoiceWindow));
        EXPECT_EQ(c.invoiceOnSheet(), invoice);
        EXPECT_EQ(sheet.txtInvoiceDate.stringValue(), dates[0]);
        EXPECT_EQ(sheet.txtStartDate.stringValue(), dates[1]);
        EXPECT_EQ(sheet.txtEndDate.stringValue(), dates[2]);
        c.endInvoiceWindow();
    }
    // Read after the last close. The subtotal is 50 per hour × 2:15:30 (about 2.2583 hours) =
    // 112.92, and the total due is 112.92 + 20.50 − 50.00 = 83.42. "Net 15" and "-" appear even
    // though the invoice sets neither terms nor check number.
    const std::pair<const HeadlessTextField*, const char*> shown[] = {
        {&sheet.txtMyName, "Ana Design"},
        {&sheet.txtMyAddress, "1 Main St"},
        {&sheet.txtMyCity, "Lyon"},
        {&sheet.txtMyState, "RA"},
        {&sheet.txtMyZip, "69001"},
        {&sheet.txtMyPhone, "+33 4 00"},
        {&sheet.txtInvoiceNumber, "3"},
        {&sheet.txtClientName, "Acme"},
        {&sheet.txtClientAddress, "12 Elm St"},
        {&sheet.txtClientCity, "Springfield"},
        {&sheet.txtClientState, "IL"},
        {&sheet.txtClientZip, "62701"},
        {&sheet.txtApprovedBy, "Jo"},
        {&sheet.txtTerms, "Net 15"},
        {&sheet.txtProjectName, "Stock app"},
        {&sheet.txtHours, "2:15:30"},
        {&sheet.txtRate, "50.00"},
        {&sheet.txtSubTotal, "112.92"},
        {&sheet.txtMaterialsTotal, "20.50"},
        {&sheet.txtDeposit, "50.00"},
        {&sheet.txtTotalDue, "83.42"},
        {&sheet.txtCheckNumber, "-"},
    };
    for (const auto& [field, text] : shown) EXPECT_EQ(field->stringValue(), text);
    EXPECT_EQ(sheet.txtServices.string(), "\n01/03/07 - Design");
    // With no materials on the invoice, the text shows "None".
    EXPECT_EQ(sheet.txtMaterials.string(), "None");
    EXPECT_EQ(sheet.invoiceImageDisplay.shownPaths().back(), "/pictures/logo.png");
    EXPECT_TRUE(app.alerts.shown().empty());
}

TEST_F(ControllerInvoiceSheet, WithoutAMatchingClientThePreviousAddressStaysAndTheLastMatchWins) {
    writeProfiles({profile("Ana")});
    // Two clients share C1, and the later one's street is shown.
    c.setClients({client("C1", "First of two"), client("C1", "Second of two")});
    openAndClose();
    EXPECT_EQ(sheet.txtClientAddress.stringValue(), "Second of two");
    // Now no client has C1, so the client fields keep the street and zip from the previous
    // opening.
    c.setClients({client("C7", "Not this one")});
    openAndClose();
    EXPECT_EQ(sheet.txtClientAddress.stringValue(), "Second of two");
    EXPECT_EQ(sheet.txtClientZip.stringValue(), "62701");
}

TEST_F(ControllerInvoiceSheet, OnlyTheTwoTextsAreWrittenBackOnClosing) {
    writeProfiles({profile("Ana")});
    c.raiseInvoiceWindow();
    // All four fields are edited, but closing writes back only the services and materials texts.
    // The rate and deposit stay as the invoice had them.
    sheet.txtServices.setString("Design, reviewed");
    sheet.txtMaterials.setString("Two cables");
    sheet.txtRate.setStringValue("99.00");
    sheet.txtDeposit.setStringValue("0.00");
    // Cleared so that only the closing's log lines are compared.
    app.log.clear();
    c.endInvoiceWindow();
    EXPECT_FALSE(app.sheets.isOpen(sheet.invoiceWindow));
    EXPECT_EQ(c.invoiceOnSheet(), nullptr);
    EXPECT_EQ(invoice->invoiceNotes(), "Design, reviewed");
    EXPECT_EQ(invoice->invoiceMaterials(), "Two cables");
    EXPECT_EQ(invoice->SinvoiceRate(), "50.00");
    EXPECT_EQ(invoice->SinvoiceDeposit(), "50.00");
    EXPECT_EQ(app.log.lines(),
              std::vector<std::string>({"Invoice sheet", "sheet ended: code = 1"}));
}

TEST_F(ControllerInvoiceSheet, TheProfilesFileIsReadAfreshAtEveryOpening) {
    writeProfiles({profile("Before")});
    openAndClose();
    // The profiles are rewritten between openings; the second opening shows the new name, not a
    // remembered one.
    writeProfiles({profile("After")});
    openAndClose();
    EXPECT_EQ(sheet.txtMyName.stringValue(), "After");
}

struct ProfileCase {
    const char* name;
    // How the profiles file is set up before the sheet opens.
    enum { NoFile, EmptyList, EmptyName, AbsentName, Unreadable } state;
    const char* messageKey;  // the alert's; nullptr for its own message
    // The own-name text the sheet is expected to show afterwards.
    const char* shownName;
};

// Gives gtest the case's name to print for a failing parameter.
void PrintTo(const ProfileCase& pc, std::ostream* os) {
    *os << pc.name;
}

class ProfileChecks : public ControllerInvoiceSheet,
                      public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfileChecks, TheUserIsToldAndTheSheetOpensAllTheSame) {
    const ProfileCase& pc = GetParam();
    // A leftover value shows that the field is overwritten with the expected name rather than
    // kept.
    sheet.txtMyName.setStringValue("left from before");
    switch (pc.state) {
        case ProfileCase::NoFile:
            break;
        case ProfileCase::EmptyList:
            writeProfiles({});
            break;
        case ProfileCase::EmptyName:
            writeProfiles({profile("")});
            break;
        case ProfileCase::AbsentName: {
            ProfilePtr p = profile("x");
            p->setProfileName(std::nullopt);
            writeProfiles({p});
            break;
        }
        case ProfileCase::Unreadable:
            std::filesystem::create_directories(app.dataFolder());
            test::writeFile(app.dataFile(kProfilesKind), "not an archive");
            break;
    }
    c.raiseInvoiceWindow();
    EXPECT_TRUE(app.sheets.isOpen(sheet.invoiceWindow));
    // Whatever is wrong with the profiles, exactly one alert appears, titled profCheck with an s0K
    // button. The sheet still opens and shows the invoice number.
    ASSERT_EQ(app.alerts.shown().size(), 1u);
    const AlertRecord& alert = app.alerts.shown()[0];
    EXPECT_EQ(alert.title, test::text("profCheck"));
    EXPECT_EQ(alert.first, test::text("s0K"));
    if (pc.messageKey) {
        EXPECT_EQ(alert.message, test::text(pc.messageKey));
    } else {
        // The unreadable case has a message of its own, which names the profiles file's path.
        EXPECT_NE(alert.message.find(app.dataFile(kProfilesKind)), std::string::npos);
    }
    EXPECT_EQ(sheet.txtMyName.stringValue(), pc.shownName);
    EXPECT_EQ(sheet.txtInvoiceNumber.stringValue(), "3");
    if (pc.state == ProfileCase::Unreadable) {
        // A view only: the file stays as it is, and nothing is copied aside.
        EXPECT_EQ(test::readFile(app.dataFile(kProfilesKind)), "not an archive");
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(app.dataFolder()))
            files += entry.path().filename().string().rfind("profiles.hvd", 0) == 0;
        EXPECT_EQ(files, 1u);
    }
}

// A missing file or an empty list gives profCheckMsg, and an empty or absent name gives
// profNameCheckMsg. In every case the own name is shown empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileChecks,
    ::testing::Values(ProfileCase{"no_profiles_file", ProfileCase::NoFile, "profCheckMsg", ""},
                      ProfileCase{"no_profile_in_the_file", ProfileCase::EmptyList, "profCheckMsg",
                                  ""},
                      ProfileCase{"empty_name", ProfileCase::EmptyName, "profNameCheckMsg", ""},
                      ProfileCase{"absent_name", ProfileCase::AbsentName, "profNameCheckMsg", ""},
                      ProfileCase{"unreadable_file", ProfileCase::Unreadable, nullptr, ""}));

TEST_F(ControllerInvoiceSheet, AbsentDatesShowEmptyAndAMissingImageShowsNone) {
    writeProfiles({profile("Ana")});
    // Without start and end dates, both date fields are empty. No invoiceImage setting was
    // written, so the image view is given an empty path.
    invoice->setStartDate(std::nullopt);
    invoice->setEndDate(std::nullopt);
    c.raiseInvoiceWindow();
    EXPECT_EQ(sheet.txtStartDate.stringValue(), "");
    EXPECT_EQ(sheet.txtEndDate.stringValue(), "");
    EXPECT_EQ(sheet.invoiceImageDisplay.shownPaths().back(), "");
}

TEST_F(ControllerInvoiceSheet, OffTheInvoicesTabNothingHappensAndWithoutASelectionItBeeps) {
    // On the projects tab the call does nothing, not even a beep. On the invoices tab with no row
    // selected, it beeps once and opens no sheet and no alert.
    app.tabView.forceSelectedIndex(tabIndex(Tab::Projects));
    c.raiseInvoiceWindow();
    EXPECT_EQ(app.alerts.beeps(), 0);
    app.tabView.forceSelectedIndex(tabIndex(Tab::Invoices));
    app.invoicesView.deselectAll();
    c.raiseInvoiceWindow();
    EXPECT_EQ(app.alerts.beeps(), 1);
    EXPECT_TRUE(app.sheets.events().empty());
    EXPECT_TRUE(app.alerts.shown().empty());
}

TEST_F(ControllerInvoiceSheet, PrintingSetsTheMarginsAndAFailureIsShown) {
    // Prints the invoice box with a top margin of 0.1 and left and right margins of 1.0, and shows
    // no alert on success.
    c.print();
    ASSERT_EQ(app.printing.calls().size(), 1u);
    const PrintRecord& call = app.printing.calls()[0];
    EXPECT_EQ(call.kind, PrintRecord::Kind::Print);
    EXPECT_EQ(call.view, &sheet.invoiceBox);
    EXPECT_EQ(call.margins.top, 0.1);
    EXPECT_EQ(call.margins.left, 1.0);
    EXPECT_EQ(call.margins.right, 1.0);
    EXPECT_TRUE(app.alerts.shown().empty());
    // A failed print is shown as a printFailed alert that carries the printer's message.
    app.printing.setResult({false, "The printer is out of paper."});
    c.print();
    ASSERT_EQ(app.alerts.shown().size(), 1u);
    EXPECT_EQ(app.alerts.shown()[0].title, test::text("printFailed"));
    EXPECT_NE(app.alerts.shown()[0].message.find("out of paper"), std::string::npos);
}

TEST_F(ControllerInvoiceSheet, SavingAsPdfAsksWhereAndWritesThere) {
    writeProfiles({profile("Ana")});
    c.raiseInvoiceWindow();
    // Cancelling the save panel prints nothing. The panel was still asked with the home folder, a
    // name built from invoice number 3, one *.pdf filter and pdf as the default extension.
    app.panels.queueSaveResult(std::nullopt);
    c.saveInvoiceAsPDF();
    EXPECT_TRUE(app.printing.calls().empty());
    ASSERT_EQ(app.panels.savePanels().size(), 1u);
    const PanelOptions& asked = app.panels.savePanels()[0];
    EXPECT_EQ(asked.folder, userHomeFolder());
    EXPECT_EQ(asked.suggestedName, "Invoice 3.pdf");
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(asked.filters[0].patterns, std::vector<std::string>({"*.pdf"}));
    EXPECT_EQ(asked.defaultExtension, "pdf");

    // A path without an extension gets ".pdf" added. "invoice.PDF" is kept as it is, so the
    // extension check ignores case and the dot in "v1.2" is not taken for one.
    app.panels.queueSaveResult("/out/typed without extension");
    app.panels.queueSaveResult("/out/v1.2/invoice.PDF");
    c.saveInvoiceAsPDF();
    c.saveInvoiceAsPDF();
    ASSERT_EQ(app.printing.calls().size(), 2u);
    EXPECT_EQ(app.printing.calls()[0].kind, PrintRecord::Kind::Pdf);
    EXPECT_EQ(app.printing.calls()[0].path, "/out/typed without extension.pdf");
    EXPECT_EQ(app.printing.calls()[1].path, "/out/v1.2/invoice.PDF");

    // A failed PDF write shows a pdfFailed alert that names the chosen path.
    app.printing.setResult({false, "No space left on device."});
    app.panels.queueSaveResult("/out/full.pdf");
    c.saveInvoiceAsPDF();
    ASSERT_EQ(app.alerts.shown().size(), 1u);
    EXPECT_EQ(app.alerts.shown()[0].title, test::text("pdfFailed"));
    EXPECT_NE(app.alerts.shown()[0].message.find("/out/full.pdf"), std::string::npos);
}

}  // namespace
}  // namespace billable
