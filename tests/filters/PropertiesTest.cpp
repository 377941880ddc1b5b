// The filter settings dialog driven offscreen with mouse and keys: each control writes its setting at
// once, strict numbers refuse what does not convert, the enabling rules, closing undoes nothing, the
// kind boxes decide what the preview's save offers, the designer window's button opens it, and the
// PDF writer writes what the dialog set.

#include "ExportSettingsScope.h"
#include "PdfFile.h"

#include "filters/JxQrFilters.h"
#include "filters/JxQrPdf.h"
#include "filters/PropRepor.h"
#include "layouts/Reportdb.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Dialogs.h"
#include "support/ModalDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// The settings and the offered set, put back as they were when the test ends.
class SettingsScope
{
public:
    // The set of offered kinds is read here and put back by the destructor body, which runs before
    // settings_ is destroyed. A test may therefore withdraw kinds freely without the next test
    // seeing it.
    SettingsScope() : visible_(GlobalExportSettings->VisibleFilters()) {}
    ~SettingsScope() { GlobalExportSettings->SetVisibleFilters(visible_); }

private:
    ExportSettingsScope settings_;
    TJxQRVisibleFilters visible_;
};

// Looks the global object up on each call, so the capture-free lambdas in the tables below read
// the value in force at the moment they are called, not one taken when the table was built.
TJxQRExportSettings& S()
{
    return *GlobalExportSettings;
}

// Each test gets a fresh fixture, so boxes starts empty and no dialog is open until the test calls
// Open(). Settings that must be in force when the dialog is built are set before that call.
class PropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each message box is answered with OK and its text kept in boxes, so a test can count the
        // refusals and compare their wording. The lambda holds this, so it must be removed before
        // the fixture goes away; TearDown does that.
        vcl::MessageBoxes::SetAnswerer([this](const vcl::MessageRecord& box) {
            boxes << box.text;
            return mrOk;
        });
    }
    void TearDown() override
    {
        // The dialog goes first, while the answerer is still installed: a box raised during its
        // destruction would still be answered and recorded in a living list.
        dialog.reset();
        vcl::MessageBoxes::SetAnswerer({});
    }

    void Open()
    {
        // make_unique builds the new dialog before the pointer lets go of an old one, so a test
        // that opens twice resets dialog in between. Otherwise two dialogs would exist for a
        // moment and frmProperties, the global pointer, would have to serve both.
        dialog = std::make_unique<TfrmProperties>(component);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // The control, with its tab brought to the front as a user would.
    template <class T> T* Control(const char* name)
    {
        // The lookup needs both the object name and the type to match; asking for QWidget accepts
        // a control of whatever class. A missing name is recorded as a test failure and yields
        // null, which Click and Type check for.
        T* control = dialog->findChild<T*>(QLatin1String(name));
        if (!control) {
            ADD_FAILURE() << "no control " << name;
            return nullptr;
        }
        // Climbs from the control through its parents and asks the tab widget about each one.
        // indexOf gives -1 for a widget that is not a page, so just the page holding the control
        // is selected, and a control outside the tabs changes nothing.
        for (QWidget* w = control; w; w = w->parentWidget())
            if (dialog->PageControl()->indexOf(w) >= 0) dialog->PageControl()->setCurrentWidget(w);
        return control;
    }

    void Click(const char* name)
    {
        // Space goes through the box's own key handling, so its signals fire as they do for a
        // user. It toggles rather than sets: two calls bring the box back to where it was.
        if (auto* box = Control<QCheckBox>(name)) QTest::keyClick(box, Qt::Key_Space);
    }

    void Type(const char* name, const QString& text)
    {
        QWidget* edit = Control<QWidget>(name);
        if (!edit) return;
        // Selecting all first lets the first character replace the old text, so the edit never
        // passes through an empty value on the way. This matters where refusals are counted:
        // typing "-2" gives the texts "-" and "-2", with no '' before them. For an empty text,
        // Backspace removes the selection in one change.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            for (QChar ch : text) // as typed, accents included
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    bool EnabledWithCaption(const char* name)
    {
        // Returns the control's own state and, on the way, expects a label that has it as buddy to
        // be enabled or greyed together with it. A check box carries its own caption, so with no
        // such label just its own state counts. The name must be one the dialog has.
        QWidget* control = Control<QWidget>(name);
        bool enabled = control->isEnabled();
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->buddy() == control) {
                EXPECT_EQ(label->isEnabled(), enabled) << name;
            }
        return enabled;
    }

    // Members are destroyed in reverse order: scope comes first here so that the settings are put
    // back last, after the dialog and the component that the dialog was built on are gone.
    SettingsScope scope;
    TJxQRFilters component;
    std::unique_ptr<TfrmProperties> dialog;
    QStringList boxes;
};

