// The PDF writer driven the way a save drives it: the exact bytes of its fragments (header, objects,
// text objects, numbers, frames, pictures, the cross-reference table), the numbering and order of the
// objects, the information dictionary, and what happens when the file cannot be made.

#include "CommaLocale.h"
#include "FilterTest.h"
#include "PdfFile.h"
#include "platform/vcl/VclFixture.h"

#include "filters/JxQrConsts.h"
#include "filters/JxQrPdf.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Ansi.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

namespace
{

// The time zone of the process for the length of a test.
class TimeZoneScope
{
public:
    // The member sets TZ first; tzset then makes the C library read it, since changing the
    // variable alone need not reach the library's stored zone.
    explicit TimeZoneScope(const char* zone) : zone_("TZ", zone) { tzset(); }

private:
    // Members are destroyed in reverse order of declaration, so zone_ restores TZ before this
    // destructor calls tzset. Declared the other way round, the library would read the test's zone
    // once more and keep it for the tests that follow.
    struct ReadAgain {
        ~ReadAgain() { tzset(); }
    } readAgain_; // after the zone is put back
    ScopedEnv zone_;
};

const TFont Arial(QStringLiteral("Arial"), 10);

class PdfWriterTest : public FilterTest
{
};

// Positions are in points from the bottom of the page. With this fixed height of 11.25, a y of 700
// gives the baseline 691.75 seen in the expected texts. What x means depends on the alignment: the
// left edge, the centre or the right edge.
TJxQrTextRec textRec(double x, double y, double width, TAlignment alignment, const char* text,
                     TFontStyles style = 0, TColor color = clBlack)
{
    return TextRec(x, y, width, 11.25, alignment, QString::fromUtf8(text),
                   TFont(QStringLiteral("Arial"), 10, style, color));
}

TEST_F(PdfWriterTest, ASaveWithoutPagesHoldsTheFixedObjectsAndTheDefaultFontInTheirOrder)
{
    const QString file = Path("empty.pdf");
    {
        // The inner block ends the filter's life before the file is read, so the checks see what
        // remains after Finish and the destructor.
        TJxQRPDFFilter filter(file);
        // The page size is in tenths of a millimetre, here A4: 2970 / 254 * 72 gives the 841.8898
        // of the MediaBox.
        filter.Start(2100, 2970, Arial);
        filter.Finish();
    }
    const PdfFile pdf = PdfFile::Read(file);
    // Whole compares every byte. Start and End serve objects whose middle holds font measurements,
    // and Within finds a piece anywhere in the file.
    enum Match { Whole, Start, End, Within };
    // The entry 0000000017 for object 1 follows from the header: 8 characters and a line end, then
    // a percent sign with four high bytes and a line end, 10 + 7 = 17 bytes. The size of 8 counts
    // objects 1 to 7 and the free entry 0.
    const struct {
        const char* what;
        QByteArray actual;
        QByteArray expected;
        Match match;
    } fragments[] = {
        {"header", pdf.bytes.left(17), QByteArray("%PDF-1.3\r\n%\xE2\xE3\xCF\xD3\r\n"), Whole},
        {"catalog", pdf.Object(1), "1 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 2 0 R\r\n>>\r\nendobj\r\n",
         Whole},
        {"pages", pdf.Object(2),
         "2 0 obj\r\n<<\r\n/Type /Pages\r\n/Count 0\r\n/MediaBox [0 0 595.2756 841.8898]\r\n/Kids []\r\n"
         "/Resources 5 0 R\r\n>>\r\nendobj\r\n",
         Whole},
        {"resources", pdf.Object(5),
         "5 0 obj\r\n<<\r\n/Font <<\r\n/F0 6 0 R\r\n>>\r\n/ProcSet 4 0 R\r\n>>\r\nendobj\r\n", Whole},
        {"procset", pdf.Object(4), "4 0 obj\r\n[/PDF /Text /ImageC]\r\nendobj\r\n", Whole},
        {"font", pdf.Object(6),
         "6 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /TrueType\r\n/Name /F0\r\n/BaseFont /Arial\r\n"
         "/Encoding /WinAnsiEncoding\r\n/FirstChar 32\r\n/LastChar 255\r\n/Widths [278 278 355 556 ",
         Start},
        {"font end", pdf.Object(6), "]\r\n/FontDescriptor 7 0 R\r\n>>\r\nendobj\r\n", End},
        {"descriptor", pdf.Object(7),
         "7 0 obj\r\n<<\r\n/Type /FontDescriptor\r\n/FontName /Arial\r\n/Flags 32\r\n/FontBBox [-250 ",
         Start},
        {"xref", pdf.bytes.mid(pdf.bytes.indexOf("xref\r\n")),
         "xref\r\n0 8\r\n0000000000 65535 f\r\n0000000017 00000 n\r\n", Start},
        {"trailer", pdf.bytes,
         "trailer\r\n<<\r\n/Root 1 0 R\r\n/Info 3 0 R\r\n/Size 8\r\n>>\r\nstartxref\r\n", Within},
    };
    for (const auto& f : fragments) {
        switch (f.match) {
        case Whole:
            EXPECT_EQ(f.actual, f.expected) << f.what;
            break;
        case Within:
            EXPECT_TRUE(f.actual.contains(f.expected)) << f.what;
            break;
        case Start:
            EXPECT_EQ(f.actual.left(f.expected.size()), f.expected) << f.what;
            break;
        case End:
            EXPECT_EQ(f.actual.right(f.expected.size()), f.expected) << f.what;
            break;
        }
    }
    // The number after startxref must be the byte position of the table itself. The search
    // includes the table's first numbers, so the word inside startxref cannot be taken for it.
    EXPECT_TRUE(pdf.bytes.endsWith("startxref\r\n" + QByteArray::number(pdf.bytes.indexOf("xref\r\n0 8")) +
                                   "\r\n%%EOF"));
    // Number 8 would be the first page's, and no page was begun.
    EXPECT_EQ(pdf.OffsetOf(8), -1);
    // Header, 1, then 2, 5, 4, the font and its descriptor, 3.
    const int order[] = {1, 2, 5, 4, 6, 7, 3};
    // Comparing neighbours is enough to prove the whole order. An object that is not found has
    // offset -1, which fails as soon as it stands on the right of a pair.
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(pdf.OffsetOf(order[i - 1]), pdf.OffsetOf(order[i])) << order[i];
    EXPECT_EQ(QpdfProblems(file), QString());
}

// Each page takes three numbers when it begins; a font two when a text first uses it; the
// cross-reference table points at every object.
TEST_F(PdfWriterTest, ObjectNumbersFollowThePagesAndTheFirstUseOfEachFont)
{
    const QString file = Path("numbers.pdf");
    {
        TJxQRPDFFilter filter(file);
        filter.Start(2100, 2970, Arial);
        // Objects 1 to 5 are fixed and the default font holds 6 and 7, so this page takes 8 for
        // itself, 9 for its contents and 10 for their length.
        filter.NewPage();
        filter.TextOut(100, 100, Arial, clNone, taLeftJustify, QStringLiteral("page one"));
        filter.EndPage();
        filter.NewPage();
        // The second page already holds 11 to 13 when this font first appears, so the font gets 14
        // and its descriptor 15.
        filter.TextOut(100, 100, TFont(QStringLiteral("Times New Roman"), 12, fsBold), clNone, taLeftJustify,
                       QStringLiteral("page two"));
        // Arial is known as F0 since Start, so going back to it takes no new number. A third font
        // pair would change the table size checked below.
        filter.TextOut(100, 200, Arial, clNone, taLeftJustify, QStringLiteral("again Arial"));
        filter.EndPage();
        filter.Finish();
    }
    const PdfFile pdf = PdfFile::Read(file);
    EXPECT_TRUE(
        pdf.Object(8).startsWith("8 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 2 0 R\r\n/Contents 9 0 R\r\n>>"));
    EXPECT_TRUE(pdf.Object(9).startsWith("9 0 obj\r\n<< /Length 10 0 R >>\r\nstream\r\n"));
    // The stream refers to its length through a separate object, which must hold the exact number
    // of bytes between the stream's markers.
    EXPECT_EQ(pdf.Object(10), "10 0 obj\r\n" + QByteArray::number(pdf.Stream(9).size()) + "\r\nendobj\r\n");
    EXPECT_TRUE(pdf.Object(11).contains("/Contents 12 0 R"));
    // The name in the file drops the spaces of the font's name and appends the style after a
    // comma.
    EXPECT_TRUE(pdf.Object(14).contains("/Name /F1\r\n/BaseFont /TimesNewRoman,Bold\r\n"));
    EXPECT_TRUE(pdf.Object(14).contains("/FontDescriptor 15 0 R"));
    EXPECT_TRUE(pdf.Stream(12).contains("/F1 12 Tf"));
    EXPECT_TRUE(pdf.Stream(12).contains("/F0 10 Tf"));
    EXPECT_TRUE(pdf.Object(2).contains("/Count 2\r\n"));
    EXPECT_TRUE(pdf.Object(2).contains("/Kids [8 0 R 11 0 R]\r\n"));
    EXPECT_TRUE(pdf.Object(5).contains("/Font <<\r\n/F0 6 0 R\r\n/F1 14 0 R\r\n>>\r\n"));
    // Pages in order, each with its contents and length, then the shared objects.
    const int order[] = {1, 8, 9, 10, 11, 12, 13, 2, 5, 4, 6, 7, 14, 15, 3};
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(pdf.OffsetOf(order[i - 1]), pdf.OffsetOf(order[i])) << order[i];

    const qsizetype xref = pdf.bytes.indexOf("xref\r\n0 16\r\n");
    ASSERT_GE(xref, 0);
    // The two heading lines take 12 bytes, and each of the 16 entries takes exactly 20. Readers of
    // PDF find an entry by multiplying, so one byte more or less would shift all the entries
    // behind it.
    const QList<QByteArray> lines = pdf.bytes.mid(xref + 12, 16 * 20).split('\n');
    EXPECT_EQ(lines[0], "0000000000 65535 f\r");
    for (int n = 1; n <= 15; ++n) {
        EXPECT_EQ(lines[n].size(), 19) << n; // 20 bytes with the LF
        // The ten digits are the byte offset at which the object with that number begins.
        EXPECT_EQ(lines[n].left(10).toLongLong(), pdf.OffsetOf(n)) << n;
        EXPECT_TRUE(lines[n].endsWith(" 00000 n\r")) << n;
    }
    EXPECT_EQ(QpdfProblems(file), QString());
}

// The text objects of one page, in the order written: alignment, escaping, the character spacing
// that fills the measured width (and that is set back once a text needs none), codes without a
// width, colour and underline.
TEST_F(PdfWriterTest, TextObjects)
{
    TJxQRFontInfo arial;
    // Underline size and position come from the font's own metrics, so the expected texts are
    // built from the same measurement and not from fixed numbers.
    ReadFontMetrics(FontAttribOf(Arial), arial);
    const QString underlineY = QString::number(691.75 + arial.UnderlinePosition, 'f', 4);
    // The cases share one page and their order matters, because character spacing stays in force
    // from one text to the next and Tc is written only when it changes. The second case sets
    // 0.5550, the third needs none and writes 0.0000, and the two aligned ones then write nothing.
    // For an x of 300 and a width of 50, right alignment starts at 300 - 50 - 2 = 248 and centring
    // at 300 - 25 - 1 = 274. The last case has no width, so its three characters of 5.56 are
    // pulled back by -5.5600 each.
    const struct {
        const char* what;
        TJxQrTextRec rec;
        QString expected;
    } cases[] = {
        {"empty text, no spacing", textRec(100, 700, 0, taLeftJustify, ""),
         "BT\r\n0.0000 0.0000 0.0000 rg\r\n/F0 10 Tf\r\n100.0000 691.7500 Td () Tj\r\nET"},
        // a ( b ): 556 + 333 + 556 + 333 = 1778 at 10 points is 17.78; 2.22 over 4 characters.
        {"escaped, spacing over four characters", textRec(100, 700, 20, taLeftJustify, "a\\(b\\)"),
         "BT\r\n0.0000 0.0000 0.0000 rg\r\n/F0 10 Tf\r\n0.5550 Tc\r\n100.0000 691.7500 Td (a\\(b\\)) "
         "Tj\r\nET"},
        {"spacing set back", textRec(100, 700, 0, taLeftJustify, ""),
         "BT\r\n0.0000 0.0000 0.0000 rg\r\n/F0 10 Tf\r\n0.0000 Tc\r\n100.0000 691.7500 Td () Tj\r\nET"},
        {"right aligned", textRec(300, 700, 50, taRightJustify, ""),
         "BT\r\n0.0000 0.0000 0.0000 rg\r\n/F0 10 Tf\r\n248.0000 691.7500 Td () Tj\r\nET"},
        {"centred", textRec(300, 700, 50, taCenter, ""),
         "BT\r\n0.0000 0.0000 0.0000 rg\r\n/F0 10 Tf\r\n274.0000 691.7500 Td () Tj\r\nET"},
        // A tab has no width of its own: the whole width is spacing.
        {"a code below 32", textRec(100, 700, 2, taLeftJustify, "\t"),
         "BT\r\n0.0000 0.0000 0.0000 rg\r\n/F0 10 Tf\r\n2.0000 Tc\r\n100.0000 691.7500 Td (\t) Tj\r\nET"},
        {"exact fit after spacing", textRec(100, 700, 5.56, taLeftJustify, "a"),
         "BT\r\n0.0000 0.0000 0.0000 rg\r\n/F0 10 Tf\r\n0.0000 Tc\r\n100.0000 691.7500 Td (a) Tj\r\nET"},
        {"red and underlined", textRec(100, 700, 5, taLeftJustify, "x", fsUnderline, clRed),
         QStringLiteral("BT\r\n1.0000 0.0000 0.0000 rg\r\n/F0 10 Tf\r\n100.0000 691.7500 Td (x) Tj\r\nET\r\n"
                        "1.0000 0.0000 0.0000 RG\r\n%1.0000 w\r\n100.0000 %2 m\r\n105.0000 %2 l\r\nS")
             .arg(arial.UnderlineSize)
             .arg(underlineY)},
        {"Windows-1252 bytes", textRec(100, 700, 0, taLeftJustify, "ñá€"),
         QStringLiteral("BT\r\n0.0000 0.0000 0.0000 rg\r\n/F0 10 Tf\r\n%1 Tc\r\n100.0000 691.7500 Td "
                        "(\u00F1\u00E1\u20AC) "
                        "Tj\r\nET")
             .arg(-(556 * 3) * 10 / 1000.0 / 3, 0, 'f', 4)},
    };
    const QString file = Path("texts.pdf");
    QByteArray expected;
    {
        TJxQRPDFFilter filter(file);
        filter.Start(2100, 2970, Arial);
        filter.NewPage();
        for (const auto& c : cases) {
            // The record's text goes in already escaped. The backslashes are written but not
            // counted as characters, which is why a\(b\) spreads its 2.22 points over four and not
            // six.
            filter.WriteTextItem(c.rec);
            // The expected text becomes Windows-1252 bytes before it is compared, so ñ, á and €
            // count as one byte each, as in the stream.
            expected += vcl::ToAnsi(c.expected) + "\r\n";
        }
        filter.EndPage();
        filter.Finish();
    }
    // Each text object opens with BT, so cutting at the B gives one piece per case and a failure
    // names the case. Piece 0 is what stands before the first object, so piece 1 belongs to the
    // first case.
    const QList<QByteArray> actual = PdfFile::Read(file).Stream(9).split('B');
    const QList<QByteArray> wanted = expected.split('B');
    ASSERT_EQ(actual.size(), wanted.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], wanted[i]) << "object " << i;
    EXPECT_EQ(QpdfProblems(file), QString());
}

