#pragma once
// Colours, fonts, pens, brushes and pictures of the report engine, as the report controls and the
// export filters hand them around, and the text metrics every layout decision is made with.
// Metrics are taken at a fixed 96 pixels per inch, never from the screen, so that positions and
// exported files are the same on every machine.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <cstdint>

// A colour as the VCL keeps it: 0x00BBGGRR, or a system colour (0x80000000 | index), or clNone.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clInfoBk = clSystemColor | 24;

// The plain RGB value of a colour: system colours take the classic Windows defaults (a fixed
// table, so that exports do not depend on the desktop theme); clNone and clDefault give white.
TColor ColorToRGB(TColor color);
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
inline int GetRValue(TColor rgb)
{
    return rgb & 0xFF;
}
inline int GetGValue(TColor rgb)
{
    return (rgb >> 8) & 0xFF;
}
inline int GetBValue(TColor rgb)
{
    return (rgb >> 16) & 0xFF;
}

enum TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
enum TFontPitch { fpDefault = 0, fpVariable = 1, fpFixed = 2 };
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int ANSI_CHARSET = 0;

// A font as the VCL describes it. Its Height (the em height in pixels at 96 per inch) is what it
// draws with; Size is the rounded point size derived from it.
class TFont
{
public:
    TFont() = default;
    TFont(const QString& name, int size, TFontStyles style = 0, TColor color = clBlack);

    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    int Size() const;
    void SetSize(int points);
    int Height() const { return height_; }
    void SetHeight(int pixels);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style) { style_ = style; }
    bool HasStyle(TFontStyle style) const { return (style_ & style) != 0; }
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    int Charset() const { return charset_; }
    void SetCharset(int charset) { charset_ = charset; }
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch pitch) { pitch_ = pitch; }

    // The size the font draws with, in points (Height × 72 / 96, not rounded).
    double PointSizeF() const { return height_ * 0.75; }
    // The em height in tenths of a millimetre.
    double EmHeight() const { return height_ * 254.0 / 96.0; }

    // The Qt font of this one at its point size; the face passes through the substitutions of
    // InitFonts (Arial is Liberation Sans and so on).
    QFont ToQFont() const;

    bool operator==(const TFont& other) const = default;

private:
    QString name_ = QStringLiteral("Arial");
    int height_ = 13;
    TFontStyles style_ = 0;
    TColor color_ = clBlack;
    int charset_ = DEFAULT_CHARSET;
    TFontPitch pitch_ = fpDefault;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

struct TPen {
    TColor Color = clBlack;
    int Width = 1; // pixels at 96 per inch
    TPenStyle Style = psSolid;
    int Mode = 4; // kept for the layout files only
    bool operator==(const TPen&) const = default;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    bool operator==(const TBrush&) const = default;
};

Qt::PenStyle ToQtPenStyle(TPenStyle style);
Qt::BrushStyle ToQtBrushStyle(TBrushStyle style);

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// A picture held by a control: a bitmap with the format it came from. Empty until loaded.
class TPicture
{
public:
    bool Empty() const { return image_.isNull(); }
    const QImage& Image() const { return image_; }
    void SetImage(const QImage& image) { image_ = image; }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    void Clear() { image_ = QImage(); }

    // Loads a BMP, PNG or JPEG file (JPEG through libjpeg). Raises Exception with the file's name
    // when the file cannot be read or is not a picture; the picture is unchanged then.
    void LoadFromFile(const QString& fileName);
    // The same from bytes (a blob field); false when the bytes are not a picture.
    bool LoadFromData(const QByteArray& bytes);

private:
    QImage image_;
};

namespace qr
{

// Pixels per inch of every measurement of the engine and of the filters.
inline constexpr int MetricDpi = 96;
// Tenths of a millimetre per inch: the report unit.
inline constexpr double UnitsPerInch = 254.0;
inline constexpr double PixelsToUnits(double px)
{
    return px * UnitsPerInch / MetricDpi;
}
inline constexpr double UnitsToPixels(double units)
{
    return units * MetricDpi / UnitsPerInch;
}

// The paint device every measurement uses: 96 per inch whatever the screen.
const QPaintDevice* MetricDevice();

// Adds the face substitutions (Arial, Helvetica, MS Sans Serif → Liberation Sans; Times New Roman →
// Liberation Serif; Courier New, Courier → Liberation Mono). Runs once; safe to call again.
void InitFonts();

// Text metrics at 96 per inch, in pixels.
double TextWidth(const TFont& font, const QString& text);
// GDI's text extent: the width and ascent + descent, rounded; (0, 0) for an empty text.
QSize TextExtent(const TFont& font, const QString& text);
double LineHeight(const TFont& font); // ascent + descent + leading
double Ascent(const TFont& font);

// Splits a text into the lines a control of the given width (pixels) shows: at line breaks, and
// with wrap also between words (a word longer than the width is broken by characters).
QStringList WrapText(const TFont& font, const QString& text, double width, bool wrap);

} // namespace qr
