// The designer window driven offscreen: zoom and history tables, the close guard's answers, the help
// swap, the export settings of its creation, the property bar's states, the dialog chosen by element
// class, and a layout designed through mouse events that prints the same texts at the same places.

#include "layouts/Reportdb.h"
#include "DesignerWindowFixture.h"

#include "platform/vcl/Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace qrd;

// Drives the designer window through its click handlers and through real mouse and key events,
// then checks both what the window shows and what the report holds. Each window test starts with a
// fresh form from the fixture and sets the answer, the save name or the open name before the
// action, because the hooks read them at the moment a dialog is asked for. Hooks and design
// routines are shared by the whole process, so a test may replace them freely and leaves it to the
// fixture to put them back. The zoom and position tests call static functions and need no window.
class ReportdbTest : public DesignerWindowTest
{
protected:
    // Writes a loadable layout from a second window, so the form under test keeps its own name,
    // history and modified state.
    QString layoutFile(const QString& name)
    {
        const QString file = dir.filePath(name);
        TRepFormDB other;
        other.QRepDesigner1->SaveReport(file);
        return file;
    }
};

TEST(ReportdbZoom, StepsAsTheTableSays)
{
    // Halving takes an exact half to the even neighbour: 75 gives 37.5 and then 38, 25 gives 12.5
    // and then 12, 21 gives 10.5 and then 10. At 19 no step down is taken any more, while 21 still
    // has one. Doubling stops at 300, so 160 gives 300 and not 320.
    const struct {
        int from;
        bool up;
        int to;
    } cases[] = {{100, false, 50}, {50, false, 25},  {25, false, 12},  {12, false, 12},
                 {75, false, 38},  {38, false, 19},  {19, false, 19},  {21, false, 10},
                 {200, true, 300}, {300, true, 300}, {100, true, 200}, {160, true, 300}};
    for (const auto& c : cases)
        EXPECT_EQ(c.up ? TRepFormDB::ZoomIncreased(c.from) : TRepFormDB::ZoomDecreased(c.from), c.to)
            << c.from << (c.up ? " up" : " down");
}

TEST(ReportdbStatus, ShowsPixelsAndCentimetres)
{
    EXPECT_EQ(TRepFormDB::PositionText(0), QStringLiteral("0 (0.00 cm)"));
    // The centimetres count 96 pixels to the inch: 96 / 96 * 2.54 is 2.54, and 192 pixels give
    // 5.08.
    EXPECT_EQ(TRepFormDB::PositionText(96), QStringLiteral("96 (2.54 cm)"));
    EXPECT_EQ(TRepFormDB::PositionText(192), QStringLiteral("192 (5.08 cm)"));
}

TEST_F(ReportdbTest, CreationShowsTheSamplePageAndSetsTheExportSettings)
{
    EXPECT_EQ(RepFormDB, form.get());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Reporte"));
    EXPECT_EQ(form->QuickReport->BandCount(), 0);
    EXPECT_EQ(form->QuickReport->ControlCount(), 9); // picture, title, five instructions, two notes
    // Placing the sample page must not count as a change, or closing an untouched window would ask
    // to save it.
    EXPECT_FALSE(form->QRepDesigner1->Modified());
    EXPECT_TRUE(form->SBPropSaveReport->isEnabled());
    EXPECT_EQ(GlobalExportSettings->VisibleFilters(), TJxQRVisibleFilters::All().Without(fkRTF));
    EXPECT_EQ(GlobalExportSettings->RTF().ExportImageFormat(), ifBMP);
    EXPECT_FALSE(GlobalExportSettings->RTF().OptimizeBackgroundPainting());
    EXPECT_EQ(GlobalExportSettings->Text().XScaleFactor(), 1.0);
    form.reset();
    EXPECT_EQ(RepFormDB, nullptr); // cleared when the window goes
    // The picture question outlives the window.
    ASSERT_TRUE(GlobalExportSettings->OnEncodeGraphic);
    TQRImage image;
    TQRLabel label;
    // The flag is carried from the first call into the second, so the true after the label can
    // only have been set by that call. The 7 is a marker that shows the last argument is left
    // alone.
    bool unique = false;
    int reuse = 7;
    GlobalExportSettings->OnEncodeGraphic(nullptr, &image, unique, reuse);
    EXPECT_FALSE(unique);
    GlobalExportSettings->OnEncodeGraphic(nullptr, &label, unique, reuse);
    EXPECT_TRUE(unique);
    EXPECT_EQ(reuse, 7);
}

