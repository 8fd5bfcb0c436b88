/*
 * Records, while pages are painted, which glyphs each font draws and in what order, and which of
 * them stand for characters beyond the Basic Multilingual Plane. It then patches the finished PDF
 * so that its composite fonts' ToUnicode maps name those characters. painted and standsFor fill a
 * Face keyed by the font's PostScript name, which face works out once per family and style. addTo
 * reads the document's trailing cross-reference table and finds each Type0 font whose BaseFont has
 * a Face with texts. For each such font it builds a Patch that rewrites the font's character-map
 * stream. applied then splices the patches in and renumbers every in-use offset and the startxref
 * value to match. A layout the parsers do not recognise leaves the document as it was.
 */
#include "desktop/pdf_glyph_texts.h"

#include <QByteArrayView>
#include <QGlyphRun>
#include <QRawFont>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <optional>

namespace billable {

namespace {

// Font tables store numbers big-endian. A read outside the bytes gives 0, so an empty or short
// table stops the loop below rather than reading past its end.
quint16 bigEndian16(QByteArrayView bytes, qsizetype at) {
    if (at < 0 || at + 2 > bytes.size()) return 0;
    return qFromBigEndian<quint16>(bytes.data() + at);
}

// The font's PostScript name from its "name" table (name 6), spaces made underscores, as Qt's
// writer names the font in the PDF.
QByteArray postScriptName(const QRawFont& font) {
    const QByteArray table = font.fontTable("name");
    const int count = bigEndian16(table, 2);
    const int strings = bigEndian16(table, 4);
    QByteArray macName;
    // The name table holds its record count at byte 2 and its string-storage offset at byte 4,
    // followed by 12-byte records from byte 6. In each record the platform is at +0, the name id
    // at +6, the length at +8 and the string offset at +10.
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + 12 * static_cast<qsizetype>(i);
        if (record + 12 > table.size()) break;
        if (bigEndian16(table, record + 6) != 6) continue;
        const int platform = bigEndian16(table, record);
        const qsizetype length = bigEndian16(table, record + 8);
        const qsizetype at = strings + bigEndian16(table, record + 10);
        if (at + length > table.size()) continue;
        const QByteArrayView bytes = QByteArrayView(table).sliced(at, length);
        // Platforms 0 and 3 store UTF-16BE, so the bytes are read in pairs and the first such
        // record is returned at once. A platform 1 record is single-byte and is only kept as a
        // fallback for when no Unicode record is found.
        if (platform == 0 || platform == 3) {
            QString name;
            for (qsizetype j = 0; j + 1 < bytes.size(); j += 2)
                name += QChar(bigEndian16(bytes, j));
            return name.toLatin1().replace(' ', '_');
        }
        if (platform == 1) macName = bytes.toByteArray();
    }
    // The BaseFont that compositeFont captures is never empty, so a face whose font has no name 6
    // record here is never patched.
    return macName.replace(' ', '_');
}

// The cross-reference table of a PDF with one table at its end, as Qt's writer makes it: each
// entry twenty bytes, "oooooooooo ggggg n \n".
struct CrossReference {
    std::vector<qint64> offsets;  // by object number; -1 for a free entry
    // Where the first twenty-byte entry begins, just after the subsection's "0 count" line.
    qsizetype entriesAt = 0;
    // Offset of the "xref" keyword; applied moves it and writes the result after startxref.
    qsizetype tableAt = 0;
    qsizetype startAt = 0;  // the number after "startxref"
    // startAt and startEnd bound the digits after startxref, so that applied can replace them with
    // a number of a different width.
    qsizetype startEnd = 0;
};

// Each entry is a ten-digit offset (bytes 0–9), a space, a five-digit generation, a space, 'n' or
// 'f' at byte 17, and two end-of-line bytes.
constexpr qsizetype kEntrySize = 20;

qsizetype skipSpace(QByteArrayView pdf, qsizetype at) {
    while (at < pdf.size() && (pdf[at] == ' ' || pdf[at] == '\r' || pdf[at] == '\n')) ++at;
    return at;
}

qsizetype skipDigits(QByteArrayView pdf, qsizetype at) {
    while (at < pdf.size() && pdf[at] >= '0' && pdf[at] <= '9') ++at;
    return at;
}

// An empty span fails to parse and gives nothing, which rejects a field that has no digits.
std::optional<qint64> numberAt(QByteArrayView pdf, qsizetype from, qsizetype to) {
    bool ok = false;
    const qint64 n = pdf.sliced(from, to - from).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<CrossReference> readCrossReference(QByteArrayView pdf) {
    CrossReference x;
    // Only the last startxref is followed, so only the final cross-reference table is read. A
    // document written with incremental updates is rejected by the checks below.
    const qsizetype keyword = pdf.lastIndexOf(QByteArrayView("startxref"));
    if (keyword < 0) return std::nullopt;
    x.startAt = skipSpace(pdf, keyword + 9);
    x.startEnd = skipDigits(pdf, x.startAt);
    const auto tableAt = numberAt(pdf, x.startAt, x.startEnd);
    // The table must start before the startxref keyword that points to it.
    if (!tableAt || *tableAt < 0 || *tableAt >= keyword) return std::nullopt;
    x.tableAt = static_cast<qsizetype>(*tableAt);
    if (!pdf.sliced(x.tableAt).startsWith("xref")) return std::nullopt;
    const qsizetype firstAt = skipSpace(pdf, x.tableAt + 4);
    const qsizetype firstEnd = skipDigits(pdf, firstAt);
    const qsizetype countAt = skipSpace(pdf, firstEnd);
    const qsizetype countEnd = skipDigits(pdf, countAt);
    const auto first = numberAt(pdf, firstAt, firstEnd);
    const auto count = numberAt(pdf, countAt, countEnd);
    // The subsection must start at object 0 so that an index into offsets equals the object
    // number. For "xref\n0 12\n", first is 0 and count is 12.
    if (first != 0 || !count || *count <= 0) return std::nullopt;
    x.entriesAt = skipSpace(pdf, countEnd);
    // For a count of 12, the 240 bytes of entries must end before startxref, so every index read
    // in the loop stays inside the document.
    if (x.entriesAt + *count * kEntrySize > keyword) return std::nullopt;
    for (qint64 i = 0; i < *count; ++i) {
        const qsizetype entry = x.entriesAt + static_cast<qsizetype>(i) * kEntrySize;
        const char kind = pdf[entry + 17];
        if (pdf[entry + 10] != ' ' || pdf[entry + 16] != ' ' || (kind != 'n' && kind != 'f'))
            return std::nullopt;
        const auto offset = numberAt(pdf, entry, entry + 10);
        if (!offset) return std::nullopt;
        x.offsets.push_back(kind == 'n' ? *offset : -1);
    }
    return x;
}

// The object that starts at `offset`, up to its "endobj".
QByteArrayView objectAt(QByteArrayView pdf, qint64 offset) {
    // A free entry (-1), an offset past the end, or a missing endobj all give an empty view, in
    // which compositeFont finds nothing.
    if (offset < 0 || offset >= pdf.size()) return {};
    const qsizetype end = pdf.indexOf(QByteArrayView("endobj"), offset);
    return end < 0 ? QByteArrayView() : pdf.sliced(offset, end - offset);
}

struct FontMap {
    QByteArray baseFont;
    // Taken from the "n 0 R" reference after /ToUnicode, and used as an index into the
    // cross-reference offsets.
    std::size_t toUnicode = 0;  // object number of its character map
};

// A composite font's name and the object of its character map.
std::optional<FontMap> compositeFont(QByteArrayView object) {
    // Only a dictionary object is considered: anything holding a stream is skipped, as is any font
    // that is not Type0.
    if (object.contains(QByteArrayView("stream")) || !object.contains("/Subtype /Type0"))
        return std::nullopt;
    static const QRegularExpression baseFont(QStringLiteral(R"(/BaseFont\s*/([^\s/<>\[\]()]+))"));
    static const QRegularExpression toUnicode(QStringLiteral(R"(/ToUnicode\s+(\d+)\s+0\s+R)"));
    const QString text = QString::fromLatin1(object);
    const QRegularExpressionMatch name = baseFont.match(text);
    const QRegularExpressionMatch map = toUnicode.match(text);
    if (!name.hasMatch() || !map.hasMatch()) return std::nullopt;
    return FontMap{name.captured(1).toLatin1(), map.captured(1).toULongLong()};
}

// The ranges of character identifiers a character map already maps.
std::vector<std::pair<uint, uint>> mappedRanges(const QByteArray& cmap) {
    // Only bfrange sections are collected, line by line; bfchar lines are not. A line "<0001>
    // <0005> <0041>" gives the pair (1, 5).
    std::vector<std::pair<uint, uint>> ranges;
    bool inRanges = false;
    for (const QByteArray& line : cmap.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.endsWith("beginbfrange")) inRanges = true;
        if (trimmed == "endbfrange") inRanges = false;
        if (!inRanges || !trimmed.startsWith('<')) continue;
        const QList<QByteArray> parts = trimmed.split(' ');
        if (parts.size() < 2) continue;
        bool lowOk = false;
        bool highOk = false;
        // mid(1, size - 2) strips the angle brackets before the hex is parsed. A malformed pair is
        // skipped rather than failing the map.
        const uint low = parts[0].mid(1, parts[0].size() - 2).toUInt(&lowOk, 16);
        const uint high = parts[1].mid(1, parts[1].size() - 2).toUInt(&highOk, 16);
        if (lowOk && highOk) ranges.emplace_back(low, high);
    }
    return ranges;
}

// Each UTF-16 code unit becomes four upper-case hex digits, so a character beyond the BMP gives
// its surrogate pair: U+1F600 becomes D83DDE00.
QByteArray utf16Hex(const QString& text) {
    QByteArray hex;
    for (const QChar c : text) hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return hex.toUpper();
}

// Replaces `length` bytes at offset `at` of the original document with `bytes`.
struct Patch {
    qsizetype at = 0;
    qsizetype length = 0;
    QByteArray bytes;
};

}  // namespace

