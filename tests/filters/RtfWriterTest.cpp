// The RTF writer driven the way a save drives it: the exact text of its paragraphs, tables, header
// and page groups, the escaping of outside text, the body that moves to a temporary file, a file
// that cannot be made, and the pictures, boxes and merged rich text of report controls.

#include "FilterTest.h"
#include "platform/vcl/VclFixture.h"
#include "RtfFile.h"

#include "filters/JxQrConsts.h"
#include "filters/JxQrRtf.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

namespace
{

// A TFont made without this step has DEFAULT_CHARSET. Setting the ANSI set explicitly gives the
// tests a font whose header entry is \fcharset0 by its own choice, and leaves the default set to
// the one test that is about it.
TFont ansiFont(const char* name, int size, TFontStyles style = 0, TColor color = clBlack)
{
    TFont font(QString::fromLatin1(name), size, style, color);
    font.SetCharset(ANSI_CHARSET);
    return font;
}

// Shared by most of the expected lines below: as the first font and colour of a document it
// appears as \f0 and \cf1, and its 10 points as \fs20, since RTF counts font sizes in half points.
const TFont Arial = ansiFont("Arial", 10);

// Positions and width are already in twips and reach the file without conversion, which lets a
// test state exact numbers. TextOut, in contrast, takes report units and measures the text itself.
TJxQrTextRec textRec(double x, double y, double width, TAlignment alignment, const char* text,
                     const TFont& font = Arial)
{
    return TextRec(x, y, width, 225, alignment, QString::fromUtf8(text), font);
}

// The body's lines, without the header.
QList<QByteArray> bodyLines(const RtfFile& rtf)
{
    // Splitting at the line feed leaves the carriage return on each line, and it is cut off here.
    // The last line has no line end and stays as it is. Meant for bodies of text: binary picture
    // data may hold line feeds of its own.
    QList<QByteArray> lines = rtf.Body().split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    return lines;
}

// The header with its creation time replaced by "{creatim}".
QString headerWithoutTime(const RtfFile& rtf)
{
    // Two saves of the same document can fall into different minutes, so the time has to go before
    // headers are compared.
    return QString::fromLatin1(rtf.Header())
        .replace(
            QRegularExpression(QStringLiteral(
                "\\{\\\\creatim\\\\yr\\d{4}\\\\mo\\d{1,2}\\\\dy\\d{1,2}\\\\hr\\d{1,2}\\\\min\\d{1,2}\\}")),
            QStringLiteral("{creatim}"));
}

// The body's memory limit for the length of a test.
class MemoryLimitScope
{
public:
    // The limit is static and so outlives any one filter. The constructor notes the old value
    // before it sets the new one, and the destructor puts it back even when a failed ASSERT leaves
    // the test early.
    explicit MemoryLimitScope(qint64 bytes) : previous_(TJxQRRTFFilter::BodyMemoryLimit())
    {
        TJxQRRTFFilter::SetBodyMemoryLimit(bytes);
    }
    ~MemoryLimitScope() { TJxQRRTFFilter::SetBodyMemoryLimit(previous_); }
    // A copy would restore the limit a second time, at the end of its own life, so copying is
    // ruled out.
    MemoryLimitScope(const MemoryLimitScope&) = delete;
    MemoryLimitScope& operator=(const MemoryLimitScope&) = delete;

private:
    qint64 previous_;
};

class RtfWriterTest : public FilterTest
{
protected:
    // A save of the given texts, one page each (Finish included).
    RtfFile SaveTexts(const QString& file, const QList<QList<TJxQrTextRec>>& pages,
                      TQRPrinter* printer = nullptr)
    {
        {
            // The filter lives in a block of its own, so the file is read after both Finish and
            // the destructor have run. WriteTextItem is used because it takes the records as they
            // are. Without a printer the filter has no page count to tell the last page by.
            TJxQRRTFFilter filter(file);
            filter.Attach(nullptr, printer);
            filter.Start(2100, 2970, Arial);
            for (const QList<TJxQrTextRec>& page : pages) {
                filter.NewPage();
                for (const TJxQrTextRec& rec : page)
                    filter.WriteTextItem(rec);
                filter.EndPage();
            }
            filter.Finish();
        }
        return RtfFile::Read(file);
    }
};

TEST_F(RtfWriterTest, TextParagraphsAreFramesAtTheirPlace)
{
    const TFont boldUnderlined = ansiFont("Arial", 12, fsBold | fsUnderline);
    const TFont italicStruck = ansiFont("Arial", 9, fsItalic | fsStrikeOut);
    // The frame is a fifth wider than the text plus 60 twips: 567 gives 740.4, written as 740, and
    // 600 gives 780. A right-aligned text at 5000 thus starts at 5000 - 780 = 4220 and a centred
    // one at 5000 - 390 = 4610. Rounding takes halves to the even number, so 2.5 becomes 2 and 3.5
    // becomes 4.
    const struct {
        const char* what;
        TJxQrTextRec rec;
        const char* line;
    } cases[] = {
        {"left, regular", textRec(1417, 2835, 567, taLeftJustify, "Total"),
         "\\par\\pard\\sbys\\pvpg\\phpg\\absw740\\posy2835\\posx1417\\f0\\cf1\\fs20\\ql Total "},
        {"right: the frame ends at the text's right end", textRec(5000, 100, 600, taRightJustify, "R"),
         "\\par\\pard\\sbys\\pvpg\\phpg\\absw780\\posy100\\posx4220\\f0\\cf1\\fs20\\qr R "},
        {"centred: the frame centred on the text's centre", textRec(5000, 100, 600, taCenter, "C"),
         "\\par\\pard\\sbys\\pvpg\\phpg\\absw780\\posy100\\posx4610\\f0\\cf1\\fs20\\qc C "},
        {"bold and underlined", textRec(0, 0, 10, taLeftJustify, "B", boldUnderlined),
         "\\par\\pard\\sbys\\pvpg\\phpg\\absw72\\posy0\\posx0\\f0\\cf1\\fs24 \\b \\ul\\ql B  \\b0 \\ul0"},
        {"italic and struck out", textRec(0, 0, 10, taLeftJustify, "I", italicStruck),
         "\\par\\pard\\sbys\\pvpg\\phpg\\absw72\\posy0\\posx0\\f0\\cf1\\fs18 \\i \\strike\\ql I  \\i0 "
         "\\strike0"},
        {"empty text, halves to even", textRec(2.5, 3.5, 0, taLeftJustify, ""),
         "\\par\\pard\\sbys\\pvpg\\phpg\\absw60\\posy4\\posx2\\f0\\cf1\\fs20\\ql  "},
    };
    QList<TJxQrTextRec> page;
    for (const auto& c : cases)
        page << c.rec;
    const RtfFile rtf = SaveTexts(Path("texts.rtf"), {page});
    const QList<QByteArray> lines = bodyLines(rtf);
    // The lines of the cases follow the page's opening brace, hence the shift by one below. The
    // length is asserted first because indexing past the end of the list would end the program
    // instead of failing the test.
    ASSERT_GE(lines.size(), qsizetype(std::size(cases)) + 2);
    EXPECT_EQ(lines[0], "{");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[qsizetype(i) + 1], QByteArray(cases[i].line)) << cases[i].what;
    EXPECT_TRUE(rtf.Balanced());
}

