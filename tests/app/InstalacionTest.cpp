// The program installed under a prefix of its own, set up as the README tells an administrator:
// a fresh suite database with one user, its server side from db/instalar, a configuration folder
// made from the installed files. The user signs in from the command line to the main window; a
// piece of configuration missing is told before any window.
#include "app/Programa.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Runs a program to its end; its output, or a failure naming it.
::testing::AssertionResult correr(const QString& programa, const QStringList& argumentos,
                                  QString* salida = nullptr,
                                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(programa, argumentos);
    // Five minutes at most. A program that cannot be started also ends here, because
    // waitForFinished() then returns false.
    if (!p.waitForFinished(300000))
        return ::testing::AssertionFailure() << programa.toStdString() << " did not end";
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    // Trimmed so that the closing line break does not become part of a value passed on to psql,
    // such as the passwords nvclave prints.
    if (salida) *salida = texto.trimmed();
    // After a crash the exit code means nothing, so the exit status is asked first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return ::testing::AssertionFailure()
               << programa.toStdString() << " " << argumentos.join(' ').toStdString() << ": "
               << p.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

// Sets KEY=value in an INI file's text, in the section given, as an administrator edits it.
void poner(const QString& archivo, const QString& seccion, const QString& clave, const QString& valor)
{
    // A failed ASSERT leaves only this function, not its caller; the tests ask HasFatalFailure()
    // after configurar() for that reason.
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << archivo.toStdString();
    QStringList lineas = QString::fromUtf8(f.readAll()).split('\n');
    f.close();
    // The header must be the whole line, without blanks around it, or indexOf gives -1 and the
    // next check fails.
    qsizetype inicio = lineas.indexOf('[' + seccion + ']');
    ASSERT_GE(inicio, 0) << seccion.toStdString();
    qsizetype i = inicio + 1;
    // The search ends at the next header, so a key of the same name in another section is left
    // alone.
    for (; i < lineas.size() && !lineas[i].startsWith('['); ++i)
        if (lineas[i].startsWith(clave + '=')) {
            // An empty valor leaves "KEY=" in place, which the broken cases use to blank a key.
            lineas[i] = clave + '=' + valor;
            break;
        }
    // True only when the key was not found, since after the break line i starts with the key. The
    // new line goes right below the header: with [EMPRESAS] at index 4, a missing key 7 is
    // inserted at index 5.
    if (i == lineas.size() || lineas[i].startsWith('[')) lineas.insert(inicio + 1, clave + '=' + valor);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lineas.join('\n').toUtf8());
}