// Glyph 0 is skipped. A glyph is appended only the first time it is seen, so glyphs painted in the
// order 42, 7, 42 give firstPainted {42, 7}, which mapPatch numbers 1 and 2.
void PdfGlyphTexts::painted(const QGlyphRun& run) {
    Face& f = face(run.rawFont());
    for (const quint32 glyph : run.glyphIndexes())
        if (glyph != 0 && f.painted.insert(glyph).second) f.firstPainted.push_back(glyph);
}

void PdfGlyphTexts::standsFor(const QRawFont& font, quint32 glyph, const QString& text) {
    // emplace keeps the first text noted for a glyph; a later call for the same glyph changes
    // nothing.
    face(font).texts.emplace(glyph, text);
}

PdfGlyphTexts::Face& PdfGlyphTexts::face(const QRawFont& font) {
    // Family and style, joined by a newline, make the cache key, so the name table is read once
    // per face. faces_ makes an empty Face on first use, and two keys with one PostScript name
    // share it.
    const QString key = font.familyName() + QLatin1Char('\n') + font.styleName();
    auto name = namesByFace_.find(key);
    if (name == namesByFace_.end()) name = namesByFace_.emplace(key, postScriptName(font)).first;
    return faces_[name->second];
}

namespace {

// The character map object at `offset` with the characters of `texts` added for the glyphs
// numbered by `firstPainted`; nothing when there is nothing to add or the map disagrees.
std::optional<Patch> mapPatch(QByteArrayView pdf, qint64 offset,
                              const std::vector<quint32>& firstPainted,
                              const std::map<quint32, QString>& texts) {
    const QByteArrayView object = objectAt(pdf, offset);
    const qsizetype streamAt = object.indexOf(QByteArrayView("stream"));
    const qsizetype dictionaryAt = object.indexOf(QByteArrayView("<<"));
    // The stream's dictionary must open before the stream keyword.
    if (streamAt < 0 || dictionaryAt < 0 || dictionaryAt > streamAt) return std::nullopt;
    const QString dictionary = QString::fromLatin1(object.sliced(0, streamAt));
    static const QRegularExpression directLength(QStringLiteral(R"(/Length\s+(\d+)\s*>>)"));
    const QRegularExpressionMatch length = directLength.match(dictionary);
    // Only an unfiltered stream whose length is a direct number closing the dictionary can be
    // edited as text. A compressed stream or an indirect length leaves the font alone.
    if (dictionary.contains(QStringLiteral("/Filter")) || !length.hasMatch()) return std::nullopt;
    // The keyword is followed by CRLF or LF before the data begins.
    qsizetype dataAt = streamAt + 6;
    if (dataAt < object.size() && object[dataAt] == '\r') ++dataAt;
    if (dataAt < object.size() && object[dataAt] == '\n') ++dataAt;
    const qsizetype dataLength = length.captured(1).toLongLong();
    if (dataAt + dataLength > object.size()) return std::nullopt;
    const QByteArray cmap = object.sliced(dataAt, dataLength).toByteArray();
    const qsizetype endAt = cmap.indexOf("endcmap");
    if (endAt < 0) return std::nullopt;

    const auto ranges = mappedRanges(cmap);
    std::vector<QByteArray> entries;
    for (std::size_t i = 0; i < firstPainted.size(); ++i) {
        const auto text = texts.find(firstPainted[i]);
        if (text == texts.end()) continue;
        // The writer keeps 0 for glyph 0, so the glyph at index i of firstPainted has character id
        // i + 1. An id that needs more than four hex digits gives up on the whole font.
        const uint cid = static_cast<uint>(i + 1);
        if (cid > 0xFFFF) return std::nullopt;
        // A glyph the map already names is not numbered as noted: leave the font alone.
        if (std::any_of(ranges.begin(), ranges.end(),
                        [cid](const auto& r) { return cid >= r.first && cid <= r.second; }))
            return std::nullopt;
        entries.push_back('<' + QByteArray::number(cid, 16).rightJustified(4, '0').toUpper() +
                          "> <" + utf16Hex(text->second) + ">\n");
    }
    // No painted glyph has a noted text, so the map stays as it is.
    if (entries.empty()) return std::nullopt;
    QByteArray added;
    // A bfchar section holds at most 100 entries, so 250 entries become sections of 100, 100 and
    // 50.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
        added += QByteArray::number(static_cast<qulonglong>(n)) + " beginbfchar\n";
        for (std::size_t j = i; j < i + n; ++j) added += entries[j];
        added += "endbfchar\n";
    }
    // The new sections go just before endcmap, after everything the map already held.
    const QByteArray newMap = cmap.left(endAt) + added + cmap.mid(endAt);
    Patch patch;
    patch.at = static_cast<qsizetype>(offset);
    // The patch spans from the object's start to the end of the stream data, so endstream and
    // endobj stay in place. The new dictionary keeps the object header before "<<" and writes only
    // /Length.
    patch.length = dataAt + dataLength;
    patch.bytes = object.sliced(0, dictionaryAt).toByteArray() + "<< /Length " +
                  QByteArray::number(newMap.size()) + " >>\nstream\n" + newMap;
    return patch;
}

