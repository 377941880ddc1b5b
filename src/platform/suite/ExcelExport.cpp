/*
 * Writes the rows of an open data set into an xlsx workbook through libxlsxwriter and opens the
 * result. ExportDataset settles the fields and the target, has a WorkbookWriter fill a part file
 * beside that target, and renames the part over it only after the finished zip has been read back
 * and checked. Guards remove the unfinished files when an exception leaves the function. The
 * writer must run in order: construction, Write, then Close. Cell writers return a library error
 * code, which checkWrite turns into an exception, and losses of text or digits are collected by
 * column for a notice.
 */
#include "platform/suite/ExcelExport.h"

#include "platform/db/DataSet.h"
#include "platform/files/Cells.h"
#include "platform/files/Changes.h"
#include "platform/files/PendingFiles.h"
#include "platform/vcl/Exception.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <xlsxwriter.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

namespace suite
{

namespace
{

// Excel keeps at most this many characters in a cell; longer text is cut to it, or Excel refuses
// the workbook.
constexpr int kCellTextMax = 32767;
// Excel's widest column, in characters.
constexpr int kExcelColumnWidthMax = 255;
// Integers beyond this lose digits as Excel numbers (doubles), so they are written as text.
constexpr qint64 kExactIntegerMax = qint64(1) << 53;

bool defaultOpen(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// One opener shared by the whole process, made on first use. The reference lets SetDefaultOpener
// replace it, while each exporter takes its own copy when constructed.
TvxExcelExport::TOpener& defaultOpener()
{
    static TvxExcelExport::TOpener opener = defaultOpen;
    return opener;
}

// The C calls take a path as bytes in the file system's encoding. A caller that needs the pointer
// beyond one expression must keep the returned array in a variable.
QByteArray fileArg(const QString& path)
{
    return QFile::encodeName(path);
}

// Removes a file when the scope is left, unless kept.
class FileGuard
{
public:
    // An empty path makes a guard that removes nothing, which ExportDataset uses when the caller
    // has named the file.
    explicit FileGuard(QString path = QString()) : path_(std::move(path)) {}
    ~FileGuard()
    {
        if (!path_.isEmpty()) QFile::remove(path_);
    }
    // Not copyable, since two guards with the same path would both remove it, one of them perhaps
    // after Keep was called on the other.
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;
    const QString& Path() const { return path_; }
    // Forgets the path, so Path() is empty from here on; copy it first if it is still needed.
    void Keep() { path_.clear(); }

private:
    QString path_;
};

QString cannotCreate(const QString& workbook, const QString& reason)
{
    // Both values go into one arg call, which fills the places in a single pass; in chained calls
    // a "%2" inside the path would be taken for a place.
    return QStringLiteral("No se pudo crear el libro de Excel \"%1\": %2")
        .arg(QDir::toNativeSeparators(workbook), reason);
}

// A new workbook of the temporary folder, which others may read: only its owner can open it.
QString createFreshTarget()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/Exportar-XXXXXX.xlsx"));
    // Without this the file would be removed when the object goes out of scope at the return. The
    // empty file stays to hold the name until the finished workbook is renamed over it.
    file.setAutoRemove(false);
    if (!file.open()) throw Exception(cannotCreate(file.fileTemplate(), file.errorString()));
    return file.fileName();
}

// The workbook is written under a new name beside the target and only renamed to it when complete.
// It is made with the permissions of any new file of the user.
QString createPartFile(const QString& target)
{
    files::RemoveAbandonedTemporaries(QFileInfo(target).absolutePath());
    QString reason;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QFile file(files::TemporaryNameBeside(target, QStringLiteral("part")));
        // NewOnly fails if the name exists, so a successful open both checks the name and claims
        // it in one step; no existing file is ever truncated here.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file.fileName();
        reason = file.errorString();
        if (!QFileInfo::exists(file.fileName())) break; // not a clash of names: a new name will not help
    }
    throw Exception(cannotCreate(target, reason));
}

// A file being replaced keeps its permissions.
void takePermissions(const QString& part, const QString& target)
{
    if (QFileInfo::exists(target)) QFile::setPermissions(part, QFile::permissions(target));
}

// Returns for LXW_NO_ERROR and throws for everything else, so wrapping a library call in it stops
// the export at the first failure. Some callers pass a fixed error code to report a null pointer.
void checkWrite(lxw_error error, const QString& target)
{
    if (error == LXW_NO_ERROR) return;
    throw Exception(QStringLiteral("No se pudo escribir el libro de Excel \"%1\": %2")
                        .arg(QDir::toNativeSeparators(target), QString::fromUtf8(lxw_strerror(error))));
}

// A TColor keeps red in its low byte and the library wants it in the high one, so the two ends
// swap: 0x0080FF becomes 0xFF8000. Bits above the 24 of the colour are dropped, hence the
// isPlainColor test before each call.
lxw_color_t excelColor(TColor color)
{
    const quint32 red = color & 0xFF;
    const quint32 green = (color >> 8) & 0xFF;
    const quint32 blue = (color >> 16) & 0xFF;
    const lxw_color_t rgb = (red << 16) | (green << 8) | blue;
    // libxlsxwriter reads 0 as "no colour".
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

// Larger values do not hold just three colour bytes; makeFormats then leaves that part of the
// header in its default look.
bool isPlainColor(TColor color)
{
    return color <= 0x00FFFFFF;
}

// A cell's text, cut to what Excel keeps (never between the halves of a surrogate pair).
QByteArray cellText(const QString& text)
{
    if (text.size() <= kCellTextMax) return text.toUtf8();
    // Cut between characters, never inside a pair.
    qsizetype length = kCellTextMax;
    // Sizes count UTF-16 units. If unit 32767 is the first half of a pair, the text is cut to
    // 32766 units, as a lone half has no valid UTF-8 form.
    if (text.at(length - 1).isHighSurrogate()) --length;
    return text.left(length).toUtf8();
}

// Width in characters by type, before the caption and the limits are considered in
// setColumnWidths. A display width set on the field wins; a string field falls back on its size,
// or on 20 when it has none.
int naturalWidth(const db::TField& field)
{
    using db::TFieldType;
    if (field.DisplayWidth() > 0) return field.DisplayWidth();
    switch (field.DataType()) {
    case TFieldType::ftString:
        return field.Size() > 0 ? field.Size() : 20;
    case TFieldType::ftMemo:
        return 50;
    case TFieldType::ftSmallint:
        return 8;
    case TFieldType::ftInteger:
        return 12;
    case TFieldType::ftLargeint:
        return 20;
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
        return 15;
    case TFieldType::ftDate:
        return 11;
    case TFieldType::ftDateTime:
        return 20;
    case TFieldType::ftTime:
        return 10;
    case TFieldType::ftBoolean:
        return 8;
    default:
        return 10;
    }
}

// The library takes seconds as a fraction, so milliseconds are folded in: 5 s and 250 ms become
// 5.25.
lxw_datetime excelDateTime(const QDate& date, const QTime& time)
{
    return lxw_datetime{date.year(), date.month(),  date.day(),
                        time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
}

// Reads an unsigned number of up to 8 bytes, starting with its last byte: 34 12 gives 0x1234.
// There is no range check, so the caller must know that at + size lies within the array.
quint64 littleEndian(const QByteArray& bytes, qsizetype at, int size)
{
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<uchar>(bytes.at(at + i));
    return value;
}

// What zipMemberTail needs to find and unpack one member. It comes from the central directory
// because a local header may leave its sizes to be written after the data.
struct ZipMember {
    quint64 method = 0;
    quint64 compressed = 0;
    quint64 headerAt = 0; // of its local header
};

// The members of a zip file by name, from its central directory (zip64 or not); empty when the
// directory cannot be read.
std::map<QByteArray, ZipMember> zipMembers(QFile& file)
{
    if (file.size() < 22) return {};
    // The end record takes 22 bytes and may be followed by a comment of up to 65535; a zip64
    // locator takes 20 bytes before it. Reading that much of the tail is enough to find them all.
    const qint64 tailSize = std::min<qint64>(file.size(), 22 + 65535 + 20);
    file.seek(file.size() - tailSize);
    const QByteArray tail = file.read(tailSize);
    // The search runs backwards, as the record closes the file.
    const qsizetype end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > tail.size()) return {};
    quint64 entries = littleEndian(tail, end + 10, 2);
    quint64 directorySize = littleEndian(tail, end + 12, 4);
    quint64 directoryAt = littleEndian(tail, end + 16, 4);
    // A zip64 locator, if present, sits right before the end record. Its field at offset 8, here
    // end - 12, gives the place of the zip64 record, whose 8-byte values replace the shorter ones
    // read above.
    if (end >= 20 && tail.mid(end - 20, 4) == QByteArray("PK\x06\x07", 4)) {
        file.seek(static_cast<qint64>(littleEndian(tail, end - 12, 8)));
        const QByteArray record = file.read(56);
        if (record.size() < 56 || !record.startsWith(QByteArray("PK\x06\x06", 4))) return {};
        entries = littleEndian(record, 32, 8);
        directorySize = littleEndian(record, 40, 8);
        directoryAt = littleEndian(record, 48, 8);
    }
    if (!file.seek(static_cast<qint64>(directoryAt))) return {};
    const QByteArray directory = file.read(static_cast<qint64>(directorySize));
    std::map<QByteArray, ZipMember> members;
    qsizetype at = 0;
    for (quint64 entry = 0; entry < entries; ++entry) {
        // Each entry has a fixed part of 46 bytes, then name, extra data and comment. A damaged
        // entry empties the whole result instead of giving a partial list, so Close treats the
        // file as incomplete.
        if (at + 46 > directory.size() || directory.mid(at, 4) != QByteArray("PK\x01\x02", 4)) return {};
        const auto nameLength = static_cast<qsizetype>(littleEndian(directory, at + 28, 2));
        const auto extraLength = static_cast<qsizetype>(littleEndian(directory, at + 30, 2));
        const auto commentLength = static_cast<qsizetype>(littleEndian(directory, at + 32, 2));
        if (at + 46 + nameLength + extraLength > directory.size()) return {};
        ZipMember member{littleEndian(directory, at + 10, 2), littleEndian(directory, at + 20, 4),
                         littleEndian(directory, at + 42, 4)};
        // The uncompressed size is not kept, but it matters for position: when it overflows 32
        // bits, its 8-byte value comes first in the zip64 field and has to be stepped over.
        const bool bigSize = littleEndian(directory, at + 24, 4) == 0xFFFFFFFFu;
        // Values that do not fit 32 bits are in the zip64 extra field, in this order.
        const qsizetype extraEnd = at + 46 + nameLength + extraLength;
        // Extra data is a chain of blocks, each with a 2-byte id, a 2-byte length and its content;
        // id 1 is zip64. For instance, if only the header offset overflowed, it is the first value
        // in the block, at extra + 4.
        for (qsizetype extra = at + 46 + nameLength; extra + 4 <= extraEnd;) {
            const auto length = static_cast<qsizetype>(littleEndian(directory, extra + 2, 2));
            if (littleEndian(directory, extra, 2) == 1) {
                qsizetype value = extra + 4;
                if (bigSize) value += 8;
                if (member.compressed == 0xFFFFFFFFu && value + 8 <= extraEnd) {
                    member.compressed = littleEndian(directory, value, 8);
                    value += 8;
                }
                if (member.headerAt == 0xFFFFFFFFu && value + 8 <= extraEnd)
                    member.headerAt = littleEndian(directory, value, 8);
            }
            extra += 4 + length;
        }
        members[directory.mid(at + 46, nameLength)] = member;
        at += 46 + nameLength + extraLength + commentLength;
    }
    return members;
}

// The last bytes of a member once inflated; empty when it cannot be read.
QByteArray zipMemberTail(QFile& file, const ZipMember& member, int tailSize)
{
    if (!file.seek(static_cast<qint64>(member.headerAt))) return {};
    const QByteArray header = file.read(30);
    if (header.size() < 30 || !header.startsWith(QByteArray("PK\x03\x04", 4))) return {};
    // The name and extra lengths are taken from the local header, as its extra data may differ in
    // length from that of the central directory. After the 30 bytes already read, skipping both
    // leads to the data.
    const quint64 skip = littleEndian(header, 26, 2) + littleEndian(header, 28, 2);
    if (!file.seek(file.pos() + static_cast<qint64>(skip))) return {};
    QByteArray tail;
    // Appends and then trims from the front, so memory stays at about one output block plus
    // tailSize however large the sheet is.
    const auto keep = [&tail, tailSize](const char* bytes, qsizetype size) {
        tail.append(bytes, size);
        if (tail.size() > tailSize) tail.remove(0, tail.size() - tailSize);
    };
    quint64 left = member.compressed;
    // Method 0 is stored data: the bytes are copied as they are, and a file that ends early gives
    // an empty result.
    if (member.method == 0) {
        while (left > 0) {
            const QByteArray chunk = file.read(static_cast<qint64>(std::min<quint64>(left, 1 << 16)));
            if (chunk.isEmpty()) return {};
            keep(chunk.constData(), chunk.size());
            left -= static_cast<quint64>(chunk.size());
        }
        return tail;
    }
    if (member.method != Z_DEFLATED) return {};
    z_stream stream{};
    // The negative window size asks zlib for raw deflate, the form a zip member has, without the
    // zlib header and checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return {};
    // Frees the inflate state on every return below, including those for damaged data.
    const auto release = qScopeGuard([&stream] { inflateEnd(&stream); });
    std::vector<char> out(1 << 16);
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        QByteArray chunk = file.read(static_cast<qint64>(std::min<quint64>(left, 1 << 16)));
        if (chunk.isEmpty()) return {};
        left -= static_cast<quint64>(chunk.size());
        stream.next_in = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_in = static_cast<uInt>(chunk.size());
        while (stream.avail_in > 0 && status != Z_STREAM_END) {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) return {};
            keep(out.data(), static_cast<qsizetype>(out.size() - stream.avail_out));
        }
    }
    return tail;
}

