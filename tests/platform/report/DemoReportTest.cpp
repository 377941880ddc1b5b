// A report built in code over a demo query: previewed, printed to Qt's PDF printer (read back with
// pdftotext) and saved through the engine's own text filter.

#include "DemoDatabase.h"
#include "ReportBands.h"

#include "platform/report/QRCtrls.h"
#include "platform/report/QRExport.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace
{

// Runs reports over server data through to finished output and checks what an outside reader finds
// there. The first fixture builds a grouped employee list in SetUp, and its tests prepare it,
// preview or print it, then call DonePrint. The second builds a small report of numbered rows to
// check running totals in the page footer. The order is fixed: PreparePrint lays out the pages,
// the preview and PrintPages use them, and DonePrint comes last. Outputs go to a temporary
// directory, some with a copy in the build directory, and the PDFs are inspected by running
// pdfinfo and pdftotext.
class DemoReportTest : public DemoDatabaseTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion leaves just the function it stands in, so the failure has to be tested
        // again here before the database is used.
        DemoDatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        // Ordering by company name first keeps the rows of a company together, which the group on
        // nom_empr relies on: it starts anew when the value changes. The query is not opened here;
        // preparing the report does that.
        query = Query(QStringLiteral("select e.cod_empl, e.ape_empl, e.nom_empl, c.nom_empr from bi_emple e "
                                     "join gn_empre c on c.cod_empr = e.cod_empr where e.cod_empr in (3, 4) "
                                     "order by c.nom_empr, e.ape_empl, e.cod_empl"));
        report.SetDataSet(query.get());
        report.SetReportTitle(QStringLiteral("Empleados por empresa"));
        AddTitleBand(report)->SetAutoSize(false);

        // Bands and controls are handed to their parent in the constructor, and nothing here
        // deletes them. Lengths and positions are in tenths of a millimetre, so 70 is 7 mm.
        auto* header = new TQRBand(&report, rbPageHeader);
        header->SetLength(70);
        header->Frame().DrawBottom = true;
        // The first three positions match those of the detail fields below. The company has no
        // detail field, since the group band prints it.
        const struct {
            const char* text;
            double left;
        } columns[] = {{"Código", 0}, {"Apellidos", 250}, {"Nombres", 900}, {"Empresa", 1350}};
        for (const auto& c : columns) {
            auto* label = new TQRLabel(header);
            label->SetCaption(QString::fromUtf8(c.text));
            label->Font().SetStyle(fsBold);
            label->SetSize(c.left, 10, 500, 50);
        }
        auto* group = new TQRGroup(&report);
        // The expression is evaluated for the rows as they pass, and a new value prints this band
        // with the company name ahead of its employees.
        group->SetExpression(QStringLiteral("nom_empr"));
        group->SetLength(70);
        group->SetColor(clSilver);
        auto* company = new TQRDBText(group);
        company->SetDataSet(query.get());
        company->SetDataField(QStringLiteral("nom_empr"));
        company->Font().SetStyle(fsBold);
        company->SetSize(0, 10, 1800, 50);
        auto* detail = new TQRBand(&report, rbDetail);
        detail->SetLength(45);
        const struct {
            const char* field;
            double left;
        } fields[] = {{"cod_empl", 0}, {"ape_empl", 250}, {"nom_empl", 900}};
        for (const auto& f : fields) {
            auto* text = new TQRDBText(detail);
            text->SetDataSet(query.get());
            text->SetDataField(QString::fromLatin1(f.field));
            text->SetSize(f.left, 0, 600, 40);
        }
        AddPageNumberFooter(report)->Frame().DrawTop = true;
        auto* summary = new TQRBand(&report, rbSummary);
        summary->SetLength(80);
        auto* total = new TQRExpr(summary);
        // STR turns the number into text so that + can join it to the caption. In the summary band
        // COUNT has reached the number of rows of the whole report.
        total->SetExpression(QStringLiteral("'Total de empleados: ' + STR(COUNT)"));
        total->SetSize(0, 20, 1000, 40);
    }

    // Counts by a query of its own and without the join, as a check on the report's COUNT. The two
    // agree as long as each employee matches exactly one row of gn_empre.
    int Employees() { return Scalar("select count(*) from bi_emple where cod_empr in (3, 4)").toInt(); }

    // Members are destroyed in reverse order: the report goes first, while the query it points to
    // still exists, and the directory is removed last.
    QTemporaryDir dir;
    std::unique_ptr<db::TQuery> query;
    TQuickRep report;
};

