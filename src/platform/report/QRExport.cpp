/*
 * Turns the positioned texts of a report run into a text, CSV or HTML file, and keeps the list of
 * filter classes a save can choose from. The three filters gather their output in memory: TextOut
 * places or buffers a text, EndPage completes the page, and only Finish touches the disk, through
 * one shared writer. Start drops what an earlier run gathered, so it must come first. The
 * components at the end register filter classes through a count per class, and the CSV ones pass
 * their separator to later filter objects through one shared value.
 */
#include "platform/report/QRExport.h"

#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>

TQRExportFilter::TQRExportFilter(const QString& fileName) : fileName_(fileName) {}

TQRExportFilter::~TQRExportFilter() = default;

QString TQRExportFilter::GetDescription() const
{
    // A virtual call, so a filter that overrides only its name gets a matching description.
    return GetFilterName();
}

QString TQRExportFilter::GetExtension() const
{
    return QString();
}

QString TQRExportFilter::GetFilterName() const
{
    return QString();
}

QString TQRExportFilter::GetVendorName() const
{
    return QStringLiteral("Nuvrel");
}

// Empty defaults let a filter override just the calls it needs; the CSV filter, for one, has no
// NewPage.
void TQRExportFilter::Start(int, int, const TFont&) {}
void TQRExportFilter::EndPage() {}
void TQRExportFilter::Finish() {}
void TQRExportFilter::NewPage() {}
void TQRExportFilter::TextOut(double, double, const TFont&, TColor, TAlignment, const QString&) {}

void TQRExportFilter::ClippedTextOut(double X, double Y, const TFont& Font, TColor BGColor,
                                     TAlignment Alignment, const QString& Text, const QRectF&)
{
    // Drops the clip box and dispatches to the derived TextOut, so a filter overriding only that
    // one receives the whole text.
    TextOut(X, Y, Font, BGColor, Alignment, Text);
}

void TQRExportFilter::BeginBand(TQRCustomBand&) {}
void TQRExportFilter::EndBand(TQRCustomBand&) {}
void TQRExportFilter::ExportShape(TQRShape&, int, int, bool) {}
void TQRExportFilter::ExportBackground(TQRPrintable&, const QRectF&) {}

// Keeps plain pointers that are not deleted here, so both objects must outlast the run. The HTML
// filter reads the report's title in Start and the CSV filter asks for the current band at every
// text.
void TQRExportFilter::Attach(TCustomQuickRep* report, TQRPrinter* printer)
{
    report_ = report;
    printer_ = printer;
}

void TQRExportFilterLibrary::AddFilter(const TQRExportFilterClass* filterClass)
{
    if (!filterClass || filters_.contains(filterClass)) return;
    filters_.push_back(filterClass);
    // Called after the list has changed, so an observer reading the registry already finds the new
    // class in it.
    if (OnChange) OnChange(true, filterClass);
}

void TQRExportFilterLibrary::RemoveFilter(const TQRExportFilterClass* filterClass)
{
    // removeOne tells whether the class was listed; if not, observers hear nothing.
    if (!filters_.removeOne(filterClass)) return;
    if (OnChange) OnChange(false, filterClass);
}

bool TQRExportFilterLibrary::Contains(const TQRExportFilterClass* filterClass) const
{
    return filters_.contains(filterClass);
}

QList<TQRExportFilterLibrary::Entry> TQRExportFilterLibrary::Entries() const
{
    QList<Entry> entries;
    for (const TQRExportFilterClass* cls : filters_) {
        // Names and extensions are virtual methods, so a throwaway object is built to ask for
        // them. A filter's constructor must therefore do no more than store its settings: it runs
        // on each listing, without any save.
        const std::unique_ptr<TQRExportFilter> probe = cls->Create(QString());
        entries.push_back({cls, probe->GetFilterName(), probe->GetExtension()});
    }
    return entries;
}

TQRExportFilterLibrary& QRExportFilterLibrary()
{
    // Built on the first call, so it exists whenever the first component registers.
    static TQRExportFilterLibrary library;
    return library;
}

