/*
 * Shows a report's finished pages in a modal window and sends them to a printer or an export
 * filter. The window keeps a reference to the report: GoToPage limits the page number, showPage
 * fetches that page from the report's printer object, and the page view draws it at the current
 * zoom. The zoom lives in the view; the window limits it and writes it back to the zoom box and
 * status line. Printing replays the finished pages, whereas saving generates the report again
 * through the chosen filter.
 */
#include "platform/report/QRPrev.h"

#include "platform/report/PagePicture.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Forms.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace qr
{

void PrintPrinterPages(const TQRPrinter& pages, QPrinter& printer)
{
    const int count = pages.FinishedPages();
    if (count == 0) return;
    const bool landscape = pages.Orientation() == poLandscape;
    // QPageSize describes the upright sheet and the layout's orientation turns it, so a landscape
    // report has its sides swapped back first. Pages 2970 wide and 2100 long give a size of 210 x
    // 297 mm, marked Landscape.
    const double width = landscape ? pages.PaperLength() : pages.PaperWidth();
    const double length = landscape ? pages.PaperWidth() : pages.PaperLength();
    const QPageSize size(QSizeF(width / 10.0, length / 10.0), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    if (printer.docName().isEmpty()) printer.setDocName(pages.Title());
    // Positions in the pages already include the report's margins, so drawing starts at the
    // paper's corner and the layout adds none.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&printer)) throw EQRError(QStringLiteral("No se pudo comenzar la impresión"));
    // Device pixels per tenth of a millimetre: at 600 dots per inch, 600 / 254 is about 2.36.
    const double scale = printer.resolution() / UnitsPerInch;
    for (int i = 1; i <= count; ++i) {
        // Beginning the painter already opens the first sheet; asking for one before page 1 would
        // print a blank.
        if (i > 1 && !printer.newPage()) {
            painter.end();
            throw EQRError(QStringLiteral("La impresión se interrumpió en la página %1").arg(i));
        }
        pages.Page(i).Replay(painter, scale);
    }
    painter.end();
}

} // namespace qr

// ---------------------------------------------------------------------------------------------
// Page view

TQRPageView::TQRPageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PageView"));
    setAutoFillBackground(false);
}

void TQRPageView::SetPage(std::shared_ptr<const qr::PagePicture> page)
{
    // Shared ownership keeps the page alive while it is on screen, even after the printer object
    // drops it from its read-back pages.
    page_ = std::move(page);
    resize(sizeHint());
    update();
}

// Takes the percentage as it comes; TQRPreviewForm::SetZoom holds it to its range. The view
// resizes itself because the scroll area follows the widget's own size.
void TQRPageView::SetZoom(int percent)
{
    zoom_ = percent;
    resize(sizeHint());
    update();
}

QSize TQRPageView::pageSize() const
{
    if (!page_) return QSize(0, 0);
    // Pixels per tenth of a millimetre at this zoom: A4, 2100 x 2970, comes to 397 x 561 pixels at
    // 50 %. paintEvent must use the same scale, or the drawing would not match its paper.
    const double scale = qr::MetricDpi / qr::UnitsPerInch * zoom_ / 100.0;
    return QSize(static_cast<int>(std::lround(page_->PaperWidth() * scale)),
                 static_cast<int>(std::lround(page_->PaperLength() * scale)));
}

QSize TQRPageView::sizeHint() const
{
    // Room for 10 pixels of grey on either side and 4 for the shadow.
    return pageSize() + QSize(24, 24);
}

void TQRPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    if (!page_) return;
    const QSize size = pageSize();
    const QRect paper(QPoint(std::max(10, (width() - size.width()) / 2), 10), size);
    painter.fillRect(paper.translated(4, 4), QColor(0x40, 0x40, 0x40));
    painter.fillRect(paper, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(paper.adjusted(0, 0, -1, -1));
    // The clip rectangle is read in the painter's current coordinates, so the origin moves to the
    // paper's corner before it is set.
    painter.translate(paper.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), size));
    page_->Replay(painter, qr::MetricDpi / qr::UnitsPerInch * zoom_ / 100.0);
}

// ---------------------------------------------------------------------------------------------
// Preview window

namespace
{

TQRPreviewForm::ShowHook& showHook()
{
    static TQRPreviewForm::ShowHook hook;
    return hook;
}

// SP_CustomBase stands for no icon, so the button shows its text. The object name lets findChild
// reach the action.
QAction* toolAction(QToolBar* bar, const QString& name, const QString& text, const QString& tip,
                    QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    QAction* action = bar->addAction(text);
    if (icon != QStyle::SP_CustomBase) action->setIcon(bar->style()->standardIcon(icon));
    action->setObjectName(name);
    action->setToolTip(tip);
    action->setStatusTip(tip);
    return action;
}

} // namespace

