// Damaged and crafted files in place of a data file or of the settings file, each with what
// reading it must do. Whatever it is, the reader never crashes, never hangs, never holds more
// memory than a bound proportional to the file, and never takes a damaged list for an empty one:
// a file it cannot read whole is refused with a message naming it, and its bytes are kept aside
// before anything could be saved over it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "format/plist.h"
#include "model/session.h"
#include "reliability/allocation_meter.h"
#include "storage/data_files.h"
#include "storage/day_normaliser.h"
#include "storage/settings.h"
#include "support/manual_clock.h"
#include "support/record_setup.h"
#include "support/test_support.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

constexpr Date kNow = 818692200.0;  // 2026-12-11 14:30:00 UTC
constexpr std::size_t kMiB = std::size_t{1} << 20;

std::string fixture(const std::string& name) {
    return test::readFile(std::string(BILLABLE_FIXTURES_DIR) + "/hostile/" + name);
}

// A binary property list of `depth` arrays, each holding the next, around one text.
std::string nestedBinary(std::size_t depth) {
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    const auto put = [&out](std::uint64_t v, unsigned width) {
        for (unsigned i = width; i-- > 0;) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    for (std::size_t i = 0; i < depth; ++i) {
        offsets.push_back(out.size());
        out += static_cast<char>(0xA1);
        put(i + 1, 4);
    }
    offsets.push_back(out.size());
    out += "\x51x";
    const std::uint64_t table = out.size();
    for (const std::uint64_t offset : offsets) put(offset, 4);
    out += std::string(6, '\0');
    out += '\x04';
    out += '\x04';
    put(offsets.size(), 8);
    put(0, 8);
    put(table, 8);
    return out;
}

std::string nestedXml(std::size_t depth) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">";
    out.reserve(depth * 15 + 100);
    for (std::size_t i = 0; i < depth; ++i) out += "<array>";
    for (std::size_t i = 0; i < depth; ++i) out += "</array>";
    return out + "</plist>";
}

enum class Expect {
    Loads,          // read, every record there
    Refused,        // unreadable; the bytes kept aside, byte for byte
    RefusedUnread,  // unreadable without being read (not a regular file): left where it is
    MovedAside,     // too large to read: moved aside whole
};

struct HostileFile {
    const char* name;
    // Puts the hostile thing at `path`.
    std::function<void(const std::string& path)> make;
    Expect expect;
    const char* messagePart = "";  // a word the message must hold
    // For Loads: what the first session's notes read as.
    const char* notes = nullptr;
};

void PrintTo(const HostileFile& f, std::ostream* os) {
    *os << f.name;
}

std::function<void(const std::string&)> fixtureFile(const std::string& name) {
    return [name](const std::string& path) { test::writeFile(path, fixture(name)); };
}

std::function<void(const std::string&)> bytes(std::function<std::string()> make) {
    return [make](const std::string& path) { test::writeFile(path, make()); };
}

