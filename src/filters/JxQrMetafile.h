#pragma once
// A finished report page recorded as metafile records through libUEMF: texts with their fonts and
// alignment, pens and brushes, rectangles, ellipses, lines and pictures, with their clipping.
// Coordinates are the page's tenths of a millimetre, mapped onto the reference device's pixels.

#include <QByteArray>
#include <QSize>

namespace qr
{
class PagePicture;
}

// The page as the bytes of an enhanced metafile (Enhanced) or of a Windows metafile with the
// placeable header. Size is the page in pixels of the reference device (96 per inch); with
// FillUnusedArea the whole page is first filled with white. Raises Exception when a record cannot be
// made.
QByteArray PageToMetafile(const qr::PagePicture& Page, QSize Size, bool Enhanced, bool FillUnusedArea);