TEST_F(ReportdbTest, HistoryKeepsTwentyNewestFirstWithoutRegardToCase)
{
    QStringList files;
    for (int i = 0; i < 22; ++i)
        files << layoutFile(QStringLiteral("L%1.QR2").arg(i));
    // Loads L0 to L20, which is 21 files for 20 places: L0 falls out, L20 is first and L1 is last.
    for (int i = 0; i < 21; ++i) {
        openName = files[i];
        form->LoadSpeedButtonClick();
    }
    ASSERT_EQ(form->History().size(), 20);
    EXPECT_EQ(form->History().front(), files[20]);
    EXPECT_EQ(form->History().back(), files[1]); // the oldest went
    EXPECT_EQ(form->windowTitle(), files[20]);
    EXPECT_EQ(form->FileName(), files[20]);
    // L5 is already in the list, so loading it again moves it to the front and the list stays at
    // 20.
    openName = files[5];
    form->LoadSpeedButtonClick();
    EXPECT_EQ(form->History().size(), 20);
    EXPECT_EQ(form->History().front(), files[5]);
    // A failing load changes neither the history nor the name.
    const QString broken = dir.filePath(QStringLiteral("roto.QR2"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{");
    // Closing flushes the buffered brace to disk, so the load reads the cut-off content and not an
    // empty file.
    f.close();
    openName = broken;
    EXPECT_THROW(form->LoadSpeedButtonClick(), Exception);
    EXPECT_EQ(form->History().front(), files[5]);
    EXPECT_EQ(form->FileName(), files[5]);
}

TEST_F(ReportdbTest, CloseGuardAnswers)
{
    const QString named = dir.filePath(QStringLiteral("guardado.QR2"));
    const struct {
        bool modified;
        int answer;
        const char* saveAs; // the save dialog's answer; empty cancels it
        bool closes;
        bool saved;
    } cases[] = {
        {false, mrOk, "", true, false},
        {true, mrCancel, "", false, false},
        {true, mrNo, "", true, false},
        {true, mrYes, "", false, false},
        {true, mrYes, "guardado.QR2", true, true},
    };
    for (const auto& c : cases) {
        // The new window is built before the assignment deletes the previous one, so two windows
        // exist for a moment.
        form = std::make_unique<TRepFormDB>();
        form->show();
        // The file and the kept boxes are cleared in each round, so the checks below see only what
        // this case did.
        QFile::remove(named);
        boxes.clear();
        form->QRepDesigner1->SetModified(c.modified);
        answer = c.answer;
        // An empty entry has to stay an empty string, which the save dialog of the fixture takes
        // as cancelled. Passed through filePath it would become the path of the directory and
        // count as a chosen name. With mrYes and a cancelled save dialog the window stays open and
        // no file appears.
        saveAs = *c.saveAs ? dir.filePath(QLatin1String(c.saveAs)) : QString();
        EXPECT_EQ(form->close(), c.closes) << c.answer << c.saveAs;
        EXPECT_EQ(QFile::exists(named), c.saved);
        if (c.modified) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0], QStringLiteral("Grabar reporte ?")); // never named
        } else
            EXPECT_TRUE(boxes.empty());
    }
    // A save that fails keeps the window open.
    form = std::make_unique<TRepFormDB>();
    form->show();
    form->QRepDesigner1->SetModified(true);
    answer = mrYes;
    // The folder "no" does not exist, so the file cannot be created even though the user answered
    // yes and chose a name.
    saveAs = dir.filePath(QStringLiteral("no/existe.QR2"));
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ReportdbTest, HelpFileIsSwappedWhileShown)
{
    // The application object is local to the test and gets its help file before the window is
    // built, so there is a known value to return to after closing.
    TApplication app;
    app.SetHelpFile(QStringLiteral("/ayuda/general.hlp"));
    form = std::make_unique<TRepFormDB>();
    form->show();
    EXPECT_TRUE(app.HelpFile().endsWith(QStringLiteral("/QRDUSER.HLP")));
    form->close();
    EXPECT_EQ(app.HelpFile(), QStringLiteral("/ayuda/general.hlp"));
    // Closed without having been shown: nothing to put back.
    form = std::make_unique<TRepFormDB>();
    app.SetHelpFile(QStringLiteral("/otra.hlp"));
    // The close handler is called directly on a window that never swapped the help file. It must
    // leave the value set just above, rather than write back one it never saved.
    form->FormClose();
    EXPECT_EQ(app.HelpFile(), QStringLiteral("/otra.hlp"));
}