// Writes the rows of a data set into a workbook, sheet by sheet, row by row.
class WorkbookWriter
{
public:
    // Members are initialised in the order they are declared, so scratch_ must stay declared
    // before scratchName_, which is made from its path.
    WorkbookWriter(const TvxExcelExport& exporter, std::vector<const db::TField*> fields, QString path)
        : exporter_(exporter), fields_(std::move(fields)), path_(std::move(path)),
          scratch_(QDir::tempPath() + QStringLiteral("/nuvrel-libro-XXXXXX")),
          scratchName_(fileArg(scratch_.path()))
    {
        if (!scratch_.isValid()) throw Exception(cannotCreate(path_, scratch_.errorString()));
        lxw_workbook_options options{};
        // In this mode the library keeps only the current row in memory and sends earlier ones to
        // a scratch file. Cells must therefore be written row by row: once a later row has begun,
        // an earlier one cannot be filled in.
        options.constant_memory = LXW_TRUE;
        // Lets the package pass the 4 GB limits of a plain zip; zipMembers reads the zip64 records
        // for the same reason.
        options.use_zip64 = LXW_TRUE;
        // The encoded name is a member, so this pointer stays valid as long as the writer.
        options.tmpdir = scratchName_.data();
        const QByteArray name = fileArg(path_);
        workbook_.reset(workbook_new_opt(name.constData(), &options));
        if (!workbook_) checkWrite(LXW_ERROR_MEMORY_MALLOC_FAILED, path_);
        makeFormats();
    }

