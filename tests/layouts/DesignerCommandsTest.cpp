// The designer window's commands as its user meets them, offscreen: copy, cut and paste by their keys,
// the page and printer set-up keeping its choice, where the save dialog starts, the tool bar's
// pictures, and the colours of a layout in the preview, the print and the files saved from it.

#include "DesignerWindowFixture.h"
#include "layouts/Reportdb.h"

#include "filters/JxQrPdf.h"
#include "filters/JxQrPictures.h"
#include "platform/report/QRPrntr.h"
#include "platform/vcl/Dialogs.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace qrd;

// Gives each test a configuration folder of its own inside the fixture's scratch folder. The tests
// steer the file dialogs through the inherited openName and saveAs, and read the names offered
// from proposals.
class DesignerCommandsTest : public DesignerWindowTest
{
protected:
    void SetUp() override
    {
        // Set before the inherited set-up runs, so whatever that creates already sees this folder;
        // TearDown undoes the two in reverse order.
        qputenv("NUVREL_CONFIG", dir.filePath(QStringLiteral("config")).toUtf8());
        DesignerWindowTest::SetUp();
    }
    void TearDown() override
    {
        DesignerWindowTest::TearDown();
        qunsetenv("NUVREL_CONFIG");
    }

    // An empty layout with one detail band holding one label, the window shown and active.
    TQRDesignLabel* showWithLabel()
    {
        ClearReportForm(form.get(), true);
        auto* band = new TQRDesignBand(form->QuickReport, rbDetail);
        band->setObjectName(QStringLiteral("Detalle"));
        band->SetHeight(60);
        auto* label = new TQRDesignLabel(band);
        label->setObjectName(QStringLiteral("Etiqueta"));
        label->SetCaption(QStringLiteral("Hola"));
        label->SetBounds(8, 8, 80, 17);
        form->resize(1000, 700);
        form->show();
        // Shortcuts reach their actions only in an active window, so the tests that send keys
        // depend on this wait and on the focus given below.
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->QRepDesigner1->Surface()->setFocus();
        return label;
    }

    // Gives null for an unknown name, and the callers use the result unchecked, so a renamed
    // action must be renamed here too.
    QAction* command(const char* name) { return form->findChild<QAction*>(QLatin1String(name)); }
};

