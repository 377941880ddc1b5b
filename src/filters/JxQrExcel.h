#pragma once
// The spreadsheet writer: one worksheet of BIFF records where every text of the report is a cell.
// Rows come from the texts' vertical positions (each page below the previous one), columns from the
// order of the texts' horizontal positions on the page, widened by the widest text at each; a text
// that reads as a number in the regional format becomes a numeric cell. Up to four fonts.

#include "filters/JxQrGrid.h"

#include <QSet>

class TJxQRExcelFilter : public TJxQRGridFilter
{
public:
    explicit TJxQRExcelFilter(const QString& fileName);
    ~TJxQRExcelFilter() override;

    QString GetExtension() const override { return QStringLiteral("xls"); }
    QString GetFilterName() const override;
    void Start(int PaperWidth, int PaperHeight, const TFont& Font) override;
    void EndPage() override;
    double ConvertX(double X) override;
    double ConvertY(double Y) override;
    void BeginDocument() override;
    void WriteTextItem(const TJxQrTextRec& Rec) override;
    void EndDocument() override;

    // The largest row and column a worksheet of these records holds.
    static constexpr int MaxRow = 16383;
    static constexpr int MaxColumn = 255;

    // Record type, data length and the given 16-bit data words, little-endian.
    static QByteArray WriteRecord(quint16 Type, quint16 Length, std::initializer_list<quint16> Words = {});
    static QByteArray FontRecord(const TJxQrFontAttrib& Font);
    // LABEL (kind 0), INTEGER or NUMBER (kinds 1 and 2). FontByte holds the font index in its two top
    // bits; Alignment is 3 right-justified, 2 centred, 0 otherwise.
    static QByteArray CellRecord(int Row, int Column, quint8 FontByte, quint8 Alignment, const QString& Text,
                                 quint8 Kind);
    // 0 label, 1 integer, 2 number: how a text is written, by the regional number format; while a
    // text block is open its control decides how a number is written.
    static quint8 CellKindOf(const QString& Text, const QObject* BlockControl);
    // "Arial 10 Bold Italic": name, size and the styles present.
    static QString FontKey(const QString& Name, int Size, TFontStyles Style);

protected:
    bool ExportsRichText() const override;

private:
    void RegisterFont(const TJxQrFontAttrib& Font);
    int FontIndex(const TJxQrFontAttrib& Font) const;
    int ColumnSlot(int X, int Width);
    int CellColumn(int X) const;
    void WriteCell(int Row, int Column, quint8 FontByte, quint8 Alignment, const QString& Text, quint8 Kind);
    void Release();

    QList<int> FColumnX;
    QList<int> FColumnWidth;
    QSet<qint64> FUsedCells; // row × 2^32 + column
    QByteArray FCells;
    QList<TJxQrTextRec> FItems;
    QStringList FFontKeys; // upper-cased, by font index
    QList<TJxQrFontAttrib> FFonts;
    TJxQRGridRows FRows{lsOneBlank};
    int FRowsPerPage = 0;
    double FColumnUnit = 1;
    double FRowUnit = 1;
    int cellsLeftOut_ = 0;
};