TEST_F(DemoReportTest, PreviewsPrintsToPdfAndSavesAsText)
{
    // Must exist before the preview opens, since the form lists the filters of the components
    // present at the time.
    TQRTextFilter textFilter;
    // Lays out the pages and opens the query on the way, as the next check shows.
    ASSERT_TRUE(report.PreparePrint());
    ASSERT_TRUE(query->Active());
    // The reference for the checks below: the preview, the form feeds in the text file and the PDF
    // must agree with it.
    const int pages = report.QRPrinter()->PageCount();
    ASSERT_GT(pages, 10);

    // Preview: the window the engine shows, handed to the test instead of run modally.
    int shown = 0;
    // The lambda captures locals by reference, so the hook must be cleared before this test
    // returns.
    TQRPreviewForm::SetShowHook([&](TQRPreviewForm& form) {
        // Counted because the expectations in here would be skipped without a trace if the hook
        // were not called.
        ++shown;
        EXPECT_EQ(form.PageCount(), pages);
        form.resize(900, 1000);
        form.show();
        form.ZoomToWidth();
        EXPECT_TRUE(form.grab().save(QStringLiteral(NUVREL_BINARY_DIR "/report-demo-preview.png")));
        // Pages are numbered from 1, so this is the second one.
        form.GoToPage(2);
        EXPECT_TRUE(form.StatusText().startsWith(QStringLiteral("Página 2 de %1 ").arg(pages)));

        // Saved through the engine's text filter, offered because a component exists.
        EXPECT_EQ(form.SaveFilterNames(), (QStringList{"ASCII Text File (*.txt)"}));
        form.SaveTo(FilterClass<TQRAsciiExportFilter>(), dir.filePath(QStringLiteral("empleados.txt")));
    });
    report.Preview();
    TQRPreviewForm::SetShowHook(nullptr);
    EXPECT_EQ(shown, 1);
    QFile text(dir.filePath(QStringLiteral("empleados.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QByteArray saved = text.readAll();
    // Form feeds stand between pages and not after the last, hence one less than the page count.
    EXPECT_EQ(saved.count('\x0c'), pages - 1);
    EXPECT_TRUE(saved.contains("Empleados por empresa"));
    EXPECT_TRUE(saved.contains("Total de empleados: " + QByteArray::number(Employees())));
    EXPECT_TRUE(saved.contains("Distribuidora Ib\xe9rica S.A.")); // ANSI bytes

    // Printed to Qt's PDF printer, and read back by an independent reader.
    const QString pdf = dir.filePath(QStringLiteral("empleados.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    report.PrintPages(printer);
    // A copy beside the build, for a look.
    QFile::remove(QStringLiteral(NUVREL_BINARY_DIR "/report-demo.pdf"));
    // QFile::copy does not overwrite, so the copy of an earlier run has to be removed first.
    QFile::copy(pdf, QStringLiteral(NUVREL_BINARY_DIR "/report-demo.pdf"));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    // Also false when the program cannot be started, so a machine without pdfinfo fails here and
    // not in the text checks.
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    // The report title has to arrive as the title property of the PDF document, apart from being
    // printed on the page.
    EXPECT_TRUE(infoText.contains(QStringLiteral("Title:           Empleados por empresa\n")));
    EXPECT_TRUE(infoText.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))))
        << infoText.toStdString();
    // A4 in points is 2100 / 254 * 72 = 595.28 by 2970 / 254 * 72 = 841.89. The pattern takes
    // rounded figures as well, hence 841 or 842.
    EXPECT_TRUE(infoText.contains(
        QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))))
        << infoText.toStdString();
    QProcess reader;
    // The option -layout keeps text of one line together as it is placed on the page, and the
    // final dash sends the result to standard output.
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QString read = QString::fromUtf8(reader.readAllStandardOutput());
    EXPECT_TRUE(read.contains(QStringLiteral("Empleados por empresa")));
    // The same name as in the text file, here as Unicode and there as ANSI bytes.
    EXPECT_TRUE(read.contains(QStringLiteral("Distribuidora Ibérica S.A.")));
    // The last page number shows that the PDF reaches the end of the report.
    EXPECT_TRUE(read.contains(QStringLiteral("Página %1").arg(pages)));
    EXPECT_TRUE(read.contains(QStringLiteral("Total de empleados: %1").arg(Employees())));
    // Row 0, column 1 is ape_empl, the second column of the select. It is read before DonePrint,
    // while the prepared run is still in place.
    const QString firstName = query->ValueAt(0, 1).toString();
    EXPECT_TRUE(read.contains(firstName)) << firstName.toStdString();
    report.DonePrint();
}