TEST_F(PropertiesTest, OpensOnThePdfTabShowingTheSettingsInForceAndWritesNothing)
{
    // Values are set before the dialog exists, so what the controls show later must have been read
    // from the settings. The scale of 2.5, for example, differs from the 1 that the strict number
    // test starts from.
    S().PDF().SetTitle(QStringLiteral("Nómina"));
    S().PDF().SetExportImageFormat(ifBMP);
    S().HTML().SetSingleFile(true);
    S().Text().SetXScaleFactor(2.5);
    S().SetVisibleFilters(TJxQRVisibleFilters::All().Without(fkRTF).Without(fkPDF));
    // A copy, not a reference: it keeps the values from before Open(), so the comparison at the
    // end would notice a control that wrote back while it was being filled.
    const TJxQRPDFSettings pdfBefore = S().PDF();
    Open();

    // The global pointer follows the dialog's life: it is the dialog while that exists and null
    // once it is destroyed, as the last line of this test checks.
    EXPECT_EQ(frmProperties, dialog.get());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("JxQRFilters - Properties (listed partially)"));
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    QStringList tabs;
    for (int i = 0; i < dialog->PageControl()->count(); ++i)
        tabs << dialog->PageControl()->tabText(i);
    EXPECT_EQ(tabs, QStringList({"PDF", "HTML", "Excel", "Text", "GIF", "JPEG", "BMP", "EMF", "WMF"}));
    EXPECT_EQ(dialog->PageControl()->currentIndex(), 0);
    // Nine kind boxes, none for RTF, each showing whether its kind is offered.
    QStringList kinds;
    for (QCheckBox* box :
         dialog->findChild<QWidget*>(QStringLiteral("gbVisibleFilters"))->findChildren<QCheckBox*>()) {
        kinds << box->text();
        // PDF is the one box expected to be unchecked. RTF was withdrawn as well, but it has no
        // box to show it.
        EXPECT_EQ(box->isChecked(), box->text() != QLatin1String("fkPDF")) << box->text().toStdString();
        // Tag must be the kind's place in the full list, RTF included, because it is turned back
        // into a TJxQRFilterKind. The fkExcel box is the third one, yet its Tag is 3 and not 2,
        // since fkRTF keeps place 2.
        EXPECT_EQ(box->property("Tag").toInt(),
                  static_cast<int>(QStringList({"fkHTML", "fkPDF", "fkRTF", "fkExcel", "fkText", "fkGIF",
                                                "fkJPEG", "fkBMP", "fkEMF", "fkWMF"})
                                       .indexOf(box->text())));
    }
    EXPECT_EQ(kinds, QStringList({"fkHTML", "fkPDF", "fkExcel", "fkText", "fkGIF", "fkJPEG", "fkBMP",
                                  "fkEMF", "fkWMF"}));
    EXPECT_EQ(Control<QLineEdit>("edPDF_Title")->text(), QStringLiteral("Nómina"));
    EXPECT_EQ(Control<QLineEdit>("edPDF_ImageDPI")->text(), QStringLiteral("-1"));
    EXPECT_EQ(Control<QLineEdit>("seText_XScale")->text(), QStringLiteral("2.5"));
    // The PDF writer takes no GIF, so its list never shows it.
    QComboBox* pdfFormats = Control<QComboBox>("cbPDF_ExFormat");
    // An assertion rather than an expectation, because the item texts read next make sense only if
    // the list has exactly these two entries.
    ASSERT_EQ(pdfFormats->count(), 2);
    EXPECT_EQ(pdfFormats->itemText(0), QStringLiteral("JPEG"));
    EXPECT_EQ(pdfFormats->currentText(), QStringLiteral("BMP"));
    EXPECT_EQ(Control<QComboBox>("cbHTML_ExFormat")->currentText(), QStringLiteral("JPEG"));
    EXPECT_EQ(Control<QComboBox>("cbPDF_ImagePixelFormat")->currentText(), QStringLiteral("24bit"));
    EXPECT_EQ(Control<QComboBox>("cbText_LineSpc")->currentText(), QStringLiteral("OneBlank"));
    // The enabling rules follow the values in force.
    EXPECT_FALSE(EnabledWithCaption("sePDF_JPEGQual"));
    EXPECT_TRUE(EnabledWithCaption("seHTML_JPEGQual"));
    EXPECT_FALSE(EnabledWithCaption("cbNavigatorType"));
    // Compressed is never read by the writer: shown, not offered.
    EXPECT_FALSE(Control<QCheckBox>("chbPDF_Compress")->isEnabled());

    // Filling controls can fire the same change signals as typing does. Unchanged settings and an
    // empty list of boxes show that opening neither wrote nor refused a value.
    EXPECT_EQ(S().PDF().Title(), pdfBefore.Title());
    EXPECT_EQ(S().PDF().Keywords(), pdfBefore.Keywords());
    EXPECT_EQ(S().VisibleFilters(), TJxQRVisibleFilters::All().Without(fkRTF).Without(fkPDF));
    EXPECT_TRUE(boxes.isEmpty());
    dialog.reset();
    EXPECT_EQ(frmProperties, nullptr);
}

