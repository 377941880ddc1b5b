#pragma once
// The words of a PDF page with their boxes (points from the page's top-left corner), as poppler's
// pdftotext -bbox gives them.

#include "RunTool.h"

#include <QList>
#include <QString>
#include <QXmlStreamReader>

struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};

// The words of the first page.
inline QList<Word> firstPageWords(const QString& file)
{
    const QString html = RunTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                  QStringLiteral("-l"), QStringLiteral("1"), file, QStringLiteral("-")});
    QList<Word> words;
    QXmlStreamReader xml(html);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("word"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        Word w{QString(), a.value(QLatin1String("xMin")).toDouble(),
               a.value(QLatin1String("yMin")).toDouble(), a.value(QLatin1String("xMax")).toDouble(),
               a.value(QLatin1String("yMax")).toDouble()};
        w.text = xml.readElementText();
        words << w;
    }
    return words;
}
