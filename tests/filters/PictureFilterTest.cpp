// The picture filters: a three-page report saved through the preview as one picture per page, read
// back by independent readers (PIL, the file command, libUEMF's record checks, LibreOffice when it is
// installed): the names, sizes, depths, pixels, records, the events and the failures.

#include "FilterTest.h"
#include "PdfFile.h"
#include "support/Office.h"

#include "filters/JxQrConsts.h"
#include "filters/JxQrPictures.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Exception.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <uemf.h>
#include <uemf_safe.h>
#include <uwmf.h>

#include <gtest/gtest.h>

#include <optional>

namespace
{

// Pixels at 96 per inch of a point given in tenths of a millimetre.
int px(double units)
{
    // The cast cuts the fraction off: 1200 tenths of a millimetre are 453.5 pixels and give 453,
    // and 200 give 75. Callers use it for points well inside a shape or its box, where one pixel
    // does not matter.
    return int(units * 96 / 254);
}

// What PIL reads of a picture: its format, size, mode, and the pixels asked for (as R,G,B).
// A box (x0, y0, x1, y1) among the points asks for its darkest grey level ("darkest").
QJsonObject pilRead(const QString& file, const QList<QPoint>& points = {}, const QRect& box = QRect())
{
    // The script prints one JSON object. "redbox" is the bounding box of the clearly red pixels
    // (red above 200, green and blue below 60): each channel becomes a 0 or 255 mask, and only
    // where all three are 255 does the merged grey reach 255. Without such a pixel the list is
    // empty. Resolutions are rounded because a BMP stores pixels per metre, where 3780 reads back
    // as 96.012 per inch. Metafiles skip the pixel part, since PIL cannot draw them outside
    // Windows.
    static const char* script = R"(
import json, sys
from PIL import Image
im = Image.open(sys.argv[1])
out = {"format": im.format, "width": im.size[0], "height": im.size[1], "mode": im.mode,
       "progressive": bool(im.info.get("progressive", 0))}
dpi = im.info.get("dpi", ())
out["dpi"] = [round(v) for v in (dpi if isinstance(dpi, tuple) else (dpi, dpi))]
if im.format == "JPEG":
    out["quantization"] = sorted(set(v for t in im.quantization.values() for v in t))
if im.format != "WMF":
    rgb = im.convert("RGB")
    mask = Image.merge("RGB", [c.point(f) for c, f in zip(rgb.split(), (
        lambda v: 255 if v > 200 else 0, lambda v: 255 if v < 60 else 0,
        lambda v: 255 if v < 60 else 0))]).convert("L").point(lambda v: 255 if v == 255 else 0)
    out["redbox"] = list(mask.getbbox() or [])
    for i, arg in enumerate(sys.argv[2:]):
        v = list(map(int, arg.split(",")))
        if len(v) == 2:
            out["p%d" % i] = list(rgb.getpixel((v[0], v[1])))
        else:
            out["darkest"] = min(rgb.convert("L").crop(tuple(v)).getdata())
print(json.dumps(out))
)";
    QStringList args{QStringLiteral("-c"), QString::fromLatin1(script), file};
    // Points go before the box, so the script's argument index equals the index in the list: the
    // first point comes back as "p0", the second as "p1".
    for (const QPoint& p : points)
        args << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    // A default QRect is null and adds no argument, so "darkest" is then absent from the result.
    // The callers build the box from two corner points, so right() and bottom() give back the
    // second corner, which PIL's crop takes as exclusive.
    if (!box.isNull())
        args << QStringLiteral("%1,%2,%3,%4")
                    .arg(box.left())
                    .arg(box.top())
                    .arg(box.right())
                    .arg(box.bottom());
    // If the script fails, for example on a point outside the picture, nothing is printed as JSON;
    // the check below then fails with the output as its message and the caller goes on with an
    // empty object.
    const QString output = RunTool(QStringLiteral("/usr/bin/python3"), args);
    const QJsonDocument json = QJsonDocument::fromJson(output.toUtf8());
    EXPECT_TRUE(json.isObject()) << output.toStdString();
    return json.object();
}

// Mean of the three channels of point number index, as pilRead returned it, in whole numbers: pure
// red (255, 0, 0) gives 85. A point that was not asked for reads as 0.
int pixelGrey(const QJsonObject& read, int index)
{
    const QJsonArray p = read.value(QStringLiteral("p%1").arg(index)).toArray();
    return (p.at(0).toInt() + p.at(1).toInt() + p.at(2).toInt()) / 3;
}

// Little-endian value at a byte offset. The uchar casts matter because char may be signed: a byte
// such as 0xD7 would otherwise become negative and its sign bits would overwrite the higher bytes.
// The caller makes sure that four bytes are there.
quint32 le32(const QByteArray& b, int at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16 |
           quint32(uchar(b[at + 3])) << 24;
}

