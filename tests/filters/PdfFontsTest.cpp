// The PDF fonts: their names, the metrics measured from the machine's fonts, the descriptor flags, the
// exact text of the font dictionary and descriptor, and the width tables the writer measures texts by.

#include "FilterTest.h"

#include "filters/JxQrPdf.h"
#include "filters/JxQrPdfFonts.h"
#include "platform/db/MemoryDataSet.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Ansi.h"

#include <QRegularExpression>

#include <QFileInfo>

#include <gtest/gtest.h>

namespace
{

TJxQrFontAttrib attrib(const char* name, int size, TFontStyles style = 0)
{
    TJxQrFontAttrib a;
    a.Name = QString::fromUtf8(name);
    a.Size = size;
    a.Style = style;
    return a;
}

int widthOf(const TJxQRFontInfo& info, unsigned char code)
{
    return info.Width(code);
}

TEST(PdfFontNameTest, Table)
{
    const struct {
        TJxQrFontAttrib font;
        const char* expected;
    } cases[] = {
        {attrib("Times New Roman", 10, fsBold | fsItalic), "TimesNewRoman,BoldItalic"},
        {attrib("Arial", 10), "Arial"},
        {attrib("Arial", 10, fsBold), "Arial,Bold"},
        {attrib("Courier New", 10, fsItalic), "CourierNew,Italic"},
        // Underline, strike-out and size are not part of the name.
        {attrib("Arial", 24, fsUnderline | fsStrikeOut), "Arial"},
        // What a PDF name cannot hold as it is.
        {attrib("My (Font)/X#1", 10), "My#28Font#29#2FX#231"},
        {attrib("Señal[2]", 10, fsBold), "Se#C3#B1al#5B2#5D,Bold"},
        {attrib("Tab\tFace%", 10), "Tab#09Face#25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PDFFontName(c.font), QString::fromUtf8(c.expected)) << c.expected;
}

// The faces of the reports stand for the metric-compatible Liberation fonts, and their widths are the
// widths those faces have (Helvetica's for Arial, Times' for Times New Roman, 600 for every code of
// Courier New), Windows-1252 codes such as the euro sign included.
TEST(PdfFontMetricsTest, WidthsOfTheMachinesFonts)
{
    const struct {
        const char* face;
        const char* file;
        unsigned char code;
        int width;
    } cases[] = {
        {"Arial", "LiberationSans-Regular.ttf", ' ', 278},
        {"Arial", "LiberationSans-Regular.ttf", 'A', 667},
        {"Arial", "LiberationSans-Regular.ttf", 'W', 944},
        {"Arial", "LiberationSans-Regular.ttf", '0', 556},
        {"Arial", "LiberationSans-Regular.ttf", 'i', 222},
        {"Arial", "LiberationSans-Regular.ttf", 0x80, 556}, // euro sign
        {"Arial", "LiberationSans-Regular.ttf", 0xF1, 556}, // n with tilde
        {"Times New Roman", "LiberationSerif-Regular.ttf", ' ', 250},
        {"Times New Roman", "LiberationSerif-Regular.ttf", 'A', 722},
        {"Times New Roman", "LiberationSerif-Regular.ttf", 'a', 444},
        {"Courier New", "LiberationMono-Regular.ttf", 'i', 600},
        {"Courier New", "LiberationMono-Regular.ttf", 'W', 600},
    };
    for (const auto& c : cases) {
        const TJxQrFontAttrib font = attrib(c.face, 10);
        EXPECT_EQ(QFileInfo(ScreenFontFile(font)).fileName(), QString::fromLatin1(c.file)) << c.face;
        TJxQRFontInfo info;
        ReadFontMetrics(font, info);
        EXPECT_EQ(widthOf(info, c.code), c.width) << c.face << " code " << int(c.code);
    }
}

TEST(PdfFontMetricsTest, DescriptorValuesOfTheMachinesFonts)
{
    const struct {
        TJxQrFontAttrib font;
        int flags;
        int italicAngle;
    } cases[] = {
        {attrib("Arial", 10), 32, 0},                      // nonsymbolic, sans serif, variable pitch
        {attrib("Times New Roman", 10), 34, 0},            // serif
        {attrib("Courier New", 10), 35, 0},                // fixed pitch; a modern family counts as serif
        {attrib("Arial", 10, fsItalic), 96, -12},          // italic
        {attrib("Arial", 10, fsBold | fsItalic), 96, -12}, // bold adds no flag
    };
    for (const auto& c : cases) {
        TJxQRFontInfo info;
        ReadFontMetrics(c.font, info);
        EXPECT_EQ(info.Flags, c.flags) << PDFFontName(c.font).toStdString();
        EXPECT_EQ(info.ItalicAngle, c.italicAngle) << PDFFontName(c.font).toStdString();
        // Whole multiples of 72, as the quotient is taken before the multiplication.
        EXPECT_EQ(info.Ascent % 72, 0);
        EXPECT_GT(info.Ascent, 0);
        EXPECT_EQ(info.Descent % 72, 0);
        EXPECT_LT(info.Descent, 0);
        EXPECT_EQ(info.CapHeight, info.Ascent);
        EXPECT_EQ(info.FontBBox.Left, -250);
        EXPECT_EQ(info.FontBBox.Top, info.Ascent);
        EXPECT_EQ(info.FontBBox.Right, info.MaxWidth);
        EXPECT_EQ(info.FontBBox.Bottom, info.Descent);
        EXPECT_EQ(info.StemV, 0);
    }
}

// The underline and strike-out values belong to the size the font was first made at.
TEST(PdfFontMetricsTest, LineValuesFollowTheSizeOfTheFirstUse)
{
    TJxQRFontInfo small, large;
    ReadFontMetrics(attrib("Arial", 8), small);
    ReadFontMetrics(attrib("Arial", 40), large);
    EXPECT_EQ(small.Widths, large.Widths);
    EXPECT_LT(small.UnderlinePosition, 0);
    EXPECT_LT(large.UnderlinePosition, small.UnderlinePosition);
    EXPECT_GT(large.UnderlineSize, small.UnderlineSize);
    EXPECT_GT(large.StrikeoutPosition, small.StrikeoutPosition);
}

TEST(PdfFontMetricsTest, CodesOutsideTheWidthsCountNothing)
{
    TJxQRFontInfo info;
    ReadFontMetrics(attrib("Arial", 10), info);
    EXPECT_EQ(info.Width(9), 0);
    EXPECT_EQ(info.Width(31), 0);
    EXPECT_EQ(info.Width(256), 0);
    EXPECT_EQ(info.Width(-1), 0);
    EXPECT_EQ(info.Width(32), 278);
}

TEST(PdfFontMetricsTest, DescriptorFlagsTable)
{
    const struct {
        int pitchAndFamily;
        int charSet;
        int italic;
        int flags;
    } cases[] = {
        {TMPF_FIXED_PITCH | TMPF_TRUETYPE | FF_SWISS, 0, 0, 32},
        {TMPF_TRUETYPE | FF_MODERN, 0, 0, 1 + 2 + 32}, // fixed pitch, modern bit 16 counts as serif
        {TMPF_FIXED_PITCH | FF_ROMAN, SYMBOL_CHARSET, 0, 2 + 4}, // symbolic, not nonsymbolic
        {TMPF_FIXED_PITCH | FF_SCRIPT, 0, 255, 8 + 32 + 64},
        {TMPF_FIXED_PITCH | FF_DECORATIVE, 0, 0, 2 + 8 + 32}, // decorative counts as serif and script
    };
    for (const auto& c : cases) {
        TJxQrScreenFontMetrics m;
        m.tmPitchAndFamily = c.pitchAndFamily;
        m.tmCharSet = c.charSet;
        m.tmItalic = c.italic;
        EXPECT_EQ(DescriptorFlags(m), c.flags) << c.pitchAndFamily;
    }
}

// A font without outline metrics (not TrueType) keeps the defaults for the angle and the lines.
TEST(PdfFontMetricsTest, AFontThatIsNotTrueTypeKeepsTheDefaults)
{
    TJxQrScreenFontMetrics m;
    m.tmAscent = 1000;
    m.tmDescent = 250;
    m.tmAveCharWidth = 600;
    m.tmMaxCharWidth = 1500;
    m.tmPitchAndFamily = TMPF_FIXED_PITCH | FF_SWISS;
    m.otmItalicAngle = -120;
    m.otmsUnderscoreSize = 99;
    TJxQRFontInfo info;
    const TJxQrFontAttrib font = attrib("Raster", 12);
    SetDefaultMetrics(font, info);
    ApplyScreenMetrics(m, font.Size, info);
    EXPECT_EQ(info.ItalicAngle, 0);
    EXPECT_EQ(info.StrikeoutSize, 12 / 20);
    EXPECT_EQ(info.StrikeoutPosition, 16 / 5); // 12 points are 16 pixels
    EXPECT_EQ(info.UnderlineSize, 12 / 10);
    EXPECT_EQ(info.UnderlinePosition, -1);
    EXPECT_EQ(info.Ascent, 720);   // 1000 div 96 = 10, times 72
    EXPECT_EQ(info.Descent, -144); // -250 div 96 = -2 (towards zero)
    EXPECT_EQ(info.AvgWidth, 432);
    EXPECT_EQ(info.MaxWidth, 1080);

    m.tmPitchAndFamily |= TMPF_TRUETYPE;
    m.otmsStrikeoutSize = 66;
    m.otmsStrikeoutPosition = 345;
    m.otmsUnderscorePosition = -141;
    ApplyScreenMetrics(m, font.Size, info);
    EXPECT_EQ(info.ItalicAngle, -12);
    EXPECT_EQ(info.StrikeoutSize, 1);      // 66 / 96 × 72 × 12 / 1000 = 0.594
    EXPECT_EQ(info.StrikeoutPosition, 3);  // 3.105
    EXPECT_EQ(info.UnderlineSize, 1);      // 0.891
    EXPECT_EQ(info.UnderlinePosition, -2); // round(-1.269) - 1
}

TEST(PdfFontObjectsTest, DictionaryAndDescriptorTexts)
{
    TJxQRFontInfo info;
    info.FontObject = 14;
    info.DescriptorObject = 15;
    for (int code = 32; code <= 255; ++code)
        info.Widths[static_cast<size_t>(code - 32)] = code == 32 ? 278 : 500;
    info.Flags = 34;
    info.FontBBox = TJxQrFontBBox{-250, 864, 1944, -144};
    info.Ascent = 864;
    info.Descent = -144;
    info.CapHeight = 864;
    info.AvgWidth = 432;
    info.MaxWidth = 1944;
    info.ItalicAngle = -12;

    QString widths = QStringLiteral("278");
    for (int i = 1; i < 224; ++i)
        widths += QStringLiteral(" 500");
    EXPECT_EQ(FontDictionaryText(info, 1, QStringLiteral("Arial,Bold"), feWinAnsiEncoding),
              QStringLiteral("/Type /Font\r\n/Subtype /TrueType\r\n/Name /F1\r\n/BaseFont /Arial,Bold\r\n"
                             "/Encoding /WinAnsiEncoding\r\n/FirstChar 32\r\n/LastChar 255\r\n/Widths [") +
                  widths + QStringLiteral("]\r\n/FontDescriptor 15 0 R"));
    EXPECT_EQ(
        FontDescriptorText(info, QStringLiteral("Arial,Bold")),
        QStringLiteral("/Type /FontDescriptor\r\n/FontName /Arial,Bold\r\n/Flags 34\r\n"
                       "/FontBBox [-250 -144 1944 864]\r\n/Ascent 864\r\n/Descent -144\r\n/CapHeight 864\r\n"
                       "/AvgWidth 432\r\n/MaxWidth 1944\r\n/StemV 0\r\n/ItalicAngle -12"));

    const struct {
        TPDFFontEncoding encoding;
        const char* name;
    } encodings[] = {{feWinAnsiEncoding, "WinAnsiEncoding"},
                     {feMacRomanEncoding, "MacRomanEncoding"},
                     {feMacExpertEncoding, "MacExpertEncoding"},
                     {feStandardEncoding, "StandardEncoding"},
                     {fePDFDocEncoding, "PDFDocEncoding"}};
    for (const auto& e : encodings)
        EXPECT_EQ(FontEncodingName(e.encoding), QString::fromLatin1(e.name));
}

} // namespace

// The width table gives what shaping the whole text gives: every pair of Windows-1252 characters,
// texts where kerning or ligatures would show (not drawn with them), and texts it leaves to shaping.
TEST(PdfTextWidthsTest, TheTableMeasuresAsShapingTheText)
{
    const std::vector<TFont> fonts = {
        TFont(QStringLiteral("Arial"), 10),
        TFont(QStringLiteral("Times New Roman"), 9, fsBold | fsItalic),
        TFont(QStringLiteral("Courier New"), 8),
        TFont(QStringLiteral("Arial"), 7, fsBold | fsUnderline),
        TFont(QStringLiteral("Times New Roman"), 16),
        TFont(QStringLiteral("Verdana"), 11, fsItalic),
    };
    QString codes;
    for (int code = 32; code < 256; ++code)
        codes += vcl::FromAnsi(QByteArray(1, char(code)));
    const QStringList texts = {
        QStringLiteral("AVATAR Tomó WAVE"),    QStringLiteral("office fiffle ffl"),
        QStringLiteral("L'Ñandú «ï» —€…"),     QStringLiteral("  1.234.567,89  "),
        QStringLiteral("Pérez, José · Nº 12"), QStringLiteral("a\u0301 tilde"),
        QStringLiteral("Łódź ∑ 中文"),         QStringLiteral("tab\there"),
        QStringLiteral("soft\u00adhyphen"),    codes,
    };
    TJxQrTextWidths widths;
    for (const TFont& font : fonts) {
        SCOPED_TRACE(font.Name().toStdString() + " " + std::to_string(font.Size()));
        int differences = 0;
        for (const QChar first : codes)
            for (const QChar second : codes) {
                const QString pair = QString(first) + second;
                if (widths.Extent(font, pair) != qr::TextExtent(font, pair) && ++differences < 5)
                    ADD_FAILURE() << pair.toStdString();
            }
        EXPECT_EQ(differences, 0);
        for (const QString& text : texts)
            EXPECT_EQ(widths.Extent(font, text), qr::TextExtent(font, text)) << text.toStdString();
        EXPECT_EQ(widths.Extent(font, QString()), QSize(0, 0));
    }
}

namespace
{

// The PDF writer as it measured before the width tables: every text shaped.
class ShapingPdfFilter : public TJxQRPDFFilter
{
public:
    using TJxQRPDFFilter::TJxQRPDFFilter;
    QSize TextExtent(const TFont& Font, const QString& Text) override { return GetTextExtent(Font, Text); }
};

// The PDF's bytes with the creation date, which follows the clock, blanked.
QByteArray withoutTheDate(QByteArray bytes)
{
    static const QRegularExpression date(QStringLiteral("/CreationDate \\([^)]*\\)"));
    QString text = QString::fromLatin1(bytes);
    text.replace(date, QStringLiteral("/CreationDate ()"));
    return text.toLatin1();
}

} // namespace

class PdfTextWidthsSaveTest : public FilterTest
{
protected:
    // The save's word on the characters it could not keep goes here, not to a box on the screen.
    void SetUp() override
    {
        GlobalExportSettings->OnErrorMessage = [this](TJxQRExportFilter*, const QString& message) {
            warnings << message;
        };
    }
    QStringList warnings;
};

// A report of texts in three faces, four styles, three alignments, several sizes and colours,
// accents, symbols and characters beyond Windows-1252, over three pages.
TEST_F(PdfTextWidthsSaveTest, TheSavedBytesAreThoseOfShapingEveryText)
{
    db::TMemoryDataSet set;
    set.AddFieldDef(QStringLiteral("name"), db::TFieldType::ftString, 80);
    set.AddFieldDef(QStringLiteral("amount"), db::TFieldType::ftFloat);
    set.CreateDataSet();
    const QStringList names = {QStringLiteral("Peña Álvarez, José"), QStringLiteral("AVATAR «Tomó» WAVE"),
                               QStringLiteral("office fiffle — 12 €"), QStringLiteral("Łódź ∑ 中文 naïve"),
                               QStringLiteral("  con\tbarra (y paréntesis)  ")};
    for (int i = 0; i < 90; ++i)
        set.AppendRecord({names[i % names.size()] + QString::number(i), 1234.5 * i - 7000});
    TQuickRep report;
    report.SetDataSet(&set);
    report.SetReportTitle(QStringLiteral("Anchos"));
    auto* header = new TQRBand(&report, rbPageHeader);
    header->SetLength(120);
    auto* title = new TQRLabel(header);
    title->SetCaption(QStringLiteral("Listado de prueba"));
    title->Font() = TFont(QStringLiteral("Times New Roman"), 16, fsBold | fsItalic, clNavy);
    title->SetSize(0, 0, 1200, 80);
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(70);
    struct Column {
        const char* field;
        const char* face;
        int size;
        TFontStyles style;
        TAlignment alignment;
        double left;
    };
    const Column columns[] = {
        {"name", "Arial", 9, 0, taLeftJustify, 0},
        {"name", "Courier New", 8, fsUnderline, taCenter, 900},
        {"amount", "Times New Roman", 10, fsStrikeOut | fsBold, taRightJustify, 1500},
    };
    for (const Column& c : columns) {
        auto* text = new TQRDBText(detail);
        text->SetDataSet(&set);
        text->SetDataField(QString::fromLatin1(c.field));
        text->Font() = TFont(QString::fromLatin1(c.face), c.size, c.style, clMaroon);
        text->SetAlignment(c.alignment);
        text->SetSize(c.left, 0, 580, 50);
    }
    auto* footer = new TQRBand(&report, rbPageFooter);
    footer->SetLength(60);
    auto* page = new TQRSysData(footer);
    page->SetData(qrsPageNumber);
    page->SetText(QStringLiteral("Página "));
    page->Font() = TFont(QStringLiteral("Verdana"), 7, fsItalic);
    page->SetAlignment(taRightJustify);
    page->SetSize(1400, 0, 500, 40);

    TJxQRPDFFilter tables(Path("tables.pdf"));
    report.ExportToFilter(&tables);
    ShapingPdfFilter shaping(Path("shaping.pdf"));
    report.ExportToFilter(&shaping);
    const QByteArray saved = ReadFileBytes(Path("tables.pdf"));
    ASSERT_GT(saved.count("Tj"), 270);
    EXPECT_EQ(withoutTheDate(saved), withoutTheDate(ReadFileBytes(Path("shaping.pdf"))));
    EXPECT_EQ(warnings.size(), 2); // one for each save
}
