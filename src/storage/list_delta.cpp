/*
 * Serialises a list change as six 64-bit numbers: old size, new size, prefix, suffix, middle and
 * the replaced count. Each replaced index follows, then the record archive as the remaining bytes.
 * Decoding reads them back in that order and fails on short input or out-of-range counts.
 */
#include "storage/list_delta.h"

#include <cstring>

namespace billable {

namespace {

// No list comes near this; a larger count is damage, not a list.
constexpr std::uint64_t kLargestCount = std::uint64_t{1} << 32;

void putNumber(std::string& out, std::uint64_t number) {
    // Lowest byte first: 258 is written as 02 01 followed by six zero bytes.
    for (int byte = 0; byte < 8; ++byte) out.push_back(static_cast<char>(number >> (8 * byte)));
}

bool takeNumber(std::string_view& in, std::uint64_t& number) {
    if (in.size() < 8) return false;
    number = 0;
    for (int byte = 0; byte < 8; ++byte)
        number |= std::uint64_t{static_cast<unsigned char>(in[byte])} << (8 * byte);
    in.remove_prefix(8);
    return true;
}

}  // namespace

std::string encodeListDelta(const ListDelta& change) {
    const ListDeltaShape& shape = change.shape;
    std::string out;
    out.reserve(48 + 8 * shape.replaced.size() + change.records.size());
    for (const std::uint64_t number :
         {shape.oldSize, shape.newSize, shape.prefix, shape.suffix, shape.middle,
          static_cast<std::uint64_t>(shape.replaced.size())})
        putNumber(out, number);
    for (const std::uint64_t index : shape.replaced) putNumber(out, index);
    out += change.records;
    return out;
}

std::optional<ListDelta> decodeListDelta(std::string_view bytes) {
    ListDelta change;
    ListDeltaShape& shape = change.shape;
    std::uint64_t replaced = 0;
    for (std::uint64_t* number :
         {&shape.oldSize, &shape.newSize, &shape.prefix, &shape.suffix, &shape.middle, &replaced})
        if (!takeNumber(bytes, *number) || *number >= kLargestCount) return std::nullopt;
    // Each index takes 8 bytes, so a count beyond what remains is rejected before resize allocates
    // for it.
    if (replaced > bytes.size() / 8) return std::nullopt;
    shape.replaced.resize(replaced);
    for (std::uint64_t& index : shape.replaced)
        if (!takeNumber(bytes, index)) return std::nullopt;
    // Whatever follows the indices is taken as the archive; its contents are only checked when the
    // change is applied.
    change.records = std::string(bytes);
    return change;
}

}  // namespace billable
