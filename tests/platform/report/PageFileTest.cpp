// Long reports: the pages past those kept in memory go to a temporary file and come back as they
// were drawn; the file goes with the pages, on failure too; a full disk gives a clear error.

#include "Recording.h"

#include "platform/db/FileSizeLimit.h"
#include "platform/db/MemoryDataSet.h"
#include "platform/report/PagePicture.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Exception.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace
{

constexpr int RowsPerPage = 2;
const int LongReportPages = TQRPrinter::PagesInMemory + 40;

QImage drawn(const qr::PagePicture& page)
{
    QImage image(420, 594, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.Replay(painter, image.width() / page.PaperWidth());
    return image;
}

// Each finished page drawn as the filter sees it, before it goes anywhere.
class DrawingFilter : public RecordingFilter
{
public:
    using RecordingFilter::RecordingFilter;
    void EndPage() override
    {
        pages[QRPrinter()->PageNumber()] = drawn(QRPrinter()->PagePicture());
        RecordingFilter::EndPage();
    }
    std::map<int, QImage> pages;
};

// The temporary folder pointed at a folder of the test's own while the object lives.
class OwnTempFolder
{
public:
    OwnTempFolder() : previous_(qgetenv("TMPDIR")) { qputenv("TMPDIR", folder.path().toLocal8Bit()); }
    ~OwnTempFolder() { qputenv("TMPDIR", previous_); }
    // The files of the folder, with those the process holds open there without a name.
    QStringList Files() const
    {
        QStringList files = QDir(folder.path()).entryList(QDir::Files);
        std::error_code error;
        for (const auto& link : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            const QString target =
                QString::fromStdString(std::filesystem::read_symlink(link, error).string());
            const QString name = target.mid(folder.path().size() + 1).section(u' ', 0, 0);
            if (target.startsWith(folder.path() + u'/') && !files.contains(name)) files << name;
        }
        return files;
    }
    QTemporaryDir folder;

private:
    QByteArray previous_;
};

// Two rows a page over every kind of item: a coloured header with a shared logo, a bold title and
// the page number; texts left, right and centred, a clipped text, a picture of each row's own, an
// ellipse, a line, a frame.
class LongReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set.AddFieldDef(QStringLiteral("code"), db::TFieldType::ftInteger);
        set.AddFieldDef(QStringLiteral("name"), db::TFieldType::ftString, 60);
        set.CreateDataSet();
        for (int i = 0; i < LongReportPages * RowsPerPage; ++i)
            set.AppendRecord({i, QStringLiteral("Empleado número %1 · Peña").arg(i)});
        report.SetDataSet(&set);
        auto* header = new TQRBand(&report, rbPageHeader);
        header->SetLength(200);
        header->SetColor(0xE0F0FF);
        auto* title = new TQRLabel(header);
        title->SetCaption(QStringLiteral("Listado largo"));
        title->Font() = TFont(QStringLiteral("Arial"), 14, fsBold);
        title->SetSize(0, 0, 1000, 80);
        QImage logo(24, 12, QImage::Format_RGB32);
        logo.fill(QColor(200, 30, 40));
        auto* picture = new TQRImage(header);
        picture->Picture().SetImage(logo);
        picture->SetSize(1100, 0, 240, 120);
        picture->SetStretch(true);
        auto* page = new TQRSysData(header);
        page->SetData(qrsPageNumber);
        page->SetText(QStringLiteral("Página "));
        page->SetAlignment(taRightJustify);
        page->SetSize(1400, 0, 500, 60);

        auto* detail = new TQRBand(&report, rbDetail);
        detail->SetLength(1200);
        detail->Frame().DrawBottom = true;
        auto* code = new TQRDBText(detail);
        code->SetDataSet(&set);
        code->SetDataField(QStringLiteral("code"));
        code->SetAlignment(taRightJustify);
        code->SetSize(0, 0, 300, 50);
        auto* name = new TQRDBText(detail);
        name->SetDataSet(&set);
        name->SetDataField(QStringLiteral("name"));
        name->SetAlignment(taCenter);
        name->Font() = TFont(QStringLiteral("Times New Roman"), 11, fsItalic, clBlue);
        name->SetSize(400, 0, 900, 50);
        auto* clipped = new TQRDBText(detail);
        clipped->SetDataSet(&set);
        clipped->SetDataField(QStringLiteral("name"));
        clipped->SetAutoSize(false);
        clipped->SetSize(400, 100, 150, 50);
        auto* ellipse = new TQRShape(detail);
        ellipse->SetShape(qrsCircle);
        ellipse->Brush() = TBrush{clYellow, bsSolid};
        ellipse->SetSize(0, 200, 300, 200);
        auto* line = new TQRShape(detail);
        line->SetShape(qrsHorLine);
        line->SetSize(400, 200, 800, 100);
        auto* photo = new TQRImage(detail);
        photo->SetSize(1400, 200, 200, 200);
        photo->SetStretch(true);
        detail->BeforePrint = [this, photo](TQRCustomBand*, bool&) {
            QImage own(8, 8, QImage::Format_ARGB32);
            own.fill(QColor::fromHsv(set.RecNo() % 360, 200, 200));
            photo->Picture().SetImage(own);
        };
    }

    OwnTempFolder temp;
    db::TMemoryDataSet set;
    TQuickRep report;
};

} // namespace

