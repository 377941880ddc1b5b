#pragma once
// The engine's preview window: the prepared pages with page navigation, zoom (whole page, page
// width, percentages), print through the printer dialog and save through the registered filters.

#include "platform/report/QRExport.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class TCustomQuickRep;
class TQRPrinter;

namespace qr
{

class PagePicture;

// Prints every page of a printer object onto a printer (or a PDF printer): the paper size and the
// orientation of the report, no margins, one sheet a page. Raises EQRError when printing cannot
// begin.
void PrintPrinterPages(const TQRPrinter& pages, QPrinter& printer);

} // namespace qr

// One page at a zoom, with its paper edge.
class TQRPageView : public QWidget
{
    Q_OBJECT
public:
    explicit TQRPageView(QWidget* parent = nullptr);
    void SetPage(std::shared_ptr<const qr::PagePicture> page);
    void SetZoom(int percent);
    int Zoom() const { return zoom_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize pageSize() const;
    std::shared_ptr<const qr::PagePicture> page_;
    int zoom_ = 100;
};

class TQRPreviewForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQRPreviewForm(TCustomQuickRep& report, QWidget* parent = nullptr);

    // Shows the report's prepared pages modally, or hands the window to the show hook (tests).
    static void Show(TCustomQuickRep& report);
    using ShowHook = std::function<void(TQRPreviewForm& form)>;
    static void SetShowHook(ShowHook hook);

    int PageNumber() const { return page_; }
    int PageCount() const;
    void GoToPage(int number);
    void FirstPage() { GoToPage(1); }
    void PriorPage() { GoToPage(page_ - 1); }
    void NextPage() { GoToPage(page_ + 1); }
    void LastPage() { GoToPage(PageCount()); }

    int Zoom() const;
    void SetZoom(int percent); // 10 to 500
    void ZoomToFit();
    void ZoomToWidth();

    // What the save offers: the registered filters, as "Name (*.ext)".
    QStringList SaveFilterNames() const;
    // Saves through a registered filter class; the extension is added when the name has none.
    // Failures raise.
    void SaveTo(const TQRExportFilterClass* filterClass, const QString& fileName);
    void PrintTo(QPrinter& printer);

    QString StatusText() const;

private slots:
    void save();
    void print();

private:
    void showPage();
    int fittingZoom(bool wholePage) const;

    TCustomQuickRep& report_;
    int page_ = 1;
    TQRPageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* status_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
};
