// The document filter base: the text records in the writer's units, the page values kept for the
// writer, the job around the save, the band output behind the band's box, text blocks, shapes and
// pictures, seen through a writer that writes what it is handed as readable lines.

#include "filters/JxQrDocument.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace
{

// A writer whose fragments describe what it was asked to write.
class ProbeWriter : public TJxQRDocumentFilter
{
public:
    using TJxQRDocumentFilter::TJxQRDocumentFilter;

    QString WriteBitmap(QObject* AObject, const QImage* Graphic, const TJxQrExtRect& Rect,
                        bool UniqueImage) override
    {
        const QImage drawn =
            Graphic ? *Graphic : ImageControlToBitmap(*qobject_cast<TQRPrintable*>(AObject), pf24bit);
        return QStringLiteral("bitmap %1x%2 at %3 %4 %5 %6%7")
            .arg(drawn.width())
            .arg(drawn.height())
            .arg(Rect.Left)
            .arg(Rect.Top)
            .arg(Rect.Width)
            .arg(Rect.Height)
            .arg(UniqueImage ? QStringLiteral(" unique") : QString());
    }
    QString WriteShapeBitmap(TQRShape&, const TJxQrExtRect& Rect) override
    {
        return QStringLiteral("shape bitmap at %1 %2 %3 %4")
            .arg(Rect.Left)
            .arg(Rect.Top)
            .arg(Rect.Width)
            .arg(Rect.Height);
    }
    QString WriteFrameBox(const TJxQrExtRect& Rect, TColor Color, const TQRFrame& Frame,
                          bool PaintBackground, bool TextFrame, bool FixedHeight, bool) override
    {
        QString sides;
        if (Frame.DrawTop) sides += u'T';
        if (Frame.DrawRight) sides += u'R';
        if (Frame.DrawBottom) sides += u'B';
        if (Frame.DrawLeft) sides += u'L';
        return QStringLiteral("box %1 %2 %3 %4 sides[%5] width %6 colour %7%8%9%10")
            .arg(Rect.Left)
            .arg(Rect.Top)
            .arg(Rect.Width)
            .arg(Rect.Height)
            .arg(sides)
            .arg(Frame.Width)
            .arg(QString::number(Color, 16))
            .arg(PaintBackground ? QStringLiteral(" painted") : QString())
            .arg(TextFrame ? QStringLiteral(" text") : QString())
            .arg(FixedHeight ? QString() : QStringLiteral(" grown"));
    }
    void BeginDocument() override
    {
        events << QStringLiteral("begin document");
        output.open(QIODevice::WriteOnly);
        OutputStream = &output;
        OptimizeBackground = true;
    }
    void WriteTextItem(const TJxQrTextRec& Rec) override
    {
        records << Rec;
        const QString line = QStringLiteral("text %1 at %2 %3").arg(Rec.Text).arg(Rec.Pos.X).arg(Rec.Pos.Y);
        if (InTextBlock)
            TextLines->append(line);
        else
            WriteItemOutput(line + QStringLiteral("\r\n"));
    }
    void EndDocument() override { events << QStringLiteral("end document"); }
    void ExportTextControl(TQRPrintable& Control, int OfsX, int OfsY, bool ByFlag) override
    {
        countsAtTextControl << TextCount;
        TJxQRDocumentFilter::ExportTextControl(Control, OfsX, OfsY, ByFlag);
    }

    QStringList Written() const
    {
        return QString::fromLatin1(output.data()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    const TJxQrPageMargins& Margins() const { return PageMargins; }
    const TQRFrame* Frame() const { return PageFrame.get(); }
    double Height() const { return PageHeight; }
    double Width() const { return PageWidth; }
    int Count() const { return PageCount; }
    int Texts() const { return TextCount; }
    const QString& Title() const { return ReportTitle; }
    void Abort() { SetAborted(true); }

    QBuffer output;
    QList<TJxQrTextRec> records;
    QStringList events;
    QList<int> countsAtTextControl;
};

class JobEvents
{
public:
    explicit JobEvents(QStringList& log)
        : begin_(GlobalExportSettings->OnBeginJob), end_(GlobalExportSettings->OnEndJob)
    {
        GlobalExportSettings->OnBeginJob = [&log](TJxQRExportFilter*) {
            log << QStringLiteral("OnBeginJob");
        };
        GlobalExportSettings->OnEndJob = [&log](TJxQRExportFilter*) { log << QStringLiteral("OnEndJob"); };
    }
    ~JobEvents()
    {
        GlobalExportSettings->OnBeginJob = begin_;
        GlobalExportSettings->OnEndJob = end_;
    }

private:
    TJxQRNotifyEvent begin_, end_;
};

const TFont Arial(QStringLiteral("Arial"), 10);

TEST(DocumentFilterTest, TextRecordsCarryDevicePixelsAndScreenExtents)
{
    ProbeWriter writer(QStringLiteral("out.doc"));
    writer.Start(2100, 2970, Arial);
    writer.TextOut(100, 100, Arial, clNone, taLeftJustify, QStringLiteral("before any page"));
    writer.NewPage();
    TFont bold(QStringLiteral("Times New Roman"), 12, fsBold | fsUnderline, clRed);
    writer.TextOut(254, 508.4, bold, clYellow, taRightJustify, QStringLiteral("Total"));
    writer.TextOut(10, 10, Arial, clNone, taCenter, QString());
    writer.EndPage();
    writer.TextOut(100, 100, Arial, clNone, taLeftJustify, QStringLiteral("after the page"));
    writer.Finish();

    ASSERT_EQ(writer.records.size(), 2);
    const TJxQrTextRec& total = writer.records[0];
    EXPECT_EQ(total.Pos.X, 96);  // 254 tenths of a millimetre are an inch
    EXPECT_EQ(total.Pos.Y, 192); // 192.15 pixels, rounded to whole device pixels
    const QSize extent = qr::TextExtent(bold, QStringLiteral("Total"));
    EXPECT_EQ(total.Extent.X, extent.width());
    EXPECT_EQ(total.Extent.Y, extent.height());
    EXPECT_EQ(total.Font.Name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(total.Font.Size, 12);
    EXPECT_EQ(total.Font.Style, fsBold | fsUnderline);
    EXPECT_EQ(total.Font.Color, clRed);
    EXPECT_EQ(total.BGColor, clYellow);
    EXPECT_EQ(total.Alignment, taRightJustify);
    EXPECT_EQ(total.Column, 0);
    EXPECT_EQ(total.CellKind, 0);
    // An empty text still makes a record, of no extent.
    EXPECT_EQ(writer.records[1].Extent.X, 0);
    EXPECT_EQ(writer.records[1].Extent.Y, 0);
    EXPECT_EQ(writer.Texts(), 2);
}

TEST(DocumentFilterTest, PageValuesJobEventsAndTheEndOfTheDocument)
{
    TQuickRep report;
    report.Page().SetTopMargin(254);
    report.Page().SetLeftMargin(127);
    report.Page().SetRightMargin(0);
    report.Page().SetBottomMargin(508);
    report.Frame().DrawLeft = true;
    report.Frame().Width = 3;
    TQRPrinter printer(2100, 2970, poPortrait, QStringLiteral("Título"));
    printer.SetKnownPageCount(4);
    {
        ProbeWriter writer(QStringLiteral("a.doc"));
        JobEvents events(writer.events);
        writer.Attach(&report, &printer);
        writer.Start(2100, 2970, Arial);
        EXPECT_EQ(writer.WorkFileName(), QStringLiteral("a.doc"));
        EXPECT_EQ(writer.Count(), 4);
        EXPECT_EQ(writer.Title(), QStringLiteral("Título"));
        EXPECT_EQ(writer.Width(), 794);
        EXPECT_EQ(writer.Height(), 1123);
        EXPECT_EQ(writer.Margins().Left, 48);
        EXPECT_EQ(writer.Margins().Top, 96);
        EXPECT_EQ(writer.Margins().Right, 0);
        EXPECT_EQ(writer.Margins().Bottom, 192);
        ASSERT_NE(writer.Frame(), nullptr);
        EXPECT_TRUE(writer.Frame()->DrawLeft);
        EXPECT_FALSE(writer.Frame()->DrawTop);
        EXPECT_EQ(writer.Frame()->Width, 3);
        EXPECT_NE(writer.Frame(), &report.Frame()); // a copy of its own
        writer.Finish();
        EXPECT_EQ(writer.Frame(), nullptr);
        EXPECT_EQ(writer.events, (QStringList{"OnBeginJob", "begin document", "end document", "OnEndJob"}));
    }

    // Without a report there are no margins and no frame; an aborted output gets no end of document.
    ProbeWriter writer(QStringLiteral("b.doc"));
    JobEvents events(writer.events);
    writer.Start(2100, 2970, Arial);
    EXPECT_EQ(writer.Frame(), nullptr);
    EXPECT_EQ(writer.Margins().Left, 0);
    EXPECT_EQ(writer.Margins().Bottom, 0);
    EXPECT_EQ(writer.Count(), 0);
    writer.Abort();
    writer.NewPage();
    writer.TextOut(100, 100, Arial, clNone, taLeftJustify, QStringLiteral("dropped"));
    writer.EndPage();
    writer.Finish();
    EXPECT_TRUE(writer.records.isEmpty());
    EXPECT_EQ(writer.events, (QStringList{"OnBeginJob", "begin document", "OnEndJob"}));
}

TEST(DocumentFilterTest, ConversionsOfTheBase)
{
    ProbeWriter writer(QString{});
    const struct {
        double value;
        const char* text;
    } numbers[] = {{2.5, "2"}, {3.5, "4"}, {-2.5, "-2"}, {7.49, "7"}};
    for (const auto& n : numbers)
        EXPECT_EQ(writer.FormatNumber(n.value), QString::fromLatin1(n.text));
    EXPECT_EQ(writer.EscapeText(QStringLiteral("a(b)\\")), QStringLiteral("a(b)\\"));
    const TJxQrExtRect r = writer.RectToDevice(MakeExtRect(254, 508, 127, 25.4));
    EXPECT_EQ(r.Left, 96);
    EXPECT_EQ(r.Top, 192);
    EXPECT_EQ(r.Width, 48);
    EXPECT_EQ(r.Height, 10);
    const TJxQrExtPoint p = writer.PointToDevice(QPoint(13, 7));
    EXPECT_EQ(p.X, 13);
    EXPECT_EQ(p.Y, 7);
    const QImage scaled = TJxQRDocumentFilter::ScaleGraphicToDPI(QImage(144, 72, QImage::Format_RGB32), 36);
    EXPECT_EQ(scaled.size(), QSize(72, 36));
    EXPECT_TRUE(TJxQRDocumentFilter::ScaleGraphicToDPI(QImage(), 96).isNull());
}

// Driven by the engine: each band's box goes first, then the boxes of its texts' own colours, and its
// texts and shapes over them in their order;
// a text carries the box the preview cuts it at, a text that sizes itself none; characters outside
// the code page are told of once, after the save.
TEST(DocumentFilterTest, TheEngineHandsOverBandsShapesAndTheBoxesOfTexts)
{
    TQuickRep report;
    auto* band = new TQRBand(&report, rbTitle);
    band->SetColor(clSilver);
    band->SetLength(100);
    auto* label = new TQRLabel(band);
    label->SetCaption(QStringLiteral("abc"));
    label->SetSize(10, 20, 300, 50);
    auto* line = new TQRShape(band);
    line->SetShape(qrsHorLine);
    line->SetSize(0, 80, 500, 10);
    auto* sized = new TQRSysData(band);
    sized->SetText(QStringLiteral("Łódź"));
    sized->SetData(qrsPageNumber);
    sized->SetSize(600, 20, 100, 50);
    auto* plain = new TQRBand(&report, rbSummary);
    plain->SetLength(50);
    QStringList told;
    const TErrorMessageEvent previous = GlobalExportSettings->OnErrorMessage;
    GlobalExportSettings->OnErrorMessage = [&](TJxQRExportFilter*, const QString& message) {
        told << message;
    };
    ProbeWriter writer(QStringLiteral("engine.doc"));
    report.ExportToFilter(&writer);
    GlobalExportSettings->OnErrorMessage = previous;

    EXPECT_EQ(writer.Written(),
              (QStringList{
                  // The band's box first,
                  "box 38 38 718 38 sides[] width 1 colour c0c0c0 painted",
                  // the label's own white, which the preview paints over the silver, right on it,
                  "box 42 45 113 19 sides[] width 1 colour ffffff painted",
                  // then over them what the controls print, in their order:
                  "text abc at 42 45",
                  // the line where the band's controls put it,
                  "box 38 70 189 4 sides[T] width 1 colour ffffff",
                  // a text as the file holds it.
                  "text ?ód?1 at 265 45",
              }));
    ASSERT_EQ(writer.records.size(), 2);
    EXPECT_TRUE(writer.records[0].Clipped);
    EXPECT_EQ(writer.records[0].Clip.Left, 42);
    EXPECT_EQ(writer.records[0].Clip.Top, 45);
    EXPECT_EQ(writer.records[0].Clip.Width, 113);
    EXPECT_EQ(writer.records[0].Clip.Height, 19);
    EXPECT_FALSE(writer.records[1].Clipped);
    EXPECT_EQ(writer.records[0].BGColor, clWhite);
    EXPECT_EQ(writer.records[1].BGColor, clNone) << "a transparent text shows no background";
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral(" 1 texto "))) << told[0].toStdString();
}

// Controls write into the band's buffer; the band's own box goes first once the last control that
// counts is done.
class BandOutputTest : public ::testing::Test
{
protected:
    BandOutputTest() : band(new TQRBand(&report, rbDetail))
    {
        writer.Attach(&report, nullptr);
        writer.Start(2100, 2970, Arial);
        writer.NewPage();
    }
    ~BandOutputTest() override { writer.Finish(); }

    TQuickRep report;
    TQRBand* band;
    ProbeWriter writer{QStringLiteral("band.doc")};
};

TEST_F(BandOutputTest, ShapesBecomeFramesOrPictures)
{
    band->SetColor(clSilver);
    auto* line = new TQRShape(band);
    line->SetShape(qrsHorLine);
    line->SetBounds(10, 20, 40, 10);
    line->Pen().Width = 3;
    line->Pen().Color = clBlue;
    auto* hatched = new TQRShape(band);
    hatched->SetShape(qrsRectangle);
    hatched->Brush().Style = bsCross;
    hatched->SetBounds(0, 0, 30, 30);
    auto* filled = new TQRShape(band);
    filled->SetShape(qrsRectangle);
    filled->Brush() = TBrush{clYellow, bsSolid};
    filled->SetBounds(0, 40, 50, 20);
    filled->Frame().SetAll(true);

    writer.ExportShape(*line, 0, 0, false);
    writer.ExportShape(*hatched, 0, 0, false);
    EXPECT_TRUE(writer.Written().isEmpty()) << "nothing is written before the band's last control";
    writer.ExportShape(*filled, 0, 0, false);
    EXPECT_EQ(writer.Written(),
              (QStringList{
                  // The band first: silver, painted, no sides.
                  "box 0 0 718 40 sides[] width 1 colour c0c0c0 painted",
                  // The horizontal line, 10 pixels high: its top side half its height lower.
                  "box 10 25 40 10 sides[T] width 3 colour ffffff",
                  "shape bitmap at 0 0 30 30",
                  // The solid rectangle: its own frame, then the frame in its pen filled with its brush.
                  "box 0 40 50 20 sides[TRBL] width 1 colour c0c0c0",
                  "box 0 40 50 20 sides[TRBL] width 1 colour ffff painted",
              }));
}

TEST_F(BandOutputTest, PicturesOfControls)
{
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    auto* image = new TQRImage(band);
    image->Picture().SetImage(picture);
    image->SetBounds(5, 6, 30, 12);
    writer.ExportImageControl(*image, 254, 0, false);
    EXPECT_EQ(writer.Written(), (QStringList{"bitmap 30x12 at 101 6 30 12 unique"}));

    const QImage bitmap = writer.ImageControlToBitmap(*image, pf24bit);
    EXPECT_EQ(bitmap.size(), QSize(30, 12));
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB888);
    EXPECT_EQ(bitmap.pixel(19, 9), qRgb(255, 0, 0));
    EXPECT_EQ(bitmap.pixel(20, 10), qRgb(255, 255, 255)); // the band's colour beyond the picture
    image->SetCenter(true);
    const QImage centred = writer.ImageControlToBitmap(*image, pf24bit);
    EXPECT_EQ(centred.pixel(4, 0), qRgb(255, 255, 255));
    EXPECT_EQ(centred.pixel(5, 1), qRgb(255, 0, 0));
    image->SetStretch(true);
    EXPECT_EQ(writer.ImageControlToBitmap(*image, pf24bit).pixel(29, 11), qRgb(255, 0, 0));
}

// A rich text of three lines: three text blocks, each with one text record and one box of the
// control's own height, and the band written after each.
TEST_F(BandOutputTest, RichTextAsPlainLines)
{
    auto* rich = new TQRRichText(band);
    rich->SetSize(100, 50, 1000, 100);
    writer.WriteRichText(*rich, QImage(300, 100, QImage::Format_RGB32),
                         QByteArray("{\\rtf1\\ansi one\\par two\\par three}"), 100, 50, false);
    EXPECT_EQ(writer.countsAtTextControl, (QList<int>{1, 1, 1}));
    ASSERT_EQ(writer.records.size(), 3);
    EXPECT_EQ(writer.records[0].Text, QStringLiteral("one"));
    EXPECT_EQ(writer.records[2].Text, QStringLiteral("three"));
    const QStringList written = writer.Written();
    ASSERT_EQ(written.size(), 6) << written.join(u'\n').toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(written[2 * i].startsWith(QStringLiteral("box 38 "))) << written[2 * i].toStdString();
        EXPECT_TRUE(written[2 * i].contains(QStringLiteral(" 378 38 sides[] ")))
            << written[2 * i].toStdString();
        EXPECT_TRUE(written[2 * i].endsWith(QStringLiteral(" text"))) << written[2 * i].toStdString();
        EXPECT_TRUE(written[2 * i + 1].startsWith(QStringLiteral("text ") + writer.records[i].Text));
    }
}

} // namespace
