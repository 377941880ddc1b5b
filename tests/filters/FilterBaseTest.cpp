// The filter base: its page protocol and guards, page file names, pictures, the shared routines and
// ReportError.

#include "filters/JxQrConsts.h"
#include "filters/JxQrExport.h"
#include "platform/report/Jpeg.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QtPrinters.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exception.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>

namespace
{

// A filter that keeps what reached it while page work was allowed, and can fail on demand.
class ProbeFilter : public TJxQRExportFilter
{
public:
    using TJxQRExportFilter::TJxQRExportFilter;
    // The extension is a plain member, so a case can change it on a filter that exists already;
    // MakePageFileName puts its value after the page number.
    QString GetExtension() const override { return extension; }
    void TextOut(double X, double Y, const TFont& Font, TColor BGColor, TAlignment Alignment,
                 const QString& Text) override
    {
        // The guard comes before the text is kept, so the list holds what came between NewPage and
        // EndPage of a filter that had not failed. Recording first would make the tests count
        // texts the page protocol drops.
        if (!PageWorkAllowed()) return;
        written << Text;
        TJxQRExportFilter::TextOut(X, Y, Font, BGColor, Alignment, Text);
    }
    void DoBeginPage() override
    {
        // The base does its own work first, then the count goes up. A NewPage refused after a
        // failure does not get here, which is how the tests tell a refused page from a begun one.
        TJxQRExportFilter::DoBeginPage();
        ++begun;
    }
    // Puts the filter in its failed state at a chosen moment, here in the middle of a page, with
    // no need for a write that really goes wrong.
    void Fail() { SetAborted(true); }
    void Name(const QString& name) { SetWorkFileName(name); }