TEST_F(DemoReportTest, PrintsALandscapeReportOnLandscapePaper)
{
    // The orientation must be set before PreparePrint, because the pages are laid out for the
    // paper size in force then.
    report.Page().SetOrientation(poLandscape);
    ASSERT_TRUE(report.PreparePrint());
    const QString pdf = dir.filePath(QStringLiteral("apaisado.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The QPrinter was given no orientation of its own, so PrintPages has to take it from the
    // report.
    report.PrintPages(printer);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    // The A4 figures with width and height exchanged.
    EXPECT_TRUE(infoText.contains(
        QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts"))))
        << infoText.toStdString();
    report.DonePrint();
}

} // namespace

namespace
{

// A page footer total over 130 numbered rows of the server, 50 to a page.
class FooterCountTest : public DemoDatabaseTest
{
protected:
    // The text pdftotext reads on one page of a PDF.
    static QString PageText(const QString& pdf, int page)
    {
        // The same number as first page (-f) and last page (-l) limits the output to one page.
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"),
                     {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                      QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
        // The null string makes the caller's searches for expected text fail.
        if (!reader.waitForFinished(30000)) return QString();
        return QString::fromUtf8(reader.readAllStandardOutput());
    }

    QTemporaryDir dir;
};

TEST_F(FooterCountTest, APageFooterCountsTheRowsOfThePagesSoFar)
{
    // 130 rows at 50 a page give pages of 50, 50 and 30, so the last page checks a footer below a
    // partly filled page.
    auto query = Query(QStringLiteral("select n from generate_series(1, 130) as n order by n"));
    TQuickRep report;
    report.SetDataSet(query.get());
    // 2970 less the margins (200) and the footer (170) leaves 2600: 50 details of 52.
    auto* detail = new TQRBand(&report, rbDetail);
    detail->SetLength(52);
    auto* number = new TQRDBText(detail);
    number->SetDataSet(query.get());
    number->SetDataField(QStringLiteral("n"));
    number->SetSize(0, 0, 300, 45);
    auto* footer = new TQRBand(&report, rbPageFooter);
    footer->SetLength(170);
    auto* count = new TQRExpr(footer);
    // Nothing resets the expression after printing, so the count runs on from page to page: 50,
    // 100, 130.
    count->SetExpression(QStringLiteral("'Registros: ' + STR(COUNT)"));
    count->SetSize(0, 20, 800, 45);
    auto* sum = new TQRExpr(footer);
    sum->SetExpression(QStringLiteral("'Suma: ' + STR(SUM(n))"));
    sum->SetSize(1000, 20, 800, 45);

    ASSERT_TRUE(report.PreparePrint());
    ASSERT_EQ(report.QRPrinter()->PageCount(), 3);
    const QString pdf = dir.filePath(QStringLiteral("registros.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    report.PrintPages(printer);
    // The PDF is complete by now, so the prepared pages can be let go before the file is read.
    report.DonePrint();
    // A copy beside the build, for a look.
    QFile::remove(QStringLiteral(NUVREL_BINARY_DIR "/report-footer-count.pdf"));
    QFile::copy(pdf, QStringLiteral(NUVREL_BINARY_DIR "/report-footer-count.pdf"));

    const struct {
        int page, firstRow, lastRow;
    } pages[] = {{1, 1, 50}, {2, 51, 100}, {3, 101, 130}};
    for (const auto& p : pages) {
        const QString text = PageText(pdf, p.page);
        // The sum of 1 to n is n(n+1)/2: 50*51/2 = 1275, then 5050 and 8515.
        const int sumSoFar = p.lastRow * (p.lastRow + 1) / 2;
        // The white space after the number keeps 50 from matching the start of a longer number
        // such as 500.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Registros: %1\\s").arg(p.lastRow))))
            << "page " << p.page << ":\n"
            << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Suma: %1\\s").arg(sumSoFar))))
            << "page " << p.page;
        // The rows the page holds are the ones counted: its first and last, not the next page's first.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("(^|\\s)%1\\s").arg(p.firstRow))));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("(^|\\s)%1\\s").arg(p.lastRow))));
        // Anchored to the start of a line, where the detail numbers stand, so that figures in the
        // footer line cannot match. On page 1 it looks for 51, the row that must have moved on to
        // page 2.
        EXPECT_FALSE(
            text.contains(QRegularExpression(QStringLiteral("(^|\\n)\\s*%1\\s").arg(p.lastRow + 1))))
            << "page " << p.page;
    }
}

} // namespace
