/*
 * Exercises the application object and its helpers, mostly from inside a running event loop:
 * failures thrown by event handlers, the start and end of Run, hints, actions, the help file and
 * owned components. Tests work on app_ and read the message boxes asked for from shown_, both of
 * which come from the VclTest fixture. Bridge and Hints extend it with event handlers that record
 * what reaches the application.
 */
#include "VclFixture.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Exception.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QEnterEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

namespace
{

// The different roads by which an event handler runs inside the loop.
struct Road {
    const char* name;
    // Makes `handler` run from inside the event loop, once, and returns when it has had its chance.
    std::function<void(const std::function<void()>& handler)> run;
};

// Runs the handler straight from a virtual event method, with no signal in between, so an
// exception leaves through the override itself.
class ThrowingObject : public QObject
{
public:
    std::function<void()> handler;

protected:
    void customEvent(QEvent*) override { handler(); }
};

// Some tests pick a road by position, roads[1] for the queued call and roads[3] for the timer, so
// a new entry belongs at the end.
const Road roads[] = {
    {"action triggered from its tool button",
     [](const std::function<void()>& handler) {
         QToolButton button;
         QAction* action = vcl::MakeAction(&button, {.name = QStringLiteral("ActGenerarReporte"),
                                                     .caption = QStringLiteral("&Generar Reporte")});
         QObject::connect(action, &QAction::triggered, handler);
         button.setDefaultAction(action);
         button.show();
         QTest::mouseClick(&button, Qt::LeftButton);
     }},
    {"action triggered by a queued call",
     [](const std::function<void()>& handler) {
         QAction action;
         QObject::connect(&action, &QAction::triggered, handler);
         // The queued call only posts the trigger; the handler runs from processEvents on the next
         // line, while the action is still alive.
         QMetaObject::invokeMethod(&action, &QAction::trigger, Qt::QueuedConnection);
         QCoreApplication::processEvents();
     }},
    {"push button click",
     [](const std::function<void()>& handler) {
         QPushButton button(QStringLiteral("&Aceptar"));
         QObject::connect(&button, &QPushButton::clicked, handler);
         button.show();
         QTest::mouseClick(&button, Qt::LeftButton);
     }},
    {"single-shot timer",
     [](const std::function<void()>& handler) {
         bool ran = false;
         QTimer timer;
         timer.setSingleShot(true);
         QObject::connect(&timer, &QTimer::timeout, [&] {
             // Set before the handler runs, because the handler may throw; set after it, the flag
             // would stay false and WaitUntil would use up its 10 seconds.
             ran = true;
             handler();
         });
         timer.start(0);
         WaitUntil([&] { return ran; });
     }},
    {"event override",
     [](const std::function<void()>& handler) {
         ThrowingObject object;
         object.handler = handler;
         // The event queue takes ownership of the event and deletes it. QEvent::User is the type
         // that QObject hands to customEvent.
         QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
         QCoreApplication::processEvents();
     }},
};

// Replaces the default error box with a handler that records each failure, so a test can count
// them and look at their text and class.
class Bridge : public VclTest
{
protected:
    void SetUp() override
    {
        VclTest::SetUp();
        app_->OnException = [this](const std::exception& e) {
            // The exception is only borrowed for the call, so what the tests need of it is copied
            // out here.
            caught_.push_back(vcl::ExceptionText(e));
            wasConvertError_.push_back(dynamic_cast<const EConvertError*>(&e) != nullptr);
        };
    }
    // Both vectors get one entry per failure, at the same index, and have to be cleared together.
    std::vector<QString> caught_;
    std::vector<bool> wasConvertError_;
};

TEST_F(Bridge, AnExceptionFromAnyHandlerReachesOnExceptionAndNothingEscapes)
{
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Emptied for each road, so that the count of one below speaks for this road alone.
        caught_.clear();
        wasConvertError_.clear();
        bool after = false;
        road.run([&] {
            throw EConvertError(QStringLiteral("'x' is not a valid date and time"));
            // Reached only if the throw did not leave the handler.
            after = true;
        });
        ASSERT_EQ(caught_.size(), 1u);
        EXPECT_EQ(caught_[0], QStringLiteral("'x' is not a valid date and time"));
        EXPECT_TRUE(wasConvertError_[0]) << "the class of the failure must survive the bridge";
        EXPECT_FALSE(after);
        EXPECT_TRUE(shown_.empty()) << "the handler, not the default box, shows the failure";
    }
}