TEST_F(PropertiesTest, EveryCheckBoxWritesItsSettingAtOnce)
{
    const struct {
        const char* box;
        std::function<bool()> setting;
    } cases[] = {
        {"chbPDF_Images", [] { return S().PDF().ExportImages(); }},
        {"chkPDF_ExportRichText", [] { return S().PDF().ExportRichText(); }},
        {"chbHTML_Images", [] { return S().HTML().ExportImages(); }},
        {"chbHTML_ShowNavigator", [] { return S().HTML().ShowNavigator(); }},
        {"chbHTML_WebDings", [] { return S().HTML().GraphicNavUseWebdings(); }},
        {"chbHTML_Single", [] { return S().HTML().SingleFile(); }},
        {"chbHTML_Optimize", [] { return S().HTML().OptimizeForIE(); }},
        {"chkPageEndLines", [] { return S().HTML().PageEndLines(); }},
        {"chkHTML_ExportRichText", [] { return S().HTML().ExportRichText(); }},
        {"chbExcel_SetCellAttrib", [] { return S().Excel().SetCellAttributes(); }},
        {"chkExcel_ExportRichText", [] { return S().Excel().ExportRichText(); }},
        {"chbText_PageBreaks", [] { return S().Text().PageBreaks(); }},
        {"chbText_PageEndLines", [] { return S().Text().PageEndLines(); }},
        {"chbText_SingleFile", [] { return S().Text().SingleFile(); }},
        {"chkText_ExportRichText", [] { return S().Text().ExportRichText(); }},
        {"chbGIF_Mono", [] { return S().GIF().Monochrome(); }},
        {"chbJPEG_Mono", [] { return S().JPEG().Monochrome(); }},
        {"chbJPEG_ProgEncode", [] { return S().JPEG().ProgressiveEncoding(); }},
        {"chbBMP_Mono", [] { return S().BMP().Monochrome(); }},
        {"chbEMF_Fill", [] { return S().EMF().FillUnusedArea(); }},
        {"chbWMF_Fill", [] { return S().WMF().FillUnusedArea(); }},
    };
    Open();
    for (const auto& c : cases) {
        // The starting value is taken from the setting, so the table needs no list of defaults.
        // The first click checks one direction and the second the other.
        const bool before = c.setting();
        EXPECT_EQ(Control<QCheckBox>(c.box)->isChecked(), before) << c.box;
        Click(c.box);
        EXPECT_EQ(c.setting(), !before) << c.box;
        // Putting each setting back also keeps later rows usable. With chbHTML_Single left on,
        // chkPageEndLines further down would be disabled and would ignore the Space key.
        Click(c.box);
        EXPECT_EQ(c.setting(), before) << c.box;
    }
    // EMF and WMF are two settings objects.
    Click("chbEMF_Fill");
    // Both settings are on after the loop. One click on the EMF box must turn off EMF alone; if
    // the two boxes shared one object, WMF would read false too.
    EXPECT_FALSE(S().EMF().FillUnusedArea());
    EXPECT_TRUE(S().WMF().FillUnusedArea());
}