TEST_F(RtfWriterTest, PositionsAndWidthsInTwips)
{
    TJxQRRTFFilter filter(Path("units.rtf"));
    EXPECT_EQ(filter.FormatNumber(filter.ConvertX(250)), QStringLiteral("1417")); // 1417.3
    EXPECT_EQ(filter.FormatNumber(filter.ConvertY(500)), QStringLiteral("2835")); // 2834.6
    // A tenth of a millimetre is 1440 / 254 twips, about 5.67, so the A4 width of 2100 comes to
    // 11905.5 and is written as 11906. These conversions work before Start, with no document open.
    EXPECT_EQ(filter.FormatNumber(filter.ConvertX(2100)), QStringLiteral("11906"));
    // A screen pixel at 96 per inch is 15 twips.
    const TJxQrExtPoint extent = filter.PointToDevice(QPoint(50, 16));
    EXPECT_EQ(filter.FormatNumber(extent.X), QStringLiteral("750"));
    EXPECT_EQ(filter.FormatNumber(extent.Y), QStringLiteral("240"));

    // Through TextOut the width is the measured text.
    {
        filter.Start(2100, 2970, Arial);
        filter.NewPage();
        filter.TextOut(250, 500, Arial, clNone, taLeftJustify, QStringLiteral("Sueldo"));
        filter.EndPage();
        filter.Finish();
    }
    // The frame has room beyond the measured width for a reader's wider layout.
    const int width = qr::TextExtent(Arial, QStringLiteral("Sueldo")).width() * 15;
    EXPECT_DOUBLE_EQ(TJxQRRTFFilter::FrameWidth(567), 567 + 113.4 + 60);
    // The filter still exists at this point: Finish alone must have completed the file.
    EXPECT_EQ(bodyLines(RtfFile::Read(Path("units.rtf")))[1],
              QStringLiteral(
                  "\\par\\pard\\sbys\\pvpg\\phpg\\absw%1\\posy2835\\posx1417\\f0\\cf1\\fs20\\ql Sueldo ")
                  .arg(filter.FormatNumber(TJxQRRTFFilter::FrameWidth(width)))
                  .toLatin1());
}

TEST_F(RtfWriterTest, FontsAndColoursAreNumberedInOrderOfFirstUse)
{
    // Fonts count from 0 but colours from 1, because the colour table opens with an empty entry.
    // Arial in black is therefore \f0\cf1, Courier New \f1\cf1, and "arial" in red \f0\cf2: it
    // shares the font and adds a colour. The header keeps the spelling that came first.
    const TFont courier = ansiFont("Courier New", 10);
    const TFont red = ansiFont("arial", 10, 0, clRed); // the same font whatever the letter case
    // The default character set is the ANSI set of the code page.
    const TFont defaultSet(QStringLiteral("Arial"), 10);
    ASSERT_EQ(defaultSet.Charset(), DEFAULT_CHARSET);
    const RtfFile rtf = SaveTexts(
        Path("tables.rtf"),
        {{textRec(0, 0, 1, taLeftJustify, "a"), textRec(0, 0, 1, taLeftJustify, "b", courier),
          textRec(0, 0, 1, taLeftJustify, "c", red), textRec(0, 0, 1, taLeftJustify, "d", defaultSet)}});
    const QList<QByteArray> lines = bodyLines(rtf);
    EXPECT_TRUE(lines[1].contains("\\f0\\cf1\\fs20"));
    EXPECT_TRUE(lines[2].contains("\\f1\\cf1\\fs20"));
    EXPECT_TRUE(lines[3].contains("\\f0\\cf2\\fs20"));
    EXPECT_TRUE(lines[4].contains("\\f0\\cf1\\fs20"));
    EXPECT_TRUE(rtf.Header().contains("{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset0 Courier New;}}"));
    EXPECT_TRUE(rtf.Header().contains("{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"));
}

// Characters that mean something to RTF get a backslash, characters beyond ASCII their code, in
// texts, titles and face names alike.
TEST_F(RtfWriterTest, OutsideTextIsEscaped)
{
    // EscapeText needs neither a file nor a Start, so an empty name will do here.
    TJxQRRTFFilter filter(QString{});
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"a\\b", "a\\\\b"},     {"{x}", "\\{x\\}"},
        {"\\{", "\\\\\\{"},     {"Año Núñez", "A\\'f1o N\\'fa\\'f1ez"},
        {"100 €", "100 \\'80"}, {"Ω", "\\u937?"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filter.EscapeText(QString::fromUtf8(c.text)), QString::fromLatin1(c.escaped)) << c.text;

    GlobalExportSettings->RTF().SetAuthor(QStringLiteral("Peña {RRHH}"));
    const QString file = Path("escaped.rtf");
    {
        TJxQRRTFFilter save(file);
        save.Start(2100, 2970, Arial);
        save.NewPage();
        // The semicolon ends an entry of the font table, so the one in the face name must not show
        // up as a second one. The closing brace in the name would otherwise end the group.
        save.TextOut(100, 100, ansiFont("Odd}Face;", 10), clNone, taLeftJustify, QStringLiteral("C:\\{ñ}"));
        save.EndPage();
        save.Finish();
    }
    const RtfFile rtf = RtfFile::Read(file);
    EXPECT_TRUE(bodyLines(rtf)[1].endsWith("\\ql C:\\\\\\{\\'f1\\} ")) << bodyLines(rtf)[1].constData();
    EXPECT_TRUE(rtf.Header().contains("{\\author Pe\\'f1a \\{RRHH\\}}"));
    EXPECT_TRUE(rtf.Header().contains("{\\f0\\fcharset0 Odd\\}Face;}")) << rtf.Header().constData();
    EXPECT_TRUE(rtf.Balanced());
    // Holds for a document of text. A JPEG picture is written as raw bytes and would not pass this
    // check.
    for (const char byte : rtf.bytes)
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << "the file holds only ASCII";
}

