/*
 * Turns a font request into what a PDF needs to name and describe that font, and measures the
 * width and height of texts. MeasureScreenFont picks a machine font through fontconfig, reads it
 * with FreeType and caches the result in pixels. ReadFontMetrics sets defaults first, then has
 * ApplyScreenMetrics overwrite them with a measurement at 1000 points, and the two text functions
 * print the filled record. One lock covers the cache, fontconfig and FreeType. TJxQrTextWidths
 * works apart from this, summing character advances measured through Qt.
 */
#include "filters/JxQrPdfFonts.h"

#include "filters/JxQrConsts.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QFontMetricsF>
#include <QHash>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace
{

// ---------------------------------------------------------------------------------------------
// The machine's fonts

struct MatchedFont {
    QByteArray file;
    // Number of the face within the file, since a collection file can hold several; it stays 0
    // when fontconfig gives none.
    int index = 0;
};

// Asks fontconfig for the nearest font, so a face the machine lacks still yields a substitute. The
// result is empty only when nothing matches or the match names no file.
std::optional<MatchedFont> matchFont(const TJxQrFontAttrib& attrib)
{
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family = attrib.Name.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (attrib.Style & fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (attrib.Style & fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (attrib.Pitch == fpFixed) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch: they add the configured aliases and fill in
    // the properties left open, and the match relies on them.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<MatchedFont> font;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // The string belongs to the match pattern, so its bytes are copied here before the pattern
        // is destroyed.
        font = MatchedFont{QByteArray(reinterpret_cast<const char*>(file)), index};
    }
    FcPatternDestroy(match);
    return font;
}

// The family bits of tmPitchAndFamily, as the font's classification tells them.
int familyOf(const TT_OS2* os2, bool fixedPitch)
{
    // Fixed pitch outranks any classification. After it PANOSE decides, and the OS/2 family class
    // is asked only when PANOSE leaves the matter open.
    if (fixedPitch) return FF_MODERN;
    if (!os2) return 0;
    const FT_Byte* panose = os2->panose;
    switch (panose[0]) {
    case 2: // Latin text: by proportion and serif style
        if (panose[3] == 9) return FF_MODERN;
        if (panose[1] >= 11 && panose[1] <= 15) return FF_SWISS;
        if (panose[1] >= 2 && panose[1] <= 10) return FF_ROMAN;
        break;
    case 3:
        return FF_SCRIPT;
    case 4:
    case 5:
        return FF_DECORATIVE;
    default:
        break;
    }
    // The class sits in the high byte and the subclass in the low one: 0x0805 gives 8, hence
    // FF_SWISS.
    switch (os2->sFamilyClass >> 8) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
        return FF_ROMAN;
    case 8:
        return FF_SWISS;
    case 10:
        return FF_SCRIPT;
    case 9:
    case 12:
        return FF_DECORATIVE;
    default:
        return 0;
    }
}

bool hasTable(FT_Face face, FT_ULong tag)
{
    // With no buffer and a length of 0, FreeType only reports the table's size and loads nothing.
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

// A symbol font maps its codes in the private area (0xF000 + code) of its symbol character map.
bool selectCharMap(FT_Face face)
{
    // Unicode is tried first, so a font with both maps counts as an ordinary one. The map selected
    // here stays active on the face, and glyphOf looks its codes up in it.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) return false;
    return FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
}

FT_UInt glyphOf(FT_Face face, int code, bool symbol)
{
    if (symbol) {
        // Glyph 0 means "missing", so a symbol font that keeps its codes outside the private area
        // is tried again with the bare code.
        const FT_UInt glyph = FT_Get_Char_Index(face, 0xF000 + code);
        return glyph ? glyph : FT_Get_Char_Index(face, code);
    }
    // An ordinary font is asked by Unicode, so the code goes through the code page first: 0x80
    // becomes U+20AC, the euro sign.
    const QString character = vcl::FromAnsi(QByteArray(1, static_cast<char>(code)));
    return FT_Get_Char_Index(face, character.isEmpty() ? 0 : character.at(0).unicode());
}

// Closes the face on every way out of measure, which therefore must not hand out pointers into it.
struct FaceCloser {
    FT_Face face;
    ~FaceCloser() { FT_Done_Face(face); }
};

// Started once, at the first call. A failed start is remembered as null and not tried again, and
// measure then raises its exception.
FT_Library freeType()
{
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) made = nullptr;
        return made;
    }();
    return library;
}

