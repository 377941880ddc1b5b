/*
 * Writes and reads Paradox tables with their .MB memo files, sharing the work with pxlib. When
 * writing, pxlib creates the header, encodes most values and stores the memos, while the data
 * blocks are filled and chained here and its streams are redirected to the writer's cached files
 * through a list shared by all writers. The closing order is strict: last block, header, pxlib's
 * own closing, then the flush of the caches. When reading, the header and the chain of blocks are
 * checked before pxlib opens the table; pxlib then fetches each record, and the fields are decoded
 * here or by its functions. All zero bytes mean null throughout, which is why some lowest values
 * cannot be stored.
 */
#include "platform/files/Paradox.h"

#include "platform/files/TableFiles.h"
#include "platform/files/Values.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QFileInfo>
#include <QSet>
#include <QtEndian>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace files
{

namespace
{

constexpr int memoLeader = 64;    // bytes of a memo kept in the table itself
constexpr int mbBlockSize = 4096; // the .MB file grows in blocks of this size
constexpr int blockHead = 6;      // a data block's next and previous block and the size it uses
constexpr int maxBlocks = 65535;  // block numbers are 16-bit
constexpr qint64 msPerDay = 86400000;
const QDate firstDay(1, 1, 1); // Paradox has no dates before year 1

// What a field becomes in the table: pxlib's type, its bytes in the record, the kind the table
// reports, and a size that is only given for alpha fields.
struct StoredColumn {
    int type;
    int length;
    Kind kind;
    int size;
};

// Chooses the column for a field. The constructor adds up the lengths to place the columns, and
// encode() goes by the type, so a type added here needs a branch there.
StoredColumn storedColumn(const FieldDef& field)
{
    switch (field.kind) {
    case Kind::String:
        if (field.size >= 1 && field.size <= 255) return {pxfAlpha, field.size, Kind::String, field.size};
        // A memo takes 64 + 10 = 74 bytes of the record: its leader and the reference to the rest
        // in the .MB file. Texts without a size or longer than 255 go this way.
        return {pxfMemoBLOb, memoLeader + 10, Kind::Memo, 0};
    case Kind::SmallInt:
        return {pxfShort, 2, Kind::SmallInt, 0};
    case Kind::Integer:
        return {pxfLong, 4, Kind::Integer, 0};
    case Kind::LargeInt:
    case Kind::Float:
    case Kind::Number:
        // Every number that is not a 16- or 32-bit integer ends up as a double; encode() notes the
        // values whose digits may not survive that.
        return {pxfNumber, 8, Kind::Float, 0};
    case Kind::Date:
        return {pxfDate, 4, Kind::Date, 0};
    case Kind::Time:
        return {pxfTime, 4, Kind::Time, 0};
    case Kind::DateTime:
        return {pxfTimestamp, 8, Kind::DateTime, 0};
    case Kind::Logical:
        return {pxfLogical, 1, Kind::Logical, 0};
    case Kind::Memo:
        return {pxfMemoBLOb, memoLeader + 10, Kind::Memo, 0};
    case Kind::Blob:
        return {pxfBLOb, memoLeader + 10, Kind::Blob, 0};
    }
    // Reached only by a value that none of the cases names.
    return {pxfAlpha, 1, Kind::String, 1};
}

// The types whose slot ends with the ten-byte reference that readBlob follows. pxfBytes is not one
// of them: its bytes lie wholly in the record.
bool isBlobType(int type)
{
    return type == pxfMemoBLOb || type == pxfBLOb || type == pxfFmtMemoBLOb || type == pxfOLE ||
           type == pxfGraphic;
}

// The record length a type must have; 0 for the types of any length.
int requiredLength(int type)
{
    switch (type) {
    case pxfDate:
    case pxfLong:
    case pxfTime:
    case pxfAutoInc:
        return 4;
    case pxfShort:
        return 2;
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp:
        return 8;
    case pxfLogical:
        return 1;
    case pxfBCD:
        // One byte for the sign and the decimals, then 16 bytes with two digits each.
        return 17;
    default:
        return 0;
    }
}

// Accepts alpha and bytes of any length, the blob types, and whatever has a required length. A
// fixed-length type added to requiredLength is therefore accepted at once and needs its cases in
// kindOfType and decode as well.
bool knownType(int type)
{
    return type == pxfAlpha || type == pxfBytes || isBlobType(type) || requiredLength(type) != 0;
}

Kind kindOfType(int type)
{
    switch (type) {
    case pxfAlpha:
        return Kind::String;
    case pxfDate:
        return Kind::Date;
    case pxfShort:
        return Kind::SmallInt;
    case pxfLong:
    case pxfAutoInc:
        return Kind::Integer;
    case pxfCurrency:
    case pxfNumber:
        return Kind::Float;
    case pxfLogical:
        return Kind::Logical;
    case pxfMemoBLOb:
        return Kind::Memo;
    case pxfTime:
        return Kind::Time;
    case pxfTimestamp:
        return Kind::DateTime;
    case pxfBCD:
        return Kind::Number;
    // Plain bytes, formatted memos, OLE objects and graphics come here and are handed over as raw
    // bytes.
    default:
        return Kind::Blob;
    }
}

// Replaces characters that a Paradox name cannot have, or that have no ANSI code, by underscores:
// "Precio (EUR)" becomes "Precio _EUR_". Blanks inside the name stay, while tabs and other spacing
// do not.
QString cleanName(const QString& name)
{
    QString clean;
    for (const QChar c : name.trimmed()) {
        const bool keep = !QStringLiteral("[]{}()#,").contains(c) && vcl::AnsiCode(c) > 0 &&
                          (c == QLatin1Char(' ') || !c.isSpace());
        clean += keep ? c : QLatin1Char('_');
    }
    // '-' and '>' are each allowed alone, but not together as "->", so the pair is replaced after
    // the single characters have been looked at.
    clean.replace(QLatin1String("->"), QLatin1String("__"));
    return clean.isEmpty() ? QStringLiteral("Campo") : clean;
}

// pxlib calls this for each message, with the `errors_` of the reader or writer as `data`. Only
// the first real error is kept, since it is the closest to the cause; warnings are ignored.
void collectError(pxdoc_t*, int type, const char* message, void* data)
{
    auto* errors = static_cast<PxErrors*>(data);
    if (type != PX_Warning && errors->first.isEmpty()) errors->first = QString::fromUtf8(message);
}

// The ANSI bytes of a text into a zeroed field, up to a NUL as pxlib's PX_put_data_alpha copies
// them; without the copy that ToAnsi makes, which shows on tables of a million rows.
QString systemError()
{
    // Must be called right after the operation that failed, because later calls may change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A long integer: big-endian with the sign bit flipped, all zero bytes for null. Read here because
// pxlib 0.6.8 reads it through an 8-byte long on 64-bit systems and takes some nulls for values.
std::optional<qint32> sortableLong(const char* slot)
{
    // The bytes 80 00 00 01 give 1 and 7F FF FF FF give -1. Zero is tested before the flip, which
    // would turn it into -2147483648.
    const quint32 raw = qFromBigEndian<quint32>(slot);
    if (raw == 0) return std::nullopt;
    return static_cast<qint32>(raw ^ 0x80000000u);
}

// pxlib's own stream functions go through stdio, and pxlib asks for the position before each of
// its many small writes (the header field by field, the table name's padding byte by byte, each
// memo in pieces), each a seek of the stream. The writer's streams go straight to their cached files
// instead.
// A table and its memo file per writer: a short list, looked up on every call, the last one found
// first.
struct DirectFiles {
    // The pointers are not owned: the files belong to the writers, which take their entries out
    // when they are done.
    std::vector<std::pair<const pxstream_t*, CachedFile*>> entries;
    std::pair<const pxstream_t*, CachedFile*> last{nullptr, nullptr};
};

// One list for the whole process, created on first use. pxlib's stream functions get only the
// document and the stream, so the file has to be found from the stream's address.
DirectFiles& directFiles()
{
    static DirectFiles files;
    return files;
}

// Finds the file behind a stream. Consecutive calls mostly concern the same stream, so the last
// match is tried before the list is searched.
CachedFile& directFile(const pxstream_t* stream)
{
    DirectFiles& files = directFiles();
    if (files.last.first == stream) return *files.last.second;
    for (const auto& entry : files.entries)
        if (entry.first == stream) {
            files.last = entry;
            return *entry.second;
        }
    std::abort(); // only the streams writeDirectly changed call here
}

size_t directRead(pxdoc_t*, pxstream_t* stream, size_t size, void* buffer)
{
    return directFile(stream).Read(static_cast<char*>(buffer), size);
}

int directSeek(pxdoc_t*, pxstream_t* stream, long offset, int whence)
{
    // pxlib expects the result of fseek: 0 when it worked, -1 when it did not.
    return directFile(stream).Seek(offset, whence) ? 0 : -1;
}

long directTell(pxdoc_t*, pxstream_t* stream)
{
    return static_cast<long>(directFile(stream).Tell());
}

size_t directWrite(pxdoc_t*, pxstream_t* stream, size_t size, void* buffer)
{
    return directFile(stream).Write(static_cast<const char*>(buffer), size);
}

// From here on pxlib reaches the file without the stream's buffer, which is emptied first.
void writeDirectly(pxstream_t* stream, CachedFile& file)
{
    // What pxlib wrote through stdio while creating the file may still wait in the stream's
    // buffer. Left there, it would reach the file later, over bytes written directly in the
    // meantime.
    std::fflush(file.Stream());
    // A stream of a writer that failed before it could forget its own may have had this address.
    DirectFiles& files = directFiles();
    std::erase_if(files.entries, [stream](const auto& entry) { return entry.first == stream; });
    // The remembered match may be the entry just removed.
    files.last = {nullptr, nullptr};
    files.entries.emplace_back(stream, &file);
    // All four functions change together, since reads, writes and positions must refer to the same
    // file and the stream's own position is no longer kept up.
    stream->read = directRead;
    stream->seek = directSeek;
    stream->tell = directTell;
    stream->write = directWrite;
}

// Takes out the entries of one file. It searches by file because the stream may already have been
// freed by pxlib. A null pointer, as for a table without memos, matches no entry.
void forgetDirect(const CachedFile* file)
{
    DirectFiles& files = directFiles();
    std::erase_if(files.entries, [file](const auto& entry) { return entry.second == file; });
    if (files.last.second == file) files.last = {nullptr, nullptr};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writer

ParadoxWriter::ParadoxWriter(const QString& fileName, const QList<FieldDef>& fields)
    : TableWriter(fileName, {QStringLiteral("MB"), QStringLiteral("PX"), QStringLiteral("VAL"),
                             QStringLiteral("X??"), QStringLiteral("Y??"), QStringLiteral("TV")})
{
    // The limits are checked before pxlib or any file is involved, so a refused table leaves
    // nothing to undo.
    if (fields.isEmpty())
        throw Exception(WriteErrorText(fileName, QStringLiteral("la tabla no tiene columnas")));
    if (fields.size() > 255)
        throw Exception(WriteErrorText(fileName, QStringLiteral("una tabla Paradox admite 255 columnas")));
    QStringList wanted;
    for (const FieldDef& field : fields)
        wanted.append(field.name);
    const QStringList names = UniqueNames(wanted, 25, cleanName);

    // pxlib reports through collectError into `errors_`, where failWriting finds the message.
    doc_ = PX_new3(collectError, nullptr, nullptr, nullptr, &errors_);
    if (!doc_) failWriting(QStringLiteral("pxlib no pudo iniciar la tabla"));
    // The array and the names come from the document's own allocator because pxlib keeps them and
    // frees them with the document.
    auto* pxFields = static_cast<pxfield_t*>(
        doc_->malloc(doc_, sizeof(pxfield_t) * static_cast<size_t>(fields.size()), "field definitions"));
    QList<FieldDef> stored;
    bool hasMemo = false;
    int offset = 0;
    for (int i = 0; i < fields.size(); ++i) {
        const StoredColumn s = storedColumn(fields[i]);
        const QByteArray name = vcl::ToAnsi(names[i]);
        pxFields[i].px_fname = PX_strdup(doc_, name.constData());
        pxFields[i].px_ftype = static_cast<char>(s.type);
        pxFields[i].px_flen = s.length;
        pxFields[i].px_fdc = 0;
        // Offsets start at 0, as a Paradox record has no deletion flag. An alpha of 10, a long and
        // a timestamp lie at 0, 10 and 14, and the record takes 22 bytes.
        columns_.append({s.type, s.length, offset, fields[i].kind});
        offset += s.length;
        hasMemo = hasMemo || isBlobType(s.type);
        stored.append({names[i], s.kind, s.size, 0});
    }
    setFields(stored, fields);
    recordSize_ = offset;

    tableFile_ = std::make_unique<CachedFile>(pending().Add(fileName));
    if (PX_create_fp(doc_, pxFields, static_cast<int>(fields.size()), tableFile_->Stream(),
                     pxfFileTypNonIndexDB) < 0)
        failWriting(QStringLiteral("no se pudo crear la tabla"));
    // Leaves the closing of the stream to pxlib, which does it in PX_close.
    doc_->px_stream->close = px_true;
    // Only possible now, because the stream and its functions exist once PX_create_fp has set them
    // up.
    writeDirectly(doc_->px_stream, *tableFile_);
    // The texts are written as Windows-1252, and the reader decodes by the code page in the
    // header, so the two must agree.
    doc_->px_head->px_doscodepage = 1252;
    const int blockSize = doc_->px_head->px_maxtablesize * 1024;
    // Records are not split between blocks, so one row must fit after the block's 6-byte head.
    if (offset > blockSize - blockHead)
        failWriting(QStringLiteral("la fila de %1 bytes no cabe en un bloque Paradox de %2")
                        .arg(offset)
                        .arg(blockSize - blockHead));
    block_ = QByteArray(blockSize, '\0');
    // In blocks of 2048 bytes, rows of 100 bytes go 20 to a block (2042 / 100), and the 42 bytes
    // left stay unused.
    recordsPerBlock_ = (blockSize - blockHead) / offset;
    // The table gets its name when the header is written with its counts, in finish().
    tableName_ = vcl::ToAnsi(QFileInfo(fileName).fileName()).left(78);
    // Without a memo column there is no .MB file; `memoFile_` stays null and `memoPath_` empty,
    // and finish() tests both.
    if (!hasMemo) return;
    memoPath_ = pending().Add(CompanionFile(fileName, QStringLiteral("MB")));
    memoFile_ = std::make_unique<CachedFile>(memoPath_);
    pxblob_t* blob = PX_new_blob(doc_);
    if (!blob || PX_create_blob_fp(blob, memoFile_->Stream()) < 0)
        failWriting(QStringLiteral("no se pudo crear el archivo de memos"));
    blob->mb_stream->close = px_true;
    // As with the table, the redirection has to follow the creation, which sets up the stream.
    writeDirectly(blob->mb_stream, *memoFile_);
}

// The document is still there only when finish() did not get as far as deleting it. It goes before
// the entries are forgotten, so that any stream call pxlib makes while deleting still finds its
// file and does not end in the abort of directFile.
ParadoxWriter::~ParadoxWriter()
{
    if (doc_) PX_delete(doc_);
    forgetDirect(tableFile_.get());
    forgetDirect(memoFile_.get());
}

// Throws with the given text and adds in brackets the first error pxlib reported, if there is one.
// It is meant for failures of pxlib and of the format; file errors outside pxlib go through
// systemError.
void ParadoxWriter::failWriting(const QString& what)
{
    const QString detail =
        errors_.first.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, errors_.first);
    throw Exception(WriteErrorText(FileName(), detail));
}

// Each record goes straight into the block being filled, whose free slots are all zeros, the null
// of every field. A value that fails leaves the writer spent, so a half-filled slot is never kept.
void ParadoxWriter::writeRow(const Cells& row)
{
    char* record = nextSlot();
    for (int i = 0; i < columns_.size(); ++i)
        encode(i, row[static_cast<size_t>(i)], record + columns_[i].offset);
    // The slot counts as used only after all its columns are encoded; until then nextSlot would
    // hand out the same one again.
    ++blockRecords_;
    ++records_;
}

// Returns the place for the next record. A full block is written only when another row arrives,
// because its head must name a following block that will really exist.
char* ParadoxWriter::nextSlot()
{
    if (blockRecords_ == recordsPerBlock_) {
        // The block in memory has the number `blocksWritten_` + 1 and the one after it + 2. With
        // 65534 blocks written, the one in memory is number 65535, the last that 16 bits can name.
        if (blocksWritten_ + 2 > maxBlocks)
            failWriting(QStringLiteral("una tabla Paradox admite %1 bloques (%2 filas de este tamaño)")
                            .arg(maxBlocks)
                            .arg(qint64(maxBlocks) * recordsPerBlock_));
        writeBlock(blocksWritten_ + 2);
        // Back to zeros, or the old rows would show through nulls and short texts, which do not
        // write their whole slot.
        block_.fill('\0');
        blockRecords_ = 0;
    }
    return block_.data() + blockHead + blockRecords_ * recordSize_;
}

// The blocks go one after the other, each the next of the one before, as pxlib lays them out.
void ParadoxWriter::writeBlock(int next)
{
    // Blocks are numbered from 1. The number before this one goes in as the previous block, 0 for
    // the first, and a `next` of 0 ends the chain.
    const int number = blocksWritten_ + 1;
    char* head = block_.data();
    qToLittleEndian<quint16>(static_cast<quint16>(next), head);
    qToLittleEndian<quint16>(static_cast<quint16>(number - 1), head + 2);
    // The head holds the start of the last record, not the bytes in use: 20 records of 100 bytes
    // give 1900, a single one gives 0. checkBlocks adds one record to get the size back.
    qToLittleEndian<qint16>(static_cast<qint16>((blockRecords_ - 1) * recordSize_), head + 4);
    // Block 1 follows the header directly. The position is always set, because pxlib shares this
    // file and may have moved it.
    const qint64 at = doc_->px_head->px_headersize + static_cast<qint64>(number - 1) * block_.size();
    const auto size = static_cast<size_t>(block_.size());
    if (!tableFile_->Seek(at, SEEK_SET) || tableFile_->Write(block_.constData(), size) != size)
        throw Exception(WriteErrorText(FileName(), systemError()));
    blocksWritten_ = number;
}

void ParadoxWriter::writeHeader()
{
    // Needs the last block already written, since the counts come from `blocksWritten_` and
    // `records_`. A table without rows has 0 as first and last block, which the reader takes as an
    // empty chain.
    pxhead_t* head = doc_->px_head;
    head->px_numrecords = records_;
    head->px_fileblocks = static_cast<unsigned>(blocksWritten_);
    head->px_firstblock = blocksWritten_ > 0 ? 1 : 0;
    head->px_lastblock = static_cast<unsigned>(blocksWritten_);
    // Naming the table writes the whole header again, now with the counts.
    if (PX_set_tablename(doc_, tableName_.constData()) < 0)
        failWriting(QStringLiteral("no se pudo escribir la cabecera"));
}

// The text as ANSI bytes in `scratch_`; its characters.
size_t ParadoxWriter::ansiText(int column, std::string_view text)
{
    // The buffer gets the size of the UTF-8 text, which the ANSI form does not exceed, and is not
    // cut afterwards: only as many bytes as the returned count are valid.
    scratch_.resize(static_cast<qsizetype>(text.size()));
    const AnsiWritten written = Utf8ToAnsi(text, scratch_.data());
    if (written.replaced) noteChange(column, Change::replacedCharacters);
    return written.characters;
}

// Writes one value into its slot, which must come in zeroed. Each type parses the cell's text
// first and throws when it does not suit; lost characters and digits are only noted. Memos also
// write to the .MB file through pxlib.
void ParadoxWriter::encode(int column, const Cell& value, char* slot)
{
    if (value.null) return; // all zero bytes: the null of every Paradox type
    const Column& c = columns_[column];
    auto invalid = [&](const QString& what) { throw Exception(valueError(column, what)); };
    const auto shown = [&] {
        return QString::fromUtf8(value.text.data(), static_cast<qsizetype>(value.text.size()));
    };
    switch (c.type) {
    case pxfAlpha: {
        // The length is compared in ANSI characters, since one character may take several bytes in
        // UTF-8.
        const size_t characters = ansiText(column, value.text);
        if (characters > static_cast<size_t>(c.length))
            invalid(QStringLiteral("Un texto de %1 caracteres no cabe (A%2)").arg(characters).arg(c.length));
        // A NUL ends an alpha field.
        const size_t kept =
            std::find(scratch_.constData(), scratch_.constData() + characters, '\0') - scratch_.constData();
        std::memcpy(slot, scratch_.constData(), kept);
        return;
    }
    case pxfShort: {
        const std::optional<qint64> n = CellInteger(value.text);
        // -32768 is refused because flipping its sign bit gives two zero bytes, the null. For the
        // same reason the long below starts at -2147483647.
        if (!n || *n < -32767 || *n > 32767)
            invalid(QStringLiteral("El valor %1 no cabe en un entero corto").arg(shown()));
        PX_put_data_short(doc_, slot, 2, static_cast<short>(*n));
        return;
    }
    case pxfLong: {
        const std::optional<qint64> n = CellInteger(value.text);
        if (!n || *n < -2147483647 || *n > 2147483647)
            invalid(QStringLiteral("El valor %1 no cabe en un entero largo").arg(shown()));
        PX_put_data_long(doc_, slot, 4, static_cast<int>(*n));
        return;
    }
    case pxfNumber: {
        // The format holds a double: the nearest one, and a note when digits may be gone.
        const std::optional<double> n = CellDouble(value.text);
        if (!n) invalid(QStringLiteral("El valor %1 no es un número").arg(shown()));
        // A number such as 1234567890123456, with 16 digits, gets a note even if its nearest
        // double happens to be exact.
        if (SignificantDigits(value.text) > kDoubleDigits) noteChange(column, Change::nearestDouble);
        PX_put_data_double(doc_, slot, 8, *n);
        return;
    }
    case pxfDate: {
        const std::optional<Ymd> date = CellDate(value.text);
        if (!date || DateOf(*date) < firstDay) invalid(QStringLiteral("Fecha no válida"));
        // A date is kept as a day number in a long.
        PX_put_data_long(doc_, slot, 4, static_cast<int>(ParadoxDay(DateOf(*date))));
        return;
    }
    case pxfTime: {
        const std::optional<Hms> time = CellTime(value.text);
        if (!time) invalid(QStringLiteral("Hora no válida"));
        // A time is kept as milliseconds since midnight: one o'clock is 3600000.
        PX_put_data_long(doc_, slot, 4, MillisecondsOf(*time));
        return;
    }
    case pxfTimestamp: {
        const std::optional<Stamp> stamp = CellStamp(value.text);
        if (!stamp || DateOf(stamp->date) < firstDay) invalid(QStringLiteral("Fecha y hora no válidas"));
        // Days and time become one count of milliseconds, added up as integers. Around day 700000
        // that is some 6 * 10^13, far below 2^53, so the double holds it exactly.
        const double ms =
            static_cast<double>(ParadoxDay(DateOf(stamp->date)) * msPerDay + MillisecondsOf(stamp->time));
        PX_put_data_double(doc_, slot, 8, ms);
        return;
    }
    case pxfLogical: {
        const std::optional<bool> flag = CellFlag(value.text);
        if (!flag) invalid(QStringLiteral("Valor lógico no válido"));
        PX_put_data_byte(doc_, slot, 1, *flag ? 1 : 0);
        return;
    }
    default: { // memo and blob
        // The slot stays zero with a length of 0, so an empty memo is read back as null.
        if (value.text.empty()) return;
        if (c.type == pxfMemoBLOb) {
            // ansiText leaves the buffer at the size of the UTF-8 text, so it is cut to the
            // converted length before pxlib takes its size.
            scratch_.truncate(static_cast<qsizetype>(ansiText(column, value.text)));
        } else {
            scratch_ = QByteArray(value.text.data(), static_cast<qsizetype>(value.text.size()));
        }
        // pxlib fills the slot with the leader and the reference; `c.length` tells it where the
        // leader ends and the last ten bytes begin.
        if (PX_put_data_blob(doc_, slot, c.length, scratch_.data(), static_cast<int>(scratch_.size())) < 0)
            failWriting(QStringLiteral("no se pudo escribir un memo"));
        return;
    }
    }
}

// Pushes out what the cache still holds. This is where a full disk shows, after pxlib has closed
// its streams without a check.
void ParadoxWriter::flush(CachedFile& file)
{
    if (!file.Flush()) throw Exception(WriteErrorText(FileName(), systemError()));
}

void ParadoxWriter::finish()
{
    // The block in memory, even a full one, has not been written yet, because nextSlot waits for
    // another row. It becomes the end of the chain.
    if (blockRecords_ > 0) writeBlock(0);
    writeHeader();
    // PX_close closes the streams without looking at the result: what could not reach the disk is
    // still in the caches, and fails here.
    PX_close(doc_);
    // The pointer is cleared so that the destructor does not delete the document a second time.
    PX_delete(doc_);
    doc_ = nullptr;
    // Forgotten only now: while closing, pxlib may still use the streams, and each call must find
    // its file.
    forgetDirect(tableFile_.get());
    forgetDirect(memoFile_.get());
    flush(*tableFile_);
    if (memoFile_) flush(*memoFile_);
    if (memoPath_.isEmpty()) return;
    // pxlib leaves the last memo block short; readers expect whole blocks.
    QFile memo(memoPath_);
    // Rounds up to whole blocks: 5000 bytes become two blocks, 8192 bytes. It must come after the
    // flush, or the size read here would miss what was still in the cache.
    const qint64 blocks = (memo.size() + mbBlockSize - 1) / mbBlockSize;
    if (!memo.resize(blocks * mbBlockSize)) throw Exception(WriteErrorText(FileName(), memo.errorString()));
}

// ---------------------------------------------------------------------------------------------
// Reader

ParadoxReader::ParadoxReader(const QString& fileName) : TableReader(fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) fail(file.errorString());
    const qint64 fileSize = file.size();
    // The header's length is a 16-bit number, so 0x10000 bytes are enough for any header.
    checkHeader(file.read(std::min<qint64>(fileSize, 0x10000)), fileSize);
    file.close();
    checkBlocks(fileSize);

    // pxlib opens the table only after the checks above, so it works on a header and a chain
    // already known to agree.
    doc_ = PX_new3(collectError, nullptr, nullptr, nullptr, &errors_);
    if (!doc_ || PX_open_file(doc_, QFile::encodeName(fileName).constData()) < 0)
        fail(errors_.first.isEmpty() ? QStringLiteral("pxlib no pudo abrir la tabla") : errors_.first);
    QList<FieldDef> fields;
    int offset = 0;
    for (int i = 0; i < PX_get_num_fields(doc_); ++i) {
        const pxfield_t* f = PX_get_field(doc_, i);
        const int type = static_cast<unsigned char>(f->px_ftype);
        columns_.append({type, offset, f->px_flen, f->px_fdc});
        offset += f->px_flen;
        const QString name = DecodeCodePage(QByteArray(f->px_fname), codePage_);
        // A BCD field always holds 32 digits and reports its decimals; an alpha field reports its
        // length; the other types have no size.
        const int size = type == pxfAlpha ? f->px_flen : (type == pxfBCD ? 32 : 0);
        fields.append({name, kindOfType(type), size, type == pxfBCD ? f->px_fdc : 0});
    }
    setFields(fields);
    // One buffer for all records. checkHeader has made sure that the field lengths add up to this
    // size, so each slot lies inside it.
    record_ = QByteArray(recordSize_, '\0');
}

ParadoxReader::~ParadoxReader()
{
    if (doc_) PX_delete(doc_);
}

// Reads the fields of the header by their offsets and refuses whatever does not agree, filling the
// sizes and counts that checkBlocks and Next() use. The order matters, since later tests rely on
// values tested earlier.
void ParadoxReader::checkHeader(const QByteArray& head, qint64 fileSize)
{
    if (head.size() < 0x58) fail(QStringLiteral("la cabecera Paradox está incompleta"));
    const char* h = head.constData();
    const int version = static_cast<unsigned char>(h[0x39]);
    const int fileType = static_cast<unsigned char>(h[4]);
    const int maxTableSize = static_cast<unsigned char>(h[5]);
    if (version < 3 || version > 12 || (fileType != pxfFileTypIndexDB && fileType != pxfFileTypNonIndexDB))
        fail(QStringLiteral("no es una tabla Paradox"));
    recordSize_ = qFromLittleEndian<quint16>(h);
    headerSize_ = qFromLittleEndian<quint16>(h + 2);
    recordCount_ = qFromLittleEndian<qint32>(h + 6);
    fileBlocks_ = qFromLittleEndian<quint16>(h + 12);
    firstBlock_ = qFromLittleEndian<quint16>(h + 14);
    const int fieldCount = qFromLittleEndian<qint16>(h + 0x21);
    blockSize_ = maxTableSize * 1024;
    // Each field has a pair of bytes, type and size, which starts at 0x78 from version 5 on and at
    // 0x58 before.
    const int fieldInfo = version >= 5 ? 0x78 : 0x58;
    if (maxTableSize < 1 || maxTableSize > 32 || recordSize_ < 1 || recordSize_ > blockSize_ - 6)
        fail(QStringLiteral("el tamaño de registro o de bloque no es válido"));
    // This also covers the reads at 0x5C and 0x6A further down: from version 5 on, the header now
    // has at least 0x78 + 2 bytes.
    if (fieldCount < 1 || fieldCount > 255 || headerSize_ < fieldInfo + 2 * fieldCount ||
        headerSize_ > head.size())
        fail(QStringLiteral("la cabecera Paradox está incompleta"));
    if (recordCount_ < 0) fail(QStringLiteral("el número de registros no es válido"));
    // The value at 0x25 is zero in an open table. When it is 0xFF00FF00, the one that counts is at
    // 0x5C and exists only from version 5 on; in older versions that mark alone does not make the
    // table encrypted.
    const quint32 encryption = qFromLittleEndian<quint32>(h + 0x25);
    const bool encrypted = encryption == 0xFF00FF00u
                               ? version >= 5 && qFromLittleEndian<quint32>(h + 0x5C) != 0
                               : encryption != 0;
    if (encrypted) fail(QStringLiteral("la tabla está protegida con contraseña"));
    if (version >= 5) codePage_ = qFromLittleEndian<quint16>(h + 0x6A);
    int sum = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const int type = static_cast<unsigned char>(h[fieldInfo + 2 * i]);
        const int size = static_cast<unsigned char>(h[fieldInfo + 2 * i + 1]);
        // The size byte of a BCD field is not its length, which is always 17 bytes.
        const int length = type == pxfBCD ? 17 : size;
        const int required = requiredLength(type);
        if (!knownType(type) || length == 0 || (required != 0 && length != required) ||
            (isBlobType(type) && length < 10))
            fail(QStringLiteral("el campo %1 es de un tipo no admitido (0x%2)")
                     .arg(i + 1)
                     .arg(type, 2, 16, QLatin1Char('0')));
        sum += length;
    }
    // Guarantees that the offsets the constructor adds up stay inside the record.
    if (sum != recordSize_) fail(QStringLiteral("los campos no suman el tamaño del registro"));
    if (headerSize_ + static_cast<qint64>(fileBlocks_) * blockSize_ > fileSize)
        fail(QStringLiteral("la tabla está incompleta: declara %1 bloques").arg(fileBlocks_));
}

// pxlib follows the chain of data blocks as the header and the blocks say; it is walked here
// first so that a damaged chain gives an error instead of rows read from the wrong place.
void ParadoxReader::checkBlocks(qint64 fileSize)
{
    QFile file(FileName());
    if (!file.open(QIODevice::ReadOnly)) fail(file.errorString());
    // A block met twice means that the chain runs in a circle; without this set the walk would not
    // end.
    QSet<int> seen;
    qint64 records = 0;
    // Starts at the block the header names and follows each block's next number until 0. An empty
    // table has 0 here and skips the loop.
    for (int block = firstBlock_; block != 0;) {
        if (block < 1 || block > fileBlocks_ || seen.contains(block))
            fail(QStringLiteral("la cadena de bloques está dañada (bloque %1)").arg(block));
        seen.insert(block);
        const qint64 at = headerSize_ + static_cast<qint64>(block - 1) * blockSize_;
        if (at + blockSize_ > fileSize || !file.seek(at))
            fail(QStringLiteral("el bloque %1 está fuera del archivo").arg(block));
        const QByteArray head = file.read(6);
        if (head.size() < 6) fail(QStringLiteral("el bloque %1 está incompleto").arg(block));
        const int next = qFromLittleEndian<quint16>(head.constData());
        // The head holds the start of the last record, so one record is added: 1900 + 100 = 2000
        // bytes, 20 records. An empty block stores minus one record size, comes to 0 and is valid.
        const int used = qFromLittleEndian<qint16>(head.constData() + 4) + recordSize_;
        if (used < 0 || used % recordSize_ != 0 || used > blockSize_ - 6)
            fail(QStringLiteral("el bloque %1 declara un tamaño no válido").arg(block));
        records += used / recordSize_;
        block = next;
    }
    // Next() counts up to the header's number, so the blocks must hold exactly as many records.
    if (records != recordCount_)
        fail(QStringLiteral("la cabecera declara %1 registros y los bloques guardan %2")
                 .arg(recordCount_)
                 .arg(records));
}

// Fetches the records by their index from 0 and returns false once all are read. The whole record
// is read into `record_`, which the next call overwrites, so decode() must copy what it returns.
bool ParadoxReader::Next(Row& row)
{
    if (recordsRead_ >= recordCount_) return false;
    if (!PX_get_record(doc_, recordsRead_, record_.data()))
        fail(QStringLiteral("no se pudo leer el registro %1 (%2)").arg(recordsRead_ + 1).arg(errors_.first));
    // Counted before decoding, so that the messages from readBlob give the record's number from 1.
    ++recordsRead_;
    row.clear();
    row.reserve(columns_.size());
    for (int i = 0; i < columns_.size(); ++i)
        row.append(decode(i, record_.data()));
    return true;
}

// Turns one slot into a value, or into an invalid QVariant for null. pxlib's getters return more
// than 0 only when there is a value; the longs, BCD and blobs are decoded here.
QVariant ParadoxReader::decode(int column, char* record)
{
    const Column& c = columns_[column];
    char* slot = record + c.offset;
    switch (c.type) {
    case pxfAlpha: {
        char* text = nullptr;
        if (PX_get_data_alpha(doc_, slot, c.length, &text) <= 0 || !text) return QVariant();
        const QString value = DecodeCodePage(QByteArray(text), codePage_);
        // pxlib allocated this copy, so it goes back through pxlib's own free once it has been
        // converted.
        doc_->free(doc_, text);
        return value;
    }
    case pxfShort: {
        short n = 0;
        return PX_get_data_short(doc_, slot, 2, &n) > 0 ? QVariant(static_cast<int>(n)) : QVariant();
    }
    case pxfLong:
    case pxfAutoInc: {
        const std::optional<qint32> n = sortableLong(slot);
        return n ? QVariant(static_cast<int>(*n)) : QVariant();
    }
    case pxfDate: {
        const std::optional<qint32> n = sortableLong(slot);
        return n ? QVariant(FromParadoxDay(*n)) : QVariant();
    }
    case pxfTime: {
        const std::optional<qint32> n = sortableLong(slot);
        if (!n) return QVariant();
        // The remainder keeps the time within one day: 86400000 becomes midnight.
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(*n % msPerDay));
    }
    case pxfCurrency:
    case pxfNumber: {
        double d = 0;
        return PX_get_data_double(doc_, slot, 8, &d) > 0 ? QVariant(d) : QVariant();
    }
    case pxfTimestamp: {
        double ms = 0;
        if (PX_get_data_double(doc_, slot, 8, &ms) <= 0) return QVariant();
        // Rounded to whole milliseconds first, so that a fraction just below a full day does not
        // fall on the day before.
        const qint64 whole = static_cast<qint64>(std::llround(ms));
        const qint64 day = whole / msPerDay;
        return QDateTime(FromParadoxDay(day),
                         QTime::fromMSecsSinceStartOfDay(static_cast<int>(whole % msPerDay)));
    }
    case pxfLogical: {
        char flag = 0;
        return PX_get_data_byte(doc_, slot, 1, &flag) > 0 ? QVariant(flag != 0) : QVariant();
    }
    case pxfBCD:
        return decodeBcd(slot, c.decimals);
    case pxfBytes:
        if (slot[0] == 0) return QVariant();
        return QByteArray(slot, c.length);
    default: {
        const QByteArray data = readBlob(column, slot);
        // A null array means no memo; readBlob returns one only when the stored length is 0.
        if (data.isNull()) return QVariant();
        if (c.type == pxfMemoBLOb) return DecodeCodePage(data, codePage_);
        return data;
    }
    }
}