TEST_F(RtfWriterTest, TheHeaderHoldsTheTablesTheInformationThePaperAndTheBorder)
{
    TQuickRep report;
    // Just the two sides switched on may appear in the header, as \pgbrdrt and \pgbrdrl. Blue gets
    // colour number 2, after the black of the text, which shows that the border's colour joins the
    // table that the body has filled.
    report.Frame().DrawTop = true;
    report.Frame().DrawLeft = true;
    report.Frame().Width = 2;
    report.Frame().Color = clBlue;
    report.Page().SetMargins(100);
    report.Page().SetBottomMargin(200);
    // The report's title reaches the file through the printer, since the settings hold none at
    // this point. Paper sizes are converted like positions: 2970 by 2100 gives 16838 by 11906, and
    // margins of 100 and 200 give 567 and 1134.
    TQRPrinter printer(2970, 2100, poLandscape, QStringLiteral("Nómina {marzo}"));
    printer.SetKnownPageCount(1);
    const QString file = Path("header.rtf");
    const QDateTime before = QDateTime::currentDateTime();
    {
        TJxQRRTFFilter filter(file);
        filter.Attach(&report, &printer);
        filter.Start(2970, 2100, Arial);
        filter.NewPage();
        filter.TextOut(100, 100, Arial, clNone, taLeftJustify, QStringLiteral("x"));
        filter.EndPage();
        filter.Finish();
    }
    const RtfFile rtf = RtfFile::Read(file);
    // With nothing set, the author and keywords groups are still written, empty, while the subject
    // group is left out; it appears further down, once a subject is set.
    EXPECT_EQ(
        headerWithoutTime(rtf),
        QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl{\\f0\\fcharset0 Arial;}}"
                       "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}"
                       "{\\info{\\title N\\'f3mina \\{marzo\\}}{\\author }{\\keywords }"
                       "{\\doccomm Produced by: ") +
            ProducerText() +
            QStringLiteral("}{creatim}}\\viewkind1\\paperw16838\\paperh11906\\margl567\\margr567"
                           "\\margt567\\margb1134\\landscape\\headery0\\footery0\\pgbrdrhead\\pgbrdrfoot"
                           "\\pgbrdrt\\brdrs\\brdrw60\\brdrcf2\\pgbrdrl\\brdrs\\brdrw60\\brdrcf2\r\n"));
    EXPECT_TRUE(ProducerText().startsWith(QStringLiteral("JxQRFilters V2.11 for QuickReport (")));

    // The creation time is the local time at the end of the save.
    const QRegularExpressionMatch time =
        QRegularExpression(
            QStringLiteral("\\\\creatim\\\\yr(\\d{4})\\\\mo(\\d+)\\\\dy(\\d+)\\\\hr(\\d+)\\\\min(\\d+)\\}"))
            .match(QString::fromLatin1(rtf.Header()));
    ASSERT_TRUE(time.hasMatch());
    const QDateTime written(
        QDate(time.captured(1).toInt(), time.captured(2).toInt(), time.captured(3).toInt()),
        QTime(time.captured(4).toInt(), time.captured(5).toInt()));
    // The file keeps the time to the minute, so a save at 10:30:50 reads back as 10:30:00, before
    // the moment noted at the start. Two minutes leave room for that and for the save itself.
    EXPECT_LE(std::abs(written.secsTo(before)), 120);

    // The settings' title, subject, author and keywords replace the report's.
    GlobalExportSettings->RTF().SetTitle(QStringLiteral("Sueldos"));
    GlobalExportSettings->RTF().SetSubject(QStringLiteral("Marzo"));
    GlobalExportSettings->RTF().SetAuthor(QStringLiteral("ANA"));
    GlobalExportSettings->RTF().SetKeywords(QStringLiteral("nómina"));
    // Saved with neither report nor printer: the paper comes from the sizes given to Start, the
    // margins are 0, and there is no landscape word and no border.
    const RtfFile own = SaveTexts(Path("own.rtf"), {});
    EXPECT_TRUE(own.Header().contains(
        "{\\info{\\title Sueldos}{\\subject Marzo}{\\author ANA}{\\keywords n\\'f3mina}{\\doccomm "));
    EXPECT_TRUE(own.Header().contains("\\paperw11906\\paperh16838\\margl0\\margr0\\margt0\\margb0\\headery0"
                                      "\\footery0\r\n"))
        << own.Header().constData();
}

