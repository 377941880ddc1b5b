// The filter-aware report controls: the rich text's geometry, layout over pages and growth of its
// band, what each control hands a document filter (and that nothing is handed outside one), and a
// report over the demo database with a picture, a picture field and a rich text saved as PDF and read
// back with poppler's pdfimages and pdftotext.

#include "PdfFile.h"
#include "platform/report/DemoDatabase.h"
#include "support/Office.h"

#include "filters/JxQrCtrls.h"
#include "filters/JxQrDocument.h"
#include "filters/JxQrExcel.h"
#include "filters/JxQrHtml.h"
#include "filters/JxQrPdf.h"
#include "filters/JxQrPictures.h"
#include "filters/JxQrRtf.h"
#include "filters/JxQrText.h"
#include "platform/report/PagePicture.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// A document filter that keeps what the controls hand it.
class ProbeFilter : public TJxQRDocumentFilter
{
public:
    using TJxQRDocumentFilter::TJxQRDocumentFilter;

    // What one call of WriteRichText received. Positions are in tenths of a millimetre from the
    // paper's edge, and byFlag is true for a part that continues from an earlier page. A text
    // printed over three pages leaves three of these.
    struct RichPart {
        QString text; // the plain text of the RTF handed over
        QSize graphic;
        double x, y;
        bool byFlag;
        int page;
        double expansion; // of the control's band when handed over
    };

    // Keeps the control's object name, so a test can tell which pictures were handed over and in
    // what order; the image itself is ignored.
    QString WriteBitmap(QObject* AObject, const QImage*, const TJxQrExtRect&, bool) override
    {
        images << AObject->objectName();
        return QString();
    }
    QString WriteShapeBitmap(TQRShape&, const TJxQrExtRect&) override { return QString(); }
    QString WriteFrameBox(const TJxQrExtRect&, TColor, const TQRFrame&, bool, bool, bool, bool) override
    {
        return QString();
    }
    // The document goes to a buffer in memory. The stream is opened and set here, at the
    // beginning, so that whatever the base class writes later has a place to go.
    void BeginDocument() override
    {
        output.open(QIODevice::WriteOnly);
        OutputStream = &output;
    }
    void WriteTextItem(const TJxQrTextRec&) override {}
    void WriteRichText(TQRPrintable& Control, const QImage& Graphic, const QByteArray& Stream, double X,
                       double Y, bool ByFlag) override
    {
        // The values are copied before the base class is called, so page and expansion are those
        // of the moment of the handing over. A control without a band counts as not expanded.
        parts << RichPart{qr::RichTextToPlain(QString::fromLatin1(Stream)),
                          Graphic.size(),
                          X,
                          Y,
                          ByFlag,
                          PageNumber(),
                          Control.ParentBand() ? Control.ParentBand()->Expanded() : 0};
        TJxQRDocumentFilter::WriteRichText(Control, Graphic, Stream, X, Y, ByFlag);
    }

    QBuffer output;
    QStringList images;
    QList<RichPart> parts;
};

// A report of one title band holding the control under test.
struct OneBandReport {
    // The constructor's body runs after the report member exists, so the band can be attached to
    // it although it is declared later. Its length of 100 tenths of a millimetre is one
    // centimetre, which the stretching tests start from.
    OneBandReport()
    {
        band = new TQRBand(&report, rbTitle);
        band->SetLength(100);
    }
    TQuickRep report;
    TQRBand* band;
};

// Makes numbered paragraphs in RTF. The paragraph mark stands between them and not after the last,
// so a count of 2 gives exactly two lines of plain text and no empty third one. The numbers let a
// test see a lost, repeated or misplaced paragraph.
QString paragraphs(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Párrafo %1 del resumen").arg(i);
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ") +
           lines.join(QStringLiteral("\\par ")) + u'}';
}