namespace
{

// Writes the whole output at once through a temporary file renamed over the target.
void writeAtomically(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    // The conditions run in order, so commit renames the file only after every byte was accepted.
    // On a throw, QSaveFile's destructor discards the temporary file and an existing target keeps
    // its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(
            QStringLiteral("No se pudo escribir el archivo %1: %2").arg(fileName, file.errorString()));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Text

void TQRAsciiExportFilter::Start(int PaperWidth, int, const TFont&)
{
    columns_ = std::max(1, static_cast<int>(std::lround(PaperWidth / CellWidth)));
    output_.clear();
    firstPage_ = true;
}

void TQRAsciiExportFilter::NewPage()
{
    page_.clear();
}

void TQRAsciiExportFilter::TextOut(double X, double Y, const TFont&, TColor, TAlignment Alignment,
                                   const QString& Text)
{
    // Rounds to the nearest row: Y = 100 is 100 / 42.33 = 2.36, so row 2.
    const int row = std::max(0, static_cast<int>(std::lround(Y / CellHeight)));
    const int length = static_cast<int>(Text.size());
    // X is the anchor given by the alignment. Five characters at X = 254 (cell 10) start at column
    // 10 when left-aligned, 5 when right-aligned and 8 when centred, as 5 / 2 gives 2.
    int column = static_cast<int>(std::lround(X / CellWidth));
    if (Alignment == taRightJustify)
        column -= length;
    else if (Alignment == taCenter)
        column -= length / 2;
    // A text that would begin left of the paper is moved to column 0, not cut.
    column = std::max(0, column);
    // Rows are created on demand, in any order of Y; skipped ones stay empty and come out as blank
    // lines that keep the vertical spacing.
    while (page_.size() <= row)
        page_.push_back(QString());
    QString& line = page_[row];
    // Padding first makes sure the cells to overwrite exist. Where two texts overlap, the later
    // one wins.
    if (line.size() < column + length) line = line.leftJustified(column + length, u' ');
    line.replace(column, length, Text);
}

void TQRAsciiExportFilter::EndPage()
{
    // The form feed goes before each page but the first, so the file does not end with one.
    if (!firstPage_) output_ += "\x0c\r\n";
    firstPage_ = false;
    for (const QString& line : std::as_const(page_)) {
        QString text = line;
        while (text.endsWith(u' '))
            text.chop(1);
        output_ += vcl::ToAnsi(text) + "\r\n";
    }
    page_.clear();
}

void TQRAsciiExportFilter::Finish()
{
    writeAtomically(FileName(), output_);
}

// ---------------------------------------------------------------------------------------------
// CSV

void TQRCommaSeparatedFilter::Start(int, int, const TFont&)
{
    output_.clear();
    line_.clear();
    lineKey_ = nullptr;
    lineY_ = -1;
}

void TQRCommaSeparatedFilter::TextOut(double X, double Y, const TFont&, TColor, TAlignment,
                                      const QString& Text)
{
    // A text belongs to the line of the band printing it; without a report, to the line at its Y.
    const void* key = Report() ? static_cast<const void*>(Report()->CurrentBand()) : nullptr;
    const double y = Report() ? Report()->CurrentY() : Y;
    // Both parts are compared because one band object prints many records: at Y 500 and then 560
    // the band is the same, yet two lines are due. A band at the same Y on the next page is
    // separated by EndPage.
    if (!line_.empty() && (key != lineKey_ || y != lineY_)) flushLine();
    lineKey_ = key;
    lineY_ = y;
    line_.push_back({X, Text});
}

void TQRCommaSeparatedFilter::EndPage()
{
    flushLine();
}

void TQRCommaSeparatedFilter::flushLine()
{
    if (line_.empty()) return;
    // Controls may print in any order, so fields are sorted by the X passed to TextOut; the stable
    // sort keeps print order for equal X.
    std::stable_sort(line_.begin(), line_.end(), [](const Field& a, const Field& b) { return a.x < b.x; });
    QStringList fields;
    for (const Field& field : line_) {
        QString text = field.text;
        // Tested against the separator in use: with a semicolon, a field holding a comma stays
        // unquoted. Inner quotes are doubled, so a"b becomes "a""b".
        if (text.contains(separator_) || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
            text = u'"' + text.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        fields << text;
    }
    output_ += vcl::ToAnsi(fields.join(separator_)) + "\r\n";
    line_.clear();
}

void TQRCommaSeparatedFilter::Finish()
{
    // Does nothing after an EndPage, which has already emptied the line.
    flushLine();
    writeAtomically(FileName(), output_);
}

// ---------------------------------------------------------------------------------------------
// HTML

QString HtmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // A single pass over the source, so the ampersand of an entity just written is not escaped
    // again.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void TQRHTMLDocumentFilter::Start(int PaperWidth, int PaperHeight, const TFont&)
{
    width_ = qr::UnitsToPixels(PaperWidth);
    height_ = qr::UnitsToPixels(PaperHeight);
    pages_ = 0;
    const QString title = Report() ? HtmlEscape(Report()->ReportTitle()) : QString();
    html_ = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                           "<style>\n.page{position:relative;margin:8px auto;border:1px solid #999;"
                           "background:#fff;overflow:hidden}\n.page div{position:absolute;white-space:pre}\n"
                           "</style>\n</head>\n<body style=\"background:#ddd\">\n")
                .arg(title);
}

void TQRHTMLDocumentFilter::NewPage()
{
    // Opens a block that EndPage must close; the texts in between are positioned relative to it.
    ++pages_;
    html_ += QStringLiteral("<div class=\"page\" id=\"page%1\" style=\"width:%2px;height:%3px\">\n")
                 .arg(pages_)
                 .arg(std::lround(width_))
                 .arg(std::lround(height_));
}

void TQRHTMLDocumentFilter::TextOut(double X, double Y, const TFont& Font, TColor, TAlignment Alignment,
                                    const QString& Text)
{
    const double x = qr::UnitsToPixels(X);
    const double y = qr::UnitsToPixels(Y);
    QString position;
    switch (Alignment) {
    case taLeftJustify:
        position = QStringLiteral("left:%1px").arg(x, 0, 'f', 1);
        break;
    case taRightJustify:
        // Anchored by the distance to the right edge, so the browser's own text width does not
        // matter: on paper 2100 wide, X = 2000 gives 793.7 - 755.9 = 37.8 pixels.
        position = QStringLiteral("right:%1px").arg(width_ - x, 0, 'f', 1);
        break;
    case taCenter:
        // The browser shifts the text left by half of its rendered width, which is not known here.
        position = QStringLiteral("left:%1px;transform:translateX(-50%)").arg(x, 0, 'f', 1);
        break;
    }
    const TColor rgb = ColorToRGB(Font.Color());
    // Each colour part is padded to two hex digits: red 255, green 128, blue 0 gives ff8000.
    QString style = QStringLiteral("%1;top:%2px;font-family:'%3';font-size:%4pt;color:#%5%6%7")
                        .arg(position)
                        .arg(y, 0, 'f', 1)
                        .arg(HtmlEscape(Font.Name()))
                        .arg(Font.PointSizeF(), 0, 'f', 2)
                        .arg(GetRValue(rgb), 2, 16, QLatin1Char('0'))
                        .arg(GetGValue(rgb), 2, 16, QLatin1Char('0'))
                        .arg(GetBValue(rgb), 2, 16, QLatin1Char('0'));
    if (Font.HasStyle(fsBold)) style += QLatin1String(";font-weight:bold");
    if (Font.HasStyle(fsItalic)) style += QLatin1String(";font-style:italic");
    if (Font.HasStyle(fsUnderline) || Font.HasStyle(fsStrikeOut)) {
        // Both lines share one property, since a second text-decoration would replace the first.
        style += QLatin1String(";text-decoration:");
        if (Font.HasStyle(fsUnderline)) style += QLatin1String(" underline");
        if (Font.HasStyle(fsStrikeOut)) style += QLatin1String(" line-through");
    }
    // The two-argument form fills both places at once, so a %1 within the printed text stays as it
    // is.
    html_ += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, HtmlEscape(Text));
}