TEST_F(DesignerCommandsTest, PasteIsOfferedAsSoonAsTheClipboardHoldsElements)
{
    // Copy leaves the label in the band and Cut takes it out, so after the paste the band holds 2
    // elements in the first case and 1 in the second.
    const struct {
        const char* command;
        Qt::Key key;
        int left; // elements in the band after the command
    } cases[] = {{"Copy1", Qt::Key_C, 1}, {"Cut1", Qt::Key_X, 0}};
    for (const auto& c : cases) {
        // The first case leaves its elements on the clipboard, which would have Paste enabled
        // before the second case begins.
        QApplication::clipboard()->clear();
        TQRDesignLabel* label = showWithLabel();
        TQRCustomBand* band = form->QuickReport->Bands(0);
        EXPECT_FALSE(command("Paste1")->isEnabled()) << c.command;
        form->QRepDesigner1->Select(label);
        QTest::keyClick(form->QRepDesigner1->Surface(), c.key, Qt::ControlModifier);
        EXPECT_EQ(band->ControlCount(), c.left) << c.command;
        // Nothing else happened: the clipboard alone enables Paste.
        EXPECT_TRUE(command("Paste1")->isEnabled()) << c.command;
        QTest::keyClick(form->QRepDesigner1->Surface(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(band->ControlCount(), c.left + 1) << c.command; // back into the band it came from
        // The pasted element is expected last in the band, after the original if that is still
        // there.
        auto* pasted = qobject_cast<TQRDesignLabel*>(band->Controls(band->ControlCount() - 1));
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->Caption(), QStringLiteral("Hola"));
        // Pasting must select the new element alone, in place of the one copied.
        EXPECT_EQ(form->QRepDesigner1->Selection(), QList<QObject*>{pasted});
        EXPECT_TRUE(form->QRepDesigner1->Modified());
    }
    // Elements put on the clipboard by another window are offered here too.
    TRepFormDB other;
    auto* band = new TQRDesignBand(other.QuickReport, rbDetail);
    auto* label = new TQRDesignLabel(band);
    label->setObjectName(QStringLiteral("Otra"));
    // Removes what the last case put there, so that the next check starts with Paste disabled.
    QApplication::clipboard()->clear();
    EXPECT_FALSE(command("Paste1")->isEnabled());
    other.QRepDesigner1->Select(label);
    // This second window is not shown, so its command is run directly and not by a key.
    other.QRepDesigner1->Execute(TDesignCommand::Copy);
    EXPECT_TRUE(command("Paste1")->isEnabled());
}

TEST_F(DesignerCommandsTest, ThePrinterSetUpKeepsItsChoiceForTheNextPrint)
{
    // Two made-up printers replace those of the machine, so the rows are the same everywhere: 0
    // the default, 1 Oficina, 2 Contabilidad.
    TRepFormDB::PrinterNames = [] {
        return QStringList{QStringLiteral("Oficina"), QStringLiteral("Contabilidad")};
    };
    // The cases run in order on one window, each starting from what the last one kept. A printer's
    // index is its row less one: row 2 gives 1, row 0 gives -1 for the default. The cancelled case
    // therefore expects the index, paper and orientation of the case before it.
    const struct {
        int printer; // row: 0 the default printer
        int paper;   // row of A4, A3, A5...
        int orientation;
        TModalResult answer;
        int index; // the report's printer index after it
        TQRPaperSize size;
        TPrinterOrientation kept;
    } cases[] = {
        {2, 2, 1, mrOk, 1, A5, poLandscape},
        {1, 1, 0, mrCancel, 1, A5, poLandscape}, // a cancelled set-up changes nothing
        {0, 0, 0, mrOk, -1, A4, poPortrait},
        {1, 4, 1, mrOk, 0, Letter, poLandscape},
    };
    for (const auto& c : cases) {
        QStringList shown;
        TDesignDialog::SetShowHook([&](TDesignDialog& dialog) {
            auto* printer = dialog.findChild<QComboBox*>(QStringLiteral("PrinterCombo"));
            auto* paper = dialog.findChild<QComboBox*>(QStringLiteral("PaperCombo"));
            auto* orientation = dialog.findChild<QComboBox*>(QStringLiteral("OrientationCombo"));
            // Leaving before anything is noted makes the count of three below fail, where a
            // missing box would otherwise be dereferenced.
            if (!printer || !paper || !orientation) return mrCancel;
            // Noted before the boxes are changed, so these are the choices the dialog opened with.
            shown << printer->currentText() << paper->currentText() << orientation->currentText();
            printer->setCurrentIndex(c.printer);
            paper->setCurrentIndex(c.paper);
            orientation->setCurrentIndex(c.orientation);
            return c.answer;
        });
        form->PrinterSetupMIClick();
        ASSERT_EQ(shown.size(), 3);
        const TQRPage& page = form->QuickReport->Page();
        EXPECT_EQ(form->QuickReport->PrinterSettings().PrinterIndex, c.index) << c.printer << c.paper;
        EXPECT_EQ(page.PaperSize(), c.size);
        EXPECT_EQ(page.Orientation(), c.kept);
        // The pages of the next preview and print are of that paper.
        ASSERT_TRUE(form->QuickReport->PreparePrint());
        // Read between PreparePrint and DonePrint, while the generated pages are there to be
        // asked.
        EXPECT_EQ(form->QuickReport->QRPrinter()->Orientation(), c.kept);
        EXPECT_DOUBLE_EQ(form->QuickReport->QRPrinter()->PaperWidth(), page.Width());
        form->QuickReport->DonePrint();
    }
    // The next showing starts from what was kept, and the layout file keeps it too.
    const QString file = dir.filePath(QStringLiteral("carta.QR2"));
    saveAs = file;
    form->SaveSpeedButtonClick();
    // A new window knows nothing of the choices above, so what its dialog shows must have come
    // from the file.
    TRepFormDB reopened;
    openName = file;
    reopened.LoadSpeedButtonClick();
    QStringList shown;
    TDesignDialog::SetShowHook([&](TDesignDialog& dialog) {
        // The order of the names fixes the order of the texts expected below.
        for (const char* name : {"PrinterCombo", "PaperCombo", "OrientationCombo"})
            shown << dialog.findChild<QComboBox*>(QLatin1String(name))->currentText();
        return mrCancel;
    });
    reopened.PrinterSetupMIClick();
    // The last case above: printer row 1, Letter and landscape.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Oficina"), QStringLiteral("Carta"),
                                  QStringLiteral("Horizontal")}));
}