// Reads the metrics in font units and scales them to pixels. It runs under fontLock, because
// opening and closing faces changes the one shared FreeType library.
TJxQrScreenFontMetrics measure(const MatchedFont& font, const TJxQrFontAttrib& attrib)
{
    FT_Face face = nullptr;
    if (!freeType() || FT_New_Face(freeType(), font.file.constData(), font.index, &face) != 0)
        throw Exception(
            QStringLiteral("The font file %1 could not be read").arg(QString::fromUtf8(font.file)));
    FaceCloser closer{face};

    // The em height in whole pixels, as a screen font of that size in points has it.
    const long emPixels = std::lround(attrib.Size * double(ScreenPixelsPerInch) / 72.0);
    // A face without an em size, such as a pure bitmap font, gets scale 0 and so only zero
    // measures. At 96 pixels per inch, 1000 points make an em of 1333 pixels, and an advance of
    // 1139 units in an em of 2048 becomes 741.
    const double scale = face->units_per_EM > 0 ? double(emPixels) / face->units_per_EM : 0.0;
    const auto pixels = [scale](double units) { return static_cast<int>(std::lround(units * scale)); };

    TJxQrScreenFontMetrics m;
    const bool symbol = selectCharMap(face);
    for (int code = JxQrFirstFontChar; code <= JxQrLastFontChar; ++code) {
        FT_Fixed advance = 0;
        // FT_LOAD_NO_SCALE returns the advance in font units, so no size has to be set on the
        // face.
        FT_Get_Advance(face, glyphOf(face, code, symbol), FT_LOAD_NO_SCALE, &advance);
        m.CharWidths[static_cast<size_t>(code - JxQrFirstFontChar)] = pixels(static_cast<double>(advance));
    }

    // These tables belong to the face and are null when the font has none, so each use below has a
    // fallback or a test.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    m.tmAscent = pixels(os2 ? os2->usWinAscent : face->ascender);
    // FreeType's descender is negative below the baseline while usWinDescent is positive; the sign
    // is turned so that tmDescent is positive either way.
    m.tmDescent = pixels(os2 ? os2->usWinDescent : -face->descender);
    m.tmAveCharWidth =
        os2 && os2->xAvgCharWidth > 0 ? pixels(os2->xAvgCharWidth) : m.CharWidths['x' - JxQrFirstFontChar];
    m.tmMaxCharWidth = pixels(hhea ? hhea->advance_Width_Max : face->max_advance_width);

    const bool fixedPitch = FT_IS_FIXED_WIDTH(face) || (post && post->isFixedPitch != 0);
    // An OpenType font with CFF outlines has no glyf table, so it does not count as TrueType and
    // its outline values stay 0.
    const bool trueType = FT_IS_SFNT(face) && hasTable(face, TTAG_glyf);
    // TMPF_FIXED_PITCH is set for variable pitch, hence the reversed choice.
    m.tmPitchAndFamily = (fixedPitch ? 0 : TMPF_FIXED_PITCH) | (FT_IS_SCALABLE(face) ? TMPF_VECTOR : 0) |
                         (trueType ? TMPF_TRUETYPE : 0) | familyOf(os2, fixedPitch);
    m.tmCharSet = symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
    m.tmItalic = ((attrib.Style & fsItalic) || (face->style_flags & FT_STYLE_FLAG_ITALIC)) ? 255 : 0;

    if (trueType) {
        if (post) {
            // The angle is a 16.16 fixed-point number of degrees: -12 degrees is stored as -786432
            // and becomes -120 tenths.
            m.otmItalicAngle = static_cast<int>(std::lround(post->italicAngle / 65536.0 * 10));
            m.otmsUnderscoreSize = pixels(post->underlineThickness);
            m.otmsUnderscorePosition = pixels(post->underlinePosition);
        }
        if (os2) {
            m.otmsStrikeoutSize = pixels(os2->yStrikeoutSize);
            m.otmsStrikeoutPosition = pixels(os2->yStrikeoutPosition);
        }
    }
    return m;
}