    void Write(const db::TDataSet& dataSet)
    {
        // The header takes one row of each sheet, hence LXW_ROW_MAX - 1; a setting of zero or less
        // becomes 1.
        const int perSheet = std::clamp(exporter_.RowsPerSheet, 1, LXW_ROW_MAX - 1);
        // Started before the loop, so a data set without rows still gives a sheet with its header.
        startSheet();
        const db::TReadingThrough reading(dataSet);
        for (int row = 0; dataSet.HasRow(row); ++row) {
            // With 2 rows per sheet, record 4 opens the third sheet and record 5 goes to its row 5
            // % 2 + 1 = 2, below the header in row 0. As a sheet is opened only for a record that
            // exists, an exact multiple leaves no empty sheet at the end.
            if (row > 0 && row % perSheet == 0) startSheet();
            const auto sheetRow = static_cast<lxw_row_t>(row % perSheet + 1);
            for (size_t column = 0; column < fields_.size(); ++column) {
                // Set before the cell is written, because writeText and writeDecimal note their
                // changes under this column.
                column_ = static_cast<int>(column);
                const db::TField& field = *fields_[column];
                // Decimals skip the ValueAt of the other types, as writeDecimal first asks the
                // data set for the server's own digits.
                if (field.DataType() == db::TFieldType::ftBCD)
                    checkWrite(writeDecimal(sheetRow, static_cast<lxw_col_t>(column), field, dataSet, row),
                               path_);
                else
                    writeCell(sheetRow, static_cast<lxw_col_t>(column), field,
                              dataSet.ValueAt(row, field.Index()));
            }
        }
    }

