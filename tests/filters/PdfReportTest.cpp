// A report over the demo database saved as PDF through the preview's save, read back by the
// independent tools: qpdf's check, pdfinfo's page count and title, pdffonts' fonts, pdftotext's
// texts in order and the positions of words.

#include "PdfFile.h"
#include "PdfWords.h"
#include "platform/report/DemoDatabase.h"
#include "platform/report/ReportBands.h"

#include "filters/JxQrPdf.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace
{

// Builds a four-column report over one query, saves it, and compares what the tools read back with
// the sources the report was built from. SetUp lays out the bands from the columns table, and the
// test walks that table again for the header positions and the same query again for the expected
// rows. Layout is in tenths of a millimetre and the tools answer in points, so the conversion
// divides by the 254 units of an inch and multiplies by 72: 2100 becomes 595.2756.
double points(double reportUnits)
{
    return reportUnits / 254 * 72;
}

class PdfReportTest : public DemoDatabaseTest
{
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        // A fatal assertion inside the base SetUp leaves only that function, so without this test
        // the query below would run on a database that is not ready.
        if (HasFatalFailure()) return;
        // The rows printed here are compared one by one later, so their order must be settled:
        // equal surnames fall back on the employee's code, and several contracts of one employee
        // on the contract number.
        query = Query(QStringLiteral(
            "select e.cod_empl, e.ape_empl, e.nom_empl, c.sue_basi from bi_emple e join nm_contr c "
            "on c.cod_empr = e.cod_empr and c.cod_empl = e.cod_empl where e.cod_empr = 1 "
            "order by e.ape_empl, e.cod_empl, c.nro_cont"));
        report.SetDataSet(query.get());
        report.SetReportTitle(QStringLiteral("Salarios de los empleados"));
        report.Frame().SetAll(true);
        AddTitleBand(report);

        auto* header = new TQRBand(&report, rbPageHeader);
        header->SetLength(70);
        for (const Column& c : columns) {
            auto* label = new TQRLabel(header);
            label->SetCaption(QString::fromUtf8(c.caption));
            // Bold is what makes the file refer to Arial,Bold beside plain Arial; the underline
            // leaves no trace in that font name.
            label->Font() = TFont(QStringLiteral("Arial"), 10, fsBold | fsUnderline);
            label->SetAlignment(c.alignment);
            label->SetSize(c.left, HeaderTop, c.width, 50);
        }
        auto* detail = new TQRBand(&report, rbDetail);
        detail->SetLength(45);
        for (const Column& c : columns) {
            auto* text = new TQRDBText(detail);
            text->SetDataSet(query.get());
            text->SetDataField(QString::fromLatin1(c.field));
            text->SetAlignment(c.alignment);
            // Only the salary has a mask. Its thousands comma and two decimals are what the
            // pattern at the end of each printed row looks for.
            text->SetMask(QString::fromLatin1(c.mask));
            text->SetSize(c.left, 0, c.width, 40);
        }
        AddPageNumberFooter(report);
    }

    struct Column {
        const char* caption;
        const char* field;
        double left;
        double width;
        TAlignment alignment;
        const char* mask;
    };
    static constexpr double HeaderTop = 10;
    // Left and width are in tenths of a millimetre from the left margin. The columns leave gaps,
    // as in 0 + 230 = 230 before the next one at 250, so neighbouring texts stay separate words
    // when read back.
    static constexpr Column columns[] = {
        {"Código", "cod_empl", 0, 230, taLeftJustify, ""},
        {"Apellidos", "ape_empl", 250, 640, taLeftJustify, ""},
        {"Nombres", "nom_empl", 900, 500, taLeftJustify, ""},
        {"Salario (€)", "sue_basi", 1450, 450, taRightJustify, "#,##0.00"},
    };

    QTemporaryDir dir;
    std::unique_ptr<db::TQuery> query;
    // Declared after the query, so it is destroyed first: the report and its fields hold plain
    // pointers to the query that the unique_ptr owns.
    TQuickRep report;
};