TEST_F(RtfWriterTest, EachPageIsAGroupAndOnlyTheLastHasNoPageBreak)
{
    const QList<TJxQrTextRec> page{textRec(0, 0, 1, taLeftJustify, "x")};
    const QByteArray paragraph = "\\par\\pard\\sbys\\pvpg\\phpg\\absw61\\posy0\\posx0\\f0\\cf1\\fs20\\ql x ";
    // The page break is left out on the page whose number equals the announced count. When five
    // pages are announced and two written, neither is the last, so both end with \page. A document
    // without pages still needs the final brace, which closes the group that the header opened.
    const struct {
        const char* what;
        int announced;
        int pages;
        QList<QByteArray> body;
    } cases[] = {
        {"three of three",
         3,
         3,
         {"{", paragraph, "\\par\\pard\\page}", "{", paragraph, "\\par\\pard\\page}", "{", paragraph,
          "\\par}", "}"}},
        {"two of five",
         5,
         2,
         {"{", paragraph, "\\par\\pard\\page}", "{", paragraph, "\\par\\pard\\page}", "}"}},
        {"no pages", 0, 0, {"}"}},
    };
    for (const auto& c : cases) {
        TQRPrinter printer(2100, 2970, poPortrait, QStringLiteral("T"));
        printer.SetKnownPageCount(c.announced);
        QList<QList<TJxQrTextRec>> pages;
        for (int i = 0; i < c.pages; ++i)
            pages << page;
        const RtfFile rtf = SaveTexts(Path("pages.rtf"), pages, &printer);
        EXPECT_EQ(bodyLines(rtf), c.body) << c.what;
        EXPECT_TRUE(rtf.Balanced()) << c.what;
    }

    // A page still open when the save ends is closed.
    TQRPrinter printer(2100, 2970, poPortrait, QStringLiteral("T"));
    // Two pages are announced and the second gets no EndPage. Finish has to end it as the last
    // page, with \par} and no page break, before it closes the document.
    printer.SetKnownPageCount(2);
    const QString file = Path("open.rtf");
    {
        TJxQRRTFFilter filter(file);
        filter.Attach(nullptr, &printer);
        filter.Start(2100, 2970, Arial);
        filter.NewPage();
        filter.EndPage();
        filter.NewPage();
        filter.WriteTextItem(page[0]);
        filter.Finish();
    }
    const RtfFile rtf = RtfFile::Read(file);
    EXPECT_EQ(bodyLines(rtf), (QList<QByteArray>{"{", "\\par\\pard\\page}", "{", paragraph, "\\par}", "}"}));
    EXPECT_TRUE(rtf.Balanced());
}

// A body larger than memory allows moves to a temporary file and makes the same document.
TEST_F(RtfWriterTest, ALargeBodyMovesToATemporaryFileAndGivesTheSameFile)
{
    const qint64 limit = TJxQRRTFFilter::BodyMemoryLimit();
    // Saves the same 1200 lines each time; the memory limit is the one difference. A null tempName
    // marks the save that stays in memory, where there is no temporary file to look at.
    const auto save = [&](const QString& file, qint64 memory, QString* tempName) {
        const MemoryLimitScope memoryLimit(memory);
        TQRPrinter printer(2100, 2970, poPortrait, QStringLiteral("Grande"));
        printer.SetKnownPageCount(40);
        {
            TJxQRRTFFilter filter(file);
            filter.Attach(nullptr, &printer);
            filter.Start(2100, 2970, Arial);
            for (int p = 1; p <= 40; ++p) {
                filter.NewPage();
                for (int line = 0; line < 30; ++line)
                    filter.TextOut(100, 100 + line * 50, Arial, clNone, taLeftJustify,
                                   QStringLiteral("Página %1 línea %2").arg(p).arg(line));
                filter.EndPage();
            }
            if (tempName) {
                *tempName = filter.TempFileName();
                // Asked before Finish, while the temporary file is still there; once the save is
                // over it has to be gone, as the last check of the test shows.
                EXPECT_TRUE(filter.TempFileUsed());
                EXPECT_TRUE(QFile::exists(*tempName));
                EXPECT_TRUE(QFileInfo(*tempName).fileName().startsWith(QStringLiteral("JxQR")));
            }
            filter.Finish();
        }
        return RtfFile::Read(file);
    };
    QString tempName;
    const RtfFile small = save(Path("memory.rtf"), limit, nullptr);
    const RtfFile spilled = save(Path("spilled.rtf"), 4096, &tempName);
    // Makes sure the comparison means something: the document is more than ten times the small
    // limit, so the second save had to move far more than one piece of the body.
    EXPECT_GT(small.bytes.size(), 10 * 4096);
    EXPECT_EQ(headerWithoutTime(spilled), headerWithoutTime(small));
    // Compared with == inside EXPECT_TRUE, so a difference does not print two whole bodies.
    EXPECT_TRUE(spilled.Body() == small.Body()) << "the body keeps its order";
    EXPECT_TRUE(spilled.Balanced());
    EXPECT_FALSE(QFile::exists(tempName)) << "the temporary file is removed";
}

TEST_F(RtfWriterTest, AFileThatCannotBeCreatedIsReportedAndNothingIsWritten)
{
    // The filter is tried on its own first and then through the preview, because the error has to
    // pass through the preview's save as well.
    ExpectTargetsThatCannotBeCreatedAreReported<TJxQRRTFFilter>(dir, QStringLiteral("rtf"));

    TQuickRep report;
    auto* detail = new TQRBand(&report, rbDetail);
    (new TQRLabel(detail))->SetCaption(QStringLiteral("Hola"));
    ExpectAPreviewSaveIntoAMissingFolderIsReported(report, FilterClass<TJxQRRTFFilter>(), dir);
}

// A save that breaks off, or whose temporary file cannot be made, leaves the older file whole and
// nothing else behind.
TEST_F(RtfWriterTest, ASaveThatBreaksOffLeavesTheOlderFileAndNoTemporaryFile)
{
    const QString file = Path("kept.rtf");
    const auto writeOld = [&] {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older contents");
    };
    writeOld();
    // A line of text takes some 70 bytes, so a handful of them exceeds 256 and the temporary file
    // comes into use. The limit stays in force to the end of the test, and the second half needs
    // it as well.
    const MemoryLimitScope memoryLimit(256);
    QString tempName;
    {
        TJxQRRTFFilter filter(file);
        filter.Start(2100, 2970, Arial);
        filter.NewPage();
        for (int i = 0; i < 20; ++i)
            filter.TextOut(100, 100 + i * 50, Arial, clNone, taLeftJustify, QStringLiteral("half"));
        filter.EndPage();
        // The name is fetched while the filter lives, since the block's end destroys it. Without
        // Finish, the destructor is what has to remove the temporary file.
        tempName = filter.TempFileName();
        ASSERT_TRUE(filter.TempFileUsed());
        // No Finish: the generation failed here.
    }
    EXPECT_FALSE(QFile::exists(tempName));
    EXPECT_EQ(RtfFile::Read(file).bytes, QByteArray("older contents"));
    // The full listing of the folder also catches a half-written target under some other name,
    // which the checks on the two known files would miss.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.rtf")});

    // A temporary folder that does not exist: the save raises a clear error and makes no file.
    const ScopedEnv tempFolder("TMPDIR", Path("no-such-folder").toLocal8Bit());
    TQuickRep report;
    auto* detail = new TQRBand(&report, rbDetail);
    // Twenty labels give enough text to pass the 256 bytes. The last one ends at 19 * 45 + 40 =
    // 895, inside the band's length of 950.
    for (int i = 0; i < 20; ++i) {
        auto* label = new TQRLabel(detail);
        label->SetCaption(QStringLiteral("Etiqueta %1").arg(i));
        label->SetSize(0, i * 45, 1000, 40);
    }
    detail->SetLength(950);
    TQRPreviewForm form(report);
    // Reaching the line after SaveTo means that no exception came, and that is recorded as a
    // failure. Of the message just the start is compared, because the folder named after it varies
    // from run to run.
    try {
        form.SaveTo(FilterClass<TJxQRRTFFilter>(), file);
        ADD_FAILURE() << "the save did not fail";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("The temporary file of the RTF document could not "
                                                          "be created in ")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(RtfFile::Read(file).bytes, QByteArray("older contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.rtf")});
}