// 32 packed decimal digits after a byte with the sign and the number of decimals; the digits of a
// negative number are complemented.
QVariant ParadoxReader::decodeBcd(const char* slot, int decimals) const
{
    const auto* b = reinterpret_cast<const unsigned char*>(slot);
    if (b[0] == 0) return QVariant();
    // The top bit is set for positive numbers, the reverse of the usual sign.
    const bool negative = (b[0] & 0x80) == 0;
    QString digits;
    // `i` counts half bytes from the start of the slot: 2 is the high half of byte 1, 33 the low
    // half of byte 16.
    for (int i = 2; i < 34; ++i) {
        int nibble = i % 2 ? b[i / 2] & 0x0F : b[i / 2] >> 4;
        // A 5 in a negative number is stored as 10, and 10 ^ 15 gives 5 again.
        if (negative) nibble ^= 0x0F;
        digits += QChar(u'0' + std::min(nibble, 9));
    }
    // With 2 decimals, 30 digits stand before the point: ...000125 becomes 1.25. The result is a
    // double, so it keeps about 15 of the 32 digits.
    const int integerDigits = static_cast<int>(digits.size()) - decimals;
    const QString text = digits.left(integerDigits) + QLatin1Char('.') + digits.mid(integerDigits);
    const double value = text.toDouble();
    return negative ? -value : value;
}