// Holds just what matchFont and measure depend on. Style bits other than bold and italic are
// masked out, so an underlined text shares the entry of the plain one.
QString cacheKey(const TJxQrFontAttrib& attrib)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(attrib.Name.toLower())
        .arg(attrib.Style & (fsBold | fsItalic))
        .arg(attrib.Size)
        .arg(attrib.Pitch == fpFixed ? 1 : 0);
}

// Not recursive: a function that holds it must not call MeasureScreenFont or ScreenFontFile.
std::mutex& fontLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

TJxQrScreenFontMetrics MeasureScreenFont(const TJxQrFontAttrib& Attrib)
{
    static QHash<QString, TJxQrScreenFontMetrics> measured;
    const std::lock_guard<std::mutex> guard(fontLock());
    const QString key = cacheKey(Attrib);
    const auto it = measured.constFind(key);
    // Returned as a copy, since a later insert may move the entries of the hash. Failures are not
    // stored, so a missing font raises the exception at each call.
    if (it != measured.constEnd()) return *it;
    const std::optional<MatchedFont> font = matchFont(Attrib);
    if (!font)
        throw Exception(QStringLiteral("No font of this machine can stand for \"%1\"").arg(Attrib.Name));
    const TJxQrScreenFontMetrics metrics = measure(*font, Attrib);
    measured.insert(key, metrics);
    return metrics;
}

QString ScreenFontFile(const TJxQrFontAttrib& Attrib)
{
    const std::lock_guard<std::mutex> guard(fontLock());
    const std::optional<MatchedFont> font = matchFont(Attrib);
    return font ? QString::fromUtf8(font->file) : QString();
}

int TJxQRFontInfo::Width(int Code) const
{
    if (Code < JxQrFirstFontChar || Code > JxQrLastFontChar) return 0;
    return Widths[static_cast<size_t>(Code - JxQrFirstFontChar)];
}

QString PDFFontName(const TJxQrFontAttrib& Attrib)
{
    static const QByteArray delimiters("()<>[]{}/%#");
    QString name;
    // Blanks go before the escaping, so they never appear as "#20": bold "Times New Roman" gives
    // "TimesNewRoman,Bold". An "é" is two UTF-8 bytes and gives "#C3#A9".
    for (const char c : ReplaceString(Attrib.Name, QStringLiteral(" "), QString()).toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7E || delimiters.contains(c))
            name += QString::asprintf("#%02X", byte);
        else
            name += QLatin1Char(c);
    }
    const bool bold = Attrib.Style & fsBold;
    const bool italic = Attrib.Style & fsItalic;
    if (bold || italic) name += u',';
    if (bold) name += QLatin1String("Bold");
    if (italic) name += QLatin1String("Italic");
    return name;
}

// Must run before ApplyScreenMetrics, which never sets StemV or the left edge of the box and
// leaves the line values alone for fonts that are not TrueType. Fractions are cut off: 12 points
// give a strike-out size of 0 and an underline size of 1.
void SetDefaultMetrics(const TJxQrFontAttrib& Font, TJxQRFontInfo& Info)
{
    TFont screenFont;
    screenFont.SetSize(Font.Size);
    Info.FontBBox.Left = -250;
    Info.StemV = 0;
    Info.ItalicAngle = 0;
    Info.StrikeoutSize = Font.Size / 20;
    Info.StrikeoutPosition = std::abs(screenFont.Height()) / 5;
    Info.UnderlineSize = Font.Size / 10;
    Info.UnderlinePosition = -1;
}