QByteArray applied(const QByteArray& pdf, const CrossReference& x, std::vector<Patch> patches) {
    // Patches are applied from the highest offset down, so each replace leaves the offsets of
    // those still to be applied valid.
    std::sort(patches.begin(), patches.end(),
              [](const Patch& a, const Patch& b) { return a.at > b.at; });
    QByteArray out = pdf;
    for (const Patch& p : patches) out.replace(p.at, p.length, p.bytes);
    // Maps an original offset into the output by adding the size change of every patch that starts
    // before it. A patch at 500 that grows by 40 moves an object at 900 to 940 and leaves one at
    // 300 where it was.
    const auto moved = [&patches](qint64 at) {
        qint64 shift = 0;
        for (const Patch& p : patches)
            if (p.at < at) shift += p.bytes.size() - p.length;
        return at + shift;
    };
    // Patches lie before the table, so the table itself has moved too.
    const qsizetype entriesAt = static_cast<qsizetype>(moved(x.entriesAt));
    for (std::size_t i = 0; i < x.offsets.size(); ++i) {
        if (x.offsets[i] < 0) continue;
        // Each offset is rewritten as ten digits, so every entry keeps its 20 bytes and the table
        // its length.
        out.replace(entriesAt + static_cast<qsizetype>(i) * kEntrySize, 10,
                    QByteArray::number(moved(x.offsets[i])).rightJustified(10, '0'));
    }
    const qsizetype startAt = static_cast<qsizetype>(moved(x.startAt));
    // startxref comes after every other edit, so a change in its digit count moves nothing that
    // was already placed.
    out.replace(startAt, x.startEnd - x.startAt, QByteArray::number(moved(x.tableAt)));
    return out;
}

}  // namespace

QByteArray PdfGlyphTexts::addTo(const QByteArray& pdf) const {
    const bool anyText = std::any_of(faces_.begin(), faces_.end(),
                                     [](const auto& f) { return !f.second.texts.empty(); });
    // With nothing noted, the document is returned without being parsed.
    if (!anyText) return pdf;
    const std::optional<CrossReference> x = readCrossReference(pdf);
    if (!x) return pdf;
    std::vector<Patch> patches;
    // Every object in the table is looked at. Free entries give an empty view and are skipped.
    for (const qint64 offset : x->offsets) {
        const std::optional<FontMap> font = compositeFont(objectAt(pdf, offset));
        // A ToUnicode reference beyond the table cannot be looked up, so that font is passed over.
        if (!font || font->toUnicode >= x->offsets.size()) continue;
        const auto face = faces_.find(font->baseFont);
        if (face == faces_.end() || face->second.texts.empty()) continue;
        if (auto patch = mapPatch(pdf, x->offsets[font->toUnicode], face->second.firstPainted,
                                  face->second.texts))
            patches.push_back(std::move(*patch));
    }
    return patches.empty() ? pdf : applied(pdf, *x, std::move(patches));
}

}  // namespace billable