TEST_F(RtfWriterTest, TheFilterIsOfferedByThePreview)
{
    TJxQRRTFFilter filter(QString{});
    EXPECT_EQ(filter.GetExtension(), QStringLiteral("rtf"));
    EXPECT_EQ(filter.GetFilterName(), QStringLiteral("Rich Text Format"));
    // The class must stand in the table under its own key, and the preview must offer it under the
    // filter's name with the extension in brackets.
    EXPECT_EQ(JxQRFilterClasses()[fkRTF], FilterClass<TJxQRRTFFilter>());
    TQuickRep report;
    TQRPreviewForm form(report);
    EXPECT_TRUE(form.SaveFilterNames().contains(QStringLiteral("Rich Text Format (*.rtf)")))
        << form.SaveFilterNames().join(u',').toStdString();
}

// ---------------------------------------------------------------------------------------------
// Pictures, boxes and rich text

class RtfControlTest : public RtfWriterTest
{
protected:
    // Opens the document and its first page, so a test can write at once and end with Finish. No
    // printer is attached, hence no page count, and so the pages of these tests end with \page,
    // the last one included.
    RtfControlTest() : band(new TQRBand(&report, rbDetail)), filter(Path("controls.rtf"))
    {
        filter.Attach(&report, nullptr);
        filter.Start(2100, 2970, Arial);
        filter.NewPage();
    }

    // To be called once, as the last output of a test, because it ends the page and the document
    // before it reads the file.
    RtfFile Finish()
    {
        filter.EndPage();
        filter.Finish();
        return RtfFile::Read(Path("controls.rtf"));
    }

    // The order of these members matters. They are built from top to bottom, and the band needs
    // the report; they are destroyed from bottom to top, so the filter goes before the report it
    // is attached to.
    TQuickRep report;
    TQRBand* band;
    TJxQRRTFFilter filter;
};

// The smallest picture that still shows the row padding of a bitmap: two pixels of three bytes
// make 6, and rows are filled up to a multiple of four, here 8.
QImage twoByOne()
{
    QImage image(2, 1, QImage::Format_RGB888);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(255, 255, 255));
    return image;
}

TEST_F(RtfControlTest, ABitmapIsAHandBuiltMetafileInHexadecimal)
{
    GlobalExportSettings->RTF().SetExportImageFormat(ifBMP);
    const QImage image = twoByOne();
    const QByteArray file = TJxQRRTFFilter::BitmapFileBytes(image);
    // A file header of 14 bytes, an information header of 40 and one padded row of 8 make 62. The
    // metafile takes everything after the first 14, so the bitmap part is 48 bytes long.
    ASSERT_EQ(file.size(), 62);
    const QString dib = QStringLiteral("28000000020000000100000001001800000000000800000"
                                       "0C40E0000C40E00000000000000000000") +
                        QStringLiteral("0000FFFFFFFF0000");
    EXPECT_EQ(TJxQRRTFFilter::BytesToHex(file.mid(14)), dib);
    // Height and width as 16-bit words, the stretch record of 38 words, 74 words in all.
    const QString size = QStringLiteral("0100") + QStringLiteral("0200");
    // The counts follow from the bitmap: its 48 bytes are 24 words, and the 14 words in front of
    // them make the stretch record 38, or 26 in hexadecimal. The total of 74, hexadecimal 4A, also
    // includes the 3 words of the closing record that PictureGroup appends.
    const QString header = QStringLiteral("010009000003") + "4A000000" + "0000" + "26000000" +
                           "0000050000000b0200000000050000000c02" + size +
                           "05000000090200000000050000000102ffffff000400000007010300" + "26000000" +
                           "430f2000cc000000" + size + "00000000" + size + "00000000" + "\r\n";
    EXPECT_EQ(TJxQRRTFFilter::MetafileHeaderText(file, 2, 1), header);
    EXPECT_EQ(filter.PictureGroup(image, MakeExtRect(100, 200, 30, 15), nullptr, false, 2, 1),
              QStringLiteral("\\par\\pard\\pvpg\\phpg\\posx100\\posy200{"
                             "\\pict\\wmetafile8\\picwgoal30\\pichgoal15\\picscalex100"
                             "\\picscaley100\\picbmp\\picbpp4\r\n") +
                  header + dib + QStringLiteral("030000000000}"));
    // A bitmap wider than the metafile's 16-bit fields is made to fit; the scale keeps its size.
    QImage wide(70000, 2, QImage::Format_RGB888);
    wide.fill(Qt::white);
    const QString fitted = filter.PictureGroup(wide, MakeExtRect(0, 0, 1, 1), nullptr, false, 70000, 2);
    EXPECT_TRUE(fitted.contains(QStringLiteral("\\picscalex107\\picscaley200\\picbmp")))
        << fitted.left(120).toStdString();
    EXPECT_TRUE(fitted.contains(QStringLiteral("0000050000000b0200000000050000000c020100FFFF")))
        << "height 1, width 65535";
    // The helpers keep their own conventions: LittleEndianHex reverses pairs of digits, not single
    // ones, and PosFrom counts from 1 and answers 0 when nothing is found.
    EXPECT_EQ(TJxQRRTFFilter::LittleEndianHex(QStringLiteral("0000004A")), QStringLiteral("4A000000"));
    EXPECT_EQ(TJxQRRTFFilter::PosFrom(QStringLiteral("b"), QStringLiteral("abab"), 3), 4);
    EXPECT_EQ(TJxQRRTFFilter::PosFrom(QStringLiteral("c"), QStringLiteral("abab"), 1), 0);
}

