/*
 * Reports in Spanish which values an export had to alter, from counts kept by field and by kind of
 * change. Notice walks those counts and has line() word each one that is not zero, while Count
 * gives a single figure.
 */
#include "platform/files/Changes.h"

#include <QFileInfo>
#include <QLocale>

namespace files
{

namespace
{

// The locale is fixed so that figures match the Spanish text whatever the machine's settings.
QString number(int n)
{
    return QLocale(QLocale::Spanish).toString(n);
}

// Only cutText uses `cutAt`: one value with a limit of 10 reads "1 valor de más de 10 caracteres;
// se cortó a 10."
QString line(Change change, int count, int cutAt)
{
    const bool one = count == 1;
    const QString values = one ? QStringLiteral("1 valor") : number(count) + QStringLiteral(" valores");
    const QString had = one ? QStringLiteral(" tenía") : QStringLiteral(" tenían");
    const QString written = one ? QStringLiteral("se escribió") : QStringLiteral("se escribieron");
    switch (change) {
    case Change::replacedCharacters:
        return values + had + QStringLiteral(" caracteres que el archivo no admite (Windows-1252); ") +
               written + QStringLiteral(" con \"?\" en su lugar.");
    case Change::nearestDouble:
        return values + QStringLiteral(" de más de 15 cifras significativas; se guardó el número más "
                                       "cercano que admite el formato.");
    case Change::cutText:
        return values + QStringLiteral(" de más de %1 caracteres; ").arg(number(cutAt)) +
               (one ? QStringLiteral("se cortó") : QStringLiteral("se cortaron")) +
               QStringLiteral(" a %1.").arg(number(cutAt));
    case Change::lostTime:
        return values + had + QStringLiteral(" hora del día; el campo de fecha guarda solo el día.");
    case Change::separatorsAsBlanks:
        return values + had + QStringLiteral(" tabuladores o saltos de línea; ") + written +
               QStringLiteral(" con espacios en su lugar.");
    }
    return QString();
}

} // namespace

int ValueChanges::Count(int field, Change change) const
{
    // A field without changes has no entry and counts as 0. The enum's numeric value is the index
    // into the entry.
    const auto it = counts_.find(field);
    return it == counts_.end() ? 0 : it->second[static_cast<size_t>(change)];
}

QString ValueChanges::Notice(const QString& file, const QStringList& names, int cutAt) const
{
    // An empty result means there is nothing to tell the user.
    if (counts_.empty()) return QString();
    const QString opening =
        file.isEmpty() ? QStringLiteral("La exportación quedó completa")
                       : QStringLiteral("El archivo %1 quedó completo").arg(QFileInfo(file).fileName());
    QString text = opening + QStringLiteral(", pero algunos valores no caben tal cual en su formato:");
    for (const auto& [field, counts] : counts_)
        for (size_t change = 0; change < counts.size(); ++change)
            if (counts[change] > 0)
                text += QStringLiteral("\r- Campo %1: ").arg(names.value(field)) +
                        line(static_cast<Change>(change), counts[change], cutAt);
    return text;
}

} // namespace files
