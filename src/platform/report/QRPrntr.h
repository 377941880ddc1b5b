#pragma once
// The printer object of a generation: the conversion from report units (tenths of a millimetre) to
// its device pixels at a fixed 96 per inch, the paper, the title, the orientation, the page count
// and every finished page kept as a picture: the first ones in memory, the later ones in a temporary
// file of the printer's own, so that a report of any length stays in bounded memory.

#include "platform/report/PageFile.h"
#include "platform/report/PagePicture.h"
#include "platform/report/QuickRpt.h"

#include <memory>
#include <vector>

class TQRPrinter
{
public:
    TQRPrinter(double paperWidth, double paperLength, TPrinterOrientation orientation, const QString& title);

    // Device pixels per tenth of a millimetre, horizontally and vertically.
    static constexpr double Factor = qr::MetricDpi / qr::UnitsPerInch;
    double XFactor() const { return Factor; }
    double YFactor() const { return Factor; }
    int DPI() const { return qr::MetricDpi; }
    // Positions and lengths in report units to whole device pixels.
    int XPos(double value) const;
    int YPos(double value) const;
    int XSize(double value) const { return XPos(value); }
    int YSize(double value) const { return YPos(value); }

    double PaperWidth() const { return paperWidth_; }
    double PaperLength() const { return paperLength_; }
    // The page's size in device pixels.
    QSize PagePixelSize() const;
    TPrinterOrientation Orientation() const { return orientation_; }
    const QString& Title() const { return title_; }

    // During an export the final count of the first pass; otherwise the pages made so far.
    int PageCount() const { return knownPageCount_ > 0 ? knownPageCount_ : FinishedPages(); }
    int FinishedPages() const { return finished_; }
    // The pages, 1 to the number made; the one being made is the last. A page read back from the
    // file stays valid until two other pages have been read from it; SharedPage keeps it for longer.
    // Raises EQRError for a page that does not exist or was not kept.
    const qr::PagePicture& Page(int number) const { return *SharedPage(number); }
    std::shared_ptr<const qr::PagePicture> SharedPage(int number) const;
    int PageNumber() const { return pageNumber_; }
    // Chooses the page that PagePicture and PaintPage refer to.
    void SetPageNumber(int number);
    const qr::PagePicture& PagePicture() const { return Page(pageNumber_); }
    // Draws the chosen page at the painter's origin at `scale` device pixels per tenth of a millimetre.
    void PaintPage(QPainter& painter, double scale) const;

    // The page being made, or null between pages.
    qr::PagePicture* Canvas() const { return open_.get(); }

    // The pages that stay in memory; those after them go to the file.
    static constexpr int PagesInMemory = 300;
    // Whether finished pages are kept: a run that only counts its pages or hands them to a filter
    // as they are made needs none but the page being made. Set before the first page.
    void SetKeepPages(bool keep) { keepPages_ = keep; }

    // Used by the generation. EndPage raises EQRError when the page cannot be kept.
    void BeginPage();
    void EndPage();
    void SetKnownPageCount(int count) { knownPageCount_ = count; }

private:
    double paperWidth_;
    double paperLength_;
    TPrinterOrientation orientation_;
    QString title_;
    std::shared_ptr<qr::FontTable> fonts_;
    std::vector<std::shared_ptr<qr::PagePicture>> inMemory_;
    std::unique_ptr<qr::PageFile> file_;
    std::shared_ptr<qr::PagePicture> open_;
    // The pages last read back from the file, the latest first.
    mutable std::vector<std::pair<int, std::shared_ptr<const qr::PagePicture>>> readBack_;
    bool keepPages_ = true;
    int finished_ = 0;
    int pageNumber_ = 0;
    int knownPageCount_ = 0;
};
