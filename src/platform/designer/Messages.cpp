/*
 * Finds message texts by scanning "key=text" rows from the top, and builds the Spanish table from
 * a text file held in the program's resources.
 */
#include "platform/designer/Messages.h"

#include <QFile>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initDesignerResources()
{
    Q_INIT_RESOURCE(designer);
}

namespace qrd
{

QString TRuntimeMessages::Text(const QString& key) const
{
    for (const QString& row : rows_) {
        const qsizetype equals = row.indexOf(QLatin1Char('='));
        if (equals < 0) continue;
        // Cuts at the first equals sign, so a text may itself hold more of them.
        if (QStringView(row).left(equals).compare(key, Qt::CaseInsensitive) == 0) return row.mid(equals + 1);
    }
    return QString();
}

QString TRuntimeMessages::Text(const QString& key, const QString& argument) const
{
    QString text = Text(key);
    return text.replace(QLatin1String("%s"), argument);
}

TRuntimeMessages SpanishMessages()
{
    initDesignerResources();
    QFile file(QStringLiteral(":/designer/RuntimeMessages.es.txt"));
    // Without the file the table is empty and lookups give empty texts.
    if (!file.open(QIODevice::ReadOnly)) return TRuntimeMessages();
    QStringList rows = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return TRuntimeMessages(rows);
}

} // namespace qrd
