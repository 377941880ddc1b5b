/*
 * Turns display lists into untagged binary records in a temporary file and rebuilds them on
 * request. Append encodes a page in memory with Writer, sends its pictures out as separate records
 * first and then the page itself, which refers to them by file offset. Read decodes with Reader in
 * the same order of fields, so the two must change together. Values keep the memory layout of the
 * running program, which is enough because the file lives no longer than its object. end_ marks
 * the end of the good data and moves on after a complete write.
 */
#include "platform/report/PageFile.h"

#include "platform/report/QuickRpt.h"

#include <QDir>

#include <cstring>
#include <type_traits>

namespace qr
{

namespace
{

// Which fields of an item differ from a new PageItem's and so are written.
enum ItemField : quint16 {
    HasAlignment = 1 << 0,
    HasFont = 1 << 1,
    HasColor = 1 << 2,
    HasFill = 1 << 3,
    HasPenStyle = 1 << 4,
    HasBrushStyle = 1 << 5,
    HasPenWidth = 1 << 6,
    HasSize = 1 << 7,
    HasClip = 1 << 8,
    HasText = 1 << 9,
    HasImage = 1 << 10,
};

// Appends values as their raw bytes. The argument's type alone decides how many bytes go out,
// which is why callers cast enums and sizes to fixed widths that match the get<> calls on the
// reading side.
class Writer
{
public:
    explicit Writer(QByteArray& bytes) : bytes_(bytes) {}
    template <class T> void put(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void put(const QRectF& rect)
    {
        put(rect.x());
        put(rect.y());
        put(rect.width());
        put(rect.height());
    }
    // The length counts UTF-16 units, not bytes: "Total" takes 4 + 5 * 2 = 14 bytes.
    void put(const QString& text)
    {
        put(static_cast<qint32>(text.size()));
        bytes_.append(reinterpret_cast<const char*>(text.constData()),
                      text.size() * qsizetype(sizeof(QChar)));
    }

private:
    QByteArray& bytes_;
};

// Walks through a byte array by pointer without copying it, so the array must outlive the Reader
// and stay unchanged meanwhile.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes) : at_(bytes.constData()), end_(at_ + bytes.size()) {}
    template <class T> T get()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        take(&value, sizeof value);
        return value;
    }
    QRectF rect()
    {
        const double x = get<double>();
        const double y = get<double>();
        const double w = get<double>();
        const double h = get<double>();
        return QRectF(x, y, w, h);
    }
    QString text()
    {
        const qint32 size = get<qint32>();
        // Checked before the string is allocated, and by dividing the bytes left rather than
        // multiplying the size, which could overflow. With 10 bytes left, a size of 6 is refused.
        if (size < 0 || size > (end_ - at_) / qint32(sizeof(QChar))) throw damaged();
        QString result(size, Qt::Uninitialized);
        take(result.data(), size_t(size) * sizeof(QChar));
        return result;
    }
    // The bounds check for get, rect, text and the image rows alike: it throws before copying, so
    // nothing is read past the end.
    void take(void* target, size_t size)
    {
        if (size > size_t(end_ - at_)) throw damaged();
        std::memcpy(target, at_, size);
        at_ += size;
    }

private:
    static EQRError damaged()
    {
        return EQRError(QStringLiteral("El archivo temporal de las páginas está dañado"));
    }
    const char* at_;
    const char* end_;
};

// A field left out here gets its value back from the new PageItem that Read starts with. Text is
// tested for null, not for empty, so an empty text that is not null is still written, with length
// 0.
quint16 fieldsOf(const PageItem& item)
{
    const PageItem blank;
    quint16 fields = 0;
    if (item.alignment != blank.alignment) fields |= HasAlignment;
    if (item.font != blank.font) fields |= HasFont;
    if (item.color != blank.color) fields |= HasColor;
    if (item.fill != blank.fill) fields |= HasFill;
    if (item.penStyle != blank.penStyle) fields |= HasPenStyle;
    if (item.brushStyle != blank.brushStyle) fields |= HasBrushStyle;
    if (item.penWidth != blank.penWidth) fields |= HasPenWidth;
    if (item.rect.width() != 0 || item.rect.height() != 0) fields |= HasSize;
    if (!item.clip.isNull()) fields |= HasClip;
    if (!item.text.isNull()) fields |= HasText;
    if (!item.image.isNull()) fields |= HasImage;
    return fields;
}

} // namespace