TEST(ControlsTest, ANewRichTextIsAHundredPixelsSquareWithItsEditorInside)
{
    OneBandReport r;
    auto* rich = new TJxQRCustomRichText(r.band);
    EXPECT_EQ(rich->Width(), 100);
    EXPECT_EQ(rich->Height(), 100);
    EXPECT_EQ(rich->RichEdit->BoundsRect(), QRect(1, 1, 98, 98));
    EXPECT_EQ(rich->RichEdit->parent(), rich);
    EXPECT_FALSE(rich->AutoStretch());
    EXPECT_TRUE(rich->PrintFinished());
    // The editor keeps one pixel free on each side and follows the control when it is resized: 300
    // by 50 leaves 298 by 48 inside.
    rich->SetBounds(10, 20, 300, 50);
    EXPECT_EQ(rich->RichEdit->BoundsRect(), QRect(1, 1, 298, 48));
    rich->SetAlignment(taCenter);
    EXPECT_EQ(rich->RichEdit->Alignment(), taCenter);
    EXPECT_STREQ(rich->metaObject()->className(), "TJxQRCustomRichText");
    // The writers place pictures of the engine's rich texts without the control's frame.
    EXPECT_NE(qobject_cast<TQRCustomRichText*>(rich), nullptr);
}

TEST(ControlsTest, TheFilterBaseKnowsThePictureControlsByClass)
{
    OneBandReport r;
    auto* image = new TJxQRImage(r.band);
    auto* dbImage = new TJxQRDBImage(r.band);
    // Compared by class name, with both the new class and the engine's class expected to match, so
    // code that asks for either name finds these controls.
    EXPECT_TRUE(image->inherits("TJxQRImage"));
    EXPECT_TRUE(image->inherits("TQRImage"));
    EXPECT_TRUE(dbImage->inherits("TJxQRDBImage"));
    EXPECT_TRUE(dbImage->inherits("TQRDBImage"));
}

TEST(ControlsTest, OutsideADocumentExportTheControlsPrintAsTheEnginesOwn)
{
    QImage green(30, 20, QImage::Format_RGB32);
    green.fill(Qt::green);
    // Prints the same report with either the filter-aware picture or the engine's own and returns
    // the rectangles on its first page. They are copied into the list because the report, and its
    // pages with it, ends with the lambda.
    const auto pageOf = [&](bool filterAware) {
        OneBandReport r;
        TQRImage* image = filterAware ? new TJxQRImage(r.band) : new TQRImage(r.band);
        image->Picture().SetImage(green);
        image->SetSize(100, 10, 300, 80);
        r.report.Prepare();
        const qr::PagePicture& page = r.report.QRPrinter()->Page(1);
        QList<QRectF> boxes;
        for (const qr::PageItem& item : page.Items())
            boxes << item.rect;
        return boxes;
    };
    EXPECT_EQ(pageOf(true), pageOf(false));

    // The rich text draws its paragraphs into the pages, continued over the page break.
    {
        OneBandReport rich;
        auto* text = new TJxQRCustomRichText(rich.band);
        // At about 42 tenths of a millimetre each, 120 paragraphs need some 5040, more than one
        // page holds. The texts of both pages are joined and counted: fewer than 120 would mean a
        // paragraph lost at the break, more would mean one printed twice.
        text->SetLines(paragraphs(120));
        text->SetAutoStretch(true);
        text->SetSize(0, 0, 1000, 100);
        rich.report.Prepare();
        const TQRPrinter& pages = *rich.report.QRPrinter();
        ASSERT_EQ(pages.PageCount(), 2);
        QStringList drawn;
        for (int p = 1; p <= pages.PageCount(); ++p)
            for (const qr::PageItem& item : pages.Page(p).Items())
                if (item.kind == qr::ItemKind::Text) drawn << item.text;
        EXPECT_EQ(drawn.join(u' ').count(QStringLiteral("Párrafo")), 120);
        EXPECT_TRUE(drawn.join(u' ').contains(QStringLiteral("Párrafo 120 del resumen")));
    }

    // A picture filter exports the page, not the controls: nothing is handed over, no failure.
    OneBandReport r;
    auto* image = new TJxQRImage(r.band);
    image->Picture().SetImage(green);
    QTemporaryDir dir;
    // The picture filter puts the page number into the name, so page.jpg is written as
    // page0001.jpg.
    TJxQRJPEGFilter filter(dir.filePath(QStringLiteral("page.jpg")));
    r.report.ExportToFilter(&filter);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("page0001.jpg"))));
}

