// A small report saved as PDF, HTML, RTF and text and opened by the programs a user opens them with
// (poppler, Chromium headless, LibreOffice): the texts of a coloured band over its colour, a text
// cut at its control as the preview cuts it, the shapes of the report, every value of a row whole in
// the text file, the title with "€" in the PDF's information, and one word to the user for the texts
// whose characters the file cannot hold; and a text's own background colour beneath its text and a
// shape's pen and brush, as the preview page draws them.

#include "FilterTest.h"
#include "PdfWords.h"
#include "platform/vcl/Ansi.h"
#include "RunTool.h"
#include "support/Office.h"

#include "filters/JxQrCtrls.h"
#include "filters/JxQrHtml.h"
#include "filters/JxQrPdf.h"
#include "filters/JxQrRtf.h"
#include "filters/JxQrText.h"
#include "platform/db/MemoryDataSet.h"
#include "platform/report/PagePicture.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace
{

// Tenths of a millimetre on the paper.
struct Box {
    // The same type holds boxes measured from the band's corner and boxes measured from the
    // paper's. Nothing in it tells them apart, so a band's box goes through OnPaper before it is
    // compared with a picture or a word of the PDF.
    double left, top, width, height;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

const Box TitleBand{100, 100, 1900, 200}; // the title band on the paper (margins of 100)
// In the band the box ends at 50 + 300 = 350 and its neighbour starts at 400, which leaves 50
// units where a text that is not cut would show.
const Box LongBox{50, 20, 300, 60};       // the long label, in its band
const Box NeighbourBox{400, 20, 300, 60};
const Box LineBox{0, 150, 1900, 40}; // a horizontal line across the band's foot
const Box RectangleBox{1500, 10, 350, 120};
const Box CircleBox{1150, 10, 120, 120};

// Too long for its box at 12 points bold: the PDF test expects the first word to show, and the PDF
// and RTF tests expect the last, "empleado", to be gone.
const QString LongText = QStringLiteral("Identificación tributaria completa del empleado");

// Each kind of part has its own colour, at least 127 away from the others in some channel, so a
// pixel that near() takes for one is never taken for another as well.
const TColor BandColor = clYellow;
const TColor LongColor = clRed;
const TColor LabelColor = clBlue;
const TColor LineColor = clLime;
const TColor RectangleColor = clFuchsia;
const TColor CircleColor = clPurple;

class LikeThePreviewTest : public FilterTest
{
protected:
    void SetUp() override
    {
        // What a save has to say to the user is gathered here, so the tests can count the
        // messages; an empty list means the writer reported no lost character.
        GlobalExportSettings->OnErrorMessage = [this](TJxQRExportFilter*, const QString& message) {
            messages << message;
        };
        rows.SetName(QStringLiteral("Contratos"));
        rows.AddFieldDef(QStringLiteral("desde"), db::TFieldType::ftString, 10);
        rows.AddFieldDef(QStringLiteral("hasta"), db::TFieldType::ftString, 10);
        rows.AddFieldDef(QStringLiteral("monto"), db::TFieldType::ftString, 12);
        // The fields are defined before the data set is created, and the records that follow give
        // their values in the order of those definitions.
        rows.CreateDataSet();
        for (const Row& row : Rows)
            rows.AppendRecord({QString::fromLatin1(row.from), QString::fromLatin1(row.to),
                               QString::fromLatin1(row.amount)});
        rows.First();
        report.SetDataSet(&rows);
        report.SetReportTitle(QStringLiteral("Contratos vigentes"));
        BuildTitleBand();
        BuildDetailBand();
    }

    void BuildTitleBand()
    {
        auto* band = new TQRBand(&report, rbTitle);
        band->SetLength(TitleBand.height);
        band->SetColor(BandColor);
        band->Frame().SetAll(true);
        // The box is measured from the band's corner. Without word wrap the long caption stays on
        // one line and has to be cut at the right edge instead of folding, and transparency leaves
        // the band's yellow visible between the letters.
        const auto label = [&](const Box& box, const QString& caption, TColor color) {
            auto* control = new TQRLabel(band);
            control->SetCaption(caption);
            control->SetWordWrap(false);
            control->SetTransparent(true);
            control->Font() = TFont(QStringLiteral("Arial"), 12, fsBold, color);
            control->SetSize(box.left, box.top, box.width, box.height);
        };
        label(LongBox, LongText, LongColor);
        label(NeighbourBox, QStringLiteral("Vigentes"), LabelColor);
        // Both "ñ" and "€" exist in Windows-1252, as the bytes F1 and 80, which the HTML test
        // looks for in the page.
        label(Box{800, 20, 600, 60}, QStringLiteral("Año €"), LabelColor);
        auto* line = new TQRShape(band);
        line->SetShape(qrsHorLine);
        line->Pen() = TPen{LineColor, 3, psSolid};
        line->SetSize(LineBox.left, LineBox.top, LineBox.width, LineBox.height);
        auto* rectangle = new TQRShape(band);
        rectangle->SetShape(qrsRectangle);
        // A clear brush leaves the band's yellow inside, so the outline alone gives pixels of the
        // rectangle's colour.
        rectangle->Brush() = TBrush{clWhite, bsClear};
        rectangle->Pen() = TPen{RectangleColor, 3, psSolid};
        rectangle->SetSize(RectangleBox.left, RectangleBox.top, RectangleBox.width, RectangleBox.height);
        auto* circle = new TQRShape(band);
        circle->SetShape(qrsCircle);
        circle->Brush() = TBrush{CircleColor, bsSolid};
        circle->Pen() = TPen{CircleColor, 1, psSolid};
        circle->SetSize(CircleBox.left, CircleBox.top, CircleBox.width, CircleBox.height);
        // A picture control last in the band: the band's box went out when it printed, after the
        // band's texts.
        auto* picture = new TJxQRImage(band);
        // No check counts cyan, so the picture cannot add to the pixels of another part.
        QImage dot(20, 20, QImage::Format_RGB32);
        dot.fill(Qt::cyan);
        picture->Picture().SetImage(dot);
        picture->SetSize(1400, 20, 60, 60);
    }

    // Three values whose controls stand closer together than the text writer's columns are wide.
    void BuildDetailBand()
    {
        auto* detail = new TQRBand(&report, rbDetail);
        detail->SetLength(60);
        // The controls start at 0, 210 and 420 and are 200 wide, so just one millimetre separates
        // a value from the next.
        double left = 0;
        for (const char* field : {"desde", "hasta", "monto"}) {
            auto* text = new TQRDBText(detail);
            text->SetDataSet(&rows);
            text->SetDataField(QString::fromLatin1(field));
            text->SetSize(left, 0, 200, 50);
            left += 210;
        }
        // It prints once for each of the three rows. "Ł" is not in Windows-1252 while "ñ" is,
        // hence the count of 3 texts in the messages of the PDF and text writers.
        auto* name = new TQRLabel(detail);
        name->SetCaption(QStringLiteral("Łukasz Muñoz"));
        name->SetSize(700, 0, 500, 50);
    }

    // The report saved by the writer as the file name (the preview's save); the file written.
    QString Save(const TQRExportFilterClass* filterClass, const QString& name)
    {
        // The path returned is the one asked for. The HTML writer puts its page in a numbered file
        // instead: "contratos.htm" gives "contratos0001.htm", which the HTML tests open by that
        // name.
        TQRPreviewForm form(report);
        form.SaveTo(filterClass, Path(name));
        return Path(name);
    }

    struct Row {
        const char* from;
        const char* to;
        const char* amount;
    };
    // The values fit their fields whole: the dates fill the 10 characters exactly and the longest
    // amount has 11 of 12. The start dates differ, so each finds its own line in the text file.
    static constexpr Row Rows[] = {{"28/07/2022", "24/01/2023", "7167979.41"},
                                   {"01/02/2021", "31/12/2024", "120500.00"},
                                   {"15/03/2020", "14/03/2025", "98000000.75"}};

    // Declared before the report, so it is destroyed after it: the report holds the address of
    // this data set.
    db::TMemoryDataSet rows;
    TQuickRep report;
    QStringList messages;
};

// ---------------------------------------------------------------------------------------------
// Pictures of the saved files

// A picture and the size of one tenth of a millimetre in its pixels.
struct Picture {
    QImage image;
    double scale = 0;
    // A file that is absent or unreadable gives a null image, and converting its format keeps it
    // null, so a failed tool shows up here.
    bool loaded() const { return !image.isNull(); }
};

// The first page of a PDF file at 144 per inch: two pixels a point, so that thin lines keep their
// colour.
Picture PdfPicture(const QString& pdf, const QString& folder)
{
    const QString base = folder + QStringLiteral("/page");
    // With -singlefile pdftoppm adds ".png" and no page number to the base name. A later call in
    // the same folder writes over the file, which does no harm to a picture already read into
    // memory.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
    // An inch is 254 tenths of a millimetre, so one unit is 144 / 254 = 0.567 pixels.
    return Picture{QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32), 144 / 254.0};
}

QString Chromium()
{
    // The result is empty when the program is not on the path; callers test for that before they
    // ask for a picture.
    return QStandardPaths::findExecutable(QStringLiteral("chromium-headless-shell"));
}

// The page in Chromium headless, one pixel a pixel of the writer (96 per inch).
Picture HtmlPicture(const QString& html, const QString& folder)
{
    const QString png = folder + QStringLiteral("/screen.png");
    RunTool(Chromium(), {QStringLiteral("--no-sandbox"), QStringLiteral("--hide-scrollbars"),
                         QStringLiteral("--window-size=900,1200"), QStringLiteral("--screenshot=") + png,
                         QStringLiteral("file://") + html});
    return Picture{QImage(png).convertToFormat(QImage::Format_RGB32), TQRPrinter::Factor};
}

bool near(QRgb pixel, TColor color)
{
    // Smoothed edges and rounding shift colours a little, so each channel may differ by up to 59.
    // For yellow, a red of 196 still counts and 195 does not.
    const QColor c = ToQColor(color);
    return std::abs(qRed(pixel) - c.red()) < 60 && std::abs(qGreen(pixel) - c.green()) < 60 &&
           std::abs(qBlue(pixel) - c.blue()) < 60;
}

// How many pixels of a colour lie inside a box of the paper (tenths of a millimetre).
int PixelsOf(const Picture& picture, TColor color, const Box& box)
{
    int count = 0;
    // Low edges round up and high edges round down, so a pixel partly outside the box is left out.
    // At 144 per inch a box from 500 to 800 covers columns 284 to 452. Clamping to the image makes
    // a box beyond it count 0.
    const int x0 = std::max(0, int(std::ceil(box.left * picture.scale)));
    const int x1 = std::min(picture.image.width(), int(std::floor(box.right() * picture.scale)));
    const int y0 = std::max(0, int(std::ceil(box.top * picture.scale)));
    const int y1 = std::min(picture.image.height(), int(std::floor(box.bottom() * picture.scale)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (near(picture.image.pixel(x, y), color)) ++count;
    return count;
}

Box OnPaper(const Box& inBand)
{
    // Only the corner moves: the long label's box {50, 20, 300, 60} becomes {150, 120, 300, 60}.
    return Box{TitleBand.left + inBand.left, TitleBand.top + inBand.top, inBand.width, inBand.height};
}

// What a picture of a saved page must show: the band's colour with its labels over it, the long
// label cut at its box, the line and the rectangle.
void ExpectThePreviewsLook(const Picture& picture, const char* what)
{
    // A fatal failure leaves this function but not the test that called it, which goes on with its
    // own checks.
    ASSERT_TRUE(picture.loaded()) << what;
    // The limits are far below what a good picture holds, to allow for each program's way of
    // drawing: at 144 per inch the band covers about 122,000 pixels.
    EXPECT_GT(PixelsOf(picture, BandColor, TitleBand), 1000) << what << ": the band's colour";
    EXPECT_GT(PixelsOf(picture, LabelColor, OnPaper(NeighbourBox)), 20)
        << what << ": a label over the colour";
    EXPECT_GT(PixelsOf(picture, LongColor, OnPaper(LongBox)), 20) << what << ": the long label in its box";
    // On the paper this runs from 465 to 500, where the neighbour starts. The first 15 units after
    // the label's box are left out so that a smoothed last letter is not taken for text past the
    // edge.
    const Box gap{OnPaper(LongBox).right() + 15, OnPaper(LongBox).top,
                  NeighbourBox.left - LongBox.right() - 15, LongBox.height};
    EXPECT_EQ(PixelsOf(picture, LongColor, gap), 0) << what << ": the long label past its box";
    const Box line = OnPaper(Box{LineBox.left + 100, LineBox.top, 1000, LineBox.height});
    EXPECT_GT(PixelsOf(picture, LineColor, line), 50) << what << ": the line";
    // Its outline along the box's edges, on either side of them.
    const Box rectangle = OnPaper(Box{RectangleBox.left - 10, RectangleBox.top - 10, RectangleBox.width + 20,
                                      RectangleBox.height + 20});
    EXPECT_GT(PixelsOf(picture, RectangleColor, rectangle), 50) << what << ": the rectangle";
    // The square of 60 around the circle's centre reaches 42 units out at its corners, inside the
    // radius of 60, so a filled circle covers it whole.
    const Box middle{CircleBox.left + 30, CircleBox.top + 30, CircleBox.width - 60, CircleBox.height - 60};
    EXPECT_GT(PixelsOf(picture, CircleColor, OnPaper(middle)), 50) << what << ": the circle";
}

// ---------------------------------------------------------------------------------------------

TEST_F(LikeThePreviewTest, PdfShowsTheBandsTextsTheCutTextTheShapesAndTheTitle)
{
    // The settings are made before the save that uses them. The "Ł" of the title must come
    // through, and it does not count among the lost texts: the message below still says 3.
    GlobalExportSettings->PDF().SetTitle(QStringLiteral("Contratos € ñ Ł"));
    GlobalExportSettings->PDF().SetAuthor(QStringLiteral("Peña"));
    const QString pdf = Save(FilterClass<TJxQRPDFFilter>(), QStringLiteral("contratos.pdf"));
    CopyForALook(pdf, QStringLiteral("like-the-preview.pdf"));

    // It starts at a value that is not success, so a 0 has to come from the run.
    int exitCode = -1;
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf}, &exitCode);
    EXPECT_EQ(exitCode, 0) << info.toStdString();
    // pdfinfo pads its labels with spaces, hence the loose gap; the line end in the pattern makes
    // sure nothing follows the title.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Contratos € ñ Ł\\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Peña\\n"))))
        << info.toStdString();
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &exitCode)
                  .contains(QStringLiteral("No syntax or stream encoding errors")),
              true);

    // No word of the cut text reaches the control beside it; what it shows is its beginning.
    const double pointsPerUnit = 72 / 254.0;
    const double neighbourLeft = OnPaper(NeighbourBox).left * pointsPerUnit;
    QString shown;
    for (const Word& word : firstPageWords(pdf)) {
        if (word.text == QLatin1String("Vigentes")) {
            // Half a point, under 2 tenths of a millimetre, allows for rounding in the file and in
            // the tool.
            EXPECT_GE(word.xMin, neighbourLeft - 0.5);
        }
        // Words that begin left of the neighbour and share its height, 34 to 51 points down the
        // page, belong to the long label. The detail rows start below the band, at 85 points, and
        // are not taken.
        if (word.xMin < neighbourLeft && word.yMin < OnPaper(NeighbourBox).bottom() * pointsPerUnit &&
            word.yMax > OnPaper(NeighbourBox).top * pointsPerUnit) {
            EXPECT_LE(word.xMax, OnPaper(LongBox).right() * pointsPerUnit + 0.5) << word.text.toStdString();
            shown += word.text + u' ';
        }
    }
    // With no word found this fails too, so a label that vanished altogether does not pass as one
    // that was cut.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Identificación"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("empleado"))) << shown.toStdString();

    ExpectThePreviewsLook(PdfPicture(pdf, dir.path()), "PDF");
    EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    if (!messages.isEmpty()) {
        // The space before the number keeps "13 textos" from matching.
        EXPECT_TRUE(messages[0].contains(QStringLiteral(" 3 textos "))) << messages[0].toStdString();
    }
}

