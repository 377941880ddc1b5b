/*
 * Checks message boxes in two ways. With the fixture's answerer in place no box appears: each call
 * is recorded as a type, caption, text and set of buttons, and gets the prepared answer. Without
 * an answerer a real QMessageBox blocks the caller, so a helper set up beforehand reads the box
 * and then clicks or presses a key. Carriage returns stay in the record and become newlines only
 * for display.
 */
#include "support/ModalDialog.h"
#include "VclFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <memory>

namespace
{

TEST_F(VclTest, EachKindOfBoxIsRecordedWithItsTypeCaptionTextAndButtons)
{
    const QString text =
        QStringLiteral("Archivo c:\\Nuvrel\\Version\\help.ini\rNo Existe en el Disco Duro!!");
    ShowMessage(text);
    // The answerer returns whatever answer_ holds when a box comes up, so it is set before the
    // call it is meant for.
    answer_ = mrNo;
    EXPECT_EQ(MessageDlg(QStringLiteral("¿Reemplazar?"), mtConfirmation, mbYes | mbNo), mrNo);
    answer_ = mrOk;
    EXPECT_EQ(MessageDlg(text, mtInformation, mbOK), mrOk);
    answer_ = IDCANCEL;
    EXPECT_EQ(app_->MessageBox(QStringLiteral("Guardar"), QStringLiteral("Diseño"),
                               MB_YESNOCANCEL | MB_ICONQUESTION),
              IDCANCEL);
    // answer_ is still IDCANCEL, and it comes back although this box has only an OK button: the
    // prepared answer is not checked against the buttons. The empty caption is replaced by the
    // application title.
    EXPECT_EQ(app_->MessageBox(QStringLiteral("Listo"), QString(), MB_OK), IDCANCEL);
    vcl::ShowErrorBox(QStringLiteral("falla"));

    struct Expected {
        TMsgDlgType type;
        QString caption;
        QString text;
        TMsgDlgButtons buttons;
    };
    const QString title = QStringLiteral("Nuvrel - Generador de Reportes");
    // In the order of the calls above. MB_ICONQUESTION is recorded as mtConfirmation, and a box
    // without an icon flag as mtCustom. MessageDlg takes its caption from the type, while the
    // plain and error boxes use the application title.
    const Expected expected[] = {
        {mtCustom, title, text, mbOK},
        {mtConfirmation, QStringLiteral("Confirmación"), QStringLiteral("¿Reemplazar?"), mbYes | mbNo},
        {mtInformation, QStringLiteral("Información"), text, mbOK},
        {mtConfirmation, QStringLiteral("Diseño"), QStringLiteral("Guardar"), mbYesNoCancel},
        {mtCustom, title, QStringLiteral("Listo"), mbOK},
        {mtError, title, QStringLiteral("falla"), mbOK},
    };
    // Has to stop the test on a mismatch, because the loop uses the index of shown_ for expected
    // as well.
    ASSERT_EQ(shown_.size(), std::size(expected));
    for (size_t i = 0; i < shown_.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown_[i].type, expected[i].type);
        EXPECT_EQ(shown_[i].caption, expected[i].caption);
        EXPECT_EQ(shown_[i].text, expected[i].text) << "the model keeps the bare CR";
        EXPECT_EQ(shown_[i].buttons, expected[i].buttons);
    }
}

TEST(DisplayText, LineBreaksOfTheSystemBecomeNewlines)
{
    // CR LF counts as one break, while two CRs in a row are two: "b\r\nc" gives one newline and
    // "d\r\re" gives two.
    EXPECT_EQ(vcl::DisplayText(QStringLiteral("a\rb\r\nc\nd\r\re")), QStringLiteral("a\nb\nc\nd\n\ne"));
}

TEST_F(VclTest, BeepsAreCounted)
{
    // The counter is not tied to the fixture and may already have counted beeps of earlier tests,
    // so only the difference is checked.
    const int before = vcl::MessageBoxes::BeepCount();
    MessageBeep();
    EXPECT_EQ(vcl::MessageBoxes::BeepCount(), before + 1);
}

// Without an answerer a real box is shown modally; a person is played by a timer.
class RealBox : public ::testing::Test
{
protected:
    void TearDown() override { vcl::MessageBoxes::SetAnswerer({}); }

