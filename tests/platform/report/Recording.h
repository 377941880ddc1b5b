#pragma once
// A filter that writes down every call the engine makes, with its arguments, for the tests to read.

#include "platform/report/QRExport.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QtPrinters.h"

#include <QString>

#include <vector>

struct FilterCall {
    enum Kind { Start, NewPage, Text, EndPage, Finish } kind;
    double x = 0;
    double y = 0;
    TAlignment alignment = taLeftJustify;
    QString text;
    int pageCount = 0; // at Start: the printer object's page count
};

class RecordingFilter : public TQRExportFilter
{
public:
    using TQRExportFilter::TQRExportFilter;
    QString GetExtension() const override { return QStringLiteral("rec"); }
    QString GetFilterName() const override { return QStringLiteral("Recording"); }

    void Start(int PaperWidth, int PaperHeight, const TFont& Font) override
    {
        FilterCall call{FilterCall::Start, double(PaperWidth), double(PaperHeight)};
        call.text = Font.Name();
        call.pageCount = QRPrinter() ? QRPrinter()->PageCount() : -1;
        calls.push_back(call);
    }
    void NewPage() override { calls.push_back({FilterCall::NewPage}); }
    void TextOut(double X, double Y, const TFont&, TColor, TAlignment Alignment,
                 const QString& Text) override
    {
        calls.push_back({FilterCall::Text, X, Y, Alignment, Text});
    }
    void EndPage() override { calls.push_back({FilterCall::EndPage}); }
    void Finish() override { calls.push_back({FilterCall::Finish}); }

    // The texts of each page, in the order they came.
    std::vector<std::vector<FilterCall>> Pages() const
    {
        std::vector<std::vector<FilterCall>> pages;
        for (const FilterCall& call : calls) {
            if (call.kind == FilterCall::NewPage) pages.emplace_back();
            if (call.kind == FilterCall::Text && !pages.empty()) pages.back().push_back(call);
        }
        return pages;
    }

    // "S N T E N T E F": the order of the protocol, each run of texts written once as T.
    QString Protocol() const
    {
        static const char letters[] = "SNTEF";
        QString out;
        for (const FilterCall& call : calls) {
            const QChar letter = QLatin1Char(letters[call.kind]);
            if (letter == u'T' && out.endsWith(u'T')) continue;
            if (!out.isEmpty()) out += u' ';
            out += letter;
        }
        return out;
    }

    std::vector<FilterCall> calls;
};
