#pragma once
// The fonts of the PDF writer. Every font a report uses is referred to as a non-embedded TrueType
// font: a font dictionary with the advance widths of the codes 32 to 255 and a font descriptor, both
// taken from the machine's font that stands for the face (the one fontconfig matches: Liberation
// Sans for Arial, Liberation Serif for Times New Roman, Liberation Mono for Courier New), measured
// the way a screen of ScreenPixelsPerInch measures it.

#include "filters/JxQrExport.h"

#include <QHash>
#include <QSize>

#include <array>
#include <memory>

inline constexpr int JxQrFirstFontChar = 32;
inline constexpr int JxQrLastFontChar = 255;
inline constexpr int JxQrFontCharCount = JxQrLastFontChar - JxQrFirstFontChar + 1;

// Bits of tmPitchAndFamily. TMPF_FIXED_PITCH is set for a font of variable pitch.
inline constexpr int TMPF_FIXED_PITCH = 1;
inline constexpr int TMPF_VECTOR = 2;
inline constexpr int TMPF_TRUETYPE = 4;
inline constexpr int FF_ROMAN = 0x10;
inline constexpr int FF_SWISS = 0x20;
inline constexpr int FF_MODERN = 0x30;
inline constexpr int FF_SCRIPT = 0x40;
inline constexpr int FF_DECORATIVE = 0x50;
inline constexpr int SYMBOL_CHARSET = 2;

// What a screen reports of a font at one size, in its pixels: the fields of a text metric and of an
// outline text metric that the PDF fonts are made of, and the advance of each code 32 to 255 of
// Windows-1252 drawn alone.
struct TJxQrScreenFontMetrics {
    std::array<int, JxQrFontCharCount> CharWidths{};
    int tmAscent = 0;
    int tmDescent = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmPitchAndFamily = 0;
    int tmCharSet = 0;
    int tmItalic = 0;
    // Outline values; only TrueType fonts (TMPF_TRUETYPE) have them.
    int otmItalicAngle = 0; // tenths of a degree
    int otmsStrikeoutSize = 0;
    int otmsStrikeoutPosition = 0;
    int otmsUnderscoreSize = 0;
    int otmsUnderscorePosition = 0;
};

// Measures the machine's font for the attributes' face, bold and italic at their size in points.
// Raises Exception when the machine has no font that can be read. Measurements are kept for the
// run, since the fonts do not change under a running program.
TJxQrScreenFontMetrics MeasureScreenFont(const TJxQrFontAttrib& Attrib);
// The file of the font that stands for the attributes' face; empty when there is none.
QString ScreenFontFile(const TJxQrFontAttrib& Attrib);

struct TJxQrFontBBox {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// One PDF font of a document: its two object numbers and its metrics (1/1000 of the font size,
// but the strike-out and underline values, which are points at the size of the font's first use).
class TJxQRFontInfo
{
public:
    int FontObject = 0;
    std::array<int, JxQrFontCharCount> Widths{};
    int DescriptorObject = 0;
    int Flags = 0;
    TJxQrFontBBox FontBBox;
    int Ascent = 0;
    int Descent = 0;
    int CapHeight = 0;
    int AvgWidth = 0;
    int MaxWidth = 0;
    int StemV = 0;
    int ItalicAngle = 0;
    int StrikeoutSize = 0;
    int StrikeoutPosition = 0;
    int UnderlineSize = 0;
    int UnderlinePosition = 0;

    // The width of a code; 0 for a code outside 32 to 255, which the widths do not cover.
    int Width(int Code) const;
};

// The font's name in the document, also its key: the face without blanks, then ",Bold", ",Italic"
// or ",BoldItalic". Characters that a PDF name cannot hold as they are (delimiters, "#", controls,
// anything beyond ASCII as UTF-8 bytes) are written as "#" and two hexadecimal digits.
QString PDFFontName(const TJxQrFontAttrib& Attrib);

// The values a font keeps when its measurement does not replace them.
void SetDefaultMetrics(const TJxQrFontAttrib& Font, TJxQRFontInfo& Info);
// Fills the metrics from the machine's font measured at 1000 points; the strike-out and underline
// values are scaled to the attributes' own size.
void ReadFontMetrics(const TJxQrFontAttrib& Attrib, TJxQRFontInfo& Info);
// The part of ReadFontMetrics after the measurement: Metrics are those of the font at 1000 points,
// Size the points of the text the font is made for.
void ApplyScreenMetrics(const TJxQrScreenFontMetrics& Metrics, int Size, TJxQRFontInfo& Info);
int DescriptorFlags(const TJxQrScreenFontMetrics& Metrics);

QString FontEncodingName(TPDFFontEncoding Encoding);
// The texts of the font dictionary of font number n and of its descriptor (without the "<<" and
// ">>" that frame them as objects).
QString FontDictionaryText(const TJxQRFontInfo& Info, int FontNumber, const QString& FontName,
                           TPDFFontEncoding Encoding);
QString FontDescriptorText(const TJxQRFontInfo& Info, const QString& FontName);

// The extent of each text the PDF writer places, as GetTextExtent gives it (the width and the
// ascent + descent at 96 per inch, rounded), from the advances of the characters of one font, size
// and style, measured once when the font is first used: fonts are drawn without kerning, so a
// text's width is the sum of its characters' advances. A text with a character beyond
// Windows-1252 (or a control) is measured whole.
class TJxQrTextWidths
{
public:
    QSize Extent(const TFont& Font, const QString& Text);

private:
    struct Key {
        QString name;
        int height;
        int style;
        int pitch;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed)
    {
        return qHashMulti(seed, key.name, key.height, key.style, key.pitch);
    }
    // Advances in pixels, exact multiples of 1/64 as the shaping gives them, by code of Windows-1252;
    // negative for a code that has no character.
    struct Table {
        std::array<double, 256> advance{};
        int height = 0;
    };
    const Table& tableOf(const TFont& Font);

    QHash<Key, std::shared_ptr<Table>> tables_;
    Key lastKey_;
    const Table* last_ = nullptr;
};