TEST_F(PdfWriterTest, AFiveMegabyteCaptionIsSpacedOverAllItsCharacters)
{
    // Five million widths add up past what 32 bits hold.
    TJxQRFontInfo arial;
    ReadFontMetrics(FontAttribOf(Arial), arial);
    const qint64 count = 5'000'000;
    // Widths are in thousandths of the font size, hence the 10 for the size and the division by
    // 1000.
    const double fontWidth = count * double(arial.Width('W')) * 10 / 1000;
    // Makes sure that the text really exceeds a 32-bit sum: a width of 430 would already give
    // 2,150,000,000, above the limit of 2,147,483,647.
    ASSERT_GT(count * arial.Width('W'), qint64(INT_MAX));
    const QString file = Path("largo.pdf");
    {
        TJxQRPDFFilter filter(file);
        filter.Start(2100, 2970, Arial);
        filter.NewPage();
        // The box is half a point wider per character than the text itself, so the spacing must
        // come out as exactly 0.5000. An overflowing sum would give another number.
        filter.WriteTextItem(
            TextRec(100, 700, fontWidth + count * 0.5, 11.25, taLeftJustify, QString(count, u'W'), Arial));
        filter.EndPage();
        filter.Finish();
    }
    const QByteArray stream = PdfFile::Read(file).Stream(9);
    EXPECT_TRUE(stream.startsWith("BT\r\n0.0000 0.0000 0.0000 rg\r\n/F0 10 Tf\r\n0.5000 Tc\r\n"))
        << stream.left(80).toStdString();
    // No operator or font name in the stream contains a W, so the count is that of the characters
    // written.
    EXPECT_EQ(stream.count('W'), count);
}