// The bitmap file of each depth reads back with its pixels.
TEST_F(RtfControlTest, BitmapFilesOfEachDepthReadBack)
{
    // Black in two opposite corners tells a picture that was flipped or mirrored from a correct
    // one, as the other corners are white. A width of 5 leaves rows that need padding in several
    // of the depths.
    QImage source(5, 3, QImage::Format_RGB32);
    source.fill(Qt::white);
    source.setPixel(0, 0, qRgb(0, 0, 0));
    source.setPixel(4, 2, qRgb(0, 0, 0));
    source.setPixel(2, 1, qRgb(255, 0, 0));
    const struct {
        QImage::Format format;
        int bits;
        bool colour;
    } cases[] = {{QImage::Format_Mono, 1, false},   {QImage::Format_Indexed8, 8, true},
                 {QImage::Format_RGB555, 16, true}, {QImage::Format_RGB888, 24, true},
                 {QImage::Format_RGB32, 32, true},  {QImage::Format_ARGB32, 24, true}};
    for (const auto& c : cases) {
        // Threshold dithering maps each pixel by itself. A pattern spread over neighbouring pixels
        // would make the single pixels compared below unpredictable.
        const QImage image = source.convertToFormat(c.format, Qt::ThresholdDither);
        const QByteArray file = TJxQRRTFFilter::BitmapFileBytes(image);
        // The depth is read from the file itself: a picture with an alpha channel is stored with
        // 24 bits. The size noted at offset 2 must equal the real length of the file.
        EXPECT_EQ(static_cast<unsigned char>(file[28]), c.bits) << c.bits;
        EXPECT_EQ(file.size(), qFromLittleEndian<quint32>(file.constData() + 2)) << c.bits;
        const QImage read = QImage::fromData(file, "BMP");
        ASSERT_EQ(read.size(), QSize(5, 3)) << c.bits;
        // Qt's reader widens 5-bit components by a shift: 31 reads back as 248.
        const int tolerance = c.bits == 16 ? 7 : 0;
        const auto near = [&](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) <= tolerance &&
                   std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
                   std::abs(qBlue(a) - qBlue(b)) <= tolerance;
        };
        for (const QPoint p : {QPoint(0, 0), QPoint(4, 2), QPoint(1, 1), QPoint(4, 0)})
            EXPECT_TRUE(near(read.pixel(p), image.pixel(p))) << c.bits << " at " << p.x() << "," << p.y();
        // In one bit the red pixel can only be black or white, so that depth is left out here. The
        // other pixels are compared with the converted picture, not with the source.
        if (c.colour) {
            EXPECT_TRUE(near(read.pixel(2, 1), qRgb(255, 0, 0))) << c.bits;
        }
    }
}

TEST_F(RtfControlTest, AJpegPictureIsWrittenAsBinaryData)
{
    // No format is set in this test, so this is also the default one. The fragment is a string
    // that carries raw bytes, one character each, and ToAnsi turns them back into bytes.
    const QString fragment =
        filter.PictureGroup(twoByOne(), MakeExtRect(100, 200, 30, 15), nullptr, false, 2, 1);
    const QString head =
        QStringLiteral("\\par\\pard\\pvpg\\phpg\\posx100\\posy200{\\pict\\jpegblip\\picscalex100"
                       "\\picscaley100\\picbmp\\picbpp4\r\n\\bin");
    ASSERT_TRUE(fragment.startsWith(head)) << fragment.left(120).toStdString();
    // The first blank after \bin ends the length, and the data starts right behind it. The search
    // begins after the known words; later blanks may belong to the picture.
    const qsizetype blank = fragment.indexOf(u' ', head.size());
    const int length = fragment.mid(head.size(), blank - head.size()).toInt();
    const QByteArray data = vcl::ToAnsi(fragment.mid(blank + 1));
    // One byte more than the stated length: the brace that closes the picture's group. A wrong
    // length would make a reader take that brace for picture data, or the other way round.
    ASSERT_EQ(data.size(), length + 1);
    EXPECT_TRUE(data.startsWith("\xFF\xD8"));
    EXPECT_TRUE(data.endsWith("\xFF\xD9}"));
    EXPECT_EQ(GraphicToJPEGStream(twoByOne(), 100).size(), length);
}

TEST_F(RtfControlTest, PictureControlsKeepTheirSizeAndTheirFullFrame)
{
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::green);
    auto* image = new TQRImage(band);
    image->Picture().SetImage(picture);
    image->SetBounds(0, 0, 100, 50);
    // In twips, 15 to the pixel: 100 by 50 pixels fill 1500 by 750 exactly, which is why the first
    // scale is 100 percent.
    const TJxQrExtRect rect = MakeExtRect(0, 0, 1500, 750);
    // Writes the picture anew at each call, so it sees the settings and the frame as they are
    // then, and keeps the formatting words in front of the first line end, without the picture's
    // data.
    const auto words = [&] {
        const QString fragment = filter.WriteBitmap(image, nullptr, rect, true);
        return fragment.left(fragment.indexOf(QStringLiteral("\r\n")));
    };
    EXPECT_TRUE(words().contains(QStringLiteral("\\picscalex100\\picscaley100\\picbmp\\picbpp4")));
    GlobalExportSettings->RTF().SetImageDPI(144); // twice the pixels
    EXPECT_TRUE(words().contains(QStringLiteral("\\picscalex50\\picscaley50\\picbmp\\picbpp4")));
    GlobalExportSettings->RTF().SetImageDPI(-1);

    image->Frame().SetAll(true);
    image->Frame().Color = clRed;
    // Red is colour number 1 here, since no text has been written before it. The frame is written
    // as \box, which stands for all four sides; with one side switched off the words are left out
    // altogether.
    EXPECT_TRUE(words().endsWith(QStringLiteral("\\picbpp4\\box\\brdrs\\brdrw15\\brsp0\\brdrcf1")));
    image->Frame().DrawLeft = false;
    EXPECT_TRUE(words().endsWith(QStringLiteral("\\picbpp4")));

    GlobalExportSettings->RTF().SetExportImages(false);
    // Switching pictures off gives an empty string, not an empty group, so nothing of the picture
    // reaches the body.
    EXPECT_EQ(filter.WriteBitmap(image, nullptr, rect, true), QString());
    // Shapes drawn as pictures are written all the same.
    auto* circle = new TQRShape(band);
    circle->SetShape(qrsCircle);
    circle->SetBounds(0, 0, 20, 20);
    EXPECT_TRUE(filter.WriteShapeBitmap(*circle, rect).contains(QStringLiteral("{\\pict\\jpegblip")));
    Finish();
}

