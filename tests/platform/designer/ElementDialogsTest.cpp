// The element dialogs' font, colours, pen and brush, chosen in Qt's own colour and font choosers
// (answered from a timer): what OK writes into the element, what Cancel leaves alone, and that the
// layout file keeps every value.

#include "platform/designer/DesignDialogs.h"
#include "platform/designer/LayoutFile.h"
#include "support/ModalDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace qrd;

// Checks that fonts, colours, pens and brushes picked in Qt's choosers reach the element and
// survive the layout file. A show hook stands in for the user of the element dialog; inside it,
// chooseColor and chooseFont click a button and answer the chooser that opens on top. After OK,
// the tests look at the live element and, through reread, at the copy obtained by writing the
// report out and reading it back. Reread finds elements by object name, so those it looks up need
// distinct names.
class ElementDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        designer.RuntimeMessages = SpanishMessages();
        designer.SetQReport(&report);
        band = new TQRDesignBand(&report, rbDetail);
        band->setObjectName(QStringLiteral("Detalle"));
    }
    // The hooks capture locals of the test body by reference, so none may stay installed after it.
    void TearDown() override { TDesignDialog::SetShowHook({}); }

    // Clicks a chooser button of the dialog; the chooser that opens takes the colour.
    static bool chooseColor(TDesignDialog& dialog, const char* button, const QColor& color)
    {
        auto* b = dialog.findChild<QPushButton*>(QLatin1String(button));
        // A missing button gives false, which ends the caller's chain of choices and fails its
        // check on chosen.
        if (!b) return false;
        // The answer must be set up before the click: the chooser is modal, so click() does not
        // return until something has closed it.
        const ModalAnswer answer(ModalAnswer::OfClass<QColorDialog>(),
                                 ModalAnswer::Accepting<QColorDialog>(
                                     [&](QColorDialog& chooser) { chooser.setCurrentColor(color); }));
        b->click();
        // Read after the click, when the chooser has closed; false means that no such chooser was
        // answered.
        return answer.Answered();
    }
    static bool chooseFont(TDesignDialog& dialog, const QFont& font)
    {
        auto* b = dialog.findChild<QPushButton*>(QStringLiteral("FontButton"));
        if (!b) return false;
        // The same order as for colours: the answer is prepared first, then the click opens the
        // chooser and waits for it.
        const ModalAnswer answer(ModalAnswer::OfClass<QFontDialog>(),
                                 ModalAnswer::Accepting<QFontDialog>(
                                     [&](QFontDialog& chooser) { chooser.setCurrentFont(font); }));
        b->click();
        return answer.Answered();
    }

    // The element as the layout file gives it back.
    template <class T> T* reread(const QString& name)
    {
        // The result is kept in a member so that the returned pointer stays usable after the call.
        // The next reread replaces it, so use the pointer before then.
        content = ReadLayout(WriteLayout(report, {}));
        // The cast gives null when the object found is not a T, so callers check for null first.
        return qobject_cast<T*>(FindDesignObject(*content.Report, name));
    }

    TDesignQuickReport report;
    TQRepDesigner designer;
    TQRDesignBand* band = nullptr;
    TLayoutContent content;
};

