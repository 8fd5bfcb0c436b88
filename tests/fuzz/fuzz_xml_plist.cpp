// libFuzzer target: the XML property-list reader (QXmlStreamReader underneath). Whatever the
// bytes, reading gives a value or an ArchiveError; what the writer makes of a value it gives reads
// back as the same value, in XML and in binary form.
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
        value = parseXmlPropertyList(bytes);
    } catch (const ArchiveError&) {
        return 0;
    }
    const std::string xml = writeXmlPropertyList(value);
    const PlistValue again = parseXmlPropertyList(xml);
    if (writeXmlPropertyList(again) != xml) std::abort();
    const std::string binary = writeBinaryPropertyList(again);
    if (writeXmlPropertyList(parseBinaryPropertyList(binary)) != xml) std::abort();
    return 0;
}
