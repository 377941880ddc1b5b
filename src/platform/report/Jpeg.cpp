#include "platform/report/Jpeg.h"

#include "platform/vcl/Exception.h"

#include <QFile>
#include <QImageReader>
#include <QIODevice>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace
{

// libjpeg reports fatal errors through error_exit; we jump back and raise from C++ code, so that
// no exception crosses the C library's frames.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void onMessage(j_common_ptr) {}

// A progressive picture is read whole, scan after scan, before its first line is out: a few bytes
// per scan can make thousands of passes over a large picture. Real ones have a dozen or so.
constexpr int MaxScans = 100;

void onProgress(j_common_ptr info)
{
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number <= MaxScans) return;
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(manager->message, sizeof manager->message, "more than %d scans", MaxScans);
    std::longjmp(manager->jump, 1);
}

QImage flattened(const QImage& image, bool grayscale)
{
    if (grayscale) return image.convertToFormat(QImage::Format_Grayscale8);
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB888);
    QImage opaque(image.size(), QImage::Format_RGB888);
    opaque.fill(Qt::white);
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* dst = opaque.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const int a = qAlpha(src[x]);
            dst[3 * x] = static_cast<uchar>((qRed(src[x]) * a + 255 * (255 - a)) / 255);
            dst[3 * x + 1] = static_cast<uchar>((qGreen(src[x]) * a + 255 * (255 - a)) / 255);
            dst[3 * x + 2] = static_cast<uchar>((qBlue(src[x]) * a + 255 * (255 - a)) / 255);
        }
    }
    return opaque;
}

// The picture's resolution in whole dots per inch, 0 when it has none.
int dotsPerInch(int dotsPerMeter)
{
    return dotsPerMeter > 0 ? int(std::lround(dotsPerMeter * 0.0254)) : 0;
}

// Runs the compressor into memory; false with the library's message on failure. The file carries
// the resolution the picture was drawn at, so that viewers show it at its size.
bool compress(const QImage& pixels, QSize dpi, int quality, bool progressive, QByteArray& out,
              QString& error)
{
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onError;
    errors.pub.output_message = onMessage;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        error = QString::fromLocal8Bit(errors.message);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(pixels.width());
    info.image_height = static_cast<JDIMENSION>(pixels.height());
    const bool gray = pixels.format() == QImage::Format_Grayscale8;
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (dpi.width() > 0 && dpi.height() > 0 && dpi.width() <= 65535 && dpi.height() <= 65535) {
        info.density_unit = 1; // dots per inch
        info.X_density = static_cast<UINT16>(dpi.width());
        info.Y_density = static_cast<UINT16>(dpi.height());
    }
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out = QByteArray(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return true;
}

// The picture is built in the caller's image rather than in a local one, so that a jump out of
// libjpeg half way through leaves no picture behind without its destructor.
bool decompress(const QByteArray& data, QImage& image, QString& error)
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onError;
    errors.pub.output_message = onMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = onProgress;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        image = QImage();
        error = QString::fromLocal8Bit(errors.message);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_calc_output_dimensions(&info);
    // A few bytes may declare a picture of gigabytes: the bound of Qt's own picture readers holds.
    const qint64 bytes = qint64(info.output_width) * info.output_height * info.output_components;
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limit > 0 && bytes > limit) {
        error = QStringLiteral("picture of %1 x %2 pixels is larger than %3 MB")
                    .arg(info.output_width)
                    .arg(info.output_height)
                    .arg(QImageReader::allocationLimit());
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                   info.output_components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull()) {
        error = QStringLiteral("no memory for a picture of %1 x %2 pixels")
                    .arg(info.output_width)
                    .arg(info.output_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

void TJPEGImage::SetCompressionQuality(int quality)
{
    quality_ = std::clamp(quality, 1, 100);
}

void TJPEGImage::Assign(const QImage& image)
{
    image_ = image;
}

QByteArray TJPEGImage::Encode() const
{
    if (image_.isNull()) throw Exception(QStringLiteral("JPEG: no picture to encode"));
    QByteArray out;
    QString error;
    const QSize dpi(dotsPerInch(image_.dotsPerMeterX()), dotsPerInch(image_.dotsPerMeterY()));
    if (!compress(flattened(image_, grayscale_), dpi, quality_, progressive_, out, error))
        throw Exception(QStringLiteral("JPEG: ") + error);
    return out;
}

void TJPEGImage::SaveToStream(QIODevice& device) const
{
    const QByteArray data = Encode();
    if (device.write(data) != data.size())
        throw Exception(QStringLiteral("JPEG: write error: ") + device.errorString());
}

void TJPEGImage::LoadFromData(const QByteArray& data)
{
    if (!IsJpegData(data)) throw Exception(QStringLiteral("JPEG: not a JPEG picture"));
    QImage decoded;
    QString error;
    if (!decompress(data, decoded, error)) throw Exception(QStringLiteral("JPEG: ") + error);
    image_ = decoded;
}

void TJPEGImage::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("JPEG: cannot read %1: %2").arg(fileName, file.errorString()));
    LoadFromData(file.readAll());
}

bool IsJpegData(const QByteArray& data)
{
    return data.size() >= 3 && static_cast<uchar>(data[0]) == 0xFF && static_cast<uchar>(data[1]) == 0xD8 &&
           static_cast<uchar>(data[2]) == 0xFF;
}
