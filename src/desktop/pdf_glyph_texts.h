#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <set>
#include <vector>

class QGlyphRun;
class QRawFont;

namespace billable {

// Qt's PDF writer tells a reader which character each glyph stands for only for the characters
// of the Basic Multilingual Plane: an emoji is printed, but search, copy and screen readers find
// nothing there. This notes, while the pages are painted, which glyph of which font stands for
// which character beyond that plane, and the order in which the glyphs of each font were first
// painted (the order the writer numbers them in), and then adds those characters to the fonts'
// character maps in the finished document.
class PdfGlyphTexts {
public:
    // Notes a run as it is painted.
    void painted(const QGlyphRun& run);
    // Notes that `glyph` of `font` stands for `text`, a character beyond the BMP.
    void standsFor(const QRawFont& font, quint32 glyph, const QString& text);

    // `pdf` with the noted characters in its fonts' character maps. A font whose map does not
    // agree with what was noted is left as it is, and so is a document not laid out the way
    // Qt's writer lays it out.
    QByteArray addTo(const QByteArray& pdf) const;

private:
    struct Face {
        std::vector<quint32> firstPainted;  // without glyph 0, which the writer numbers 0
        std::set<quint32> painted;
        std::map<quint32, QString> texts;
    };
    Face& face(const QRawFont& font);

    std::map<QByteArray, Face> faces_;           // by PostScript name, as the PDF names the font
    std::map<QString, QByteArray> namesByFace_;  // family and style to PostScript name
};

}  // namespace billable