TEST_F(DesignerCommandsTest, TheSaveDialogStartsWithTheLayoutsFolderAndName)
{
    // The folder that SetUp named in NUVREL_CONFIG, where a layout without a file is expected to
    // be saved.
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString elsewhere = dir.filePath(QStringLiteral("otros/nomina.QR2"));
    // Saving needs the subfolder to exist already.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(elsewhere).absolutePath()));
    {
        TRepFormDB saved;
        saved.QRepDesigner1->SaveReport(elsewhere);
    }
    // A new layout is proposed under its title, with the characters a file name cannot hold turned
    // into "_": the colon and the slash of "Pagos: enero/febrero" both change. An empty title
    // gives QuickReport. A layout loaded from a file keeps that file's path, whatever its title.
    const struct {
        const char* title;  // of a new layout
        const char* opened; // a layout file loaded before; empty for a new layout
        QString proposal;
    } cases[] = {
        {"Salarios", "", config + QStringLiteral("/Salarios.QR2")},
        {"Pagos: enero/febrero", "", config + QStringLiteral("/Pagos_ enero_febrero.QR2")},
        {"", "", config + QStringLiteral("/QuickReport.QR2")},
        {"Salarios", "x", elsewhere},
    };
    for (const auto& c : cases) {
        // A new window for each case, so no file name is left over from the case before.
        form = std::make_unique<TRepFormDB>();
        // The text only says whether to load; the file loaded is the one saved above.
        if (*c.opened) {
            openName = elsewhere;
            form->LoadSpeedButtonClick();
        }
        form->QuickReport->SetReportTitle(QString::fromUtf8(c.title));
        proposals.clear();
        saveAs.clear(); // cancelled: nothing is saved
        form->SaveAsMIClick();
        ASSERT_EQ(proposals.size(), 1) << c.title;
        EXPECT_EQ(proposals[0], c.proposal) << c.title;
    }
    // After a save under a name, the dialog proposes that file.
    form = std::make_unique<TRepFormDB>();
    saveAs = dir.filePath(QStringLiteral("nuevo.QR2"));
    form->SaveAsMIClick();
    // Drops the proposal of the first save, so the one counted below is that of the second.
    proposals.clear();
    form->SaveAsMIClick();
    ASSERT_EQ(proposals.size(), 1);
    EXPECT_EQ(proposals[0], saveAs);
}

