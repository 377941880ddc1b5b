/*
 * Turns the report's colours, fonts, pen and brush styles and picture bytes into their Qt
 * counterparts, and measures and wraps text for layout. Measuring goes from a TFont through a
 * QFont with fixed face substitutions to Qt metrics taken on a one-pixel image set to 96 dots per
 * inch, so the screen has no say in the result. Those metrics are kept in one cache shared by the
 * width, height and wrapping functions, which is filled on demand, used from a single thread and
 * emptied when the Qt application ends.
 */
#include "platform/report/Graphics.h"

#include "platform/report/Jpeg.h"
#include "platform/vcl/Exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <mutex>

namespace
{

// The classic Windows defaults of the system colours, by index.
constexpr TColor systemColors[] = {
    0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000, 0x000000, 0xFFFFFF,
    0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4, 0x808080, 0x808080, 0x000000, 0xC8D0D4,
    0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000, 0xE1FFFF, 0xB5B5B5, 0x800000, 0xF0CAA6, 0xC0C0C0,
};

} // namespace

TColor ColorToRGB(TColor color)
{
    // Both values are positive and have bits above the 24 of a colour, so they must be caught
    // before the mask below: clDefault, 0x20000000, would otherwise come out black.
    if (color == clNone || color == clDefault) return clWhite;
    if (color < 0) {
        // The top bit makes a system colour negative and the low byte is its table index:
        // clBtnFace is index 15 and gives 0xC8D0D4, that is red D4, green D0, blue C8. Indexes
        // past the end of the table give black.
        const int index = color & 0xFF;
        constexpr int count = static_cast<int>(sizeof(systemColors) / sizeof(systemColors[0]));
        return index < count ? systemColors[index] : clBlack;
    }
    return color & 0xFFFFFF;
}

QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& color)
{
    // Red goes in the low byte, the reverse of Qt's own packed order. Alpha is dropped.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

TFont::TFont(const QString& name, int size, TFontStyles style, TColor color)
    : name_(name), style_(style), color_(color)
{
    SetSize(size);
}

int TFont::Size() const
{
    // Undoes SetSize for whole point sizes: 10 points are stored as 13 pixels (13.33 rounded), and
    // 13 pixels are 9.75 points, which rounds back to 10. The drawn size remains 9.75.
    return static_cast<int>(std::lround(height_ * 72.0 / qr::MetricDpi));
}

void TFont::SetSize(int points)
{
    height_ = static_cast<int>(std::lround(std::abs(points) * double(qr::MetricDpi) / 72.0));
}

void TFont::SetHeight(int pixels)
{
    // The sign is dropped, so -13 and 13 describe the same font.
    height_ = std::abs(pixels);
}

QFont TFont::ToQFont() const
{
    qr::InitFonts();
    QFont font(name_);
    // Qt accepts only point sizes above zero, so a zero height becomes 0.75 points, one pixel at
    // 96 per inch.
    font.setPointSizeF(height_ > 0 ? PointSizeF() : 0.75);
    font.setBold(HasStyle(fsBold));
    font.setItalic(HasStyle(fsItalic));
    font.setUnderline(HasStyle(fsUnderline));
    font.setStrikeOut(HasStyle(fsStrikeOut));
    if (pitch_ == fpFixed) font.setFixedPitch(true);
    // Unhinted outlines scale linearly, so the layout made at 96 per inch holds at any resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

Qt::PenStyle ToQtPenStyle(TPenStyle style)
{
    switch (style) {
    case psSolid:
        return Qt::SolidLine;
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    case psInsideFrame:
        return Qt::SolidLine;
    }
    // Reached only by a value outside the enumeration, for instance one cast from a stored number.
    return Qt::SolidLine;
}

Qt::BrushStyle ToQtBrushStyle(TBrushStyle style)
{
    switch (style) {
    case bsSolid:
        return Qt::SolidPattern;
    case bsClear:
        return Qt::NoBrush;
    case bsHorizontal:
        return Qt::HorPattern;
    case bsVertical:
        return Qt::VerPattern;
    case bsFDiagonal:
        return Qt::FDiagPattern;
    case bsBDiagonal:
        return Qt::BDiagPattern;
    case bsCross:
        return Qt::CrossPattern;
    case bsDiagCross:
        return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

bool TPicture::LoadFromData(const QByteArray& bytes)
{
    // The leading bytes choose the decoder. Data that starts like a JPEG but fails to decode is
    // refused here and is not offered to Qt's readers. On both paths image_ is assigned only after
    // a successful decode, so a failure keeps the old picture.
    if (IsJpegData(bytes)) {
        TJPEGImage jpeg;
        try {
            jpeg.LoadFromData(bytes);
        } catch (const Exception&) {
            return false;
        }
        image_ = jpeg.Bitmap();
        return true;
    }
    QImage image;
    if (!image.loadFromData(bytes)) return false;
    image_ = image;
    return true;
}

void TPicture::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("No se puede leer la imagen %1: %2").arg(fileName, file.errorString()));
    // The format is recognised from the contents; the file's extension plays no part.
    if (!LoadFromData(file.readAll()))
        throw Exception(QStringLiteral("El archivo %1 no es una imagen reconocida").arg(fileName));
}

namespace qr
{

void InitFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString sans = QStringLiteral("Liberation Sans");
        const QString serif = QStringLiteral("Liberation Serif");
        const QString mono = QStringLiteral("Liberation Mono");
        for (const char* face : {"Arial", "Helvetica", "MS Sans Serif", "Microsoft Sans Serif", "Tahoma",
                                 "Verdana", "Small Fonts", "System"})
            QFont::insertSubstitution(QString::fromLatin1(face), sans);
        for (const char* face : {"Times New Roman", "Times"})
            QFont::insertSubstitution(QString::fromLatin1(face), serif);
        for (const char* face : {"Courier New", "Courier", "Lucida Console"})
            QFont::insertSubstitution(QString::fromLatin1(face), mono);
    });
}