// Runs the same choices through the dialogs of five kinds of text element, which are all handled
// as TQRCustomLabel.
TEST_F(ElementDialogsTest, ATextElementTakesItsFontFontColourAndBackground)
{
    QFont serif(QStringLiteral("Liberation Serif"));
    serif.setPointSize(14);
    serif.setBold(true);
    serif.setItalic(true);
    const struct {
        QObject* element;
        // A pointer to member, so the table can name a routine for each element; it is applied to
        // DesignRoutines() at the call below.
        TElementRoutine TDesignRoutines::*routine;
    } cases[] = {
        {new TQRDesignLabel(band), &TDesignRoutines::EditLabelProperties},
        {new TQRDesignExpr(band), &TDesignRoutines::EditExpressionProperties},
        {new TQRDesignSysdata(band), &TDesignRoutines::EditSysDataProperties},
        {new TQRDesignMemo(band), &TDesignRoutines::EditMemoProperties},
        {new TQRDesignDBText(band), &TDesignRoutines::EditDBTextProperties},
    };
    int n = 0;
    // Gives the names Texto1 to Texto5 before any dialog opens, because each reread writes the
    // whole band with all five elements on it.
    for (const auto& c : cases)
        c.element->setObjectName(QStringLiteral("Texto%1").arg(++n));
    for (const auto& c : cases) {
        const QString name = c.element->objectName();
        auto* text = qobject_cast<TQRCustomLabel*>(c.element);
        // Starts out transparent so that unticking the box in the dialog makes a visible
        // difference.
        text->SetTransparent(true);
        bool chosen = false;
        TDesignDialog::SetShowHook([&](TDesignDialog& dialog) {
            // The choices run from left to right and stop at the first that fails, so chosen is
            // true only when all three choosers were answered.
            chosen = chooseFont(dialog, serif) &&
                     chooseColor(dialog, "FontColorButton", QColor(200, 0, 0)) &&
                     chooseColor(dialog, "ColorButton", QColor(255, 255, 0));
            dialog.findChild<QCheckBox*>(QStringLiteral("TransparentCheck"))->setChecked(false);
            return mrOk;
        });
        ASSERT_TRUE((DesignRoutines().*c.routine)(&designer, nullptr, c.element)) << name.toStdString();
        ASSERT_TRUE(chosen) << name.toStdString();
        // The same checks run twice, on the live element and on its copy from the layout file.
        for (TQRCustomLabel* e : {text, reread<TQRCustomLabel>(name)}) {
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->Font().Name(), QStringLiteral("Liberation Serif")) << name.toStdString();
            EXPECT_EQ(e->Font().Size(), 14);
            EXPECT_EQ(e->Font().Style(), fsBold | fsItalic);
            EXPECT_EQ(e->Font().Color(), FromQColor(QColor(200, 0, 0)));
            // Red and green at 255 with no blue, as chosen above, is clYellow.
            EXPECT_EQ(e->Color(), clYellow);
            EXPECT_FALSE(e->Transparent());
        }
    }
}

// Where Arial is not installed the chooser may work with a substitute face. The layout's own name
// must stay all the same, since the user changed only the size.
TEST_F(ElementDialogsTest, TheFaceALayoutNamesStaysWhenOnlyTheSizeChanges)
{
    auto* label = new TQRDesignLabel(band);
    label->setObjectName(QStringLiteral("Etiqueta"));
    label->SetFont(TFont(QStringLiteral("Arial"), 10));
    TDesignDialog::SetShowHook([&](TDesignDialog& dialog) {
        auto* b = dialog.findChild<QPushButton*>(QStringLiteral("FontButton"));
        const ModalAnswer answer(ModalAnswer::OfClass<QFontDialog>(),
                                 ModalAnswer::Accepting<QFontDialog>([](QFontDialog& chooser) {
                                     // Starts from the font the chooser already shows, so the size
                                     // is the only thing that differs.
                                     QFont font = chooser.currentFont();
                                     font.setPointSize(20);
                                     chooser.setCurrentFont(font);
                                 }));
        b->click();
        // If the chooser was never answered the dialog is cancelled, and the check on the
        // routine's result fails.
        return answer.Answered() ? mrOk : mrCancel;
    });
    ASSERT_TRUE(DesignRoutines().EditLabelProperties(&designer, nullptr, label));
    EXPECT_EQ(label->Font().Name(), QStringLiteral("Arial"));
    EXPECT_EQ(label->Font().Size(), 20);
}

