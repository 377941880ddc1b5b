// Makes the local table of constraint texts from a tab-separated text file, so that the demo's
// configuration folder can be laid out from text:
//   nvlocal gn_error TEXT FOLDER
// TEXT: a header line, then NOM_CST, TIP_CST, CID_CST and DES_CST separated by tabs.
#include "platform/files/Table.h"
#include "platform/vcl/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 || args[1] != QLatin1String("gn_error")) {
        std::fprintf(stderr, "usage: nvlocal gn_error TEXT FOLDER\n");
        return 2;
    }
    try {
        QFile text(args[2]);
        if (!text.open(QIODevice::ReadOnly | QIODevice::Text))
            throw Exception(QStringLiteral("cannot read %1").arg(args[2]));
        using files::Kind;
        auto table = files::CreateTable(files::TableFormat::Paradox,
                                        QDir(args[3]).filePath(QStringLiteral("gn_error.DB")),
                                        {{QStringLiteral("NOM_CST"), Kind::String, 30, 0},
                                         {QStringLiteral("TIP_CST"), Kind::String, 11, 0},
                                         {QStringLiteral("CID_CST"), Kind::Float, 0, 0},
                                         {QStringLiteral("DES_CST"), Kind::String, 120, 0}});
        const QStringList lines =
            QString::fromUtf8(text.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList cells = lines.at(i).split(QLatin1Char('\t'));
            if (cells.size() != 4)
                throw Exception(QStringLiteral("%1:%2: four columns expected").arg(args[2]).arg(i + 1));
            table->Append({cells[0], cells[1], cells[2].toDouble(), cells[3]});
        }
        table->Commit();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nvlocal: %s\n", error.what());
        return 1;
    }
    return 0;
}