TQRPreviewForm::TQRPreviewForm(TCustomQuickRep& report, QWidget* parent) : QDialog(parent), report_(report)
{
    setObjectName(QStringLiteral("QRPreviewForm"));
    const QString title = report.ReportTitle().isEmpty()
                              ? QStringLiteral("Vista preliminar")
                              : QStringLiteral("Vista preliminar - ") + report.ReportTitle();
    setWindowTitle(title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(bar);

    connect(toolAction(bar, QStringLiteral("ActFirst"), QStringLiteral("|<"),
                       QStringLiteral("Primera página"), QStyle::SP_MediaSkipBackward),
            &QAction::triggered, this, [this] { FirstPage(); });
    connect(toolAction(bar, QStringLiteral("ActPrior"), QStringLiteral("<"),
                       QStringLiteral("Página anterior"), QStyle::SP_MediaSeekBackward),
            &QAction::triggered, this, [this] { PriorPage(); });
    connect(toolAction(bar, QStringLiteral("ActNext"), QStringLiteral(">"),
                       QStringLiteral("Página siguiente"), QStyle::SP_MediaSeekForward),
            &QAction::triggered, this, [this] { NextPage(); });
    connect(toolAction(bar, QStringLiteral("ActLast"), QStringLiteral(">|"), QStringLiteral("Última página"),
                       QStyle::SP_MediaSkipForward),
            &QAction::triggered, this, [this] { LastPage(); });
    bar->addSeparator();
    connect(toolAction(bar, QStringLiteral("ActZoomFit"), QStringLiteral("Página completa"),
                       QStringLiteral("Ver la página completa")),
            &QAction::triggered, this, [this] { ZoomToFit(); });
    connect(toolAction(bar, QStringLiteral("ActZoomWidth"), QStringLiteral("Ancho de página"),
                       QStringLiteral("Ajustar al ancho de la página")),
            &QAction::triggered, this, [this] { ZoomToWidth(); });
    zoomBox_ = new QComboBox(bar);
    zoomBox_->setObjectName(QStringLiteral("ZoomBox"));
    for (int percent : {25, 50, 75, 100, 150, 200, 300})
        zoomBox_->addItem(QStringLiteral("%1 %").arg(percent), percent);
    zoomBox_->setToolTip(QStringLiteral("Zoom"));
    zoomBox_->setEditable(true);
    zoomBox_->setInsertPolicy(QComboBox::NoInsert);
    bar->addWidget(zoomBox_);
    // activated comes from the user's choice alone, so the text SetZoom writes into the box does
    // not call back here.
    connect(zoomBox_, &QComboBox::activated, this,
            [this](int index) { SetZoom(zoomBox_->itemData(index).toInt()); });
    connect(zoomBox_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        // Accepts "125 %" as well as "125". Text that is no whole number is replaced by the zoom
        // in force.
        const int percent = zoomBox_->currentText().remove(u'%').trimmed().toInt(&ok);
        if (ok)
            SetZoom(percent);
        else
            SetZoom(Zoom());
    });
    bar->addSeparator();
    connect(toolAction(bar, QStringLiteral("ActPrint"), QStringLiteral("Imprimir..."),
                       QStringLiteral("Imprimir el reporte")),
            &QAction::triggered, this, &TQRPreviewForm::print);
    connect(toolAction(bar, QStringLiteral("ActSave"), QStringLiteral("Guardar..."),
                       QStringLiteral("Guardar el reporte en un archivo")),
            &QAction::triggered, this, &TQRPreviewForm::save);
    bar->addSeparator();
    connect(toolAction(bar, QStringLiteral("ActClose"), QStringLiteral("Cerrar"),
                       QStringLiteral("Cerrar la vista preliminar")),
            &QAction::triggered, this, &QDialog::accept);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("PageScroll"));
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setAlignment(Qt::AlignHCenter);
    view_ = new TQRPageView;
    scroll_->setWidget(view_);
    layout->addWidget(scroll_, 1);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusLabel"));
    status_->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(status_);

    resize(900, 720);
    // Comes last, since it fills both the view and the status label.
    showPage();
}

void TQRPreviewForm::Show(TCustomQuickRep& report)
{
    TQRPreviewForm form(report, Application ? Application->MainForm() : nullptr);
    // With a hook set the window is not run here. It lives on this stack frame, so the hook must
    // not keep the reference after returning.
    if (showHook()) {
        showHook()(form);
        return;
    }
    form.setWindowState(Qt::WindowMaximized);
    // The width to fit is known once the window is laid out on the screen.
    QTimer::singleShot(0, &form, [&form] { form.ZoomToWidth(); });
    form.exec();
}

void TQRPreviewForm::SetShowHook(ShowHook hook)
{
    showHook() = std::move(hook);
}

int TQRPreviewForm::PageCount() const
{
    // Counts finished pages instead of asking the printer's PageCount, which can return a total
    // set in advance.
    return report_.QRPrinter() ? report_.QRPrinter()->FinishedPages() : 0;
}

