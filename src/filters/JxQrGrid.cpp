/*
 * Maps report positions to the rows and units of a cell grid and looks after the output file of
 * the writers built on it. TJxQRGridRows carries the current row from one text to the next, so
 * texts must be placed in the order they are printed. CreateOutput has to succeed before anything
 * goes to OutputStream, and CommitOutput comes last, when the content is complete.
 */
#include "filters/JxQrGrid.h"

#include "filters/JxQrConsts.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Exception.h"

#include <QSaveFile>

#include <cmath>

double RoundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5
    // gives 4.
    return std::nearbyint(value);
}

int TJxQRGridRows::Place(double y)
{
    const double rounded = RoundHalfEven(y);
    if (spacing_ == lsActual) {
        row_ = static_cast<int>(rounded);
        return row_;
    }
    // With a step of 2, positions 10.2, 9.8 and 24 give rows 2, 2 and 4, as the first two both
    // round to 10.
    if (rounded != previousY_) {
        // lsNoBlank advances by 1, lsOneBlank by 2 and so on: one more than the blank rows.
        row_ += static_cast<int>(spacing_);
        previousY_ = rounded;
    }
    return row_;
}

TJxQRGridFilter::TJxQRGridFilter(const QString& fileName) : TJxQRDocumentFilter(fileName) {}

TJxQRGridFilter::~TJxQRGridFilter() = default;

QSizeF TJxQRGridFilter::CellOf(const TFont& Font)
{
    const QSize w = GetTextExtent(Font, QStringLiteral("W"));
    return QSizeF(std::max(1, w.width()), std::max(1, w.height()));
}

TJxQrExtPoint TJxQRGridFilter::PointToDevice(QPoint P)
{
    return TJxQrExtPoint{ConvertX(P.x()), ConvertY(P.y())};
}

void TJxQRGridFilter::WritePanelBox(const TQRCustomBand&, const TJxQrExtRect&)
{
    BandBufferOpen = false;
}

void TJxQRGridFilter::ExportTextControl(TQRPrintable& Control, int, int, bool ByFlag)
{
    if (Aborted()) return;
    TextBlockControl = nullptr;
    InTextBlock = false;
    WriteBandWhenLast(&Control, ByFlag);
}

void TJxQRGridFilter::WriteRichText(TQRPrintable& Control, const QImage& Graphic, const QByteArray& Stream,
                                    double X, double Y, bool ByFlag)
{
    if (ExportsRichText()) TJxQRDocumentFilter::WriteRichText(Control, Graphic, Stream, X, Y, ByFlag);
}

bool TJxQRGridFilter::CreateOutput(const QString& fileName)
{
    // An older file of the name stays whole until the new one is complete.
    auto file = std::make_unique<QSaveFile>(fileName);
    if (fileName.isEmpty() || !file->open(QIODevice::WriteOnly)) {
        SetAborted(true);
        ReportError(this, LoadResString(JxQrConsts::SFileNotCreated));
        return false;
    }
    output_ = std::move(file);
    // OutputStream only borrows the file that output_ owns, so the two are set and cleared
    // together.
    OutputStream = output_.get();
    return true;
}

void TJxQRGridFilter::CommitOutput()
{
    if (!output_) return;
    // Moved out first, so HasOutput is false even when the commit fails and throws.
    std::unique_ptr<QSaveFile> file = std::move(output_);
    OutputStream = nullptr;
    if (!file->commit())
        throw Exception(QStringLiteral("The file %1 could not be written: %2")
                            .arg(file->fileName(), file->errorString()));
}
