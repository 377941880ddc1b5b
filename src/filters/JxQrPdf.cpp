/*
 * Builds a PDF report file from positioned texts, frames and pictures. BeginDocument opens the
 * file and writes the header, the catalog and the first font entry. Each page's drawing operators
 * gather in pageContent_, and its new pictures in FImageObjects, until WritePage puts both into
 * the file. Objects refer to each other by numbers reserved beforehand, so EndDocument can write
 * the page tree, resources, fonts and document information last, followed by the table of offsets.
 * That table rests on fileSize_, which must match the bytes written so far.
 */
#include "filters/JxQrPdf.h"

#include "filters/JxQrConsts.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QBuffer>
#include <QSaveFile>
#include <QTimeZone>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

const QString CRLF = QStringLiteral("\r\n");

// The fixed objects.
constexpr int CatalogObject = 1;
constexpr int PagesObject = 2;
constexpr int InfoObject = 3;
constexpr int ProcSetObject = 4;
// The highest fixed number. BeginDocument sets the counter to it, so further objects are numbered
// from 6. Fixing these five in advance lets the catalog and the pages refer to objects that are
// written only in EndDocument.
constexpr int ResourcesObject = 5;

const TJxQRPDFSettings& pdfSettings()
{
    return FormatSettings(&TJxQRExportSettings::PDF);
}

// The width a PDF string's character stands for: its Windows-1252 code ('?' for a character the
// code page lacks, as it is written).
int ansiCodeOf(QChar c)
{
    // The cast keeps codes above 127 positive where char is signed; they serve as indexes into the
    // font's widths.
    return static_cast<unsigned char>(vcl::AnsiByte(c));
}

// The characters of an escaped string lying wholly between Left and Right when the first one
// starts at X, each advancing by its width at Size and the spacing; X becomes where the first of
// them starts. The others are not written at all, so that no reader finds what the box hides.
QString charactersInside(const QString& text, const TJxQRFontInfo& font, int size, double spacing, double& x,
                         double left, double right)
{
    // Tolerance for rounding in the summed positions, so that a character ending exactly on the
    // box's edge is kept.
    constexpr double slack = 0.01;
    QString inside;
    double position = x;
    double first = x;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype begin = i;
        QChar c = text[i];
        // An escape pair is measured as its second character alone, but begin still points at the
        // backslash, so the pair is copied whole and the string stays validly escaped.
        if (c == u'\\' && i + 1 < text.size()) c = text[++i];
        const double glyph = font.Width(ansiCodeOf(c)) * double(size) / 1000;
        // With four characters of 5 points each, X at 0, no spacing and a box from 5 to 15, the
        // first ends at the left edge and is dropped, the second and third are kept, and the
        // fourth starts at 15 and is dropped; X becomes 5.
        if (position >= left - slack && position + glyph <= right + slack) {
            if (inside.isEmpty()) first = position;
            inside += QStringView(text).mid(begin, i - begin + 1);
        }
        position += glyph + spacing;
    }
    // When nothing fits, first still holds the starting value, so X is left unchanged and the
    // result is empty.
    x = first;
    return inside;
}

} // namespace

TJxQRPDFFilter::TJxQRPDFFilter(const QString& fileName) : TJxQRDocumentFilter(fileName) {}

TJxQRPDFFilter::~TJxQRPDFFilter() = default;

QString TJxQRPDFFilter::GetFilterName() const
{
    return LoadResString(JxQrConsts::SPDFDocument);
}

// ---------------------------------------------------------------------------------------------
// Units and texts

double TJxQRPDFFilter::ConvertX(double X)
{
    // Tenths of a millimetre to points: 254 of them make an inch, which is 72 points.
    return X / 254 * 72;
}

// Turns a distance from the page's top into PDF's height above the lower edge. On a page 842
// points high, 254 tenths of a millimetre become 842 - 72 = 770. While PageHeight is zero there is
// nothing to measure from, and the value is only scaled.
double TJxQRPDFFilter::ConvertY(double Y)
{
    if (PageHeight == 0) return Y / 254 * 72;
    return PageHeight - Y / 254 * 72;
}

// Only Top is turned round; Height is scaled and stays positive. In the result the lower edge is
// therefore Top - Height, which the drawing methods below rely on.
TJxQrExtRect TJxQRPDFFilter::RectToDevice(const TJxQrExtRect& R)
{
    return MakeExtRect(ConvertX(R.Left), ConvertY(R.Top), ConvertX(R.Width), R.Height / 254 * 72);
}

// Unlike ConvertY this does not turn Y round: the result is still a distance measured downwards,
// in points.
TJxQrExtPoint TJxQRPDFFilter::PointToDevice(QPoint P)
{
    return TJxQrExtPoint{ConvertX(P.x() / XFactor()), (P.y() / YFactor()) / 254 * 72};
}

