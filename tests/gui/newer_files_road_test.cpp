// A clients file written by a newer version, whose client carries keys this version does not
// know: a person edits the client in the real window, and every save (a tab switch, quitting)
// writes the edit and keeps those keys and their values.
#include <QTabWidget>

#include "format/plist.h"
#include "gui/gui_test_support.h"

using namespace billable;
using namespace billable::guitest;

namespace {

using Dict = PlistValue::Dictionary;

// Searches the archive's top dictionary entry by entry for "$objects" and returns a reference to
// it, so the setup below can append to that array in place; an archive without it ends the test
// process through qFatal.
PlistValue& objectsOf(PlistValue& archive) {
    for (auto& [key, value] : archive.asDictionary()) {
        if (key == "$objects") return value;
    }
    qFatal("no $objects");
}

// The first record of a clients file, parsed.
Dict firstClient(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // A file that cannot be opened gives an empty record rather than an error.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    PlistValue archive = parsePropertyList(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const PlistValue::Array& objects = objectsOf(archive).asArray();
    // The walk goes $top's root, then the first entry of its NS.objects (the list), then the first
    // entry of that list's NS.objects (the record); each step is a Uid used as an index into
    // $objects, and at() throws if it is out of range.
    const PlistValue& root = objects.at(archive.find("$top")->find("root")->asUid());
    const PlistValue& list = objects.at(root.find("NS.objects")->asArray().at(0).asUid());
    const PlistValue& record = objects.at(list.find("NS.objects")->asArray().at(0).asUid());
    Dict client = record.asDictionary();
    // Texts the record refers to, resolved for the checks below.
    for (auto& [key, value] : client) {
        // Only non-zero references to String objects are replaced by the string itself; references
        // to anything else stay Uids, and inline values such as the integer loyaltyLevel are left
        // as they are.
        if (value.is(PlistValue::Type::Uid) && value.asUid() != 0 &&
            objects.at(value.asUid()).is(PlistValue::Type::String))
            value = objects.at(value.asUid());
    }
    return client;
}

// Dict keeps its entries in order as key and value pairs, so lookup is a linear scan; the pointer
// is into `record` and is null when the key is absent.
const PlistValue* valueOf(const Dict& record, const std::string& key) {
    for (const auto& [k, v] : record) {
        if (k == key) return &v;
    }
    return nullptr;
}

// Keys are returned in stored order, so comparing them checks order as well as presence.
std::vector<std::string> keysOf(const Dict& record) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : record) keys.push_back(k);
    return keys;
}

}  // namespace

class NewerFilesRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void editingAClientKeepsTheKeysOfANewerVersion();
};

void NewerFilesRoadTest::editingAClientKeepsTheKeysOfANewerVersion() {
    AppUnderTest t("newer", [](const QString& folder) {
        // One Client record in which each of these string keys holds its own name as its value.
        KeyedArchiver archiver;
        archiver.beginRecord("Client");
        for (const char* key : {"company", "contactName", "email", "streetAddress", "city",
                                "country", "state", "postalCode", "phoneNumber"})
            archiver.encodeString(key, key);
        archiver.encodeString("clientID", "1804289383");
        archiver.endRecord();
        // The archive is parsed back into a tree so that keys can be added at the object level
        // before it is written.
        PlistValue archive = parsePropertyList(archiver.finish("clients"));
        PlistValue::Array& objects = objectsOf(archive).asArray();
        objects.push_back(PlistValue::string("Slack: #nordlys"));
        // The appended string is the last entry of $objects, so its index is the Uid that refers
        // to it.
        const std::uint64_t channel = objects.size() - 1;
        for (PlistValue& object : objects) {
            // Only the record has a clientID key; every other object in $objects is left alone.
            if (!object.find("clientID")) continue;
            Dict& record = object.asDictionary();
            // Inserting before end() - 1 puts the new keys ahead of the record's last key, which
            // the expected order below shows as $class.
            record.insert(record.end() - 1, {"chatChannel", PlistValue::uid(channel)});
            record.insert(record.end() - 1, {"loyaltyLevel", PlistValue::integer(3)});
        }
        QFile file(folder + "/clients.hvd");
        QVERIFY(file.open(QIODevice::WriteOnly));
        const std::string bytes = writeBinaryPropertyList(archive);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    });
    QVERIFY(t.showWindow());
    QTableView* clients = t.tableOf(Tab::Clients);
    // The file read at start-up holds exactly the one client.
    QCOMPARE(clients->model()->rowCount(), 1);
    const std::string path = t.dataFile("clients.hvd");

    QVERIFY(typeIntoCell(clients, cellAt(clients, 0, columns::clients(), "company"),
                         "Nordlys Design AS"));
    auto* tabs = t.child<QTabWidget>("mainTabView");
    clickTab(t, tabIndex(Tab::Projects));
    clickTab(t, tabIndex(Tab::Clients));  // saves the clients, then leaves them be
    clickTab(t, tabIndex(Tab::Projects));
    // Confirms the last switch took effect, so the save it triggers is the one waited for next.
    QCOMPARE(tabs->currentIndex(), tabIndex(Tab::Projects));

    t.waitForSaves();
    Dict saved = firstClient(path);
    QCOMPARE(valueOf(saved, "company")->asString(), std::string("Nordlys Design AS"));
    const std::vector<std::string> expected{
        "company",     "contactName",  "email",      "streetAddress", "city",
        "country",     "state",        "postalCode", "phoneNumber",   "clientID",
        "chatChannel", "loyaltyLevel", "$class"};
    // The unknown keys must come back in their place, after clientID and before $class.
    QCOMPARE(keysOf(saved), expected);
    // The string is resolved by firstClient from the Uid, so this also checks the reference still
    // points at the same text.
    QCOMPARE(valueOf(saved, "chatChannel")->asString(), std::string("Slack: #nordlys"));
    QCOMPARE(valueOf(saved, "loyaltyLevel")->asInteger().value, std::int64_t{3});

    // Quitting with an edit not yet saved writes both again.
    clickTab(t, tabIndex(Tab::Clients));
    QVERIFY(typeIntoCell(clients, cellAt(clients, 0, columns::clients(), "city"), "Tromsø"));
    // The window is made active first so that Ctrl+Q reaches it and goes through the window's quit
    // path.
    t.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t.window()));
    QTest::keyClick(&t.window(), Qt::Key_Q, Qt::ControlModifier);
    t.waitForSaves();
    saved = firstClient(path);
    QCOMPARE(valueOf(saved, "city")->asString(), std::string("Tromsø"));
    QCOMPARE(keysOf(saved), expected);
    QCOMPARE(valueOf(saved, "chatChannel")->asString(), std::string("Slack: #nordlys"));
}

QTEST_MAIN(NewerFilesRoadTest)
#include "newer_files_road_test.moc"
