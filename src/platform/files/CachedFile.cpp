/*
 * Serves reads, writes and seeks from 4096-byte pages held in memory, both through a stdio stream
 * and by direct calls. The two ways share one position and one file size, and both reach page(),
 * which finds or loads a page and gives up the least recently used one for it. Changed pages reach
 * the file when they are given up, in Flush, or when the stream closes.
 */
#include "platform/files/CachedFile.h"

#include "platform/files/PendingFiles.h"
#include "platform/vcl/Exception.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files
{

namespace
{

constexpr qint64 pageSize = 4096;
constexpr int pageCount = 64; // 256 KiB: the header and the blocks being filled

} // namespace

CachedFile::CachedFile(const QString& fileName) : pages_(pageCount)
{
    fd_ = ::open(QFile::encodeName(fileName).constData(), O_RDWR);
    if (fd_ < 0) throw Exception(WriteErrorText(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info {
    };
    if (::fstat(fd_, &info) == 0) size_ = info.st_size;
    const cookie_io_functions_t hooks = {readHook, writeHook, seekHook, closeHook};
    // The "w+" mode truncates nothing here, because the descriptor is already open and the stream
    // works only through the hooks. The stream keeps `this`, so it must not outlive the object.
    stream_ = fopencookie(this, "w+", hooks);
    if (!stream_) {
        ::close(fd_);
        throw Exception(WriteErrorText(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    }
}

CachedFile::~CachedFile()
{
    // fclose sends the stream's buffer through writeHook and then runs closeHook, which flushes
    // the pages, so the descriptor has to be still open.
    if (stream_) std::fclose(stream_);
    if (fd_ >= 0) ::close(fd_);
}

bool CachedFile::Flush()
{
    bool ok = true;
    // writeOut stands before `&& ok` so that one refused page does not keep the later ones from
    // being tried.
    for (Page& p : pages_)
        if (p.dirty) ok = writeOut(p) && ok;
    return ok;
}

bool CachedFile::writeOut(Page& p)
{
    const qint64 start = p.index * pageSize;
    // The last page is written only up to the file's end: with size_ at 5000, page 1 starts at
    // 4096 and gives 904 bytes, without its zero padding.
    const qint64 length = std::min(pageSize, size_ - start);
    if (length > 0 && ::pwrite(fd_, p.bytes.constData(), static_cast<size_t>(length), start) != length) {
        if (errno == 0) errno = ENOSPC;
        return false;
    }
    p.dirty = false;
    return true;
}

// The cached page, loaded from the file (zeros past its end); null when a changed page could not be
// written out to make room.
CachedFile::Page* CachedFile::page(qint64 index)
{
    ++clock_;
    if (last_ && last_->index == index) {
        last_->lastUse = clock_;
        return last_;
    }
    Page* victim = &pages_[0];
    for (Page& p : pages_) {
        if (p.index == index) {
            p.lastUse = clock_;
            return last_ = &p;
        }
        // Pages not used yet have lastUse 0, so they are taken before a loaded page is given up.
        if (p.lastUse < victim->lastUse) victim = &p;
    }
    // When the write is refused the victim keeps its index, bytes and dirty mark, so its changes
    // are not lost.
    if (victim->dirty && !writeOut(*victim)) return nullptr;
    // last_ may be the victim itself; cleared here, it cannot name a page whose load then fails.
    last_ = nullptr;
    victim->index = index;
    victim->bytes = QByteArray(pageSize, '\0');
    victim->lastUse = clock_;
    const qint64 start = index * pageSize;
    if (start < size_) {
        const ssize_t got = ::pread(fd_, victim->bytes.data(), static_cast<size_t>(pageSize), start);
        if (got < 0) {
            victim->index = -1;
            return nullptr;
        }
    }
    return last_ = victim;
}

size_t CachedFile::Read(char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size && position_ < size_) {
        Page* p = page(position_ / pageSize);
        if (!p) return 0;
        const qint64 at = position_ % pageSize;
        const size_t n = static_cast<size_t>(
            std::min({pageSize - at, size_ - position_, static_cast<qint64>(size - done)}));
        std::memcpy(buffer + done, p->bytes.constData() + at, n);
        done += n;
        position_ += static_cast<qint64>(n);
    }
    return done;
}

size_t CachedFile::Write(const char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        Page* p = page(position_ / pageSize);
        if (!p) return 0;
        const qint64 at = position_ % pageSize;
        const size_t n = static_cast<size_t>(std::min(pageSize - at, static_cast<qint64>(size - done)));
        std::memcpy(p->bytes.data() + at, buffer + done, n);
        p->dirty = true;
        done += n;
        position_ += static_cast<qint64>(n);
        // size_ has to grow before the next page() call, since writeOut cuts a page at size_.
        size_ = std::max(size_, position_);
    }
    return done;
}

bool CachedFile::Seek(qint64 offset, int whence)
{
    const qint64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : size_;
    // A target before the start is refused and the position stays; one past the end is allowed,
    // and size_ grows only with a later Write.
    if (base + offset < 0) {
        errno = EINVAL;
        return false;
    }
    position_ = base + offset;
    return true;
}

ssize_t CachedFile::readHook(void* self, char* buffer, size_t size)
{
    auto* f = static_cast<CachedFile*>(self);
    const size_t done = f->Read(buffer, size);
    // Stdio takes 0 as the end of the file, so nothing read while bytes remain before size_ is
    // reported as -1.
    return done == 0 && size > 0 && f->position_ < f->size_ ? -1 : static_cast<ssize_t>(done);
}

ssize_t CachedFile::writeHook(void* self, const char* buffer, size_t size)
{
    const size_t done = static_cast<CachedFile*>(self)->Write(buffer, size);
    return done == 0 && size > 0 ? -1 : static_cast<ssize_t>(done);
}

int CachedFile::seekHook(void* self, off64_t* offset, int whence)
{
    auto* f = static_cast<CachedFile*>(self);
    if (!f->Seek(*offset, whence)) return -1;
    *offset = f->position_;
    return 0;
}

int CachedFile::closeHook(void* self)
{
    auto* f = static_cast<CachedFile*>(self);
    f->stream_ = nullptr;
    return f->Flush() ? 0 : -1;
}

} // namespace files