QString TJxQRPDFFilter::EscapeText(const QString& S)
{
    if (!S.contains(u'\\') && !S.contains(u'(') && !S.contains(u')')) return S;
    // Backslashes must be doubled first; done later, this would also double those put before the
    // parentheses. "a(b" becomes "a\(b".
    QString escaped = ReplaceString(S, QStringLiteral("\\"), QStringLiteral("\\\\"));
    escaped = ReplaceString(escaped, QStringLiteral("("), QStringLiteral("\\("));
    return ReplaceString(escaped, QStringLiteral(")"), QStringLiteral("\\)"));
}

QByteArray TJxQRPDFFilter::NumberBytes(double Value) const
{
    // Formatted the way the locale writes numbers, and its separator then made a point.
    char buffer[64];
    // snprintf follows the C locale, which may give "12,5000", while PDF accepts only a point as
    // the separator.
    std::snprintf(buffer, sizeof buffer, "%.4f", Value);
    QByteArray text(buffer);
    const lconv* conv = std::localeconv();
    const char* separator = conv && conv->decimal_point && *conv->decimal_point ? conv->decimal_point : ".";
    if (std::strcmp(separator, ".") != 0)
        text = ReplaceString(QString::fromLocal8Bit(text), QString::fromLocal8Bit(separator),
                             QStringLiteral("."))
                   .toLatin1();
    // A tiny negative value rounds to a zero with a sign; it is written as plain zero.
    if (text == "-0.0000") text = "0.0000";
    return text;
}

QString TJxQRPDFFilter::FormatNumber(double Value)
{
    return QString::fromLatin1(NumberBytes(Value));
}

// Keeps the text of the last colour, since neighbouring texts often share one. The returned
// reference is to that cache: a call with another colour changes what it refers to. The empty
// check makes the first call fill the cache whatever lastColor_ holds.
const QByteArray& TJxQRPDFFilter::ColorBytes(TColor Color)
{
    if (Color != lastColor_ || lastColorBytes_.isEmpty()) {
        lastColor_ = Color;
        lastColorBytes_ = ColorToPDFRGB(Color).toLatin1();
    }
    return lastColorBytes_;
}

QString TJxQRPDFFilter::ObjectHeader(int n)
{
    return QString::number(n) + QStringLiteral(" 0 obj");
}

QString TJxQRPDFFilter::ObjectRef(int n)
{
    return QString::number(n) + QStringLiteral(" 0 R");
}

// One entry of the offset table. Readers find entries by position, so the width is fixed: 10
// digits, 5 digits and a letter with two spaces are 18 bytes, and the line end added by the caller
// makes 20. Offset 1234 gives "0000001234 00000 n".
QString TJxQRPDFFilter::XRefEntryText(qint64 Offset, int Generation, char Kind)
{
    return QString::asprintf("%.10lld %.5d %c", static_cast<long long>(Offset), Generation, Kind);
}

QString TJxQRPDFFilter::TimeZoneOffsetText(int OffsetMinutes)
{
    // The sign is written separately, so hours and minutes are taken from the absolute value: -210
    // gives -03'30'.
    const int minutes = std::abs(OffsetMinutes);
    return QString::asprintf("%c%.2d'%.2d'", OffsetMinutes >= 0 ? '+' : '-', minutes / 60, minutes % 60);
}

namespace
{

// Whether PDFDocEncoding reads the character's code-page byte as another character (or the code
// page lacks it).
bool readsOtherwise(QChar c)
{
    const int code = vcl::AnsiCode(c);
    return code < 0 || (code >= 0x18 && code <= 0x1F) || (code >= 0x7F && code <= 0xA0) || code == 0xAD;
}

} // namespace

// A value is written as a plain string only if each of its characters reads back the same; a
// single other one turns the whole value into UTF-16 hex digits after the mark FEFF. The euro sign
// has code 0x80, so it alone gives <FEFF20AC>. Characters outside the basic plane come as two
// QChars and so as two groups of four digits, as UTF-16 requires.
QString TJxQRPDFFilter::InfoString(const QString& Value)
{
    if (std::none_of(Value.begin(), Value.end(), readsOtherwise)) return u'(' + EscapeText(Value) + u')';
    QString hex = QStringLiteral("<FEFF");
    for (const QChar c : Value)
        hex += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return hex + u'>';
}

QString TJxQRPDFFilter::CreationDateText(const QDateTime& Local, int StandardOffsetMinutes)
{
    return QStringLiteral("D:") + Local.toString(QStringLiteral("yyyyMMddHHmmss")) +
           TimeZoneOffsetText(StandardOffsetMinutes);
}

// ---------------------------------------------------------------------------------------------
// Objects and the file

int TJxQRPDFFilter::NextObjectNumber()
{
    // Reserves a number without writing anything. The object may follow much later, as fonts do,
    // and can be referred to meanwhile.
    return ++FObjectCount;
}

void TJxQRPDFFilter::AddXRefEntry(qint64 Offset, int n)
{
    // Places skipped by growing the table get -1, the mark of an object not written yet, which
    // EndDocument lists as free.
    if (n >= static_cast<int>(FXRef.size())) FXRef.resize(static_cast<size_t>(n) + 1, -1);
    FXRef[static_cast<size_t>(n)] = Offset;
}