TEST(ControlsTest, PicturesAndRichTextAreHandedToADocumentFilter)
{
    OneBandReport r;
    auto* image = new TJxQRImage(r.band);
    image->setObjectName(QStringLiteral("Logo"));
    QImage green(30, 20, QImage::Format_RGB32);
    green.fill(Qt::green);
    image->Picture().SetImage(green);
    image->SetSize(0, 0, 300, 80);
    auto* rich = new TJxQRCustomRichText(r.band);
    rich->SetLines(paragraphs(2));
    rich->SetSize(400, 0, 1000, 100);
    // A disabled picture in the same band. It must be missing from the filter's list, which is
    // therefore expected to hold just the logo.
    auto* disabled = new TJxQRImage(r.band);
    disabled->setObjectName(QStringLiteral("Disabled"));
    disabled->SetEnabled(false);
    ProbeFilter filter(QStringLiteral("probe.doc"));
    r.report.ExportToFilter(&filter);
    EXPECT_EQ(filter.images, QStringList({QStringLiteral("Logo")}));
    ASSERT_EQ(filter.parts.size(), 1);
    const ProbeFilter::RichPart& part = filter.parts[0];
    EXPECT_EQ(part.text, QStringLiteral("Párrafo 1 del resumen\nPárrafo 2 del resumen"));
    EXPECT_FALSE(part.byFlag);
    EXPECT_EQ(part.x, 100 + 400) << "the paper's left margin and the control's left";
    EXPECT_EQ(part.y, 100) << "the top margin";
    // Converts tenths of a millimetre to pixels at 96 per inch: 1000 × 96 / 254 is 377.95 and
    // gives 378, and 100 gives 38.
    EXPECT_EQ(part.graphic, QSize(qRound(1000 * 96 / 254.0), qRound(100 * 96 / 254.0)));
}