TEST_F(Bridge, AButtonKeepsWorkingAfterItsHandlerFailed)
{
    QPushButton button(QStringLiteral("Ejecutar"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        throw Exception(QStringLiteral("falla"));
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    // The second click must arrive as well, and the button must not stay pressed although the
    // exception left its clicked signal.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(caught_.size(), 2u);
    EXPECT_FALSE(button.isDown());
}

TEST_F(Bridge, ForeignExceptionsAreHandledToo)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        QString text;
    };
    const Case cases[] = {
        {"std::runtime_error", [] { throw std::runtime_error("disco lleno"); },
         QStringLiteral("disco lleno")},
        {"not a std::exception", [] { throw 42; }, QStringLiteral("Se produjo un error inesperado.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        caught_.clear();
        roads[1].run(c.fail);
        ASSERT_EQ(caught_.size(), 1u);
        EXPECT_EQ(caught_[0], c.text);
    }
}

TEST_F(VclTest, WithoutAHandlerTheDefaultErrorBoxShowsTheOwnText)
{
    // The carriage return inside the text must reach the box unchanged.
    roads[3].run([] { throw Exception(QStringLiteral("No existe la tabla\rgn_rmenu")); });
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].type, mtError);
    EXPECT_EQ(shown_[0].caption, QStringLiteral("Nuvrel - Generador de Reportes"));
    EXPECT_EQ(shown_[0].text, QStringLiteral("No existe la tabla\rgn_rmenu"));
    EXPECT_EQ(shown_[0].buttons, TMsgDlgButtons(mbOK));
}

TEST_F(VclTest, AFailingHandlerHasItsOwnFailureShownInTheDefaultBox)
{
    // The handler throws in its turn: only its own failure is shown, once, and "primera" does not
    // appear.
    app_->OnException = [](const std::exception&) { throw Exception(QStringLiteral("gn_error no existe")); };
    roads[1].run([] { throw Exception(QStringLiteral("primera")); });
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, QStringLiteral("gn_error no existe"));
}

TEST_F(VclTest, GuardedCodeOutsideTheLoopIsHandledTheSameWay)
{
    std::vector<QString> caught;
    app_->OnException = [&](const std::exception& e) { caught.push_back(vcl::ExceptionText(e)); };
    // Guarded tells whether the code ran to its end: true for the empty function, false once an
    // exception was handed to OnException. No event loop is involved.
    EXPECT_TRUE(vcl::Guarded([] {}));
    EXPECT_FALSE(vcl::Guarded([] { throw Exception(QStringLiteral("antes del ciclo")); }));
    EXPECT_EQ(caught, std::vector<QString>{QStringLiteral("antes del ciclo")});
}

TEST_F(VclTest, WithoutAnApplicationObjectTheFailureStillGetsTheErrorBox)
{
    // Destroying the object also clears the global Application pointer, so the failure has to be
    // reported without it.
    app_.reset();
    EXPECT_EQ(Application, nullptr);
    roads[1].run([] { throw Exception(QStringLiteral("sin aplicación")); });
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].type, mtError);
    EXPECT_EQ(shown_[0].text, QStringLiteral("sin aplicación"));
}