    // libxlsxwriter keeps its scratch files open, already removed, and a workbook freed unfinished
    // does not close them: on a full disk they would keep it full for every later export.
    ~WorkbookWriter()
    {
        // Still set only when Close did not hand the workbook over. The sheets belong to it, so
        // their scratch files are closed before the reset frees them.
        if (workbook_) {
            for (lxw_worksheet* sheet : sheets_)
                closeScratch(sheet);
            workbook_.reset();
        }
        // Runs after a successful Close too. The members are destroyed after this body, so the
        // descriptors are closed before scratch_ removes its folder.
        closeScratchHandles();
    }
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    const files::ValueChanges& Changes() const { return changes_; }

    // Assembles the file. libxlsxwriter frees the workbook whatever the outcome.
    //
    // libxlsxwriter does not look at the result of writing its temporary files: rows that did not
    // reach the disk (a full disk) would leave a workbook that looks complete and lacks them. So
    // the rows of each sheet are checked before the file is assembled, and each sheet of the
    // finished file must end as a sheet ends.
    void Close()
    {
        for (lxw_worksheet* sheet : sheets_) {
            // In constant-memory mode the rows are in optimize_tmpfile; file is the fallback for a
            // sheet without one.
            FILE* rows = sheet->optimize_tmpfile ? sheet->optimize_tmpfile : sheet->file;
            // fflush pushes out the rows still buffered, so a full disk shows now, and ferror
            // tells of a write that failed earlier.
            if (!rows || std::fflush(rows) != 0 || std::ferror(rows)) incomplete();
        }
        // release comes first because workbook_close frees the workbook itself; the destructor
        // then finds a null pointer and does not free it again. From here the pointers in sheets_
        // are dangling, and only their count may be used.
        checkWrite(workbook_close(workbook_.release()), path_);
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) incomplete();
        const std::map<QByteArray, ZipMember> members = zipMembers(file);
        for (size_t i = 0; i < sheets_.size(); ++i) {
            // The library numbers the sheet files from 1 in the order they were added, which is
            // the order of sheets_.
            const QByteArray name = "xl/worksheets/sheet" + QByteArray::number(qulonglong(i + 1)) + ".xml";
            const auto member = members.find(name);
            if (member == members.end()) incomplete();
            // 32 bytes are enough for the 12 of the closing tag and some trailing white space.
            if (!zipMemberTail(file, member->second, 32).trimmed().endsWith("</worksheet>")) incomplete();
        }
    }