TEST(ControlsTest, AStretchingRichTextGrowsItsBandAndGoesOnWithTheNextPage)
{
    // An expansion of zero or more is compared exactly; −1 means that the band must have grown by
    // some multiple of 10. With about 42 per paragraph, two need 84 and fit in the 100, six need
    // about 252 and make the band grow, and 150 need about 6300 and run over three pages.
    struct Case {
        const char* what;
        int paragraphs;
        bool autoStretch;
        int parts;        // handed over, one per page
        double expansion; // of the band on the first page, tenths of a millimetre
    };
    // A paragraph is about 16 pixels (42 tenths of a millimetre) high; the control is 100 high.
    const Case cases[] = {
        {"fits", 2, true, 1, 0},
        {"grows", 6, true, 1, -1},
        {"over three pages", 150, true, 3, -1},
        {"no stretch: what fits", 150, false, 1, 0},
        {"empty", 0, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneBandReport r;
        auto* rich = new TJxQRCustomRichText(r.band);
        rich->SetLines(c.paragraphs ? paragraphs(c.paragraphs) : QString());
        rich->SetAutoStretch(c.autoStretch);
        rich->SetSize(0, 0, 1000, 100);
        ProbeFilter filter(QStringLiteral("probe.doc"));
        r.report.ExportToFilter(&filter);
        ASSERT_EQ(filter.parts.size(), c.parts);
        QStringList texts;
        // There is one part per page, in page order, and every part after the first must be marked
        // as a continuation. Empty parts are left out of the texts so that they add no blank line.
        for (int i = 0; i < filter.parts.size(); ++i) {
            EXPECT_EQ(filter.parts[i].page, i + 1);
            EXPECT_EQ(filter.parts[i].byFlag, i > 0) << "a continuation from an earlier page";
            if (!filter.parts[i].text.isEmpty()) texts << filter.parts[i].text;
        }
        // The parts are joined by line ends and split again, which gives one entry per paragraph
        // over all pages. Splitting an empty text still gives one empty entry, hence the expected
        // minimum of 1 for the case without paragraphs.
        const QStringList all = texts.join(u'\n').split(u'\n');
        if (c.autoStretch) {
            EXPECT_EQ(all.size(), std::max(1, c.paragraphs)) << "every paragraph once";
            if (c.paragraphs) {
                EXPECT_EQ(all.last(), QStringLiteral("Párrafo %1 del resumen").arg(c.paragraphs));
            }
        } else {
            // Without stretching, the control keeps its height and what does not fit is dropped:
            // there is one part, and it has fewer than the 150 paragraphs.
            EXPECT_LT(all.size(), c.paragraphs);
        }
        // Checked after the export, whatever the case: neither text continued over pages nor text
        // cut off for lack of room may leave the control waiting for another page.
        EXPECT_TRUE(rich->PrintFinished());
        const double expansion = filter.parts[0].expansion;
        if (c.expansion >= 0) {
            EXPECT_EQ(expansion, c.expansion);
        } else {
            EXPECT_GT(expansion, 0);
            EXPECT_EQ(std::fmod(expansion, 10), 0) << "steps of 10";
        }
        // For the case that grows on a single page. The limit of 300 lies a little above what six
        // paragraphs need, so a band stretched to the page's end would fail. The picture must have
        // grown with the band: an expansion of 160, for example, gives 260 × 96 / 254, or 98
        // pixels.
        if (c.parts == 1 && c.expansion < 0) {
            // Grown until the text fits, not to the page's end.
            EXPECT_LT(expansion, 6 * 50);
            EXPECT_EQ(filter.parts[0].graphic.height(), qRound((100 + expansion) * 96 / 254.0));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A report over the demo database, saved as PDF.

QByteArray pngBytes(QColor colour, QSize size)
{
    // Gives the bytes of a PNG file of one colour, ready to be put into a query as a picture
    // field.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// The images pdfimages lists: their widths and heights.
QList<QSize> pdfImages(const QString& file)
{
    // Reads the table that pdfimages prints. A row such as "1 0 image 151 57" gives 151 by 57; the
    // headings do not match, and neither do rows of another type, such as soft masks, so a picture
    // with a mask is not counted twice.
    const QString list = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    QList<QSize> sizes;
    const QRegularExpression row(QStringLiteral("^\\s*\\d+\\s+\\d+\\s+image\\s+(\\d+)\\s+(\\d+)\\s"),
                                 QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(list); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sizes << QSize(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return sizes;
}

// The texts a reader finds in a saved file, one per line or cell.
QString textOfTextFile(const QString& file)
{
    return QString::fromLatin1(ReadFileBytes(file));
}

QString textOfWorksheet(const QString& file)
{
    // Prints each cell of the first sheet on its own line. Two words can thus be found side by
    // side only if they share a cell.
    return RunTool(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import sys, xlrd\n"
                                   "sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                   "for r in range(sheet.nrows):\n"
                                   "    for c in range(sheet.ncols):\n"
                                   "        print(sheet.cell_value(r, c))\n"),
                    file});
}

QString textOfPdf(const QString& file)
{
    // The dash sends the text to standard output, so no file is left beside the PDF.
    return RunTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
}

QString textOfPages(const QString& file)
{
    QString text;
    // An HTML export may consist of several pages, so the folder's .htm files are read in the
    // order of their names. The folder has to belong to this one export, as pages of another would
    // be read too.
    const QDir folder = QFileInfo(file).dir();
    for (const QString& page : folder.entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name))
        text += RunTool(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"),
                         QStringLiteral("import sys, html.parser\n"
                                        "class Text(html.parser.HTMLParser):\n"
                                        "    def handle_data(self, data): print(data)\n"
                                        "Text().feed(open(sys.argv[1], encoding='cp1252').read())\n"),
                         folder.filePath(page)});
    // A browser shows a no-break space as a blank.
    return text.replace(QChar(0xA0), u' ');
}

// What LibreOffice reads of an RTF file, as plain text; empty when it is not installed.
QString textOfRtf(const QString& file)
{
    // An empty result has two causes that must not be confused: without LibreOffice it is returned
    // quietly and the caller passes over the case, while a failed conversion is already recorded
    // as a failure below.
    if (OfficeProgram().isEmpty()) return QString();
    QString error;
    const QString text = ConvertWithOffice(file, QStringLiteral("txt:Text"),
                                           QFileInfo(file).path() + QStringLiteral("/txt"), &error);
    EXPECT_FALSE(text.isEmpty()) << error.toStdString();
    return QString::fromUtf8(ReadFileBytes(text));
}

// A rich text in two formats keeps the blank between them in every document it is saved to.
TEST(ControlsTest, TheBlankBetweenTwoFormatsOfARichTextReachesEveryDocument)
{
    ExportSettingsScope settings;
    // Set to plain text for the PDF and the HTML because a rich text saved as a picture has no
    // words that pdftotext or the HTML parser could find.
    GlobalExportSettings->PDF().SetRichTextEncodingType(rtPlainText);
    GlobalExportSettings->HTML().SetRichTextEncodingType(rtPlainText);
    OneBandReport r;
    r.band->SetLength(200);
    auto* rich = new TJxQRCustomRichText(r.band);
    // The blank stands between the italic group and the red one and belongs to neither, so a
    // writer that outputs the formatted pieces one by one can easily lose it.
    rich->SetLines(
        QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                       "\\f0\\fs24 {\\i cursiva} {\\cf1 rojo}\\par}"));
    rich->SetSize(0, 0, 1500, 150);
    // One row per format: its filter, the extension and the function that reads the saved file
    // back. The lambdas capture nothing, so they convert to plain function pointers, and a new
    // format needs just a row and a reader.
    const struct {
        const char* format;
        const TQRExportFilterClass* (*filterClass)();
        const char* extension;
        QString (*read)(const QString& file);
    } cases[] = {
        {"text", [] { return FilterClass<TJxQRTextFilter>(); }, "txt", textOfTextFile},
        {"spreadsheet", [] { return FilterClass<TJxQRExcelFilter>(); }, "xls", textOfWorksheet},
        {"PDF", [] { return FilterClass<TJxQRPDFFilter>(); }, "pdf", textOfPdf},
        {"HTML", [] { return FilterClass<TJxQRHTMLFilter>(); }, "htm", textOfPages},
        {"RTF", [] { return FilterClass<TJxQRRTFFilter>(); }, "rtf", textOfRtf},
    };
    // The same report is saved again for each format, each time into a new folder. That keeps the
    // files apart, which the HTML reader depends on because it takes all the pages it finds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rico.") + QString::fromLatin1(c.extension));
        TQRPreviewForm form(r.report);
        form.SaveTo(c.filterClass(), file);
        const QString text = c.read(file);
        if (text.isEmpty() && std::string(c.format) == "RTF") continue; // no LibreOffice here
        EXPECT_TRUE(text.contains(QStringLiteral("cursiva rojo"))) << text.toStdString();
    }
}

class ControlsReportTest : public DemoDatabaseTest
{
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        // A fatal failure in the base class's SetUp returns to this function without stopping it,
        // so it has to be checked before the query is made.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(dir.isValid());
        // Each employee's photo: a small picture kept in a bytea column of the result.
        query = Query(QStringLiteral("select e.cod_empl, e.nom_empl, decode('%1', 'hex') as foto "
                                     "from bi_emple e where e.cod_empr = 1 order by e.cod_empl limit 3")
                          .arg(QString::fromLatin1(pngBytes(Qt::blue, QSize(24, 32)).toHex())));
        // The report runs over the query's three rows, so the detail band is printed three times,
        // while the title with the logo and the summary with the rich text come once. The picture
        // is the same in each row, as it is written into the query's text.
        report.SetDataSet(query.get());
        auto* title = new TQRBand(&report, rbTitle);
        title->SetLength(200);
        auto* logo = new TJxQRImage(title);
        QImage green(60, 30, QImage::Format_RGB32);
        green.fill(Qt::green);
        logo->Picture().SetImage(green);
        logo->SetSize(0, 0, 400, 150);
        auto* detail = new TQRBand(&report, rbDetail);
        detail->SetLength(120);
        auto* name = new TQRDBText(detail);
        name->SetDataSet(query.get());
        name->SetDataField(QStringLiteral("nom_empl"));
        name->SetSize(0, 0, 800, 50);
        auto* photo = new TJxQRDBImage(detail);
        photo->SetDataSet(query.get());
        photo->SetDataField(QStringLiteral("foto"));
        photo->SetSize(1000, 0, 100, 100);
        auto* summary = new TQRBand(&report, rbSummary);
        summary->SetLength(200);
        auto* rich = new TJxQRCustomRichText(summary);
        // The accented letters are written as RTF escapes, f3 for ó and ed for í, so the PDF must
        // show them decoded. The bold word is followed by plain text, and the searched words run
        // across that change of format.
        rich->SetLines(QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
                                      "{\\b Resumen} de la n\\'f3mina\\par Segunda l\\'ednea}"));
        rich->SetSize(0, 0, 1500, 150);
    }

    // The name is given without its extension and the saved file is expected to have it, so the
    // returned path adds ".pdf".
    QString savePdf(const QString& name)
    {
        TQRPreviewForm form(report);
        form.SaveTo(FilterClass<TJxQRPDFFilter>(), dir.filePath(name));
        return dir.filePath(name + QStringLiteral(".pdf"));
    }

    // Members are destroyed in reverse order: the report goes first, while the query it reads from
    // still exists, and the folder goes last.
    QTemporaryDir dir;
    ExportSettingsScope settings;
    std::unique_ptr<db::TQuery> query;
    TQuickRep report;
};