TEST_F(VclTest, TerminateBeforeTheLoopEndsWithoutShowingTheMainForm)
{
    QWidget mainForm;
    app_->SetMainForm(&mainForm);
    app_->Terminate();
    EXPECT_TRUE(app_->Terminated());
    QTimer guard; // ends a loop that should not have started
    guard.setSingleShot(true);
    // 99 marks a loop ended by the guard, which sets it apart from the 0 expected of Run.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(2000);
    EXPECT_EQ(app_->Run(), 0);
    guard.stop();
    EXPECT_FALSE(mainForm.isVisible());

    // Nothing of the request is left to end a later loop early.
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    later.start(20);
    // The loop must last until its own timer ends it with 7; a quit request left over from
    // Terminate would end it with another code.
    EXPECT_EQ(QCoreApplication::exec(), 7);
}

TEST_F(VclTest, TerminateInsideTheLoopEndsIt)
{
    QWidget mainForm;
    app_->SetMainForm(&mainForm);
    bool visibleWhenAsked = false;
    QTimer ask;
    ask.setSingleShot(true);
    QObject::connect(&ask, &QTimer::timeout, [&] {
        // Read before Terminate is called, to show that Run had already made the main form
        // visible.
        visibleWhenAsked = mainForm.isVisible();
        app_->Terminate();
    });
    ask.start(0);
    QTimer guard; // ends a loop that the request failed to end
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    EXPECT_EQ(app_->Run(), 0);
    EXPECT_TRUE(visibleWhenAsked);
}

class Hints : public VclTest
{
protected:
    void SetUp() override
    {
        VclTest::SetUp();
        // Records each change, the emptying of the hint included, in the order the event runs.
        app_->OnHint = [this] { panel_.push_back(app_->Hint()); };
    }
    static void hover(QWidget* widget)
    {
        // The event is sent directly, so no real mouse is needed and the hint is already set when
        // sendEvent returns.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(widget, &enter);
    }
    static void leave(QWidget* widget)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }
    std::vector<QString> panel_; // what a status panel showing the hint would have shown
};

TEST_F(Hints, TheHintOfAnActionReachesTheApplicationFromItsButtonAndMenuEntry)
{
    QWidget window;
    QToolButton button(&window);
    const QString hint = QStringLiteral("Exportar resultado a Excel por Filas");
    QAction* action = vcl::MakeAction(&window, {.name = QStringLiteral("ActExcelFilas"),
                                                .caption = QStringLiteral("Excel por &Filas"),
                                                .hint = hint});
    button.setDefaultAction(action);
    window.show();

    hover(&button);
    EXPECT_EQ(app_->Hint(), hint);
    leave(&button);
    EXPECT_EQ(app_->Hint(), QString());

    QMenu menu;
    menu.addAction(action);
    // Does what highlighting the entry does: the action sends its status text to the menu as a
    // status tip event.
    action->showStatusText(&menu);
    EXPECT_EQ(app_->Hint(), hint);
    // Three changes in order: entering the button, leaving it, and the menu entry.
    EXPECT_EQ(panel_, (std::vector<QString>{hint, QString(), hint}));
}

TEST_F(Hints, AControlWithOnlyAToolTipGivesThatAsItsHint)
{
    QWidget window;
    QPushButton qbe(&window);
    qbe.setToolTip(QStringLiteral("Query by Example"));
    window.show();
    hover(&qbe);
    EXPECT_EQ(app_->Hint(), QStringLiteral("Query by Example"));
    leave(&qbe);
    EXPECT_EQ(app_->Hint(), QString());
}

TEST_F(Hints, SettingTheSameHintAgainDoesNotRunTheEvent)
{
    app_->SetHint(QStringLiteral("Notas / Alertas"));
    app_->SetHint(QStringLiteral("Notas / Alertas"));
    // The first call changes the hint from empty and runs the event; the second finds the same
    // text and does not.
    EXPECT_EQ(panel_.size(), 1u);
}

