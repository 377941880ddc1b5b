/*
 * Writes a report as one RTF document whose texts, pictures and boxes are placed at absolute
 * positions on the page. Items number their fonts and colours through FFontTable and FColorTable
 * as they come, so the header holding those tables can be composed only after the last page. Until
 * then the pages collect in body_, and a body above the limit moves to a temporary file.
 * EndDocument then writes header, temporary file, remaining body and closing brace, in that order,
 * and commits. BeginDocument must succeed first: without its body stream, WriteBody drops its text
 * and EndDocument finds no file to write.
 */
#include "filters/JxQrRtf.h"

#include "filters/JxQrConsts.h"
#include "filters/JxQrPictures.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/QuickRpt.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtEndian>

#include <functional>
#include <new>
#include <optional>

namespace
{

const QString CRLF = QStringLiteral("\r\n");
// A font number taken by a merged rich text; its entry comes from the merged font table.
const QString DummyFont = QStringLiteral("RTFDummyFont");
// The code page of the bytes written (vcl::ToAnsi), named in the header.
constexpr int AnsiCodePage = 1252;
// The largest side a metafile's 16-bit fields can hold.
constexpr int MetafileMaxSide = 65535;

// Shared by all RTF filters of the process, not kept per document; 64 MiB until SetBodyMemoryLimit
// changes it.
qint64 bodyMemoryLimit = qint64(64) * 1024 * 1024;

const TJxQRRTFSettings& rtfSettings()
{
    return FormatSettings(&TJxQRExportSettings::RTF);
}

// Each word begins with a blank, which ends the control word before it and is not shown as text.
struct StyleWords {
    TFontStyle style;
    const char* on;
    const char* off;
};
// In the order they are written.
const StyleWords styleWords[] = {
    {fsBold, " \\b", " \\b0"},
    {fsItalic, " \\i", " \\i0"},
    {fsStrikeOut, " \\strike", " \\strike0"},
    {fsUnderline, " \\ul", " \\ul0"},
};

// ---------------------------------------------------------------------------------------------
// Control words of a merged rich text

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The name is a view into the text being rewritten and is valid just for the duration of the
// callback. A missing number also reads as 0, so hasParam has to be tested.
struct ControlWord {
    QStringView name;
    bool hasParam;
    int param;
    QChar next; // the character after the word and its number
};

// The replacement of a control word (without its delimiter), or nothing to keep it.
using WordRewrite = std::function<std::optional<QString>(const ControlWord&)>;

// Rewrites the control words of RTF text. Words are read whole (a number is never taken for the
// start of a longer one), escaped characters stay text, and \bin data is copied untouched.
QString RewriteControlWords(const QString& s, const WordRewrite& rewrite)
{
    QString out;
    out.reserve(s.size() + s.size() / 8);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        // Plain characters are copied one by one, and so is a lone backslash at the very end,
        // which has nothing after it to form a word.
        if (s[i] != u'\\' || i + 1 >= n) {
            out += s[i++];
            continue;
        }
        if (!isAsciiLetter(s[i + 1])) {
            // A hex escape such as \'e9 is four characters, cut short at the end of the text;
            // other symbols are two. Taking an escaped backslash as a pair keeps its second half
            // from starting a word.
            const qsizetype length = s[i + 1] == u'\'' ? std::min<qsizetype>(4, n - i) : 2;
            out += QStringView(s).mid(i, length);
            i += length;
            continue;
        }
        // j ends at the last letter and k at the last digit: for \fs24 that is 3 and 5, giving
        // name fs and number 24. A minus sign belongs to the number only if a digit follows.
        qsizetype j = i + 1;
        while (j < n && isAsciiLetter(s[j]))
            ++j;
        qsizetype k = j;
        if (k + 1 < n && s[k] == u'-' && isAsciiDigit(s[k + 1])) ++k;
        while (k < n && isAsciiDigit(s[k]))
            ++k;
        const bool hasParam = k > j;
        const ControlWord word{QStringView(s).mid(i + 1, j - i - 1), hasParam,
                               hasParam ? QStringView(s).mid(j, k - j).toInt() : 0, k < n ? s[k] : QChar()};
        const std::optional<QString> replaced = rewrite(word);
        if (replaced)
            out += *replaced;
        else
            out += QStringView(s).mid(i, k - i);
        i = k;
        // The delimiting blank is copied even if the word was replaced, so a callback returns its
        // word without one. A word removed altogether would leave this blank behind as text.
        if (i < n && s[i] == u' ') out += s[i++];
        // Binary data may contain bytes that look like backslashes, so the stated count is
        // skipped, starting after the delimiter and limited to what is left.
        if (word.name == u"bin" && word.param > 0) {
            const qsizetype length = std::min<qsizetype>(word.param, n - i);
            out += QStringView(s).mid(i, length);
            i += length;
        }
    }
    return out;
}

QString numberedWord(QStringView name, int number)
{
    return u'\\' + name.toString() + QString::number(number);
}

// ---------------------------------------------------------------------------------------------
// Bitmap files

