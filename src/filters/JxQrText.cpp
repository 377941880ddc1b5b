#include "filters/JxQrText.h"

#include "filters/JxQrConsts.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <vector>

#include <cmath>

namespace
{

const QString CRLF = QStringLiteral("\r\n");

const TJxQRTextSettings& textSettings()
{
    return FormatSettings(&TJxQRExportSettings::Text);
}

// The position of the file name within a path written with either delimiter.
qsizetype nameStart(const QString& path)
{
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
}

int roundToInt(double value)
{
    return static_cast<int>(RoundHalfEven(value));
}

} // namespace

TJxQRTextFilter::TJxQRTextFilter(const QString& fileName) : TJxQRGridFilter(fileName) {}

TJxQRTextFilter::~TJxQRTextFilter() = default;

QString TJxQRTextFilter::GetFilterName() const
{
    return LoadResString(JxQrConsts::STextDocument);
}

bool TJxQRTextFilter::ExportsRichText() const
{
    return textSettings().ExportRichText();
}

int TJxQRTextFilter::BlankLinesBySpacing(TTextLineSpacing Spacing)
{
    return Spacing == lsActual ? -1 : static_cast<int>(Spacing) - 1;
}

void TJxQRTextFilter::Start(int PaperWidth, int PaperHeight, const TFont& Font)
{
    // The units first: the document's start measures the page through the converters.
    const QSizeF cell = CellOf(Font);
    double scale = textSettings().XScaleFactor();
    // A scale of 0 or less has no columns to give: the columns stay the width of "W".
    if (scale <= 0) scale = 1.0;
    // Refused before the file is made: an extreme scale makes lines of no use, or of any length.
    if (!XScaleFactorInRange(scale)) throw Exception(XScaleFactorOutOfRange(scale));
    FCharWidth = cell.width() / scale;
    FCharHeight = cell.height();
    TJxQRGridFilter::Start(PaperWidth, PaperHeight, Font);
}

double TJxQRTextFilter::ConvertX(double X)
{
    return X * XFactor() / FCharWidth;
}

double TJxQRTextFilter::ConvertY(double Y)
{
    return Y * YFactor() / FCharHeight;
}

void TJxQRTextFilter::BeginDocument()
{
    singleFile_ = textSettings().SingleFile();
    if (singleFile_ && !CreateOutput(FileName())) return;
    if (GlobalExportSettings) {
        GlobalExportSettings->PageFileList.clear();
        if (singleFile_) GlobalExportSettings->PageFileList << FileName().mid(nameStart(FileName()));
    }
    FTextItems.clear();
    FPageLines.clear();
    // The extension and its point ("txt" plus one), whatever the name ends with.
    SetWorkFileName(FileName().left(std::max<qsizetype>(0, FileName().size() - 4)));
}

void TJxQRTextFilter::DoBeginPage()
{
    TJxQRGridFilter::DoBeginPage();
    FPageLines.clear();
    if (singleFile_) return;
    pageFileName_ = MakePageFileName(PageNumber());
    if (GlobalExportSettings && GlobalExportSettings->OnMakeRepFileName)
        GlobalExportSettings->OnMakeRepFileName(this, pageFileName_, PageNumber());
    if (GlobalExportSettings) GlobalExportSettings->PageFileList << pageFileName_;
}

void TJxQRTextFilter::WriteTextItem(const TJxQrTextRec& Rec)
{
    TJxQrTextRec item = Rec;
    const double n = item.Text.size();
    // The last character on the given column for right-justified texts, the middle for centred.
    if (item.Alignment == taRightJustify)
        item.Pos.X = item.Pos.X - n + 1;
    else if (item.Alignment == taCenter)
        item.Pos.X = item.Pos.X - n / 2 + 1;
    AddSortedByPosition(item, FTextItems);
}

void TJxQRTextFilter::AppendBlankLines(int Count)
{
    const QString blank(std::max(0, roundToInt(PageWidth)), u' ');
    for (int i = 0; i < Count; ++i)
        FPageLines << blank;
}

void TJxQRTextFilter::PutText(int Row, int Column, const QString& Text)
{
    if (Row < 1) return;
    if (FPageLines.size() < Row) AppendBlankLines(Row - static_cast<int>(FPageLines.size()));
    if (Text.isEmpty()) return;
    if (static_cast<int>(rowEnds_.size()) < Row) rowEnds_.resize(static_cast<size_t>(Row), 0);
    QString& line = FPageLines[Row - 1];
    int& end = rowEnds_[static_cast<size_t>(Row - 1)];
    if (end > 0) {
        // Never over an earlier text of the line: after it and one blank, the line growing past
        // the page's width when it must.
        Column = std::max(Column, end + 2);
        if (line.size() < end + 1) line += QString(end + 1 - line.size(), u' ');
    }
    const int start = Column <= 0 ? 1 : std::min(Column, static_cast<int>(line.size()) + 1);
    line = OverwriteAt(line, Text, Column);
    end = start + static_cast<int>(Text.size()) - 1;
}

QString TJxQRTextFilter::OverwriteAt(const QString& Line, const QString& Text, int Column)
{
    if (Column <= 0) return Text + Line;
    if (Column > Line.size()) return Line + Text;
    QString result = Line;
    return result.replace(Column - 1, Text.size(), Text);
}

QString TJxQRTextFilter::PageText() const
{
    QString text;
    for (const QString& line : FPageLines)
        text += line + CRLF;
    return text;
}

void TJxQRTextFilter::EndPage()
{
    if (PageWorkAllowed()) WritePage();
    FTextItems.clear();
    TJxQRGridFilter::EndPage();
}

void TJxQRTextFilter::WritePage()
{
    const TJxQRTextSettings& settings = textSettings();
    const TTextLineSpacing spacing = settings.LineSpacing();
    TJxQRGridRows rows(spacing);
    struct Placed {
        int row;
        int column;
        QString text;
    };
    std::vector<Placed> placed;
    placed.reserve(static_cast<size_t>(FTextItems.size()));
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (const TJxQrTextRec& item : std::as_const(FTextItems)) {
        int row = rows.Place(item.Pos.Y);
        // Less than half a row below the paper's top edge is still the first line.
        if (spacing == lsActual) row = std::max(row, 1);
        // The lines after a line break go to the rows below, at the same column.
        const QStringList lines = item.Text.split(breaks);
        for (qsizetype i = 0; i < lines.size(); ++i)
            placed.push_back(Placed{row + static_cast<int>(i), roundToInt(item.Pos.X), lines[i]});
    }
    // Each line from left to right, so that a text gives way only to the ones left of it.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    rowEnds_.clear();
    for (const Placed& text : placed)
        PutText(text.row, text.column, text.text);
    if (spacing == lsActual)
        AppendBlankLines(roundToInt(PageHeight - FPageLines.size()));
    else
        AppendBlankLines(BlankLinesBySpacing(spacing));
    if (settings.PageEndLines()) FPageLines << QString(std::max(0, roundToInt(PageWidth)), u'-');
    if (settings.PageBreaks()) FPageLines << QStringLiteral("\f");
    if (singleFile_) {
        WriteOutput(PageText());
        return;
    }
    const QString& work = WorkFileName();
    SavePageFile(work.left(nameStart(work)) + pageFileName_, PageText());
}

void TJxQRTextFilter::SavePageFile(const QString& FileName, const QString& Text) const
{
    QSaveFile file(FileName);
    const QByteArray bytes = vcl::ToAnsi(Text);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
}

void TJxQRTextFilter::EndDocument()
{
    FTextItems.clear();
    FPageLines.clear();
    if (singleFile_) CommitOutput();
}