std::vector<HostileFile> hostileFiles() {
    const auto f = fixtureFile;
    return {
        {"PlainSample", f("sample_written_plainly.hvd"), Expect::Loads, "", "Tiles, checked"},
        {"DamagedRootKey", f("root_key_damaged.hvd"), Expect::Refused, "no list under"},
        {"ListCountDamagedToZero", f("list_count_zero.hvd"), Expect::Refused, "list is damaged"},
        {"StringHoldsItself", f("cycle_string_holds_itself.hvd"), Expect::Refused},
        {"RecordIsItsOwnClass", f("cycle_record_is_its_own_class.hvd"), Expect::Refused, "class"},
        {"ListHoldsItself", f("cycle_list_holds_itself.hvd"), Expect::Refused, "record 3"},
        {"RootHoldsItself", f("cycle_root_holds_itself.hvd"), Expect::Refused},
        {"FieldUidOutOfRange", f("uid_field_out_of_range.hvd"), Expect::Refused, "4294967295"},
        {"ClassUidOutOfRange", f("uid_class_out_of_range.hvd"), Expect::Refused, "4000"},
        {"ListElementOutOfRange", f("uid_list_element_out_of_range.hvd"), Expect::Refused, "77"},
        {"RootUidOutOfRange", f("uid_root_out_of_range.hvd"), Expect::Refused, "99"},
        {"RootKeyOutOfRange", f("uid_root_key_out_of_range.hvd"), Expect::Refused, "123456"},
        {"ObjectsCount2e31", f("count_objects_2e31.hvd"), Expect::Refused, "2147483648"},
        {"ObjectsCount2e32", f("count_objects_2e32.hvd"), Expect::Refused, "4294967296"},
        {"ObjectsCount2e63", f("count_objects_2e63.hvd"), Expect::Refused},
        {"ObjectsCount2e64Minus1", f("count_objects_2e64_minus_1.hvd"), Expect::Refused},
        {"ListCount2e63", f("count_list_2e63.hvd"), Expect::Refused},
        {"RecordCount2e32", f("count_record_2e32.hvd"), Expect::Refused},
        {"TrailerOffsetSize0", f("trailer_offset_size_0.hvd"), Expect::Refused, "trailer"},
        {"TrailerOffsetSize9", f("trailer_offset_size_9.hvd"), Expect::Refused, "trailer"},
        {"TrailerRefSize0", f("trailer_ref_size_0.hvd"), Expect::Refused, "trailer"},
        {"TrailerCount2e64Minus1", f("trailer_count_2e64_minus_1.hvd"), Expect::Refused},
        {"TrailerCount0", f("trailer_count_0.hvd"), Expect::Refused, "no objects"},
        {"TrailerTop2e64Minus1", f("trailer_top_2e64_minus_1.hvd"), Expect::Refused},
        {"TrailerTable2e64Minus1", f("trailer_table_2e64_minus_1.hvd"), Expect::Refused},
        {"TrailerTable0", f("trailer_table_0.hvd"), Expect::Refused},
        {"TrailerTableInsideTrailer", f("trailer_table_inside_trailer.hvd"), Expect::Refused},
        {"NestedAMillionDeep", bytes([] { return nestedBinary(1000000); }), Expect::Refused},
        {"NestedAMillionDeepXml", bytes([] { return nestedXml(1000000); }), Expect::Refused,
         "deeper"},
        {"HighSurrogateAlone", f("surrogate_high_alone.hvd"), Expect::Loads, "", "a\uFFFDb"},
        {"LowSurrogateAlone", f("surrogate_low_alone.hvd"), Expect::Loads, "", "\uFFFDab"},
        {"HighSurrogateAtTheEnd", f("surrogate_high_at_end.hvd"), Expect::Loads, "", "ab\uFFFD"},
        {"SurrogateReferenceInXml", f("xml_surrogate_reference.hvd"), Expect::Refused},
        {"BillionLaughs", f("xml_billion_laughs.hvd"), Expect::Refused},
        {"ExternalEntity", f("xml_external_entity.hvd"), Expect::Refused, "external entity"},
        {"ExternalParameterEntity", f("xml_external_parameter_entity.hvd"), Expect::Refused,
         "external entity"},
        {"DateInfinity", f("date_infinity.hvd"), Expect::Refused, "finite"},
        {"DateMinusInfinity", f("date_minus_infinity.hvd"), Expect::Refused, "finite"},
        {"DateNaN", f("date_nan.hvd"), Expect::Refused, "finite"},
        {"Date1e999Xml", f("date_1e999_xml.hvd"), Expect::Refused, "finite"},
        {"DateMinus1e999Xml", f("date_minus_1e999_xml.hvd"), Expect::Refused, "finite"},
        {"DateNaNXml", f("date_nan_xml.hvd"), Expect::Refused, "finite"},
        {"AFolder", [](const std::string& path) { fs::create_directory(path); },
         Expect::RefusedUnread, "not a regular file"},
        {"ALinkToDevZero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
         Expect::RefusedUnread, "not a regular file"},
        {"APipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         Expect::RefusedUnread, "not a regular file"},
        {"ThreeGigabytesSparse",
         [](const std::string& path) {
             test::writeFile(path, "bplist00");
             ASSERT_EQ(::truncate(path.c_str(), off_t{3} << 30), 0);
         },
         Expect::MovedAside, "far more than any data file"},
    };
}

// What reading sessions needs: a folder, the settings, the day normalisation.
class ReadingSessions : public ::testing::Test, protected test::RecordSetUp {
protected:
    ReadingSessions() : RecordSetUp(kNow) {}
    std::string path = dir + "/sessions.hvd";
};

class HostileDataFile : public ReadingSessions, public testing::WithParamInterface<HostileFile> {};

TEST_P(HostileDataFile, IsReadWholeOrRefusedAndKept) {
    const HostileFile& hostile = GetParam();
    hostile.make(path);
    const bool regular = fs::is_regular_file(fs::symlink_status(path));
    const std::uintmax_t size = regular ? fs::file_size(path) : 0;
    const std::string original =
        regular && size < std::uintmax_t{64} * kMiB ? test::readFile(path) : std::string();

    SessionList sessions{Session::create(ctx)};
    const SessionPtr before = sessions[0];
    LoadResult r;
    std::size_t peak = 0;
    {
        const test::AllocationMeter meter;
        r = loadRecordList<Session>(path, "sessions", ctx, log, kNow, sessions);
        peak = meter.peakBytes();
    }
    // The bound: the unarchiver's own (64 MB and 32 bytes a byte) and the file read whole.
    const std::uintmax_t read = size <= kLargestDataFile ? size : 0;
    if (test::AllocationMeter::available()) {
        EXPECT_LE(peak, 64 * kMiB + 40 * read) << peak;
    }

    if (hostile.expect == Expect::Loads) {
        ASSERT_EQ(r.status, LoadResult::Status::Loaded) << r.message;
        ASSERT_FALSE(sessions.empty());
        EXPECT_EQ(sessions[0]->txtNotes(), OptText(hostile.notes));
        return;
    }
    ASSERT_EQ(r.status, LoadResult::Status::Unreadable);
    EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(hostile.messagePart), std::string::npos) << r.message;
    EXPECT_EQ(log.countPrefix("main: Caught "), 1);
    ASSERT_EQ(sessions.size(), 1u);  // the list keeps what it held
    EXPECT_EQ(sessions[0], before);
    switch (hostile.expect) {
        case Expect::Refused:
            ASSERT_TRUE(r.asidePath.has_value());
            EXPECT_EQ(test::readFile(*r.asidePath), original);
            EXPECT_EQ(test::readFile(path), original);
            break;
        case Expect::RefusedUnread:
            EXPECT_FALSE(r.asidePath.has_value());
            EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
            break;
        case Expect::MovedAside:
            ASSERT_TRUE(r.asidePath.has_value());
            EXPECT_EQ(fs::file_size(*r.asidePath), size);
            EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
            break;
        case Expect::Loads:
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileDataFile, testing::ValuesIn(hostileFiles()),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Every single-byte change of a small sessions file either reads with every record or is refused:
// a damaged file is never read as a shorter or an empty list without a word.
using HostileDataFileSweep = ReadingSessions;

TEST_F(HostileDataFileSweep, NoByteChangeLosesRecordsSilently) {
    const std::string good = fixture("sample_written_plainly.hvd");
    int refused = 0, read = 0;
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (const int value : {0x00, 0x01, 0x0F, 0x7F, 0x80, 0xA0, 0xA1, 0xFF}) {
            std::string changed = good;
            changed[i] = static_cast<char>(value);
            if (changed == good) continue;
            try {
                const SessionList sessions = decodeRecordList<Session>(changed, "sessions", ctx);
                EXPECT_EQ(sessions.size(), 2u) << "byte " << i << " = " << value;
                ++read;
            } catch (const std::exception&) {
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);
}

// What the settings reader does with the same things in place of the settings file: it reads
// month first, without hanging, crashing or reading a huge file into memory. Each read runs in a
// child process, so that a hang fails the test instead of stopping it.
class HostileSettingsFile : public testing::Test {
protected:
    // The date-format setting the child read, -1 when it crashed, -2 when it hung.
    int readInChild() {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            MemoryLog log;
            SettingsFile settings(path, log);
            const test::AllocationMeter meter;
            int value = settings.getDateFormatSetting();
            if (test::AllocationMeter::available() && meter.peakBytes() > 64 * kMiB) value = 1000;
            const ssize_t written = ::write(fds[1], &value, sizeof value);
            ::_exit(written == sizeof value ? 0 : 1);
        }
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        int value = -2;
        if (::poll(&p, 1, 60000) == 1 && ::read(fds[0], &value, sizeof value) != sizeof value)
            value = -1;
        ::close(fds[0]);
        if (value == -2) ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return value;
    }

    std::string dir = test::makeTempDirForCurrentTest();
    std::string path = dir + "/hvSettings.plist";
};

TEST_F(HostileSettingsFile, ReadsMonthFirstFromAnythingThatIsNoSettingsFile) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a folder", [&] { fs::create_directory(path); }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); }},
        {"a pipe", [&] { ::mkfifo(path.c_str(), 0600); }},
        {"3 GB sparse",
         [&] {
             test::writeFile(path, "<?xml version=\"1.0\"?><plist><dict><key>dateFormat</key>");
             ASSERT_EQ(::truncate(path.c_str(), off_t{3} << 30), 0);
         }},
        {"a million arrays deep", [&] { test::writeFile(path, nestedBinary(1000000)); }},
        {"a million arrays deep in XML", [&] { test::writeFile(path, nestedXml(1000000)); }},
        {"billion laughs",
         [&] {
             std::string text = fixture("xml_billion_laughs.hvd");
             text.replace(text.find("<plist"), std::string::npos,
                          "<plist><dict><key>dateFormat</key><string>&lol9;</string></dict>"
                          "</plist>");
             test::writeFile(path, text);
         }},
    };
    for (const auto& [name, make] : cases) {
        fs::remove_all(path);
        make();
        EXPECT_EQ(readInChild(), 0) << name;
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << name;
    }
}

}  // namespace
}  // namespace billable
