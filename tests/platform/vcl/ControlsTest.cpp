/*
 * Checks the screen cursor, the modal results of forms and the login name. The cursor tests
 * compare what the wrapper reports with Qt's own stack of override cursors, which may hold one
 * entry at most. The form tests end a small form by button, key, frame or code, and check that the
 * result survives the closing.
 */
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysInfo.h"
#include "support/ModalDialog.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

// Counts the override cursors by popping them, so the stack is empty afterwards and a second call
// returns 0. It belongs at the end of a test.
int overrideDepth()
{
    int depth = 0;
    while (QGuiApplication::overrideCursor()) {
        QGuiApplication::restoreOverrideCursor();
        ++depth;
    }
    return depth;
}

TEST(ScreenCursor, NeverStacksMoreThanOneOverride)
{
    vcl::SetScreenCursor(crHourGlass);
    vcl::SetScreenCursor(crHourGlass);
    EXPECT_EQ(vcl::ScreenCursor(), crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // One restore has to empty the stack although the hourglass was set twice; a stacked second
    // entry would still be there.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "a second hourglass must not stack";

    vcl::SetScreenCursor(crHourGlass);
    vcl::SetScreenCursor(crDefault);
    EXPECT_EQ(vcl::ScreenCursor(), crDefault);
    EXPECT_EQ(overrideDepth(), 0);
}

TEST(ScreenCursor, WaitCursorPutsBackWhatWasThereHoweverItsScopeEnds)
{
    {
        TWaitCursor outer;
        try {
            // Unwinding destroys inner before the handler runs. It has to put back the hourglass
            // it found, not the default cursor, since outer is still alive.
            TWaitCursor inner;
            throw std::runtime_error("export failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(vcl::ScreenCursor(), crHourGlass) << "the outer wait is still going on";
    }
    EXPECT_EQ(vcl::ScreenCursor(), crDefault);
    EXPECT_EQ(overrideDepth(), 0);
}

class SignInLike : public TForm
{
public:
    SignInLike()
    {
        ok = new QPushButton(QStringLiteral("&Aceptar"), this);
        // The button only sets the result, so a click means the same whether the form is hidden,
        // modeless or modal.
        QObject::connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    }
    QPushButton* ok;
};

TEST(Form, OkClickedByCodeWithoutShowingThenShownModelessly)
{
    SignInLike form;
    form.ok->click();
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_FALSE(form.isVisible());

    // Showing the form modelessly neither clears the mrOk set while it was hidden nor lets that
    // result close it.
    form.show(); // the wait window
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(form.ModalResult(), mrOk);
}

TEST(Form, ShownModallyItEndsWithTheResultSetOrCancelWhenClosed)
{
    struct Case {
        const char* name;
        // Runs while ShowModal is blocking, and has to bring the form to its end.
        std::function<void(SignInLike&)> act;
        TModalResult expected;
    };
    const Case cases[] = {
        {"OK clicked", [](SignInLike& f) { QTest::mouseClick(f.ok, Qt::LeftButton); }, mrOk},
        {"Esc", [](SignInLike& f) { QTest::keyClick(&f, Qt::Key_Escape); }, mrCancel},
        {"closed by its frame", [](SignInLike& f) { f.close(); }, mrCancel},
        {"result set by code", [](SignInLike& f) { f.SetModalResult(mrNo); }, mrNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignInLike form;
        form.SetModalResult(mrOk); // a stale result does not end the next modal run
        // Has to exist before ShowModal, which does not return until the form ends. The first
        // function picks out this form among the widgets, the second acts on it.
        const ModalAnswer user([&](QWidget* w) { return w == &form; }, [&](QWidget*) { c.act(form); });
        EXPECT_EQ(form.ShowModal(), c.expected);
        EXPECT_TRUE(user.Answered()) << "not shown modally";
        EXPECT_EQ(form.ModalResult(), c.expected);
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(NetworkUserName, IsTheLoginNameCutTo31Characters)
{
    // The name depends on the account running the tests, so only its bounds are checked.
    const QString name = vcl::NetworkUserName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_LE(name.size(), 31);
}

} // namespace