TEST_F(ControlsReportTest, PicturesAndRichTextReachThePdf)
{
    // Both savings below happen between this call and DonePrint, with just the encoding of the
    // rich text changed from one to the other.
    ASSERT_TRUE(report.PreparePrint());
    GlobalExportSettings->PDF().SetRichTextEncodingType(rtPlainText);
    const QString pdf = savePdf(QStringLiteral("fotos"));
    CopyForALook(pdf, QStringLiteral("controls-demo.pdf"));
    EXPECT_EQ(QpdfProblems(pdf), QString());
    const QList<QSize> images = pdfImages(pdf);
    // The logo at the control's size in pixels (its Stretch is off), each photo stretched over its
    // control's pixels.
    ASSERT_EQ(images.size(), 4)
        << RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).toStdString();
    // The logo's control of 400 by 150 tenths of a millimetre gives 151 by 57 pixels, though its
    // picture is 60 by 30. The photos, 24 by 32 at their source, come out as 38 by 38, the size of
    // their square control.
    EXPECT_EQ(images[0], QSize(qRound(400 * 96 / 254.0), qRound(150 * 96 / 254.0)));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(images[i], QSize(qRound(100 * 96 / 254.0), qRound(100 * 96 / 254.0)));
    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Resumen de la nómina"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Segunda línea")));
    // Printing has moved the query through its rows, so it is put back on the first one before its
    // name is looked for in the text.
    query->First();
    EXPECT_TRUE(text.contains(query->FieldByName(QStringLiteral("nom_empl"))->AsString()));

    // As a picture (the writer's default), the rich text is one more image and no text.
    GlobalExportSettings->PDF().SetRichTextEncodingType(rtImage);
    const QString asImage = savePdf(QStringLiteral("fotos-imagen"));
    EXPECT_EQ(QpdfProblems(asImage), QString());
    // The logo and three photos make four, and the rich text as a picture is the fifth. Its words
    // must then be missing from the extracted text, which proves that it was not written in both
    // forms.
    EXPECT_EQ(pdfImages(asImage).size(), 5);
    EXPECT_FALSE(RunTool(QStringLiteral("pdftotext"), {asImage, QStringLiteral("-")})
                     .contains(QStringLiteral("Segunda")));
    report.DonePrint();
}

} // namespace