private:
    static void closeScratch(lxw_worksheet* sheet)
    {
        FILE* rows = sheet->optimize_tmpfile;
        if (!rows) return;
        std::fclose(rows);
        sheet->optimize_tmpfile = nullptr;
        // Both fields can hold the same handle; clearing the two keeps the library from using or
        // closing it again.
        if (sheet->file == rows) sheet->file = nullptr;
    }

    // What libxlsxwriter left open in the scratch folder on a failure inside it (the files it
    // assembles the package from): nothing uses those descriptors any more.
    void closeScratchHandles() const
    {
        const QString inside = QFileInfo(scratch_.path()).canonicalFilePath() + QLatin1Char('/');
        const QDir descriptors(QStringLiteral("/proc/self/fd"));
        for (const QString& name :
             descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            // Linux names each entry after its descriptor and links it to the open file's path. A
            // removed file still shows its old path with a suffix, so a test on the start of the
            // path finds it.
            const QString file = QFile::symLinkTarget(descriptors.filePath(name));
            if (!file.startsWith(inside)) continue;
            bool ok = false;
            const int fd = name.toInt(&ok);
            if (ok) ::close(fd);
        }
    }

    // Used only for a workbook that was never closed; Close releases the pointer first.
    struct WorkbookFree {
        void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
    };

    void makeFormats()
    {
        // Formats belong to the workbook, so the pointers kept here are borrowed and must not be
        // used after it is closed.
        header_ = workbook_add_format(workbook_.get());
        const TvxExcelSettings& settings = exporter_.Settings;
        if (isPlainColor(settings.HeaderColor)) {
            format_set_pattern(header_, LXW_PATTERN_SOLID);
            format_set_bg_color(header_, excelColor(settings.HeaderColor));
        }
        if (isPlainColor(settings.HeaderFontColor))
            format_set_font_color(header_, excelColor(settings.HeaderFontColor));
        // One bit for each style: 1 bold, 2 italic, 4 underline, 8 strike-out. A value of 5 gives
        // bold and underlined.
        const quint8 style = settings.HeaderFontStyle;
        if (style & 1) format_set_bold(header_);
        if (style & 2) format_set_italic(header_);
        if (style & 4) format_set_underline(header_, LXW_UNDERLINE_SINGLE);
        if (style & 8) format_set_font_strikeout(header_);
        date_ = numberFormat("dd/mm/yyyy");
        dateTime_ = numberFormat("dd/mm/yyyy hh:mm:ss");
        time_ = numberFormat("hh:mm:ss");
    }

    lxw_format* numberFormat(const char* pattern)
    {
        lxw_format* format = workbook_add_format(workbook_.get());
        format_set_num_format(format, pattern);
        return format;
    }

    // Decimals as the field keeps them; a field without a scale shows Excel's general form.
    lxw_format* decimalFormat(int precision)
    {
        if (precision <= 0) return nullptr;
        // One format for each precision, reused by all cells: adding one for every cell would make
        // the workbook's format list grow with the rows. A precision of 2 gives "#,##0.00".
        auto found = decimals_.find(precision);
        if (found != decimals_.end()) return found->second;
        const QByteArray pattern = "#,##0." + QByteArray(precision, '0');
        return decimals_[precision] = numberFormat(pattern.constData());
    }

    [[noreturn]] void incomplete() const
    {
        throw Exception(QStringLiteral("No se pudo escribir el libro de Excel \"%1\": los datos no llegaron "
                                       "completos al disco (¿disco lleno?)")
                            .arg(QDir::toNativeSeparators(path_)));
    }

    void startSheet()
    {
        // The number is taken before the sheet joins the list, so the first one is "Hoja1".
        const QByteArray name = QStringLiteral("Hoja%1").arg(sheets_.size() + 1).toUtf8();
        sheet_ = workbook_add_worksheet(workbook_.get(), name.constData());
        if (!sheet_) checkWrite(LXW_ERROR_CREATING_TMPFILE, path_);
        // Registered before the calls below, which may throw, so that the destructor can close
        // this sheet's scratch file.
        sheets_.push_back(sheet_);
        setColumnWidths();
        if (exporter_.FreezeHeader) worksheet_freeze_panes(sheet_, 1, 0);
        for (size_t column = 0; column < fields_.size(); ++column) {
            const QByteArray caption = cellText(fields_[column]->DisplayLabel());
            checkWrite(worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(column), caption.constData(),
                                              header_),
                       path_);
        }
    }

    // Widths go before the rows: in constant-memory mode a sheet is written as it goes.
    void setColumnWidths()
    {
        // A maximum of zero or less means no limit of the exporter's own, only Excel's.
        const int limit = exporter_.MaxColumnWidth > 0
                              ? std::min(exporter_.MaxColumnWidth, kExcelColumnWidthMax)
                              : kExcelColumnWidthMax;
        for (size_t column = 0; column < fields_.size(); ++column) {
            const db::TField& field = *fields_[column];
            // Two characters of margin for the caption. "Importe" needs 7 + 2 = 9; over a decimal
            // field with a natural width of 15 the column gets 15, or 12 if the maximum is 12.
            const auto captionWidth = static_cast<int>(field.DisplayLabel().size()) + 2;
            const int width = std::min(std::max(naturalWidth(field), captionWidth), limit);
            const auto index = static_cast<lxw_col_t>(column);
            checkWrite(worksheet_set_column(sheet_, index, index, width, nullptr), path_);
        }
    }

    // A null value leaves its cell unwritten, so it stays empty and does not show as zero or as an
    // empty text.
    void writeCell(lxw_row_t row, lxw_col_t column, const db::TField& field, const QVariant& value)
    {
        if (value.isNull() || !value.isValid()) return;
        checkWrite(cellWriter(row, column, field, value), path_);
    }

    // Chooses the writer by the field's type, while the writers look at the type of the value
    // itself and fall back on text when it does not fit. Decimals do not come this way, since
    // Write sends them to writeDecimal.
    lxw_error cellWriter(lxw_row_t row, lxw_col_t column, const db::TField& field, const QVariant& value)
    {
        using db::TFieldType;
        switch (field.DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
            return writeInteger(row, column, value);
        case TFieldType::ftFloat:
            return writeNumber(row, column, value, nullptr);
        case TFieldType::ftBoolean:
            // Converting a text to bool would make "N" true, as QVariant takes only an empty text,
            // "0" and "false" for false. Such a value is written as it reads.
            if (value.typeId() != QMetaType::Bool) return writeText(row, column, value.toString());
            return worksheet_write_boolean(sheet_, row, column, value.toBool(), nullptr);
        case TFieldType::ftDate:
        case TFieldType::ftDateTime:
            return writeDate(row, column, field.DataType(), value);
        case TFieldType::ftTime:
            return writeTime(row, column, value);
        case TFieldType::ftBlob:
        case TFieldType::ftGraphic:
            return LXW_NO_ERROR; // bytes have no cell form
        default:
            return writeText(row, column, value.toString());
        }
    }

    lxw_error writeText(lxw_row_t row, lxw_col_t column, const QString& text)
    {
        if (text.isEmpty()) return LXW_NO_ERROR;
        // Compared with the full text, before cellText cuts it, so the notice can tell which
        // columns lost characters.
        if (text.size() > kCellTextMax) changes_.Note(column_, files::Change::cutText);
        const QByteArray bytes = cellText(text);
        return worksheet_write_string(sheet_, row, column, bytes.constData(), nullptr);
    }

    lxw_error writeInteger(lxw_row_t row, lxw_col_t column, const QVariant& value)
    {
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        // A text such as "12.5" is no integer but still a number, so it gets a second try as a
        // double.
        if (!ok) return writeNumber(row, column, value, nullptr);
        // 2^53 is 9007199254740992; the next integer, ending in 3, has no double of its own and
        // would show as its neighbour. The text keeps all its digits.
        if (number > kExactIntegerMax || number < -kExactIntegerMax)
            return writeText(row, column, QString::number(number));
        return worksheet_write_number(sheet_, row, column, static_cast<double>(number), nullptr);
    }

    lxw_error writeNumber(lxw_row_t row, lxw_col_t column, const QVariant& value, lxw_format* format)
    {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Not a number, or NaN and infinities, which a workbook cannot hold as numbers.
        if (!ok || !std::isfinite(number)) return writeText(row, column, value.toString());
        return worksheet_write_number(sheet_, row, column, number, format);
    }

    // A decimal from the server's digits to the nearest double, the one number a cell holds; more
    // digits than a double keeps are noted.
    lxw_error writeDecimal(lxw_row_t row, lxw_col_t column, const db::TField& field,
                           const db::TDataSet& dataSet, int record)
    {
        std::string_view text;
        bool null = true;
        // Declared outside the branch because text may point into it until the end of the method.
        QByteArray converted;
        // When no server text is available the variant is used: a string goes through the same
        // parsing as server digits, with an empty one counted as null, and other types are written
        // as plain numbers.
        if (!dataSet.ServerText(record, field.Index(), text, null)) {
            const QVariant value = dataSet.ValueAt(record, field.Index());
            if (value.typeId() != QMetaType::QString)
                return writeNumber(row, column, value, decimalFormat(field.Precision()));
            converted = value.toString().toUtf8();
            text = std::string_view(converted.constData(), static_cast<size_t>(converted.size()));
            null = converted.isEmpty();
        }
        if (null) return LXW_NO_ERROR;
        const std::optional<double> number = files::CellDouble(text);
        // Text that cannot be read as a number is kept as text, so nothing is dropped.
        if (!number)
            return writeText(row, column,
                             QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        // The cell is still written as a number; the note only records that its last digits may
        // differ from the server's.
        if (files::SignificantDigits(text) > files::kDoubleDigits)
            changes_.Note(column_, files::Change::nearestDouble);
        return worksheet_write_number(sheet_, row, column, *number, decimalFormat(field.Precision()));
    }

    lxw_error writeDate(lxw_row_t row, lxw_col_t column, db::TFieldType type, const QVariant& value)
    {
        QDate date;
        // Midnight stands for a missing time: a plain date in a date-time field shows 00:00:00,
        // and a date field drops the time its value carries.
        QTime time(0, 0);
        if (value.typeId() == QMetaType::QDate) {
            date = value.toDate();
        } else if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dateTime = value.toDateTime();
            date = dateTime.date();
            if (type == db::TFieldType::ftDateTime) time = dateTime.time();
        }
        // Excel's dates start in 1900.
        if (!date.isValid() || date.year() < 1900) return writeText(row, column, value.toString());
        lxw_datetime cell = excelDateTime(date, time);
        return worksheet_write_datetime(sheet_, row, column, &cell,
                                        type == db::TFieldType::ftDate ? date_ : dateTime_);
    }

    lxw_error writeTime(lxw_row_t row, lxw_col_t column, const QVariant& value)
    {
        const QTime time =
            value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        if (!time.isValid()) return writeText(row, column, value.toString());
        // A time alone is the fraction of a day.
        return worksheet_write_number(sheet_, row, column, time.msecsSinceStartOfDay() / 86400000.0, time_);
    }

    // A reference, so the exporter must outlive the writer; the field pointers below are likewise
    // borrowed from the data set.
    const TvxExcelExport& exporter_;
    std::vector<const db::TField*> fields_;
    QString path_;
    QTemporaryDir scratch_;
    QByteArray scratchName_;
    std::unique_ptr<lxw_workbook, WorkbookFree> workbook_;
    lxw_worksheet* sheet_ = nullptr;
    // Borrowed from the workbook in the order of creation, and valid until it is closed or freed.
    std::vector<lxw_worksheet*> sheets_;
    lxw_format* header_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    lxw_format* time_ = nullptr;
    std::map<int, lxw_format*> decimals_;
    files::ValueChanges changes_;
    int column_ = 0; // of the cell being written
};