void TJxQRPDFFilter::WriteToFile(const QByteArray& Bytes)
{
    if (FFileStream->write(Bytes) != Bytes.size())
        throw Exception(QStringLiteral("The PDF file %1 could not be written: %2")
                            .arg(FileName(), FFileStream->errorString()));
    // Offsets in the table are taken from this count, so bytes sent to FFileStream by another way
    // would shift the entries of the objects after them.
    fileSize_ += Bytes.size();
}

// Text holding a line break is taken for dictionary entries and wrapped in << >>; one-line text is
// written as it is, so a one-line dictionary must bring its own brackets, as the contents object
// in WritePage does. WithEndObj is false when a stream is to follow.
void TJxQRPDFFilter::WriteObject(const QString& Text, int n, bool WithEndObj)
{
    QString object = ObjectHeader(n) + CRLF;
    object += Text.contains(CRLF) ? QStringLiteral("<<") + CRLF + Text + CRLF + QStringLiteral(">>") : Text;
    object += CRLF;
    if (WithEndObj) object += QStringLiteral("endobj") + CRLF;
    // Must come before the write, while fileSize_ is still the position where the object starts.
    AddXRefEntry(fileSize_, n);
    WriteToFile(vcl::ToAnsi(object));
}

void TJxQRPDFFilter::WriteOutput(const QString& Text)
{
    TJxQRDocumentFilter::WriteOutput(Text);
    // Gathered text objects written now may leave another character spacing in force.
    if (Text.contains(QLatin1String(" Tc\r\n"))) charSpacingUnknown_ = true;
}

void TJxQRPDFFilter::BeginDocument()
{
    try {
        // The file is written under a temporary name and takes the target's name only when it is
        // complete, so a save that fails leaves no partial file and an older file stays whole.
        auto file = std::make_unique<QSaveFile>(FileName());
        if (!file->open(QIODevice::WriteOnly)) throw Exception(file->errorString());
        FFileStream = std::move(file);
        // The buffer writes straight into pageContent_, so that array must outlive it and holds
        // what the page has drawn so far.
        pageStream_ = std::make_unique<QBuffer>(&pageContent_);
        pageStream_->open(QIODevice::WriteOnly);
        OutputStream = pageStream_.get();
        FImageObjects.clear();
    } catch (const std::exception&) {
        FFileStream.reset();
        SetAborted(true);
        ReportError(this, LoadResString(JxQrConsts::SFileNotCreated));
        return;
    }
    OptimizeBackground = pdfSettings().OptimizeBackgroundPainting();
    FFontList.clear();
    fontIndex_.clear();
    lastFontIndex_ = -1;
    FImageList.clear();
    FPageImageOffsets.clear();
    // Entries 0 to 5 start as not written; the counter below stands at 5 to match. Both must be
    // set before the first WriteObject and AddFont.
    FXRef.assign(ResourcesObject + 1, -1);
    FKids.clear();
    kidsCount_ = 0;
    FObjectCount = ResourcesObject;
    fileSize_ = 0;
    // The second line is a comment of bytes above 127, by which transfer programs recognise the
    // file as binary.
    WriteToFile(QByteArray("%PDF-1.3\r\n%\xE2\xE3\xCF\xD3\r\n"));
    WriteObject(QStringLiteral("/Type /Catalog") + CRLF + QStringLiteral("/Pages ") + ObjectRef(PagesObject),
                CatalogObject, true);
    // The default font is always F0 and takes objects 6 and 7, so the font list is not empty even
    // in a report without text.
    AddFont(PDFFontName(DefaultFont), DefaultFont);
}

void TJxQRPDFFilter::DoBeginPage()
{
    TJxQRDocumentFilter::DoBeginPage();
    FPageImageOffsets.clear();
    pageContent_.clear();
    // Clearing the array does not move the buffer's write position; without the seek the new page
    // would start at the old page's end.
    if (pageStream_) pageStream_->seek(0);
    FImageObjects.clear();
    FPageObject = NextObjectNumber();
    FContentsObject = NextObjectNumber();
    FKids += u' ' + ObjectRef(FPageObject);
    ++kidsCount_;
    // The content's length has an object of its own because it is not final when the contents
    // object's header is written.
    FLengthObject = NextObjectNumber();
    // Each content stream starts with the default text state.
    charSpacing_ = 0;
    charSpacingUnknown_ = false;
}

void TJxQRPDFFilter::EndPage()
{
    if (PageWorkAllowed()) WritePage();
    TJxQRDocumentFilter::EndPage();
}

