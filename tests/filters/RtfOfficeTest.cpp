// RTF files opened by LibreOffice, the program a user opens them with: a whole report saved through
// the preview, and a page with pictures, boxes and merged rich text, each converted headless to PDF
// and read back by poppler (page count, texts in order, pictures).

#include "PdfWords.h"
#include "platform/report/ReportBands.h"
#include "RtfFile.h"
#include "RunTool.h"

#include "filters/JxQrCtrls.h"
#include "filters/JxQrRtf.h"
#include "platform/db/MemoryDataSet.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{

// The tests here save an RTF file into the test's folder, turn it into PDF with ToPdf, and then
// judge the PDF by the text that poppler's pdfinfo, pdftotext and pdfimages print about it. The
// bytes of the RTF file are looked at just for brace balance and a few counts, so a test passes
// when LibreOffice understands the file, whatever the exact wording. The order matters: the filter
// or the preview must have finished the file before it is converted.
class RtfOfficeTest : public FilterTest
{
protected:
    // A skip raised in SetUp keeps the test body from running at all, so a machine without
    // LibreOffice reports these tests as skipped and not as failed.
    void SetUp() override
    {
        if (OfficeProgram().isEmpty())
            GTEST_SKIP() << "LibreOffice (soffice, package libreoffice-writer-nogui) is not installed";
    }

    // The file as PDF through LibreOffice; fails the test when it cannot be converted.
    QString ToPdf(const QString& file)
    {
        // ASSERT macros return without a value and so cannot stand in a function that returns a
        // QString. The failure is recorded with EXPECT and the empty name goes back to the caller,
        // which must assert on it before it runs a tool on the PDF.
        QString error;
        const QString pdf = ConvertWithOffice(file, QStringLiteral("pdf"), dir.path(), &error);
        EXPECT_FALSE(pdf.isEmpty()) << error.toStdString();
        return pdf;
    }
};

// Counts from 1: employee 1 takes the first name and employee 90 the second, because 89 % 4 is 1,
// which gives "García {Ana} 90". Zero would index before the array. The number at the end makes
// the names differ, and the names themselves bring accents, braces and a backslash, which RTF
// cannot take as they are.
QString employeeName(int i)
{
    static const char* const names[] = {"Núñez Peña, José", "García {Ana}", "Ortiz \\ Soto", "Muñoz, Inés"};
    return QString::fromUtf8(names[(i - 1) % 4]) + QStringLiteral(" %1").arg(i);
}

