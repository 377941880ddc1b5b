// The start-up against the demo database: sign-in, companies, permissions and status captions.
#include "InicioFixture.h"

#include "common/TablasLocales.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/files/Table.h"
#include "platform/files/TableFiles.h"
#include "platform/suite/Gnfunci.h"
#include "platform/suite/NvControls.h"
#include "platform/suite/NvNavegador.h"
#include "platform/vcl/SysInfo.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace
{

// Leads a refusal box, with the reason appended after the carriage return. In the box that ends
// the typed attempts the order turns round: the reason comes first and kLimite follows it.
const QString kFallo = QStringLiteral("Fallo en la conexión con la Base de Datos\r");
const QString kLimite = QStringLiteral("\rEl Número de Intentos Fallidos se ha Completado. Lo sentimos.");

// One command line for start() and what must hold afterwards. The same row type covers sign-ins
// that go through and sign-ins that are refused.
struct CasoIngreso {
    const char* nombre;
    QStringList argumentos;
    // Without a value the start-up went on and gave no exit code. That state also switches on the
    // checks of the status panels.
    std::optional<int> salida;
    QString usuario;       // gUsuario afterwards
    // Null and empty differ here: {} leaves the password unchecked, as in the three expiry rows,
    // while "" demands that an empty password was kept.
    QString clave;         // what the main connection sends
    QString primerMensaje; // first box shown, empty for none
};

class Ingreso : public InicioTest, public ::testing::WithParamInterface<CasoIngreso>
{
};

TEST_P(Ingreso, FromTheCommandLine)
{
    const CasoIngreso& c = GetParam();
    EXPECT_EQ(start(c.argumentos), c.salida);
    EXPECT_EQ(gUsuario, c.usuario);
    // isNull() and not isEmpty(), so that the row with "" is still compared. With isEmpty() the
    // OneArgumentUnknown row would lose its check of FClaveBD.
    if (!c.clave.isNull()) {
        EXPECT_EQ(window_->FClaveBD, c.clave);
    }
    if (c.primerMensaje.isEmpty()) {
        EXPECT_TRUE(shown_.empty()) << texts().join(QStringLiteral(" | ")).toStdString();
    } else {
        // Fatal, because front() on an empty container is undefined.
        ASSERT_FALSE(shown_.empty());
        EXPECT_EQ(shown_.front().text, c.primerMensaje);
    }
    // Tests for the absence of a code, not for a code of zero.
    if (!c.salida) {
        // For a sign-in from the command line the panel reads network name, colon, user. A typed
        // sign-in leaves the name out, see TypedSignInShowsNoNetworkName.
        EXPECT_EQ(window_->pnlUsuario->text(), vcl::NetworkUserName() + QStringLiteral(":") + c.usuario);
        EXPECT_EQ(window_->pnlPrograma->text(), QStringLiteral("NGnRepor"));
        EXPECT_FALSE(Application->Terminated());
    }
    // Each real password in the rows contains "2024", so finding it in a box would mean that the
    // password was shown to the user. A new row needs a password with the same digits for this
    // check to cover it.
    for (const auto& box : shown_)
        EXPECT_FALSE(box.text.contains(QStringLiteral("2024")));
}

// After "-C" the arguments carry a marker letter that is taken off: "UANA" gives ANA and
// "Pana2024" gives ana2024, with blanks around them trimmed. The marker must be upper case. With
// "uANA" the three-argument form is not recognised, so the first two arguments are taken as they
// stand: "-C" becomes the user and "uANA" the password. The last argument names each test after
// its row, so nombre must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Demo, Ingreso,
    ::testing::Values(
        CasoIngreso{"ThreeArguments", {"-C", "UANA", "Pana2024"}, std::nullopt, "ANA", "ana2024", {}},
        CasoIngreso{
            "ThreeArgumentsTrimmed", {"-C", " UANA ", " Pana2024 "}, std::nullopt, "ANA", "ana2024", {}},
        CasoIngreso{"UserAndPassword", {"ANA", "ana2024"}, std::nullopt, "ANA", "ana2024", {}},
        CasoIngreso{"LowerCaseMarker",
                    {"-C", "uANA", "Pana2024"},
                    1,
                    "-C",
                    "uANA",
                    kFallo + QStringLiteral("Usuario y Password No Encontrado")},
        CasoIngreso{"OneArgumentUnknown",
                    {"NADIE"},
                    1,
                    "NADIE",
                    "",
                    kFallo + QStringLiteral("Usuario y Password No Encontrado")},
        CasoIngreso{"Expired",
                    {"EXPIRADO", "expirado2024"},
                    1,
                    "EXPIRADO",
                    {},
                    kFallo + QStringLiteral("El Usuario Ha Expirado")},
        CasoIngreso{"ExpiresTodayAtMidnight",
                    {"VENCEHOY", "vencehoy2024"},
                    1,
                    "VENCEHOY",
                    {},
                    kFallo + QStringLiteral("El Usuario Ha Expirado")},
        CasoIngreso{"CommandLineFailureIsQuiet",
                    {"-C", "UEXPIRADO", "Pexpirado2024"},
                    1,
                    "EXPIRADO",
                    {},
                    kFallo + QStringLiteral("El Usuario Ha Expirado")}),
    [](const auto& info) { return std::string(info.param.nombre); });