TEST_F(DesignerCommandsTest, TheToolBarShowsPicturesWithTheirHints)
{
    form->resize(1200, 800);
    // isVisible() is false for the buttons of a window that is not shown, and the last loop would
    // then check nothing.
    form->show();
    // The names are those of actions or of the buttons themselves; the lookup below tries both.
    const struct {
        const char* name;
        const char* hint;
    } buttons[] = {
        {"NewSpeedButton", "Crear un nuevo reporte"},
        {"LoadSpeedButton", "Abrir un reporte"},
        {"SaveSpeedButton", "Grabar reporte actual"},
        {"PreviewSpeedButton", "Presentación preeliminar"},
        {"PrintSpeedButton", "Imprimir reporte"},
        {"Cut1", "Cortar al portapapeles"},
        {"Copy1", "Copiar al portapapeles"},
        {"Paste1", "Pegar desde el portapapeles"},
        {"SendToBack1", "Enviar elemento hacia atrás"},
        {"BringToFront1", "Traer elemento al frente"},
        {"AlignLeft1", "Alinear bordes izquierdos"},
        {"CenterHorz1", "Alinear horizontalmente al centro"},
        {"BandCenterHorz1", "Centrar horizontalmente"},
        {"SpaceHorz1", "Espacios iguales horizontalmente"},
        {"AlignRight1", "Alinear bordes derechos"},
        {"AlignTop1", "Alinear bordes superiores"},
        {"CenterVert1", "Alinear verticalmente al centro"},
        {"BandCenterVert1", "Centrar verticalmente"},
        {"SpaceVert1", "Espacios iguales verticalmente"},
        {"AlignBottom1", "Alinear bordes inferiores"},
        {"SBPropSaveReport", "Propiedades Guardar Reporte"},
        {"SpeedButton7", "Salir del diseñador de reportes"},
    };
    std::vector<QImage> pictures;
    for (const auto& b : buttons) {
        QToolButton* button = nullptr;
        // An action has no picture on screen of its own, so the tool bar is asked for the button
        // that shows it. An action placed elsewhere gives null and fails the check below.
        if (auto* action = form->findChild<QAction*>(QLatin1String(b.name)))
            button = qobject_cast<QToolButton*>(form->ToolBar->widgetForAction(action));
        else
            button = form->findChild<QToolButton*>(QLatin1String(b.name));
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.hint)) << b.name;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << b.name;
        ASSERT_FALSE(button->icon().isNull()) << b.name;
        const QImage picture = button->icon().pixmap(24, 24).toImage();
        // A picture, not a blank: it has ink.
        int ink = 0;
        // Counts the pixels more than half opaque; more than 30 of the 576 in a 24 by 24 picture
        // must be.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ink += qAlpha(picture.pixel(x, y)) > 128;
        EXPECT_GT(ink, 30) << b.name;
        // Compares with every earlier picture. One picture is stored per row, so index i names the
        // same button in both lists.
        for (size_t i = 0; i < pictures.size(); ++i)
            EXPECT_NE(pictures[i], picture) << b.name << " looks like " << buttons[i].name;
        pictures.push_back(picture);
    }
    // No button of the bar shows a text in place of a picture.
    for (QToolButton* button : form->ToolBar->findChildren<QToolButton*>()) {
        // Skips separators, hidden buttons and those without an action, such as the bar's own
        // extension button.
        if (button->isVisible() && button->defaultAction() && !button->defaultAction()->isSeparator()) {
            EXPECT_FALSE(button->icon().isNull()) << button->defaultAction()->objectName().toStdString();
        }
    }
}

// Whether a page drawn at some pixels per inch has a colour near ink in an area of it (tenths of a
// millimetre from the paper's corner).
bool hasInk(const QImage& page, double perInch, const QRectF& units, const QColor& ink)
{
    // An inch is 254 tenths of a millimetre. At 72 pixels per inch a left edge of 200 falls on
    // pixel 56 and a width of 1000 covers 283 pixels.
    const double scale = perInch / 254;
    const QRect area(int(units.left() * scale), int(units.top() * scale), int(units.width() * scale),
                     int(units.height() * scale));
    // QRect's bottom() and right() are the last row and column inside it, hence the <= in both
    // loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Allows for smoothed edges: (250, 10, 10) is 25 away from pure red and counts as red,
            // while white is 510 away.
            if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) +
                    std::abs(c.blue() - ink.blue()) <
                60)
                return true;
        }
    return false;
}

