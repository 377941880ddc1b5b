#pragma once
// A stdio stream over a file with a small write-back cache of its pages. pxlib writes a table's
// header field by field and its memos in small pieces, seeking between them; on a plain FILE each of
// those seeks flushes to the kernel. Here they stay in memory, within a fixed number of pages, so
// that large tables still stream in constant memory.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdio>

namespace files
{

class CachedFile
{
public:
    // Opens `fileName` (which must exist) for reading and writing; raises Exception on failure.
    explicit CachedFile(const QString& fileName);
    ~CachedFile();
    CachedFile(const CachedFile&) = delete;
    CachedFile& operator=(const CachedFile&) = delete;

    // The stream to hand to pxlib. Closing it writes the cache out; the object stays alive.
    FILE* Stream() const { return stream_; }
    // Writes every changed page to the file; false (with errno set) when the system refuses.
    bool Flush();

    // The same file without the stream's buffer, for a caller that does its own buffering
    // (pxlib asks for its position before each of its many small writes). Flush the stream
    // before turning to these. Read and Write give the bytes done, 0 when the system refused.
    size_t Read(char* buffer, size_t size);
    size_t Write(const char* buffer, size_t size);
    bool Seek(qint64 offset, int whence);
    qint64 Tell() const { return position_; }

private:
    struct Page {
        qint64 index = -1;
        QByteArray bytes;
        bool dirty = false;
        quint64 lastUse = 0;
    };

    static ssize_t readHook(void* self, char* buffer, size_t size);
    static ssize_t writeHook(void* self, const char* buffer, size_t size);
    static int seekHook(void* self, off64_t* offset, int whence);
    static int closeHook(void* self);

    Page* page(qint64 index);
    bool writeOut(Page& page);

    int fd_ = -1;
    FILE* stream_ = nullptr;
    qint64 position_ = 0;
    qint64 size_ = 0;
    quint64 clock_ = 0;
    QVector<Page> pages_;
    Page* last_ = nullptr; // the page used last: most calls stay on it
};

} // namespace files
