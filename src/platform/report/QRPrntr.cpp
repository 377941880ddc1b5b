/*
 * Converts report units to pixels and stores the pages of one generation. BeginPage opens a page
 * that controls draw into through Canvas; EndPage files it in memory or on disk and counts it.
 * SharedPage finds it again by number, whichever place holds it, and one font table serves all of
 * them.
 */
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
    if (number < 1 || number > finished_ + (open_ ? 1 : 0))
        throw EQRError(QStringLiteral("La página %1 no existe").arg(number));
    pageNumber_ = number;
}

std::shared_ptr<const qr::PagePicture> TQRPrinter::SharedPage(int number) const
{
    if (open_ && number == finished_ + 1) return open_;
    if (number < 1 || number > finished_)
        throw EQRError(QStringLiteral("La página %1 no existe").arg(number));
    // Numbers run on from memory into the file: with 300 pages in memory, page 301 is index 0 of
    // the file. Pages that were not kept are in neither place and raise below.
    if (number <= static_cast<int>(inMemory_.size())) return inMemory_[static_cast<size_t>(number - 1)];
    const int index = number - 1 - static_cast<int>(inMemory_.size());
    if (!file_ || index >= file_->Count())
        throw EQRError(QStringLiteral("La página %1 no se conservó").arg(number));
    for (const auto& [read, page] : readBack_)
        if (read == number) return page;
    std::shared_ptr<const qr::PagePicture> page = file_->Read(index);
    // Two, so that a caller may hold one page while it reads the next.
    readBack_.insert(readBack_.begin(), {number, page});
    if (readBack_.size() > 2) readBack_.pop_back();
    return page;
}

void TQRPrinter::PaintPage(QPainter& painter, double scale) const
{
    PagePicture().Replay(painter, scale);
}

void TQRPrinter::BeginPage()
{
    open_ = std::make_shared<qr::PagePicture>(paperWidth_, paperLength_, fonts_);
    pageNumber_ = finished_ + 1;
}

void TQRPrinter::EndPage()
{
    if (!open_) return;
    if (keepPages_ && static_cast<int>(inMemory_.size()) < PagesInMemory) {
        inMemory_.push_back(open_);
    } else if (keepPages_) {
        if (!file_) file_ = std::make_unique<qr::PageFile>(fonts_);
        // Stored before the page is closed and counted, so a failed write leaves the count as it
        // was. Pages that are not kept still count.
        file_->Append(*open_, finished_ + 1);
    }
    open_.reset();
    ++finished_;
}