TEST_F(LikeThePreviewTest, HtmlInABrowserShowsTheBandsTextsTheCutTextAndTheShapes)
{
    if (Chromium().isEmpty()) GTEST_SKIP() << "Chromium headless (chromium-headless-shell) is not installed";
    Save(FilterClass<TJxQRHTMLFilter>(), QStringLiteral("contratos.htm"));
    const QString page = Path(QStringLiteral("contratos0001.htm"));
    CopyForALook(page, QStringLiteral("like-the-preview.htm"));
    const QByteArray bytes = ReadFileBytes(page);
    EXPECT_TRUE(bytes.contains("charset=windows-1252")) << bytes.left(400).toStdString();
    // "Ł" is character 321 in Unicode, so the page can name it by number although its character
    // set lacks it; that is why no message is expected at the end.
    EXPECT_TRUE(bytes.contains("&#321;ukasz")) << "a character the code page lacks is kept";
    // The escape \xF1 ends at the "o", which is not a hexadecimal digit. The space between the
    // words is written as a non-breaking one.
    EXPECT_TRUE(bytes.contains("A\xF1o&nbsp;\x80")) << "the code page's own characters are its bytes";
    const Picture picture = HtmlPicture(page, dir.path());
    // Written before the checks, so the picture is there to look at when one of them fails.
    picture.image.save(QStringLiteral(NUVREL_BINARY_DIR "/like-the-preview-htm.png"));
    ExpectThePreviewsLook(picture, "HTML");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(LikeThePreviewTest, RtfInLibreOfficeShowsTheBandsTextsTheCutTextAndTheShapes)
{
    if (OfficeProgram().isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString rtf = Save(FilterClass<TJxQRRTFFilter>(), QStringLiteral("contratos.rtf"));
    CopyForALook(rtf, QStringLiteral("like-the-preview.rtf"));
    QString error;
    // LibreOffice turns the RTF into a PDF, and what it drew is then measured like the PDF
    // writer's own page.
    const QString pdf = ConvertWithOffice(rtf, QStringLiteral("pdf"), dir.path(), &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Łukasz Muñoz"))) << text.toStdString();
    // The cut has to be in the text itself: pdftotext would also report words that are merely
    // covered or clipped.
    EXPECT_FALSE(text.contains(QStringLiteral("empleado"))) << text.toStdString();
    ExpectThePreviewsLook(PdfPicture(pdf, dir.path()), "RTF");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(LikeThePreviewTest, TheTextFileHoldsEveryValueOfEachRowWhole)
{
    const QString file = Save(FilterClass<TJxQRTextFilter>(), QStringLiteral("contratos.txt"));
    CopyForALook(file, QStringLiteral("like-the-preview.txt"));
    const QStringList lines = vcl::FromAnsi(ReadFileBytes(file)).split(QStringLiteral("\r\n"));
    for (const Row& row : Rows) {
        const QString from = QString::fromLatin1(row.from);
        const auto it =
            std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(from); });
        // The test must stop here when no line holds the date, as the iterator is read below.
        ASSERT_NE(it, lines.end()) << row.from;
        // Runs of padding shrink to one space, so the first three words are the three values. A
        // value cut short, or joined to the next for want of room, makes the comparison fail.
        const QStringList words = it->simplified().split(u' ');
        EXPECT_EQ(words.mid(0, 3),
                  (QStringList{from, QString::fromLatin1(row.to), QString::fromLatin1(row.amount)}))
            << it->toStdString();
        EXPECT_TRUE(it->contains(QStringLiteral("?ukasz Muñoz"))) << it->toStdString();
    }
    // One word after the save: the "Ł" of the three rows, written as "?".
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral(" 3 textos "))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("\"?\""))) << messages[0].toStdString();
}