void TJxQRPDFFilter::WritePage()
{
    // The band's output still waiting belongs to this page and must reach pageContent_ before its
    // bytes are written and counted below.
    if (!BandBuffer.isEmpty()) {
        WriteOutput(BandBuffer);
        // Written once: a band left open must not carry its output into the next page again.
        BandBuffer.clear();
        BandBufferOpen = false;
    }
    // The page names neither its size nor its resources: it inherits both from the page tree
    // object written in EndDocument, so all pages share one size.
    WriteObject(QStringLiteral("/Type /Page") + CRLF + QStringLiteral("/Parent ") + ObjectRef(PagesObject) +
                    CRLF + QStringLiteral("/Contents ") + ObjectRef(FContentsObject),
                FPageObject, true);
    // The header goes to the file while the frame below is still added to pageContent_ in memory,
    // so the length can only be a reference here. The object is left open for its stream.
    WriteObject(QStringLiteral("<< /Length ") + ObjectRef(FLengthObject) + QStringLiteral(" >>"),
                FContentsObject, false);
    if (PageFrame && PageFrame->AnySide()) {
        // The margins as the base keeps them: top and bottom as distances from the lower edge.
        const double left = PageMargins.Left;
        const double right = PageMargins.Right;
        // Both values are turned into distances from the upper edge. If the page is 842 high and
        // both margins are kept as 792, top and bottom become 50, and the frame starts at 792 and
        // is 742 high.
        const double top = PageHeight - PageMargins.Top;
        const double bottom = PageHeight - PageMargins.Bottom;
        const TJxQrExtRect box =
            MakeExtRect(left, PageHeight - top, PageWidth - left - right, PageHeight - top - bottom);
        WriteOutput(QStringLiteral("q") + CRLF + FrameToPDF(*PageFrame, box) + CRLF + QStringLiteral("Q") +
                    CRLF);
    }
    WriteToFile(QByteArray("stream\r\n"));
    WriteToFile(pageContent_);
    WriteToFile(QByteArray("\r\nendstream\r\nendobj\r\n"));
    // Counts the content alone; the line break before endstream is not part of the stream's
    // length.
    WriteObject(QString::number(pageContent_.size()), FLengthObject, true);
    // Picture offsets are relative to the start of FImageObjects, and fileSize_ is where that
    // block will begin, so the entries must be added before the block is written. A picture at 300
    // in a file of 5000 bytes so far gets 5300.
    for (const PageImage& image : std::as_const(FPageImageOffsets))
        AddXRefEntry(image.Offset + fileSize_, image.Object);
    if (!FImageObjects.isEmpty()) WriteToFile(FImageObjects);
    FImageObjects.clear();
    FPageImageOffsets.clear();
}

void TJxQRPDFFilter::EndDocument()
{
    // A page begun and not ended is written, so that every page counted is in the file.
    if (PageWorkAllowed()) EndPage();
    const QDateTime now = QDateTime::currentDateTime();
    const int standardOffset = QTimeZone::systemTimeZone().standardTimeOffset(now) / 60;
    const QString kids = FKids.trimmed();

    // Written last because the number of pages and the list of their references are complete only
    // now.
    WriteObject(QStringLiteral("/Type /Pages") + CRLF + QStringLiteral("/Count ") +
                    QString::number(kidsCount_) + CRLF + QStringLiteral("/MediaBox [0 0 ") +
                    FormatNumber(PageWidth) + u' ' + FormatNumber(PageHeight) + u']' + CRLF +
                    QStringLiteral("/Kids [") + kids + u']' + CRLF + QStringLiteral("/Resources ") +
                    ObjectRef(ResourcesObject),
                PagesObject, true);

    QString resources;
    if (!FFontList.empty()) {
        resources += QStringLiteral("/Font <<") + CRLF;
        // The name is the font's place in FFontList, the same number WriteTextItem wrote into the
        // page contents, so the list must keep its order. Pictures follow the same rule with
        // FImageList and PlaceImage.
        for (size_t n = 0; n < FFontList.size(); ++n)
            resources += QStringLiteral("/F%1 ").arg(n) + ObjectRef(FFontList[n].Info->FontObject) + CRLF;
        resources += QStringLiteral(">>") + CRLF;
    }
    resources += QStringLiteral("/ProcSet ") + ObjectRef(ProcSetObject);
    if (!FImageList.isEmpty()) {
        resources += CRLF + QStringLiteral("/XObject <<");
        for (qsizetype n = 0; n < FImageList.size(); ++n)
            resources += CRLF + QStringLiteral("/Img%1 ").arg(n) + ObjectRef(FImageList[n].Object);
        resources += QStringLiteral(" >>");
    }
    WriteObject(resources, ResourcesObject, true);

    const TJxQRPDFSettings& settings = pdfSettings();
    // An array rather than a dictionary: it holds no line break, so WriteObject leaves it
    // unwrapped.
    WriteObject(QStringLiteral("[/PDF /Text") +
                    (settings.ExportImages() ? QStringLiteral(" /ImageC") : QString()) + u']',
                ProcSetObject, true);

    for (size_t n = 0; n < FFontList.size(); ++n) {
        FontEntry& font = FFontList[n];
        WriteObject(FontDictionaryText(*font.Info, static_cast<int>(n), font.Name, settings.FontEncoding()),
                    font.Info->FontObject, true);
        WriteObject(FontDescriptorText(*font.Info, font.Name), font.Info->DescriptorObject, true);
        // The metrics are no longer needed. The resources above read FontObject from them, so that
        // loop has to come before this one.
        font.Info.reset();
    }

    const QString title = settings.Title().isEmpty() ? ReportTitle : settings.Title();
    QString info = QStringLiteral("/Author ") + InfoString(settings.Author()) + CRLF +
                   QStringLiteral("/CreationDate (") + CreationDateText(now, standardOffset) + u')' + CRLF +
                   QStringLiteral("/Keywords ") + InfoString(settings.Keywords()) + CRLF +
                   QStringLiteral("/Creator ") + InfoString(settings.Creator()) + CRLF +
                   QStringLiteral("/Producer ") + InfoString(ProducerText()) + CRLF +
                   QStringLiteral("/Title ") + InfoString(title);
    if (!settings.Subject().isEmpty())
        info += CRLF + QStringLiteral("/Subject ") + InfoString(settings.Subject());
    WriteObject(info, InfoObject, true);

    // Taken before the table is written, since startxref must give the position of the word xref
    // itself.
    const qint64 xrefOffset = fileSize_;
    QString xref = QStringLiteral("xref") + CRLF + QStringLiteral("0 ") + QString::number(FObjectCount + 1) +
                   CRLF + XRefEntryText(0, 65535, 'f') + CRLF;
    // The table needs an entry for each number up to the highest, without gaps; a number reserved
    // but never written is listed as free. Entry 0 is by rule the free one with generation 65535,
    // hence the count of FObjectCount + 1.
    for (int k = 1; k <= FObjectCount; ++k) {
        const qint64 offset = k < static_cast<int>(FXRef.size()) ? FXRef[static_cast<size_t>(k)] : -1;
        xref += (offset < 0 ? XRefEntryText(0, 65535, 'f') : XRefEntryText(offset, 0, 'n')) + CRLF;
    }
    xref += QStringLiteral("trailer") + CRLF + QStringLiteral("<<") + CRLF + QStringLiteral("/Root ") +
            ObjectRef(CatalogObject) + CRLF + QStringLiteral("/Info ") + ObjectRef(InfoObject) + CRLF +
            QStringLiteral("/Size ") + QString::number(FObjectCount + 1) + CRLF + QStringLiteral(">>") +
            CRLF + QStringLiteral("startxref") + CRLF + QString::number(xrefOffset) + CRLF +
            QStringLiteral("%%EOF");
    WriteToFile(xref.toLatin1());
    // Only here does the temporary file take the target's name. Write errors that surface late are
    // reported by this call too.
    if (!FFileStream->commit())
        throw Exception(QStringLiteral("The PDF file %1 could not be written: %2")
                            .arg(FileName(), FFileStream->errorString()));
    Release();
}