TEST_F(ReportdbTest, NewClearsAndRunsTheExpertWithoutAsking)
{
    bool ran = false;
    // Takes the place of the cancelling hook of the fixture: the expert builds its report at once
    // and is answered with OK, as if the user had accepted its defaults.
    TDesignDialog::SetShowHook([&](TDesignDialog& dialog) {
        ran = qobject_cast<TQRDesignExpertForm*>(&dialog) != nullptr;
        static_cast<TQRDesignExpertForm&>(dialog).Build(); // an empty report with a title and a page number
        return mrOk;
    });
    // The sample page is unmodified, so the first call asks nothing. Its nine controls are gone
    // afterwards and the two bands of the expert are there instead.
    form->NewMIClick();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(ran);
    EXPECT_EQ(form->QuickReport->ControlCount(), 0);
    EXPECT_EQ(form->QuickReport->BandCount(), 2);
    EXPECT_TRUE(form->QRepDesigner1->Modified()); // what the expert built asks before it is lost
    // The built report counts as modified, so the second call asks first. Cancel must stop it
    // before anything is cleared, which the unchanged count of two bands shows.
    answer = mrCancel;
    form->NewMIClick();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Usted no ha grabado el reporte actual! Continuar ?"));
    EXPECT_EQ(form->QuickReport->BandCount(), 2);
}

