#pragma once
// Reading back a PDF file the writer made: its objects by number, a content stream, and the verdicts
// of the independent tools (qpdf, poppler's pdfinfo, pdffonts, pdftotext).

#include "FilterTest.h"
#include "RunTool.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct PdfFile {
    QByteArray bytes;

    static PdfFile Read(const QString& fileName) { return PdfFile{ReadFileBytes(fileName)}; }

    // Where object n begins ("n 0 obj" at the start of a line); -1 when absent.
    qsizetype OffsetOf(int n) const
    {
        const QByteArray header = "\n" + QByteArray::number(n) + " 0 obj\r\n";
        const qsizetype at = bytes.indexOf(header);
        return at < 0 ? -1 : at + 1;
    }

    // Object n from its header to its "endobj" line included.
    QByteArray Object(int n) const
    {
        const qsizetype at = OffsetOf(n);
        if (at < 0) return QByteArray();
        const qsizetype end = bytes.indexOf("endobj\r\n", at);
        return end < 0 ? QByteArray() : bytes.mid(at, end + 8 - at);
    }

    // The data of the stream object n.
    QByteArray Stream(int n) const
    {
        const qsizetype at = OffsetOf(n);
        if (at < 0) return QByteArray();
        const qsizetype start = bytes.indexOf("stream\r\n", at) + 8;
        const qsizetype end = bytes.indexOf("\r\nendstream", start);
        return bytes.mid(start, end - start);
    }
};

// qpdf --check's verdict: empty when the file passes.
inline QString QpdfProblems(const QString& fileName)
{
    int code = -1;
    const QString output = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), fileName}, &code);
    if (code == 0 && output.contains(QLatin1String("No syntax or stream encoding errors"))) return QString();
    return output.isEmpty() ? QStringLiteral("qpdf exit code %1").arg(code) : output;
}