// The user exists, so the refusal comes from the server's login and not from the lookup of users.
// That is why the box carries the server's text without kFallo and the code is kCodigoFalloInicio.
TEST_F(InicioTest, WrongPasswordPassesTheDialogAndTheMainLoginIsRefused)
{
    EXPECT_EQ(start({"ANA", "equivocada"}), TFrmGnRepor::kCodigoFalloInicio);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].type, mtError);
    EXPECT_TRUE(shown_[0].text.contains(QStringLiteral("password authentication failed")))
        << shown_[0].text.toStdString();
    // The rejected password must not be repeated in the error text.
    EXPECT_FALSE(shown_[0].text.contains(QStringLiteral("equivocada")));
    EXPECT_FALSE(window_->isVisible());
}

// The list is counted from 0, so index 1 selects Codigos[1], which is "2". The global, the
// application's tag and the query button's property must all agree on that company.
TEST_F(InicioTest, SeveralCompaniesStartOnTheSecond)
{
    ASSERT_EQ(start({"ANA", "ana2024"}), std::nullopt);
    EXPECT_EQ(window_->cmbEmpresa->Codigos, QStringList({"1", "2", "3"}));
    EXPECT_EQ(window_->cmbEmpresa->currentIndex(), 1);
    EXPECT_EQ(gEmpresa, QStringLiteral("2"));
    // The tag holds the company as a number, gEmpresa as text.
    EXPECT_EQ(Application->Tag(), 2);
    EXPECT_EQ(window_->DBQbe1->property("Empresa").toString(), QStringLiteral("2"));
}

TEST_F(InicioTest, OneCompanyAndLeadingZerosInTheCompanyFile)
{
    // PEDRO has companies 1 and 4; the file writes 4 as "004", which never matches.
    ASSERT_EQ(start({"PEDRO", "pedro2024"}), std::nullopt);
    EXPECT_EQ(window_->cmbEmpresa->Codigos, QStringList({"1"}));
    EXPECT_EQ(gEmpresa, QStringLiteral("1"));
    EXPECT_EQ(Application->Tag(), 1);
}

// The sign-in itself succeeds, but no company is left to choose. The start-up then ends with the
// same code as a login that the main connection refuses.
TEST_F(InicioTest, UserWithoutAnyCompanyOfTheFileEndsTheStartUp)
{
    EXPECT_EQ(start({"SINEMPR", "sinempr2024"}), TFrmGnRepor::kCodigoFalloInicio);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].type, mtError);
}

// This refusal gives no exit code: start() returns as it does for a good sign-in, and only
// Terminated() tells the two apart. A caller that looks at the code alone would take the user as
// accepted.
TEST_F(InicioTest, InactiveUserIsTurnedAway)
{
    EXPECT_EQ(start({"INACTIVO", "inactivo2024"}), std::nullopt);
    EXPECT_TRUE(texts().contains(QStringLiteral("El Usuario Se Eecuentra Inactivo")));
    EXPECT_TRUE(Application->Terminated());
    // Termination is already requested, so Run() has to come back with 0 and leave the window
    // hidden.
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_FALSE(window_->isVisible());
}