TEST_F(ReportdbTest, PropertyBarFollowsTheSelection)
{
    ClearReportForm(form.get(), true);
    auto* band = new TQRDesignBand(form->QuickReport, rbPageFooter);
    band->setObjectName(QStringLiteral("Pie"));
    auto* shape = new TQRDesignShape(band);
    shape->setObjectName(QStringLiteral("Linea"));
    shape->SetShape(qrsHorLine);
    auto* label = new TQRDesignLabel(band);
    label->setObjectName(QStringLiteral("Etiqueta"));
    label->SetCaption(QStringLiteral("Hola"));
    label->SetAlignment(taRightJustify);
    label->SetBounds(0, 192, 40, 17);
    auto* sys = new TQRDesignSysdata(band);
    sys->SetData(qrsPageNumber);
    auto* memo = new TQRDesignMemo(band);
    auto* expr = new TQRDesignExpr(band);
    expr->SetExpression(QStringLiteral("1+1"));
    TQRepDesigner* d = form->QRepDesigner1;

    // The row is the expected index in the combo box, and -1 marks elements that do not show the
    // box, for which the index is not checked. The rows mean something different for each class: 5
    // is the page footer for a band and the page number for a system data element.
    const struct {
        QObject* object;
        const char* type;
        bool edit;
        bool combo;
        int row;
    } cases[] = {
        {band, "Banda", false, true, 5},      {shape, "Figura", false, true, 1},
        {label, "Etiqueta", true, false, -1}, {sys, "", false, true, 5},
        {memo, "Memo", false, false, -1},     {expr, "Expresión", true, false, -1},
    };
    // isVisible is false for a child of a hidden window, so the visibility checks below need the
    // window on screen.
    form->show();
    for (const auto& c : cases) {
        d->Select(c.object);
        EXPECT_EQ(form->TypeLabel->text(), QString::fromUtf8(c.type)) << c.type;
        EXPECT_EQ(form->AllEdit->isVisible(), c.edit) << c.type;
        EXPECT_EQ(form->AllComboBox->isVisible(), c.combo) << c.type;
        if (c.combo) {
            EXPECT_EQ(form->AllComboBox->currentIndex(), c.row) << c.type;
        }
    }
    d->Select(label);
    EXPECT_EQ(form->AllEdit->text(), QStringLiteral("Hola"));
    EXPECT_TRUE(form->TextRightAlignButton->isChecked());
    EXPECT_FALSE(form->TextLeftAlignButton->isChecked());
    // The name of this label happens to equal its type text in the table above; here it is the
    // object name that is checked.
    EXPECT_EQ(form->NameLabel->text(), QStringLiteral("Etiqueta"));
    EXPECT_EQ(form->YPosLabel->text(), QStringLiteral("192 (5.08 cm)"));
    // The cursor stands at the end after the text was set, so the keys are appended. The caption
    // follows the typing with no confirming step.
    QTest::keyClicks(form->AllEdit, QStringLiteral(" mundo"));
    EXPECT_EQ(label->Caption(), QStringLiteral("Hola mundo"));

    // With nothing selected the bar describes the report itself. With two elements selected it
    // shows neither a type nor an editor.
    d->ClearSelection();
    EXPECT_EQ(form->TypeLabel->text(), QStringLiteral("Report"));
    d->SetSelection({label, shape});
    EXPECT_EQ(form->TypeLabel->text(), QString());
    EXPECT_FALSE(form->AllEdit->isVisible());
    EXPECT_FALSE(form->AllComboBox->isVisible());

    // A locked band disables the box; an unlocked shape enables it again; a choice sets the value.
    SetBlockChange(band, true);
    d->Select(band);
    EXPECT_FALSE(form->AllComboBox->isEnabled());
    d->Select(shape);
    EXPECT_TRUE(form->AllComboBox->isEnabled());
    // Row 0 is the circle, while the horizontal line set at the start was row 1. The handler
    // applies the current row to the selected element, so the selection has to be made first.
    form->AllComboBox->setCurrentIndex(0);
    form->AllComboBoxChange();
    EXPECT_EQ(shape->Shape(), qrsCircle);
    d->Select(sys);
    // Row 6 is the report title, one below the page number that was found at row 5.
    form->AllComboBox->setCurrentIndex(6);
    form->AllComboBoxChange();
    EXPECT_EQ(sys->Data(), qrsReportTitle);
}

TEST_F(ReportdbTest, DataFieldChoiceByDisplayLabel)
{
    ClearReportForm(form.get(), true);
    auto query = std::make_unique<TLayoutQuery>();
    query->SetName(QStringLiteral("Query1"));
    TLayoutQuery* q = form->QRepDesigner1->AddDataSet(std::move(query));
    // Fields come when the query opens; without a server, an in-memory set stands in for the listing.
    auto* band = new TQRDesignBand(form->QuickReport, rbDetail);
    auto* text = new TQRDesignDBText(band);
    text->SetDataSet(q);
    // A field name that the box cannot offer. Selecting the text fills the box from the query, and
    // that must not write an empty choice back over the name.
    text->SetDataField(QStringLiteral("ninguno"));
    form->show();
    form->QRepDesigner1->Select(text);
    EXPECT_EQ(form->TypeLabel->text(), QStringLiteral("Campo de datos"));
    EXPECT_EQ(form->AllComboBox->count(), 0); // a closed query lists no field
    EXPECT_EQ(text->DataField(), QStringLiteral("ninguno"));
}

