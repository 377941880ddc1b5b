// Prints the database password of a suite account in the form the program sends, so that the
// demo's set-up can create the roles:
//   nvclave usuario TYPED S|N     a user's password (S: the suite encrypts passwords)
//   nvclave interna DRIVER CLAVE  the internal account's password for an alias's driver name
#include "security/DGnSegur.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: nvclave usuario TYPED S|N | nvclave interna DRIVER CLAVE\n");
        return 2;
    }
    QString form;
    if (args[1] == QLatin1String("usuario"))
        form = security::FClaveUsuarioConexion(args[2], args[3] == QLatin1String("S"));
    else if (args[1] == QLatin1String("interna"))
        form = security::FClaveInternaConexion(args[2], args[3]);
    else
        return 2;
    std::printf("%s\n", form.toUtf8().constData());
    return 0;
}