TEST_F(PropertiesTest, ChoiceListsWriteTheOrdinalOfTheChosenEntry)
{
    // The first ordinal is given for each list because lists over the same enum may start at
    // different entries: the HTML format list begins with ifGIF, the PDF one with ifJPG. A control
    // that simply wrote its row number could not be right for both.
    const struct {
        const char* list;
        std::function<int()> setting;
        int first; // ordinal of the first entry
        int last;
    } cases[] = {
        {"cbPDF_ExFormat", [] { return int(S().PDF().ExportImageFormat()); }, ifJPG, ifBMP},
        {"cbPDF_ImagePixelFormat", [] { return int(S().PDF().ImagePixelFormat()); }, pfDevice, pfCustom},
        {"cbPDF_RichTextEncodingType", [] { return int(S().PDF().RichTextEncodingType()); }, rtImage,
         rtPlainText},
        {"cbHTML_ExFormat", [] { return int(S().HTML().ExportImageFormat()); }, ifGIF, ifBMP},
        {"cbHTML_ImagePixelFormat", [] { return int(S().HTML().ImagePixelFormat()); }, pfDevice, pfCustom},
        {"cbNavigatorType", [] { return int(S().HTML().NavigatorType()); }, ntFixedToScreen, ntFixedToPage},
        {"cbHTML_RichTextEncodingType", [] { return int(S().HTML().RichTextEncodingType()); }, rtImage,
         rtPlainText},
        {"cbExcel_LineSpc", [] { return int(S().Excel().LineSpacing()); }, lsActual, lsFiveBlank},
        {"cbText_LineSpc", [] { return int(S().Text().LineSpacing()); }, lsActual, lsFiveBlank},
        {"cbGIF_Pix", [] { return int(S().GIF().PixelFormat()); }, pfDevice, pfCustom},
        {"cbJPEG_Pix", [] { return int(S().JPEG().PixelFormat()); }, pfDevice, pfCustom},
        {"cbBMP_Pix", [] { return int(S().BMP().PixelFormat()); }, pfDevice, pfCustom},
    };
    Open();
    for (const auto& c : cases) {
        QComboBox* list = Control<QComboBox>(c.list);
        // End comes before Home so that Home always has to move. A list already standing on its
        // first entry would not change on Home alone, and the check would pass without anything
        // being written.
        QTest::keyClick(list, Qt::Key_End);
        EXPECT_EQ(c.setting(), c.last) << c.list;
        QTest::keyClick(list, Qt::Key_Home);
        EXPECT_EQ(c.setting(), c.first) << c.list;
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString(); // the PDF setter refused nothing
}

TEST_F(PropertiesTest, TextsAndNumbersAreWrittenAsTheyAreTyped)
{
    // The setting is turned back into text and compared with what was typed, so numbers must be
    // given in the form QString::number produces: "2.5", not "2.50".
    const struct {
        const char* edit;
        const char* typed;
        std::function<QString()> setting;
    } cases[] = {
        {"edPDF_Keywords", "nómina, contratos", [] { return S().PDF().Keywords(); }},
        {"edPDF_Subject", "Contratos vigentes", [] { return S().PDF().Subject(); }},
        {"edPDF_Title", "Empleados", [] { return S().PDF().Title(); }},
        {"edHTML_ImgDir", "Imagenes", [] { return S().HTML().ImageDir(); }},
        {"edHTML_Keywords", "a, b", [] { return S().HTML().Keywords(); }},
        {"edHTML_Title", "Página", [] { return S().HTML().Title(); }},
        {"edHTML_Subject", "Tema", [] { return S().HTML().Subject(); }},
        {"edPDF_ImageDPI", "150", [] { return QString::number(S().PDF().ImageDPI()); }},
        {"edHTML_ImageDPI", "72", [] { return QString::number(S().HTML().ImageDPI()); }},
        {"seText_XScale", "2.5", [] { return QString::number(S().Text().XScaleFactor()); }},
        {"sePDF_JPEGQual", "35", [] { return QString::number(S().PDF().JPEGQuality()); }},
        {"seHTML_JPEGQual", "60", [] { return QString::number(S().HTML().JPEGQuality()); }},
        {"seJPEG_Qual", "7", [] { return QString::number(S().JPEG().Quality()); }},
    };
    S().PDF().SetExportImageFormat(ifJPG); // the quality box is open to typing
    Open();
    for (const auto& c : cases) {
        // No Return follows, so the value has to reach the setting with the keystrokes themselves.
        // Typing 150 passes through 1 and 15, both below the lowest DPI, and these must not raise
        // a box.
        Type(c.edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(c.setting(), QString::fromUtf8(c.typed)) << c.edit;
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    // A quality box left without a whole number stands for the best quality.
    Type("seJPEG_Qual", QString());
    // The last row of the table left 7 here, so 100 can come only from emptying the box.
    EXPECT_EQ(S().JPEG().Quality(), 100);
}

TEST_F(PropertiesTest, StrictNumbersRefuseWhatDoesNotConvertOrIsOutOfRangeAndKeepTheSetting)
{
    Open();
    const QString dpiRange = QStringLiteral(
        " is out of range: it must be -1 (the picture's own size) or a whole number from 24 to 600");
    const QString scaleRange = QStringLiteral(" is out of range: it must be a number from 0.1 to 10");
    // Text that does not convert is refused at the keystroke, a number out of range only when
    // editing ends. So "abc" gives three boxes, for a, ab and abc; "23" gives one, on Return; "-2"
    // gives two, one for the lone minus and one for the range; "0.5" gives none although it passes
    // through 0.
    const struct {
        const char* edit;
        const char* typed;
        int shown;       // boxes shown while typing and at the end of the editing
        QString message; // of the last box shown
        std::function<double()> setting;
        double expected;
    } cases[] = {
        {"edPDF_ImageDPI", "", 1, "'' is not a valid integer value", [] { return S().PDF().ImageDPI(); },
         -1},
        {"edPDF_ImageDPI", "-", 1, "'-' is not a valid integer value", [] { return S().PDF().ImageDPI(); },
         -1},
        // The lone minus sign on the way is refused too.
        {"edPDF_ImageDPI", "-1", 1, "'-' is not a valid integer value", [] { return S().PDF().ImageDPI(); },
         -1},
        {"edPDF_ImageDPI", "20000", 1, "Image DPI 20000" + dpiRange, [] { return S().PDF().ImageDPI(); },
         -1},
        {"edPDF_ImageDPI", "23", 1, "Image DPI 23" + dpiRange, [] { return S().PDF().ImageDPI(); }, -1},
        {"edPDF_ImageDPI", "0", 1, "Image DPI 0" + dpiRange, [] { return S().PDF().ImageDPI(); }, -1},
        {"edPDF_ImageDPI", "600", 0, QString(), [] { return S().PDF().ImageDPI(); }, 600},
        {"edPDF_ImageDPI", "24", 0, QString(), [] { return S().PDF().ImageDPI(); }, 24},
        {"edHTML_ImageDPI", "96x", 1, "'96x' is not a valid integer value",
         [] { return S().HTML().ImageDPI(); }, 96},
        {"edHTML_ImageDPI", "601", 1, "Image DPI 601" + dpiRange, [] { return S().HTML().ImageDPI(); }, 96},
        {"edHTML_ImageDPI", "-2", 2, "Image DPI -2" + dpiRange, [] { return S().HTML().ImageDPI(); }, 96},
        {"seText_XScale", "abc", 3, "'abc' is not a valid floating point value",
         [] { return S().Text().XScaleFactor(); }, 1.0},
        // No column width can come of a scale of 0 or less.
        {"seText_XScale", "0", 1, "XScaleFactor 0" + scaleRange, [] { return S().Text().XScaleFactor(); },
         1.0},
        {"seText_XScale", "-2", 2, "XScaleFactor -2" + scaleRange, [] { return S().Text().XScaleFactor(); },
         1.0},
        {"seText_XScale", "20", 1, "XScaleFactor 20" + scaleRange, [] { return S().Text().XScaleFactor(); },
         1.0},
        {"seText_XScale", "0.5", 0, QString(), [] { return S().Text().XScaleFactor(); }, 0.5},
        {"seText_XScale", "10", 0, QString(), [] { return S().Text().XScaleFactor(); }, 10},
    };
    // Rows run in order on one dialog and settings carry over. The refused PDF resolutions come
    // before 600 and 24 because they expect the starting -1, and the refused scales come before
    // 0.5 for the same reason.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
        boxes.clear();
        Type(c.edit, QString::fromLatin1(c.typed));
        // Return ends the editing, which is when the range is judged. An unconvertible text
        // already refused while typing must not raise a second box here.
        QTest::keyClick(Control<QLineEdit>(c.edit), Qt::Key_Return);
        // A refusal must bring back the value from before the editing, not the last acceptable one
        // typed. "20000" passes through 200, which is within range, yet -1 is expected; "20"
        // passes through a valid scale of 2, yet 1 is expected.
        EXPECT_EQ(c.setting(), c.expected);
        EXPECT_EQ(boxes.size(), c.shown) << boxes.join(u'|').toStdString();
        // The test for an empty list guards last(), which needs at least one element. A missing
        // box has already been reported by the count above.
        if (!c.message.isEmpty() && !boxes.isEmpty()) {
            EXPECT_EQ(boxes.last(), c.message);
        }
        // A number out of range leaves the box showing the value in force.
        if (c.message.contains(QLatin1String("out of range"))) {
            // Compared as numbers read with the current locale, so the check does not depend on
            // how the box writes the value, such as the decimal sign.
            EXPECT_EQ(QLocale().toDouble(Control<QLineEdit>(c.edit)->text()), c.expected);
        }
        // Return pressed in an edit must not act as a way out of the dialog, whether the value was
        // taken or refused.
        EXPECT_TRUE(dialog->isVisible());
    }
}

// A JPEG-quality box holds its value to 1 to 100: nothing else reaches the setting.
TEST_F(PropertiesTest, QualityBoxesKeepTheirRange)
{
    S().PDF().SetExportImageFormat(ifJPG);
    Open();
    for (const char* box : {"sePDF_JPEGQual", "seHTML_JPEGQual", "seJPEG_Qual"}) {
        SCOPED_TRACE(box);
        // 50 puts a valid value in place before the attempts below and above the range. The checks
        // then ask for the bounds and for agreement between box and setting, not for one
        // particular number.
        Type(box, QStringLiteral("50"));
        Type(box, QStringLiteral("0"));
        Type(box, QStringLiteral("500"));
        QTest::keyClick(Control<QSpinBox>(box), Qt::Key_Return);
        // The names are compared as std::string because == on two const char pointers compares
        // addresses, not characters.
        const int quality = std::string(box) == "sePDF_JPEGQual"    ? S().PDF().JPEGQuality()
                            : std::string(box) == "seHTML_JPEGQual" ? S().HTML().JPEGQuality()
                                                                    : S().JPEG().Quality();
        EXPECT_GE(quality, 1);
        EXPECT_LE(quality, 100);
        EXPECT_EQ(quality, Control<QSpinBox>(box)->value()) << "the box shows the value in force";
    }
}

TEST_F(PropertiesTest, ImageAndNavigatorControlsFollowTheirBoxes)
{
    // JPEG must be in force before the pictures are switched off and on below: the quality box
    // comes back only if the format still uses it. The End and Home steps leave the PDF format on
    // JPEG again.
    S().PDF().SetExportImageFormat(ifJPG);
    Open();
    EXPECT_TRUE(EnabledWithCaption("sePDF_JPEGQual"));
    QComboBox* format = Control<QComboBox>("cbPDF_ExFormat");
    QTest::keyClick(format, Qt::Key_End); // BMP
    EXPECT_FALSE(EnabledWithCaption("sePDF_JPEGQual"));
    QTest::keyClick(format, Qt::Key_Home); // JPEG
    EXPECT_TRUE(EnabledWithCaption("sePDF_JPEGQual"));

    for (const char* tab : {"PDF", "HTML"}) {
        const QByteArray t(tab);
        const QByteArray images = "chb" + t + "_Images";
        // Control names are built from the tab name, so "PDF" gives cbPDF_ExFormat, edPDF_ImageDPI
        // and sePDF_JPEGQual. The picture folder is added for HTML alone.
        QStringList ruled = {"cb" + t + "_ExFormat", "ed" + t + "_ImageDPI", "se" + t + "_JPEGQual"};
        if (t == "HTML") ruled << QStringLiteral("edHTML_ImgDir");
        // Pictures are on at the start, so this first click switches them off and the second one
        // back on. The same holds for the single file box further down, which starts off.
        Click(images.constData());
        for (const QString& name : ruled)
            EXPECT_FALSE(EnabledWithCaption(name.toLatin1().constData())) << name.toStdString();
        // The pixel format is not ruled by the pictures box and has to stay open while pictures
        // are off.
        EXPECT_TRUE(EnabledWithCaption(("cb" + t + "_ImagePixelFormat").constData()));
        Click(images.constData());
        for (const QString& name : ruled)
            EXPECT_TRUE(EnabledWithCaption(name.toLatin1().constData())) << name.toStdString();
    }

    const char* navigator[] = {"chbHTML_ShowNavigator", "chbHTML_WebDings", "cbNavigatorType",
                               "chkPageEndLines"};
    Click("chbHTML_Single");
    for (const char* name : navigator)
        EXPECT_FALSE(EnabledWithCaption(name)) << name;
    Click("chbHTML_Single");
    for (const char* name : navigator)
        EXPECT_TRUE(EnabledWithCaption(name)) << name;
}

TEST_F(PropertiesTest, ClosingUndoesNothingAndTheNextDialogShowsTheChanges)
{
    Open();
    // One change of each sort: a text, a check box and a kind box.
    Type("edPDF_Title", QStringLiteral("Planilla"));
    Click("chbPDF_Images");
    Click("chbGIF");
    // Escape and the close button are the only ways out; neither puts anything back.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    // Escape hides the dialog but does not free it; the fixture still owns it, which is why the
    // reset follows as a separate step.
    EXPECT_FALSE(dialog->isVisible());
    dialog.reset();
    EXPECT_EQ(S().PDF().Title(), QStringLiteral("Planilla"));
    EXPECT_FALSE(S().PDF().ExportImages());
    EXPECT_FALSE(S().VisibleFilters().Contains(fkGIF));

    Open();
    // This dialog is a new object, so it can know the changes only from the settings.
    EXPECT_EQ(Control<QLineEdit>("edPDF_Title")->text(), QStringLiteral("Planilla"));
    EXPECT_FALSE(Control<QCheckBox>("chbPDF_Images")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("chbGIF")->isChecked());
    dialog->close();
    EXPECT_EQ(S().PDF().Title(), QStringLiteral("Planilla"));
}

// What the preview's save offers for a set of kinds: the registered writers of those kinds.
QStringList OfferedFor(TJxQRVisibleFilters kinds)
{
    // Walks the kinds by ordinal and skips a kind with no writer class as well as one outside the
    // given set. A writer is created just to be asked for its name and extension, giving entries
    // such as "Adobe Acrobat Document (*.pdf)".
    QStringList names;
    for (int kind = 0; kind < JxQRFilterKindCount; ++kind) {
        const TQRExportFilterClass* cls = JxQRFilterClasses()[kind];
        if (!cls || !kinds.Contains(TJxQRFilterKind(kind))) continue;
        const auto probe = cls->Create(QString());
        names << QStringLiteral("%1 (*.%2)").arg(probe->GetFilterName(), probe->GetExtension());
    }
    // Sorted, as the preview's list is in the test below, so the two are compared by content and
    // not by order.
    names.sort();
    return names;
}

TEST_F(PropertiesTest, TheKindBoxesDecideWhatThePreviewsSaveOffers)
{
    // Starts with every box checked, so that the first round of clicks withdraws and the second
    // offers again.
    S().SetVisibleFilters(TJxQRVisibleFilters::All().Without(fkRTF));
    TQuickRep report;
    auto* band = new TQRBand(&report, rbTitle);
    (new TQRLabel(band))->SetCaption(QStringLiteral("Hola"));
    ASSERT_TRUE(report.PreparePrint());
    TQRPreviewForm preview(report);
    // Asks the same preview again at each call. The preview is made before the dialog opens, so a
    // list it had fixed at construction would fail after the first click.
    auto offered = [&] {
        QStringList names = preview.SaveFilterNames();
        names.sort();
        return names;
    };
    Open();
    const QString pdf = QStringLiteral("Adobe Acrobat Document (*.pdf)");
    ASSERT_TRUE(offered().contains(pdf));
    const char* boxNames[] = {"chbHTML", "chbPDF", "chbExcel", "chbText", "chbGIF",
                              "chbJPEG", "chbBMP", "chbEMF",   "chbWMF"};
    // Withdraw every kind one by one, then offer them again: at each step the save offers exactly
    // the checked kinds (RTF stays withdrawn).
    for (bool offer : {false, true}) {
        // The first round goes from nine kinds to none: after chbHTML and chbPDF seven are left.
        // The second round adds them back in the same order.
        for (const char* name : boxNames) {
            Click(name);
            // Rebuilt from the boxes at each step, starting from an empty set. With() gives back
            // the enlarged set, so its result has to be assigned.
            TJxQRVisibleFilters checked;
            for (QCheckBox* box :
                 dialog->findChild<QWidget*>(QStringLiteral("gbVisibleFilters"))->findChildren<QCheckBox*>())
                if (box->isChecked()) checked = checked.With(TJxQRFilterKind(box->property("Tag").toInt()));
            // Two links are checked apart: the setting equals the boxes, and the save list equals
            // the writers of that set. A failure thus tells whether the dialog or the preview is
            // out of step.
            EXPECT_EQ(S().VisibleFilters(), checked) << name;
            EXPECT_EQ(offered(), OfferedFor(checked)) << name;
            EXPECT_EQ(Control<QCheckBox>(name)->isChecked(), offer);
        }
        EXPECT_EQ(offered().contains(pdf), offer);
    }
    report.DonePrint();
}

TEST_F(PropertiesTest, TheDesignerWindowsButtonOpensTheDialogModallyAndFreesIt)
{
    const QString pdf = QStringLiteral("Adobe Acrobat Document (*.pdf)");
    auto form = std::make_unique<TRepFormDB>();
    // The null check comes first so that a null widget is not taken for the dialog while none is
    // open.
    const auto isProperties = [](QWidget* w) { return frmProperties && w == frmProperties; };
    // Has to be in place before the button is clicked: the dialog is modal, so the click does not
    // return until something closes it. The answer withdraws PDF and then leaves by Escape.
    const ModalAnswer properties(isProperties, [](QWidget* shown) {
        QCheckBox* box = shown->findChild<QCheckBox*>(QStringLiteral("chbPDF"));
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Space);
        QTest::keyClick(shown, Qt::Key_Escape);
    });
    QTest::mouseClick(form->SBPropSaveReport, Qt::LeftButton);
    // Without this check the test could pass over a button that opened nothing, since
    // frmProperties would be null in that case too.
    EXPECT_TRUE(properties.Answered());
    EXPECT_EQ(frmProperties, nullptr);
    EXPECT_FALSE(S().VisibleFilters().Contains(fkPDF));
    // Withdrawing a kind also takes its writer out of the export library, not just out of the
    // settings.
    EXPECT_FALSE(QRExportFilterLibrary().Contains(FilterClass<TJxQRPDFFilter>()));
    // The next designer window writes its own set again, which offers PDF.
    form.reset();
    // The old window is destroyed before this one is built, so the set found afterwards is the one
    // the new window wrote.
    form = std::make_unique<TRepFormDB>();
    EXPECT_TRUE(QRExportFilterLibrary().Contains(FilterClass<TJxQRPDFFilter>()));
    EXPECT_EQ(S().VisibleFilters(), TJxQRVisibleFilters::All().Without(fkRTF));
}

// A picture handed to the PDF writer the way the picture controls hand it over.
QString PdfWithPicture(const QString& file)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before use.
    picture.fill(Qt::darkCyan);
    TQuickRep report;
    auto* band = new TQRBand(&report, rbDetail);
    auto* image = new TQRImage(band);
    image->Picture().SetImage(picture);
    // The control has the size of the picture, 40 by 20, so the pixel counts in the file show the
    // effect of the resolution setting alone.
    image->SetBounds(0, 0, 40, 20);
    TJxQRPDFFilter filter(file);
    // The writer is driven by hand in the order a report would use: attach, start, page, picture,
    // end of page, finish. The tool reads the file only after Finish() has completed it.
    filter.Attach(&report, nullptr);
    filter.Start(2100, 2970, TFont(QStringLiteral("Arial"), 10));
    filter.NewPage();
    filter.ExportImageControl(*image, 100, 200, false);
    filter.EndPage();
    filter.Finish();
    // The image rows of pdfimages -list.
    const QString list = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    // The pattern wants a page number, an image number and the type "image", which drops the
    // heading lines and rows of other types such as masks. simplified() shrinks the column padding
    // to single blanks, so callers can search for " 40 20 rgb 3 8 image ": width, height, colour,
    // components, bits and encoding.
    QStringList rows;
    for (const QString& line : list.split(u'\n'))
        if (line.contains(QRegularExpression(QStringLiteral("^\\s*\\d+\\s+\\d+\\s+image"))))
            rows << line.simplified();
    // A file without pictures gives an empty string, which the last check of the next test relies
    // on.
    return rows.join(u'|');
}