void TQRPreviewForm::GoToPage(int number)
{
    // The inner max keeps the bounds of std::clamp in order when there are no pages. PriorPage on
    // page 1 asks for 0 and stays on 1.
    page_ = std::clamp(number, 1, std::max(1, PageCount()));
    showPage();
}

int TQRPreviewForm::Zoom() const
{
    return view_->Zoom();
}

void TQRPreviewForm::SetZoom(int percent)
{
    view_->SetZoom(std::clamp(percent, 10, 500));
    zoomBox_->setEditText(QStringLiteral("%1 %").arg(view_->Zoom()));
    status_->setText(StatusText());
}

int TQRPreviewForm::fittingZoom(bool wholePage) const
{
    if (!report_.QRPrinter()) return 100;
    // Takes off the 24 pixels the view adds around the paper and 4 to spare.
    const QSize room = scroll_->viewport()->size() - QSize(28, 28);
    // Pixels covered by one percent of zoom, for A4 about 7.94 across and 11.23 down. A viewport
    // of 1000 x 700 leaves 972 x 672, so the width fits at 122 % and the whole page at 59 %.
    const double perPercentX = report_.QRPrinter()->PaperWidth() * qr::MetricDpi / qr::UnitsPerInch / 100.0;
    const double perPercentY = report_.QRPrinter()->PaperLength() * qr::MetricDpi / qr::UnitsPerInch / 100.0;
    const double byWidth = room.width() / perPercentX;
    const double byHeight = room.height() / perPercentY;
    // Rounded down, as rounding up could push the page past the viewport.
    return static_cast<int>(std::floor(wholePage ? std::min(byWidth, byHeight) : byWidth));
}

void TQRPreviewForm::ZoomToFit()
{
    SetZoom(fittingZoom(true));
}

void TQRPreviewForm::ZoomToWidth()
{
    SetZoom(fittingZoom(false));
}

QStringList TQRPreviewForm::SaveFilterNames() const
{
    // Keeps the order of the library's entries, because save finds the chosen entry by its
    // position here.
    QStringList names;
    for (const auto& entry : QRExportFilterLibrary().Entries())
        names << QStringLiteral("%1 (*.%2)").arg(entry.Name, entry.Extension);
    return names;
}

void TQRPreviewForm::SaveTo(const TQRExportFilterClass* filterClass, const QString& fileName)
{
    // Made without a file name just to ask for the extension, which must be known before the real
    // filter gets its target. With the extension csv, "informe" becomes "informe.csv", while
    // "informe.v2" counts as having one.
    std::unique_ptr<TQRExportFilter> probe = filterClass->Create(QString());
    QString target = fileName;
    if (QFileInfo(target).suffix().isEmpty() && !probe->GetExtension().isEmpty())
        target += u'.' + probe->GetExtension();
    std::unique_ptr<TQRExportFilter> filter = filterClass->Create(target);
    // Generates the report anew, so its data sets must still be open; the pages on show are
    // untouched.
    report_.ExportToFilter(filter.get());
}

void TQRPreviewForm::PrintTo(QPrinter& printer)
{
    if (report_.QRPrinter()) qr::PrintPrinterPages(*report_.QRPrinter(), printer);
}

QString TQRPreviewForm::StatusText() const
{
    return QStringLiteral("Página %1 de %2   Zoom %3 %").arg(page_).arg(PageCount()).arg(view_->Zoom());
}

void TQRPreviewForm::showPage()
{
    const TQRPrinter* printer = report_.QRPrinter();
    // SharedPage raises for a page that does not exist, so a report without pages shows an empty
    // view instead.
    view_->SetPage(printer && PageCount() > 0 ? printer->SharedPage(page_) : nullptr);
    status_->setText(StatusText());
}

void TQRPreviewForm::save()
{
    const QList<TQRExportFilterLibrary::Entry> entries = QRExportFilterLibrary().Entries();
    if (entries.isEmpty()) return;
    const QStringList names = SaveFilterNames();
    QString chosen = names.first();
    const QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar reporte"), QString(),
                                                          names.join(QStringLiteral(";;")), &chosen);
    if (fileName.isEmpty()) return;
    // A name missing from the list gives -1, which falls back to the first filter.
    const int index = std::max(0, static_cast<int>(names.indexOf(chosen)));
    try {
        SaveTo(entries[index].Class, fileName);
    } catch (const std::exception& e) {
        // Reported here because an exception must not travel through Qt's event handling.
        vcl::HandleFailure(e);
    }
}

void TQRPreviewForm::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report_.ReportTitle());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    if (dialog.exec() != QDialog::Accepted) return;
    try {
        PrintTo(printer);
    } catch (const std::exception& e) {
        vcl::HandleFailure(e);
    }
}