// Builds a label and a shape with strong, distinct colours, sends them through a saved file, and
// looks for each colour in the area where its element must lie, on every way out of the report.
TEST_F(DesignerCommandsTest, ColoursReachThePreviewThePrintAndThePictureFiles)
{
    ClearReportForm(form.get(), true);
    auto* band = new TQRDesignBand(form->QuickReport, rbTitle);
    band->setObjectName(QStringLiteral("Titulo"));
    band->SetLength(500);
    auto* label = new TQRDesignLabel(band);
    label->setObjectName(QStringLiteral("Aviso"));
    label->SetCaption(QStringLiteral("Rojo sobre amarillo"));
    // With automatic sizing the label could shrink to its text and no longer fill the area
    // searched below.
    label->SetAutoSize(false);
    label->SetFont(TFont(QStringLiteral("Arial"), 20, fsBold, clRed));
    label->SetColor(clYellow);
    // A transparent label would not paint its yellow background.
    label->SetTransparent(false);
    label->SetSize(100, 50, 1000, 150);
    auto* shape = new TQRDesignShape(band);
    shape->setObjectName(QStringLiteral("Caja"));
    shape->SetShape(qrsRectangle);
    shape->Brush() = TBrush{clGreen, bsSolid};
    shape->Pen() = TPen{clBlue, 4, psSolid, 4};
    shape->SetSize(1200, 50, 500, 400);
    const QString file = dir.filePath(QStringLiteral("colores.QR2"));
    saveAs = file;
    form->SaveSpeedButtonClick();
    // The report checked below is the one read back, so a colour lost in the layout file fails
    // here as well.
    TRepFormDB reopened;
    openName = file;
    reopened.LoadSpeedButtonClick();
    TDesignQuickReport& report = *reopened.QuickReport;

    // Margins of 10 mm: the band starts 100 from the paper's top left corner.
    const QRectF labelBox(200, 150, 1000, 150), shapeBox(1300, 150, 500, 400);
    // Drawn in by 4 mm on each side to leave out the blue pen, so that only the brush is judged.
    const QRectF shapeInside = shapeBox.adjusted(40, 40, -40, -40);
    auto check = [&](const QImage& page, double perInch, const char* where) {
        // Inside a lambda a fatal failure leaves only the lambda, so the other outputs are still
        // checked.
        ASSERT_FALSE(page.isNull()) << where;
        EXPECT_TRUE(hasInk(page, perInch, labelBox, QColor(255, 255, 0)))
            << where << ": the label's background";
        EXPECT_TRUE(hasInk(page, perInch, labelBox, QColor(255, 0, 0))) << where << ": the label's text";
        EXPECT_TRUE(hasInk(page, perInch, shapeInside, QColor(0, 128, 0))) << where << ": the brush";
        // Not one white pixel may remain inside: a hatched or partly painted brush would pass the
        // line above but not this one.
        EXPECT_FALSE(hasInk(page, perInch, shapeInside, QColor(255, 255, 255)))
            << where << ": the brush fills";
        EXPECT_TRUE(hasInk(page, perInch, shapeBox, QColor(0, 0, 255))) << where << ": the pen";
    };

    // The preview shows the pages as they were generated.
    ASSERT_TRUE(report.PreparePrint());
    // The paper's size in pixels at 72 per inch; an A4 page of 2100 by 2970 units gives 595 by
    // 841.
    QImage preview(int(report.QRPrinter()->PaperWidth() / 254 * 72),
                   int(report.QRPrinter()->PaperLength() / 254 * 72), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the page need not paint its own background.
    preview.fill(Qt::white);
    {
        // In a block of its own, so the painter has finished before the image is read.
        QPainter painter(&preview);
        report.QRPrinter()->SetPageNumber(1);
        // The scale is in pixels per tenth of a millimetre and must match the 72 given to check.
        report.QRPrinter()->PaintPage(painter, 72.0 / 254);
    }
    check(preview, 72, "preview");

    // Printed (to a PDF printer here), drawn back by poppler.
    const QString pdf = dir.filePath(QStringLiteral("impreso.pdf"));
    {
        // The printer is gone at the end of the block, so the PDF is complete before pdftoppm
        // opens it.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        report.PrintPages(printer);
    }
    // Ends the PreparePrint above; the exports below are started without another one.
    report.DonePrint();
    QProcess pdftoppm;
    // With -singlefile the picture is named impreso.png, without a page number, and -r 72 matches
    // the resolution given to check.
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                    QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("impreso"))});
    // Also false when pdftoppm is not installed; a conversion that ran but failed leaves no
    // picture, which check reports.
    ASSERT_TRUE(pdftoppm.waitForFinished(60000));
    check(QImage(dir.filePath(QStringLiteral("impreso.png"))), 72, "print");

    // The picture files are the pages as drawn.
    {
        TJxQRBMPFilter bmp(dir.filePath(QStringLiteral("colores.bmp")));
        report.ExportToFilter(&bmp);
        // The name is asked of the filter, because a picture file holds one page and its name need
        // not be the one passed in.
        check(QImage(bmp.PageFileName()), 96, "BMP");
    }
    // The document writers receive the texts: the text's colour reaches the saved PDF.
    const QString saved = dir.filePath(QStringLiteral("colores.pdf"));
    {
        TJxQRPDFFilter filter(saved);
        report.ExportToFilter(&filter);
    }
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                    QStringLiteral("-singlefile"), saved, dir.filePath(QStringLiteral("colores"))});
    ASSERT_TRUE(pdftoppm.waitForFinished(60000));
    // A missing picture has no red pixel, so a failed conversion fails here too.
    EXPECT_TRUE(
        hasInk(QImage(dir.filePath(QStringLiteral("colores.png"))), 72, labelBox, QColor(255, 0, 0)));
}

} // namespace