// gtest makes a new object for each test, so the installation lives in static members and is made
// once per suite. ConfiguracionRota inherits these statics along with the suite set-up and
// tear-down, so it gets an installation, a database and roles of its own.
class Instalacion : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Without a server prefijo_ stays null, which makes the tear-down do nothing, and SetUp
        // reports the failure.
        if (qEnvironmentVariableIsEmpty("PGHOST")) return;
        prefijo_ = new QTemporaryDir;
        // Seven hex digits keep runs on one server apart: 3f09a1c gives the database
        // nvinst_3f09a1c, the internal role nvi_3f09a1c and the user I3F09A1C.
        const QString sufijo = QUuid::createUuid().toString(QUuid::Id128).left(7);
        base_ = "nvinst_" + sufijo;
        interna_ = "nvi_" + sufijo;
        usuario_ = ('I' + sufijo).toUpper();
    }
    static void TearDownTestSuite()
    {
        if (!prefijo_) return;
        delete prefijo_;
        prefijo_ = nullptr;
        // Reset with the prefix, so that the next suite sharing these statics installs again.
        instalado_ = false;
        try {
            // The database goes before the roles, because PostgreSQL refuses to drop a role that
            // still owns objects or holds rights in it. "force" ends connections still open, and
            // the command runs from "postgres" because a database cannot be dropped from within.
            ConsultaAdmin(QStringLiteral("drop database if exists %1 with (force)").arg(base_), "postgres");
            // Quoted because the name has capitals, which PostgreSQL would otherwise fold to lower
            // case.
            ConsultaAdmin(QStringLiteral("drop role if exists \"%1\"").arg(usuario_), "postgres");
            ConsultaAdmin(QStringLiteral("drop role if exists %1").arg(interna_), "postgres");
        } catch (const std::exception& e) {
            // A failed clean-up is reported as a test failure with the server's message rather
            // than leaving as an exception.
            ADD_FAILURE() << e.what();
        }
    }

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PGHOST"))
            GTEST_FAIL() << "start the demo server: scripts/pg start; eval \"$(scripts/pg env)\"";
        // A fatal failure inside instalar() makes gtest skip the test body.
        if (!instalado_) instalar();
    }

    QString bin(const QString& programa) const { return QDir(prefijo_->path()).filePath("bin/" + programa); }
    QString sql(const QString& archivo) const
    {
        return QDir(prefijo_->path()).filePath("share/nuvrel/db/" + archivo);
    }
    QString instalada() const { return QDir(prefijo_->path()).filePath("share/nuvrel/config"); }

    // The steps of the README, once for the suite.
    void instalar()
    {
        ASSERT_TRUE(correr("cmake", {"--install", NUVREL_BINARY_DIR, "--prefix", prefijo_->path()}));
        ConsultaAdmin(QStringLiteral("create database %1").arg(base_), "postgres");
        // ON_ERROR_STOP makes psql end with a non-zero code at the first SQL error, which correr()
        // turns into a failure; without it a half-run script would pass. -X keeps the tester's own
        // psqlrc out.
        const QStringList psql{"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", base_};
        ASSERT_TRUE(correr("psql", psql + QStringList{"-f", sql("schema.sql")}));
        QString claveInterna;
        // The server gets the password in the form nvclave prints, while configurar() writes the
        // plain one to interna.ini; the sign-in transforms that one itself, and the two results
        // must agree.
        ASSERT_TRUE(correr(bin("nvclave"), {"interna", "POSTGRESQL ANSI", kClaveInterna}, &claveInterna));
        ASSERT_TRUE(
            correr("psql", psql + QStringList{"-v", "interna=" + interna_, "-v",
                                              "clave_interna=" + claveInterna, "-f", sql("servidor.sql")}));
        // With enc_clav 'N' FSeguridadActiva returns false, so the main connection sends the
        // user's password as typed. The user has no fec_expi and therefore does not expire.
        ConsultaAdmin(
            QStringLiteral("insert into gn_psegu (num_segu, act_segu, enc_clav) values (1, 'S', 'N');"
                           "insert into gn_empre (cod_empr, nom_empr) values (7, 'Empresa Instalada');"
                           "insert into gn_usuar (cod_usua, nom_usua, tip_usua, est_usua) values ('%1', "
                           "'Usuaria', 'U', 'A');"
                           "insert into gn_uempr (cod_usua, cod_empr) values ('%1', 7);")
                .arg(usuario_),
            base_);
        QString claveUsuario;
        ASSERT_TRUE(correr(bin("nvclave"), {"usuario", kClaveUsuario, "N"}, &claveUsuario));
        ASSERT_TRUE(
            correr("psql", psql + QStringList{"-v", "usuario=" + usuario_, "-v", "clave=" + claveUsuario,
                                              "-v", "catalogo=N", "-f", sql("usuario.sql")}));
        ASSERT_TRUE(correr("psql", psql + QStringList{"-f", sql("verificar.sql")}));
        // Reached only when each step above passed, since a failed ASSERT returns earlier.
        instalado_ = true;
    }

    // A configuration folder made from the installed files for the fresh database.
    void configurar(const QString& carpeta)
    {
        QDirIterator archivos(instalada(), QDir::Files, QDirIterator::Subdirectories);
        while (archivos.hasNext()) {
            const QString archivo = archivos.next();
            // The path relative to the installed folder is kept, so local/gn_error.txt lands in a
            // local subfolder, which mkpath creates first.
            const QString copia = QDir(carpeta).filePath(QDir(instalada()).relativeFilePath(archivo));
            QDir().mkpath(QFileInfo(copia).path());
            ASSERT_TRUE(QFile::copy(archivo, copia)) << copia.toStdString();
        }
        const QString aliases = carpeta + "/aliases.ini";
        poner(aliases, "nuvrel7", "DATABASE NAME", base_);
        // The plain keys and the QT keys must name the same server and database, so both are set.
        poner(aliases, "nuvrel7", "SERVER NAME", qEnvironmentVariable("PGHOST"));
        poner(aliases, "nuvrel7", "QT HOST", qEnvironmentVariable("PGHOST"));
        poner(aliases, "nuvrel7", "QT PORT", qEnvironmentVariable("PGPORT"));
        poner(aliases, "nuvrel7", "QT DATABASE", base_);
        poner(carpeta + "/interna.ini", "CUENTA", "USUARIO", interna_);
        poner(carpeta + "/interna.ini", "CUENTA", "CLAVE", kClaveInterna);
        // LeerCuentaInterna refuses the file if group or others may read or write it.
        QFile(carpeta + "/interna.ini").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // The same company number that instalar() puts in gn_empre and links to the user in
        // gn_uempr.
        poner(carpeta + "/drivers.ini", "EMPRESAS", "7", "Empresa Instalada");
        ASSERT_TRUE(
            correr(bin("nvlocal"), {"gn_error", carpeta + "/local/gn_error.txt", carpeta + "/local"}));
    }

    QProcessEnvironment entorno(const QString& carpeta) const
    {
        // Starts from the tester's environment, so the PG variables reach the program too.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NUVREL_CONFIG", carpeta);
        return env;
    }

    static inline const QString kClaveInterna = QStringLiteral("Int3rn4");
    static inline const QString kClaveUsuario = QStringLiteral("clave-de-prueba");
    static inline QTemporaryDir* prefijo_ = nullptr;
    static inline bool instalado_ = false;
    static inline QString base_, interna_, usuario_;
};