// ---------------------------------------------------------------------------------------------
// A text's own background and a shape's pen and brush

const Box PaidBox{50, 40, 450, 100};    // a label on yellow, in a white band
const Box PlainBox{650, 40, 450, 100};  // a transparent label beside it
const Box RingBox{1300, 10, 180, 180};  // a dashed green circle filled light blue
const Box PanelBox{1550, 20, 300, 160}; // a rectangle drawn alike
const TColor PaidBackground = clYellow;
const TColor PaidInk = clBlue;
const TColor PlainInk = clRed;
const TColor RingPen = clGreen;
// The lowest byte of a TColor is red, so this is red 128, green 192, blue 240.
const TColor RingBrush = 0xF0C080; // light blue

class BackgroundsLikeThePreviewTest : public FilterTest
{
protected:
    void SetUp() override
    {
        auto* band = new TQRBand(&report, rbTitle);
        band->SetLength(TitleBand.height);
        // On a white band any yellow found can come only from the label's background.
        band->SetColor(clWhite);
        paid = label(*band, PaidBox, QStringLiteral("Pagado"), PaidInk);
        // label() makes every label transparent, so this has to follow it for the background to be
        // drawn.
        paid->SetTransparent(false);
        paid->SetColor(PaidBackground);
        label(*band, PlainBox, QStringLiteral("Pendiente"), PlainInk);
        auto* ring = new TQRShape(band);
        ring->SetShape(qrsCircle);
        ring->Pen() = TPen{RingPen, 3, psDash};
        ring->Brush() = TBrush{RingBrush, bsSolid};
        ring->SetSize(RingBox.left, RingBox.top, RingBox.width, RingBox.height);
        auto* panel = new TQRShape(band);
        panel->SetShape(qrsRectangle);
        // Copied from the circle, so the circle's pen and brush must be set before this point.
        panel->Pen() = ring->Pen();
        panel->Brush() = ring->Brush();
        panel->SetSize(PanelBox.left, PanelBox.top, PanelBox.width, PanelBox.height);
    }