QImage flattenedOnWhite(const QImage& image)
{
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

QString hexDigits(quint32 value, int digits)
{
    // Pads with zeros but does not cut: 10 at four digits is 000A, and a value too large for the
    // width comes out longer.
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

TJxQRRTFFilter::TJxQRRTFFilter(const QString& fileName) : TJxQRDocumentFilter(fileName) {}

TJxQRRTFFilter::~TJxQRRTFFilter() = default;

QString TJxQRRTFFilter::GetFilterName() const
{
    return LoadResString(JxQrConsts::SRTFDocument);
}

qint64 TJxQRRTFFilter::BodyMemoryLimit()
{
    return bodyMemoryLimit;
}

void TJxQRRTFFilter::SetBodyMemoryLimit(qint64 bytes)
{
    bodyMemoryLimit = bytes;
}

// ---------------------------------------------------------------------------------------------
// Units and texts

double TJxQRRTFFilter::ConvertX(double X)
{
    // The input has 254 units to the inch, tenths of a millimetre, and the result 1440, twips: 254
    // gives 1440, and 2100 gives about 11905.5.
    return static_cast<double>(static_cast<long double>(X) * 1440.0L / 254.0L);
}

double TJxQRRTFFilter::ConvertY(double Y)
{
    return static_cast<double>(static_cast<long double>(Y) * 1440.0L / 254.0L);
}

TJxQrExtPoint TJxQRRTFFilter::PointToDevice(QPoint P)
{
    // Dividing by the factor turns pixels into tenths of a millimetre, the unit ConvertX and
    // ConvertY expect.
    return TJxQrExtPoint{ConvertX(P.x() / XFactor()), ConvertY(P.y() / YFactor())};
}

QString TJxQRRTFFilter::EscapeText(const QString& S)
{
    QString out;
    out.reserve(S.size() + 8);
    for (const QChar c : S) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
            out += c;
        } else if (c.unicode() < 0x80) {
            out += c;
        } else if (const int code = vcl::AnsiCode(c); code >= 0) {
            // A character that the code page has is written as its byte, é as \'e9.
            out += QStringLiteral("\\'") + hexDigits(static_cast<quint32>(code), 2).toLower();
        } else {
            out += QStringLiteral("\\u") + QString::number(static_cast<qint16>(c.unicode())) + u'?';
        }
    }
    return out;
}

double TJxQRRTFFilter::FrameWidthTwips(const TQRFrame& Frame)
{
    return ConvertX(Frame.Width / XFactor());
}

int TJxQRRTFFilter::ColorIndex(TColor Color)
{
    // Looks the colour up and adds it if new, so the call has a side effect and must come before
    // the colour table is written out.
    const QString hex = ColorToHTMLHex(Color);
    qsizetype at = FColorTable.indexOf(hex);
    if (at < 0) {
        FColorTable.append(hex);
        at = FColorTable.size() - 1;
    }
    // Numbers start at 1 because the header opens the table with an empty entry, number 0, for the
    // automatic colour.
    return static_cast<int>(at) + 1;
}

int TJxQRRTFFilter::FontNumber(const TJxQrFontAttrib& Font)
{
    // The default character set stands for the system's ANSI set, that of the code page written.
    // Written as such it makes LibreOffice garble every character beyond ASCII.
    const int charset = Font.Charset == DEFAULT_CHARSET ? ANSI_CHARSET : Font.Charset;
    // Character set and face together identify a font, for example 0 Arial. The position in the
    // list is its number in text already written, so entries must not be removed or reordered
    // before the header is made.
    const QString key = QString::number(charset) + u' ' + Font.Name;
    for (qsizetype n = 0; n < FFontTable.size(); ++n)
        if (FFontTable[n].compare(key, Qt::CaseInsensitive) == 0) return static_cast<int>(n);
    FFontTable.append(key);
    return static_cast<int>(FFontTable.size()) - 1;
}

QString TJxQRRTFFilter::FontTableText()
{
    QString text;
    for (qsizetype n = 0; n < FFontTable.size(); ++n) {
        const QString& entry = FFontTable[n];
        // Placeholders are skipped but still counted, so the entries after them keep their
        // numbers.
        if (entry == DummyFont) continue;
        // The first blank ends the character set; later ones belong to the face, as in 0 Times New
        // Roman.
        const qsizetype blank = entry.indexOf(u' ');
        // A face name could end its entry early or open a group: it is escaped and loses any ";".
        QString name = EscapeText(entry.mid(blank + 1));
        name.remove(u';');
        text += QStringLiteral("{\\f") + QString::number(n) + QStringLiteral("\\fcharset") +
                entry.left(blank) + u' ' + name + QStringLiteral(";}");
    }
    return text;
}