// Drops the document's state. The order follows the pointers: OutputStream points to the buffer,
// and the buffer to pageContent_. A QSaveFile destroyed without commit discards its temporary
// file, so releasing an unfinished document leaves the target as it was.
void TJxQRPDFFilter::Release()
{
    FFontList.clear();
    fontIndex_.clear();
    FImageList.clear();
    FPageImageOffsets.clear();
    FXRef.clear();
    FImageObjects.clear();
    OutputStream = nullptr;
    pageStream_.reset();
    pageContent_.clear();
    FFileStream.reset();
}

// ---------------------------------------------------------------------------------------------
// Fonts

std::unique_ptr<TJxQRFontInfo> TJxQRPDFFilter::CreateFontInfo(const TJxQrFontAttrib& Attrib)
{
    // Both numbers are reserved now, so that the resources can name the font; the two objects
    // themselves are written in EndDocument.
    auto info = std::make_unique<TJxQRFontInfo>();
    info->FontObject = NextObjectNumber();
    info->DescriptorObject = NextObjectNumber();
    ReadFontMetrics(Attrib, *info);
    return info;
}

int TJxQRPDFFilter::AddFont(const QString& Name, const TJxQrFontAttrib& Attrib)
{
    FFontList.push_back(FontEntry{Name, CreateFontInfo(Attrib)});
    const int index = static_cast<int>(FFontList.size()) - 1;
    // Keyed in upper case, as FontNumberOf looks it up, so names differing only in case share one
    // font.
    fontIndex_.insert(Name.toUpper(), index);
    return index;
}

QSize TJxQRPDFFilter::TextExtent(const TFont& Font, const QString& Text)
{
    return textWidths_.Extent(Font, Text);
}

// Finds the font's number, adding the font at its first use. Only name, bold and italic count:
// size and colour are written with each text, and underline and strikeout are drawn as lines. The
// last answer is kept, which spares runs of texts in one font the building and lookup of the PDF
// name.
int TJxQRPDFFilter::FontNumberOf(const TJxQrFontAttrib& Attrib)
{
    const TFontStyles style = Attrib.Style & (fsBold | fsItalic);
    if (lastFontIndex_ >= 0 && style == lastFontStyle_ && Attrib.Name == lastFontName_)
        return lastFontIndex_;
    const QString name = PDFFontName(Attrib);
    const auto it = fontIndex_.constFind(name.toUpper());
    const int index = it != fontIndex_.constEnd() ? *it : AddFont(name, Attrib);
    lastFontName_ = Attrib.Name;
    lastFontStyle_ = style;
    lastFontIndex_ = index;
    return index;
}

// ---------------------------------------------------------------------------------------------
// Texts