PageFile::PageFile(std::shared_ptr<FontTable> fonts)
    : fonts_(std::move(fonts)), file_(QDir::tempPath() + QStringLiteral("/nuvrel-paginas-XXXXXX"))
{
}

// Runs before each write and returns at once when the file is there, so the file is created by the
// first write and a creation failure surfaces from Append.
void PageFile::open()
{
    if (file_.isOpen()) return;
    if (!file_.open())
        throw EQRError(QStringLiteral("No se pudo crear el archivo temporal de las páginas en %1: %2")
                           .arg(QDir::toNativeSeparators(QDir::tempPath()), file_.errorString()));
}

qint64 PageFile::write(const QByteArray& bytes, int pageNumber)
{
    open();
    const qint64 offset = end_;
    // The seek is needed because reads move the same file position. The flush makes a full disk
    // show up here, while the page can still be refused, rather than at some later call.
    if (!file_.seek(offset) || file_.write(bytes) != bytes.size() || !file_.flush()) {
        // Taken before resize, which can change the file's error text.
        const QString reason = file_.errorString();
        // What a failed write left past the last good record is never read.
        file_.resize(end_);
        throw EQRError(QStringLiteral("No se pudo guardar la página %1 en el archivo temporal de las "
                                      "páginas en %2 (¿disco lleno?): %3")
                           .arg(pageNumber)
                           .arg(QDir::toNativeSeparators(QDir::tempPath()), reason));
    }
    end_ += bytes.size();
    return offset;
}

// Returns the offset of the picture's record, writing it on first sight of its cache key. The
// record starts with its own size because a page stores nothing but the offset. A 10 by 2 picture
// of 1 bit with two colours takes 32 bytes of header, 8 of colours and 4 of rows, 44 in all.
qint64 PageFile::imageRecord(const QImage& image, int pageNumber)
{
    const auto known = images_.constFind(image.cacheKey());
    if (known != images_.constEnd()) return *known;
    QByteArray bytes;
    Writer out(bytes);
    out.put(qint64(0)); // the record's size, set below
    out.put(static_cast<qint32>(image.format()));
    out.put(static_cast<qint32>(image.width()));
    out.put(static_cast<qint32>(image.height()));
    out.put(static_cast<qint32>(image.dotsPerMeterX()));
    out.put(static_cast<qint32>(image.dotsPerMeterY()));
    const QList<QRgb> colors = image.colorTable();
    out.put(static_cast<qint32>(colors.size()));
    for (QRgb color : colors)
        out.put(color);
    // Bytes of a row that hold pixels, without the padding QImage adds to reach a multiple of
    // four. For 10 pixels of 1 bit, (10 + 7) / 8 = 2 bytes are kept out of 4.
    const qsizetype line = (qsizetype(image.width()) * image.depth() + 7) / 8;
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), line);
    const qint64 size = bytes.size();
    std::memcpy(bytes.data(), &size, sizeof size);
    const qint64 offset = write(bytes, pageNumber);
    // Remembered after the write has succeeded, so a failed picture is not taken for a stored one.
    images_.insert(image.cacheKey(), offset);
    return offset;
}

// Reads twice, first the 8 bytes of the size and then the whole record. Nothing is cached: each
// call builds a new QImage, even for a picture that several pages share.
QImage PageFile::image(qint64 offset) const
{
    qint64 size = 0;
    {
        const QByteArray head = read(Record{offset, qint64(sizeof size)});
        std::memcpy(&size, head.constData(), sizeof size);
    }
    const QByteArray bytes = read(Record{offset, size});
    Reader in(bytes);
    in.get<qint64>();
    const auto format = static_cast<QImage::Format>(in.get<qint32>());
    const qint32 width = in.get<qint32>();
    const qint32 height = in.get<qint32>();
    const qint32 dotsX = in.get<qint32>();
    const qint32 dotsY = in.get<qint32>();
    QImage result(width, height, format);
    // A null result is expected for a picture without width or height; for any other it means the
    // pixels could not be allocated.
    if (result.isNull() && width > 0 && height > 0)
        throw EQRError(QStringLiteral("No hay memoria para leer una imagen de las páginas"));
    result.setDotsPerMeterX(dotsX);
    result.setDotsPerMeterY(dotsY);
    QList<QRgb> colors(in.get<qint32>());
    for (QRgb& color : colors)
        color = in.get<QRgb>();
    if (!colors.isEmpty()) result.setColorTable(colors);
    const size_t line = (size_t(width) * size_t(result.depth()) + 7) / 8;
    // Row by row, because the rows in memory are padded and those in the file are not.
    for (int y = 0; y < height; ++y)
        in.take(result.scanLine(y), line);
    return result;
}

