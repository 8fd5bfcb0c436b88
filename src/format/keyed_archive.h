#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "format/plist.h"
#include "format/unknown_keys.h"
#include "platform/value.h"

// Keyed archives in the NSKeyedArchiver layout (see design.md, "Keyed archive layout"), written as
// binary property lists and read from binary or XML property lists.
namespace billable {

// ArchiveError (format/plist.h): a file that is not a readable keyed archive of the expected
// shape.

// Writes one data file: a root dictionary {rootKey: [record, ...]}. Records are added in order
// with beginRecord / encode... / endRecord; finish() returns the bplist00 bytes.
class KeyedArchiver {
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    // A hint: about `count` records will be added. Lets the archiver size its buffers once.
    void reserveRecords(std::size_t count);

    // A copy of this archiver as it stands between records, to go on with separately: records
    // added to the copy and finished give the bytes that adding them here would.
    std::unique_ptr<KeyedArchiver> copy() const;
    // Whether the records added so far were written as they would have been with a hint of
    // `count` records: an archiver given another hint may write references of another width.
    bool writesAsIfReserved(std::size_t count) const;

    void beginRecord(std::string_view className);
    void encodeString(std::string_view key, const OptText& value);
    void encodeDate(std::string_view key, const OptDate& value);
    // The keys a record was read with and does not know, with their values, after its own: the
    // objects they refer to are written as they were read, an object shared by several records
    // once (see KeyedUnarchiver::takeUnknownKeys).
    void encodeUnknownKeys(const UnknownKeys& unknown);
    void endRecord();

    // The leading bytes of the archive, as far as they are written, so that they can be stored
    // while later records are still being added: empty while the archiver has not yet chosen the
    // width of its references (a short list, or no hint). Valid until the next call.
    std::string_view leadingBytes() const;
    // Changes whenever the bytes written so far are rewritten: leading bytes taken before such a
    // change are no longer the archive's (it cannot happen to a list added within its hint).
    std::uint64_t rewrites() const;

    // The whole archive with `rootKey` naming the list of records added.
    std::string finish(std::string_view rootKey);

private:
    struct Impl;
    explicit KeyedArchiver(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Reads a data file written by KeyedArchiver or by the platform's own archiver.
// Every malformed input throws ArchiveError with a message a person can read; nothing crashes.
class KeyedUnarchiver {
public:
    // Parses `bytes` (binary or XML property list). `bytes` must outlive the unarchiver.
    explicit KeyedUnarchiver(std::string_view bytes);
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // Opens the list under `rootKey` of the root dictionary and returns its number of records;
    // nothing when the root has no such key (which loads as an empty list).
    // With `recordClass`, a list that holds fewer records than the archive has objects of that
    // class is refused: an archiver writes an object only when something refers to it, so the
    // list lost records to damage (to its count, say) and would read short, or empty.
    std::optional<std::size_t> openRootList(std::string_view rootKey,
                                            std::string_view recordClass = {});
    // Positions the decoder on record `index` of the opened list and returns its class name.
    std::string beginRecord(std::size_t index);

    bool containsKey(std::string_view key);
    // Absent when the key is missing or holds the null reference; throws when it holds
    // something that is not a text (or not a date).
    OptText decodeString(std::string_view key);
    OptDate decodeDate(std::string_view key);
    // The same as `out = decodeString(key)`, without the temporary: records read their text
    // fields straight into place.
    void decodeString(std::string_view key, OptText& out);
    // An amount stored as a number (an integer or a real) rather than as a text: the number;
    // nothing when the key is missing or holds anything else.
    std::optional<double> decodeNumber(std::string_view key);

    // The keys of the current record that `known` does not name (it names every key of the
    // record's own, read or not: those are left behind) and that are not "$class", with their
    // values kept as the archive held them, so that the record can write them back; nothing when
    // there are none, as for nearly every record (which costs a look at each key). A key written
    // twice is kept once, from its first field. Throws ArchiveError for a value that cannot be
    // kept (a reference to no object, say), like any other damage.
    std::unique_ptr<const UnknownKeys> takeUnknownKeys(bool (*known)(std::string_view key));

    // Unpaired surrogates met in the texts read so far, each read as U+FFFD.
    std::size_t replacedCharacters() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace billable