TEST_F(LongReportTest, PagesPastTheMemoryOnesComeBackAsTheyWereDrawn)
{
    DrawingFilter filter(QStringLiteral("x"));
    report.ExportToFilter(&filter);
    ASSERT_EQ(filter.pages.size(), size_t(LongReportPages));
    // A run into a filter keeps no pages and so no file.
    EXPECT_TRUE(temp.Files().isEmpty());

    ASSERT_TRUE(report.PreparePrint());
    const TQRPrinter& printer = *report.QRPrinter();
    ASSERT_EQ(printer.FinishedPages(), LongReportPages);
    EXPECT_EQ(temp.Files().size(), 1) << temp.Files().join(u' ').toStdString();
    const int kept = TQRPrinter::PagesInMemory;
    for (int number : {1, kept, kept + 1, kept + 2, kept + 17, LongReportPages, kept + 1}) {
        SCOPED_TRACE(number);
        const qr::PagePicture& page = printer.Page(number);
        EXPECT_GT(page.Count(), 10);
        EXPECT_TRUE(drawn(page) == filter.pages.at(number));
    }
    // Two pages read back stay while a third is read.
    const qr::PagePicture& first = printer.Page(kept + 3);
    const qr::PagePicture& second = printer.Page(kept + 4);
    EXPECT_TRUE(drawn(first) == filter.pages.at(kept + 3));
    EXPECT_TRUE(drawn(second) == filter.pages.at(kept + 4));
    EXPECT_THROW(printer.Page(LongReportPages + 1), EQRError);

    // The preview shows a page from the file and holds it while others are read.
    TQRPreviewForm form(report);
    form.LastPage();
    EXPECT_EQ(form.StatusText(), QStringLiteral("Página %1 de %1   Zoom 100 %").arg(LongReportPages));
    printer.Page(kept + 5);
    printer.Page(kept + 6);
    form.resize(700, 900);
    // A picture of the window on a page from the file, for a look.
    EXPECT_TRUE(form.grab().save(QStringLiteral(NUVREL_BINARY_DIR "/report-preview-page-file.png")));
    report.DonePrint();
    EXPECT_TRUE(temp.Files().isEmpty());
}

TEST_F(LongReportTest, TheFileGoesWithThePreviewAndWithAFailedGeneration)
{
    int shown = 0;
    TQRPreviewForm::SetShowHook([&](TQRPreviewForm& form) {
        ++shown;
        EXPECT_EQ(form.PageCount(), LongReportPages);
        EXPECT_EQ(temp.Files().size(), 1);
    });
    report.Preview();
    TQRPreviewForm::SetShowHook(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(temp.Files().isEmpty());

    report.BandList().back()->AfterPrint = [this](TQRCustomBand*, bool) {
        if (report.PageNumber() == TQRPrinter::PagesInMemory + 20)
            throw Exception(QStringLiteral("fallo de prueba"));
    };
    EXPECT_THROW(report.PreparePrint(), Exception);
    EXPECT_TRUE(temp.Files().isEmpty());
}

TEST_F(LongReportTest, AFullDiskGivesAClearErrorAndLeavesNoFile)
{
    try {
        FileSizeLimit full(1);
        report.PreparePrint();
        ADD_FAILURE() << "the generation went on past a full disk";
    } catch (const EQRError& error) {
        const QString text = error.Message();
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("No se pudo guardar la página %1 en el archivo temporal de "
                                           "las páginas en ")
                                .arg(TQRPrinter::PagesInMemory + 1)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("(¿disco lleno?)"))) << text.toStdString();
        EXPECT_TRUE(text.contains(temp.folder.path())) << text.toStdString();
    }
    EXPECT_EQ(report.QRPrinter(), nullptr);
    EXPECT_TRUE(temp.Files().isEmpty());
}