// With no names, the visible fields in the data set's order. With names, exactly those in the
// given order, hidden fields included; a repeated name gives a repeated column.
std::vector<const db::TField*> exportedFields(const db::TDataSet& dataSet, const QStringList& names)
{
    std::vector<const db::TField*> fields;
    if (names.isEmpty()) {
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            if (dataSet.Fields(i)->Visible()) fields.push_back(dataSet.Fields(i));
    }
    for (const QString& name : names) {
        const db::TField* field = dataSet.FindField(name.trimmed());
        if (!field)
            throw Exception(QStringLiteral("El campo \"%1\" no existe en los datos a exportar.").arg(name));
        fields.push_back(field);
    }
    // Checked before any file is created, so a choice that is too wide leaves nothing on disk.
    if (fields.size() > static_cast<size_t>(LXW_COL_MAX))
        throw Exception(QStringLiteral("Una hoja de Excel admite como máximo %1 columnas; se eligieron %2.")
                            .arg(LXW_COL_MAX)
                            .arg(fields.size()));
    return fields;
}

void replaceFile(const QString& from, const QString& to)
{
    // rename replaces an existing target in one step, so a reader sees either the old file or the
    // whole new one. It works only within one file system, which is why the part file lies beside
    // the target.
    if (std::rename(fileArg(from).constData(), fileArg(to).constData()) == 0) return;
    // errno is read at once, before another call can change it.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    throw Exception(QStringLiteral("No se pudo guardar el libro de Excel \"%1\": %2")
                        .arg(QDir::toNativeSeparators(to), reason));
}

} // namespace