    QString extension = QStringLiteral("jpg");
    QStringList written;
    int begun = 0;
};

// Events of the global settings, put back as they were when the test ends.
class EventScope
{
public:
    // Copies the three handlers but does not clear them, so a test starts with whatever was set
    // before it. Other events of the settings are not covered.
    EventScope()
        : beginPage_(GlobalExportSettings->OnBeginPage), endPage_(GlobalExportSettings->OnEndPage),
          error_(GlobalExportSettings->OnErrorMessage)
    {
    }
    // The handlers set by these tests capture local variables by reference and the settings
    // outlive the test. Left in place, they would be called later with references to variables
    // that are gone.
    ~EventScope()
    {
        GlobalExportSettings->OnBeginPage = beginPage_;
        GlobalExportSettings->OnEndPage = endPage_;
        GlobalExportSettings->OnErrorMessage = error_;
    }

private:
    TJxQRNotifyEvent beginPage_, endPage_;
    TErrorMessageEvent error_;
};

TEST(FilterBaseTest, TextOutsideABegunPageIsDropped)
{
    EventScope scope;
    QStringList events;
    // The handlers ask for the page number while they run: NewPage has already raised it when the
    // begin event comes, and EndPage has not changed it when the end event comes.
    GlobalExportSettings->OnBeginPage = [&](TJxQRExportFilter* f) {
        events << QStringLiteral("begin %1").arg(f->PageNumber());
    };
    GlobalExportSettings->OnEndPage = [&](TJxQRExportFilter* f) {
        events << QStringLiteral("end %1").arg(f->PageNumber());
    };
    // Declared after the list the handlers write to, so the filter is destroyed first and an event
    // raised while it goes would still find the list alive.
    ProbeFilter filter(QStringLiteral("x"));
    const TFont font;
    filter.Start(2100, 2970, font);
    filter.TextOut(0, 0, font, clNone, taLeftJustify, QStringLiteral("before the first page"));
    filter.NewPage();
    filter.TextOut(0, 0, font, clNone, taLeftJustify, QStringLiteral("one"));
    filter.EndPage();
    filter.TextOut(0, 0, font, clNone, taLeftJustify, QStringLiteral("between pages"));
    filter.NewPage();
    filter.TextOut(0, 0, font, clNone, taLeftJustify, QStringLiteral("two"));
    filter.EndPage();
    filter.Finish();
    // Four texts were sent and two arrive: the one before the first page and the one between the
    // pages are dropped without an error, and they do not disturb the numbering.
    EXPECT_EQ(filter.written, (QStringList{"one", "two"}));
    EXPECT_EQ(events, (QStringList{"begin 1", "end 1", "begin 2", "end 2"}));
    EXPECT_EQ(filter.LastEndedPage(), 2);
}

TEST(FilterBaseTest, AnAbortedFilterBeginsNoPageButStillEndsThem)
{
    EventScope scope;
    int ended = 0;
    GlobalExportSettings->OnEndPage = [&](TJxQRExportFilter*) { ++ended; };
    ProbeFilter filter(QStringLiteral("x"));
    const TFont font;
    filter.Start(2100, 2970, font);
    filter.NewPage();
    // Page 1 has begun by now, so the failure falls inside an open page: its later texts are
    // dropped, but its end still has to be announced.
    filter.Fail();
    filter.TextOut(0, 0, font, clNone, taLeftJustify, QStringLiteral("after the failure"));
    filter.EndPage();
    // After the failure this call neither raises the page number nor reaches DoBeginPage, so both
    // stay at 1.
    filter.NewPage();
    EXPECT_EQ(filter.PageNumber(), 1);
    EXPECT_EQ(filter.begun, 1);
    filter.EndPage();
    // The end event comes once for the page that failed and once for the EndPage after the refused
    // NewPage. Handlers can therefore see more ends than begins. The last ended page stays 1,
    // because the page number never moved on.
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(filter.LastEndedPage(), 1);
    EXPECT_TRUE(filter.written.isEmpty());
    // A new Start clears the failure and the count but not the last ended page.
    filter.Start(2100, 2970, font);
    EXPECT_FALSE(filter.Aborted());
    EXPECT_EQ(filter.PageNumber(), 0);
    EXPECT_EQ(filter.LastEndedPage(), 1);
}

TEST(FilterBaseTest, TheFiltersDescribeThemselvesAlike)
{
    ProbeFilter filter(QStringLiteral("x"));
    EXPECT_EQ(filter.GetDescription(), QStringLiteral("Enhanced, WYSIWYG Export Filters"));
    EXPECT_EQ(filter.GetVendorName(), QStringLiteral(JXQR_VENDOR_NAME));
    EXPECT_FALSE(filter.GetStreaming());
}

TEST(FilterBaseTest, PageFileNamesHaveNoFolderAndFourDigitsAtLeast)
{
    const struct {
        const char* work;
        const char* extension;
        int page;
        const char* name;
    } cases[] = {
        {"C:\\out\\rep", "jpg", 7, "rep0007.jpg"},       {"/tmp/out/Sales", "gif", 1, "Sales0001.gif"},
        {"/tmp/out/Sales", "htm", 12, "Sales0012.htm"},  {"report", "txt", 12345, "report12345.txt"},
        {"/tmp/a.b/Sales.", "jpg", 3, "Sales.0003.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.work);
        ProbeFilter filter(QStringLiteral("x"));
        filter.extension = QString::fromLatin1(c.extension);
        filter.Name(QString::fromLatin1(c.work));
        // The folder is cut off at either kind of separator, and a dot inside a folder name does
        // no harm. The number is padded, not cut: 7 gives 0007, 12345 stays as it is. A dot ending
        // the work name is kept, hence Sales.0003.jpg.
        EXPECT_EQ(filter.MakePageFileName(c.page), QString::fromLatin1(c.name));
    }
    // The sound way to drop a target's extension: by its dot, not by the length of ours.
    const std::pair<const char*, const char*> targets[] = {
        {"/out/Sales.jpeg", "/out/Sales"}, {"/out/report", "/out/report"},
        {"/a.b/report", "/a.b/report"},    {"C:\\out\\rep.txt", "C:\\out\\rep"},
        {"/out/.hidden", "/out/.hidden"},  {"x.tar.gz", "x.tar"}};
    // Only the last extension goes, so x.tar.gz becomes x.tar. A dot in a folder name does not
    // count, nor does one that starts the file name, so /a.b/report and /out/.hidden come back
    // unchanged.
    for (const auto& [target, base] : targets)
        EXPECT_EQ(TJxQRExportFilter::WithoutExtension(QString::fromLatin1(target)),
                  QString::fromLatin1(base))
            << target;
}

TEST(FilterBaseTest, APicturesBoxComesFromItsPixelsEvenWithoutAPrinterObject)
{
    ProbeFilter filter(QStringLiteral("x"));
    // At 96 pixels to the inch, 96 pixels are one inch, or 254 tenths of a millimetre, and 48
    // pixels are 127. The position passed in comes back untouched.
    const QImage picture(96, 48, QImage::Format_RGB32);
    const TJxQrExtRect alone = filter.GraphicExtRect(picture, 10, 20);
    EXPECT_DOUBLE_EQ(alone.Left, 10);
    EXPECT_DOUBLE_EQ(alone.Top, 20);
    EXPECT_NEAR(alone.Width, 254, 1e-9);
    EXPECT_NEAR(alone.Height, 127, 1e-9);
    TQRPrinter printer(2100, 2970, poPortrait, QString());
    filter.Attach(nullptr, &printer);
    // With a printer attached the width must stay 254: the box depends on the pixels and not on
    // the device.
    EXPECT_NEAR(filter.GraphicExtRect(picture, 0, 0).Width, 254, 1e-9);
}

TEST(FilterBaseTest, PicturesAreSavedWholeAsJpegOrBitmap)
{
    QTemporaryDir dir;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    const QByteArray jpeg = GraphicToJPEGStream(picture, 75);
    ASSERT_TRUE(IsJpegData(jpeg));
    TJPEGImage decoded;
    decoded.LoadFromData(jpeg);
    EXPECT_EQ(decoded.Bitmap().size(), picture.size());

    const struct {
        TJxImageFormat format;
        const char* name;
        const char* reader;
    } cases[] = {{ifJPG, "pic.jpg", "jpeg"}, {ifGIF, "pic.jpg", "jpeg"}, {ifBMP, "pic.bmp", "bmp"}};
    for (const auto& c : cases) {
        QString fileName;
        // The target is given without an extension; the routine adds the one for what it really
        // writes and hands the full name back in fileName. Asking for ifGIF therefore gives
        // pic.jpg.
        SaveGraphicAs(picture, c.format, fileName, dir.filePath(QStringLiteral("pic")), 50);
        EXPECT_EQ(fileName, dir.filePath(QString::fromLatin1(c.name)));
        // Reading the file back checks its contents and its size in pixels, not just the name it
        // was given.
        QImageReader reader(fileName);
        EXPECT_EQ(reader.format(), QByteArray(c.reader));
        EXPECT_EQ(reader.size(), picture.size());
    }
    // The GIF form is JPEG at the encoder's own quality (90), not at the one asked for.
    QString gifName;
    SaveGraphicAs(picture, ifGIF, gifName, dir.filePath(QStringLiteral("gif")), 5);
    QFile gif(gifName);
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    // The quality asked for, 5, is far from 90, so equal bytes show that the request was ignored.
    // A value near 90 would prove much less.
    EXPECT_EQ(gif.readAll(), GraphicToJPEGStream(picture, 90));
    // A folder that does not exist: an error, and no file.
    QString missing;
    EXPECT_THROW(SaveGraphicAs(picture, ifJPG, missing, dir.filePath(QStringLiteral("none/pic")), 50),
                 Exception);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none/pic.jpg"))));
}

TEST(SharedRoutinesTest, Table)
{
    CommaLocale comma;
    ASSERT_TRUE(comma.Ok()) << "the es_ES locale could not be made (localedef, package locales)";
    char probe[16];
    // Checks that the C library itself now writes a comma. Without this the fractions in the table
    // could come out with a point merely because the locale had not taken effect.
    std::snprintf(probe, sizeof probe, "%1.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale in force writes no decimal comma";

    // The routines run while this table is being filled, so under the comma locale, and must still
    // write a point. Hex 80 is 128, and 128 / 255 = 0.50196 gives 0.5020. Text that is not
    // hexadecimal counts as zero. Replaced text is not searched again, so three letters doubled
    // give six and the routine ends.
    const struct {
        const char* routine;
        QString result;
        const char* expected;
    } cases[] = {
        {"ReplaceString dots", ReplaceString("a.b.c", ".", ","), "a,b,c"},
        {"ReplaceString any case", ReplaceString("Total TOTAL", "total", "Sum"), "Sum Sum"},
        {"ReplaceString not again", ReplaceString("aaa", "a", "aa"), "aaaaaa"},
        {"ReplaceString keeps the rest", ReplaceString("xTotalx", "TOTAL", ""), "xx"},
        {"ReplaceString empty pattern", ReplaceString("abc", "", "z"), "abc"},
        {"ColorToHTMLHex blue", ColorToHTMLHex(clBlue), "0000FF"},
        {"ColorToHTMLHex olive", ColorToHTMLHex(clOlive), "808000"},
        {"ColorToHTMLHex system colour", ColorToHTMLHex(clBtnFace), "D4D0C8"},
        {"HexToUnitFraction 80", HexToUnitFraction("80"), "0.5020"},
        {"HexToUnitFraction FF", HexToUnitFraction("FF"), "1.0000"},
        {"HexToUnitFraction not hex", HexToUnitFraction("zz"), "0.0000"},
        {"ColorToPDFRGB red", ColorToPDFRGB(clRed), "1.0000 0.0000 0.0000"},
        {"HexToDecimalText", HexToDecimalText("FF"), "255"},
        {"HexToDecimalText not hex", HexToDecimalText("g1"), "0"},
        {"ColorComponentText blue", ColorComponentText(2, clBlue), "255"},
        {"ColorComponentText red of blue", ColorComponentText(0, clBlue), "0"},
        {"AddBackslash", AddBackslash("/tmp/out"), "/tmp/out/"},
        {"AddBackslash already", AddBackslash("C:\\out\\"), "C:\\out\\"},
        {"AddBackslash empty", AddBackslash(""), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, QString::fromLatin1(c.expected)) << c.routine;

    // Records by Y, then X; equal places keep the order they came in.
    QList<TJxQrTextRec> list;
    const std::tuple<double, double, const char*> records[] = {
        {10, 5, "a"}, {3, 5, "first"}, {1, 2, "b"}, {3, 5, "second"}};
    // Traced: "a" goes in first, "first" goes before it because 3 < 10 at the same Y, "b" goes to
    // the front for its smaller Y, and "second" stops behind "first", its equal.
    for (const auto& [x, y, text] : records) {
        TJxQrTextRec rec;
        rec.Pos = {x, y};
        rec.Text = QString::fromLatin1(text);
        AddSortedByPosition(rec, list);
    }
    QStringList order;
    for (const TJxQrTextRec& rec : list)
        order << rec.Text;
    EXPECT_EQ(order, (QStringList{"b", "first", "second", "a"}));

    QTemporaryDir dir;
    // None of the three folders exists yet, so the missing parents must be made as well.
    EXPECT_TRUE(ForceFolder(dir.filePath(QStringLiteral("a/b/c"))));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("a/b/c"))).isDir());
    // An empty text measures zero in height too, not the height of a line.
    EXPECT_EQ(GetTextExtent(TFont(), QString()), QSize(0, 0));
    EXPECT_EQ(GetTextExtent(TFont(QStringLiteral("Arial"), 10), QStringLiteral("W")).height(), 15);
}

TEST(SharedRoutinesTest, ControlsBandsAndTheirBoxes)
{
    TQuickRep report;
    auto* band = new TQRBand(&report, rbDetail);
    band->SetLength(200);
    band->SetColor(clYellow);
    auto* first = new TQRLabel(band);
    auto* middle = new TQRLabel(band);
    auto* last = new TQRLabel(band);
    last->SetSize(10, 20, 300, 40);
    EXPECT_TRUE(IsLastControlInBand(last, false));
    EXPECT_FALSE(IsLastControlInBand(middle, false));
    // A disabled control no longer counts, so the place of last control passes to the one before
    // it. Code that closes a band at its last control relies on this.
    last->SetEnabled(false);
    EXPECT_TRUE(IsLastControlInBand(middle, false));
    // With ByFlag the walk looks for a control still printing content of an earlier page.
    EXPECT_TRUE(IsLastControlInBand(first, true)); // none is: true
    // Now one control is unfinished, so it alone is the last by this rule, although two others
    // follow it in the band.
    first->SetPrintFinished(false);
    EXPECT_TRUE(IsLastControlInBand(first, true));
    EXPECT_FALSE(IsLastControlInBand(middle, true));
    // A label placed straight on the report has no band to be last in. The report itself and a
    // null pointer also answer false, so callers need not check first.
    auto* loose = new TQRLabel(&report);
    EXPECT_FALSE(IsLastControlInBand(loose, false));
    EXPECT_FALSE(IsLastControlInBand(&report, false));
    EXPECT_FALSE(IsLastControlInBand(nullptr, true));

    // The two numbers are the band's offset, added to the control's own place: 100 + 10 = 110 and
    // 300 + 20 = 320. The size is taken over as it is.
    const TJxQrExtRect box = ControlExtRect(*last, 100, 300);
    EXPECT_DOUBLE_EQ(box.Left, 110);
    EXPECT_DOUBLE_EQ(box.Top, 320);
    EXPECT_DOUBLE_EQ(box.Width, 300);
    const TJxQrExtRect bandBox = BandExtRect(*band);
    EXPECT_DOUBLE_EQ(bandBox.Width, 1900);
    EXPECT_DOUBLE_EQ(bandBox.Height, 200);

    // With the flag true, a control of its band's colour needs no background, since the band shows
    // the same yellow; with false it does. White on yellow needs one, and a transparent control
    // needs none even with false.
    middle->SetColor(clYellow);
    EXPECT_FALSE(NeedsBackground(*middle, true));
    EXPECT_TRUE(NeedsBackground(*middle, false));
    middle->SetColor(clWhite);
    EXPECT_TRUE(NeedsBackground(*middle, true));
    middle->SetTransparent(true);
    EXPECT_FALSE(NeedsBackground(*middle, false));

    // A new frame has no full set of sides, and dropping a single side after SetAll is enough to
    // make the answer false again.
    TQRFrame frame;
    EXPECT_FALSE(AllFrameSides(frame));
    frame.SetAll(true);
    EXPECT_TRUE(AllFrameSides(frame));
    frame.DrawLeft = false;
    EXPECT_FALSE(AllFrameSides(frame));
}

TEST(ReportErrorTest, GoesToTheHandlerWhenThereIsOneElseToAnErrorBox)
{
    EventScope scope;
    std::vector<vcl::MessageRecord> boxes;
    // Stands in for the user: it keeps what the box would show and answers OK, so the test does
    // not wait at a dialog.
    vcl::MessageBoxes::SetAnswerer([&](const vcl::MessageRecord& box) {
        boxes.push_back(box);
        return int(mrOk);
    });
    ProbeFilter filter(QStringLiteral("x"));
    // This call counts on no error handler being set yet, as EventScope saves the handlers without
    // clearing them.
    ReportError(&filter, QStringLiteral("sin manejador"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, mtError);
    EXPECT_EQ(boxes[0].buttons, TMsgDlgButtons(mbOK));
    EXPECT_EQ(boxes[0].text, QStringLiteral("sin manejador"));

    std::vector<std::pair<TJxQRExportFilter*, QString>> handled;
    GlobalExportSettings->OnErrorMessage = [&](TJxQRExportFilter* sender, const QString& message) {
        handled.emplace_back(sender, message);
        // Thrown after the call is recorded. ReportError must hold the exception back, or the
        // second report below would not be reached.
        throw Exception(QStringLiteral("a handler that fails"));
    };
    ReportError(&filter, LoadResString(JxQrConsts::SFileNotCreated));
    // A message may come without a filter; the handler then gets a null sender and must not use it
    // unchecked.
    ReportError(nullptr, QStringLiteral("de un ajuste"));
    // The answerer writes to a local list, so it is taken away before that list goes.
    vcl::MessageBoxes::SetAnswerer(nullptr);
    // Still the one box from before the handler was set: a handler that fails does not bring the
    // box back.
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0].first, &filter);
    EXPECT_TRUE(
        handled[0].second.startsWith(QStringLiteral("File could not be created!\r\n\r\nPossible cause:")));
    EXPECT_EQ(handled[1].first, nullptr);
}

} // namespace