quint16 le16(const QByteArray& b, int at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

// A three-page report without data: a title with a large text, a black square and a red picture; a
// detail band printed 30 times; a page footer with the page number.
class PictureReport : public FilterTest
{
protected:
    // Positions and sizes are in tenths of a millimetre, relative to the band, and the page margin
    // adds 100 to them. On the first page the top margin, the title (300) and the footer (60)
    // leave at most 2510 of 2970, room for 12 detail bands of 200. The other 18 need two more
    // pages, which makes three. The tests count on these numbers, so a changed length here changes
    // their expectations.
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test saves into a
        // folder that was not made.
        ASSERT_TRUE(dir.isValid());
        report.SetReportTitle(QStringLiteral("Ventas"));
        // Each generation (the preview's save counts the pages first) prints the 30 records.
        report.OnNeedData = [this](TCustomQuickRep* sender, bool& more) {
            // The counter goes back to zero at the start of a generation. Without this the second
            // run would find it already past 30 and print no detail bands.
            if (sender->RecordNumber() == 0) records = 0;
            // True for counter values 0 to 29 and false on the next call, which ends the data
            // after 30 bands.
            more = records++ < 30;
        };
        auto* title = new TQRBand(&report, rbTitle);
        title->SetLength(300);
        auto* caption = new TQRLabel(title);
        caption->SetCaption(QStringLiteral("Ventas"));
        caption->Font() = TFont(QStringLiteral("Arial"), 28, fsBold);
        caption->SetSize(0, 0, 800, 150);
        auto* square = new TQRShape(title);
        square->Brush() = TBrush{clBlack, bsSolid};
        square->SetSize(1000, 0, 200, 200);
        auto* picture = new TQRImage(title);
        // The image is 40 by 20 pixels and is stretched into a frame of 200 by 100, the same 2:1
        // shape, so red fills the whole frame. The LibreOffice test relies on this when it
        // measures the frame by its red pixels.
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        picture->Picture().SetImage(red);
        picture->SetStretch(true);
        picture->SetSize(1300, 0, 200, 100);
        auto* detail = new TQRBand(&report, rbDetail);
        detail->SetLength(200);
        auto* line = new TQRLabel(detail);
        line->SetCaption(QStringLiteral("Línea de venta"));
        line->SetSize(0, 0, 800, 60);
        auto* footer = new TQRBand(&report, rbPageFooter);
        footer->SetLength(60);
        auto* page = new TQRSysData(footer);
        page->SetData(qrsPageNumber);
        page->SetText(QStringLiteral("Página "));
        page->SetSize(0, 0, 500, 40);

        // Reported errors are collected here, so a test can demand that there were none or look at
        // the text of the one it provoked. Errors that are thrown do not pass through this list by
        // themselves.
        GlobalExportSettings->OnErrorMessage = [this](TJxQRExportFilter*, const QString& message) {
            errors << message;
        };
    }

    // Saves the whole report through a fresh preview form into the test's folder. The names of the
    // pages written are then in GlobalExportSettings->PageFileList. An exception from SaveTo
    // passes straight to the caller and skips the copy.
    void save(const TQRExportFilterClass* filterClass, const QString& name)
    {
        TQRPreviewForm form(report);
        // The name is a pattern for the page files. Some tests hand in one without an extension or
        // one in a missing folder, so nothing is checked here.
        form.SaveTo(filterClass, dir.filePath(name));
        // The first page beside the build, for a look.
        const QString first = dir.filePath(GlobalExportSettings->PageFileList.value(0));
        // The suffix comes from the file really written, not from the requested name, since a
        // handler or the filter may have chosen another one.
        CopyForALook(first, QStringLiteral("pictures-demo.") + QFileInfo(first).suffix());
    }

    // Centres of the black square and of the red picture, a point of the title's text and a point of
    // the white paper in the right margin.
    static QPoint squareCentre() { return QPoint(px(100 + 1100), px(100 + 100)); }
    // The frame begins at 1300 in the band, so at 1400 on the page, and is 200 wide and 100 high.
    // Its centre is at 1500 across and 150 down, which is pixel (566, 56).
    static QPoint pictureCentre() { return QPoint(px(100 + 1400), px(100 + 50)); }
    static QPoint paper() { return QPoint(px(2100 - 40), px(1500)); }
    static QRect captionBox() { return QRect(QPoint(px(100), px(100)), QPoint(px(900), px(250))); }

    TQuickRep report;
    int records = 0;
    QStringList errors;
};

struct FormatCase {
    const char* name;
    // A function rather than a ready pointer: the lambdas capture nothing and so convert to it,
    // and the filter class is asked for while a test runs instead of while the table is
    // initialised.
    const TQRExportFilterClass* (*filterClass)();
    const char* extension;
    const char* fileVerdict; // what the file command says of a page
};

const FormatCase formats[] = {
    {"GIF", [] { return FilterClass<TJxQRGIFFilter>(); }, "gif", "GIF image data, version 89a, 794 x 1123"},
    {"JPEG", [] { return FilterClass<TJxQRJPEGFilter>(); }, "jpg", "JPEG image data, JFIF standard"},
    {"BMP", [] { return FilterClass<TJxQRBMPFilter>(); }, "bmp",
     "PC bitmap, Windows 3.x format, 794 x 1123 x 24"},
    {"EMF", [] { return FilterClass<TJxQREMFFilter>(); }, "emf",
     "Windows Enhanced Metafile (EMF) image data"},
    {"WMF", [] { return FilterClass<TJxQRWMFFilter>(); }, "wmf", "Windows metafile"},
};

