#pragma once
// The base of the writers that lay every text of a report out in a grid of cells measured in the
// letter "W" of the report's font: the spreadsheet and the plain-text writers. Positions become
// fractional columns and rows; pictures, shapes, boxes and colours are not exported; the rich text
// of the filters' own controls arrives as plain lines placed like any other text; the output file is
// written under a temporary name and takes the target's name only when it is complete.

#include "filters/JxQrDocument.h"

#include <QSizeF>

#include <memory>

class QSaveFile;

// Round: the nearest whole number, halves to the even one.
double RoundHalfEven(double value);

// The rows of the report's lines. With lsActual a text goes to the row of its own rounded position;
// with the other spacings each new rounded position advances the row by one more than the number of
// blank rows of the spacing, and texts whose positions round alike share the row.
class TJxQRGridRows
{
public:
    explicit TJxQRGridRows(TTextLineSpacing spacing) : spacing_(spacing) {}
    int Place(double y);
    // A new page: the next text starts a new line, whatever its position.
    void NewPage() { previousY_ = -1; }
    int Row() const { return row_; }

private:
    TTextLineSpacing spacing_;
    int row_ = 0;
    double previousY_ = -1;
};

class TJxQRGridFilter : public TJxQRDocumentFilter
{
public:
    explicit TJxQRGridFilter(const QString& fileName);
    ~TJxQRGridFilter() override;

    // Pictures, shapes and boxes have no place in the grid.
    QString WriteBitmap(QObject*, const QImage*, const TJxQrExtRect&, bool) override { return QString(); }
    QString WriteShapeBitmap(TQRShape&, const TJxQrExtRect&) override { return QString(); }
    QString WriteFrameBox(const TJxQrExtRect&, TColor, const TQRFrame&, bool, bool, bool, bool) override
    {
        return QString();
    }
    void ExportGraphic(QObject*, const QImage&, double, double, bool, bool) override {}
    void ExportImageControl(TQRPrintable&, int, int, bool) override {}
    void ExportShape(TQRShape&, int, int, bool) override {}
    void ExportBackground(TQRPrintable&, const QRectF&) override {}

    // A size in screen pixels through the grid's converters.
    TJxQrExtPoint PointToDevice(QPoint P) override;
    // Only closes the band's buffer: nothing is drawn.
    void WritePanelBox(const TQRCustomBand& Band, const TJxQrExtRect& Rect) override;
    // Ends the control's text block; its lines were placed as they came.
    void ExportTextControl(TQRPrintable& Control, int OfsX, int OfsY, bool ByFlag) override;
    // The rich text as plain lines when the format's settings export it; nothing otherwise.
    void WriteRichText(TQRPrintable& Control, const QImage& Graphic, const QByteArray& Stream, double X,
                       double Y, bool ByFlag) override;

    // The size of "W" in the font in screen pixels; a side that measures nothing counts one pixel, so
    // that the grid always has a unit.
    static QSizeF CellOf(const TFont& Font);

protected:
    virtual bool ExportsRichText() const = 0;

    // Opens the target file under a temporary name as OutputStream. When it cannot be made the
    // output is aborted and reported, and false returned.
    bool CreateOutput(const QString& fileName);
    // Gives the finished file its name and closes it. Raises Exception when it cannot be written.
    void CommitOutput();
    bool HasOutput() const { return output_ != nullptr; }

private:
    std::unique_ptr<QSaveFile> output_;
};