// Picture records are written while the page is still being encoded in memory, so they lie before
// it in the file. If the page's own write then fails, they stay valid and known for a later page.
void PageFile::Append(const PagePicture& page, int pageNumber)
{
    QByteArray bytes;
    bytes.reserve(64 + page.Count() * 48);
    Writer out(bytes);
    out.put(page.PaperWidth());
    out.put(page.PaperLength());
    out.put(static_cast<qint32>(page.Count()));
    for (const PageItem& item : page.Items()) {
        // A black, left-aligned, unclipped text "Total" needs 1 byte of kind, 2 of fields, 16 of
        // position, 4 of font and 14 of text: 37 bytes.
        const quint16 fields = fieldsOf(item);
        out.put(static_cast<quint8>(item.kind));
        out.put(fields);
        out.put(item.rect.x());
        out.put(item.rect.y());
        if (fields & HasSize) {
            out.put(item.rect.width());
            out.put(item.rect.height());
        }
        if (fields & HasAlignment) out.put(static_cast<quint8>(item.alignment));
        if (fields & HasFont) out.put(static_cast<qint32>(item.font));
        if (fields & HasColor) out.put(item.color);
        if (fields & HasFill) out.put(item.fill);
        if (fields & HasPenStyle) out.put(static_cast<quint8>(item.penStyle));
        if (fields & HasBrushStyle) out.put(static_cast<quint8>(item.brushStyle));
        if (fields & HasPenWidth) out.put(item.penWidth);
        if (fields & HasClip) out.put(item.clip);
        if (fields & HasText) out.put(item.text);
        if (fields & HasImage) out.put(imageRecord(item.image, pageNumber));
    }
    const qint64 offset = write(bytes, pageNumber);
    // Added last, so Count grows once the page is completely in the file.
    records_.push_back(Record{offset, bytes.size()});
}

// A failed seek leaves the array empty and a truncated file leaves it short; the size test catches
// both.
QByteArray PageFile::read(const Record& record) const
{
    QByteArray bytes;
    if (file_.seek(record.offset)) bytes = file_.read(record.size);
    if (bytes.size() != record.size)
        throw EQRError(QStringLiteral("No se pudo leer el archivo temporal de las páginas: %1")
                           .arg(file_.errorString()));
    return bytes;
}

std::shared_ptr<PagePicture> PageFile::Read(int index) const
{
    // An index out of range raises std::out_of_range from at, not EQRError; a negative one becomes
    // a huge size_t and ends the same way.
    const QByteArray bytes = read(records_.at(static_cast<size_t>(index)));
    Reader in(bytes);
    const double width = in.get<double>();
    const double length = in.get<double>();
    // The page shares the font table it was recorded with, so the stored font indexes still hold.
    auto page = std::make_shared<PagePicture>(width, length, fonts_);
    const qint32 count = in.get<qint32>();
    page->Reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        PageItem item;
        item.kind = static_cast<ItemKind>(in.get<quint8>());
        const auto fields = in.get<quint16>();
        const double x = in.get<double>();
        const double y = in.get<double>();
        double w = 0;
        double h = 0;
        if (fields & HasSize) {
            w = in.get<double>();
            h = in.get<double>();
        }
        item.rect = QRectF(x, y, w, h);
        if (fields & HasAlignment) item.alignment = static_cast<TAlignment>(in.get<quint8>());
        if (fields & HasFont) item.font = in.get<qint32>();
        if (fields & HasColor) item.color = in.get<TColor>();
        if (fields & HasFill) item.fill = in.get<TColor>();
        if (fields & HasPenStyle) item.penStyle = static_cast<TPenStyle>(in.get<quint8>());
        if (fields & HasBrushStyle) item.brushStyle = static_cast<TBrushStyle>(in.get<quint8>());
        if (fields & HasPenWidth) item.penWidth = in.get<float>();
        if (fields & HasClip) item.clip = in.rect();
        if (fields & HasText) item.text = in.text();
        // This moves the file position, which does no harm as the page's bytes are already in
        // memory.
        if (fields & HasImage) item.image = image(in.get<qint64>());
        page->Add(std::move(item));
    }
    return page;
}

} // namespace qr