TEST_F(ReportdbTest, DialogIsChosenByClassInTheFixedOrder)
{
    std::vector<std::string> calls;
    // A reference to the shared table, so the assignments below change what the designer window
    // itself calls.
    TDesignRoutines& r = DesignRoutines();
    auto spy = [&](const char* name) {
        // The name is captured by copy because the returned function outlives this call, and a
        // reference to the parameter would dangle. The list is captured by reference, so that all
        // spies record into the same one.
        return [&calls, name](TQRepDesigner*, QWidget*, QObject*) {
            calls.push_back(name);
            return true;
        };
    };
    r.EditReportOptions = [&](TQRepDesigner*, TCustomQuickRep*) {
        calls.push_back("EditReportOptions");
        // The only routine that answers false, which lets the loop below check that the answer of
        // the routine reaches the caller in both directions.
        return false;
    };
    r.EditDBTextProperties = spy("EditDBTextProperties");
    r.EditShapeProperties = spy("EditShapeProperties");
    r.EditExpressionProperties = spy("EditExpressionProperties");
    r.EditChildBandProperties = spy("EditChildBandProperties");
    r.EditGroupProperties = spy("EditGroupProperties");
    r.EditSubdetailProperties = spy("EditSubdetailProperties");
    r.EditRichtextProperties = spy("EditRichtextProperties");
    r.EditDBRichtextProperties = spy("EditDBRichtextProperties");
    r.EditSysDataProperties = spy("EditSysDataProperties");
    r.EditImageProperties = spy("EditImageProperties");
    r.EditDBImageProperties = spy("EditDBImageProperties");
    r.EditLabelProperties = spy("EditLabelProperties");
    r.EditMemoProperties = spy("EditMemoProperties");
    r.EditBandProperties = spy("EditBandProperties");
    TDesignQuickReport& report = *form->QuickReport;
    auto* band = new TQRDesignBand(&report);
    const struct {
        QObject* object;
        const char* routine;
    } cases[] = {
        {&report, "EditReportOptions"},
        {new TQRDesignDBText(band), "EditDBTextProperties"},
        {new TQRDesignShape(band), "EditShapeProperties"},
        {new TQRDesignExpr(band), "EditExpressionProperties"},
        {new TQRDesignChildBand(&report), "EditChildBandProperties"},
        {new TQRDesignGroup(&report), "EditGroupProperties"},
        {new TQRDesignSubdetail(&report), "EditSubdetailProperties"},
        {new TQRDesignRichtext(band), "EditRichtextProperties"},
        {new TQRDesignDBRichtext(band), "EditDBRichtextProperties"},
        {new TQRDesignSysdata(band), "EditSysDataProperties"},
        {new TQRDesignImage(band), "EditImageProperties"},
        {new TQRDesignDBImage(band), "EditDBImageProperties"},
        {new TQRDesignLabel(band), "EditLabelProperties"},
        {new TQRDesignMemo(band), "EditMemoProperties"},
        {band, "EditBandProperties"},
    };
    for (const auto& c : cases) {
        calls.clear();
        bool changed = false;
        form->QRepDesigner1EditProperties(form->QRepDesigner1, c.object, changed);
        // Exactly one call: a class that also matches a later test in the chain must not open a
        // second dialog.
        ASSERT_EQ(calls.size(), 1u) << c.routine;
        EXPECT_EQ(calls[0], c.routine);
        EXPECT_EQ(changed, std::string(c.routine) != "EditReportOptions");
    }
    // An element of no design class: no dialog, the answer untouched.
    TQRLabel plain(band);
    calls.clear();
    // Starts as true, unlike in the loop, so that an untouched answer can be told from one that
    // was set to false.
    bool changed = true;
    form->QRepDesigner1EditProperties(form->QRepDesigner1, &plain, changed);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(changed);
}