void TQRHTMLDocumentFilter::EndPage()
{
    html_ += QLatin1String("</div>\n");
}

void TQRHTMLDocumentFilter::Finish()
{
    html_ += QLatin1String("</body>\n</html>\n");
    // UTF-8 to agree with the charset declared in the head by Start.
    writeAtomically(FileName(), html_.toUtf8());
}

// ---------------------------------------------------------------------------------------------
// Components

namespace
{

// How many components of each kind exist; the class is registered while the count is above 0.
int& countOf(const TQRExportFilterClass* cls)
{
    static std::map<const TQRExportFilterClass*, int> counts;
    // A class not seen before is inserted with a count of 0. Keys are addresses, which works
    // because FilterClass returns the same object for a given type.
    return counts[cls];
}

void acquire(const TQRExportFilterClass* cls)
{
    // Only the step from 0 to 1 registers: a second component of the kind just raises the count.
    if (countOf(cls)++ == 0) QRExportFilterLibrary().AddFilter(cls);
}

void release(const TQRExportFilterClass* cls)
{
    // Each release must match one acquire; the class leaves the registry when the last component
    // goes.
    if (--countOf(cls) == 0) QRExportFilterLibrary().RemoveFilter(cls);
}

// Connects the components with the filter objects, which are created from a file name alone and
// know no component.
QChar& csvSeparator()
{
    static QChar separator = u',';
    return separator;
}

} // namespace

TQRTextFilter::TQRTextFilter(QObject* owner) : QObject(owner)
{
    acquire(FilterClass<TQRAsciiExportFilter>());
}

TQRTextFilter::~TQRTextFilter()
{
    release(FilterClass<TQRAsciiExportFilter>());
}

TQRCSVFilter::TQRCSVFilter(QObject* owner) : QObject(owner)
{
    acquire(FilterClass<TQRRegisteredCSVFilter>());
    // A new component puts its own default, the comma, in place of what an earlier one had set.
    csvSeparator() = separator_;
}

TQRCSVFilter::~TQRCSVFilter()
{
    release(FilterClass<TQRRegisteredCSVFilter>());
}

void TQRCSVFilter::SetSeparator(QChar separator)
{
    separator_ = separator;
    csvSeparator() = separator;
}

TQRHTMLFilter::TQRHTMLFilter(QObject* owner) : QObject(owner)
{
    acquire(FilterClass<TQRHTMLDocumentFilter>());
}

TQRHTMLFilter::~TQRHTMLFilter()
{
    release(FilterClass<TQRHTMLDocumentFilter>());
}

TQRRegisteredCSVFilter::TQRRegisteredCSVFilter(const QString& fileName) : TQRCommaSeparatedFilter(fileName)
{
    // Copied at creation, so changing a component's separator later does not affect a save already
    // under way.
    SetSeparator(csvSeparator());
}
