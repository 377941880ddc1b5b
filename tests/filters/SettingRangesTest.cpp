// The numeric settings where the writers use them: a picture resolution or a text scale out of its
// range, set by code rather than through the dialog, is refused with a message naming the field and
// its range before any file is made; a resolution of 0 or less keeps a picture's own pixels; and no
// picture larger than 65,500 pixels a side is begun.

#include "FilterTest.h"
#include "RunTool.h"

#include "filters/JxQrCtrls.h"
#include "filters/JxQrDocument.h"
#include "filters/JxQrHtml.h"
#include "filters/JxQrPdf.h"
#include "filters/JxQrPictures.h"
#include "filters/JxQrRtf.h"
#include "filters/JxQrText.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Exception.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace
{

const QString DpiRange = QStringLiteral(
    "is out of range: it must be -1 (the picture's own size) or a whole number from 24 to 600");

TEST(SettingRangesTest, APictureAtAnImageDpi)
{
    const QImage picture(144, 72, QImage::Format_RGB32);
    const struct {
        int dpi;
        QSize size; // empty when refused
    } cases[] = {
        {-1, QSize(144, 72)}, {0, QSize(144, 72)},    {-7, QSize(144, 72)},
        {24, QSize(48, 24)},  {144, QSize(288, 144)}, {600, QSize(1200, 600)},
        {23, QSize()},        {601, QSize()},         {20000, QSize()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        if (c.size.isValid()) {
            EXPECT_EQ(TJxQRDocumentFilter::PictureAtImageDPI(picture, c.dpi).size(), c.size);
            continue;
        }
        try {
            TJxQRDocumentFilter::PictureAtImageDPI(picture, c.dpi);
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Image DPI %1 ").arg(c.dpi) + DpiRange);
        }
    }
    // In range, but a picture of 83,334 pixels across: refused before it is made.
    try {
        TJxQRDocumentFilter::ScaleGraphicToDPI(QImage(10000, 10, QImage::Format_RGB32), 600);
        ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The picture would be 83333 by 83 pixels: no picture can be "
                                              "made larger than 65500 pixels a side"));
    }
    EXPECT_EQ(TJxQRDocumentFilter::ScaleGraphicToDPI(QImage(7860, 10, QImage::Format_RGB32), 600).width(),
              65500);
}

// A report of one band with a picture control of the filters of 40 by 20 pixels, its Stretch off.
class PictureSaveTest : public FilterTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto* band = new TQRBand(&report, rbTitle);
        band->SetLength(300);
        (new TQRLabel(band))->SetCaption(QStringLiteral("Fotos"));
        auto* image = new TJxQRImage(band);
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        image->Picture().SetImage(red);
        image->SetSize(500, 0, 40 * 254 / 96.0, 20 * 254 / 96.0);
    }

    // The message of the failure that ended the save; empty when it ended well.
    QString Save(const TQRExportFilterClass* filterClass, const QString& name)
    {
        try {
            TQRPreviewForm form(report);
            form.SaveTo(filterClass, Path(name));
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }

    void EmptyFolder()
    {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }

    // Every file under the folder, by its path in it.
    QStringList Files() const
    {
        QStringList files;
        for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << QDir(dir.path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    TQuickRep report;
};

struct WriterCase {
    const char* name;
    const TQRExportFilterClass* (*filterClass)();
    TJxQRDocumentFilterSettings& (*settings)();
    const char* target;
    // The size of the picture written, as an independent reader finds it in the files.
    QSize (*picture)(const QString& folder);
};

QSize pdfPicture(const QString& folder)
{
    const QString list =
        RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), folder + "/fotos.pdf"});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\n\\s*\\d+\\s+\\d+\\s+image\\s+(\\d+)\\s+(\\d+)\\s"))
            .match(list);
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

// The size PIL reads of a picture file.
QSize pilSize(const QString& file)
{
    const QString size = RunTool(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import sys\nfrom PIL import Image\n"
                                                 "print('%d %d' % Image.open(sys.argv[1]).size)"),
                                  file})
                             .trimmed();
    return QSize(size.section(u' ', 0, 0).toInt(), size.section(u' ', 1, 1).toInt());
}

