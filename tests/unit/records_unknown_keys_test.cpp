// Records read from a file written by a newer version (or by the platform's own archiver) keep the
// keys they do not know, and every save of their list writes them back after the known keys:
// saved whole or continued from the kept older records, and from copies of the records too.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "format/keyed_archive.h"
#include "format/plist.h"
#include "model/client.h"
#include "model/invoice.h"
#include "model/profile.h"
#include "model/project.h"
#include "model/record_list.h"
#include "model/session.h"
#include "storage/data_files.h"
#include "storage/day_normaliser.h"
#include "storage/list_encoder.h"
#include "storage/settings.h"
#include "support/manual_clock.h"
#include "support/record_setup.h"
#include "support/test_support.h"

namespace billable {
namespace {

using Dict = PlistValue::Dictionary;
using Array = PlistValue::Array;

// 2025-03-04 09:15:00 UTC.
constexpr Date kNow = 762772500.0;

// A data file opened for changes: its records' dictionaries, and room for more objects.
struct EditedFile {
    PlistValue tree;

    explicit EditedFile(const std::string& bytes) : tree(parsePropertyList(bytes)) {}
    Array& objects() {
        for (auto& [key, value] : tree.asDictionary()) {
            if (key == "$objects") return value.asArray();
        }
        throw std::logic_error("no $objects");
    }
    std::uint64_t add(PlistValue v) {
        objects().push_back(std::move(v));
        return objects().size() - 1;
    }
    std::vector<std::uint64_t> recordUids() {
        const PlistValue& root = objects().at(tree.find("$top")->find("root")->asUid());
        const PlistValue& list = objects().at(root.find("NS.objects")->asArray().at(0).asUid());
        std::vector<std::uint64_t> uids;
        for (const PlistValue& ref : list.find("NS.objects")->asArray())
            uids.push_back(ref.asUid());
        return uids;
    }
    // Adds `key` to record `uid`, before its "$class".
    void addKey(std::uint64_t uid, const std::string& key, PlistValue value) {
        Dict& d = objects().at(uid).asDictionary();
        d.insert(d.end() - 1, {key, std::move(value)});
    }
    std::uint64_t addClass(const std::string& name) {
        return add(PlistValue::dictionary(
            Dict{{"$classname", PlistValue::string(name)},
                 {"$classes",
                  PlistValue::array({PlistValue::string(name), PlistValue::string("NSObject")})}}));
    }
    std::string binary() const { return writeBinaryPropertyList(tree); }
};

// The keys of each record of a file, in order, and the value of `key` of each, with its references
// followed one level (enough for the values these tests keep).
struct FileView {
    std::vector<std::vector<std::string>> keys;
    std::vector<Dict> records;
    Array objects;

    explicit FileView(const std::string& bytes) {
        EditedFile file(bytes);
        objects = file.objects();
        for (const std::uint64_t uid : file.recordUids()) {
            std::vector<std::string> names;
            for (const auto& [k, v] : objects.at(uid).asDictionary()) names.push_back(k);
            keys.push_back(names);
            records.push_back(objects.at(uid).asDictionary());
        }
    }
    const PlistValue& value(std::size_t record, const std::string& key) const {
        for (const auto& [k, v] : records.at(record)) {
            if (k == key) return v;
        }
        throw std::out_of_range(key);
    }
    const PlistValue& object(std::size_t record, const std::string& key) const {
        return objects.at(value(record, key).asUid());
    }
};

class UnknownKeysTest : public ::testing::Test, protected test::RecordSetUp {
protected:
    UnknownKeysTest() : RecordSetUp(kNow) {}

    // What a newer version adds to each record: a text, a number in place, an absent value and an
    // object of a class of its own that refers to another.
    void addNewerKeys(EditedFile& file, std::uint64_t record) {
        const std::uint64_t label = file.add(PlistValue::string("Ärger – urgent"));
        const std::uint64_t attachment = file.add(
            PlistValue::dictionary(Dict{{"name", PlistValue::uid(label)},
                                        {"size", PlistValue::integer(2048)},
                                        {"$class", PlistValue::uid(file.addClass("Attachment"))}}));
        file.addKey(record, "newerLabel", PlistValue::uid(label));
        file.addKey(record, "newerCount", PlistValue::integer(7));
        file.addKey(record, "newerNothing", PlistValue::uid(0));
        file.addKey(record, "newerAttachment", PlistValue::uid(attachment));
    }