QString TJxQRRTFFilter::ColorTableText() const
{
    QString text;
    for (const QString& entry : FColorTable) {
        // The list mixes two forms: colours of merged rich text are finished RTF entries, the
        // others are six hex digits. FF8000 becomes red 255, green 128, blue 0.
        if (entry.contains(QLatin1String("\\red"))) {
            text += entry;
            continue;
        }
        text += QStringLiteral("\\red") + HexToDecimalText(entry.mid(0, 2)) + QStringLiteral("\\green") +
                HexToDecimalText(entry.mid(2, 2)) + QStringLiteral("\\blue") +
                HexToDecimalText(entry.mid(4, 2)) + u';';
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// The document

void TJxQRRTFFilter::BeginDocument()
{
    try {
        // The document is written under a temporary name and takes the target's name only when it
        // is complete: a save that fails leaves no partial file, and an older file stays whole.
        auto file = std::make_unique<QSaveFile>(WorkFileName());
        if (!file->open(QIODevice::WriteOnly)) throw Exception(file->errorString());
        // Set only once the file is open. EndDocument takes a null pointer to mean that there is
        // nothing to finish.
        FRTFFile = std::move(file);
    } catch (const std::exception&) {
        FRTFFile.reset();
        SetAborted(true);
        ReportError(this, LoadResString(JxQrConsts::SFileNotCreated));
        return;
    }
    OptimizeBackground = rtfSettings().OptimizeBackgroundPainting();
    body_.clear();
    // The buffer works directly on body_, and OutputStream is a plain pointer to the buffer, so
    // neither may be replaced while the document is open.
    bodyStream_ = std::make_unique<QBuffer>(&body_);
    bodyStream_->open(QIODevice::WriteOnly);
    OutputStream = bodyStream_.get();
    // Numbering starts afresh for each document; entries left from an earlier one would shift the
    // numbers or add unused fonts and colours.
    FFontTable.clear();
    FColorTable.clear();
    FMergedFonts.clear();
    FOpenWords.clear();
    FCloseWords.clear();
    FTempStream.reset();
    FTempUsed = false;
    FTempFileName.clear();
}

void TJxQRRTFFilter::WriteBody(const QString& Text)
{
    if (!bodyStream_) return;
    // The limit is measured in encoded bytes, the form in which the text is stored.
    const QByteArray bytes = vcl::ToAnsi(Text);
    try {
        if (body_.size() + bytes.size() > bodyMemoryLimit) {
            SpillBodyToTempFile(bytes);
            return;
        }
        bodyStream_->write(bytes);
    } catch (const std::bad_alloc&) {
        // Running out of memory is handled like reaching the limit: what has been collected goes
        // to disk and the new bytes start an empty buffer.
        SpillBodyToTempFile(bytes);
    }
}

void TJxQRRTFFilter::WriteOutput(const QString& Text)
{
    WriteBody(Text);
}

void TJxQRRTFFilter::SpillBodyToTempFile(const QByteArray& Bytes)
{
    // The file is made at the first spill; later spills append to it.
    if (!FTempUsed) {
        // Made by the system with a unique name; removed when the writer goes, whatever happens.
        const QString folder = QDir::tempPath();
        const QString notCreated = QStringLiteral("The temporary file of the RTF document could not be "
                                                  "created in %1: %2");
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            throw Exception(notCreated.arg(qEnvironmentVariable("TMPDIR", folder),
                                           QStringLiteral("the folder does not exist")));
        auto temp = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/JxQRXXXXXX.tmp"));
        if (!temp->open()) throw Exception(notCreated.arg(folder, temp->errorString()));
        FTempFileName = temp->fileName();
        FTempStream = std::move(temp);
        FTempUsed = true;
    }
    // A short write throws before body_ is cleared.
    if (FTempStream->write(body_) != body_.size())
        throw Exception(QStringLiteral("The temporary file %1 of the RTF document could not be written: %2")
                            .arg(FTempFileName, FTempStream->errorString()));
    body_.clear();
    // The buffer's position still stands at the old end, so it has to go back to 0 after body_ is
    // emptied. The new bytes stay in memory: with 60 MiB held and 10 MiB arriving, 60 go to the
    // file and 10 remain, which keeps file first, memory second as the order of the text.
    bodyStream_->seek(0);
    bodyStream_->write(Bytes);
}

void TJxQRRTFFilter::DoBeginPage()
{
    TJxQRDocumentFilter::DoBeginPage();
    // Opens the group that EndPage closes with the brace in its page ending.
    WriteBody(QStringLiteral("{") + CRLF);
}

void TJxQRRTFFilter::EndPage()
{
    if (PageWorkAllowed()) {
        // The band's output has to come before the page ending, as that closes the page's group.
        if (!BandBuffer.isEmpty()) {
            WriteBody(BandBuffer);
            // Written once: a band left open must not carry its output into the next page again.
            BandBuffer.clear();
            BandBufferOpen = false;
        }
        // The break goes into a plain paragraph: one that keeps the frame of the page's last text
        // is no page break for LibreOffice, which then lays every page over the first.
        WriteBody(
            (PageNumber() == PageCount ? QStringLiteral("\\par}") : QStringLiteral("\\par\\pard\\page}")) +
            CRLF);
    }
    TJxQRDocumentFilter::EndPage();
}

void TJxQRRTFFilter::WriteTextItem(const TJxQrTextRec& Rec)
{
    // The frame is wider than the measured text (FrameWidth) and lies on the text's anchor: its left
    // end, its right end or its centre, with the paragraph aligned the same way, so that the text
    // keeps the report's place in a reader whose layout runs wider.
    const double width = FrameWidth(Rec.Extent.X);
    // A text 1000 twips wide gets a frame of 1260. Right-aligned at 5000 it starts at 3740, and
    // centred at 5000 it starts at 4370.
    double x = Rec.Pos.X;
    QString alignment = QStringLiteral("\\ql");
    if (Rec.Alignment == taRightJustify) {
        x -= width;
        alignment = QStringLiteral("\\qr");
    } else if (Rec.Alignment == taCenter) {
        x -= width / 2;
        alignment = QStringLiteral("\\qc");
    }
    // \fs counts half points, hence twice the size: 10 points is \fs20. Looking up font and colour
    // here also enters them in the document's tables.
    FOpenWords = QStringLiteral("\\f") + QString::number(FontNumber(Rec.Font)) + QStringLiteral("\\cf") +
                 QString::number(ColorIndex(Rec.Font.Color)) + QStringLiteral("\\fs") +
                 QString::number(2 * Rec.Font.Size);
    FCloseWords.clear();
    for (const StyleWords& words : styleWords) {
        if (!(Rec.Font.Style & words.style)) continue;
        FOpenWords += QLatin1String(words.on);
        FCloseWords += QLatin1String(words.off);
    }
    FOpenWords += alignment;
    // A reader paints a text's frame opaque: it takes the colour of the box beneath it.
    if (Rec.BGColor != clNone)
        FOpenWords += QStringLiteral("\\cbpat") + QString::number(ColorIndex(Rec.BGColor));
    // A text wider than the box the preview cuts it at gets the box as a frame of fixed height, one
    // line high at most, which hides the lines it wraps into.
    const TJxQrExtRect& box = Rec.Clip;
    // The edge of the text itself, computed from its measured width and not from the wider frame,
    // so the clip test does not react to the added room.
    const double textLeft = Rec.Alignment == taRightJustify ? Rec.Pos.X - Rec.Extent.X
                            : Rec.Alignment == taCenter     ? Rec.Pos.X - Rec.Extent.X / 2
                                                            : Rec.Pos.X;
    QString frame;
    // The height is what is left of the box below the text's top, at least 1 and at most 1.15
    // lines; the inner maximum keeps the clamp's bounds in order. A box from 1000 to 1300 with
    // text at 1100 and 240 high leaves 200, below the cap of 276. The minus sign makes the height
    // exact, so the frame cannot grow.
    if (CrossesClip(Rec, textLeft, Rec.Extent.X))
        frame = FormatNumber(box.Width) + QStringLiteral("\\absh-") +
                FormatNumber(
                    std::clamp(box.Top + box.Height - Rec.Pos.Y, 1.0, std::max(1.0, 1.15 * Rec.Extent.Y))) +
                QStringLiteral("\\posy") + FormatNumber(Rec.Pos.Y) + QStringLiteral("\\posx") +
                FormatNumber(box.Left);
    else
        frame = FormatNumber(width) + QStringLiteral("\\posy") + FormatNumber(Rec.Pos.Y) +
                QStringLiteral("\\posx") + FormatNumber(x);
    // \par ends the paragraph before and \pard drops its settings, so no frame or alignment
    // carries over. Rec.Text is inserted as it stands and must already be escaped.
    WriteItemOutput(QStringLiteral("\\par\\pard\\sbys\\pvpg\\phpg\\absw") + frame + FOpenWords + u' ' +
                    Rec.Text + u' ' + FCloseWords + CRLF);
}

double TJxQRRTFFilter::FrameWidth(double TextWidth)
{
    // Word processors lay text out wider than the screen's hinted metrics (LibreOffice by up to a
    // twelfth): a frame of the measured width would wrap its text.
    return TextWidth + TextWidth / 5 + 60;
}

void TJxQRRTFFilter::BeginTextBlock(QObject* Control, int X, int Y)
{
    TJxQRDocumentFilter::BeginTextBlock(Control, X, Y);
    // Words of the previous text must not reach a block that has not set its own.
    FOpenWords.clear();
    FCloseWords.clear();
}

QString TJxQRRTFFilter::HeaderText()
{
    const TJxQRRTFSettings& settings = rtfSettings();
    QString border;
    // Looking up the frame's colour can add an entry, so the border is composed before the colour
    // table is turned into text below.
    if (PageFrame && PageFrame->AnySide()) {
        const QString words = QStringLiteral("\\brdrs\\brdrw") +
                              FormatNumber(ConvertX(PageFrame->Width * 2 / XFactor())) +
                              QStringLiteral("\\brdrcf") + QString::number(ColorIndex(PageFrame->Color));
        border = QStringLiteral("\\pgbrdrhead\\pgbrdrfoot");
        if (PageFrame->DrawTop) border += QStringLiteral("\\pgbrdrt") + words;
        if (PageFrame->DrawBottom) border += QStringLiteral("\\pgbrdrb") + words;
        if (PageFrame->DrawLeft) border += QStringLiteral("\\pgbrdrl") + words;
        if (PageFrame->DrawRight) border += QStringLiteral("\\pgbrdrr") + words;
    }
    // The title from the settings wins; the report's own title is used when that is empty.
    const QString title = settings.Title().isEmpty() ? ReportTitle : settings.Title();
    const QDateTime now = QDateTime::currentDateTime();
    // The printer's orientation counts when there is a printer, otherwise that of the report's
    // page; with neither, the page is taken as upright.
    const TQRPrinter* printer = QRPrinter();
    const bool landscape = printer ? printer->Orientation() == poLandscape
                                   : Report() && Report()->Page().Orientation() == poLandscape;

    QString header = QStringLiteral("{\\rtf1\\ansi\\ansicpg") + QString::number(AnsiCodePage) +
                     QStringLiteral("\\deff0\\deftab720");
    // Merged entries already carry their final numbers, those held by the placeholders that
    // FontTableText leaves out, so the two parts do not overlap.
    header += QStringLiteral("{\\fonttbl") + FontTableText() + FMergedFonts + u'}';
    header += QStringLiteral("{\\colortbl;") + ColorTableText() + u'}';
    header += QStringLiteral("{\\info{\\title ") + EscapeText(title) + u'}';
    if (!settings.Subject().isEmpty())
        header += QStringLiteral("{\\subject ") + EscapeText(settings.Subject()) + u'}';
    header += QStringLiteral("{\\author ") + EscapeText(settings.Author()) + u'}';
    header += QStringLiteral("{\\keywords ") + EscapeText(settings.Keywords()) + u'}';
    header += QStringLiteral("{\\doccomm Produced by: ") + ProducerText() + u'}';
    // The second closing brace ends the info group opened before the title.
    header += QStringLiteral("{\\creatim\\yr%1\\mo%2\\dy%3\\hr%4\\min%5}}")
                  .arg(now.date().year(), 4, 10, QLatin1Char('0'))
                  .arg(now.date().month())
                  .arg(now.date().day())
                  .arg(now.time().hour())
                  .arg(now.time().minute());
    header += QStringLiteral("\\viewkind1");
    header += QStringLiteral("\\paperw") + FormatNumber(PageWidth) + QStringLiteral("\\paperh") +
              FormatNumber(PageHeight) + QStringLiteral("\\margl") + FormatNumber(PageMargins.Left) +
              QStringLiteral("\\margr") + FormatNumber(PageMargins.Right) + QStringLiteral("\\margt") +
              FormatNumber(PageMargins.Top) + QStringLiteral("\\margb") + FormatNumber(PageMargins.Bottom);
    if (landscape) header += QStringLiteral("\\landscape");
    header += QStringLiteral("\\headery0\\footery0") + border + CRLF;
    return header;
}

void TJxQRRTFFilter::WriteToTarget(const QByteArray& Bytes)
{
    // The exception leaves the QSaveFile uncommitted, so an older document at the target stays as
    // it was.
    if (FRTFFile->write(Bytes) != Bytes.size())
        throw Exception(QStringLiteral("The RTF file %1 could not be written: %2")
                            .arg(WorkFileName(), FRTFFile->errorString()));
}

void TJxQRRTFFilter::EndDocument()
{
    // A page begun and not ended is closed, so that the page groups stay balanced.
    if (PageWorkAllowed()) EndPage();
    if (!FRTFFile) return;
    if (PageFrame && PageFrame->AnySide()) ColorIndex(PageFrame->Color);
    // Composed after the last page has been flushed, when both tables hold each number the body
    // uses.
    WriteToTarget(vcl::ToAnsi(HeaderText()));
    // The temporary file holds the earlier part of the body and has to come before body_.
    if (FTempUsed) {
        if (!FTempStream->seek(0))
            throw Exception(QStringLiteral("The temporary file %1 of the RTF document could not be read: %2")
                                .arg(FTempFileName, FTempStream->errorString()));
        // Copied in pieces of 1 MiB, so that a body moved out for its size is not loaded whole
        // again. An empty piece before the end is a read error, and without the check the loop
        // would not finish.
        while (!FTempStream->atEnd()) {
            const QByteArray chunk = FTempStream->read(1 << 20);
            if (chunk.isEmpty())
                throw Exception(
                    QStringLiteral("The temporary file %1 of the RTF document could not be read: %2")
                        .arg(FTempFileName, FTempStream->errorString()));
            WriteToTarget(chunk);
        }
        FTempStream.reset();
    }
    WriteToTarget(body_);
    // Closes the outermost group, which HeaderText opens.
    WriteToTarget(QByteArrayLiteral("}"));
    if (!FRTFFile->commit())
        throw Exception(QStringLiteral("The RTF file %1 could not be written: %2")
                            .arg(WorkFileName(), FRTFFile->errorString()));
    Release();
}

void TJxQRRTFFilter::Release()
{
    // The order follows the dependencies: OutputStream points into bodyStream_, which works on
    // body_. Dropping an uncommitted FRTFFile discards its temporary data. FTempUsed and
    // FMergedFonts keep their values until the next BeginDocument.
    OutputStream = nullptr;
    bodyStream_.reset();
    body_.clear();
    FFontTable.clear();
    FColorTable.clear();
    FTempStream.reset();
    FRTFFile.reset();
}

// ---------------------------------------------------------------------------------------------
// Pictures

QByteArray TJxQRRTFFilter::BitmapFileBytes(const QImage& Bitmap)
{
    // The depth follows the picture's format, so callers must keep the format they want; the other
    // formats, which may have transparency, are laid onto white at 24 bits.
    switch (Bitmap.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return BitmapFileData(Bitmap, 1);
    case QImage::Format_Indexed8:
        return BitmapFileData(Bitmap, 8);
    case QImage::Format_RGB555:
        return BitmapFileData(Bitmap, 15);
    case QImage::Format_RGB16:
        // Kept in 16 bits as 5-5-5, which every metafile reader takes.
        return BitmapFileData(Bitmap.convertToFormat(QImage::Format_RGB555), 15);
    case QImage::Format_RGB32:
        return BitmapFileData(Bitmap, 32);
    case QImage::Format_RGB888:
        return BitmapFileData(Bitmap, 24);
    default:
        return BitmapFileData(flattenedOnWhite(Bitmap), 24);
    }
}

QString TJxQRRTFFilter::LittleEndianHex(const QString& H)
{
    QString out;
    out.reserve(H.size());
    // Reverses the order of the digit pairs, not the digits: 0012ABCD becomes CDAB1200. The length
    // must be even, or the first digit is lost.
    for (qsizetype i = H.size() - 2; i >= 0; i -= 2)
        out += H.mid(i, 2);
    return out;
}

QString TJxQRRTFFilter::BytesToHex(const QByteArray& S)
{
    return QString::fromLatin1(S.toHex().toUpper());
}

qsizetype TJxQRRTFFilter::PosFrom(const QString& Sub, const QString& S, qsizetype Start)
{
    // Positions count from 1 and 0 means not found; a start below 1 is taken as 1. Looking for b
    // in abcb from 3 gives 4.
    if (Start < 1) Start = 1;
    const qsizetype at = S.indexOf(Sub, Start - 1);
    return at < 0 ? 0 : at + 1;
}

QString TJxQRRTFFilter::MetafileHeaderText(const QByteArray& BitmapFile, int Width, int Height)
{
    // Reads the size field that BitmapFileData stores at offset 2, so this needs the whole file,
    // including the file header that PictureGroup later cuts off.
    const quint32 fileSize =
        BitmapFile.size() >= 6 ? qFromLittleEndian<quint32>(BitmapFile.constData() + 2) : 0;
    // A file of 118 bytes gives 59 + 7 = 66 words.
    const quint32 stretch = fileSize / 2 + 7; // the stretch record, in words
    const auto le32 = [](quint32 v) { return LittleEndianHex(hexDigits(v, 8)); };
    const auto le16 = [](int v) { return LittleEndianHex(hexDigits(static_cast<quint32>(v) & 0xFFFF, 4)); };
    // Height goes before width. Both are cut to 16 bits, which is why PictureGroup shrinks larger
    // bitmaps first: 300 is 012C and is written as 2C01.
    const QString size = le16(Height) + le16(Width);
    return QStringLiteral("010009000003") + le32(stretch + 36) + QStringLiteral("0000") + le32(stretch) +
           QStringLiteral("0000050000000b0200000000050000000c02") + size +
           QStringLiteral("05000000090200000000050000000102ffffff000400000007010300") + le32(stretch) +
           QStringLiteral("430f2000cc000000") + size + QStringLiteral("00000000") + size +
           QStringLiteral("00000000") + CRLF;
}

QString TJxQRRTFFilter::MetafileGoalWords(const QImage& Bitmap)
{
    // A metafile has no size of its own: without its size in twips readers draw it a few pixels wide.
    const TJxQrExtPoint goal = PointToDevice(QPoint(Bitmap.width(), Bitmap.height()));
    return QStringLiteral("\\picwgoal") + FormatNumber(goal.X) + QStringLiteral("\\pichgoal") +
           FormatNumber(goal.Y);
}

QString TJxQRRTFFilter::PictureGroup(const QImage& Bitmap, const TJxQrExtRect& Rect, const TQRFrame* Frame,
                                     bool WithFrame, int UnscaledWidth, int UnscaledHeight)
{
    if (Bitmap.isNull()) return QString();
    const TJxQRRTFSettings& settings = rtfSettings();
    const bool jpeg = settings.ExportImageFormat() == ifJPG;
    QImage picture = Bitmap;
    // The metafile's sizes are 16-bit: a larger bitmap is made to fit (the scale words keep its size).
    if (!jpeg && (picture.width() > MetafileMaxSide || picture.height() > MetafileMaxSide)) {
        picture =
            picture.scaled(MetafileMaxSide, MetafileMaxSide, Qt::KeepAspectRatio, Qt::FastTransformation);
        // Scaling may change the format, and BitmapFileBytes picks the depth by it.
        picture = picture.convertToFormat(Bitmap.format());
    }
    QString data;
    if (jpeg) {
        // The count after \bin is that of the raw bytes. They travel as characters and become
        // bytes again in WriteBody, so the two conversions have to be exact opposites for the
        // count to hold. The closing brace is part of data because it must follow the last byte
        // directly.
        const QByteArray encoded = GraphicToJPEGStream(picture, settings.JPEGQuality());
        data =
            QStringLiteral("\\bin") + QString::number(encoded.size()) + u' ' + vcl::FromAnsi(encoded) + u'}';
    } else {
        const QByteArray file = BitmapFileBytes(picture);
        // A metafile holds the bitmap without its 14-byte file header, so that is skipped here.
        data = MetafileHeaderText(file, picture.width(), picture.height()) + BytesToHex(file.mid(14)) +
               QStringLiteral("030000000000}");
    }
    // The scale is a percentage of the stored picture: 400 pixels standing for 200 give 50, so the
    // picture keeps its place on the page whatever resolution it is stored in.
    QString out =
        QStringLiteral("\\par\\pard\\pvpg\\phpg\\posx") + FormatNumber(Rect.Left) +
        QStringLiteral("\\posy") + FormatNumber(Rect.Top) + QStringLiteral("{\\pict") +
        (jpeg ? QStringLiteral("\\jpegblip") : QStringLiteral("\\wmetafile8") + MetafileGoalWords(picture)) +
        QStringLiteral("\\picscalex") + FormatNumber(100.0 * UnscaledWidth / picture.width()) +
        QStringLiteral("\\picscaley") + FormatNumber(100.0 * UnscaledHeight / picture.height()) +
        QStringLiteral("\\picbmp\\picbpp4");
    // A picture border surrounds all four sides, so it is written only for a complete frame.
    if (WithFrame && Frame && AllFrameSides(*Frame))
        out += QStringLiteral("\\box\\brdrs\\brdrw") + FormatNumber(FrameWidthTwips(*Frame)) +
               QStringLiteral("\\brsp0\\brdrcf") + QString::number(ColorIndex(Frame->Color));
    return out + CRLF + data;
}

QString TJxQRRTFFilter::WriteBitmap(QObject* AObject, const QImage* Graphic, const TJxQrExtRect& Rect, bool)
{
    const TJxQRRTFSettings& settings = rtfSettings();
    if (!settings.ExportImages()) return QString();
    const auto* printable = qobject_cast<const TQRPrintable*>(AObject);
    QImage bitmap;
    // A picture handed in is used first; otherwise the control is drawn. With neither, the null
    // check below ends with an empty text.
    if (Graphic)
        bitmap = *Graphic;
    else if (printable)
        bitmap = ImageControlToBitmap(*printable, settings.ImagePixelFormat());
    if (bitmap.isNull()) return QString();
    // A resolution of 0 or less keeps the picture's own pixels, as -1 does.
    QImage picture = PictureAtImageDPI(bitmap, settings.ImageDPI());
    if (picture.isNull()) return QString();
    // Resampling may return another format; going back to the first keeps the colour depth that
    // was chosen.
    if (picture.format() != bitmap.format()) picture = picture.convertToFormat(bitmap.format());
    const bool withFrame = printable && !qobject_cast<const TQRCustomRichText*>(AObject);
    // The size before resampling is passed on as the unscaled size, from which PictureGroup works
    // out its scale.
    return PictureGroup(picture, Rect, withFrame ? &printable->Frame() : nullptr, withFrame, bitmap.width(),
                        bitmap.height());
}

QString TJxQRRTFFilter::WriteShapeBitmap(TQRShape& Shape, const TJxQrExtRect& Rect)
{
    const QImage bitmap = ShapeToBitmap(Shape, rtfSettings().ImagePixelFormat());
    return PictureGroup(bitmap, Rect, &Shape.Frame(), false, bitmap.width(), bitmap.height());
}

// ---------------------------------------------------------------------------------------------
// Boxes

QString TJxQRRTFFilter::RectangleObject(double X1, double Y1, double X2, double Y2)
{
    // The group is left open: the caller adds line and fill words and then the closing brace. The
    // sizes include both ends, so 100 to 300 is 201 wide.
    return QStringLiteral("{\\*\\do\\dobxpage\\dobypage\\dprect\\dpx") + FormatNumber(X1) +
           QStringLiteral("\\dpy") + FormatNumber(Y1) + QStringLiteral("\\dpxsize") +
           FormatNumber(X2 - X1 + 1) + QStringLiteral("\\dpysize") + FormatNumber(Y2 - Y1 + 1);
}

QString TJxQRRTFFilter::LineObject(const QString& LineWords, double X1, double Y1, double X2, double Y2)
{
    // The points are relative to the object's own position. From 100 to 300 at one height, the end
    // point is 200, 0 and the size 201 by 1. This group is left open as well.
    return QStringLiteral("{\\*\\do\\dobxpage\\dobypage\\dpline\\dpptx0\\dppty0\\dpptx") +
           FormatNumber(X2 - X1) + QStringLiteral("\\dppty") + FormatNumber(Y2 - Y1) +
           QStringLiteral("\\dpx") + FormatNumber(X1) + QStringLiteral("\\dpy") + FormatNumber(Y1) +
           QStringLiteral("\\dpxsize") + FormatNumber(X2 - X1 + 1) + QStringLiteral("\\dpysize") +
           FormatNumber(Y2 - Y1 + 1) + LineWords;
}

QString TJxQRRTFFilter::LineStyleWord(TPenStyle Style)
{
    switch (Style) {
    case psDash:
        return QStringLiteral("\\dplinedash");
    case psDot:
        return QStringLiteral("\\dplinedot");
    case psDashDot:
        return QStringLiteral("\\dplinedado");
    case psDashDotDot:
        return QStringLiteral("\\dplinedadodo");
    default:
        return QStringLiteral("\\dplinesolid");
    }
}

QString TJxQRRTFFilter::FrameLineObjects(const TJxQrExtRect& Rect, const TQRFrame& Frame,
                                         const QString& LineWords)
{
    const double l = Rect.Left;
    const double t = Rect.Top;
    const double r = Rect.Left + Rect.Width;
    const double b = Rect.Top + Rect.Height;
    QString out;
    // Each side is an object of its own, closed here, so a partial frame can have any combination
    // of sides.
    if (Frame.DrawTop) out += LineObject(LineWords, l, t, r, t) + u'}';
    if (Frame.DrawRight) out += LineObject(LineWords, r, t, r, b) + u'}';
    if (Frame.DrawBottom) out += LineObject(LineWords, l, b, r, b) + u'}';
    if (Frame.DrawLeft) out += LineObject(LineWords, l, t, l, b) + u'}';
    return out;
}

QString TJxQRRTFFilter::WriteFrameBox(const TJxQrExtRect& Rect, TColor Color, const TQRFrame& Frame,
                                      bool PaintBackground, bool, bool, bool)
{
    QString fill = QStringLiteral("\\dpfillpat0");
    if (PaintBackground) {
        const QString red = ColorComponentText(0, Color);
        const QString green = ColorComponentText(1, Color);
        const QString blue = ColorComponentText(2, Color);
        // Foreground and background get the same colour, so the fill comes out even whichever of
        // the two a reader uses.
        fill += QStringLiteral("\\dpfillfgcr") + red + QStringLiteral("\\dpfillfgcg") + green +
                QStringLiteral("\\dpfillfgcb") + blue + QStringLiteral("\\dpfillbgcr") + red +
                QStringLiteral("\\dpfillbgcg") + green + QStringLiteral("\\dpfillbgcb") + blue +
                QStringLiteral("\\dpfillpat1");
    }
    const double frameWidth = FrameWidthTwips(Frame);
    const QString line = QStringLiteral("\\dplinecor") + ColorComponentText(0, Frame.Color) +
                         QStringLiteral("\\dplinecog") + ColorComponentText(1, Frame.Color) +
                         QStringLiteral("\\dplinecob") + ColorComponentText(2, Frame.Color) +
                         QStringLiteral("\\dplinew") + FormatNumber(frameWidth);
    const bool allSides = AllFrameSides(Frame);
    QString out;
    // One rectangle serves for the fill and for a complete frame; its outline is hidden if a side
    // is missing or the width is 0. A partial frame then follows as separate lines, after the fill
    // so that they lie on top of it.
    if (PaintBackground || allSides)
        out = RectangleObject(Rect.Left, Rect.Top, Rect.Left + Rect.Width, Rect.Top + Rect.Height) +
              (allSides && Frame.Width > 0 ? LineStyleWord(Frame.Style) : QStringLiteral("\\dplinehollow")) +
              line + fill + u'}';
    if (Frame.AnySide() && !allSides)
        out += FrameLineObjects(Rect, Frame, LineStyleWord(Frame.Style) + line);
    return QStringLiteral("{\\lang1024 ") + out + u'}';
}

// ---------------------------------------------------------------------------------------------
// Rich text

void TJxQRRTFFilter::WriteRichText(TQRPrintable& Control, const QImage& Graphic, const QByteArray& Stream,
                                   double X, double Y, bool ByFlag)
{
    if (!PageWorkAllowed() || !rtfSettings().ExportRichText()) return;
    // A buffer that a band already has open is continued; resetting it would lose the items
    // collected so far.
    if (!BandBufferOpen) ResetBuffer();
    BandBuffer += MergeRichText(Stream, RectToDevice(GraphicExtRect(Graphic, X, Y)));
    WriteBandWhenLast(&Control, ByFlag);
}

QString TJxQRRTFFilter::MergeRichText(const QByteArray& Stream, const TJxQrExtRect& Rect)
{
    QString s = vcl::FromAnsi(Stream);

    // Fonts: each takes a number of the document's table, held by a placeholder there; its entry
    // goes to the merged fonts.
    const qsizetype fontsAt = s.indexOf(QLatin1String("{\\f0"));
    // Marks the end of the last font entry together with the table. The two characters added below
    // keep the entry's own brace and leave out the table's.
    const qsizetype fontsEnd = s.indexOf(QLatin1String(";}}"));
    if (fontsAt >= 0 && fontsEnd > fontsAt) {
        QString fonts = s.mid(fontsAt, fontsEnd + 2 - fontsAt);
        QHash<int, int> numbers;
        for (qsizetype p = fonts.indexOf(QLatin1String("{\\f")); p >= 0;
             p = fonts.indexOf(QLatin1String("{\\f"), p + 1)) {
            qsizetype d = p + 3;
            while (d < fonts.size() && isAsciiDigit(fonts[d]))
                ++d;
            // Skips groups that merely start with the same letters and have no number after \f.
            if (d == p + 3) continue;
            const int old = QStringView(fonts).mid(p + 3, d - p - 3).toInt();
            if (numbers.contains(old)) continue;
            // Takes the next number without a usable entry. With three fonts in the document, the
            // rich text's fonts 0 and 1 become 3 and 4. No search for an equal font is made, and
            // the placeholder has no blank, so FontNumber cannot match it.
            FFontTable.append(DummyFont);
            numbers.insert(old, static_cast<int>(FFontTable.size()) - 1);
        }
        const WordRewrite renumber = [&](const ControlWord& w) -> std::optional<QString> {
            // Compares the whole name, so \fs and \fcharset are left alone. An unknown number is
            // kept.
            if (w.name != u"f" || !w.hasParam) return std::nullopt;
            const auto it = numbers.constFind(w.param);
            if (it == numbers.constEnd()) return std::nullopt;
            return numberedWord(w.name, *it);
        };
        // Entries and text go through the same mapping, each in a single pass, so a number already
        // replaced is not replaced again when old and new ranges overlap.
        fonts = RewriteControlWords(fonts, renumber);
        s = RewriteControlWords(s, renumber);
        FMergedFonts += fonts;
    }

    // Colours: the header up to the colour table goes, each colour joins the document's table.
    const qsizetype colorsAt = s.indexOf(QLatin1String("\\colortbl"));
    const qsizetype colorsEnd = colorsAt >= 0 ? s.indexOf(u'}', colorsAt) : -1;
    if (colorsEnd >= 0) {
        const QStringList entries = s.mid(colorsAt + 9, colorsEnd - colorsAt - 9).split(u';');
        // Keeps the first brace and removes everything through the end of the colour table, fonts
        // included, which were collected above. The remaining text stays balanced.
        s.remove(1, colorsEnd);
        QHash<int, int> numbers;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const bool ended = i + 1 < entries.size();
            const qsizetype red = entries[i].indexOf(QLatin1String("\\red"));
            if (red < 0) {
                // An empty entry other than the first maps to 0. The first needs no mapping, as an
                // unmapped \cf0 already means the automatic colour.
                if (ended && i > 0) numbers.insert(static_cast<int>(i), 0); // the automatic colour
                continue;
            }
            // An entry without its ";" (the table's last) is taken as ended.
            FColorTable.append(entries[i].mid(red).trimmed() + u';');
            // The list's size after the append is the colour's number, counted from 1 as in
            // ColorIndex: with two colours present, the first one added becomes 3. Equal colours
            // are not merged here.
            numbers.insert(static_cast<int>(i), static_cast<int>(FColorTable.size()));
        }
        s = RewriteControlWords(s, [&](const ControlWord& w) -> std::optional<QString> {
            if (!w.hasParam || (w.name != u"cf" && w.name != u"cb" && w.name != u"highlight"))
                return std::nullopt;
            const auto it = numbers.constFind(w.param);
            if (it == numbers.constEnd()) return std::nullopt;
            return numberedWord(w.name, *it);
        });
    }

    s = RewriteControlWords(s, [](const ControlWord& w) -> std::optional<QString> {
        // Dropped only if another control word follows directly. Before a blank the word stays,
        // since its delimiter would otherwise remain as visible text.
        if (w.name == u"lang" && w.hasParam && w.param == 1049 && w.next == u'\\') return QString();
        if (w.name == u"viewkind" && w.hasParam && w.param == 4) return QStringLiteral("\\viewkind1");
        // Puts slightly tighter letter spacing in front of each font size: \fs24 becomes
        // \expnd-1\expndtw-6\fs24.
        if (w.name == u"fs")
            return QStringLiteral("\\expnd-1\\expndtw-6\\fs") +
                   (w.hasParam ? QString::number(w.param) : QString());
        return std::nullopt;
    });

    // The rich text sits in a brace pair of its own inside the text box, and the four closing
    // braces match the four groups opened here, so the merged text has to be balanced in itself.
    // Width and height gain 1, as in RectangleObject.
    return QStringLiteral("{\\lang1024{\\*\\do\\dobxpage\\dobypage\\dptxbx{\\dptxbxtext\\dpx") +
           FormatNumber(Rect.Left) + QStringLiteral("\\dpy") + FormatNumber(Rect.Top) +
           QStringLiteral("\\dpxsize") + FormatNumber(Rect.Width + 1) + QStringLiteral("\\dpysize") +
           FormatNumber(Rect.Height + 1) + QStringLiteral("\\dplinehollow{") + s + QStringLiteral("}}}}") +
           CRLF;
}
