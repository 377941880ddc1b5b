#include "platform/report/QRPrntr.h"

#include <cmath>

TQRPrinter::TQRPrinter(double paperWidth, double paperLength, TPrinterOrientation orientation,
                       const QString& title)
    : paperWidth_(paperWidth), paperLength_(paperLength), orientation_(orientation), title_(title),
      fonts_(std::make_shared<qr::FontTable>())
{
}

int TQRPrinter::XPos(double value) const
{
    return static_cast<int>(std::lround(value * Factor));
}

int TQRPrinter::YPos(double value) const
{
    return static_cast<int>(std::lround(value * Factor));
}

QSize TQRPrinter::PagePixelSize() const
{
    return QSize(XPos(paperWidth_), YPos(paperLength_));
}

void TQRPrinter::SetPageNumber(int number)
{
    if (number < 1 || number > static_cast<int>(pages_.size()))
        throw EQRError(QStringLiteral("La página %1 no existe").arg(number));
    pageNumber_ = number;
}

void TQRPrinter::PaintPage(QPainter& painter, double scale) const
{
    PagePicture().Replay(painter, scale);
}

void TQRPrinter::BeginPage()
{
    pages_.push_back(std::make_unique<qr::PagePicture>(paperWidth_, paperLength_, fonts_));
    open_ = true;
    pageNumber_ = static_cast<int>(pages_.size());
}

void TQRPrinter::EndPage()
{
    open_ = false;
}
