#pragma once
// The texts of the export filters (filter names, navigator texts, error texts), looked up by
// identifier, and the pixels per inch their measurements use.

#include <QString>

// Build settings naming the maker of the filters.
#ifndef JXQR_VENDOR_NAME
#define JXQR_VENDOR_NAME "Nuvrel"
#endif
#ifndef JXQR_MAKER_ADDRESS
#define JXQR_MAKER_ADDRESS "https://nuvrel.example"
#endif

namespace JxQrConsts
{

enum : int {
    SQuickReport = 65523,
    SFirst = 65524,
    SPrevious = 65525,
    SNext = 65526,
    SLast = 65527,
    SFirstPage = 65528,
    SPreviousPage = 65529,
    SNextPage = 65530,
    SLastPage = 65531,
    SHTMLDocument = 65532,
    SPDFDocument = 65533,
    SRTFDocument = 65534,
    SExcelWorksheet = 65535,
    STextDocument = 65504,
    SGIFImageFile = 65505,
    SJPEGImageFile = 65506,
    SBitmapFile = 65507,
    SEnhancedMetafile = 65508,
    SWindowsMetafile = 65509,
    SFileNotCreated = 65510,
    SCSSFileNotCreated = 65511,
    SPDFImageFormats = 65512,
    SRTFImageFormats = 65513,
};

} // namespace JxQrConsts

// The text of a resource identifier; empty for an identifier that has none.
QString LoadResString(int id);

// The pixels per inch of the filters' text extents and font metrics: the engine's fixed 96, stored
// when the unit starts.
extern int ScreenPixelsPerInch;

// "JxQRFilters - WYSIWYG Export Filters for QuickReport" and the maker's address in parentheses.
QString JxQrAboutText();
