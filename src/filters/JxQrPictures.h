#pragma once
// The picture filters: each page of a report as one picture file (GIF, JPEG, Windows bitmap,
// enhanced or Windows metafile), named after the target with the page number. They take no notice
// of TextOut: at each page end the engine's finished page is drawn whole into the target format.
// Every page file is written under a temporary name and takes its own name only when complete.

#include "filters/JxQrExport.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>

class TQRPrinter;

class TJxQRImageFilter : public TJxQRExportFilter
{
public:
    using TJxQRExportFilter::TJxQRExportFilter;

    // WorkFileName becomes the target less its last Length(extension) + 1 characters; the page file
    // list is emptied.
    void Start(int PaperWidth, int PaperHeight, const TFont& Font) override;
    // Names the page's file (OnMakeRepFileName may change the name), removes an older file of that
    // name and lists the name in PageFileList. A file that cannot be removed aborts the save.
    void DoBeginPage() override;

    // Full path of the current page's file.
    const QString& PageFileName() const { return FPageFileName; }

protected:
    // When page work is allowed and the exported object is a report: the page's size in pixels,
    // read with the report's units set to pixels at zoom 100 (both put back whatever happens), and
    // the printer object set to the page, handed to Write.
    void WritePage(const std::function<void(const TQRPrinter& Printer, QSize Size)>& Write);
    // The GIF, JPEG and BMP page: the page drawn into a bitmap of the settings' pixel format,
    // OnCreateBitmap, then the format's own writing unless the handler took it over.
    enum class TBitmapKind { GIF, JPEG, BMP };
    void WriteBitmapPage(TBitmapKind Kind, bool Monochrome, TPixelFormat PixelFormat);

private:
    QString FPageFileName;
};

class TJxQRGIFFilter : public TJxQRImageFilter
{
public:
    using TJxQRImageFilter::TJxQRImageFilter;
    QString GetExtension() const override { return QStringLiteral("gif"); }
    QString GetFilterName() const override;
    void EndPage() override;
};

class TJxQRJPEGFilter : public TJxQRImageFilter
{
public:
    using TJxQRImageFilter::TJxQRImageFilter;
    QString GetExtension() const override { return QStringLiteral("jpg"); }
    QString GetFilterName() const override;
    void EndPage() override;
};

class TJxQRBMPFilter : public TJxQRImageFilter
{
public:
    using TJxQRImageFilter::TJxQRImageFilter;
    QString GetExtension() const override { return QStringLiteral("bmp"); }
    QString GetFilterName() const override;
    void EndPage() override;
};

class TJxQRMetafileFilter : public TJxQRImageFilter
{
public:
    using TJxQRImageFilter::TJxQRImageFilter;
    void EndPage() override;
    bool Enhanced() const { return FEnhanced; }

protected:
    bool FEnhanced = true;
};

class TJxQREMFFilter : public TJxQRMetafileFilter
{
public:
    using TJxQRMetafileFilter::TJxQRMetafileFilter;
    QString GetExtension() const override { return QStringLiteral("emf"); }
    QString GetFilterName() const override;
    void Start(int PaperWidth, int PaperHeight, const TFont& Font) override;
};

class TJxQRWMFFilter : public TJxQRMetafileFilter
{
public:
    using TJxQRMetafileFilter::TJxQRMetafileFilter;
    QString GetExtension() const override { return QStringLiteral("wmf"); }
    QString GetFilterName() const override;
    void Start(int PaperWidth, int PaperHeight, const TFont& Font) override;
};

// ---------------------------------------------------------------------------------------------
// Bitmaps

// The bits per pixel a pixel format stores: 1, 4, 8, 15 (kept in 16 bits 5-5-5), 16, 24 or 32; a
// monochrome bitmap has 1. pfDevice and pfCustom are the screen's 32.
int BitsPerPixel(TPixelFormat PixelFormat, bool Monochrome);
// The picture in a pixel format as the bitmap of that format holds it: pf1bit keeps the nearer of
// black and white, pf4bit the nearest of the 16 standard colours, pf8bit up to 256 colours of its
// own; Monochrome then keeps white pixels white and makes every other one black, as a colour bitmap
// made monochrome does.
QImage ToPixelFormat(const QImage& Picture, TPixelFormat PixelFormat, bool Monochrome);
// A Windows bitmap file (BITMAPINFOHEADER, bottom-up rows, 96 pixels per inch) of the picture at a
// depth of BitsPerPixel: 1, 4 and 8 bits with their colour table, 16 bits 5-6-5 (BI_BITFIELDS),
// 15 bits as 16 bits 5-5-5, 24 and 32 bits.
QByteArray BitmapFileData(const QImage& Picture, int BitsPerPixel);
// A GIF89a file of the picture: one image with a global colour table of 2, 16 or 256 entries as
// BitsPerPixel asks (more colours than that are reduced to the table), LZW-compressed.
QByteArray GifFileData(const QImage& Picture, int BitsPerPixel);
// The pixel rows of a device-independent bitmap of the picture at 24 bits: bottom-up, blue, green,
// red, each row padded to four bytes; transparent parts are laid onto white.
QByteArray DibPixels24(const QImage& Picture);