    // Once the box is up: reads it, then acts on it.
    void whenShown(std::function<void(QMessageBox*)> act)
    {
        // Copies act, because the box comes up after whenShown has returned. What is read goes
        // into members, so a test can check it once the box has closed.
        const auto read = [this, act](QWidget* w) {
            // Relies on the OfClass<QMessageBox> filter below to pick only message boxes.
            auto* box = static_cast<QMessageBox*>(w);
            seen_ = true;
            text_ = box->text();
            icon_ = box->icon();
            for (QAbstractButton* b : box->buttons())
                captions_ << b->text();
            // The order of the buttons depends on the platform's style. Sorting makes it fixed, so
            // expected lists are written sorted too: "&No" before "&Sí".
            captions_.sort();
            act(box);
        };
        answer_ = std::make_unique<ModalAnswer>(ModalAnswer::OfClass<QMessageBox>(), read);
    }
    // The caption has to match in full, with its ampersand; if none matches, nothing is clicked.
    static void click(QMessageBox* box, const QString& caption)
    {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == caption) QTest::mouseClick(b, Qt::LeftButton);
    }

    std::unique_ptr<ModalAnswer> answer_;
    bool seen_ = false;
    QString text_;
    QMessageBox::Icon icon_ = QMessageBox::NoIcon;
    QStringList captions_;
};

TEST_F(RealBox, ShowsTheTextWithNewlinesAndAnswersTheButtonClicked)
{
    // With an answerer left in place no real box would come up, and there would be nothing to
    // click.
    ASSERT_FALSE(vcl::MessageBoxes::HasAnswerer());
    whenShown([](QMessageBox* box) { click(box, QStringLiteral("&No")); });
    const TModalResult answer =
        MessageDlg(QStringLiteral("Desea Generar El Diseño\rCon La Sentencia SQL Actual ?"), mtConfirmation,
                   mbYes | mbNo);
    ASSERT_TRUE(seen_);
    EXPECT_EQ(answer, mrNo);
    EXPECT_EQ(text_, QStringLiteral("Desea Generar El Diseño\nCon La Sentencia SQL Actual ?"));
    EXPECT_EQ(icon_, QMessageBox::Question);
    EXPECT_EQ(captions_, (QStringList{"&No", "&Sí"}));
}

TEST_F(RealBox, EscapeAnswersCancelOrElseNo)
{
    struct Case {
        TMsgDlgButtons buttons;
        TModalResult answer;
    };
    // Escape picks Cancel where there is one, otherwise No; a lone OK button is answered as if it
    // had been pressed.
    const Case cases[] = {
        {mbYesNoCancel, mrCancel}, {mbYes | mbNo, mrNo}, {mbOKCancel, mrCancel}, {mbOK, mrOk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        whenShown([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        EXPECT_EQ(MessageDlg(QStringLiteral("?"), mtWarning, c.buttons), c.answer);
        EXPECT_TRUE(seen_);
    }
}

TEST_F(RealBox, PlainBoxHasNoIconAndOneButton)
{
    whenShown([](QMessageBox* box) { click(box, QStringLiteral("Aceptar")); });
    ShowMessage(QStringLiteral("El Usuario Se Eecuentra Inactivo"));
    ASSERT_TRUE(seen_);
    EXPECT_EQ(icon_, QMessageBox::NoIcon);
    EXPECT_EQ(captions_, QStringList{QStringLiteral("Aceptar")});
}

TEST_F(RealBox, OwnButtonCaptionsAnswerByPosition)
{
    whenShown([](QMessageBox* box) { click(box, QStringLiteral("&Aceptar")); });
    // Buttons with captions of their own have no standard result, so the answer is derived from
    // the position: the only button is number 0. The caption is shown as given, with its
    // ampersand, unlike the standard "Aceptar".
    const int answer = vcl::MessageBoxes::Show({.type = mtError,
                                                .caption = QStringLiteral("Error"),
                                                .text = QStringLiteral("Usuario y Password No Encontrado"),
                                                .customButtons = {QStringLiteral("&Aceptar")}});
    ASSERT_TRUE(seen_);
    EXPECT_EQ(answer, vcl::CustomButtonResult(0));
    EXPECT_EQ(icon_, QMessageBox::Critical);
    EXPECT_EQ(captions_, QStringList{QStringLiteral("&Aceptar")});
}

} // namespace