namespace
{

// Rounds to the nearest integer, halves to even.
int roundEven(double value)
{
    // Follows the current floating-point rounding mode, by default to even: 2.5 gives 2, where
    // std::lround would give 3.
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

// Turns pixels at 1000 points into thousandths of the font size: at 96 per inch, an advance of 741
// pixels is 555.75 points and becomes 556.
void ApplyScreenMetrics(const TJxQrScreenFontMetrics& Metrics, int Size, TJxQRFontInfo& Info)
{
    const int ppi = ScreenPixelsPerInch;
    for (size_t i = 0; i < Info.Widths.size(); ++i)
        Info.Widths[i] = roundEven(Metrics.CharWidths[i] / double(ppi) * 72);
    Info.Flags = DescriptorFlags(Metrics);
    // Each quotient is taken before the multiplication, so these are multiples of 72.
    Info.Ascent = (Metrics.tmAscent / ppi) * 72;
    // The sign turns, as a PDF descent lies below the baseline: 283 pixels at 96 per inch give -2
    // * 72 = -144.
    Info.Descent = (-std::abs(Metrics.tmDescent) / ppi) * 72;
    Info.CapHeight = Info.Ascent;
    Info.AvgWidth = (Metrics.tmAveCharWidth / ppi) * 72;
    Info.MaxWidth = (Metrics.tmMaxCharWidth / ppi) * 72;
    Info.FontBBox.Top = Info.Ascent;
    Info.FontBBox.Right = Info.MaxWidth;
    Info.FontBBox.Bottom = Info.Descent;
    if (!(Metrics.tmPitchAndFamily & TMPF_TRUETYPE)) return;
    const auto atSize = [&](int pixels) { return roundEven(pixels / double(ppi) * 72 * Size / 1000); };
    Info.ItalicAngle = Metrics.otmItalicAngle / 10;
    Info.StrikeoutSize = atSize(Metrics.otmsStrikeoutSize);
    Info.StrikeoutPosition = atSize(Metrics.otmsStrikeoutPosition);
    Info.UnderlineSize = atSize(Metrics.otmsUnderscoreSize);
    Info.UnderlinePosition = atSize(Metrics.otmsUnderscorePosition) - 1;
}

void ReadFontMetrics(const TJxQrFontAttrib& Attrib, TJxQRFontInfo& Info)
{
    SetDefaultMetrics(Attrib, Info);
    TJxQrFontAttrib measured = Attrib;
    // At 1000 points one point is a thousandth of the em, the unit of PDF widths. It also lets all
    // sizes of a face share one cached measurement.
    measured.Size = 1000;
    ApplyScreenMetrics(MeasureScreenFont(measured), Attrib.Size, Info);
}

// Symbolic and Nonsymbolic exclude each other, so exactly one is set. An upright serif font of
// variable pitch with the ANSI character set gives 2 + 32 = 34.
int DescriptorFlags(const TJxQrScreenFontMetrics& Metrics)
{
    const int pitchAndFamily = Metrics.tmPitchAndFamily;
    int flags = 0;
    if (!(pitchAndFamily & TMPF_FIXED_PITCH)) flags += 1; // FixedPitch
    if (pitchAndFamily & 16) flags += 2;                  // Serif
    if (Metrics.tmCharSet == SYMBOL_CHARSET) flags += 4;  // Symbolic
    if (pitchAndFamily & 64) flags += 8;                  // Script
    if (Metrics.tmCharSet != SYMBOL_CHARSET) flags += 32; // Nonsymbolic
    if (Metrics.tmItalic != 0) flags += 64;               // Italic
    return flags;
}

QString FontEncodingName(TPDFFontEncoding Encoding)
{
    switch (Encoding) {
    case feWinAnsiEncoding:
        return QStringLiteral("WinAnsiEncoding");
    case feMacRomanEncoding:
        return QStringLiteral("MacRomanEncoding");
    case feMacExpertEncoding:
        return QStringLiteral("MacExpertEncoding");
    case feStandardEncoding:
        return QStringLiteral("StandardEncoding");
    case fePDFDocEncoding:
        return QStringLiteral("PDFDocEncoding");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("WinAnsiEncoding");
}

// FontName goes in unescaped, so it must come from PDFFontName. That also writes "%" as "#25",
// which keeps the later arg calls from taking part of the name for a place marker.
// Info.DescriptorObject must already hold its number.
QString FontDictionaryText(const TJxQRFontInfo& Info, int FontNumber, const QString& FontName,
                           TPDFFontEncoding Encoding)
{
    QString widths;
    widths.reserve(Info.Widths.size() * 4);
    for (size_t i = 0; i < Info.Widths.size(); ++i) {
        if (i > 0) widths += u' ';
        widths += QString::number(Info.Widths[i]);
    }
    return QStringLiteral(
               "/Type /Font\r\n/Subtype /TrueType\r\n/Name /F%1\r\n/BaseFont /%2\r\n/Encoding /%3\r\n"
               "/FirstChar %4\r\n/LastChar %5\r\n/Widths [%6]\r\n/FontDescriptor %7 0 R")
        .arg(FontNumber)
        .arg(FontName, FontEncodingName(Encoding))
        .arg(JxQrFirstFontChar)
        .arg(JxQrLastFontChar)
        .arg(widths)
        .arg(Info.DescriptorObject);
}

// FontName must be the one given to FontDictionaryText, so that /FontName and /BaseFont agree. The
// box is written left, bottom, right, top, unlike the field order of TJxQrFontBBox.
QString FontDescriptorText(const TJxQRFontInfo& Info, const QString& FontName)
{
    return QStringLiteral(
               "/Type /FontDescriptor\r\n/FontName /%1\r\n/Flags %2\r\n/FontBBox [%3 %4 %5 %6]\r\n"
               "/Ascent %7\r\n/Descent %8\r\n/CapHeight %9\r\n")
               .arg(FontName)
               .arg(Info.Flags)
               .arg(Info.FontBBox.Left)
               .arg(Info.FontBBox.Bottom)
               .arg(Info.FontBBox.Right)
               .arg(Info.FontBBox.Top)
               .arg(Info.Ascent)
               .arg(Info.Descent)
               .arg(Info.CapHeight) +
           QStringLiteral("/AvgWidth %1\r\n/MaxWidth %2\r\n/StemV %3\r\n/ItalicAngle %4")
               .arg(Info.AvgWidth)
               .arg(Info.MaxWidth)
               .arg(Info.StemV)
               .arg(Info.ItalicAngle);
}

// ---------------------------------------------------------------------------------------------
// Text widths

const TJxQrTextWidths::Table& TJxQrTextWidths::tableOf(const TFont& Font)
{
    Key key{Font.Name(), Font.Height(), int(Font.Style() & (fsBold | fsItalic)), int(Font.Pitch())};
    // Runs of text mostly keep one font, so this comparison saves the hash lookup. The raw pointer
    // stays valid when the hash grows, because the tables are held by shared pointers and never
    // removed.
    if (last_ && key == lastKey_) return *last_;
    std::shared_ptr<Table>& table = tables_[key];
    if (!table) {
        table = std::make_shared<Table>();
        // Measured as the engine measures (qr::TextExtent): the same font at 96 per inch.
        const QFontMetricsF metrics(Font.ToQFont(), qr::MetricDevice());
        for (int code = 0; code < 256; ++code) {
            const QString one = vcl::FromAnsi(QByteArray(1, char(code)));
            // The way back to the same byte rules out codes the code page does not define.
            // Controls and the soft hyphen are ruled out too, so a text containing one is measured
            // whole.
            const bool shown = code >= 32 && one.size() == 1 &&
                               vcl::ToAnsi(one) == QByteArray(1, char(code)) && one[0] != u'\u00ad';
            table->advance[size_t(code)] = shown ? metrics.horizontalAdvance(one) : -1;
        }
        table->height = qr::TextExtent(Font, QStringLiteral(" ")).height();
    }
    // The key is moved from only after its last use as a lookup key, and must change together with
    // last_.
    lastKey_ = std::move(key);
    last_ = table.get();
    return *table;
}

QSize TJxQrTextWidths::Extent(const TFont& Font, const QString& Text)
{
    // An empty text has no height either, unlike a blank, which gets the height of the font.
    if (Text.isEmpty()) return QSize(0, 0);
    const Table& table = tableOf(Font);
    double width = 0;
    for (const QChar c : Text) {
        const int code = c.unicode() < 0x80 ? c.unicode() : vcl::AnsiCode(c);
        const double advance = code >= 0 ? table.advance[size_t(code)] : -1;
        // One character without an advance discards the sum so far, and the whole text is measured
        // instead.
        if (advance < 0) return qr::TextExtent(Font, Text);
        width += advance;
    }
    // Rounded once, at the end: three advances of 5.4 give 16, while rounding each would give 15.
    return QSize(int(std::lround(width)), table.height);
}