// The alias is found without regard to case and keeps the user's spelling in AliasName(). The base
// nuvrel_gerencia in the caption, where ANA gets nuvrel, shows that the connection really went
// through that alias.
TEST_F(InicioTest, AliasNamedLikeTheUserInAnotherCase)
{
    ASSERT_EQ(start({"GERENTE", "gerente2024"}), std::nullopt);
    EXPECT_EQ(window_->Dtbnuvrel->AliasName(), QStringLiteral("GERENTE"));
    EXPECT_EQ(
        window_->InfoBde->title(),
        QStringLiteral("      Motor :  POSTGRESQL ANSI    Base :nuvrel_gerencia  Servidor :127.0.0.1"));
}

// The counterpart for a user without an alias of the same name. The blanks are part of the
// compared text.
TEST_F(InicioTest, StatusCaptionOfTheMainAlias)
{
    ASSERT_EQ(start({"ANA", "ana2024"}), std::nullopt);
    EXPECT_EQ(window_->InfoBde->title(),
              QStringLiteral("      Motor :  POSTGRESQL ANSI    Base :nuvrel  Servidor :127.0.0.1"));
}

// One user and the permissions expected after start-up. The three flags are written as "S" or "N";
// an empty text would stand for a flag that is neither granted nor refused.
struct CasoPermiso {
    const char* nombre;
    QStringList argumentos;
    QString modi, cons, repo;
    // False demands a disabled action; true adds no check.
    bool generar;  // ActGenerarReport enabled
    // Compared for each tab in both directions, unlike generar.
    bool pestanas; // tabs of PgCDatos visible
};

class Permisos : public InicioTest, public ::testing::WithParamInterface<CasoPermiso>
{
};

TEST_P(Permisos, AppliedToActionsAndTabs)
{
    const CasoPermiso& c = GetParam();
    ASSERT_EQ(start(c.argumentos), std::nullopt) << texts().join(" | ").toStdString();
    // The flag as its row's value reads: granted by "S", refused by "N".
    const auto comoValor = [](const TPermiso& p) {
        // A flag that is neither granted nor refused gives an empty text. No row expects that, so
        // an undecided flag fails the test.
        return p.Concedido() ? QStringLiteral("S") : p.Negado() ? QStringLiteral("N") : QString();
    };
    EXPECT_EQ(comoValor(gPermisos.Modificar), c.modi);
    EXPECT_EQ(comoValor(gPermisos.Consultar), c.cons);
    EXPECT_EQ(comoValor(gPermisos.Reportes), c.repo);
    // A refusal must disable the generator.
    if (!c.generar) {
        EXPECT_FALSE(window_->ActGenerarReport->isEnabled());
    }
    for (int i = 0; i < window_->PgCDatos->count(); ++i)
        EXPECT_EQ(window_->PgCDatos->isTabVisible(i), c.pestanas);
    // A refused modi closes both actions even when cons is granted, as for MARTA, who still keeps
    // the generator and the tabs.
    if (c.modi == QLatin1String("N")) {
        EXPECT_FALSE(window_->ActDesign->isEnabled());
        EXPECT_FALSE(window_->ActShazam->isEnabled());
    }
    // The navigator's buttons do not depend on the permissions: each row expects the moves to be
    // shown and the editing buttons to be hidden.
    for (auto b : {TNNavegador::nbFirst, TNNavegador::nbPrior, TNNavegador::nbNext, TNNavegador::nbLast})
        EXPECT_TRUE(window_->DBNFrm->IsVisible(b));
    for (auto b : {TNNavegador::nbInsert, TNNavegador::nbDelete, TNNavegador::nbEdit, TNNavegador::nbPost,
                   TNNavegador::nbCancel})
        EXPECT_FALSE(window_->DBNFrm->IsVisible(b));
}