    void expectNewerKeys(const FileView& view, std::size_t record,
                         const std::vector<std::string>& knownKeys) {
        std::vector<std::string> expected = knownKeys;
        for (const char* k : {"newerLabel", "newerCount", "newerNothing", "newerAttachment"})
            expected.push_back(k);
        expected.push_back("$class");
        EXPECT_EQ(view.keys.at(record), expected);
        EXPECT_EQ(view.object(record, "newerLabel"), PlistValue::string("Ärger – urgent"));
        EXPECT_EQ(view.value(record, "newerCount"), PlistValue::integer(7));
        EXPECT_EQ(view.value(record, "newerNothing"), PlistValue::uid(0));
        const PlistValue& attachment = view.object(record, "newerAttachment");
        EXPECT_EQ(*attachment.find("size"), PlistValue::integer(2048));
        EXPECT_EQ(*attachment.find("name"), view.value(record, "newerLabel"));  // still shared
        EXPECT_EQ(
            *view.objects.at(attachment.find("$class")->asUid()).find("$classes"),
            PlistValue::array({PlistValue::string("Attachment"), PlistValue::string("NSObject")}));
    }
};

template <class R>
class EveryRecord : public UnknownKeysTest {};

using RecordTypes = ::testing::Types<Client, Project, Session, Invoice, Profile>;
TYPED_TEST_SUITE(EveryRecord, RecordTypes);

// Load, save, load and save again: the newer keys come after the known ones every time, and a
// copy of the record writes them too.
TYPED_TEST(EveryRecord, KeepsNewerKeysThroughLoadsSavesAndCopies) {
    using R = TypeParam;
    const std::string rootKey = "list";
    const std::string plain = encodeRecordList<R>(rootKey, {R::create(this->ctx)});
    const std::vector<std::string> knownKeys = [&] {
        std::vector<std::string> k = FileView(plain).keys.at(0);
        k.pop_back();  // "$class"
        return k;
    }();
    EditedFile newer(plain);
    this->addNewerKeys(newer, newer.recordUids().at(0));

    std::vector<std::shared_ptr<R>> loaded =
        decodeRecordList<R>(newer.binary(), rootKey, this->ctx);
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_NE(loaded[0]->unknownKeys(), nullptr);
    const std::string saved = encodeRecordList<R>(rootKey, loaded);
    this->expectNewerKeys(FileView(saved), 0, knownKeys);

    const std::vector<std::shared_ptr<R>> again = decodeRecordList<R>(saved, rootKey, this->ctx);
    EXPECT_EQ(encodeRecordList<R>(rootKey, again), saved);

    auto copy = std::make_shared<R>(*again[0]);
    const std::string withCopy = encodeRecordList<R>(rootKey, {again[0], copy});
    this->expectNewerKeys(FileView(withCopy), 1, knownKeys);
    // A record without newer keys has none, and a fresh record keeps nothing.
    EXPECT_EQ(decodeRecordList<R>(plain, rootKey, this->ctx)[0]->unknownKeys(), nullptr);
    EXPECT_EQ(R::create(this->ctx)->unknownKeys(), nullptr);
}

// Keys the records have but never archive (the button cells of a session, the money texts and
// the grand total of an invoice) are worked out or set afresh: a file that holds them keeps
// nothing of them.
TEST_F(UnknownKeysTest, TheRecordsOwnUnarchivedKeysAreNotKept) {
    EditedFile sessions(encodeRecordList<Session>("sessions", {Session::create(ctx)}));
    const std::uint64_t s = sessions.recordUids().at(0);
    sessions.addKey(s, "startClock", PlistValue::uid(sessions.add(PlistValue::string("cell"))));
    sessions.addKey(s, "textNotes", PlistValue::integer(1));
    sessions.addKey(s, "newer", PlistValue::integer(2));
    const std::string savedSessions =
        encodeRecordList("sessions", decodeRecordList<Session>(sessions.binary(), "sessions", ctx));
    EXPECT_EQ(FileView(savedSessions).keys.at(0),
              (std::vector<std::string>{"projectName", "clientName", "sessionDate", "startTime",
                                        "endTime", "txtNotes", "projectIDref", "sessionID", "newer",
                                        "$class"}));

    auto invoice = Invoice::create(ctx);
    invoice->setTotalTime("1:0:0");
    invoice->setInvoiceRate(10.0);
    EditedFile invoices(encodeRecordList<Invoice>("invoices", {invoice}));
    const std::uint64_t i = invoices.recordUids().at(0);
    invoices.addKey(i, "StotalDue", PlistValue::uid(invoices.add(PlistValue::string("999.00"))));
    invoices.addKey(i, "grandTotal", PlistValue::real(999.0));
    const auto loaded = decodeRecordList<Invoice>(invoices.binary(), "invoices", ctx);
    EXPECT_EQ(loaded.at(0)->unknownKeys(), nullptr);
    EXPECT_EQ(loaded.at(0)->StotalDue(), "10.00");
}

// A long list saved again and again: going on from the kept older records writes what a whole
// encoding writes, the newer keys included, for loaded records, for records changed and for
// copies added this run; an object every record refers to stays one object.
TEST_F(UnknownKeysTest, ListsSavedFromWhereTheyLeftOffKeepTheNewerKeys) {
    SessionList plain;
    for (int n = 0; n < 1500; ++n) {
        auto s = Session::create(ctx);
        s->setSessionID("S" + std::to_string(n));
        s->setTxtNotes("Notes " + std::to_string(n % 9));
        plain.push_back(s);
    }
    EditedFile newer(encodeRecordList("sessions", plain));
    const std::uint64_t shared = newer.add(PlistValue::string("shared by every session"));
    const std::vector<std::uint64_t> uids = newer.recordUids();
    for (std::size_t n = 0; n < uids.size(); ++n) {
        newer.addKey(uids[n], "newerShared", PlistValue::uid(shared));
        if (n % 2 == 0) newer.addKey(uids[n], "newerOwn", PlistValue::integer(static_cast<int>(n)));
    }

    RecordList<Session> list{&ctx->marks()};
    list.assign(decodeRecordList<Session>(newer.binary(), "sessions", ctx));
    ListEncoder encoder;
    const auto save = [&] {
        std::string bytes = encoder.encode("sessions", list.items(), ctx->marks()).bytes;
        EXPECT_EQ(bytes, encodeRecordList("sessions", list.items()));
        return bytes;
    };
    save();
    list.push_back(std::make_shared<Session>(*list[4]));
    save();
    list.push_back(std::make_shared<Session>(*list[7]));
    list[list.size() - 2]->setTxtNotes("the copy changed");
    const std::string bytes = save();
    EXPECT_TRUE(encoder.continued());
    list[10]->setTxtNotes("an older one changed");
    save();
    EXPECT_FALSE(encoder.continued());

    const FileView view(bytes);
    ASSERT_EQ(view.records.size(), 1502u);
    for (std::size_t n : {std::size_t{0}, std::size_t{7}, std::size_t{1500}, std::size_t{1501}}) {
        EXPECT_EQ(view.value(n, "newerShared"), view.value(0, "newerShared")) << n;
    }
    EXPECT_EQ(view.object(1500, "newerShared"), PlistValue::string("shared by every session"));
    EXPECT_EQ(view.value(1500, "newerOwn"), PlistValue::integer(4));
    EXPECT_EQ(view.keys.at(1501).size(), 10u);  // eight, "newerShared", "$class"
}

// A long list, read ahead on a second thread, whose records with newer keys and without them
// alternate in runs: each record keeps exactly the keys it was written with.
TEST_F(UnknownKeysTest, RecordsWithAndWithoutNewerKeysMixedInALongList) {
    SessionList plain;
    for (int n = 0; n < 3000; ++n) {
        auto s = Session::create(ctx);
        s->setSessionID("S" + std::to_string(n));
        plain.push_back(s);
    }
    EditedFile newer(encodeRecordList("sessions", plain));
    const std::vector<std::uint64_t> uids = newer.recordUids();
    const auto hasNewer = [](std::size_t n) { return (n / 3) % 4 == 1 || n % 500 == 499; };
    for (std::size_t n = 0; n < uids.size(); ++n) {
        if (hasNewer(n)) newer.addKey(uids[n], "newer", PlistValue::integer(static_cast<int>(n)));
    }
    for (const std::string& bytes : {newer.binary(), writeXmlPropertyList(newer.tree)}) {
        const SessionList loaded = decodeRecordList<Session>(bytes, "sessions", ctx);
        ASSERT_EQ(loaded.size(), 3000u);
        for (std::size_t n = 0; n < loaded.size(); ++n) {
            ASSERT_EQ(loaded[n]->unknownKeys() != nullptr, hasNewer(n)) << n;
            if (hasNewer(n)) {
                EXPECT_EQ(loaded[n]->unknownKeys()->entries().at(0).value,
                          PlistValue::integer(static_cast<int>(n)));
            }
        }
    }
}

}  // namespace
}  // namespace billable
