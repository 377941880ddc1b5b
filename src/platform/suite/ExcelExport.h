#pragma once
// The suite's Excel exporter. There is no Excel to drive here, so the rows are written to an .xlsx
// workbook (libxlsxwriter, constant-memory mode: rows are streamed to disk, so the size of the data
// set does not grow the memory) and the workbook is then opened with the desktop's spreadsheet
// program.
//
// The workbook: one sheet "Hoja1"; row 1 holds the captions (DisplayLabel) of the exported fields,
// in ExportFields order; each record of the data set follows as one row. Numbers stay numbers,
// dates, date-times and times are Excel dates with a date format, flags are Excel booleans, text and
// memos are text, nulls are empty cells. A data set with more rows than a sheet holds continues on
// "Hoja2", "Hoja3", ..., each with its own caption row.
//
// The five settings, as the catalogue sets them (default -> catalogue value):
//   Settings.HeaderColor      fill of the caption cells                   silver  -> $0000FFFF yellow
//   Settings.HeaderFontColor  colour of the caption text                  black   -> $000000FF red
//   Settings.HeaderFontStyle  style of the caption text, a font-style set  1 bold  -> 3 bold and italic
//                             (bit 0 bold, 1 italic, 2 underline, 3 strike-out)
//   MaxColumnWidth            widest column, in characters (0: Excel's 255)   60 -> 100
//   FreezeHeader              1 keeps the caption row in view when scrolling   0 -> 1
// Colours are TColor values, $00BBGGRR (red in the lowest byte). A value above $00FFFFFF (clNone or a
// system colour) leaves the fill out, or the font in Excel's automatic colour.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace db
{
class TDataSet;
}

namespace suite
{

// A colour as the suite stores it: $00BBGGRR.
using TColor = quint32;

// The look of the caption row.
struct TvxExcelSettings {
    TColor HeaderColor = 0x00C0C0C0;
    TColor HeaderFontColor = 0x00000000;
    quint8 HeaderFontStyle = 1;
};

class TvxExcelExport : public QObject
{
    Q_OBJECT
public:
    // Opens a finished workbook; false when it could not be opened.
    using TOpener = std::function<bool(const QString& path)>;

    explicit TvxExcelExport(QObject* owner = nullptr);
    ~TvxExcelExport() override;

    // The open data set whose records are written. Not owned.
    db::TDataSet* Dataset() const { return dataSet_; }
    void SetDataset(db::TDataSet* dataSet) { dataSet_ = dataSet; }

    TvxExcelSettings Settings;
    int MaxColumnWidth = 60;
    quint8 FreezeHeader = 0;

    // Names of the fields to write, in the order of the columns; empty: every visible field, in the
    // data set's order. A name the data set lacks stops the export before anything is written.
    QStringList ExportFields;

    // Where the workbook goes; empty: a new file in the temporary folder. An existing file of that
    // name is replaced only once the new workbook is complete.
    QString FileName;
    // Data rows per sheet; Excel's limit (one row of the sheet is the caption row).
    int RowsPerSheet = 1048575;
    // Opens the workbook once written; a new exporter takes the default opener (the desktop's).
    TOpener Opener;

    // Writes the workbook and opens it. Failures raise Exception and leave no file behind; a workbook
    // that was written but could not be opened stays, and the failure names it.
    void ExportDataset();
    // The workbook the last ExportDataset wrote; empty before.
    const QString& ExportedFile() const { return exportedFile_; }
    // What the last ExportDataset had to change in values a cell cannot hold (a text cut to 32,767
    // characters, a decimal of more digits than a double keeps); empty when nothing was changed.
    const QString& ChangesNotice() const { return changesNotice_; }
    // Lets the data set go; the exporter holds none afterwards.
    void Disconnect() { dataSet_ = nullptr; }

    // Replaces the opener every new exporter starts with (tests); an empty one puts the desktop's
    // back. Returns the one it replaces.
    static TOpener SetDefaultOpener(TOpener opener);

    // The workbooks of the temporary folder made for the spreadsheet program: another program
    // reads them, so they go only at the program's end, once older than a day.
    static void RemoveOldWorkbooks(const QDateTime& now = QDateTime::currentDateTime());

private:
    db::TDataSet* dataSet_ = nullptr;
    QString exportedFile_;
    QString changesNotice_;
};

} // namespace suite