    static TQRLabel* label(TQRBand& band, const Box& box, const QString& caption, TColor ink)
    {
        auto* control = new TQRLabel(&band);
        control->SetCaption(caption);
        // The label keeps the size it is given instead of fitting its text; the check of the
        // background measures against that whole box.
        control->SetAutoSize(false);
        control->SetWordWrap(false);
        control->SetTransparent(true);
        control->Font() = TFont(QStringLiteral("Arial"), 20, fsBold, ink);
        control->SetSize(box.left, box.top, box.width, box.height);
        return control;
    }

    QString Save(const TQRExportFilterClass* filterClass, const QString& name)
    {
        TQRPreviewForm form(report);
        form.SaveTo(filterClass, Path(name));
        return Path(name);
    }

    // The preview's first page at 144 per inch.
    Picture PreviewPicture()
    {
        // A function that returns a value cannot use the ASSERT macros, so a failure is noted and
        // the drawing goes on.
        EXPECT_TRUE(report.PreparePrint());
        const double scale = 144 / 254.0;
        QImage image(int(report.Page().Width() * scale), int(report.Page().Length() * scale),
                     QImage::Format_RGB32);
        // A new QImage holds undefined pixels, and whatever the report leaves undrawn must count
        // as white paper.
        image.fill(Qt::white);
        QPainter painter(&image);
        report.QRPrinter()->Page(1).Replay(painter, scale);
        painter.end();
        image.save(QStringLiteral(NUVREL_BINARY_DIR "/backgrounds-preview.png"));
        return Picture{image, scale};
    }