TEST_F(Instalacion, InstallsTheProgramAndAConfigurationWithoutDemoUsersOrPasswords)
{
    for (const char* programa : {"ngnrepor", "nvclave", "nvlocal"})
        EXPECT_TRUE(QFileInfo(bin(programa)).isExecutable()) << programa;
    QStringList nombres;
    QDirIterator archivos(instalada(), QDir::Files, QDirIterator::Subdirectories);
    while (archivos.hasNext())
        nombres << QDir(instalada()).relativeFilePath(archivos.next());
    // QDirIterator promises no order, so the names are sorted before they are compared with the
    // alphabetical list. The comparison is exact: one extra installed file fails it as well.
    nombres.sort();
    EXPECT_EQ(nombres, QStringList({"aliases.ini", "ayuda.html", "drivers.ini", "help.ini", "interna.ini",
                                    "local/gn_error.txt", "textos.ini"}));
    // The installed file must already have the permissions LeerCuentaInterna asks for, before an
    // administrator writes a password into it.
    const QFile::Permissions interna = QFileInfo(instalada() + "/interna.ini").permissions();
    EXPECT_TRUE(interna & QFile::ReadOwner);
    EXPECT_FALSE(interna & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    // No demo user, no demo password, no placeholder of the demo's server.
    static const QRegularExpression demo(
        "ANA|GERENTE|LUIS|MARTA|SOFIA|PEDRO|INACTIVO|EXPIRADO|VENCEHOY|SINEMPR|2024|nvS3gur|@PG",
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& nombre : nombres) {
        // Only the settings files are searched; the help page and the text of gn_error are passed
        // over.
        if (!nombre.endsWith(".ini")) continue;
        QFile f(instalada() + '/' + nombre);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        EXPECT_FALSE(demo.match(texto).hasMatch())
            << nombre.toStdString() << ": " << demo.match(texto).captured().toStdString();
    }
}

TEST_F(Instalacion, TheOneUserSignsInFromTheCommandLineToTheMainWindow)
{
    // Declared before the program so that it is destroyed after it: the child is stopped before
    // its configuration folder disappears.
    QTemporaryDir carpeta;
    configurar(carpeta.path());
    ASSERT_FALSE(HasFatalFailure());
    // The "U" and "P" markers make FArgumentosIngreso set sinDialogo, so nobody has to press a
    // button.
    Programa programa(bin("ngnrepor"), {"-C", "U" + usuario_, "P" + kClaveUsuario}, entorno(carpeta.path()));
    // Waits until the server shows a connection of the user and none of the internal account.
    EXPECT_TRUE(programa.ventanaPrincipalAbierta(usuario_, interna_, base_))
        << programa.child().readAllStandardError().toStdString();
    // The start-up made the local report-definition table in the local folder.
    EXPECT_TRUE(QFileInfo::exists(carpeta.path() + "/local/gn_rmenu.DB"));
}

// One way to break a good configuration. nombre becomes the end of the test's name, so it may hold
// only letters, digits and underscores; romper gets the folder after configurar() has filled it.
struct CasoRoto {
    const char* nombre;
    std::function<void(const QString& carpeta)> romper;
    const char* mensaje; // in the error output; %1 the configuration folder
};

class ConfiguracionRota : public Instalacion, public ::testing::WithParamInterface<CasoRoto>
{
};

TEST_P(ConfiguracionRota, IsToldBeforeAnyWindowNamingTheFileAndKey)
{
    QTemporaryDir carpeta;
    configurar(carpeta.path());
    ASSERT_FALSE(HasFatalFailure());
    // The folder is complete up to here, so the one broken piece is what the message has to be
    // about.
    GetParam().romper(carpeta.path());
    Programa programa(bin("ngnrepor"), {"-C", "U" + usuario_, "P" + kClaveUsuario}, entorno(carpeta.path()));
    // arg() replaces each %1, so the local-folder message, which has two, gets the path in both
    // places.
    const QString esperado = QString::fromUtf8(GetParam().mensaje).arg(carpeta.path());
    QString error;
    EXPECT_TRUE(EsperarHasta(programa.child(), [&] {
        // Each read returns only what is new, and a message can arrive in pieces, so the text is
        // gathered. EsperarHasta asks once more after the child ends, which catches output written
        // just before it quits.
        error += QString::fromUtf8(programa.child().readAllStandardError());
        return error.contains(esperado);
    })) << error.toStdString();
    // Nothing reached the server: no sign-in was tried.
    EXPECT_TRUE(programa.roles(base_).isEmpty());
}

// The messages are compared as parts of the error output, so an entry may stop early, as the one
// for a file readable by others does before the advice on chmod. The blank CLAVE case keeps
// USUARIO filled, so the check in LeerCuentaInterna gets past the user and names CLAVE.
INSTANTIATE_TEST_SUITE_P(
    Piezas, ConfiguracionRota,
    ::testing::Values(
        CasoRoto{"Folder", [](const QString& c) { QDir(c).removeRecursively(); },
                 "No existe la carpeta de configuración %1 (variable NUVREL_CONFIG)."},
        CasoRoto{"AliasFile", [](const QString& c) { QFile::remove(c + "/aliases.ini"); },
                 "No existe el archivo de alias: %1/aliases.ini"},
        CasoRoto{"MainAlias",
                 [](const QString& c) {
                     QFile f(c + "/aliases.ini");
                     f.open(QIODevice::ReadOnly);
                     // Renames only the header: the alias's keys stay in the file under another
                     // name, so what is missing is the alias, not the file or its contents.
                     const QByteArray texto = f.readAll().replace("[nuvrel7]", "[otro]");
                     f.close();
                     f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                     f.write(texto);
                 },
                 "%1/aliases.ini: falta el alias [nuvrel7] de la base de datos de la suite."},
        CasoRoto{"QtDriverKey",
                 [](const QString& c) { poner(c + "/aliases.ini", "nuvrel7", "QT DRIVER", ""); },
                 "%1/aliases.ini: el alias [nuvrel7] no tiene la clave QT DRIVER."},
        CasoRoto{"InternalAccountFile", [](const QString& c) { QFile::remove(c + "/interna.ini"); },
                 "No existe el archivo de la cuenta interna: %1/interna.ini"},
        CasoRoto{"InternalAccountReadableByOthers",
                 [](const QString& c) {
                     // A single extra bit, reading by others, is enough to be refused; the owner's
                     // rights stay, so the file can still be read.
                     QFile(c + "/interna.ini")
                         .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
                 },
                 "El archivo de la cuenta interna %1/interna.ini puede ser leído por otros usuarios"},
        CasoRoto{"InternalAccountKey",
                 [](const QString& c) { poner(c + "/interna.ini", "CUENTA", "CLAVE", ""); },
                 "El archivo de la cuenta interna %1/interna.ini no tiene la clave CLAVE en [CUENTA]."},
        CasoRoto{"CompanyFile", [](const QString& c) { QFile::remove(c + "/drivers.ini"); },
                 "No Encontro El Archivo Del Sistema De Empresas. Verifique!!!\n%1/drivers.ini [EMPRESAS]"},
        CasoRoto{
            "LocalFolder", [](const QString& c) { QDir(c + "/local").removeRecursively(); },
            "No existe la carpeta de las tablas locales %1/local (%1/aliases.ini [NuvrelLocal] PATH)."}),
    [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
