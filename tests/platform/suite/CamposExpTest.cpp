// The field chooser driven as a user would: keys and clicks on the modal dialog.

#include "platform/suite/CamposExp.h"
#include "platform/db/MemoryDataSet.h"
#include "platform/vcl/Exception.h"
#include "support/ModalDialog.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using db::TFieldType;
using suite::PStGn_CamposExp;

namespace
{

// Drives the modal field chooser from inside: each test hands a function to choose(), which arms
// an answerer, calls the chooser, and lets the function press keys and buttons while that call is
// still blocking. What the user did then shows only through campos and ok, which the chooser
// overwrites. The fixture gives both a starting value that a cancelled or refused call must clear.
// Widgets are found by object name, so those names are part of what the tests depend on.
class CamposExpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* names[] = {"A", "B", "C", "D", "E"};
        const char* captions[] = {"Alfa", "Beta", "Gama", "Delta", "Oculto"};
        for (const char* name : names)
            set.AddFieldDef(name, TFieldType::ftString, 10);
        set.CreateDataSet();
        for (int i = 0; i < 5; ++i)
            set.Fields(i)->SetDisplayLabel(captions[i]);
        // E carries a caption like the others but is hidden, so "Oculto" turning up in the list
        // means that visibility was ignored.
        set.FieldByName("E")->SetVisible(false);
    }

    // Runs the chooser; user acts on the dialog once it is up. A dialog left open is cancelled so
    // that a failing test cannot hang.
    void choose(const std::function<void(QWidget*)>& user)
    {
        // Must be set up before the call below: that call does not return until the dialog closes,
        // so nothing after it could press a button.
        const ModalAnswer chooser("FrmCamposExp", [&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Campos a Exportar");
            user(dialog);
            if (QApplication::activeModalWidget() == dialog) ADD_FAILURE() << "the chooser is still open";
        });
        PStGn_CamposExp(nullptr, &set, campos, ok, "U");
        EXPECT_TRUE(chooser.Answered()) << "the chooser did not show";
    }

    static QListWidget* list(QWidget* dialog) { return dialog->findChild<QListWidget*>("LstCampos"); }
    static QPushButton* button(QWidget* dialog, const char* name)
    {
        return dialog->findChild<QPushButton*>(name);
    }
    static QStringList shown(QWidget* dialog)
    {
        QStringList texts;
        for (int i = 0; i < list(dialog)->count(); ++i)
            texts << list(dialog)->item(i)->text();
        return texts;
    }

    db::TMemoryDataSet set;
    // Starts non-empty, with ok true, so that an untouched result cannot pass for a cleared one.
    QStringList campos{"previo"};
    bool ok = true;
};

TEST_F(CamposExpTest, GivesTheCheckedFieldNamesInTheOrderTheUserSet)
{
    choose([](QWidget* dialog) {
        EXPECT_EQ(shown(dialog), (QStringList{"Alfa", "Beta", "Gama", "Delta"}));
        QListWidget* fields = list(dialog);
        for (int i = 0; i < fields->count(); ++i)
            EXPECT_EQ(fields->item(i)->checkState(), Qt::Checked);

        fields->setCurrentRow(1);
        // The key goes to the current row, so the row has to be selected first.
        QTest::keyClick(fields, Qt::Key_Space); // uncheck Beta
        fields->setCurrentRow(3);
        QTest::mouseClick(button(dialog, "BtnSubir"), Qt::LeftButton); // Delta above Gama
        EXPECT_EQ(shown(dialog), (QStringList{"Alfa", "Beta", "Delta", "Gama"}));
        // The selection travels with the moved row, from 3 to 2, so that a second click would go
        // on moving Delta.
        EXPECT_EQ(fields->currentRow(), 2);
        QTest::mouseClick(button(dialog, "BtnAceptar"), Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    // Names come back, not captions: Alfa, Delta, Gama give A, D, C, and the unchecked Beta drops
    // B.
    EXPECT_EQ(campos, (QStringList{"A", "D", "C"}));
}

TEST_F(CamposExpTest, CancelGivesNothing)
{
    choose([](QWidget* dialog) { QTest::mouseClick(button(dialog, "BtnCancelar"), Qt::LeftButton); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(campos.isEmpty());
}

TEST_F(CamposExpTest, ButtonsFollowTheChoiceAndTheCurrentRow)
{
    choose([](QWidget* dialog) {
        QPushButton* accept = button(dialog, "BtnAceptar");
        QPushButton* up = button(dialog, "BtnSubir");
        QPushButton* down = button(dialog, "BtnBajar");
        EXPECT_FALSE(up->isEnabled()); // the first row is current
        EXPECT_TRUE(down->isEnabled());
        list(dialog)->setCurrentRow(3);
        EXPECT_TRUE(up->isEnabled());
        EXPECT_FALSE(down->isEnabled());

        QTest::mouseClick(button(dialog, "BtnNinguno"), Qt::LeftButton);
        EXPECT_FALSE(accept->isEnabled()); // an empty choice is not a choice
        // A click on a disabled button does nothing, so the dialog must still be the active modal
        // one on the next line.
        QTest::mouseClick(accept, Qt::LeftButton);
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);

        QTest::mouseClick(button(dialog, "BtnTodos"), Qt::LeftButton);
        EXPECT_TRUE(accept->isEnabled());
        QTest::mouseClick(down, Qt::LeftButton); // disabled on the last row: nothing moves
        QTest::mouseClick(accept, Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(campos, (QStringList{"A", "B", "C", "D"}));
}

TEST_F(CamposExpTest, NeedsAnOpenDataSet)
{
    // The answerer is not used here because the error has to come before any dialog shows; a
    // dialog would block the test.
    EXPECT_THROW(PStGn_CamposExp(nullptr, nullptr, campos, ok, "U"), Exception);
    set.Close();
    EXPECT_THROW(PStGn_CamposExp(nullptr, &set, campos, ok, "U"), Exception);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(campos.isEmpty());
}

} // namespace