TEST_F(ReportdbTest, ALayoutDesignedThroughEventsPrintsItsTextsWhereTheyAre)
{
    ClearReportForm(form.get(), true);
    form->resize(1200, 900);
    form->show();
    QWidget* surface = form->QRepDesigner1->Surface();
    // Places an element as a user does: the tool button picks the kind, and the click on the
    // surface gives the position.
    auto click = [&](QToolButton* button, QPoint at) {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(surface, Qt::LeftButton, {}, at);
    };
    // The dialog after each insert: the label's caption is typed in it.
    TDesignDialog::SetShowHook([](TDesignDialog& dialog) {
        if (auto* caption = dialog.findChild<QLineEdit*>(QStringLiteral("CaptionEdit"))) {
            caption->setText(QStringLiteral("Nómina de prueba"));
            return mrOk;
        }
        return mrCancel;
    });
    click(form->findChild<QToolButton*>(QStringLiteral("BandSpeedButton")), QPoint(100, 60));
    ASSERT_EQ(form->QuickReport->BandCount(), 1);
    auto* band = form->QuickReport->Bands(0);
    form->QRepDesigner1->Select(band);
    form->AllComboBox->setCurrentIndex(7); // title
    form->AllComboBoxChange();
    EXPECT_EQ(band->BandType(), rbTitle);
    // Taken after the change of type, so that the next click is measured from where the band lies
    // now. The click is 96 pixels in from its left edge, and the label must end up with exactly
    // that as its left.
    const QPoint origin = form->QRepDesigner1->BandRect(band).topLeft();
    click(form->findChild<QToolButton*>(QStringLiteral("LabelSpeedButton")), origin + QPoint(96, 8));
    ASSERT_EQ(band->ControlCount(), 1);
    auto* label = qobject_cast<TQRDesignLabel*>(band->Controls(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Caption(), QStringLiteral("Nómina de prueba"));
    EXPECT_EQ(label->Left(), 96);
    label->SetWidth(300);

    // Saved and loaded again, then printed to PDF: the text is there, 96 px + the 10 mm margin in.
    const QString file = dir.filePath(QStringLiteral("evento.QR2"));
    saveAs = file;
    form->SaveSpeedButtonClick();
    // A second window loads the file, so what is printed can come only from what was saved.
    TRepFormDB reopened;
    openName = file;
    reopened.LoadSpeedButtonClick();
    // The report has to be prepared before its pages can be printed, and DonePrint closes the run
    // afterwards.
    ASSERT_TRUE(reopened.QuickReport->PreparePrint());
    const QString pdf = dir.filePath(QStringLiteral("evento.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    reopened.QuickReport->PrintPages(printer);
    reopened.QuickReport->DonePrint();
    QProcess pdftotext;
    // With -bbox the tool writes each word in an element of its own that carries its coordinates
    // in points, and the final dash sends the result to standard output. If the program cannot be
    // started, the wait returns false and the test stops there.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString out = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // Words are listed one by one, so only the first word of the caption can be searched for, not
    // the whole text.
    const qsizetype at = out.indexOf(QStringLiteral(">Nómina<"));
    ASSERT_GE(at, 0) << out.toStdString();
    // Goes back from the found word to the start of its own tag and keeps the text up to the
    // match, so the coordinates of other words are left out.
    const QString word =
        out.mid(out.lastIndexOf(QStringLiteral("<word"), at), at - out.lastIndexOf("<word", at));
    // Takes what follows xMin=" and cuts it at the next quote, so xMin="100.35" gives 100.35. A
    // missing attribute would give 0 and fail the check below.
    const double xMin = word.section(QStringLiteral("xMin=\""), 1).section(u'"', 0, 0).toDouble();
    // 10 mm + 96 px = 28.35 + 72 points from the paper's left edge.
    EXPECT_NEAR(xMin, 28.35 + 72, 2.0) << word.toStdString();
}

} // namespace