// The generator and the tabs go only when modi and cons are both "N". LUIS and SOFIA share cons
// "N" and repo "N", yet only LUIS loses them, because SOFIA has modi "S".
INSTANTIATE_TEST_SUITE_P(
    Demo, Permisos,
    ::testing::Values(
        // Type "D" with a row of "N": the row is not read.
        CasoPermiso{"TypeD", {"GERENTE", "gerente2024"}, "S", "S", "S", true, true},
        // No row for this program: every permission.
        CasoPermiso{"NoPermissionRow", {"PEDRO", "pedro2024"}, "S", "S", "S", true, true},
        CasoPermiso{"AllGranted", {"ANA", "ana2024"}, "S", "S", "S", true, true},
        // modi N, cons N, repo null: repo stays N, the generator and the tabs go.
        CasoPermiso{"NoModifyNoConsult", {"LUIS", "luis2024"}, "N", "N", "N", false, false},
        // modi N with cons S keeps the generator and the tabs.
        CasoPermiso{"NoModifyButConsult", {"MARTA", "marta2024"}, "N", "S", "S", true, true},
        // modi S: nothing changes, whatever cons says.
        CasoPermiso{"ModifyWithoutConsult", {"SOFIA", "sofia2024"}, "S", "N", "N", true, true}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(InicioTest, OneCompanyLeavesCompanyZeroUntilTheFirstChange)
{
    // LUIS has one company: the start-up's choice is "0", the change run sets it.
    ASSERT_EQ(start({"LUIS", "luis2024"}), std::nullopt);
    // The value "2" can only come from the change run, since the start-up's own choice would have
    // left "0" here.
    EXPECT_EQ(gEmpresa, QStringLiteral("2"));
}

// Types a user and a password into the shown dialog and presses OK, one attempt after each box.
class Dialogo : public InicioTest
{
protected:
    // Call this before start(), which does not return while the dialog is open. The first typing
    // is queued here, and each message box queues the next one. Each attempt is written as
    // "user/password".
    void attempt(const QStringList& attempts)
    {
        pending_ = attempts;
        onBox_ = [this](const vcl::MessageRecord&) {
            // Queued and not called directly, so that the box's handler returns before anything is
            // typed into the dialog.
            QTimer::singleShot(0, &context_, [this] { typeNext(); });
        };
        QTimer::singleShot(0, &context_, [this] { typeNext(); });
    }

    void typeNext()
    {
        // The box that ends the sign-in queues a call too. By then there may be no visible dialog,
        // and nothing is left to type.
        if (!PasswordDlg || !PasswordDlg->isVisible()) return;
        // Asked once more than the test has attempts for: cancelled, so that the test goes on.
        if (pending_.isEmpty()) {
            ADD_FAILURE() << "the sign-in asks again";
            QTest::mouseClick(PasswordDlg->CancelBtn, Qt::LeftButton);
            return;
        }
        // "ANA/ana2024" gives ANA and ana2024. value() yields an empty text for a missing part, so
        // "ANA" alone types no password. A slash inside a password would cut it short.
        const QStringList pair = pending_.takeFirst().split(QLatin1Char('/'));
        // keyClicks adds to what the edit already holds. Later attempts therefore rely on the
        // dialog emptying both fields, which FailedAttemptEmptiesBothFields checks.
        QTest::keyClicks(PasswordDlg->Codigo, pair.value(0));
        QTest::keyClicks(PasswordDlg->Password, pair.value(1));
        QTest::mouseClick(PasswordDlg->OKBtn, Qt::LeftButton);
    }

    QStringList pending_;
};

TEST_F(Dialogo, TypedSignInShowsNoNetworkName)
{
    attempt({"ANA/ana2024"});
    ASSERT_EQ(start({}), std::nullopt) << texts().join(" | ").toStdString();
    EXPECT_EQ(gUsuario, QStringLiteral("ANA"));
    EXPECT_EQ(window_->pnlUsuario->text(), QStringLiteral(":ANA"));
    EXPECT_TRUE(shown_.empty());
}

// NADIE is failure one and OTRO failure two, EXPIRADO is not counted, and TERCERO is failure three
// and reaches the limit. Were the expiry counted, kLimite would already stand in the third box and
// there would be no fourth.
TEST_F(Dialogo, ExpiryDoesNotCountTowardsTheLimit)
{
    attempt({"NADIE/x", "OTRO/y", "EXPIRADO/expirado2024", "TERCERO/z"});
    EXPECT_EQ(start({}), 1);
    ASSERT_EQ(shown_.size(), 4u);
    EXPECT_EQ(shown_[0].text, kFallo + QStringLiteral("Usuario y Password No Encontrado"));
    EXPECT_EQ(shown_[1].text, kFallo + QStringLiteral("Usuario y Password No Encontrado"));
    EXPECT_EQ(shown_[2].text, kFallo + QStringLiteral("El Usuario Ha Expirado"));
    EXPECT_EQ(shown_[3].text, QStringLiteral("Usuario y Password No Encontrado") + kLimite);
    EXPECT_EQ(shown_[0].customButtons, QStringList{QStringLiteral("&Aceptar")});
}

TEST_F(Dialogo, FailedAttemptEmptiesBothFields)
{
    // The fields are checked while the box is up, so they must be emptied before the box is shown
    // and not after it closes.
    onBox_ = [this](const vcl::MessageRecord&) {
        EXPECT_TRUE(PasswordDlg->Codigo->text().isEmpty());
        EXPECT_TRUE(PasswordDlg->Password->text().isEmpty());
        QTimer::singleShot(0, &context_, [] { QTest::mouseClick(PasswordDlg->CancelBtn, Qt::LeftButton); });
    };
    QTimer::singleShot(0, &context_, [] {
        QTest::keyClicks(PasswordDlg->Codigo, QStringLiteral("NADIE"));
        QTest::keyClicks(PasswordDlg->Password, QStringLiteral("secreto"));
        // Return in the password edit has to act like the OK button.
        QTest::keyClick(PasswordDlg->Password, Qt::Key_Return);
    });
    EXPECT_EQ(start({}), 1);
    EXPECT_EQ(shown_.size(), 1u);
}

// The suite's security asks for encrypted passwords: a role whose password is the suite's form.
class SeguridadEncriptada : public Dialogo
{
protected:
    // The drop and the deletes come first, so that leftovers of an interrupted run do not block
    // the new role and rows. The expiry date lies a year ahead and company 1 is assigned because
    // the start-up refuses expired users and users without a company.
    void SetUp() override
    {
        Dialogo::SetUp();
        // The server knows only this form as the role's password, so a login works only if the
        // program sends "clave1" transformed in the same way.
        const QString forma = QStringLiteral("C") + suite::FStGn_Encripta(QStringLiteral("clave1"));
        admin({QStringLiteral("drop role if exists \"TSEGU\""),
               QStringLiteral("create role \"TSEGU\" login password '%1' in role nuvrel_usuario").arg(forma),
               QStringLiteral("delete from gn_uempr where cod_usua = 'TSEGU'"),
               QStringLiteral("delete from gn_usuar where cod_usua = 'TSEGU'"),
               QStringLiteral("insert into gn_usuar (cod_usua, nom_usua, fec_expi, tip_usua, est_usua) "
                              "values ('TSEGU', 'Prueba', now() + interval '1 year', 'U', 'A')"),
               QStringLiteral("insert into gn_uempr (cod_usua, cod_empr) values ('TSEGU', 1)")});
    }
    void TearDown() override
    {
        Dialogo::TearDown();
        // The update has no condition and so applies to the whole table. Left at 'S', enc_clav
        // would also change how the typed passwords of later tests are sent.
        admin({QStringLiteral("update gn_psegu set act_segu = 'S', enc_clav = 'N'"),
               QStringLiteral("delete from gn_uempr where cod_usua = 'TSEGU'"),
               QStringLiteral("delete from gn_usuar where cod_usua = 'TSEGU'"),
               QStringLiteral("drop role if exists \"TSEGU\"")});
    }
};

// The user types the plain password, and FClaveBD must already hold the transformed one.
TEST_F(SeguridadEncriptada, TypedPasswordIsSentInTheSuitesForm)
{
    admin({QStringLiteral("update gn_psegu set act_segu = 'S', enc_clav = 'S'")});
    attempt({"TSEGU/clave1"});
    ASSERT_EQ(start({}), std::nullopt) << texts().join(" | ").toStdString();
    EXPECT_EQ(window_->FClaveBD, QStringLiteral("C") + suite::FStGn_Encripta(QStringLiteral("clave1")));
}

// Only typed passwords are transformed. The plain "clave1" goes to the server as it is, and the
// role refuses it.
TEST_F(SeguridadEncriptada, CommandLinePasswordIsSentAsGiven)
{
    admin({QStringLiteral("update gn_psegu set act_segu = 'S', enc_clav = 'S'")});
    EXPECT_EQ(start({"TSEGU", "clave1"}), TFrmGnRepor::kCodigoFalloInicio);
    EXPECT_EQ(window_->FClaveBD, QStringLiteral("clave1"));
}

// The flag is compared with regard to case, so 's' counts as off and the plain text is sent. The
// role then refuses the login.
TEST_F(SeguridadEncriptada, LowerCaseSIsNotEncrypted)
{
    admin({QStringLiteral("update gn_psegu set act_segu = 'S', enc_clav = 's'")});
    attempt({"TSEGU/clave1"});
    EXPECT_EQ(start({}), TFrmGnRepor::kCodigoFalloInicio);
    EXPECT_EQ(window_->FClaveBD, QStringLiteral("clave1"));
}

} // namespace

namespace
{

// Reads the table's file from the local folder, so it checks what was really written to disk.
// Names, their case and their order all count.
TEST_F(InicioTest, LocalReportTableIsCreatedWithItsColumns)
{
    ASSERT_EQ(start({"ANA", "ana2024"}), std::nullopt);
    const QString tabla = files::FindParadoxTable(FCarpetaLocal(), QStringLiteral("gn_rmenu"));
    ASSERT_FALSE(tabla.isEmpty());
    auto lector = files::OpenTable(files::TableFormat::Paradox, tabla);
    QStringList nombres;
    for (const auto& campo : lector->Fields())
        nombres << campo.name;
    EXPECT_EQ(nombres, QStringList({"Cod_menu", "Tip_opci", "Nom_menu", "Acu_menu", "Sql_dato", "Nom_camp",
                                    "Nom_codi", "Plan_word", "Plan_exce"}));
}

// Sends a server error through the application's handler, as an uncaught one would go, and expects
// the message of the violated constraint instead of the server's text.
TEST_F(InicioTest, DuplicateKeyShowsTheTextOfTheLocalConstraintTable)
{
    ASSERT_EQ(start({"ANA", "ana2024"}), std::nullopt);
    db::TQuery insercion;
    insercion.SetDatabaseName(QStringLiteral("DBNuvrel"));
    // The code is copied from an existing row, so the key is violated whatever the catalogue
    // holds. An empty table would insert nothing and end in FAIL.
    insercion.SQL() << QStringLiteral("insert into gn_rmenu (cod_menu, tip_opci, nom_menu, acu_menu)")
                    << QStringLiteral("select cod_menu, 'C', 'Copia', 0 from gn_rmenu limit 1");
    try {
        insercion.ExecSQL();
        FAIL() << "the duplicate was accepted";
    } catch (const std::exception& error) {
        Application->HandleException(error);
    }
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].type, mtError);
    EXPECT_EQ(shown_[0].text,
              QStringLiteral("Registro duplicado\r\rYa existe una opción del menú con ese código"));
    EXPECT_EQ(vcl::MessageBoxes::BeepCount() > 0, true);
}

// This one text is swallowed by the handler: moving back past the first row is no error for the
// user.
TEST_F(InicioTest, BeginningOfTableIsNotShown)
{
    ASSERT_EQ(start({"ANA", "ana2024"}), std::nullopt);
    Application->HandleException(EDatabaseError(QStringLiteral("At beginning of table")));
    EXPECT_TRUE(shown_.empty());
}

} // namespace
