/*
 * Holds the texts in one hash that is built at the first lookup and only read afterwards.
 * LoadResString is its way in, while the about text is put together separately on each call from a
 * build setting.
 */
#include "filters/JxQrConsts.h"

#include "platform/report/Graphics.h"

#include <QHash>

int ScreenPixelsPerInch = qr::MetricDpi;

namespace
{

// Joins a first sentence to the cause and solution shared by both file errors, so the two messages
// differ only in their opening.
QString fileNotCreated(const char* first)
{
    return QString::fromLatin1(first) +
           QStringLiteral("\r\n\r\nPossible cause: It could be in use by some other application.\r\n\r\n"
                          "Solution: Re-try the failed operation after closing the other application or "
                          "specify another file name.");
}

const QHash<int, QString>& table()
{
    using namespace JxQrConsts;
    // A local static is built once, on first use, so a lookup made while other units are still
    // starting finds the table ready.
    static const QHash<int, QString> texts = {
        {SQuickReport, QStringLiteral("QuickReport")},
        {SFirst, QStringLiteral("First")},
        {SPrevious, QStringLiteral("Previous")},
        {SNext, QStringLiteral("Next")},
        {SLast, QStringLiteral("Last")},
        {SFirstPage, QStringLiteral("First Page")},
        {SPreviousPage, QStringLiteral("Previous Page")},
        {SNextPage, QStringLiteral("Next Page")},
        {SLastPage, QStringLiteral("Last Page")},
        {SHTMLDocument, QStringLiteral("HTML Document")},
        {SPDFDocument, QStringLiteral("Adobe Acrobat Document")},
        {SRTFDocument, QStringLiteral("Rich Text Format")},
        {SExcelWorksheet, QStringLiteral("Microsoft Excel Worksheet")},
        {STextDocument, QStringLiteral("Text Document")},
        {SGIFImageFile, QStringLiteral("GIF Image File")},
        {SJPEGImageFile, QStringLiteral("JPEG Image File")},
        {SBitmapFile, QStringLiteral("Bitmap File")},
        {SEnhancedMetafile, QStringLiteral("Enhanced Metafile")},
        {SWindowsMetafile, QStringLiteral("Windows Metafile")},
        {SFileNotCreated, fileNotCreated("File could not be created!")},
        {SCSSFileNotCreated, fileNotCreated("CSS File could not be created!")},
        {SPDFImageFormats, QStringLiteral("The PDF export supports only JPEG and BMP image formats")},
        {SRTFImageFormats, QStringLiteral("The RTF export supports only JPEG and BMP image formats")},
    };
    return texts;
}

} // namespace

QString LoadResString(int id)
{
    // An unknown identifier, such as 65514, gives an empty string and adds no entry to the hash.
    return table().value(id);
}

QString JxQrAboutText()
{
    // QStringLiteral needs a string literal, so a build that overrides JXQR_MAKER_ADDRESS must
    // define it with its quotes.
    return QStringLiteral("JxQRFilters - WYSIWYG Export Filters for QuickReport (%1)")
        .arg(QStringLiteral(JXQR_MAKER_ADDRESS));
}