TEST_F(RtfOfficeTest, AReportSavedThroughThePreviewOpensWithItsPagesAndTexts)
{
    db::TMemoryDataSet employees;
    employees.SetName(QStringLiteral("Emple"));
    employees.AddFieldDef(QStringLiteral("code"), db::TFieldType::ftInteger);
    employees.AddFieldDef(QStringLiteral("name"), db::TFieldType::ftString, 40);
    employees.AddFieldDef(QStringLiteral("salary"), db::TFieldType::ftFloat);
    employees.CreateDataSet();
    for (int i = 1; i <= 90; ++i)
        employees.AppendRecord({i, employeeName(i), 1000 + i * 12.5});
    employees.First();

    TQuickRep report;
    report.SetDataSet(&employees);
    report.SetReportTitle(QStringLiteral("Salarios de los empleados"));
    report.Frame().SetAll(true);
    AddTitleBand(report);
    auto* header = new TQRBand(&report, rbPageHeader);
    header->SetLength(70);
    // One table lays out both the captions and the data fields, so the two stay in line. The last
    // column runs from 1400 to 1900, and the position checks below count on that right end and on
    // 950 as the middle.
    const struct {
        const char* caption;
        const char* field;
        double left;
        double width;
        TAlignment alignment;
    } columns[] = {{"Código", "code", 0, 200, taLeftJustify},
                   {"Nombre", "name", 250, 1000, taLeftJustify},
                   {"Salario (€)", "salary", 1400, 500, taRightJustify}};
    for (const auto& c : columns) {
        auto* label = new TQRLabel(header);
        label->SetCaption(QString::fromUtf8(c.caption));
        label->Font() = TFont(QStringLiteral("Arial"), 10, fsBold | fsUnderline);
        label->SetAlignment(c.alignment);
        label->SetSize(c.left, 10, c.width, 50);
    }
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(45);
    for (const auto& c : columns) {
        auto* text = new TQRDBText(detail);
        text->SetDataSet(&employees);
        text->SetDataField(QString::fromLatin1(c.field));
        text->SetAlignment(c.alignment);
        // The mask goes to the right-aligned column alone, which is the salary; it turns 2125 into
        // "2,125.00", the text looked for at the end of the test.
        text->SetMask(c.alignment == taRightJustify ? QStringLiteral("#,##0.00") : QString());
        text->SetSize(c.left, 0, c.width, 40);
    }
    AddPageNumberFooter(report);

    ASSERT_TRUE(report.PreparePrint());
    // The count is taken from the prepared report, before DonePrint, and is what the PDF must
    // match. With fewer than two pages the test would say nothing about page breaks or repeated
    // headers, so it stops there.
    const int pages = report.QRPrinter()->PageCount();
    ASSERT_GE(pages, 2);
    // The name has no extension on purpose: the save through the preview has to add ".rtf" from
    // the chosen filter, and the next steps look for the file under that longer name.
    const QString file = dir.filePath(QStringLiteral("salarios"));
    SaveThroughThePreview(report, FilterClass<TJxQRRTFFilter>(), QStringLiteral("Rich Text Format (*.rtf)"),
                          file);
    report.DonePrint();
    const QString rtf = file + QStringLiteral(".rtf");
    ASSERT_TRUE(QFile::exists(rtf));
    EXPECT_TRUE(RtfFile::Read(rtf).Balanced());
    CopyForALook(rtf, QStringLiteral("rtf-demo.rtf"));

    const QString pdf = ToPdf(rtf);
    ASSERT_FALSE(pdf.isEmpty());
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    // The line ends around the pattern pin the whole line, so an expected count of 3 is not
    // satisfied by 30.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("\\nPages:\\s+%1\\n").arg(pages))))
        << "expected " << pages << " pages\n"
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Salarios de los empleados\\n"))))
        << info.toStdString();

    // Every page carries its header and number; every employee comes in order, with the characters
    // of the code page and the braces and backslash of the data.
    for (int p = 1; p <= pages; ++p) {
        // The options -f and -l with the same number take out a single page, and "-" sends the
        // text to standard output. With -layout the captions of one row stay on one line, in
        // column order, as the pattern below needs.
        const QString text = RunTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(p),
                                      QStringLiteral("-l"), QString::number(p), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Código\\s+Nombre\\s+Salario \\(€\\)"))))
            << "page " << p << "\n"
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Página %1").arg(p))) << "page " << p;
        // Comparing the two truth values checks both directions at once: the title must be on page
        // 1 and must be missing from the later pages.
        EXPECT_EQ(text.contains(QStringLiteral("Salarios de los empleados")), p == 1) << "page " << p;
    }
    // The words lie where the report put them: left ends, right ends and centres of the texts.
    const QList<Word> words = firstPageWords(pdf);
    // Gives the first word on the page with exactly this text. A missing word comes back with
    // coordinates of -1, far from the expected places, so the position checks fail instead of
    // reading past the end of the list.
    const auto find = [&](const char* text) {
        const auto it = std::find_if(words.begin(), words.end(),
                                     [&](const Word& w) { return w.text == QString::fromUtf8(text); });
        return it == words.end() ? Word{QString(), -1, -1, -1, -1} : *it;
    };
    // The report measures in tenths of a millimetre, 254 to the inch, and PDF in points, 72 to the
    // inch: 250 units are about 70.9 points.
    const auto points = [](double reportUnits) { return reportUnits / 254 * 72; };
    const double margin = report.Page().LeftMargin();
    EXPECT_NEAR(find("Código").xMin, points(margin), 1.5);
    EXPECT_NEAR(find("Nombre").xMin, points(margin + 250), 1.5);
    // The caption "Salario (€)" is two words in the PDF, so the right end of the column is that of
    // its second word: 1400 + 500 = 1900 from the margin. The centred title is measured likewise,
    // halfway between the left end of its first word and the right end of its last.
    EXPECT_NEAR(find("(€)").xMax, points(margin + 1900), 2.0) << "right-aligned";
    EXPECT_NEAR((find("Salarios").xMin + find("empleados").xMax) / 2, points(margin + 950), 3.0)
        << "centred";
    // The labels start 10 units down in the header band, which itself begins at the top margin.
    EXPECT_NEAR(find("Código").yMin, points(report.Page().TopMargin() + 10), 3.0);
    EXPECT_LT(find("Código").yMax, find("Salarios").yMin) << "the page header prints above the title";

    const QString whole =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The search for a name starts where the one before was found, so an employee out of order
    // gives -1. Neighbouring employees have different names, so the search cannot stop twice at
    // the same text.
    qsizetype at = 0;
    for (int i = 1; i <= 90; ++i) {
        const qsizetype found = whole.indexOf(employeeName(i), at);
        ASSERT_GE(found, 0) << "employee " << i << ": " << employeeName(i).toStdString();
        at = found;
    }
    EXPECT_TRUE(whole.contains(QStringLiteral("2,125.00"))) << "the salary of employee 90, right-aligned";
}