// A 96-per-inch device: fonts given in points are measured at that resolution whatever the screen.
const QPaintDevice* MetricDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // QImage keeps its resolution in whole dots per metre: 96 / 0.0254 is 3779.5, stored as
        // 3780, which Qt rounds back to 96 per inch.
        const int dotsPerMeter = static_cast<int>(std::lround(MetricDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

namespace
{

// Holds what tells one set of metrics from another. A TFont property that starts to affect widths
// or heights in ToQFont must be added here, to the hash below and to the key built in metricsOf,
// or different fonts would share an entry.
struct FontKey {
    QString name;
    int height;
    unsigned style;
    int pitch;
    bool operator==(const FontKey&) const = default;
};

size_t qHash(const FontKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.height, key.style, key.pitch);
}

using MetricsCache = QHash<FontKey, QFontMetricsF*>;

// Font metrics need the Qt application: the cache is emptied when it ends.
MetricsCache& metricsCache()
{
    static MetricsCache* cache = [] {
        auto* made = new MetricsCache;
        // Runs when the application object is destroyed, after this initialiser has finished, so
        // calling metricsCache() inside it is not recursive. The hash itself is never deleted,
        // only its contents.
        qAddPostRoutine([] {
            qDeleteAll(metricsCache());
            metricsCache().clear();
        });
        return made;
    }();
    return *cache;
}

const QFontMetricsF& metricsOf(const TFont& font)
{
    // One user-interface thread runs every report; the cache needs no lock.
    MetricsCache& cache = metricsCache();
    // Underline and strike-out are masked out because they do not change the metrics: bold
    // underlined text (1 | 4) shares the entry of bold (1).
    const FontKey key{font.Name(), font.Height(), font.Style() & (fsBold | fsItalic), font.Pitch()};
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return **it;
    auto* metrics = new QFontMetricsF(font.ToQFont(), MetricDevice());
    cache.insert(key, metrics);
    // The hash stores pointers, so later insertions may move its entries without invalidating this
    // reference; it holds until the application ends.
    return *metrics;
}

} // namespace

double TextWidth(const TFont& font, const QString& text)
{
    if (text.isEmpty()) return 0.0;
    return metricsOf(font).horizontalAdvance(text);
}

QSize TextExtent(const TFont& font, const QString& text)
{
    if (text.isEmpty()) return QSize(0, 0);
    const QFontMetricsF& metrics = metricsOf(font);
    // Ascent and descent are added before rounding: 11.4 + 2.3 gives 14, where rounding each first
    // would give 13.
    return QSize(static_cast<int>(std::lround(metrics.horizontalAdvance(text))),
                 static_cast<int>(std::lround(metrics.ascent() + metrics.descent())));
}

double LineHeight(const TFont& font)
{
    return metricsOf(font).lineSpacing();
}

double Ascent(const TFont& font)
{
    return metricsOf(font).ascent();
}

namespace
{

QString withoutTrailingBlanks(const QString& text)
{
    // Only the plain space counts as a blank; tabs and no-break spaces stay.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

// Breaks one paragraph into lines no wider than width; a word longer than a line is split by
// characters (at least one per line, so the walk always moves on).
void wrapParagraph(const QFontMetricsF& metrics, const QString& paragraph, double width, QStringList& lines)
{
    // lines already holds the earlier paragraphs, so the count on entry is what shows at the end
    // whether this one has added a line.
    const qsizetype first = lines.size();
    QString line;
    qsizetype pos = 0;
    const qsizetype n = paragraph.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && paragraph[end] != u' ')
            ++end;
        while (end < n && paragraph[end] == u' ')
            ++end; // blanks stay with the word before them
        const QString word = paragraph.mid(pos, end - pos);
        // Blanks at the end do not count towards the width. With every character 10 wide and a
        // width of 60, "ab cde fg" gives "ab cde", exactly 60 without its blank, and then "fg".
        if (metrics.horizontalAdvance(withoutTrailingBlanks(line + word)) <= width) {
            line += word;
            pos = end;
            continue;
        }
        // pos is left alone, so the same word is tried again on an empty line; only if it fails
        // there too is it split.
        if (!line.isEmpty()) {
            lines << withoutTrailingBlanks(line);
            line.clear();
            continue;
        }
        // With characters 10 wide and a width of 30, "abcdefgh" gives "abc" and "def"; the
        // remaining "gh" then fits, and later words may join it on its line.
        qsizetype fit = 1;
        while (fit < word.size() && metrics.horizontalAdvance(word.left(fit + 1)) <= width)
            ++fit;
        lines << word.left(fit);
        pos += fit;
    }
    if (!line.isEmpty() || lines.size() == first) lines << withoutTrailingBlanks(line);
}

} // namespace

QStringList WrapText(const TFont& font, const QString& text, double width, bool wrap)
{
    // "\r\n" comes first in the pattern so that the pair counts as one break, not two. Empty
    // paragraphs are kept, so blank lines survive and an empty text gives one empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QStringList paragraphs = text.split(breaks);
    // A width of zero or less turns wrapping off instead of breaking the text into single
    // characters.
    if (!wrap || width <= 0) return paragraphs;
    const QFontMetricsF& metrics = metricsOf(font);
    QStringList lines;
    for (const QString& paragraph : paragraphs) {
        // A paragraph that fits whole is kept as it is, trailing blanks included, while lines made
        // by wrapParagraph at word ends lose theirs.
        if (metrics.horizontalAdvance(paragraph) <= width) {
            lines << paragraph;
            continue;
        }
        wrapParagraph(metrics, paragraph, width, lines);
    }
    return lines;
}

} // namespace qr