void TvxExcelExport::RemoveOldWorkbooks(const QDateTime& now)
{
    const QDir folder(QDir::tempPath());
    // The pattern matches the names createFreshTarget gives, so workbooks saved under a caller's
    // own name elsewhere are not touched.
    const QFileInfoList workbooks =
        folder.entryInfoList({QStringLiteral("Exportar-*.xlsx")}, QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& workbook : workbooks) {
        // The temporary folder is shared, so files of other users are passed over.
        if (!workbook.isFile() || workbook.ownerId() != ::getuid()) continue;
        // A file exactly 24 hours old stays, and so does one dated after now, whose difference is
        // negative.
        if (workbook.lastModified().secsTo(now) <= 24 * 60 * 60) continue;
        QFile::remove(workbook.absoluteFilePath());
    }
}

// Copies the default opener of this moment; a later SetDefaultOpener does not reach exporters that
// already exist.
TvxExcelExport::TvxExcelExport(QObject* owner) : QObject(owner), Opener(defaultOpener()) {}

TvxExcelExport::~TvxExcelExport() = default;

// Returns the opener it replaces, so a caller can put it back afterwards. An empty one restores
// the desktop's own way of opening files.
TvxExcelExport::TOpener TvxExcelExport::SetDefaultOpener(TOpener opener)
{
    TOpener previous = defaultOpener();
    defaultOpener() = opener ? std::move(opener) : TOpener(defaultOpen);
    return previous;
}

