// The program as a user starts it: a password on the command line stays out of the process list.
#include "app/Programa.h"

#include <gtest/gtest.h>

namespace
{

const QString kPrograma = QStringLiteral(NUVREL_BINARY_DIR "/ngnrepor");

// The key of each case has no leading P, because it is searched for anywhere in the line:
// "gerente2024" is found inside "Pgerente2024" as well as on its own.
struct CasoClave {
    const char* nombre;
    QStringList argumentos;
    QByteArray clave; // never in the command line
    // The search respects case, so the lower-case password "gerente2024" could not pass for the
    // user name "GERENTE" that has to remain.
    QByteArray queda; // still there
};

class ClaveOculta : public ::testing::TestWithParam<CasoClave>
{
};

TEST_P(ClaveOculta, WhileTheMainWindowIsOpen)
{
    if (qEnvironmentVariableIsEmpty("PGHOST") || qEnvironmentVariableIsEmpty("NUVREL_CONFIG"))
        GTEST_FAIL() << "start the demo server: scripts/pg start; eval \"$(scripts/pg env)\"";
    const CasoClave& c = GetParam();
    Programa programa(kPrograma, c.argumentos);
    // The command line is read after the main window is up, when the program has already taken its
    // arguments.
    ASSERT_TRUE(programa.ventanaPrincipalAbierta(QStringLiteral("GERENTE"), QStringLiteral("nvsegu")))
        << programa.child().readAllStandardError().toStdString();
    const QByteArray linea = LineaDeComandos(programa.child().processId());
    // An empty line would contain no password either, so the absence check below means something
    // once this one has passed.
    ASSERT_FALSE(linea.isEmpty());
    EXPECT_FALSE(linea.contains(c.clave)) << linea.toStdString();
    EXPECT_TRUE(linea.contains(c.queda)) << linea.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Gerente, ClaveOculta,
    ::testing::Values(
        CasoClave{"ThreeArguments", {"-C", "UGERENTE", "Pgerente2024"}, "gerente2024", "UGERENTE"},
        CasoClave{"UserAndPassword", {"GERENTE", "gerente2024"}, "gerente2024", "GERENTE"}),
    [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