QByteArray TJxQRPDFFilter::DecorationLine(int Thickness, int Offset, double X, double Width, double Y) const
{
    // Offset is added to the baseline in Y, and PDF heights grow upwards, so a negative one puts
    // the line below it. The stroke colour must have been set by the caller.
    const QByteArray y = NumberBytes(Y + Offset);
    return NumberBytes(Thickness) + " w\r\n" + NumberBytes(X) + ' ' + y + " m\r\n" + NumberBytes(X + Width) +
           ' ' + y + " l\r\nS";
}

// Writes one text with its colour, font, spacing and decoration lines. Rec.Text is already
// escaped, and Rec.Pos.X is the left edge, the centre or the right edge according to the
// alignment: at 300 with a width of 50, a right-aligned text starts at 248 and a centred one at
// 274.
void TJxQRPDFFilter::WriteTextItem(const TJxQrTextRec& Rec)
{
    const double width = Rec.Extent.X;
    const double height = Rec.Extent.Y;
    double x = Rec.Pos.X;
    if (Rec.Alignment == taRightJustify)
        x = Rec.Pos.X - width - 2;
    else if (Rec.Alignment == taCenter)
        x = Rec.Pos.X - width / 2 - 1;

    const int fontNumber = FontNumberOf(Rec.Font);
    const TJxQRFontInfo& font = *FFontList[static_cast<size_t>(fontNumber)].Info;

    // The spacing that makes the font's widths fill the measured width. An escape pair stands for
    // one character; a code outside the widths counts nothing.
    double spacing = 0;
    if (!Rec.Text.isEmpty()) {
        qint64 sum = 0; // a caption of megabytes outgrows 32 bits
        qint64 shown = 0;
        const QString& text = Rec.Text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            QChar c = text[i];
            if (c == u'\\' && i + 1 < text.size()) c = text[++i];
            sum += font.Width(ansiCodeOf(c));
            ++shown;
        }
        const double difference = width - sum * double(Rec.Font.Size) / 1000;
        // Widths are thousandths of the font size. Four characters with widths summing to 2000 at
        // size 10 fill 20 points; measured at 21, each gets 0.25 more. The text is not empty here,
        // so shown is at least 1.
        if (difference != 0) spacing = difference / shown;
    }

    const QByteArray& color = ColorBytes(Rec.Font.Color);
    const double baseline = Rec.Pos.Y - height + 3;
    QByteArray out;
    out.reserve(160 + Rec.Text.size());
    out += "BT\r\n";
    out += color + " rg\r\n";
    out += "/F" + QByteArray::number(fontNumber) + ' ' + QByteArray::number(Rec.Font.Size) + " Tf\r\n";
    // A text of no spacing after one with spacing sets it back, since the spacing stays in force.
    const bool deferred = InTextBlock;
    if (spacing != 0 || deferred || charSpacing_ != 0 || charSpacingUnknown_)
        out += NumberBytes(spacing) + " Tc\r\n";
    // A text wider than the box the preview cuts it at keeps the characters inside the box, under a
    // clipping path of the box; the state the text sets ends with it.
    const bool cut = CrossesClip(Rec, x, width);
    double textX = x;
    const QString shown = cut ? charactersInside(Rec.Text, font, Rec.Font.Size, spacing, textX,
                                                 Rec.Clip.Left, Rec.Clip.Left + Rec.Clip.Width)
                              : Rec.Text;
    // A cut text sits between q and Q, which restores the earlier spacing, so the remembered value
    // still holds after it.
    if (!deferred && !cut) {
        charSpacing_ = spacing;
        charSpacingUnknown_ = false;
    }
    out += NumberBytes(textX) + ' ' + NumberBytes(baseline) + " Td (" + vcl::ToAnsi(shown) + ") Tj\r\nET";
    // The line is drawn over the full width even when characters were left out; the clipping path
    // set below trims it to the box.
    if (Rec.Font.Style & fsUnderline)
        out += "\r\n" + color + " RG\r\n" +
               DecorationLine(font.UnderlineSize, font.UnderlinePosition, x, width, baseline);
    if (Rec.Font.Style & fsStrikeOut)
        out += "\r\n" + color + " RG\r\n" +
               DecorationLine(font.StrikeoutSize, font.StrikeoutPosition, x, width, baseline);

    // Added last, so that it encloses the text and its lines. The rectangle is given by its lower
    // left corner, hence Top - Height; W n makes it the clipping path without painting it.
    if (cut)
        out = "q\r\n" + NumberBytes(Rec.Clip.Left) + ' ' + NumberBytes(Rec.Clip.Top - Rec.Clip.Height) +
              ' ' + NumberBytes(Rec.Clip.Width) + ' ' + NumberBytes(Rec.Clip.Height) + " re\r\nW n\r\n" +
              out + "\r\nQ";

    if (deferred) {
        if (TextLines) TextLines->append(vcl::FromAnsi(out));
        return;
    }
    out += "\r\n";
    if (GatheringBand())
        WriteItemOutput(vcl::FromAnsi(out));
    else if (OutputStream)
        OutputStream->write(out);
}

// ---------------------------------------------------------------------------------------------
// Frames and pictures

