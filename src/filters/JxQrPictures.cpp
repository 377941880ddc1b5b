/*
 * Draws finished report pages into GIF, JPEG, BMP and metafile files, and holds the bitmap and GIF
 * encoders for this. For each page DoBeginPage settles FPageFileName, then EndPage passes a
 * drawing function to WritePage, which switches the report to pixels and calls it. The bitmap
 * kinds go through WriteBitmapPage: render, reduce to the pixel format, offer to the handler,
 * encode. Metafiles are made from the printer's page picture instead. Output goes through
 * PageFile, so an exception before Commit leaves nothing under the page's name. Start must run
 * before the first page, because the page names are placed in the folder of the work file name it
 * sets.
 */
#include "filters/JxQrPictures.h"

#include "filters/JxQrConsts.h"
#include "filters/JxQrMetafile.h"
#include "platform/report/Jpeg.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Exception.h"

#include <QFile>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace
{

QString fileNotCreated(const QString& fileName)
{
    return LoadResString(JxQrConsts::SFileNotCreated) + QStringLiteral("\r\n\r\n") + fileName;
}

// The folder part of a path written with either delimiter, with its delimiter.
QString folderPart(const QString& path)
{
    // A missing delimiter gives -1, so a path with neither yields 0 characters, an empty folder.
    // For out\a/b.gif the last delimiter is at 5 and the first six characters, out\a/, are
    // returned.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.left(slash + 1);
}

// A page file opened for writing under a temporary name; it takes its name at Commit.
class PageFile
{
public:
    explicit PageFile(const QString& fileName) : file_(fileName)
    {
        // Throwing from the constructor means that a PageFile that exists has an open device, so
        // Write and Device need no check of their own.
        if (!file_.open(QIODevice::WriteOnly)) throw Exception(fileNotCreated(fileName));
    }
    QIODevice& Device() { return file_; }
    void Write(const QByteArray& data)
    {
        // A short write counts as a failure too; the exception skips Commit and the temporary file
        // is dropped.
        if (file_.write(data) != data.size()) throw Exception(fileNotCreated(file_.fileName()));
    }
    void Commit()
    {
        // QSaveFile puts the data in place here and discards it if destroyed uncommitted, so each
        // path that should leave a file must reach this call.
        if (!file_.commit()) throw Exception(fileNotCreated(file_.fileName()));
    }

private:
    QSaveFile file_;
};

void writeFile(const QString& fileName, const QByteArray& data)
{
    PageFile file(fileName);
    file.Write(data);
    file.Commit();
}

QImage renderPage(const TQRPrinter& printer, QSize size)
{
    // The size is checked as asked for, before the clamp to 1 and before memory is allocated. The
    // clamp matters because a QImage with a side of 0 is null and cannot be painted on.
    CheckPictureSize(size.width(), size.height());
    QImage canvas(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
    // 3780 dots per metre: the engine's 96 per inch, which the page's fonts are sized for.
    canvas.setDotsPerMeterX(3780);
    canvas.setDotsPerMeterY(3780);
    // A new QImage holds uninitialised memory, so whatever the page does not paint would show as
    // noise without this fill.
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    printer.PaintPage(painter, TQRPrinter::Factor);
    return canvas;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The page protocol

void TJxQRImageFilter::Start(int PaperWidth, int PaperHeight, const TFont& Font)
{
    TJxQRExportFilter::Start(PaperWidth, PaperHeight, Font);
    // Cut by length, not at the dot: a target typed with a longer extension keeps part of it.
    const QString& target = FileName();
    // With extension gif, out/rep.gif loses four characters and becomes out/rep; with jpg,
    // rep.jpeg becomes rep. with its dot kept. The lower bound of 0 turns a target shorter than
    // that into an empty name.
    SetWorkFileName(target.left(std::max<qsizetype>(0, target.size() - (GetExtension().size() + 1))));
    if (GlobalExportSettings) GlobalExportSettings->PageFileList.clear();
}

void TJxQRImageFilter::DoBeginPage()
{
    TJxQRExportFilter::DoBeginPage();
    QString name = MakePageFileName(PageNumber());
    if (GlobalExportSettings && GlobalExportSettings->OnMakeRepFileName)
        GlobalExportSettings->OnMakeRepFileName(this, name, PageNumber());
    // The folder is put in front after the handler has run, so the handler deals in bare file
    // names, and PageFileList receives them without a folder as well.
    FPageFileName = folderPart(WorkFileName()) + name;
    if (QFile::exists(FPageFileName) && !QFile::remove(FPageFileName)) {
        SetAborted(true);
        ReportError(this, LoadResString(JxQrConsts::SFileNotCreated));
        return;
    }
    // The name is listed when the page begins, before its file is written; a page that fails later
    // is still in the list.
    if (GlobalExportSettings) GlobalExportSettings->PageFileList.append(name);
}

void TJxQRImageFilter::WritePage(const std::function<void(const TQRPrinter& Printer, QSize Size)>& Write)
{
    if (!PageWorkAllowed()) return;
    TCustomQuickRep* report = Report();
    TQRPrinter* printer = QRPrinter();
    if (!report || !printer) return;
    // Restoring in a destructor covers an exception from Write as well as a normal return. The
    // printer's page number set below is not put back.
    struct Restore {
        TCustomQuickRep& report;
        TQRUnit units;
        int zoom;
        ~Restore()
        {
            report.SetUnits(units);
            report.SetZoom(zoom);
        }
    } restore{*report, report->Units(), report->Zoom()};
    report->SetUnits(Pixels);
    report->SetZoom(100);
    // The report has to be in pixels at zoom 100 before it is measured. In the default rounding
    // mode halves go to the even number: 793.5 gives 794 and 792.5 gives 792.
    const QSize size(int(std::nearbyint(report->PageWidthInUnits())),
                     int(std::nearbyint(report->PageLengthInUnits())));
    printer->SetPageNumber(PageNumber());
    Write(*printer, size);
}

void TJxQRImageFilter::WriteBitmapPage(TBitmapKind Kind, bool Monochrome, TPixelFormat PixelFormat)
{
    WritePage([&](const TQRPrinter& printer, QSize size) {
        // GIF and JPEG open their file before the page is rendered, so a target that cannot be
        // written fails early, and the handler and the encoder share one stream. For BMP the
        // pointer stays null.
        std::unique_ptr<PageFile> stream;
        if (Kind != TBitmapKind::BMP) stream = std::make_unique<PageFile>(FPageFileName);
        QImage bitmap = ToPixelFormat(renderPage(printer, size), PixelFormat, Monochrome);
        // Stays true when there is no handler, so the filter then writes the page itself.
        bool proceed = true;
        if (GlobalExportSettings && GlobalExportSettings->OnCreateBitmap) {
            const TCreateBitmapEvent& handler = GlobalExportSettings->OnCreateBitmap;
            if (stream) {
                handler(this, bitmap, stream->Device(), PageNumber(), proceed);
            } else {
                // A BMP handler gets a file of its own, committed at once. If proceed is still
                // true afterwards, writeFile replaces that file with the filter's own bitmap.
                PageFile handlerStream(FPageFileName);
                handler(this, bitmap, handlerStream.Device(), PageNumber(), proceed);
                handlerStream.Commit();
            }
        }
        const int bits = BitsPerPixel(PixelFormat, Monochrome);
        if (proceed) {
            switch (Kind) {
            case TBitmapKind::GIF:
                stream->Write(GifFileData(bitmap, bits));
                break;
            case TBitmapKind::JPEG: {
                TJPEGImage jpeg;
                const TJxQRJPEGSettings& format = FormatSettings(&TJxQRExportSettings::JPEG);
                jpeg.SetCompressionQuality(format.Quality());
                jpeg.SetProgressiveEncoding(format.ProgressiveEncoding());
                jpeg.Assign(bitmap);
                stream->Write(jpeg.Encode());
                break;
            }
            case TBitmapKind::BMP:
                writeFile(FPageFileName, BitmapFileData(bitmap, bits));
                break;
            }
        }
        // Reached with proceed false too: what the handler wrote to the stream then becomes the
        // page file.
        if (stream) stream->Commit();
    });
}

QString TJxQRGIFFilter::GetFilterName() const
{
    return LoadResString(JxQrConsts::SGIFImageFile);
}

void TJxQRGIFFilter::EndPage()
{
    // The page is written before the base class ends it, as WriteBitmapPage still reads the page
    // number and whether page work is allowed.
    const auto& format = FormatSettings(&TJxQRExportSettings::GIF);
    WriteBitmapPage(TBitmapKind::GIF, format.Monochrome(), format.PixelFormat());
    TJxQRExportFilter::EndPage();
}

QString TJxQRJPEGFilter::GetFilterName() const
{
    return LoadResString(JxQrConsts::SJPEGImageFile);
}

void TJxQRJPEGFilter::EndPage()
{
    const auto& format = FormatSettings(&TJxQRExportSettings::JPEG);
    WriteBitmapPage(TBitmapKind::JPEG, format.Monochrome(), format.PixelFormat());
    TJxQRExportFilter::EndPage();
}

QString TJxQRBMPFilter::GetFilterName() const
{
    return LoadResString(JxQrConsts::SBitmapFile);
}

void TJxQRBMPFilter::EndPage()
{
    const auto& format = FormatSettings(&TJxQRExportSettings::BMP);
    WriteBitmapPage(TBitmapKind::BMP, format.Monochrome(), format.PixelFormat());
    TJxQRExportFilter::EndPage();
}

void TJxQRMetafileFilter::EndPage()
{
    // No bitmap is rendered here: the recorded page picture is converted directly, and FEnhanced
    // selects both the settings and the kind of metafile.
    WritePage([&](const TQRPrinter& printer, QSize size) {
        const TJxQRMetafileSettings& format =
            FormatSettings(FEnhanced ? &TJxQRExportSettings::EMF : &TJxQRExportSettings::WMF);
        writeFile(PageFileName(),
                  PageToMetafile(printer.PagePicture(), size, FEnhanced, format.FillUnusedArea()));
    });
    TJxQRExportFilter::EndPage();
}

QString TJxQREMFFilter::GetFilterName() const
{
    return LoadResString(JxQrConsts::SEnhancedMetafile);
}

void TJxQREMFFilter::Start(int PaperWidth, int PaperHeight, const TFont& Font)
{
    TJxQRImageFilter::Start(PaperWidth, PaperHeight, Font);
    FEnhanced = true;
}

QString TJxQRWMFFilter::GetFilterName() const
{
    return LoadResString(JxQrConsts::SWindowsMetafile);
}

void TJxQRWMFFilter::Start(int PaperWidth, int PaperHeight, const TFont& Font)
{
    TJxQRImageFilter::Start(PaperWidth, PaperHeight, Font);
    // FEnhanced is true by default, so without this a WMF page would be written as an enhanced
    // metafile with the EMF settings.
    FEnhanced = false;
}

// ---------------------------------------------------------------------------------------------
// Bitmaps

int BitsPerPixel(TPixelFormat PixelFormat, bool Monochrome)
{
    if (Monochrome) return 1;
    switch (PixelFormat) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
        // Kept apart from 16 although both take two bytes per pixel: pixelRows and BitmapFileData
        // tell the 5-5-5 layout from 5-6-5 by this value.
        return 15;
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pfDevice:
    case pf32bit:
    case pfCustom:
        return 32;
    }
    return 24;
}

namespace
{

// Black as index 0 and white as index 1, as a monochrome bitmap keeps them.
QImage twoColours(const QImage& picture, const std::function<bool(QRgb)>& white)
{
    // RGB32 stores one QRgb per pixel, which the cast of the scan line below depends on.
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    QImage mono(source.size(), QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.setDotsPerMeterX(source.dotsPerMeterX());
    mono.setDotsPerMeterY(source.dotsPerMeterY());
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x)
            mono.setPixel(x, y, white(line[x]) ? 1 : 0);
    }
    return mono;
}

// The 16 colours of a 4-bit bitmap.
const QVector<QRgb>& standardColours()
{
    static const QVector<QRgb> colours = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
        qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    return colours;
}

// Each pixel goes to its nearest palette colour with no error spread to its neighbours, so flat
// areas stay flat.
constexpr Qt::ImageConversionFlags NoDither = Qt::ThresholdDither | Qt::ThresholdAlphaDither;

} // namespace

QImage ToPixelFormat(const QImage& Picture, TPixelFormat PixelFormat, bool Monochrome)
{
    QImage result;
    switch (PixelFormat) {
    case pf1bit:
        // qGray weighs the channels 11, 16 and 5 out of 32. Pure green gives 127 and turns black,
        // yellow gives 215 and turns white.
        result = twoColours(Picture, [](QRgb p) { return qGray(p) >= 128; });
        break;
    case pf4bit:
        // The image keeps one byte per pixel with indexes 0 to 15; pixelRows packs them two to a
        // byte.
        result = Picture.convertToFormat(QImage::Format_Indexed8, standardColours(), NoDither);
        break;
    case pf8bit:
        result = Picture.convertToFormat(QImage::Format_Indexed8, NoDither);
        break;
    case pf15bit:
        result = Picture.convertToFormat(QImage::Format_RGB555);
        break;
    case pf16bit:
        result = Picture.convertToFormat(QImage::Format_RGB16);
        break;
    case pf24bit:
        result = Picture.convertToFormat(QImage::Format_RGB888);
        break;
    case pfDevice:
    case pf32bit:
    case pfCustom:
        result = Picture.convertToFormat(QImage::Format_RGB32);
        break;
    }
    // Runs on the reduced picture, so the pixel format decides what is still white: grey 250
    // becomes white among the 16 colours and stays white, but at 24 bits it turns black. The mask
    // ignores the alpha byte.
    if (Monochrome) result = twoColours(result, [](QRgb p) { return (p & 0xFFFFFF) == 0xFFFFFF; });
    return result;
}

namespace
{

void put16(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void put32(QByteArray& out, quint32 value)
{
    // Low half first, and put16 writes the low byte first: 3780 is 0x0EC4 and comes out as C4 0E
    // 00 00.
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

QRgb onWhite(QRgb p)
{
    const int a = qAlpha(p);
    if (a == 255) return p;
    // Expects colour that is not premultiplied by alpha, which Format_ARGB32 provides. Black at
    // alpha 128 becomes 255 * 127 / 255 = 127; alpha 0 gives white.
    const auto blend = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
    return qRgb(blend(qRed(p)), blend(qGreen(p)), blend(qBlue(p)));
}

// The picture's colour indexes and table, for the depths of 8 bits and less.
QImage indexedOf(const QImage& picture)
{
    // An Indexed8 picture is passed through so that its indexes and table stay in step.
    // Format_Mono packs eight pixels to a byte and has to be widened, since the callers read one
    // index per byte.
    if (picture.format() == QImage::Format_Indexed8) return picture;
    return picture.convertToFormat(QImage::Format_Indexed8, NoDither);
}

// One bottom-up row after the other, each padded to four bytes.
QByteArray pixelRows(const QImage& picture, int bits)
{
    const int width = picture.width();
    // Rounds the row up to whole 32-bit units, counting 15 bits as 16. Five pixels at 24 bits are
    // 120 bits: (120 + 31) / 32 = 4 units, 16 bytes.
    const int stride = ((width * (bits == 15 ? 16 : bits) + 31) / 32) * 4;
    QByteArray rows;
    rows.reserve(stride * picture.height());
    const QImage indexed = bits <= 8 ? indexedOf(picture) : QImage();
    const QImage rgb = bits > 8 ? picture.convertToFormat(QImage::Format_ARGB32) : QImage();
    for (int y = picture.height() - 1; y >= 0; --y) {
        // The zeros are needed: the 4-bit and 1-bit cases OR into them, and they serve as row
        // padding and as the fourth byte of a 32-bit pixel.
        QByteArray row(stride, '\0');
        auto* out = reinterpret_cast<uchar*>(row.data());
        if (bits <= 8) {
            const uchar* in = indexed.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                const int index = in[x];
                // At 4 bits the left pixel takes the high half, so indexes 3 and 10 make 0x3A. At
                // 1 bit the leftmost pixel is the top bit and just the lowest bit of the index
                // counts.
                if (bits == 8)
                    out[x] = uchar(index);
                else if (bits == 4)
                    out[x / 2] |= uchar((index & 0x0F) << (x % 2 ? 0 : 4));
                else if (index & 1)
                    out[x / 8] |= uchar(0x80 >> (x % 8));
            }
        } else {
            const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb p = onWhite(in[x]);
                const int r = qRed(p), g = qGreen(p), b = qBlue(p);
                if (bits == 15 || bits == 16) {
                    // Red 255, green 128, blue 0 gives 0x7E00 at 15 bits and 0xFC00 at 16, where
                    // green keeps six bits. The layouts must agree with the masks BitmapFileData
                    // writes.
                    const quint16 word = bits == 15 ? quint16(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
                                                    : quint16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
                    out[2 * x] = uchar(word & 0xFF);
                    out[2 * x + 1] = uchar(word >> 8);
                } else {
                    const int size = bits / 8;
                    out[size * x] = uchar(b);
                    out[size * x + 1] = uchar(g);
                    out[size * x + 2] = uchar(r);
                }
            }
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

QByteArray DibPixels24(const QImage& Picture)
{
    return pixelRows(Picture, 24);
}

QByteArray BitmapFileData(const QImage& Picture, int BitsPerPixel)
{
    const int bits = BitsPerPixel;
    QVector<QRgb> table;
    if (bits <= 8) {
        // Comes from the same conversion that pixelRows applies, so table and indexes match.
        table = indexedOf(Picture).colorTable();
        table.resize(std::min<qsizetype>(table.size(), qsizetype(1) << bits));
    }
    const bool bitfields = bits == 16;
    const QByteArray rows = pixelRows(Picture, bits);
    // The offset of the pixels as well: 54 at 24 bits, 54 + 12 = 66 at 16 bits, 54 + 64 = 118 with
    // 16 colours.
    const quint32 headerSize = 14 + 40 + (bitfields ? 12 : 0) + 4 * quint32(table.size());
    QByteArray out;
    out.reserve(int(headerSize) + rows.size());
    out.append("BM");
    put32(out, headerSize + rows.size());
    put32(out, 0);
    put32(out, headerSize);
    put32(out, 40);
    put32(out, quint32(Picture.width()));
    // A positive height declares the rows bottom-up, the order pixelRows produces.
    put32(out, quint32(Picture.height()));
    put16(out, 1);
    put16(out, bits == 15 ? 16 : bits);
    put32(out, bitfields ? 3 : 0); // BI_BITFIELDS or BI_RGB
    put32(out, rows.size());
    put32(out, 3780); // 96 per inch
    put32(out, 3780);
    put32(out, quint32(table.size()));
    put32(out, 0);
    if (bitfields) {
        // Red, green and blue masks. Without them a reader takes 16-bit pixels as 5-5-5.
        put32(out, 0xF800);
        put32(out, 0x07E0);
        put32(out, 0x001F);
    }
    for (QRgb c : table) {
        // Blue comes first here; the GIF table further down starts with red.
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append('\0');
    }
    out.append(rows);
    return out;
}

namespace
{

// Variable-length LZW codes packed from the low bit up, in data sub-blocks of up to 255 bytes.
class GifCodeWriter
{
public:
    explicit GifCodeWriter(QByteArray& out) : out_(out) {}
    void Write(int code, int size)
    {
        // New codes go above the pending bits. Code 4, then 1, then 6 at three bits each add up to
        // 0x18C in nine bits: byte 0x8C leaves and one bit stays. At most 7 pending bits meet a
        // 12-bit code, which fits the 32-bit accumulator.
        accumulator_ |= quint32(code) << bits_;
        bits_ += size;
        while (bits_ >= 8) {
            putByte(uchar(accumulator_ & 0xFF));
            accumulator_ >>= 8;
            bits_ -= 8;
        }
    }
    void Finish()
    {
        // The last partial byte goes out with zero bits on top. Call this once, after the end
        // code.
        if (bits_ > 0) putByte(uchar(accumulator_ & 0xFF));
        flushBlock();
        out_.append('\0'); // block terminator
    }

private:
    void putByte(uchar byte)
    {
        block_.append(char(byte));
        if (block_.size() == 255) flushBlock();
    }
    void flushBlock()
    {
        // An empty block would write a length of 0, which a reader takes for the terminator.
        if (block_.isEmpty()) return;
        out_.append(char(block_.size()));
        out_.append(block_);
        block_.clear();
    }
    QByteArray& out_;
    QByteArray block_;
    quint32 accumulator_ = 0;
    int bits_ = 0;
};

void lzwCompress(const QImage& indexed, int minCodeSize, QByteArray& out)
{
    // Codes below this stand for single pixels. With a minimum size of 2, clear is 4, end is 5 and
    // the first new string gets 6.
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    GifCodeWriter writer(out);
    std::unordered_map<quint32, int> codes;
    codes.reserve(8192);
    int codeSize = minCodeSize + 1;
    int lastCode = endCode;
    writer.Write(clearCode, codeSize);
    // -1 means no string has begun. Strings run on across row ends, so this is not reset per row.
    int current = -1;
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* line = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x) {
            const int pixel = line[x];
            if (current < 0) {
                current = pixel;
                continue;
            }
            // A string is known by its prefix code and next pixel. The prefix is at most 4095 and
            // the pixel one byte, so keys cannot collide: prefix 1 with pixel 2 is 0x102.
            const quint32 key = (quint32(current) << 8) | quint32(pixel);
            if (const auto found = codes.find(key); found != codes.end()) {
                current = found->second;
                continue;
            }
            writer.Write(current, codeSize);
            codes.emplace(key, ++lastCode);
            // Grows as soon as the newest code no longer fits, since it may be the next one
            // written: at three bits, adding code 8 moves to four.
            if (lastCode >= (1 << codeSize)) ++codeSize;
            // Twelve bits is the widest code GIF allows. The clear code goes out at the current
            // width, then table and width start over; the pixel in hand is carried into the new
            // table.
            if (lastCode == 4095) {
                writer.Write(clearCode, codeSize);
                codes.clear();
                codeSize = minCodeSize + 1;
                lastCode = endCode;
            }
            current = pixel;
        }
    }
    if (current >= 0) writer.Write(current, codeSize);
    writer.Write(endCode, codeSize);
    writer.Finish();
}

} // namespace

QByteArray GifFileData(const QImage& Picture, int BitsPerPixel)
{
    const int tableBits = BitsPerPixel <= 1 ? 1 : BitsPerPixel <= 4 ? 4 : 8;
    QImage indexed = indexedOf(Picture);
    QVector<QRgb> table = indexed.colorTable();
    if (table.size() > (1 << tableBits)) {
        indexed = Picture.convertToFormat(QImage::Format_Indexed8, NoDither);
        table = indexed.colorTable();
    }
    // The table is made large enough for its colours: 17 colours at a requested 4 bits give 5. The
    // floor of 2 keeps the logarithm at 1 or more for an empty table. The resize then pads with
    // zero entries to a power of two.
    const int bits = std::max(tableBits, int(std::ceil(std::log2(std::max<qsizetype>(2, table.size())))));
    table.resize(1 << bits);
    QByteArray out("GIF89a");
    put16(out, quint32(indexed.width()));
    put16(out, quint32(indexed.height()));
    // With 4 bits this is 0xB3; its low three bits hold 3, which means a table of 2^(3+1) = 16
    // entries.
    out.append(char(0x80 | ((bits - 1) << 4) | (bits - 1))); // global table, its size
    out.append('\0');                                        // background colour index
    out.append('\0');                                        // no aspect ratio
    for (QRgb c : table) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(',');
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(indexed.width()));
    put16(out, quint32(indexed.height()));
    out.append('\0'); // no local table, not interlaced
    // GIF requires at least 2 here, even for a two-colour picture.
    const int minCodeSize = std::max(2, bits);
    out.append(char(minCodeSize));
    lzwCompress(indexed, minCodeSize, out);
    out.append(';');
    return out;
}
