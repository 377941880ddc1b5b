#pragma once
// Finished pages kept in a temporary file of the program's own, so that a report of any length
// previews in bounded memory: each page a compact display list, read back when it is shown, printed
// or saved. A picture that many pages share is written once. The file goes with the object; where
// the system allows it, it never has a name, so that nothing is left behind even by a crash.

#include "platform/report/PagePicture.h"

#include <QFile>
#include <QHash>
#include <QTemporaryFile>

#include <memory>
#include <vector>

namespace qr
{

class PageFile
{
public:
    explicit PageFile(std::shared_ptr<FontTable> fonts);
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    // Writes a page after the ones written before; pageNumber is the report's, for the message.
    // Raises EQRError when the file cannot be made or written (a full disk); the pages written
    // before stay readable.
    void Append(const PagePicture& page, int pageNumber);
    int Count() const { return static_cast<int>(records_.size()); }
    // The page of 0-based index, as it was appended. Raises EQRError when it cannot be read.
    std::shared_ptr<PagePicture> Read(int index) const;

private:
    struct Record {
        qint64 offset;
        qint64 size;
    };
    void open();
    qint64 write(const QByteArray& bytes, int pageNumber);
    QByteArray read(const Record& record) const;
    qint64 imageRecord(const QImage& image, int pageNumber);
    QImage image(qint64 offset) const;

    std::shared_ptr<FontTable> fonts_;
    mutable QTemporaryFile file_;
    qint64 end_ = 0;
    std::vector<Record> records_;
    // Where each picture was written, by the QImage's cache key: a report's logo on every page is
    // written once.
    QHash<qint64, qint64> images_;
};

} // namespace qr