TEST_F(PropertiesTest, ThePdfWriterWritesWhatTheDialogSet)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Open();
    // The texts are typed before the report is saved, and no button confirms them: the writer must
    // find them in the settings.
    Type("edPDF_Title", QStringLiteral("Contratos"));
    Type("edPDF_Subject", QStringLiteral("Vigentes"));
    Type("edPDF_Keywords", QStringLiteral("nomina, rrhh"));
    TQuickRep report;
    auto* band = new TQRBand(&report, rbTitle);
    (new TQRLabel(band))->SetCaption(QStringLiteral("Hola"));
    ASSERT_TRUE(report.PreparePrint());
    TQRPreviewForm preview(report);
    const QString saved = dir.filePath(QStringLiteral("info.pdf"));
    preview.SaveTo(FilterClass<TJxQRPDFFilter>(), saved);
    report.DonePrint();
    // An independent tool reads the finished file, so the check covers what was really written and
    // not what the writer believes it wrote.
    const QString info = RunTool(QStringLiteral("pdfinfo"), {saved});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Contratos\\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Subject:\\s+Vigentes\\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Keywords:\\s+nomina, rrhh\\n"))))
        << info.toStdString();

    // Raw rows, as the settings start.
    EXPECT_TRUE(PdfWithPicture(dir.filePath(QStringLiteral("bmp.pdf")))
                    .contains(QLatin1String(" 40 20 rgb 3 8 image ")));
    QTest::keyClick(Control<QComboBox>("cbPDF_ExFormat"), Qt::Key_Home); // JPEG
    EXPECT_TRUE(PdfWithPicture(dir.filePath(QStringLiteral("jpeg.pdf")))
                    .contains(QLatin1String(" 40 20 rgb 3 8 jpeg ")));
    Type("edPDF_ImageDPI", QStringLiteral("144")); // twice the 72 of a point: twice the pixels
    // Ends the editing, so that 144 becomes the value a later refusal has to fall back on. At 144
    // per inch, 40 by 20 points become 40 * 144 / 72 = 80 by 20 * 144 / 72 = 40 pixels.
    QTest::keyClick(Control<QLineEdit>("edPDF_ImageDPI"), Qt::Key_Return);
    EXPECT_TRUE(PdfWithPicture(dir.filePath(QStringLiteral("dpi.pdf")))
                    .contains(QLatin1String(" 80 40 rgb 3 8 jpeg ")));
    // A resolution out of range is refused with the field's name and its range, and nothing of it is
    // written: the next save is as before.
    boxes.clear();
    Type("edPDF_ImageDPI", QStringLiteral("20000"));
    QTest::keyClick(Control<QLineEdit>("edPDF_ImageDPI"), Qt::Key_Return);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QLatin1String("Image DPI 20000 is out of range")))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QLatin1String("from 24 to 600"))) << boxes[0].toStdString();
    // 20000 passes through 200, a resolution within range, so this also shows that no value from
    // along the way stays behind. The next picture must again be 80 by 40.
    EXPECT_EQ(S().PDF().ImageDPI(), 144);
    EXPECT_EQ(Control<QLineEdit>("edPDF_ImageDPI")->text(), QStringLiteral("144"));
    EXPECT_TRUE(PdfWithPicture(dir.filePath(QStringLiteral("dpi-refused.pdf")))
                    .contains(QLatin1String(" 80 40 rgb 3 8 jpeg ")));
    Click("chbPDF_Images");
    // With pictures off the file is still written and readable, but it holds no image row.
    EXPECT_EQ(PdfWithPicture(dir.filePath(QStringLiteral("none.pdf"))), QString());
}

} // namespace