QString TJxQRPDFFilter::FrameToPDF(const TQRFrame& Frame, const TJxQrExtRect& Rect)
{
    const double x = Rect.Left;
    const double y = Rect.Top;
    const double w = Rect.Width;
    const double h = Rect.Height;
    QString out = CRLF + QString::number(Frame.Width) + QStringLiteral(" w") + CRLF +
                  ColorToPDFRGB(Frame.Color) + QStringLiteral(" RG");
    const QString dashes = DashArray(Frame);
    // A picture's frame is not inside q ... Q: the pattern goes back to solid after its lines.
    const QString solidAgain = dashes.isEmpty() ? QString() : CRLF + QStringLiteral("[] 0 d");
    out += dashes;
    // One closed rectangle joins the corners properly; separate sides are drawn only when some are
    // missing.
    if (AllFrameSides(Frame)) {
        out += CRLF + FormatNumber(x) + u' ' + FormatNumber(y - h) + u' ' + FormatNumber(w) + u' ' +
               FormatNumber(h) + QStringLiteral(" re") + CRLF + u'S';
        return out + solidAgain;
    }
    const auto side = [&](double x1, double y1, double x2, double y2) {
        out += CRLF + FormatNumber(x1) + u' ' + FormatNumber(y1) + QStringLiteral(" m") + CRLF +
               FormatNumber(x2) + u' ' + FormatNumber(y2) + QStringLiteral(" l") + CRLF + u'S';
    };
    if (Frame.DrawTop) side(x, y, x + w, y);
    if (Frame.DrawRight) side(x + w, y, x + w, y - h);
    if (Frame.DrawBottom) side(x + w, y - h, x, y - h);
    if (Frame.DrawLeft) side(x, y - h, x, y);
    return out + solidAgain;
}

QString TJxQRPDFFilter::DashArray(const TQRFrame& Frame)
{
    const QList<qreal> pattern = DashPattern(Frame.Style);
    if (pattern.isEmpty()) return QString();
    // The pattern is in multiples of the line width, while PDF wants lengths: 3 and 1 at width 2
    // give [6 2]. A width of 0 counts as 1, since a pattern of zeros alone is not allowed.
    const double width = std::max(1, Frame.Width);
    QStringList lengths;
    for (const qreal length : pattern)
        lengths << QString::number(length * width);
    return CRLF + u'[' + lengths.join(u' ') + QStringLiteral("] 0 d");
}

// The background is filled first, so that the frame's lines lie over it. The surrounding q and Q
// keep colours, line width and dashes from reaching later output.
QString TJxQRPDFFilter::WriteFrameBox(const TJxQrExtRect& Rect, TColor Color, const TQRFrame& Frame,
                                      bool PaintBackground, bool, bool, bool)
{
    QString out = QStringLiteral("q") + CRLF;
    if (PaintBackground)
        out += QStringLiteral("0 w") + CRLF + ColorToPDFRGB(Color) + QStringLiteral(" rg") + CRLF +
               FormatNumber(Rect.Left) + u' ' + FormatNumber(Rect.Top - Rect.Height) + u' ' +
               FormatNumber(Rect.Width) + u' ' + FormatNumber(Rect.Height) + QStringLiteral(" re") + CRLF +
               u'f';
    return out + FrameToPDF(Frame, Rect) + CRLF + u'Q';
}

QString TJxQRPDFFilter::PlaceImage(int ImageIndex, const TJxQrExtRect& Rect, bool WithFrame,
                                   const TQRFrame* Frame)
{
    // PDF draws a picture into a square of one unit; the matrix stretches it to the box and moves
    // it to the lower left corner. The frame follows after Q, since inside it the matrix would
    // scale its coordinates as well.
    QString out = QStringLiteral("q") + CRLF + FormatNumber(Rect.Width) + QStringLiteral(" 0 0 ") +
                  FormatNumber(Rect.Height) + u' ' + FormatNumber(Rect.Left) + u' ' +
                  FormatNumber(Rect.Top - Rect.Height) + QStringLiteral(" cm") + CRLF +
                  QStringLiteral("/Img") + QString::number(ImageIndex) + QStringLiteral(" Do") + CRLF + u'Q';
    if (WithFrame && Frame) out += FrameToPDF(*Frame, Rect);
    return out;
}

// Returns the index of a picture already in the document, or -1 when a new one is needed. The
// OnEncodeGraphic handler decides first: it may demand a new picture through UniqueImage or by an
// index past the list's end, or name an existing one. A negative index leaves the choice to the
// search by control, which also finds pictures of earlier pages.
int TJxQRPDFFilter::FindReusableImage(QObject* Control, bool& UniqueImage)
{
    int index = -1;
    if (GlobalExportSettings && GlobalExportSettings->OnEncodeGraphic)
        GlobalExportSettings->OnEncodeGraphic(this, Control, UniqueImage, index);
    if (UniqueImage) return -1;
    if (index >= 0 && index < FImageList.size()) return index;
    if (index >= FImageList.size()) return -1;
    for (qsizetype i = 0; i < FImageList.size(); ++i)
        if (FImageList[i].Control == Control) return static_cast<int>(i);
    return -1;
}