TEST_F(ElementDialogsTest, AShapeTakesItsPenAndBrush)
{
    auto* shape = new TQRDesignShape(band);
    shape->setObjectName(QStringLiteral("Figura1"));
    bool chosen = false;
    TDesignDialog::SetShowHook([&](TDesignDialog& dialog) {
        // A shape fills itself with its brush: no background rows.
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("ColorButton")), nullptr);
        chosen = chooseColor(dialog, "PenColorButton", QColor(0, 0, 255)) &&
                 chooseColor(dialog, "BrushColorButton", QColor(0, 128, 0));
        dialog.findChild<QSpinBox*>(QStringLiteral("PenWidthEdit"))->setValue(3);
        // The enum value serves as the row number, so this also relies on the combos listing their
        // rows in the order of the enums.
        dialog.findChild<QComboBox*>(QStringLiteral("PenStyleCombo"))->setCurrentIndex(psDash);
        dialog.findChild<QComboBox*>(QStringLiteral("BrushCombo"))->setCurrentIndex(bsCross);
        dialog.findChild<QComboBox*>(QStringLiteral("ShapeCombo"))->setCurrentIndex(qrsCircle);
        return mrOk;
    });
    ASSERT_TRUE(DesignRoutines().EditShapeProperties(&designer, nullptr, shape));
    ASSERT_TRUE(chosen);
    // The cast gives both entries the same type, which the braced list needs.
    for (TQRShape* s : {static_cast<TQRShape*>(shape), reread<TQRShape>(QStringLiteral("Figura1"))}) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Shape(), qrsCircle);
        // The first three values are those entered in the dialog; the closing 4 is not entered by
        // the hook and must be the same in the element and its copy.
        EXPECT_EQ(s->Pen(), (TPen{clBlue, 3, psDash, 4}));
        EXPECT_EQ(s->Brush(), (TBrush{clGreen, bsCross}));
    }
    // The pen style rows are the message table's, in the order of the styles.
    TDesignDialog::SetShowHook([&](TDesignDialog& dialog) {
        auto* styles = dialog.findChild<QComboBox*>(QStringLiteral("PenStyleCombo"));
        EXPECT_EQ(styles->count(), 7);
        EXPECT_EQ(styles->itemText(psDot), QStringLiteral("Puntos"));
        // The dialog, opened a second time, must start from the style stored by the first.
        EXPECT_EQ(styles->currentIndex(), psDash);
        return mrCancel;
    });
    EXPECT_FALSE(DesignRoutines().EditShapeProperties(&designer, nullptr, shape));
    EXPECT_EQ(shape->Pen().Style, psDash);
}

// The two colour choosers are accepted and only the element dialog around them is cancelled, so an
// accepted colour must wait in the dialog until its own OK.
TEST_F(ElementDialogsTest, CancelLeavesEveryColourAsItWas)
{
    auto* label = new TQRDesignLabel(band);
    label->setObjectName(QStringLiteral("Etiqueta"));
    label->SetColor(clWhite);
    label->Font().SetColor(clBlack);
    // A copy of the font, so it keeps the colour from before the dialog.
    const TFont before = label->Font();
    TDesignDialog::SetShowHook([&](TDesignDialog& dialog) {
        chooseColor(dialog, "FontColorButton", Qt::red);
        chooseColor(dialog, "ColorButton", Qt::blue);
        return mrCancel;
    });
    EXPECT_FALSE(DesignRoutines().EditLabelProperties(&designer, nullptr, label));
    EXPECT_EQ(label->Font(), before);
    EXPECT_EQ(label->Color(), clWhite);
}

// This routine is given no element: it works on the designer's selection, here a label and a
// shape, and one choice must reach both.
TEST_F(ElementDialogsTest, TheFrameColourComesFromTheFullChooser)
{
    auto* a = new TQRDesignLabel(band);
    a->setObjectName(QStringLiteral("A"));
    auto* b = new TQRDesignShape(band);
    b->setObjectName(QStringLiteral("B"));
    designer.SetSelection({a, b});
    bool chosen = false;
    TDesignDialog::SetShowHook([&](TDesignDialog& dialog) {
        // The three channels differ, so red and blue swapped on the way to the file would show.
        chosen = chooseColor(dialog, "ColorButton", QColor(0x12, 0x34, 0x56));
        dialog.findChild<QCheckBox*>(QStringLiteral("TopCheck"))->setChecked(true);
        return mrOk;
    });
    ASSERT_TRUE(DesignRoutines().EditFrameProperties(&designer));
    ASSERT_TRUE(chosen);
    for (const char* name : {"A", "B"}) {
        // Each round writes and reads the layout anew, and the element is used before the next
        // round replaces the copy.
        auto* e = reread<TQRPrintable>(QLatin1String(name));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Frame().Color, FromQColor(QColor(0x12, 0x34, 0x56))) << name;
        EXPECT_TRUE(e->Frame().DrawTop);
    }
}

} // namespace