TEST_F(RtfControlTest, BoxesAreDrawingObjects)
{
    // Boxes and lines come out one twip larger than the rectangle, 1001 by 501 for 1000 by 500.
    // The far edges lie at the plain distance: the line of the right side stands at 100 + 1000 =
    // 1100.
    const TJxQrExtRect rect = MakeExtRect(100, 200, 1000, 500);
    const QString rectangle =
        QStringLiteral("{\\*\\do\\dobxpage\\dobypage\\dprect\\dpx100\\dpy200\\dpxsize1001"
                       "\\dpysize501");
    const QString black = QStringLiteral("\\dplinecor0\\dplinecog0\\dplinecob0\\dplinew15");
    const QString grey =
        QStringLiteral("\\dpfillpat0\\dpfillfgcr128\\dpfillfgcg128\\dpfillfgcb128\\dpfillbgcr128"
                       "\\dpfillbgcg128\\dpfillbgcb128\\dpfillpat1");
    const QString line = QStringLiteral("{\\*\\do\\dobxpage\\dobypage\\dpline\\dpptx0\\dppty0");
    // The frames stand for the ways a box can be drawn. With all four sides the rectangle carries
    // its own outline; with some of them the outline is hollow and each side is a line of its own.
    // A rectangle without a full frame appears just when it has to be painted, and a width of 0
    // leaves the outline hollow. The width counts 15 twips per unit, so 2 gives 30.
    TQRFrame all;
    all.SetAll(true);
    TQRFrame top;
    top.DrawTop = true;
    TQRFrame bare = all;
    bare.Width = 0;
    TQRFrame rightAndLeft;
    rightAndLeft.DrawRight = rightAndLeft.DrawLeft = true;
    rightAndLeft.Color = clRed;
    rightAndLeft.Width = 2;
    TQRFrame none;
    const struct {
        const char* what;
        const TQRFrame& frame;
        TColor colour;
        bool paint;
        QString expected;
    } cases[] = {
        {"white, all sides", all, clWhite, false, rectangle + "\\dplinesolid" + black + "\\dpfillpat0}"},
        {"grey, top only", top, clGray, true,
         rectangle + "\\dplinehollow" + black + grey + "}" + line +
             "\\dpptx1000\\dppty0\\dpx100\\dpy200\\dpxsize1001\\dpysize1\\dplinesolid" + black + "}"},
        {"all sides of no width", bare, clWhite, false,
         rectangle + "\\dplinehollow\\dplinecor0\\dplinecog0\\dplinecob0\\dplinew0\\dpfillpat0}"},
        {"right and left", rightAndLeft, clWhite, false,
         line +
             "\\dpptx0\\dppty500\\dpx1100\\dpy200\\dpxsize1\\dpysize501\\dplinesolid"
             "\\dplinecor255\\dplinecog0\\dplinecob0\\dplinew30}" +
             line +
             "\\dpptx0\\dppty500\\dpx100\\dpy200\\dpxsize1\\dpysize501\\dplinesolid"
             "\\dplinecor255\\dplinecog0\\dplinecob0\\dplinew30}"},
        {"nothing to draw", none, clWhite, false, QString()},
    };
    // The outer group is there in all cases, also around nothing: the last one expects it empty.
    for (const auto& c : cases)
        EXPECT_EQ(filter.WriteFrameBox(rect, c.colour, c.frame, c.paint, false, true, true),
                  QStringLiteral("{\\lang1024 ") + c.expected + u'}')
            << c.what;
    Finish();
}

// A band's box goes before what its controls gathered, and the band is written once.
TEST_F(RtfControlTest, ABandsBoxPrecedesItsControls)
{
    band->SetColor(clSilver);
    band->Frame().SetAll(true);
    auto* line = new TQRShape(band);
    line->SetShape(qrsHorLine);
    line->SetBounds(0, 0, 40, 10);
    auto* image = new TQRImage(band);
    image->SetBounds(0, 0, 4, 4);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    image->Picture().SetImage(picture);
    // The shape is held back until the band's last control, the picture, has been exported. The
    // box can therefore still go in front of both, so that its filling does not cover them.
    filter.ExportShape(*line, 0, 0, false);
    filter.ExportImageControl(*image, 0, 0, false);
    const RtfFile rtf = Finish();
    const QByteArray body = rtf.Body();
    const qsizetype box = body.indexOf("{\\lang1024 {\\*\\do\\dobxpage\\dobypage\\dprect");
    // The second backslash keeps the search from stopping at words such as \dplinesolid and
    // \dplinecor, which the band's own box contains.
    const qsizetype shape = body.indexOf("\\dpline\\");
    const qsizetype pict = body.indexOf("{\\pict\\jpegblip");
    ASSERT_GE(box, 0) << body.left(400).constData();
    EXPECT_TRUE(body.mid(box, 300).contains("\\dplinesolid\\dplinecor0\\dplinecog0\\dplinecob0\\dplinew15"
                                            "\\dpfillpat0\\dpfillfgcr192"));
    EXPECT_LT(box, shape);
    EXPECT_LT(shape, pict);
    EXPECT_EQ(body.count("{\\pict"), 1);
    EXPECT_TRUE(rtf.Balanced());
}

// What a band gathered and did not write by the end of the page is written once, at that page.
TEST_F(RtfControlTest, ABandsOutputLeftOpenIsWrittenOnceAtThePagesEnd)
{
    auto* shape = new TQRShape(band);
    shape->SetShape(qrsHorLine);
    shape->SetBounds(0, 0, 40, 4);
    new TQRLabel(band); // the band's last control: the shape does not write the band
    filter.ExportShape(*shape, 0, 0, false);
    // The end of the page has to write what the band still holds and then forget it. The second
    // page stays empty, and its bare group at the end of the body shows that nothing was carried
    // over or repeated.
    filter.EndPage();
    filter.NewPage();
    const RtfFile rtf = Finish();
    EXPECT_EQ(rtf.Body().count("\\dpline\\"), 1);
    EXPECT_TRUE(rtf.Body().endsWith("\\par\\pard\\page}\r\n{\r\n\\par\\pard\\page}\r\n}"));
}

