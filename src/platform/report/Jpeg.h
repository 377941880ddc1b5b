#pragma once
// JPEG pictures through libjpeg (the release 6 interface): encoding bitmaps at a quality of 1 to 100,
// baseline or progressive, and decoding JPEG files and streams.

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

class TJPEGImage
{
public:
    // The encoder's own default quality.
    static constexpr int DefaultQuality = 90;

    int CompressionQuality() const { return quality_; }
    // Values outside 1..100 are brought into it.
    void SetCompressionQuality(int quality);
    bool ProgressiveEncoding() const { return progressive_; }
    void SetProgressiveEncoding(bool progressive) { progressive_ = progressive; }
    bool Grayscale() const { return grayscale_; }
    void SetGrayscale(bool grayscale) { grayscale_ = grayscale; }

    // Takes a bitmap to encode (any format; transparency is flattened onto white).
    void Assign(const QImage& image);
    const QImage& Bitmap() const { return image_; }
    bool Empty() const { return image_.isNull(); }

    // Encodes with the current settings. Raises Exception when there is nothing to encode or the
    // encoder fails; a device write error raises too.
    QByteArray Encode() const;
    void SaveToStream(QIODevice& device) const;

    // Decodes JPEG data; raises Exception for data that is not a JPEG picture.
    void LoadFromData(const QByteArray& data);
    void LoadFromFile(const QString& fileName);

private:
    QImage image_;
    int quality_ = DefaultQuality;
    bool progressive_ = false;
    bool grayscale_ = false;
};

// True when the bytes begin with the JPEG start-of-image marker.
bool IsJpegData(const QByteArray& data);