QSize htmlPicture(const QString& folder)
{
    QDirIterator it(folder, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? pilSize(it.next()) : QSize();
}

// The JPEG data of the RTF's picture group, read by PIL.
QSize rtfPicture(const QString& folder)
{
    const QByteArray rtf = ReadFileBytes(folder + "/fotos.rtf");
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\\\jpegblip[^{}]*\\\\bin(\\d+) "))
                                          .match(QString::fromLatin1(rtf));
    if (!m.hasMatch()) return QSize();
    QFile picture(folder + "/picture.jpg");
    if (!picture.open(QIODevice::WriteOnly)) return QSize();
    picture.write(rtf.mid(m.capturedEnd(), m.captured(1).toInt()));
    picture.close();
    return pilSize(picture.fileName());
}

const WriterCase writers[] = {
    {"PDF", [] { return FilterClass<TJxQRPDFFilter>(); },
     []() -> TJxQRDocumentFilterSettings& { return GlobalExportSettings->PDF(); }, "fotos.pdf", pdfPicture},
    {"HTML", [] { return FilterClass<TJxQRHTMLFilter>(); },
     []() -> TJxQRDocumentFilterSettings& { return GlobalExportSettings->HTML(); }, "fotos.htm",
     htmlPicture},
    {"RTF", [] { return FilterClass<TJxQRRTFFilter>(); },
     []() -> TJxQRDocumentFilterSettings& { return GlobalExportSettings->RTF(); }, "fotos.rtf", rtfPicture},
};

TEST_F(PictureSaveTest, AnImageDpiOutOfRangeIsRefusedAndNothingIsWritten)
{
    for (const WriterCase& w : writers) {
        SCOPED_TRACE(w.name);
        w.settings().SetImageDPI(20000);
        EXPECT_EQ(Save(w.filterClass(), QString::fromLatin1(w.target)), "Image DPI 20000 " + DpiRange);
        EXPECT_EQ(Files(), QStringList()) << "nothing written";
        w.settings().SetImageDPI(-1);
    }
}

TEST_F(PictureSaveTest, AnImageDpiOfZeroOrLessKeepsThePicturesOwnPixels)
{
    for (const WriterCase& w : writers) {
        SCOPED_TRACE(w.name);
        for (int dpi : {0, -5, 144}) {
            SCOPED_TRACE(dpi);
            w.settings().SetImageDPI(dpi);
            EmptyFolder();
            ASSERT_EQ(Save(w.filterClass(), QString::fromLatin1(w.target)), QString());
            EXPECT_EQ(w.picture(dir.path()), dpi == 144 ? QSize(80, 40) : QSize(40, 20));
        }
        w.settings().SetImageDPI(-1);
    }
}

TEST_F(PictureSaveTest, ATextScaleOutOfRangeIsRefusedAndNothingIsWritten)
{
    const struct {
        double scale;
        const char* refusal; // empty when the file is written
    } cases[] = {
        {20, "XScaleFactor 20 is out of range: it must be a number from 0.1 to 10"},
        {0.05, "XScaleFactor 0.05 is out of range: it must be a number from 0.1 to 10"},
        {0, ""}, // taken as 1
        {10, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        EmptyFolder();
        GlobalExportSettings->Text().SetXScaleFactor(c.scale);
        EXPECT_EQ(Save(FilterClass<TJxQRTextFilter>(), QStringLiteral("fotos.txt")),
                  QString::fromLatin1(c.refusal));
        EXPECT_EQ(Files(), *c.refusal ? QStringList() : QStringList{QStringLiteral("fotos.txt")});
    }
}

// A page of 20 metres would be a bitmap of 75,591 pixels down: refused before it is made.
TEST_F(PictureSaveTest, APageTooLargeForAPictureIsRefusedAndNothingIsWritten)
{
    report.Page().SetCustomSize(2100, 200000);
    const QString refusal = Save(FilterClass<TJxQRJPEGFilter>(), QStringLiteral("fotos.jpg"));
    EXPECT_TRUE(refusal.startsWith(QLatin1String("The picture would be 794 by 75591 pixels")))
        << refusal.toStdString();
    EXPECT_EQ(Files(), QStringList());
}

} // namespace