// The target name serves only as a pattern: "Sales.gif" must give Sales0001.gif to Sales0003.gif,
// while no file with the plain name and no fourth page may appear. All formats share one folder;
// their different extensions keep one round's files from disturbing the next round's checks.
TEST_F(PictureReport, EachFormatWritesOneFilePerPageNamedAfterTheTarget)
{
    const QStringList offered = TQRPreviewForm(report).SaveFilterNames();
    for (const char* name : {"GIF Image File (*.gif)", "JPEG Image File (*.jpg)", "Bitmap File (*.bmp)",
                             "Enhanced Metafile (*.emf)", "Windows Metafile (*.wmf)"})
        EXPECT_TRUE(offered.contains(QString::fromLatin1(name))) << name;
    for (const FormatCase& format : formats) {
        SCOPED_TRACE(format.name);
        const QString ext = QString::fromLatin1(format.extension);
        save(format.filterClass(), QStringLiteral("Sales.") + ext);
        const QStringList names = {QStringLiteral("Sales0001.") + ext, QStringLiteral("Sales0002.") + ext,
                                   QStringLiteral("Sales0003.") + ext};
        // Comparing the whole list checks the number of pages and their order together.
        EXPECT_EQ(GlobalExportSettings->PageFileList, names);
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Sales.") + ext)));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Sales0004.") + ext)));
        for (const QString& name : names) {
            // The table holds just the beginning of the verdict, because the command adds further
            // details for some formats. For GIF and BMP that beginning includes the page size in
            // pixels.
            const QString verdict =
                RunTool(QStringLiteral("file"), {QStringLiteral("-b"), dir.filePath(name)});
            EXPECT_TRUE(verdict.startsWith(QString::fromLatin1(format.fileVerdict)))
                << verdict.toStdString();
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Each case sets the depth, saves and then checks the first page twice: by the pixels PIL decodes,
// and by the depth written in the file's own header. The page is A4, so 2100 by 2970 tenths of a
// millimetre at 96 per inch are 793.7 by 1122.5, which the files hold as 794 by 1123 pixels.
TEST_F(PictureReport, BitmapPagesHaveThePageSizeTheDepthOfTheirSettingsAndThePageDrawn)
{
    struct Case {
        const char* what;
        const TQRExportFilterClass* (*filterClass)();
        TPixelFormat pixelFormat;
        bool monochrome;
        const char* mode; // as PIL opens the file; null: not checked
        int bits;         // in the file: BMP bits per pixel, GIF colour table bits; 0 for JPEG
        bool colour;      // the red picture stays red
    };
    // Two expectations differ from the pixel format asked for: 15-bit colour takes 16 bits per
    // pixel in a BMP, and the monochrome flag wins over pf24bit, giving 1 bit in BMP and GIF. A
    // monochrome JPEG still opens as RGB, so there only the pixel values show the difference.
    const Case cases[] = {
        {"BMP 24", [] { return FilterClass<TJxQRBMPFilter>(); }, pf24bit, false, "RGB", 24, true},
        {"BMP 32", [] { return FilterClass<TJxQRBMPFilter>(); }, pf32bit, false, "RGB", 32, true},
        {"BMP 16", [] { return FilterClass<TJxQRBMPFilter>(); }, pf16bit, false, "RGB", 16, true},
        {"BMP 15", [] { return FilterClass<TJxQRBMPFilter>(); }, pf15bit, false, "RGB", 16, true},
        {"BMP 8", [] { return FilterClass<TJxQRBMPFilter>(); }, pf8bit, false, "P", 8, true},
        {"BMP 4", [] { return FilterClass<TJxQRBMPFilter>(); }, pf4bit, false, "P", 4, true},
        {"BMP 1", [] { return FilterClass<TJxQRBMPFilter>(); }, pf1bit, false, "1", 1, false},
        {"BMP mono", [] { return FilterClass<TJxQRBMPFilter>(); }, pf24bit, true, "1", 1, false},
        {"GIF 24", [] { return FilterClass<TJxQRGIFFilter>(); }, pf24bit, false, "P", 8, true},
        {"GIF 4", [] { return FilterClass<TJxQRGIFFilter>(); }, pf4bit, false, "P", 4, true},
        {"GIF mono", [] { return FilterClass<TJxQRGIFFilter>(); }, pf24bit, true, nullptr, 1, false},
        {"JPEG 24", [] { return FilterClass<TJxQRJPEGFilter>(); }, pf24bit, false, "RGB", 0, true},
        {"JPEG mono", [] { return FilterClass<TJxQRJPEGFilter>(); }, pf24bit, true, "RGB", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings are global and outlast a case, so both values are set again on each round.
        // Setting all three filters spares the table from naming the one it uses.
        GlobalExportSettings->GIF().SetPixelFormat(c.pixelFormat);
        GlobalExportSettings->GIF().SetMonochrome(c.monochrome);
        GlobalExportSettings->JPEG().SetPixelFormat(c.pixelFormat);
        GlobalExportSettings->JPEG().SetMonochrome(c.monochrome);
        GlobalExportSettings->BMP().SetPixelFormat(c.pixelFormat);
        GlobalExportSettings->BMP().SetMonochrome(c.monochrome);
        save(c.filterClass(), QStringLiteral("page"));
        // The target "page" has no extension, so the name of the written file is taken from the
        // list instead of being put together here.
        const QString file = dir.filePath(GlobalExportSettings->PageFileList.value(0));
        const QJsonObject read = pilRead(file, {squareCentre(), pictureCentre(), paper()}, captionBox());
        EXPECT_EQ(read.value(QStringLiteral("width")).toInt(), 794);
        EXPECT_EQ(read.value(QStringLiteral("height")).toInt(), 1123);
        if (c.mode) {
            EXPECT_EQ(read.value(QStringLiteral("mode")).toString(), QString::fromLatin1(c.mode));
        }
        // The point indexes follow the list given to pilRead: 0 is the square, 1 the red picture,
        // 2 the paper. The limits are loose enough for JPEG loss and for small palettes that hold
        // a near colour instead of the exact one.
        EXPECT_LT(pixelGrey(read, 0), 40) << "the black square";
        EXPECT_GT(pixelGrey(read, 2), 215) << "the paper";
        EXPECT_LT(read.value(QStringLiteral("darkest")).toInt(), 60) << "the title's text";
        const QJsonArray red = read.value(QStringLiteral("p1")).toArray();
        if (c.colour) {
            EXPECT_GT(red.at(0).toInt(), 200);
            EXPECT_LT(red.at(1).toInt(), 60);
        } else {
            // Black, white and grey have equal red and green, whereas red that was kept would
            // differ by about 255. The 12 leaves room for JPEG rounding.
            EXPECT_NEAR(red.at(0).toInt(), red.at(1).toInt(), 12) << "black or white only";
        }
        const QByteArray bytes = ReadFileBytes(file);
        // The resolution the page was drawn at (GIF files have none).
        if (!bytes.startsWith("GIF89a")) {
            EXPECT_EQ(read.value(QStringLiteral("dpi")).toArray(), QJsonArray({96, 96}));
        }
        if (bytes.startsWith("BM")) {
            // The bit count stands 14 bytes into the info header, which itself follows the 14
            // bytes of the file header.
            EXPECT_EQ(le16(bytes, 28), c.bits) << "bits per pixel";
        }
        if (bytes.startsWith("GIF89a")) {
            // Byte 10 follows the signature (6 bytes), the width and the height (2 each). Its low
            // three bits store the colour table's size less one: 7 means 8 bits, so 256 colours,
            // and 0 means 1 bit, so two colours.
            EXPECT_EQ((uchar(bytes[10]) & 7) + 1, c.bits) << "colour table bits";
        }
    }
}

// The default settings must be tried first, because the second half changes them. Both saves use
// the same target, so the second one also replaces page files that already exist.
TEST_F(PictureReport, JpegPagesFollowQualityAndProgressiveSettings)
{
    // The defaults: quality 100, progressive.
    save(FilterClass<TJxQRJPEGFilter>(), QStringLiteral("Sales.jpg"));
    QJsonObject read = pilRead(dir.filePath(QStringLiteral("Sales0001.jpg")));
    EXPECT_TRUE(read.value(QStringLiteral("progressive")).toBool());
    // The quantization values are the divisors applied to the picture's coefficients. At quality
    // 100 all of them are 1, so the list of distinct values has a single entry.
    EXPECT_EQ(read.value(QStringLiteral("quantization")).toArray(), QJsonArray({1}));

    GlobalExportSettings->JPEG().SetProgressiveEncoding(false);
    GlobalExportSettings->JPEG().SetQuality(40);
    save(FilterClass<TJxQRJPEGFilter>(), QStringLiteral("Sales.jpg"));
    read = pilRead(dir.filePath(QStringLiteral("Sales0001.jpg")));
    EXPECT_FALSE(read.value(QStringLiteral("progressive")).toBool());
    // A lower quality means larger divisors. pilRead sorts the distinct values, so the last one is
    // the largest.
    EXPECT_GT(read.value(QStringLiteral("quantization")).toArray().last().toInt(), 50);
}

TEST_F(PictureReport, PageNamesCutTheTargetByTheExtensionsLengthAndFollowTheRenameEvent)
{
    // The filter's own extension ".jpg" has four characters, and that many are cut from the end
    // whatever they are: "Sales.jpeg" becomes "Sales.", then the page number and ".jpg" are added.
    // The dot before the number is therefore expected.
    save(FilterClass<TJxQRJPEGFilter>(), QStringLiteral("Sales.jpeg"));
    EXPECT_EQ(GlobalExportSettings->PageFileList.value(0), QStringLiteral("Sales.0001.jpg"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Sales.0003.jpg"))));

    QList<int> pages;
    // The handler gets the proposed name by reference and may replace all of it, extension
    // included. Page numbers start at 1, and the list of pages shows that it runs once for each
    // page, in order.
    GlobalExportSettings->OnMakeRepFileName = [&](TJxQRExportFilter*, QString& name, int pageNo) {
        pages << pageNo;
        name = QStringLiteral("Page%1.png").arg(pageNo);
    };
    save(FilterClass<TJxQRGIFFilter>(), QStringLiteral("Sales.gif"));
    EXPECT_EQ(pages, QList<int>({1, 2, 3}));
    EXPECT_EQ(GlobalExportSettings->PageFileList,
              QStringList(
                  {QStringLiteral("Page1.png"), QStringLiteral("Page2.png"), QStringLiteral("Page3.png")}));
    // The name is the handler's; the data is the filter's own.
    EXPECT_TRUE(ReadFileBytes(dir.filePath(QStringLiteral("Page1.png"))).startsWith("GIF89a"));
}

// OnCreateBitmap receives the drawn page, the output stream and a proceed flag that arrives as
// true. Once the handler sets the flag to false, the filter adds nothing of its own, so the file
// must hold exactly the handler's bytes.
TEST_F(PictureReport, ACreateBitmapHandlerMayWriteThePageItself)
{
    struct Case {
        const TQRExportFilterClass* (*filterClass)();
        const char* extension;
        bool handlerBytesKept; // BMP gives the handler a stream of its own
    };
    const Case cases[] = {{[] { return FilterClass<TJxQRGIFFilter>(); }, "gif", true},
                          {[] { return FilterClass<TJxQRJPEGFilter>(); }, "jpg", true},
                          {[] { return FilterClass<TJxQRBMPFilter>(); }, "bmp", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        QList<QSize> sizes;
        GlobalExportSettings->OnCreateBitmap = [&](TJxQRExportFilter*, QImage& bmp, QIODevice& stream,
                                                   int pageNo, bool& proceed) {
            sizes << bmp.size();
            EXPECT_TRUE(proceed);
            stream.write(QByteArray("page ") + QByteArray::number(pageNo));
            proceed = false;
        };
        save(c.filterClass(), QStringLiteral("own.") + QString::fromLatin1(c.extension));
        // Three calls for three pages: counting the pages before the save must not raise the event
        // as well.
        EXPECT_EQ(sizes.size(), 3);
        EXPECT_EQ(sizes.value(0), QSize(794, 1123));
        EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("own0002.") + QString::fromLatin1(c.extension))),
                  QByteArray("page 2"));
    }
    // A handler that writes nothing and stops the filter leaves an empty page file.
    GlobalExportSettings->OnCreateBitmap = [](TJxQRExportFilter*, QImage&, QIODevice&, int, bool& proceed) {
        proceed = false;
    };
    save(FilterClass<TJxQRJPEGFilter>(), QStringLiteral("empty.jpg"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("empty0001.jpg"))));
    // The page still counts as written, so the file has to exist even though it is empty.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("empty0001.jpg"))).size(), 0);
}

// The page is drawn at zoom 100 whatever the report is set to; at 150 it would be about 1191
// pixels wide. Units and zoom must be back at the caller's values afterwards, whether the save
// ends normally or with an exception.
TEST_F(PictureReport, TheReportKeepsItsUnitsAndZoom)
{
    report.SetUnits(Inches);
    report.SetZoom(150);
    QList<QSize> sizes;
    // The handler leaves proceed as it is, so the filter goes on and writes the page after the
    // size has been noted.
    GlobalExportSettings->OnCreateBitmap = [&](TJxQRExportFilter*, QImage& bmp, QIODevice&, int, bool&) {
        sizes << bmp.size();
    };
    save(FilterClass<TJxQRBMPFilter>(), QStringLiteral("zoom.bmp"));
    EXPECT_EQ(report.Units(), Inches);
    EXPECT_EQ(report.Zoom(), 150);
    EXPECT_EQ(sizes.value(0), QSize(794, 1123)) << "the page at zoom 100";

    // Also when writing the page fails.
    GlobalExportSettings->OnCreateBitmap = nullptr;
    // The folder "missing" does not exist, so the first page file cannot be created and the save
    // leaves by an exception. The two checks below therefore cover the way out through an error.
    EXPECT_THROW(save(FilterClass<TJxQRBMPFilter>(), QStringLiteral("missing/zoom.bmp")), Exception);
    EXPECT_EQ(report.Units(), Inches);
    EXPECT_EQ(report.Zoom(), 150);
}

// Two failures with different outcomes. A file that cannot be created throws out of the save,
// while an old file that cannot be removed is reported through OnErrorMessage and the save returns
// normally with the pages finished so far.
TEST_F(PictureReport, APageFileThatCannotBeMadeEndsTheSaveWithNothingHalfWritten)
{
    // A folder that does not exist: the page's file cannot be created, the save ends with the error.
    try {
        save(FilterClass<TJxQRJPEGFilter>(), QStringLiteral("missing/Sales.jpg"));
        ADD_FAILURE() << "the save did not fail";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("File could not be created!"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Sales0001.jpg")));
    }
    // The save must not make the missing folder on its own.
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists());

    // An older page file that cannot be removed (here a folder of that name) aborts the save at that
    // page: the error is reported, the page is not listed, no later page is begun or written.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Sales0002.bmp")));
    save(FilterClass<TJxQRBMPFilter>(), QStringLiteral("Sales.bmp"));
    // This has to be a fatal check, because the next line reads errors[0].
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("File could not be created!")));
    EXPECT_EQ(GlobalExportSettings->PageFileList, QStringList({QStringLiteral("Sales0001.bmp")}));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Sales0001.bmp"))).isFile());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Sales0003.bmp"))));
    // The pattern needs a second dot after "bmp", so neither the finished page nor the folder
    // Sales0002.bmp matches. A leftover name that merely extends a page file's name would.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.bmp.*")}, QDir::Files).isEmpty())
        << "no temporary file left";
}