    TQuickRep report;
    TQRLabel* paid = nullptr;
};

// The share of the circle's outline, looked at every 2 degrees, where the pen's colour shows.
double PenShare(const Picture& picture, const Box& ring, TColor pen)
{
    const Box box = OnPaper(ring);
    const double cx = (box.left + box.width / 2) * picture.scale;
    const double cy = (box.top + box.height / 2) * picture.scale;
    const double radius = box.width / 2 * picture.scale;
    int inked = 0;
    int looked = 0;
    for (int degree = 0; degree < 360; degree += 2) {
        const double a = degree * M_PI / 180;
        bool found = false;
        // The search along each ray runs from 12 units inside the box's edge to 2 outside, since
        // programs place the outline differently. For the circle of radius 90 that is 78 to 92, in
        // steps of half a pixel.
        for (double r = radius - 12 * picture.scale; r <= radius + 2 * picture.scale && !found; r += 0.5) {
            const int x = int(std::lround(cx + r * std::cos(a)));
            const int y = int(std::lround(cy + r * std::sin(a)));
            if (picture.image.rect().contains(x, y) && near(picture.image.pixel(x, y), pen)) found = true;
        }
        inked += found ? 1 : 0;
        ++looked;
    }
    // 180 directions are looked at, so the divisor is never 0. A solid outline gives nearly 1, a
    // missing one 0, and a dashed one lies between.
    return double(inked) / looked;
}