QString TJxQRPDFFilter::WriteImageObject(const QImage& Bitmap, const TJxQrExtRect& Rect, bool WithFrame,
                                         QObject* Control)
{
    const TJxQRPDFSettings& settings = pdfSettings();
    const QImage picture = PictureAtImageDPI(Bitmap, settings.ImageDPI());
    if (picture.isNull()) return QString();
    const bool jpeg = settings.ExportImageFormat() == ifJPG;
    QByteArray data;
    if (jpeg) {
        data = GraphicToJPEGStream(picture, settings.JPEGQuality());
    } else {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
        // QImage pads its rows to four bytes, but the PDF data must not contain the padding: a row
        // 5 pixels wide takes 15 bytes of a 16-byte line.
        const qsizetype rowBytes = qsizetype(rgb.width()) * 3;
        data.reserve(rowBytes * rgb.height());
        for (int y = 0; y < rgb.height(); ++y)
            data.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rowBytes);
    }
    const int number = NextObjectNumber();
    FImageList.append(ImageEntry{number, Control});
    const int index = static_cast<int>(FImageList.size()) - 1;
    // The size before appending is this picture's own offset in the block; WritePage turns it into
    // a file position.
    FPageImageOffsets.append(PageImage{FImageObjects.size(), number});
    QByteArray object =
        ObjectHeader(number).toLatin1() + "\r\n<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/Name /Img" +
        QByteArray::number(index) + "\r\n/Width " + QByteArray::number(picture.width()) + "\r\n/Height " +
        QByteArray::number(picture.height()) + "\r\n/BitsPerComponent 8\r\n/ColorSpace/DeviceRGB\r\n" +
        (jpeg ? QByteArray("/Filter /DCTDecode") : QByteArray()) + "\r\n/Length " +
        QByteArray::number(data.size()) + "\r\n>>\r\nstream\r\n";
    FImageObjects += object;
    FImageObjects += data;
    FImageObjects += "\r\nendstream\r\nendobj\r\n";
    const auto* printable = qobject_cast<const TQRPrintable*>(Control);
    const QString placed =
        PlaceImage(index, Rect, WithFrame && printable, printable ? &printable->Frame() : nullptr);
    DoEncodeGraphicDone(Control, index);
    return placed;
}

// Places a picture, reusing one already stored when possible. Without Graphic the control itself
// is drawn to a bitmap, which needs a TQRPrintable; for other objects the result is empty.
QString TJxQRPDFFilter::WriteBitmap(QObject* AObject, const QImage* Graphic, const TJxQrExtRect& Rect,
                                    bool UniqueImage)
{
    const TJxQRPDFSettings& settings = pdfSettings();
    if ((Graphic && Graphic->isNull()) || !settings.ExportImages()) return QString();
    // A copy, because the handler called in FindReusableImage may change it.
    bool unique = UniqueImage;
    const int reuse = FindReusableImage(AObject, unique);
    const auto* printable = qobject_cast<const TQRPrintable*>(AObject);
    if (reuse >= 0) {
        const bool withFrame = printable && !qobject_cast<const TQRCustomRichText*>(AObject);
        return PlaceImage(reuse, Rect, withFrame, printable ? &printable->Frame() : nullptr);
    }
    if (Graphic) return WriteImageObject(*Graphic, Rect, true, AObject);
    if (!printable) return QString();
    return WriteImageObject(ImageControlToBitmap(*printable, settings.ImagePixelFormat()), Rect, true,
                            AObject);
}

// Shapes go the same way as pictures, but without a frame, whether reused or new.
QString TJxQRPDFFilter::WriteShapeBitmap(TQRShape& Shape, const TJxQrExtRect& Rect)
{
    const TJxQRPDFSettings& settings = pdfSettings();
    if (!settings.ExportImages()) return QString();
    bool unique = false;
    const int reuse = FindReusableImage(&Shape, unique);
    if (reuse >= 0) return PlaceImage(reuse, Rect, false, nullptr);
    return WriteImageObject(ShapeToBitmap(Shape, settings.ImagePixelFormat()), Rect, false, &Shape);
}

void TJxQRPDFFilter::WriteRichText(TQRPrintable& Control, const QImage& Graphic, const QByteArray& Stream,
                                   double X, double Y, bool ByFlag)
{
    const TJxQRPDFSettings& settings = pdfSettings();
    if (!PageWorkAllowed() || !settings.ExportRichText()) return;
    if (settings.RichTextEncodingType() == rtPlainText) {
        TJxQRDocumentFilter::WriteRichText(Control, Graphic, Stream, X, Y, ByFlag);
        return;
    }
    if (!BandBufferOpen) ResetBuffer();
    // Asks for a new picture, because the search by control would otherwise return the one made
    // from this control's earlier text. The rectangle comes in tenths of a millimetre and is
    // turned into points here.
    BandBuffer += WriteBitmap(&Control, &Graphic, RectToDevice(GraphicExtRect(Graphic, X, Y)), true) + CRLF;
    WriteBandWhenLast(&Control, ByFlag);
}