TEST_F(VclTest, MakeActionSetsNameCaptionHintShortcutAndState)
{
    QObject owner;
    QAction* action = vcl::MakeAction(&owner, {.name = QStringLiteral("ActEjecutarSQL"),
                                               .caption = QStringLiteral("Ejecutar SQL"),
                                               .hint = QStringLiteral("Ejecutar la sentencia"),
                                               .shortcut = QKeySequence(QStringLiteral("Ctrl+E")),
                                               .enabled = false,
                                               .visible = true});
    // Found as a child of the owner, which shows both that the name is set and that the owner will
    // free the action.
    EXPECT_EQ(owner.findChild<QAction*>(QStringLiteral("ActEjecutarSQL")), action);
    EXPECT_EQ(action->text(), QStringLiteral("Ejecutar SQL"));
    // The one hint serves as both status tip and tool tip.
    EXPECT_EQ(action->statusTip(), QStringLiteral("Ejecutar la sentencia"));
    EXPECT_EQ(action->toolTip(), QStringLiteral("Ejecutar la sentencia"));
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_FALSE(action->isEnabled());
    EXPECT_TRUE(action->isVisible());
}

TEST_F(VclTest, HelpOpensTheHelpFileMappedToTheConfigurationFolder)
{
    const ScopedEnv config("NUVREL_CONFIG", "/tmp/cfg-nuvrel");
    std::vector<std::pair<QString, int>> opened;
    bool answer = true;
    app_->SetHelpOpener([&](const QString& file, int context) {
        opened.emplace_back(file, context);
        // Captured by reference, so changing answer further down makes the same opener report a
        // failure.
        return answer;
    });

    // With no file set the call fails quietly: the opener is not asked and no box comes up.
    EXPECT_FALSE(app_->HelpContext(0)) << "no help file";
    EXPECT_TRUE(opened.empty());

    app_->SetHelpFile(QStringLiteral("c:\\nuvrel\\version\\ayuda\\gn.pdf"));
    EXPECT_TRUE(app_->HelpContext(0));
    app_->SetHelpFile(QStringLiteral("/opt/nuvrel/QRDUSER.HLP"));
    EXPECT_TRUE(app_->HelpContext(90001));
    // The path with a drive letter keeps only its end, ayuda\gn.pdf, which is placed under the
    // configuration folder with forward slashes; the path that starts with a slash is passed on as
    // it is. The context number goes along in both cases.
    EXPECT_EQ(opened, (std::vector<std::pair<QString, int>>{{"/tmp/cfg-nuvrel/ayuda/gn.pdf", 0},
                                                            {"/opt/nuvrel/QRDUSER.HLP", 90001}}));
    EXPECT_TRUE(shown_.empty());

    answer = false;
    EXPECT_FALSE(app_->HelpContext(0));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].type, mtError);
    // When the opener fails, the error box must name the file that could not be opened.
    EXPECT_TRUE(shown_[0].text.contains(QStringLiteral("/opt/nuvrel/QRDUSER.HLP")));
}

TEST_F(VclTest, ComponentsOwnedByTheApplicationAreFoundByNameAndFreedWithIt)
{
    auto* module = new QObject;
    module->setObjectName(QStringLiteral("DtmGnSegur"));
    app_->InsertComponent(module);
    // A QPointer turns null when its object is deleted, wherever that happens, which is how the
    // tests below see who was freed.
    QPointer<QWidget> chart = new QWidget;
    chart->setObjectName(QStringLiteral("FrmGraficaBpl"));
    app_->InsertComponent(chart);

    // The name is found although its case differs.
    EXPECT_EQ(app_->FindComponent(QStringLiteral("frmgraficabpl")), chart.data());
    EXPECT_EQ(app_->FindComponent(QStringLiteral("DtmGnSegur")), module);
    EXPECT_EQ(app_->FindComponent(QStringLiteral("FrmOtra")), nullptr);

    delete chart.data(); // the main window frees the chart window when it closes
    // A component deleted by someone else must drop out of the lookup; otherwise the application
    // would return, and later free, a dangling pointer.
    EXPECT_EQ(app_->FindComponent(QStringLiteral("FrmGraficaBpl")), nullptr);

    QPointer<QWidget> second = new QWidget;
    QPointer<QObject> secondModule = module;
    app_->InsertComponent(second);
    // Destroying the application frees the widget and the plain object it still owns, so neither
    // may be deleted by hand here.
    app_.reset();
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(secondModule.isNull());
}

} // namespace