// The share of the rectangle's top edge, looked at every half millimetre, where the pen's
// colour shows.
double TopEdgePenShare(const Picture& picture, const Box& panel, TColor pen)
{
    const Box box = OnPaper(panel);
    int inked = 0;
    int looked = 0;
    // The corners are skipped by 10 units on each side. For the panel, 1650 to 1950 on the paper,
    // that leaves 56 slices from 1660 to 1940, each looked at from 2 units above the edge to 12
    // below it.
    for (double x = box.left + 10; x < box.right() - 10; x += 5, ++looked)
        inked += PixelsOf(picture, pen, Box{x, box.top - 2, 5, 14}) > 0 ? 1 : 0;
    return double(inked) / looked;
}

// LibreOffice draws an RTF drawing object's line solid whatever its style word says.
void ExpectBackgroundsAndShapeLikeThePreview(const Picture& picture, const char* what,
                                             bool dashedBoxesDrawn = true)
{
    ASSERT_TRUE(picture.loaded()) << what;
    const Box paid = OnPaper(PaidBox);
    // The box in pixels: 450 by 100 units at 144 per inch is about 14,460. Six tenths of it must
    // be yellow; the rest is left for the letters and the smoothed rim.
    const double area = paid.width * paid.height * picture.scale * picture.scale;
    EXPECT_GT(PixelsOf(picture, PaidBackground, paid), area * 0.6) << what << ": the label's background";
    EXPECT_GT(PixelsOf(picture, PaidInk, paid), 40) << what << ": the text over its background";
    // Yellow only within the label's box: none just outside it.
    const Box right{paid.right() + 10, paid.top, 60, paid.height};
    const Box below{paid.left, paid.bottom() + 10, paid.width, 30};
    EXPECT_EQ(PixelsOf(picture, PaidBackground, right) + PixelsOf(picture, PaidBackground, below), 0)
        << what << ": the background past the label's box";
    EXPECT_EQ(PixelsOf(picture, PaidBackground, OnPaper(PlainBox)), 0) << what << ": the transparent label";
    EXPECT_GT(PixelsOf(picture, PlainInk, OnPaper(PlainBox)), 40)
        << what << ": the transparent label's text";
    // The square of 80 reaches 57 units from the centre, well inside the radius of 90 and clear of
    // the dashed outline.
    const Box middle{RingBox.left + 50, RingBox.top + 50, RingBox.width - 100, RingBox.height - 100};
    EXPECT_GT(PixelsOf(picture, RingBrush, OnPaper(middle)), 100) << what << ": the circle's brush";
    const double share = PenShare(picture, RingBox, RingPen);
    // The lower limit proves that the pen drew at all, the upper one that it left gaps.
    EXPECT_GT(share, 0.3) << what << ": the circle's pen";
    EXPECT_LT(share, 0.95) << what << ": the circle's pen is dashed";
    const Box inside{PanelBox.left + 30, PanelBox.top + 30, PanelBox.width - 60, PanelBox.height - 60};
    EXPECT_GT(PixelsOf(picture, RingBrush, OnPaper(inside)), 100) << what << ": the rectangle's brush";
    const double edge = TopEdgePenShare(picture, PanelBox, RingPen);
    EXPECT_GT(edge, 0.3) << what << ": the rectangle's pen";
    if (dashedBoxesDrawn) {
        EXPECT_LT(edge, 0.95) << what << ": the rectangle's pen is dashed";
    }
}