TEST_F(RtfOfficeTest, PicturesBoxesAndMergedRichTextOpen)
{
    TQuickRep report;
    auto* band = new TQRBand(&report, rbDetail);
    band->SetColor(clSilver);
    band->Frame().SetAll(true);
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    auto* jpeg = new TQRImage(band);
    jpeg->Picture().SetImage(picture);
    jpeg->SetBounds(0, 0, 120, 60);
    auto* bitmap = new TQRImage(band);
    bitmap->Picture().SetImage(picture);
    bitmap->SetBounds(200, 0, 120, 60);
    auto* rich = new TQRRichText(band);
    rich->SetSize(1000, 100, 800, 200);
    const QString file = dir.filePath(QStringLiteral("controls.rtf"));
    {
        // Here the filter is driven by hand, without preparing the report: Attach, Start, NewPage,
        // the output, EndPage, Finish. The block ends the filter's life before the file is read.
        TJxQRRTFFilter filter(file);
        filter.Attach(&report, nullptr);
        filter.Start(2100, 2970, TFont(QStringLiteral("Arial"), 10));
        filter.NewPage();
        filter.TextOut(100, 1500, TFont(QStringLiteral("Arial"), 12), clNone, taLeftJustify,
                       QStringLiteral("Texto de la página"));
        // The picture format is a global setting that applies to the pictures exported after it.
        // Changing it between the two calls puts a JPEG picture and a metafile into the same
        // document.
        GlobalExportSettings->RTF().SetExportImageFormat(ifJPG);
        filter.ExportImageControl(*jpeg, 100, 100, false);
        GlobalExportSettings->RTF().SetExportImageFormat(ifBMP);
        filter.ExportImageControl(*bitmap, 100, 100, false);
        filter.WriteRichText(
            *rich, QImage(300, 80, QImage::Format_RGB32),
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}{\\colortbl ;"
            "\\red255\\green0\\blue0;}\\viewkind4\\uc1\\pard\\f0\\fs24 Hola \\cf1 rojo\\par}",
            1000, 300, false);
        filter.EndPage();
        filter.Finish();
    }
    EXPECT_TRUE(RtfFile::Read(file).Balanced());
    CopyForALook(file, QStringLiteral("rtf-controls.rtf"));
    const QString pdf = ToPdf(file);
    ASSERT_FALSE(pdf.isEmpty());
    // The words of the rich text are looked for one by one, because "Hola" and "rojo" are separate
    // runs with different colours.
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char* word : {"Texto de la página", "Hola", "rojo"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n" << text.toStdString();
    const QString images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // Both pictures at their own size: the JPEG one and the metafile one.
    EXPECT_EQ(images.count(QRegularExpression(QStringLiteral("\\n\\s+1\\s+\\d+\\s+image\\s+120\\s+60\\s"))),
              2)
        << images.toStdString();
}

// The report controls that know the filters hand their picture and their formatted text over while
// the preview saves.
TEST_F(RtfOfficeTest, PictureAndRichTextControlsOfAReportOpen)
{
    TQuickRep report;
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(400);
    QImage picture(80, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    auto* image = new TJxQRImage(detail);
    image->Picture().SetImage(picture);
    // Bounds are in screen pixels, 15 twips each, unlike the band length, which is in tenths of a
    // millimetre. The text box is 113 pixels high, about 299 units, and so fits into the band's
    // 400.
    image->SetBounds(0, 0, 80, 40);
    auto* rich = new TJxQRCustomRichText(detail);
    rich->SetBounds(227, 0, 454, 113);
    rich->SetLines(
        QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue255;}"
                       "\\f0\\fs24 Texto \\cf1 azul\\par Segunda l\\'ednea\\par}"));
    TQRPreviewForm form(report);
    const QString file = dir.filePath(QStringLiteral("controles"));
    form.SaveTo(FilterClass<TJxQRRTFFilter>(), file);
    const RtfFile rtf = RtfFile::Read(file + QStringLiteral(".rtf"));
    EXPECT_TRUE(rtf.Balanced());
    // A count of exactly one shows that the controls handed over their content and that it was not
    // written a second time with the band.
    EXPECT_EQ(rtf.bytes.count("{\\pict\\jpegblip"), 1);
    EXPECT_EQ(rtf.bytes.count("\\dptxbx{"), 1);

    const QString pdf = ToPdf(file + QStringLiteral(".rtf"));
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char* word : {"Texto", "azul", "Segunda línea"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n" << text.toStdString();
    const QString images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // The row must name page 1, the type image and 80 by 40, the picture's own pixels: the picture
    // was not resampled on its way through the save and LibreOffice.
    EXPECT_TRUE(
        images.contains(QRegularExpression(QStringLiteral("\\n\\s+1\\s+\\d+\\s+image\\s+80\\s+40\\s"))))
        << images.toStdString();
}

} // namespace
