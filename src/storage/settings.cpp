/*
 * Reads and writes a small property-list settings file, caching what it parses. current() compares
 * the file's stamp with the stamp of the last read and parses again only when they differ; inside
 * a batch (beginBatch/endBatch, nested by depth) it looks at the file only once. When the file is
 * missing it tries to create it from the compiled-in first copy, and falls back to that copy's
 * values when it cannot. writeSettings reads the whole file and sets one key. It then checks that
 * the new bytes read back and fit the size limit, writes them atomically, and refreshes the cache
 * from them.
 */
#include "storage/settings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include <QDir>

#include "format/plist.h"
#include "model/money.h"
#include "platform/clock.h"
#include "storage/atomic_file.h"

namespace billable {

extern const char* const kSettingsFirstCopy;  // resources/hvSettings.plist, compiled in

namespace {

constexpr const char* kDateFormatKey = "dateFormat";
constexpr const char* kInvoiceImageKey = "invoiceImage";

// A settings file holds a few hundred bytes; a larger one is no settings file and is not read.
constexpr std::uint64_t kLargestSettingsFile = std::uint64_t{1} << 20;

// The settings file's bytes; a failure is told in the settings' own words.
FileRead readSettingsFile(const std::string& path) {
    // readWholeFile refuses files above 1 MiB; only the wording of a failure changes here.
    FileRead file = readWholeFile(path, kLargestSettingsFile);
    if (file.status != FileRead::Status::Failed) return file;
    if (file.tooLarge) {
        file.error = "it is far larger than a settings file";
    } else if (file.errorNumber != 0) {
        // Without an error number, readWholeFile's own error text is kept.
        file.error = std::strerror(file.errorNumber);
    }
    return file;
}

// The root dictionary of a settings file; throws ArchiveError for anything else.
PlistValue parseSettings(std::string_view bytes) {
    PlistValue root = parsePropertyList(bytes);
    if (!root.is(PlistValue::Type::Dictionary)) {
        throw ArchiveError("its root is " + std::string(describe(root.type())) +
                           ", not a dictionary");
    }
    return root;
}

// "dateFormat" read the way the platform reads an integer from a text or a number.
int dateFormatOf(const PlistValue& root) {
    const PlistValue* v = root.find(kDateFormatKey);
    // A missing key gives 0, as does any type that is not handled below.
    if (!v) return 0;
    switch (v->type()) {
        case PlistValue::Type::String:
            return intValue(v->asString());
        case PlistValue::Type::Boolean:
            return v->asBoolean() ? 1 : 0;
        case PlistValue::Type::Integer: {
            const PlistInteger n = v->asInteger();
            // Integers out of int's range are clamped: 5000000000 gives INT_MAX.
            if (n.beyondInt64) return std::numeric_limits<int>::max();
            if (n.value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
            if (n.value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
            return static_cast<int>(n.value);
        }
        case PlistValue::Type::Real: {
            // NaN gives 0 and infinities clamp. Other values truncate toward zero, so 3.9 gives 3
            // and -3.9 gives -3.
            const double r = v->asReal();
            if (std::isnan(r)) return 0;
            if (r >= 2147483647.0) return std::numeric_limits<int>::max();
            if (r <= -2147483648.0) return std::numeric_limits<int>::min();
            return static_cast<int>(r);
        }
        default:
            return 0;
    }
}

std::optional<std::string> invoiceImageOf(const PlistValue& root) {
    const PlistValue* v = root.find(kInvoiceImageKey);
    // A value that is not a string counts as no image.
    if (!v || !v->is(PlistValue::Type::String)) return std::nullopt;
    return v->asString();
}

// A property list text holds valid UTF-8 without control characters other than tab and line
// breaks (XML cannot carry the others).
bool fitsPropertyList(std::string_view text) {
    // Invalid UTF-8 is replaced while decoding, so the bytes encoded again differ from the input
    // and the text is refused.
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (decoded.toUtf8() != QByteArray(text.data(), static_cast<qsizetype>(text.size()))) {
        return false;
    }
    // A byte check is enough, because every byte of a multi-byte UTF-8 character is 0x80 or above.
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

}  // namespace

SettingsFile::SettingsFile(std::string path, Log& log, Access access)
    : path_(std::move(path)), log_(log), access_(access) {}

std::string SettingsFile::defaultPath() {
    // XDG_CONFIG_HOME is used only when it is an absolute path; otherwise the folder is ~/.config.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder = (config && config[0] == '/') ? std::string(config)
                                                      : QDir::homePath().toStdString() + "/.config";
    return folder + "/Deziriri_RIR/hvSettings.plist";
}

const std::string& SettingsFile::firstCopy() {
    // Built once, on the first call.
    static const std::string bytes(kSettingsFirstCopy);
    return bytes;
}

bool SettingsFile::ensureFileExists(std::string* error) {
    std::error_code ec;
    // An error while checking counts as no file, and creating one is tried.
    if (std::filesystem::exists(path_, ec)) return true;
    if (access_ == Access::ReadOnly) {
        if (error) *error = "the settings are open for reading only.";
        return false;
    }
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    IoResult result = ensureFolder(folder);
    // The file is written only after its folder exists.
    if (result.ok) result = writeFileAtomically(path_, firstCopy());
    if (!result.ok && error) *error = result.error;
    return result.ok;
}

SettingsFile::Parsed SettingsFile::parsedFrom(const PlistValue& root) {
    return Parsed{dateFormatOf(root), invoiceImageOf(root)};
}

// Any exception while parsing gives a default-constructed Parsed.
SettingsFile::Parsed SettingsFile::parse(std::string_view bytes) {
    try {
        return parsedFrom(parseSettings(bytes));
    } catch (const std::exception&) {
        return Parsed{};
    }
}

const SettingsFile::Parsed& SettingsFile::current() {
    // Inside a batch, every call after the first returns the cache without touching the disk.
    if (batchDepth_ > 0 && batchLooked_) return cached_;
    batchLooked_ = batchDepth_ > 0;
    std::optional<FileStamp> stamp = FileStamp::of(path_);
    if (!stamp) {
        if (!ensureFileExists(nullptr)) {
            // No file, and none may be made (read-only access or home): the first copy applies.
            static const Parsed firstCopyValues = parse(firstCopy());
            // The stamp is cleared so that a file appearing later is read rather than matched
            // against an old stamp.
            cachedStamp_.reset();
            cached_ = firstCopyValues;
            return cached_;
        }
        stamp = FileStamp::of(path_);
    }
    // If the stamp is still empty after creating the file, the file is read on every call until a
    // stamp can be taken.
    if (stamp && cachedStamp_ && *stamp == *cachedStamp_) return cached_;
    const FileRead file = readSettingsFile(path_);
    // A failed read caches default values under the current stamp, so it is not tried again until
    // the file changes.
    cached_ = file.status == FileRead::Status::Read ? parse(file.bytes()) : Parsed{};
    cachedStamp_ = stamp;
    return cached_;
}

int SettingsFile::getDateFormatSetting() {
    const int value = current().dateFormat;
    // The line is made once per value: a load logs it for every date it reads.
    if (!dateFormatLine_ || dateFormatLine_->first != value) {
        dateFormatLine_.emplace(value, "date format is = " + std::to_string(value));
    }
    log_.line(dateFormatLine_->second);
    return value;
}

std::optional<std::string> SettingsFile::invoiceImage() {
    return current().invoiceImage;
}

std::optional<std::string> SettingsFile::textForKey(const std::string& key) {
    // Bypasses the cache: the file is read and parsed on every call.
    const FileRead file = readSettingsFile(path_);
    if (file.status != FileRead::Status::Read) return std::nullopt;
    try {
        const PlistValue root = parseSettings(file.bytes());
        const PlistValue* v = root.find(key);
        if (!v || !v->is(PlistValue::Type::String)) return std::nullopt;
        return v->asString();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool SettingsFile::writeSettings(const std::string& key, const std::string& value,
                                 std::string* error) {
    const auto fail = [&](const std::string& reason) {
        const std::string message = "The settings could not be saved to " + path_ + ": " + reason;
        log_.warning(message);
        if (error) *error = message;
        return false;
    };
    // These checks come before anything touches the disk.
    if (access_ == Access::ReadOnly) return fail("the settings are open for reading only.");
    if (!fitsPropertyList(key) || !fitsPropertyList(value)) {
        return fail("the text is not valid UTF-8 or holds control characters.");
    }
    std::string reason;
    if (!ensureFileExists(&reason)) return fail(reason);

    // A failed read leaves the file as it is; a Missing one starts from the first copy below.
    const FileRead file = readSettingsFile(path_);
    if (file.status == FileRead::Status::Failed) {
        return fail("the file could not be read (" + file.error + "), so it was left as it is.");
    }
    PlistValue root = parseSettings(firstCopy());
    if (file.status == FileRead::Status::Read) {
        try {
            root = parseSettings(file.bytes());
        } catch (const std::exception& e) {
            // Its bytes are kept next to it, under a name not yet taken.
            const std::string aside = asidePath(path_, "unreadable", SystemClock().now());
            const IoResult copied = writeFileAtomically(aside, file.bytes());
            if (!copied.ok) {
                return fail("the file could not be read and could not be copied aside (" +
                            copied.error + "), so it was left as it is.");
            }
            log_.warning("The settings file " + path_ + " could not be read (" + e.what() +
                         "); it was copied to " + aside + " and started afresh.");
        }
    }
    root.set(key, PlistValue::string(value));
    const std::string bytes = writeXmlPropertyList(root);
    // Values a binary file shares are written out in full; a file that grew past what a read
    // accepts would be refused at the next start.
    if (bytes.size() > kLargestSettingsFile) {
        return fail("the settings would be too large to read back, so the file was left as it is.");
    }
    Parsed written;
    // Parsing the new bytes makes sure a file that would not read back is never written, and gives
    // the values to cache.
    try {
        written = parsedFrom(parseSettings(bytes));
    } catch (const std::exception& e) {
        return fail(std::string("the settings as written would not read back (") + e.what() +
                    "), so the file was left as it is.");
    }
    const IoResult result = writeFileAtomically(path_, bytes);
    if (!result.ok) return fail(result.error);

    // Caching the written values with the new stamp means the next current() does not read the
    // file again.
    cached_ = std::move(written);
    cachedStamp_ = FileStamp::of(path_);
    log_.line("settings saved key: " + key + ".\n");
    log_.line("settings saved value: " + value + ".\n");
    return true;
}

void SettingsFile::beginBatch() {
    // Nested batches are counted, so only the outermost endBatch ends the batch.
    ++batchDepth_;
}

void SettingsFile::endBatch() {
    // An extra endBatch cannot go below zero; at depth zero the next current() looks at the file
    // again.
    if (batchDepth_ > 0) --batchDepth_;
    if (batchDepth_ == 0) batchLooked_ = false;
}

}  // namespace billable