// A small document with tables of its own: two fonts numbered from 0 and one colour numbered 1.
// Both ranges clash with the numbers that the surrounding document has given out by then.
const QByteArray RedRichText =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fswiss\\fcharset0 Courier New;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;}\\viewkind4\\uc1\\pard\\lang1049\\f0\\fs20 Hola \\cf1\\f1 rojo"
    "\\par}";

TEST_F(RtfControlTest, RichTextIsMergedWithItsFontsAndColoursRenumbered)
{
    // These two texts take \f0, \f1 and \cf1. The rich text's fonts 0 and 1 therefore become 2 and
    // 3 and its colour 1 becomes 2, and the text after it gets font 4.
    filter.WriteTextItem(textRec(0, 0, 1, taLeftJustify, "a"));
    filter.WriteTextItem(textRec(0, 0, 1, taLeftJustify, "b", ansiFont("Times New Roman", 10)));
    auto* rich = new TQRRichText(band);
    rich->SetSize(100, 200, 800, 300);
    filter.WriteRichText(*rich, QImage(300, 100, QImage::Format_RGB32), RedRichText, 100, 200, false);
    filter.WriteTextItem(textRec(0, 0, 1, taLeftJustify, "c", ansiFont("Verdana", 10)));
    const RtfFile rtf = Finish();
    // The position comes from the two numbers passed in, 100 and 200 units or 567 and 1134 twips.
    // The size comes from the picture handed over, not from the control: 300 by 100 pixels at 15
    // twips, plus one. The tables are gone from the text, and so is the language word.
    EXPECT_TRUE(rtf.Body().contains(
        "{\\lang1024{\\*\\do\\dobxpage\\dobypage\\dptxbx{\\dptxbxtext\\dpx567\\dpy1134\\dpxsize4501"
        "\\dpysize1501\\dplinehollow{{\\viewkind1\\uc1\\pard\\f2\\expnd-1\\expndtw-6\\fs20 Hola \\cf2\\f3 "
        "rojo"
        "\\par}}}}}\r\n"))
        << rtf.Body().constData();
    EXPECT_TRUE(bodyLines(rtf).last(3)[0].contains("\\f4\\cf1\\fs20"))
        << "a new font follows the merged ones";
    // Merged fonts stand after all of the document's own, so \f4 comes before \f2. Readers go by
    // the number and not by the place in the table.
    EXPECT_TRUE(rtf.Header().contains("{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset0 Times New Roman;}"
                                      "{\\f4\\fcharset0 Verdana;}{\\f2\\fnil\\fcharset0 Arial;}"
                                      "{\\f3\\fswiss\\fcharset0 Courier New;}}"))
        << rtf.Header().constData();
    EXPECT_TRUE(rtf.Header().contains("{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"));
    EXPECT_TRUE(rtf.Balanced());
}

// Tables of ten or more entries are renumbered word by word, and a colour without its ";" neither
// hangs the export nor spoils the table.
TEST_F(RtfControlTest, LargeAndUnendedTablesOfRichText)
{
    filter.WriteTextItem(textRec(0, 0, 1, taLeftJustify, "a"));
    filter.WriteTextItem(textRec(0, 0, 1, taLeftJustify, "b", ansiFont("Times New Roman", 10)));
    QByteArray fonts;
    QByteArray colours = ";";
    // Twelve entries bring numbers of two digits. After the shift by two fonts and one colour,
    // \f11 becomes \f13 and \f1 becomes \f3; a plain text replacement of \f1 would also have hit
    // the start of \f11.
    for (int i = 0; i < 12; ++i) {
        fonts += "{\\f" + QByteArray::number(i) + "\\fcharset0 Font" + QByteArray::number(i) + ";}";
        colours += "\\red" + QByteArray::number(i) + "\\green0\\blue0;";
    }
    auto* rich = new TQRRichText(band);
    const QImage graphic(10, 10, QImage::Format_RGB32);
    // The last \f1 of this text follows an escaped backslash, which makes it ordinary text that
    // must keep its number.
    filter.WriteRichText(*rich, graphic,
                         "{\\rtf1{\\fonttbl" + fonts + "}{\\colortbl" + colours +
                             "}\\f11 once\\f1 uno\\cf10 diez\\cf1 uno \\\\f1 text}",
                         0, 0, false);
    // Comes after 2 + 12 fonts and 1 + 12 colours, so its font 0 turns into 14 and its colour 1
    // into 14 as well. Its colour lacks the closing semicolon, and the header check below expects
    // one to have been added.
    filter.WriteRichText(*rich, graphic,
                         "{\\rtf1{\\fonttbl{\\f0 A;}}{\\colortbl ;\\red0\\green128\\blue0}\\cf1 verde}", 0,
                         0, false);
    const RtfFile rtf = Finish();
    EXPECT_TRUE(rtf.Body().contains("{{\\f13 once\\f3 uno\\cf11 diez\\cf2 uno \\\\f1 text}}"))
        << rtf.Body().constData();
    EXPECT_TRUE(rtf.Header().contains("{\\f13\\fcharset0 Font11;}{\\f14 A;}}"));
    EXPECT_TRUE(rtf.Body().contains("{{\\cf14 verde}}"));
    EXPECT_TRUE(rtf.Header().contains("\\red11\\green0\\blue0;\\red0\\green128\\blue0;}"));
    EXPECT_TRUE(rtf.Balanced());
}

TEST_F(RtfControlTest, RichTextIsDroppedWhenTheSettingsSaySo)
{
    GlobalExportSettings->RTF().SetExportRichText(false);
    // The band has a colour so that the test also shows that no box is written for it: the page
    // must come out as an empty group.
    band->SetColor(clSilver);
    auto* rich = new TQRRichText(band);
    filter.WriteRichText(*rich, QImage(10, 10, QImage::Format_RGB32), RedRichText, 0, 0, false);
    const RtfFile rtf = Finish();
    EXPECT_EQ(bodyLines(rtf), (QList<QByteArray>{"{", "\\par\\pard\\page}", "}"}));
}

} // namespace