TEST_F(PdfWriterTest, EscapedTextAndTheFontNamesOfDecoratedTexts)
{
    TJxQRPDFFilter filter(QString{});
    // Both parentheses and the backslash each gain one backslash, so six characters become nine. A
    // string in a PDF ends at its closing parenthesis, which is why these three need it.
    EXPECT_EQ(filter.EscapeText(QStringLiteral("a(b)\\c")), QStringLiteral("a\\(b\\)\\\\c"));
    EXPECT_EQ(filter.EscapeText(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST_F(PdfWriterTest, NumbersHaveFourDecimalsAndAPointWhateverTheLocale)
{
    CommaLocale comma;
    ASSERT_TRUE(comma.Ok()) << "the es_ES locale could not be made (localedef, package locales)";
    char probe[16];
    // Proves that the C library writes a decimal comma at this moment. Without that, the checks
    // below would pass even for code that follows the locale.
    std::snprintf(probe, sizeof probe, "%1.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale in force writes no decimal comma";

    TJxQRPDFFilter filter(QString{});
    // The edges are the sign and the rounding: -0.00001 rounds to zero and must lose its minus,
    // 0.00005 rounds up to 0.0001, and a large value gets no thousands separator.
    const struct {
        double value;
        const char* text;
    } cases[] = {{2100 / 254.0 * 72, "595.2756"}, {-12.5, "-12.5000"},  {0, "0.0000"},
                 {1234567.891, "1234567.8910"},   {-0.00001, "0.0000"}, {0.00005, "0.0001"}};
    for (const auto& c : cases)
        EXPECT_EQ(filter.FormatNumber(c.value), QString::fromLatin1(c.text)) << c.text;

    const QString file = Path("comma.pdf");
    {
        TJxQRPDFFilter save(file);
        save.Start(2100, 2970, Arial);
        save.NewPage();
        save.TextOut(100, 100, Arial, clNone, taCenter, QStringLiteral("x"));
        save.EndPage();
        save.Finish();
    }
    const PdfFile pdf = PdfFile::Read(file);
    EXPECT_TRUE(pdf.Object(2).contains("/MediaBox [0 0 595.2756 841.8898]"));
    // The only text on the page is an x, so a comma in the stream could come only from a number.
    EXPECT_FALSE(pdf.Stream(9).contains(',')) << pdf.Stream(9).constData();
    EXPECT_EQ(QpdfProblems(file), QString());
}

// The pages tree counts the pages that are in the file, whatever the report announced, and a page
// still open at the end is written.
TEST_F(PdfWriterTest, CountIsThePagesWrittenAndAnOpenPageIsClosed)
{
    TQRPrinter printer(2100, 2970, poPortrait, QStringLiteral("Empleados"));
    // Announces three pages while two are written, so a count taken from the printer would show in
    // the pages object.
    printer.SetKnownPageCount(3);
    const QString file = Path("open.pdf");
    int pagesEnded = 0;
    // The settings are global, so the handler in place is kept and put back below. The one set
    // here refers to a local counter and must not outlive this test.
    const TJxQRNotifyEvent previous = GlobalExportSettings->OnEndPage;
    GlobalExportSettings->OnEndPage = [&](TJxQRExportFilter*) { ++pagesEnded; };
    {
        TJxQRPDFFilter filter(file);
        filter.Attach(nullptr, &printer);
        filter.Start(2100, 2970, Arial);
        filter.NewPage();
        filter.TextOut(100, 100, Arial, clNone, taLeftJustify, QStringLiteral("uno"));
        filter.EndPage();
        filter.NewPage();
        filter.TextOut(100, 100, Arial, clNone, taLeftJustify, QStringLiteral("dos"));
        // The second page has had no EndPage. Finish has to end it as EndPage would, with the
        // event raised, so the counter reaches 2.
        filter.Finish();
    }
    GlobalExportSettings->OnEndPage = previous;
    EXPECT_EQ(pagesEnded, 2);
    const PdfFile pdf = PdfFile::Read(file);
    EXPECT_TRUE(pdf.Object(2).contains("/Count 2\r\n")) << pdf.Object(2).constData();
    EXPECT_TRUE(pdf.Object(2).contains("/Kids [8 0 R 11 0 R]"));
    EXPECT_TRUE(pdf.Stream(12).contains("(dos) Tj"));
    // Object 13 is the length of the second page's contents; its presence shows that the open page
    // was written completely.
    EXPECT_NE(pdf.OffsetOf(13), -1);
    EXPECT_EQ(QpdfProblems(file), QString());
    const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
}

TEST_F(PdfWriterTest, InformationDictionary)
{
    TQRPrinter printer(2100, 2970, poPortrait, QStringLiteral("Nómina (marzo)"));
    // The file is read while the filter still exists, so this relies on Finish alone having put
    // the complete file in place. Object 3 is the information dictionary.
    const auto save = [&](const QString& file) {
        TJxQRPDFFilter filter(file);
        filter.Attach(nullptr, &printer);
        filter.Start(2100, 2970, Arial);
        filter.NewPage();
        filter.EndPage();
        filter.Finish();
        return PdfFile::Read(file).Object(3);
    };
    {
        TimeZoneScope zone("UTC");
        const QByteArray info = save(Path("info.pdf"));
        // The bytes are read as Latin-1, so the ó of the title is the single byte F3. The title's
        // parentheses arrive escaped, and so do those around the end of the producer. Without a
        // subject in the settings, the title is the last entry.
        const QRegularExpression shape(
            QStringLiteral("^3 0 obj\\r\\n<<\\r\\n/Author \\(\\)\\r\\n/CreationDate "
                           "\\(D:\\d{14}\\+00'00'\\)\\r\\n/Keywords \\(\\)\\r\\n"
                           "/Creator \\(QuickReport\\)\\r\\n/Producer \\(JxQRFilters V2\\.11 for "
                           "QuickReport \\\\\\(.+\\\\\\)\\)\\r\\n"
                           "/Title \\(N\\xF3mina \\\\\\(marzo\\\\\\)\\)\\r\\n>>\\r\\nendobj\\r\\n$"));
        EXPECT_TRUE(shape.match(QString::fromLatin1(info)).hasMatch()) << info.constData();
    }
    {
        // Standard time in St. John's is three and a half hours behind UTC, which tests a negative
        // sign together with minutes that are not zero. The expected text is that standard offset,
        // whatever the day of the run.
        TimeZoneScope zone("America/St_Johns");
        EXPECT_TRUE(save(Path("zone.pdf")).contains("-03'30')"));
    }
    // The printer still carries the title Nómina (marzo), so finding Título shows that a title in
    // the settings wins over the report's.
    GlobalExportSettings->PDF().SetTitle(QStringLiteral("Título"));
    GlobalExportSettings->PDF().SetSubject(QStringLiteral("Sueldos"));
    GlobalExportSettings->PDF().SetAuthor(QStringLiteral("ANA"));
    const QByteArray info = save(Path("subject.pdf"));
    EXPECT_TRUE(info.contains("/Author (ANA)\r\n"));
    EXPECT_TRUE(info.contains("/Title (T\xEDtulo)\r\n/Subject (Sueldos)\r\n>>"));
    const QString pdfinfo = RunTool(QStringLiteral("pdfinfo"), {Path("subject.pdf")});
    EXPECT_TRUE(pdfinfo.contains(QStringLiteral("Título"))) << pdfinfo.toStdString();

    // The sign belongs to the whole offset, and hours and minutes are split from its size: -210 is
    // 3 hours and 30 minutes, written -03'30'. Dividing the negative number without care would
    // spoil the minutes.
    const struct {
        int minutes;
        const char* text;
    } offsets[] = {{0, "+00'00'"}, {60, "+01'00'"}, {-210, "-03'30'"}, {330, "+05'30'"}, {-600, "-10'00'"}};
    for (const auto& o : offsets)
        EXPECT_EQ(TJxQRPDFFilter::TimeZoneOffsetText(o.minutes), QString::fromLatin1(o.text));
    // The local time is written as it is, 07:05:03 with its leading zeros, and the offset of -300
    // minutes is only appended.
    EXPECT_EQ(TJxQRPDFFilter::CreationDateText(QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3)), -300),
              QStringLiteral("D:20240309070503-05'00'"));
}

TEST_F(PdfWriterTest, ThePageFrameRunsAlongTheMargins)
{
    // A margin of 100 tenths of a millimetre is 28.3465 points, so the right edge lies at 595.2756
    // - 28.3465 = 566.9291 and the top at 841.8898 - 28.3465 = 813.5433. Four sides together
    // become one rectangle, given by corner, width and height. Fewer sides become separate lines,
    // the bottom before the left.
    const struct {
        const char* what;
        bool top, right, bottom, left;
        const char* path;
    } cases[] = {
        {"top only", true, false, false, false, "\r\n28.3465 813.5433 m\r\n566.9291 813.5433 l\r\nS"},
        {"all sides", true, true, true, true, "\r\n28.3465 28.3465 538.5827 785.1969 re\r\nS"},
        {"left and bottom", false, false, true, true,
         "\r\n566.9291 28.3465 m\r\n28.3465 28.3465 l\r\nS\r\n28.3465 28.3465 m\r\n28.3465 813.5433 l\r\nS"},
    };
    for (const auto& c : cases) {
        TQuickRep report;
        report.Frame().DrawTop = c.top;
        report.Frame().DrawRight = c.right;
        report.Frame().DrawBottom = c.bottom;
        report.Frame().DrawLeft = c.left;
        report.Frame().Width = 2;
        report.Frame().Color = clBlue;
        const QString file = Path("frame.pdf");
        {
            TJxQRPDFFilter filter(file);
            filter.Attach(&report, nullptr);
            filter.Start(2100, 2970, Arial);
            filter.NewPage();
            filter.EndPage();
            filter.Finish();
        }
        // The page has no other content, so the whole stream is compared. The q and Q around the
        // frame keep its line width and colour from reaching what is drawn later.
        EXPECT_EQ(PdfFile::Read(file).Stream(9),
                  "q\r\n\r\n2 w\r\n0.0000 0.0000 1.0000 RG" + QByteArray(c.path) + "\r\nQ\r\n")
            << c.what;
        EXPECT_EQ(QpdfProblems(file), QString()) << c.what;
    }
}

TEST_F(PdfWriterTest, AFileThatCannotBeCreatedIsReportedAndNothingIsWritten)
{
    ExpectTargetsThatCannotBeCreatedAreReported<TJxQRPDFFilter>(dir, QStringLiteral("pdf"));
}

// Through the preview's save: the failure is reported, the save ends normally and makes no file.
TEST_F(PdfWriterTest, ThePreviewsSaveToAFolderThatIsMissingReportsAndMakesNoFile)
{
    TQuickRep report;
    auto* detail = new TQRBand(&report, rbDetail);
    auto* label = new TQRLabel(detail);
    label->SetCaption(QStringLiteral("Hola"));
    ExpectAPreviewSaveIntoAMissingFolderIsReported(report, FilterClass<TJxQRPDFFilter>(), dir);

    // The same report is now saved to a folder that exists: the failed save must not have left the
    // report or the settings in a state that spoils the next one.
    QStringList reported;
    GlobalExportSettings->OnErrorMessage = [&](TJxQRExportFilter*, const QString& message) {
        reported << message;
    };
    TQRPreviewForm form(report);
    // A new preview form starts this save, and the name again goes in without its extension.
    form.SaveTo(FilterClass<TJxQRPDFFilter>(), Path("report"));
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(PdfFile::Read(Path("report.pdf")).Stream(9).contains("(Hola) Tj"));
}

// What a band gathered and did not write by the end of the page is written once, at that page.
TEST_F(PdfWriterTest, ABandsOutputLeftOpenIsWrittenOnceAtThePagesEnd)
{
    TQuickRep report;
    auto* band = new TQRBand(&report, rbDetail);
    auto* shape = new TQRShape(band);
    shape->SetShape(qrsHorLine);
    shape->SetBounds(0, 0, 40, 4);
    new TQRLabel(band); // the band's last control: the shape does not write the band
    const QString file = Path("open-band.pdf");
    {
        TJxQRPDFFilter filter(file);
        filter.Attach(&report, nullptr);
        filter.Start(2100, 2970, Arial);
        filter.NewPage();
        // The shape's output is gathered for its band. The label, as the last control, would have
        // the band written, but it is never exported, so only the end of the page can do it.
        filter.ExportShape(*shape, 0, 0, false);
        filter.EndPage();
        filter.NewPage();
        filter.EndPage();
        filter.Finish();
    }
    const PdfFile pdf = PdfFile::Read(file);
    EXPECT_TRUE(pdf.Stream(9).contains(" m\r\n")) << pdf.Stream(9).constData();
    // The second page has nothing to draw. If the band's output had not been cleared after the
    // first page, it would appear here again.
    EXPECT_EQ(pdf.Stream(12), QByteArray());
    // An empty page still has its length object, holding 0.
    EXPECT_EQ(pdf.Object(13), "13 0 obj\r\n0\r\nendobj\r\n");
    EXPECT_EQ(QpdfProblems(file), QString());
}

// A save that breaks off (the report engine raises) leaves no file behind, and an older file of the
// same name stays whole.
TEST_F(PdfWriterTest, ASaveThatBreaksOffLeavesTheOlderFile)
{
    ExpectABrokenSaveKeepsTheOlderFile<TJxQRPDFFilter>(dir, QStringLiteral("kept.pdf"));
}

// A picture handed over by a control: an image object written after the page with its raw RGB rows
// (or its JPEG data), placed in the band's output and named in the resources.
TEST_F(PdfWriterTest, PicturesOfControlsBecomeImageObjects)
{
    // The first row is red, green, blue and white, and the second is white throughout. Unequal
    // colours show an exchange of channels, which a grey picture would hide.
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    picture.setPixel(2, 0, qRgb(0, 0, 255));
    for (const TJxImageFormat format : {ifBMP, ifJPG}) {
        GlobalExportSettings->PDF().SetExportImageFormat(format);
        TQuickRep report;
        auto* band = new TQRBand(&report, rbDetail);
        auto* image = new TQRImage(band);
        image->Picture().SetImage(picture);
        image->SetBounds(0, 0, 4, 2);
        const QString file = Path(format == ifBMP ? "raw.pdf" : "jpeg.pdf");
        {
            TJxQRPDFFilter filter(file);
            filter.Attach(&report, nullptr);
            filter.Start(2100, 2970, Arial);
            filter.NewPage();
            // The position 100, 200 is in tenths of a millimetre from the top left, while PDF
            // measures from the bottom and places a picture by its lower edge: 841.8898 - 56.6929
            // - 1.5 = 783.6969.
            filter.ExportImageControl(*image, 100, 200, false);
            filter.EndPage();
            filter.Finish();
        }
        const PdfFile pdf = PdfFile::Read(file);
        // The page holds 8 to 10, so the picture gets the next number, 11.
        const QByteArray object = pdf.Object(11);
        // Raw rows take 4 * 2 * 3 = 24 bytes, with no fourth byte per pixel and no padding between
        // rows. The size of the JPEG data depends on the encoder, so its number is left open.
        const QByteArray head = format == ifBMP ? QByteArray("\r\n/Length 24\r\n>>\r\nstream\r\n")
                                                : QByteArray("/Filter /DCTDecode\r\n/Length ");
        EXPECT_TRUE(
            object.startsWith("11 0 obj\r\n<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/Name /Img0\r\n"
                              "/Width 4\r\n/Height 2\r\n/BitsPerComponent 8\r\n/ColorSpace/DeviceRGB\r\n" +
                              head))
            << object.left(200).constData();
        // The raw bytes must be the first row in the order red, green, blue; the length is given
        // because the data contains zero bytes. JPEG changes colours slightly, so there only the
        // FF D8 that opens such data is compared.
        if (format == ifBMP)
            EXPECT_EQ(pdf.Stream(11).left(12),
                      QByteArray("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12));
        else
            EXPECT_TRUE(pdf.Stream(11).startsWith("\xFF\xD8"));
        EXPECT_TRUE(pdf.Object(5).contains("/ProcSet 4 0 R\r\n/XObject <<\r\n/Img0 11 0 R >>\r\n>>"));
        // 4 by 2 pixels are 3 by 1.5 points; the control's top at 200 tenths of a millimetre.
        EXPECT_TRUE(pdf.Stream(9).startsWith("q\r\n3.0000 0 0 1.5000 28.3465 783.6969 cm\r\n/Img0 Do\r\nQ"))
            << pdf.Stream(9).constData();
        EXPECT_EQ(QpdfProblems(file), QString());
        const QString images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
        const QString kind = format == ifBMP ? QStringLiteral("image") : QStringLiteral("jpeg");
        // After the size, the tool lists the colour space, three components, eight bits for each
        // and the encoding, where "image" stands for raw rows and "jpeg" for JPEG data.
        EXPECT_TRUE(images.contains(
            QRegularExpression(QStringLiteral("image\\s+4\\s+2\\s+rgb\\s+3\\s+8\\s+") + kind)))
            << images.toStdString();
    }
}

} // namespace