// The MD5 of a picture's pixels as R, G, B bytes, as PIL decodes the file.
QString pilDigest(const QString& file)
{
    // Converting to RGB first makes palette files and true-colour files comparable, so one
    // expected digest serves each depth. The output of print ends in a newline, which trimmed()
    // removes. If the tool fails, the text is not a digest and the comparison fails.
    return RunTool(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral(
                        "import hashlib, sys\nfrom PIL import Image\n"
                        "print(hashlib.md5(Image.open(sys.argv[1]).convert('RGB').tobytes()).hexdigest())"),
                    file})
        .trimmed();
}

QString md5(const QByteArray& bytes)
{
    // toHex gives lower-case digits, as Python's hexdigest does, so the two strings compare
    // directly.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

TEST(PictureEncoderTest, PilDecodesEveryPixelOfGifAndBitmapFiles)
{
    // Noise defeats the compression, so the code table fills up and is cleared many times.
    struct Case {
        int bits;
        int colours;
    };
    for (const Case c : {Case{1, 2}, Case{4, 16}, Case{8, 256}}) {
        SCOPED_TRACE(c.bits);
        // The odd width brings in the padding of BMP rows to four bytes: 301 pixels take 38 bytes
        // at 1 bit and are padded to 40, 151 to 152 at 4 bits, 301 to 304 at 8 bits and 903 to 904
        // at 24 bits. An encoder that forgot the padding would shift the rows and change the
        // digest.
        QImage image(301, 203, QImage::Format_Indexed8);
        QVector<QRgb> table;
        // Red equals the index, so no two entries are the same and a wrong index shows as a wrong
        // colour. With two colours the entries are (0, 255, 0) and (1, 254, 37), close together,
        // which an exact digest still tells apart.
        for (int i = 0; i < c.colours; ++i)
            table << qRgb(i, 255 - i, (i * 37) % 256);
        image.setColorTable(table);
        // The fixed seed makes the same noise on each run, so a failure can be repeated.
        quint32 seed = 12345;
        QByteArray expected;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1103515245u + 12345u;
                // The unsigned product wraps around by definition. The index is taken from the
                // upper half because the low bits of such a generator repeat after short periods.
                const int index = int((seed >> 16) % quint32(c.colours));
                image.setPixel(x, y, uint(index));
                // The bytes are added row by row from the top, red first, which is the order of
                // PIL's tobytes for an RGB picture.
                expected.append(char(qRed(table[index])));
                expected.append(char(qGreen(table[index])));
                expected.append(char(qBlue(table[index])));
            }
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("noise.gif")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GifFileData(image, c.bits));
        file.close();
        EXPECT_EQ(pilDigest(file.fileName()), md5(expected)) << "GIF";
        // The file keeps its .gif name for the BMP data too: PIL recognises a format by its
        // content, not by the name.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(BitmapFileData(image, c.bits));
        file.close();
        EXPECT_EQ(pilDigest(file.fileName()), md5(expected)) << "BMP";
        // The same colours at 24 and 32 bits.
        for (const int depth : {24, 32}) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The conversion only replaces each index by its table colour, so the digest computed
            // from the palette still applies.
            file.write(BitmapFileData(image.convertToFormat(QImage::Format_RGB32), depth));
            file.close();
            EXPECT_EQ(pilDigest(file.fileName()), md5(expected)) << depth;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Metafiles, walked record by record with libUEMF's own checks.

struct Record {
    // For EMF this is the full 32-bit record type; for WMF it is only the low byte of the function
    // number. The bytes are a copy of the whole record including its header, so a record stays
    // valid after the file's buffer is gone.
    int type;
    QByteArray bytes;
};

// Splits a file into its records. Each starts with four bytes of type and four of size, and the
// size, which includes these eight bytes, leads to the next record. The walk ends after the EOF
// record or at the first damaged one, which fails the test but still returns what was read before
// it.
QList<Record> emfRecords(const QByteArray& file)
{
    QList<Record> records;
    qsizetype at = 0;
    while (at + 8 <= file.size()) {
        const char* record = file.constData() + at;
        const quint32 size = le32(file, int(at + 4));
        // The order counts: a size below 8 could keep the walk on the same spot, and a size beyond
        // the end would let the library's check read past the buffer. Only after both tests is the
        // record handed over.
        if (size < 8 || at + size > file.size() || !U_emf_record_safe(record)) {
            ADD_FAILURE() << "a damaged record at " << at;
            break;
        }
        records << Record{int(le32(file, int(at))), file.mid(at, size)};
        at += size;
        if (records.last().type == U_EMR_EOF) break;
    }
    return records;
}

QString emfText(const Record& r)
{
    // offString counts from the start of the record, not from the text structure, and nChars
    // counts UTF-16 units, not bytes. Both were checked by U_emf_record_safe when emfRecords
    // collected the record.
    const auto* text = reinterpret_cast<const U_EMREXTTEXTOUTW*>(r.bytes.constData());
    return QString::fromUtf16(
        reinterpret_cast<const char16_t*>(r.bytes.constData() + text->emrtext.offString),
        text->emrtext.nChars);
}

// The WMF counterpart of emfRecords. A record has a six-byte header: its size in 16-bit words,
// then the function number.
QList<Record> wmfRecords(const QByteArray& file)
{
    QList<Record> records;
    if (le32(file, 0) != 0x9AC6CDD7u) {
        ADD_FAILURE() << "no placeable header";
        return records;
    }
    // The records begin after the 22 bytes of the placeable header and the 18 bytes of the
    // metafile header.
    qsizetype at = 22 + 18;
    while (at + 6 <= file.size()) {
        // Returns the record's size in bytes, or 0 when the record does not fit before the end
        // given. Leaving the loop on 0 also prevents it from standing still.
        const size_t size = U_WMRRECSAFE_get(file.constData() + at, file.constData() + file.size());
        if (size == 0) {
            ADD_FAILURE() << "a damaged record at " << at;
            break;
        }
        // The byte at offset 4 is the low half of the little-endian function number; the high half
        // is left out of the type, so comparisons must use low-byte values too.
        records << Record{uchar(file[at + 4]), file.mid(at, qsizetype(size))};
        at += qsizetype(size);
        if (records.last().type == U_WMR_EOF) break;
    }
    return records;
}

QByteArray wmfText(const Record& r)
{
    const int length = le16(r.bytes, 10);
    const int options = le16(r.bytes, 12);
    // The clip rectangle of four 16-bit values is present only when one of the two options is set.
    // The text then starts at byte 22, otherwise at 14. The result is the raw single-byte text,
    // not Unicode.
    const int offset = 14 + ((options & (U_ETO_OPAQUE | U_ETO_CLIPPED)) ? 8 : 0);
    return r.bytes.mid(offset, length);
}

// A text record's reference point and, when it is clipped, its clip rectangle as stored: left, top,
// right, bottom.
struct WmfTextPlace {
    QPoint at;
    std::optional<QRect> clip;
};

WmfTextPlace wmfTextPlace(const Record& r)
{
    // Coordinates are signed 16-bit values, so 0xFFFF must read as -1 and not as 65535.
    const auto word = [&](int at) { return int(qint16(le16(r.bytes, at))); };
    // The record stores y at byte 6 and x at byte 8, hence the swapped order.
    WmfTextPlace place{QPoint(word(8), word(6)), std::nullopt};
    // A QRect made from two points includes its last column and row, while the stored right and
    // bottom lie just outside. Stored edges of 100 and 900 become 100 to 899, a width of 800.
    if (le16(r.bytes, 12) & U_ETO_CLIPPED)
        place.clip = QRect(QPoint(word(14), word(16)), QPoint(word(18) - 1, word(20) - 1));
    return place;
}

int countOf(const QList<Record>& records, int type)
{
    return int(
        std::count_if(records.begin(), records.end(), [type](const Record& r) { return r.type == type; }));
}

TEST_F(PictureReport, EnhancedMetafilePagesHoldTheRecordsOfThePage)
{
    save(FilterClass<TJxQREMFFilter>(), QStringLiteral("Sales.emf"));
    const QList<Record> pageRecords =
        emfRecords(ReadFileBytes(dir.filePath(QStringLiteral("Sales0001.emf"))));
    ASSERT_GT(pageRecords.size(), 3);
    EXPECT_EQ(pageRecords.first().type, U_EMR_HEADER);
    EXPECT_EQ(pageRecords.last().type, U_EMR_EOF);
    const auto* header = reinterpret_cast<const U_EMRHEADER*>(pageRecords.first().bytes.constData());
    // The bounds are inclusive device pixels, so a page of 794 by 1123 ends at 793 and 1122. The
    // frame of 21000 is the 210 mm width of the page.
    EXPECT_EQ(header->rclBounds.right, 793);
    EXPECT_EQ(header->rclBounds.bottom, 1122);
    EXPECT_EQ(header->rclFrame.right, 21000) << "hundredths of a millimetre";
    EXPECT_EQ(header->nRecords, quint32(pageRecords.size()));
    QStringList texts;
    for (const Record& r : pageRecords)
        if (r.type == U_EMR_EXTTEXTOUTW) texts << emfText(r);
    EXPECT_TRUE(texts.contains(QStringLiteral("Ventas"))) << texts.join(u'|').toStdString();
    // Twelve bands of 200 are what fits between the title and the footer on this page.
    EXPECT_EQ(texts.count(QStringLiteral("Línea de venta")), 12) << "the detail bands of the first page";
    EXPECT_TRUE(texts.contains(QStringLiteral("Página 1")));
    EXPECT_GE(countOf(pageRecords, U_EMR_EXTCREATEFONTINDIRECTW), 2);
    EXPECT_EQ(countOf(pageRecords, U_EMR_STRETCHDIBITS), 1) << "the red picture";
    // The page is filled white first: a rectangle over the whole page, in tenths of a millimetre.
    const auto firstRectangle = std::find_if(pageRecords.begin(), pageRecords.end(),
                                             [](const Record& r) { return r.type == U_EMR_RECTANGLE; });
    // A fatal check, since the iterator is dereferenced on the next line.
    ASSERT_NE(firstRectangle, pageRecords.end());
    const auto* box = reinterpret_cast<const U_EMRRECTANGLE*>(firstRectangle->bytes.constData());
    EXPECT_EQ(box->rclBox.right, 2100);
    EXPECT_EQ(box->rclBox.bottom, 2970);
    // Kept for the second half. Without the background exactly one rectangle fewer is expected, so
    // the other rectangles must stay.
    const int rectangles = countOf(pageRecords, U_EMR_RECTANGLE);

    GlobalExportSettings->EMF().SetFillUnusedArea(false);
    save(FilterClass<TJxQREMFFilter>(), QStringLiteral("Sales.emf"));
    const QList<Record> unfilled = emfRecords(ReadFileBytes(dir.filePath(QStringLiteral("Sales0001.emf"))));
    EXPECT_EQ(countOf(unfilled, U_EMR_RECTANGLE), rectangles - 1) << "no background record";
    // Switching the fill off for EMF must leave the WMF setting alone: each filter has its own.
    EXPECT_TRUE(GlobalExportSettings->WMF().FillUnusedArea());
}

// Works on the second page, which has detail bands and a footer but no title, so the expected
// numbers of fonts and rectangles are lower than on the first.
TEST_F(PictureReport, WindowsMetafilePagesHoldTheRecordsOfThePage)
{
    save(FilterClass<TJxQRWMFFilter>(), QStringLiteral("Sales.wmf"));
    const QByteArray file = ReadFileBytes(dir.filePath(QStringLiteral("Sales0002.wmf")));
    // The placeable header: the page in tenths of a millimetre, 254 to the inch.
    EXPECT_EQ(le16(file, 10), 2100);
    EXPECT_EQ(le16(file, 12), 2970);
    EXPECT_EQ(le16(file, 14), 254);
    const QList<Record> pageRecords = wmfRecords(file);
    ASSERT_GT(pageRecords.size(), 3);
    EXPECT_EQ(pageRecords.last().type, U_WMR_EOF);
    QList<QByteArray> texts;
    for (const Record& r : pageRecords)
        if (r.type == U_WMR_EXTTEXTOUT) texts << wmfText(r);
    EXPECT_TRUE(texts.contains(QByteArray("L\xEDnea de venta"))) << "Windows-1252 bytes";
    EXPECT_TRUE(texts.contains(QByteArray("P\xE1gina 2")));
    EXPECT_GE(countOf(pageRecords, U_WMR_CREATEFONTINDIRECT), 1);
    const int rectangles = countOf(pageRecords, U_WMR_RECTANGLE);
    EXPECT_GE(rectangles, 1);

    // The header counts the metafile from itself on, in words: not the placeable header before it.
    EXPECT_EQ(le16(file, 22 + 2), 9) << "the header's own size";
    EXPECT_EQ(le32(file, 22 + 6), quint32(file.size() - 22) / 2);
    quint32 largest = 0;
    for (const Record& r : pageRecords)
        largest = std::max(largest, quint32(r.bytes.size() / 2));
    // The header must also state the size of the largest record, again in words; a reader may use
    // it to size its buffer.
    EXPECT_EQ(le32(file, 22 + 12), largest);

    // The invisible pen, the first object made (index 0), is selected before the page is filled, so
    // the fill draws no outline.
    const auto fill = std::find_if(pageRecords.begin(), pageRecords.end(),
                                   [](const Record& r) { return r.type == U_WMR_RECTANGLE; });
    QList<int> selected;
    // The object index is the first parameter, right after the six-byte record header. Only
    // selections before the first rectangle are gathered, as later ones do not affect the fill.
    for (auto r = pageRecords.begin(); r != fill; ++r)
        if (r->type == (U_WMR_SELECTOBJECT & 0xFF)) selected << le16(r->bytes, 6);
    EXPECT_EQ(selected, (QList<int>{0, 1})) << "the pen and the white brush";

    // Each clipped text lies inside its clip rectangle, stored left, top, right, bottom.
    int clipped = 0;
    for (const Record& r : pageRecords) {
        if (r.type != U_WMR_EXTTEXTOUT) continue;
        const WmfTextPlace place = wmfTextPlace(r);
        if (!place.clip) continue;
        ++clipped;
        // Validity is tested apart from containment, because it is what catches edges stored in
        // swapped order.
        EXPECT_TRUE(place.clip->isValid()) << wmfText(r).toStdString();
        EXPECT_TRUE(place.clip->contains(place.at)) << wmfText(r).toStdString();
    }
    // Without this minimum the loop would also pass if no text were clipped at all.
    EXPECT_GE(clipped, 12) << "the labels of the detail bands";

    GlobalExportSettings->WMF().SetFillUnusedArea(false);
    save(FilterClass<TJxQRWMFFilter>(), QStringLiteral("Sales.wmf"));
    EXPECT_EQ(
        countOf(wmfRecords(ReadFileBytes(dir.filePath(QStringLiteral("Sales0002.wmf")))), U_WMR_RECTANGLE),
        rectangles - 1);

    // PIL reads both kinds of header.
    const QJsonObject read = pilRead(dir.filePath(QStringLiteral("Sales0002.wmf")));
    EXPECT_EQ(read.value(QStringLiteral("format")).toString(), QStringLiteral("WMF"));
    save(FilterClass<TJxQREMFFilter>(), QStringLiteral("Sales.emf"));
    const QJsonObject emf = pilRead(dir.filePath(QStringLiteral("Sales0002.emf")));
    EXPECT_EQ(emf.value(QStringLiteral("format")).toString(), QStringLiteral("WMF"));
    // The pixel size PIL reports depends on the resolution it assumes, so only the proportion is
    // compared: 2100 / 2970 is about 0.707.
    EXPECT_NEAR(emf.value(QStringLiteral("width")).toDouble() /
                    emf.value(QStringLiteral("height")).toDouble(),
                2100.0 / 2970, 0.01);
}

TEST_F(PictureReport, MetafilePagesDrawTheSameInLibreOffice)
{
    if (OfficeProgram().isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    for (const char* ext : {"emf", "wmf"}) {
        SCOPED_TRACE(ext);
        const QString name = QStringLiteral("Sales.") + QString::fromLatin1(ext);
        // Wrapping ext in a std::string compares the characters; comparing the bare pointers would
        // not.
        save(std::string(ext) == "emf" ? FilterClass<TJxQREMFFilter>() : FilterClass<TJxQRWMFFilter>(),
             name);
        const QString page = dir.filePath(QStringLiteral("Sales0001.") + QString::fromLatin1(ext));
        // Each format gets its own output folder, so the picture made from the EMF cannot be taken
        // for that of the WMF.
        const QString out = dir.filePath(QStringLiteral("png-") + QString::fromLatin1(ext));
        QString said;
        const QString png = ConvertWithOffice(page, QStringLiteral("png"), out, &said);
        // Metafiles are read by LibreOffice's Draw module (libreoffice-draw-nogui).
        if (png.isEmpty() && said.contains(QLatin1String("could not be loaded")))
            GTEST_SKIP() << "LibreOffice Draw is not installed: " << said.toStdString();
        ASSERT_FALSE(png.isEmpty()) << "LibreOffice made no picture: " << said.toStdString();
        // LibreOffice places the page on its own page with margins: the red picture (tenths of a
        // millimetre 1400 to 1600 across, 100 to 200 down) gives the scale and the place.
        const QJsonArray redBox = pilRead(png).value(QStringLiteral("redbox")).toArray();
        // Must be fatal, as the four elements are indexed below. The list is empty when no red
        // pixel was found.
        ASSERT_EQ(redBox.size(), 4) << "the red picture is not drawn";
        // Pixels per tenth of a millimetre. If the red box runs from 700 to 800 across, sx is 0.5
        // and the page's left edge ox is 700 - 1400 * 0.5 = 0, so a point at 1200 is looked for at
        // pixel 600.
        const double sx = (redBox[2].toDouble() - redBox[0].toDouble()) / 200;
        const double sy = (redBox[3].toDouble() - redBox[1].toDouble()) / 100;
        const double ox = redBox[0].toDouble() - 1400 * sx;
        const double oy = redBox[1].toDouble() - 100 * sy;
        EXPECT_NEAR(sx / sy, 1, 0.05) << "the page keeps its proportions";
        // Turns a position on the page, margins included, into a pixel of LibreOffice's picture.
        // The positions used below are those of squareCentre, paper and captionBox, given in page
        // units since the scale is known only now.
        const auto at = [&](double x, double y) { return QPoint(int(ox + x * sx), int(oy + y * sy)); };
        const QJsonObject read =
            pilRead(png, {at(1200, 200), at(2060, 1500)}, QRect(at(100, 100), at(900, 250)));
        EXPECT_LT(read.value(QStringLiteral("darkest")).toInt(), 80) << "the title's text";
        EXPECT_LT(pixelGrey(read, 0), 40) << "the black square";
        EXPECT_GT(pixelGrey(read, 1), 215) << "the paper";
        // The white fill of the page has no outline: its left edge is paper.
        const QJsonObject edge = pilRead(png, {}, QRect(at(-20, 1400), at(20, 1600)));
        EXPECT_GT(edge.value(QStringLiteral("darkest")).toInt(), 215) << "the page's edge";
    }
}

// LibreOffice reads every text of a Windows metafile page, each within its box.
TEST_F(PictureReport, LibreOfficeReadsEveryTextOfAWindowsMetafilePage)
{
    if (OfficeProgram().isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    save(FilterClass<TJxQRWMFFilter>(), QStringLiteral("Sales.wmf"));
    QString said;
    const QString pdf =
        ConvertWithOffice(dir.filePath(QStringLiteral("Sales0001.wmf")), QStringLiteral("pdf"),
                          dir.filePath(QStringLiteral("pdf-wmf")), &said);
    // A missing Draw module makes the conversion fail with this message. That says nothing about
    // the file, so the test is skipped; another empty result is a failure.
    if (pdf.isEmpty() && said.contains(QLatin1String("could not be loaded")))
        GTEST_SKIP() << "LibreOffice Draw is not installed: " << said.toStdString();
    ASSERT_FALSE(pdf.isEmpty()) << "LibreOffice made no PDF: " << said.toStdString();
    // The "-" sends the text to standard output, which RunTool returns.
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Ventas"))) << text.toStdString();
    // The exact count shows that LibreOffice neither dropped nor cut a label; a clip rectangle
    // read wrongly would hide some of them.
    EXPECT_EQ(text.count(QStringLiteral("Línea de venta")), 12) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Página 1"))) << text.toStdString();
}

} // namespace