void TvxExcelExport::ExportDataset()
{
    if (!dataSet_ || !dataSet_->Active())
        throw Exception(QStringLiteral("No hay un conjunto de datos abierto para exportar a Excel."));
    // Resolved before any file is made: an unknown field name throws with the disk untouched.
    const std::vector<const db::TField*> fields = exportedFields(*dataSet_, ExportFields);
    // Cleared before the work starts, so a failed export does not leave the notice of the one
    // before.
    changesNotice_.clear();

    // A file made here for the workbook goes again if the export fails; a caller's file stays as it was.
    FileGuard freshTarget(FileName.isEmpty() ? createFreshTarget() : QString());
    const QString target = FileName.isEmpty() ? freshTarget.Path() : QFileInfo(FileName).absoluteFilePath();
    FileGuard part(createPartFile(target));

    // Declared after the guards and so destroyed before them: on a failure the writer lets go of
    // its files first, and then the guards remove them.
    WorkbookWriter writer(*this, fields, part.Path());
    writer.Write(*dataSet_);
    writer.Close();
    QStringList names;
    for (const db::TField* field : fields)
        names << field->FieldName();
    changesNotice_ = writer.Changes().Notice(QString(), names, kCellTextMax);
    // Done before the rename, so the target never appears with other permissions. For a fresh
    // target this also carries over the owner-only access of the empty file that held its name.
    takePermissions(part.Path(), target);
    replaceFile(part.Path(), target);
    // The part's name is gone after the rename, and the fresh target is now the result, so neither
    // guard may remove anything.
    part.Keep();
    freshTarget.Keep();
    // Recorded before the opener runs: if opening fails, the exception reaches the caller but the
    // workbook stays saved and its path is known.
    exportedFile_ = target;

    if (!Opener || !Opener(target))
        throw Exception(
            QStringLiteral("El libro de Excel quedó guardado en \"%1\", pero no se pudo abrir con "
                           "la hoja de cálculo del escritorio.")
                .arg(QDir::toNativeSeparators(target)));
}

} // namespace suite
