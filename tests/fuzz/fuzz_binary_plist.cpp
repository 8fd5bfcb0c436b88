// libFuzzer target: the binary property-list reader. Whatever the bytes, reading gives a value or
// an ArchiveError; a value it gives is written back to bytes that read as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "format/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace billable;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PlistValue value;
    try {
        value = parseBinaryPropertyList(bytes);
    } catch (const ArchiveError&) {
        return 0;
    }
    const std::string written = writeBinaryPropertyList(value);
    if (writeBinaryPropertyList(parseBinaryPropertyList(written)) != written) std::abort();
    return 0;
}
