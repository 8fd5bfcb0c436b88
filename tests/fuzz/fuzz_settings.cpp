// libFuzzer target: the settings reader, over the bytes as the settings file. Whatever they are,
// the date-format setting and the invoice image read without a crash; when the file is a
// readable settings file, writing the invoice image keeps the date-format setting as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "format/plist.h"
#include "platform/log.h"
#include "storage/settings.h"

namespace {

// On a memory file system where there is one: every write of the settings is flushed to disk.
std::string scratchFolder() {
    std::error_code ec;
    const std::string base = std::filesystem::is_directory("/dev/shm", ec)
                                 ? std::string("/dev/shm")
                                 : std::filesystem::temp_directory_path().string();
    return base + "/billable-fuzz-settings-" + std::to_string(::getpid());
}

bool readableSettings(std::string_view bytes) {
    try {
        return billable::parsePropertyList(bytes).is(billable::PlistValue::Type::Dictionary);
    } catch (const std::exception&) {
        return false;
    }
}

struct Scratch {
    std::string folder = scratchFolder();
    Scratch() { std::filesystem::create_directories(folder); }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace billable;
    static Scratch scratch;
    const std::string path = scratch.folder + "/hvSettings.plist";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    NullLog log;
    SettingsFile settings(path, log);
    const int dateFormat = settings.getDateFormatSetting();
    settings.invoiceImage();
    if (readableSettings(bytes)) {
        if (!settings.writeSettings("invoiceImage", "/home/someone/logo.png")) std::abort();
        SettingsFile reread(path, log);
        if (reread.getDateFormatSetting() != dateFormat ||
            reread.invoiceImage() != "/home/someone/logo.png") {
            std::ifstream in(path, std::ios::binary);
            const std::string written{std::istreambuf_iterator<char>(in), {}};
            try {
                parsePropertyList(written);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "the settings as written do not read: %s\n", e.what());
            }
            std::abort();
        }
    }
    return 0;
}