// Called by readBlob at the first memo longer than its leader, so a table whose memos all fit in
// the record can be read without its .MB file.
void ParadoxReader::openMemo()
{
    const QString name = CompanionFile(FileName(), QStringLiteral("MB"));
    if (!QFileInfo(name).isFile())
        fail(QStringLiteral("falta su archivo de memos %1").arg(QFileInfo(name).fileName()));
    memo_.setFileName(name);
    if (!memo_.open(QIODevice::ReadOnly)) fail(memo_.errorString());
    memoSize_ = memo_.size();
}

// The ten bytes after a memo's leader: block offset with the index in its low byte, the length,
// the modification number. A memo no longer than the leader lives in the record alone.
QByteArray ParadoxReader::readBlob(int column, const char* slot)
{
    const Column& c = columns_[column];
    const int leader = c.length - 10;
    const quint32 pointer = qFromLittleEndian<quint32>(slot + leader);
    const quint32 size = qFromLittleEndian<quint32>(slot + leader + 4);
    if (size == 0) return QByteArray();
    // With a slot of 74 bytes the leader is 64, so a memo of 40 bytes is taken from the record and
    // the .MB file is not touched.
    if (size <= static_cast<quint32>(leader)) return QByteArray(slot, size);
    if (!memo_.isOpen()) openMemo();
    // Ends the reading through fail(), so the code below can go on as if each test had passed.
    auto outOfRange = [&] {
        fail(QStringLiteral("el memo del campo %1 en el registro %2 está fuera de su archivo de memos")
                 .arg(Fields()[column].name)
                 .arg(recordsRead_));
    };
    // A pointer of 0x00012305 means offset 0x12300 and entry 5 of the block found there.
    const qint64 offset = pointer & 0xFFFFFF00u;
    const int index = static_cast<int>(pointer & 0xFF);
    const qint64 mbSize = memoSize_;
    // The first 4096 bytes are the file's own header and hold no memo. The 12 bytes are the most
    // that a block's head needs below.
    if (offset < mbBlockSize || offset + 12 > mbSize || !memo_.seek(offset)) outOfRange();
    const QByteArray head = memo_.read(12);
    const int blockType = static_cast<unsigned char>(head[0]);
    qint64 dataAt = 0;
    quint32 dataSize = size;
    // A block that holds a single memo: the index is always 0xFF, the length at byte 3 must repeat
    // the record's, and the data start at byte 9. A graphic has 8 more bytes in front, counted in
    // its length but not returned.
    if (blockType == 2) {
        const int extra = c.type == pxfGraphic ? 8 : 0;
        if (index != 0xFF || qFromLittleEndian<quint32>(head.constData() + 3) != size ||
            size < static_cast<quint32>(extra))
            outOfRange();
        dataAt = offset + 9 + extra;
        dataSize = size - extra;
    } else if (blockType == 3) {
        // A block shared by small memos: up to 64 entries of 5 bytes from byte 12 on, so entry 5
        // lies at byte 37 of the block.
        if (index > 63 || !memo_.seek(offset + 12 + index * 5)) outOfRange();
        const QByteArray entry = memo_.read(5);
        if (entry.size() < 5) outOfRange();
        const int start = static_cast<unsigned char>(entry[0]) * 16;
        const int paragraphs = static_cast<unsigned char>(entry[1]);
        const int lastBytes = static_cast<unsigned char>(entry[4]);
        // The entry counts in units of 16 bytes, with the bytes used in the last one: 5 units with
        // 10 in the last are 4 * 16 + 10 = 74 bytes. That must match the length in the record, and
        // the memo must end inside its 4096-byte block.
        if (paragraphs < 1 || static_cast<quint32>((paragraphs - 1) * 16 + lastBytes) != size ||
            start + size > mbBlockSize)
            outOfRange();
        dataAt = offset + start;
    } else {
        outOfRange();
    }
    // The earlier tests cover the head and the entry; this one covers the data, which for a single
    // memo may run over many blocks.
    if (dataAt + dataSize > mbSize || !memo_.seek(dataAt)) outOfRange();
    const QByteArray data = memo_.read(dataSize);
    if (data.size() != static_cast<qsizetype>(dataSize)) outOfRange();
    return data;
}

} // namespace files