TEST_F(PdfReportTest, TheSavedFileReadsBackWithTheIndependentTools)
{
    ASSERT_TRUE(report.PreparePrint());
    const int pages = report.QRPrinter()->PageCount();
    // Several pages are needed for the page count and the last footer number to prove anything.
    ASSERT_GT(pages, 3);

    // Offered by the preview's save, and saved through it.
    const QString file = dir.filePath(QStringLiteral("salarios"));
    // The name is given without an extension; the save adds the one of the chosen filter, which is
    // why the file is looked for under .pdf.
    SaveThroughThePreview(report, FilterClass<TJxQRPDFFilter>(),
                          QStringLiteral("Adobe Acrobat Document (*.pdf)"), file);
    const QString pdf = file + QStringLiteral(".pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    CopyForALook(pdf, QStringLiteral("pdf-demo.pdf"));

    EXPECT_EQ(QpdfProblems(pdf), QString());

    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    // The line breaks on both sides pin the whole number: with 4 pages, a count of 41 does not
    // match.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("\\nPages:\\s+%1\\n").arg(pages))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Salarios de los empleados\\n"))));
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Producer:\\s+JxQRFilters V2.11 for QuickReport"))));

    // Fonts referred to, not embedded, in the Windows encoding.
    const QString fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
    for (const char* name : {"Arial", "Arial,Bold"}) {
        // The three "no" are the tool's columns for embedded, subset and Unicode map. White space
        // must follow the name, so the line of Arial,Bold cannot pass for Arial.
        const QRegularExpression line(QStringLiteral("\\n%1\\s+TrueType\\s+WinAnsi\\s+no\\s+no\\s+no\\s")
                                          .arg(QRegularExpression::escape(QString::fromLatin1(name))));
        EXPECT_TRUE(fonts.contains(line)) << name << "\n" << fonts.toStdString();
    }

    // The first page's texts in the order of the report, with the characters of Windows-1252.
    const QString text = RunTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("1"),
                                  QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    const QStringList lines = text.split(u'\n');
    const qsizetype headerLine =
        lines.indexOf(QRegularExpression(QStringLiteral("^\\s*Código\\s+Apellidos\\s+"
                                                        "Nombres\\s+Salario \\(€\\)\\s*$")));
    ASSERT_GE(headerLine, 0) << text.toStdString();
    // The page header prints before the title band, and the records follow the title.
    const qsizetype titleLine =
        lines.indexOf(QRegularExpression(QStringLiteral("^\\s*Salarios de los empleados\\s*$")));
    ASSERT_GT(titleLine, headerLine) << text.toStdString();
    // Printing has moved the query through its records, so it goes back to the first before it
    // supplies the expected values.
    query->First();
    for (int row = 1; row <= 8; ++row, query->Next()) {
        // Row 1 is the line right below the title. A line past the end comes back as an empty
        // string, so a short page shows up as failed expectations.
        const QString& line = lines.value(titleLine + row);
        const QStringList expected = {query->FieldByName(QStringLiteral("cod_empl"))->AsString(),
                                      query->FieldByName(QStringLiteral("ape_empl"))->AsString(),
                                      query->FieldByName(QStringLiteral("nom_empl"))->AsString()};
        qsizetype at = 0;
        for (const QString& value : expected) {
            // Each search starts where the previous value was found, so the values must appear
            // from left to right.
            at = line.indexOf(value, at);
            EXPECT_GE(at, 0) << "row " << row << ": " << value.toStdString() << " in " << line.toStdString();
        }
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\d,\\d{3}\\.\\d\\d\\s*$"))))
            << line.toStdString();
    }
    const QString wholeText =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString& character : {QStringLiteral("ñ"), QStringLiteral("á"), QStringLiteral("€")})
        EXPECT_TRUE(wholeText.contains(character)) << character.toStdString();
    EXPECT_TRUE(wholeText.contains(QStringLiteral("Página %1").arg(pages)));

    // Each header word lies where the report put it: within a point of the box of the text (its left
    // end, or its right end less the writer's 2 points for right-aligned texts; its top and its
    // height). The page header prints above the title band.
    const QList<Word> words = firstPageWords(pdf);
    const double top = points(report.Page().TopMargin() + HeaderTop);
    // The text height is measured in pixels; 0.75 is 72 points over 96 pixels to the inch.
    const double bottom =
        top +
        qr::TextExtent(TFont(QStringLiteral("Arial"), 10, fsBold), QStringLiteral("W")).height() * 0.75;
    for (const Column& c : columns) {
        const QString caption = QString::fromUtf8(c.caption);
        // The tool gives single words, so the one at the aligned edge is taken: of "Salario (€)",
        // aligned right, that is "(€)", whose right end is the end of the text.
        const QString wanted =
            c.alignment == taLeftJustify ? caption.section(u' ', 0, 0) : caption.section(u' ', -1);
        const auto found = std::find_if(words.begin(), words.end(), [&](const Word& w) {
            // The limit on height keeps out an equal word further down the page.
            return w.text == wanted && w.yMin < bottom + 5;
        });
        ASSERT_NE(found, words.end()) << c.caption;
        if (c.alignment == taLeftJustify)
            EXPECT_NEAR(found->xMin, points(report.Page().LeftMargin() + c.left), 1.0) << c.caption;
        else
            EXPECT_NEAR(found->xMax, points(report.Page().LeftMargin() + c.left + c.width) - 2, 1.0)
                << c.caption;
        EXPECT_GE(found->yMin, top - 1) << c.caption;
        EXPECT_LE(found->yMax, bottom + 1) << c.caption;
    }
    report.DonePrint();
}

} // namespace