TEST_F(BackgroundsLikeThePreviewTest, EachSavedFileShowsWhatThePreviewShows)
{
    struct Case {
        const char* what;
        const TQRExportFilterClass* filterClass;
        const char* file;
    };
    const Case cases[] = {
        {"preview", nullptr, ""},
        {"PDF", FilterClass<TJxQRPDFFilter>(), "fondos.pdf"},
        {"HTML", FilterClass<TJxQRHTMLFilter>(), "fondos.htm"},
        {"RTF", FilterClass<TJxQRRTFFilter>(), "fondos.rtf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.filterClass) {
            ExpectBackgroundsAndShapeLikeThePreview(PreviewPicture(), c.what);
            continue;
        }
        const QString file = Save(c.filterClass, QString::fromLatin1(c.file));
        const QString look = QStringLiteral("backgrounds-") + QString::fromLatin1(c.what).toLower();
        CopyForALook(file, look + u'.' + QFileInfo(file).suffix());
        Picture picture;
        // The cases are told apart by pointer, which relies on FilterClass giving the same one for
        // a type on each call.
        if (c.filterClass == FilterClass<TJxQRPDFFilter>()) {
            picture = PdfPicture(file, dir.path());
        } else if (c.filterClass == FilterClass<TJxQRHTMLFilter>()) {
            // A skip would end the whole test here; a failure followed by continue still lets the
            // RTF be checked.
            if (Chromium().isEmpty()) {
                ADD_FAILURE() << "Chromium headless (chromium-headless-shell) is not installed";
                continue;
            }
            picture = HtmlPicture(Path(QStringLiteral("fondos0001.htm")), dir.path());
        } else {
            if (OfficeProgram().isEmpty()) {
                ADD_FAILURE() << "LibreOffice (soffice) is not installed";
                continue;
            }
            QString error;
            const QString pdf = ConvertWithOffice(file, QStringLiteral("pdf"), dir.path(), &error);
            ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
            picture = PdfPicture(pdf, dir.path());
            // The picture cannot show the dashes for RTF, so the file's own words are read
            // instead. Positions are in twips, 1440 to the inch: the panel's left edge, 1650
            // units, gives 9354 and its top, 120, gives 680.
            EXPECT_TRUE(ReadFileBytes(file).contains(
                "\\dprect\\dpx9354\\dpy680\\dpxsize1702\\dpysize908\\dplinedash"))
                << "the rectangle's dashed pen";
        }
        picture.image.save(QStringLiteral(NUVREL_BINARY_DIR "/") + look + QStringLiteral(".png"));
        ExpectBackgroundsAndShapeLikeThePreview(picture, c.what,
                                                c.filterClass != FilterClass<TJxQRRTFFilter>());
    }
}

