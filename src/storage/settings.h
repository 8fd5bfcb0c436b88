#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/log.h"
#include "storage/atomic_file.h"

namespace billable {

class PlistValue;

// The settings property list: an XML property list whose root dictionary holds "dateFormat"
// ("0" month first, "1" day first) and "invoiceImage" (a path). Every reader and the writer use
// this one file. It is made from the bundled first copy the first time it is needed.
class SettingsFile {
public:
    // ReadOnly never creates or changes the file (for tools that only look at the user's data):
    // a missing file reads as the first copy and writeSettings refuses.
    enum class Access { ReadWrite, ReadOnly };

    SettingsFile(std::string path, Log& log, Access access = Access::ReadWrite);
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // $XDG_CONFIG_HOME/Deziriri_RIR/hvSettings.plist (default ~/.config/Deziriri_RIR/...).
    static std::string defaultPath();
    // The bytes of the first copy that comes with the application.
    static const std::string& firstCopy();

    const std::string& path() const { return path_; }

    // "dateFormat" read as an integer: 1 day first, anything else (a missing key or an unreadable
    // file included) month first. Logs "date format is = %d" on every call.
    int getDateFormatSetting();
    // "invoiceImage", or nothing when the key, the file or its text is missing.
    std::optional<std::string> invoiceImage();
    // The text stored under `key`, read afresh; nothing when the file, the key or a text there is
    // missing, or the file cannot be read.
    std::optional<std::string> textForKey(const std::string& key);

    // Stores `value` under `key`, keeping every other key; written atomically. Logs the two
    // "settings saved" lines on success. A failure returns false and a sentence in `error`.
    // A settings file that cannot be read is copied aside ("<path>.unreadable-YYYYMMDD-HHMMSS")
    // before it is replaced, so nothing it held is lost.
    bool writeSettings(const std::string& key, const std::string& value,
                       std::string* error = nullptr);

    // Between beginBatch and endBatch (nestable) the file is looked at once: reads reuse what was
    // parsed first, without asking the file system whether it changed.
    void beginBatch();
    void endBatch();

private:
    struct Parsed {
        int dateFormat = 0;
        std::optional<std::string> invoiceImage;
    };
    static Parsed parse(std::string_view bytes);
    static Parsed parsedFrom(const PlistValue& root);
    // What the file holds now, parsed again only when it changed.
    const Parsed& current();
    // Writes the first copy when there is no file yet (with its folders).
    bool ensureFileExists(std::string* error);

    std::string path_;
    Log& log_;
    Access access_;
    int batchDepth_ = 0;
    bool batchLooked_ = false;
    std::optional<FileStamp> cachedStamp_;
    Parsed cached_;
    std::optional<std::pair<int, std::string>> dateFormatLine_;
};

}  // namespace billable