// What a file of a text without background looks like now: its bytes, the save's time left out.
QByteArray Untimed(QByteArray bytes)
{
    // The first form is the PDF's creation date, the second the RTF's. Two saves made at different
    // moments would differ there even with the same content.
    static const QRegularExpression times(
        QStringLiteral("/CreationDate \\([^)]*\\)|\\{\\\\creatim[^}]*\\}"));
    return vcl::ToAnsi(vcl::FromAnsi(bytes).remove(times));
}

// A label the preview draws no background for (transparent, or of its band's colour) writes the same
// bytes as one that never had a colour.
TEST_F(BackgroundsLikeThePreviewTest, ALabelWithoutAVisibleBackgroundWritesNothingNew)
{
    const char* files[] = {"fondos.pdf", "fondos0001.htm", "fondos.rtf"};
    const TQRExportFilterClass* classes[] = {FilterClass<TJxQRPDFFilter>(), FilterClass<TJxQRHTMLFilter>(),
                                             FilterClass<TJxQRRTFFilter>()};
    // The HTML writer is given the plain name while the numbered page is read back. Each call
    // saves over the previous file, so the bytes are taken at once.
    const auto save = [&](int i) {
        const QString name = i == 1 ? QStringLiteral("fondos.htm") : QString::fromLatin1(files[i]);
        Save(classes[i], name);
        return Untimed(ReadFileBytes(Path(QString::fromLatin1(files[i]))));
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        // Both properties are set anew in each round, because the round before ends with an opaque
        // yellow label.
        paid->SetTransparent(true);
        paid->SetColor(clWhite);
        const QByteArray plain = save(i);
        paid->SetTransparent(false);
        const QByteArray bandColoured = save(i);
        paid->SetTransparent(true);
        paid->SetColor(PaidBackground);
        const QByteArray transparent = save(i);
        EXPECT_EQ(bandColoured, plain);
        EXPECT_EQ(transparent, plain);
        // The opposite case shows that the comparison can tell a background at all; without it, a
        // writer that ignored the colour would pass.
        paid->SetTransparent(false);
        EXPECT_NE(save(i), plain) << "a visible background is written";
    }
}

} // namespace
