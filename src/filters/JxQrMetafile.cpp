/*
 * Turns the display list of one report page into the bytes of an enhanced or a Windows metafile.
 * PageToMetafile picks the recorder for the format, PageRecording walks the page's items and
 * translates them into pens, brushes, fonts and drawing calls, and the recorder turns these into
 * library records. Both recorders take coordinates in tenths of a millimetre and share the base
 * class's scratch file handling, because the library writes to a named file whose bytes are read
 * back at the end. The order is fixed: the constructor writes the header and mapping records,
 * drawing follows, and Finish closes the recording. Failures surface as exceptions.
 */
#include "filters/JxQrMetafile.h"

#include "filters/JxQrPictures.h"
#include "platform/report/PagePicture.h"
#include "platform/vcl/Ansi.h"
#include "platform/vcl/Exception.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRect>
#include <QTemporaryFile>

#include <uemf.h>
#include <uemf_utf.h>
#include <uwmf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

namespace
{

// The reference device: a screen of 96 pixels per inch, 1920 by 960 pixels (508 by 254 mm exactly).
constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 960;
// The ratio of pixels to millimetres gives the device's resolution, so the four numbers belong
// together: 1920 / 96 = 20 inches = 508 mm, and 960 / 96 = 10 inches = 254 mm.
constexpr int ScreenWidthMm = 508;
constexpr int ScreenHeightMm = 254;

[[noreturn]] void recordFailed()
{
    throw Exception(QStringLiteral("The metafile record could not be made"));
}

// Passes a freshly made record through, or throws if the library returned null, so that a failed
// allocation is caught before the record reaches a track.
template <class T> T* checked(T* record)
{
    if (!record) recordFailed();
    return record;
}

// ColorToRGB comes first because a TColor may name a system colour, whose bytes are not red, green
// and blue; a colour already resolved passes through unchanged.
U_COLORREF colorRef(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return colorref3_set(uint8_t(GetRValue(rgb)), uint8_t(GetGValue(rgb)), uint8_t(GetBValue(rgb)));
}

uint32_t penStyleOf(TPenStyle style)
{
    switch (style) {
    case psSolid:
        return U_PS_SOLID;
    case psDash:
        return U_PS_DASH;
    case psDot:
        return U_PS_DOT;
    case psDashDot:
        return U_PS_DASHDOT;
    case psDashDotDot:
        return U_PS_DASHDOTDOT;
    case psClear:
        return U_PS_NULL;
    case psInsideFrame:
        return U_PS_INSIDEFRAME;
    }
    // Reached only by a value outside the cases above; such a pen is drawn solid.
    return U_PS_SOLID;
}

// The hatch counts only when the style is U_BS_HATCHED; the other styles carry 0.
struct BrushSpec {
    uint32_t style;
    int32_t hatch;
};

BrushSpec brushOf(TBrushStyle style, TColor fill)
{
    // Tested before the switch, so a hatched style without a fill colour gives a null brush too,
    // and only the outline is drawn.
    if (style == bsClear || fill == clNone) return {U_BS_NULL, 0};
    switch (style) {
    case bsHorizontal:
        return {U_BS_HATCHED, U_HS_HORIZONTAL};
    case bsVertical:
        return {U_BS_HATCHED, U_HS_VERTICAL};
    case bsFDiagonal:
        return {U_BS_HATCHED, U_HS_FDIAGONAL};
    case bsBDiagonal:
        return {U_BS_HATCHED, U_HS_BDIAGONAL};
    case bsCross:
        return {U_BS_HATCHED, U_HS_CROSS};
    case bsDiagCross:
        return {U_BS_HATCHED, U_HS_DIAGCROSS};
    default:
        return {U_BS_SOLID, 0};
    }
}

// Rounds to the nearest unit, halves away from zero: 10.5 becomes 11 and -10.5 becomes -11.
int logical(double units)
{
    return int(std::lround(units));
}

// Rounds the edges and derives the size from them, so boxes that share an edge on the page still
// share it here. With left 10.4 and right 20.6 the edges become 10 and 21 and the width 11, where
// rounding the width 10.2 by itself would give 10 and leave a gap to a neighbour that starts at
// 21.
QRect logicalRect(const QRectF& r)
{
    const QPoint topLeft(logical(r.left()), logical(r.top()));
    return QRect(topLeft, QSize(logical(r.right()) - topLeft.x(), logical(r.bottom()) - topLeft.y()));
}

// The 24-bit device-independent bitmap of a picture: its header and its pixel rows.
struct Dib {
    // The header declares 24-bit uncompressed pixels without a colour table, hence the null table.
    // 3780 pixels per metre is about 96 pixels per inch. If the header cannot be made the
    // constructor throws; the destructor does not run then, but there is no header to free and the
    // pixels release themselves.
    explicit Dib(const QImage& image)
        : pixels(DibPixels24(image)),
          info(bitmapinfo_set(bitmapinfoheader_set(image.width(), image.height(), 1, U_BCBM_COLOR24,
                                                   U_BI_RGB, uint32_t(pixels.size()), 3780, 3780, 0, 0),
                              nullptr))
    {
        if (!info) recordFailed();
    }
    ~Dib() { std::free(info); }
    // The header is a raw allocation freed in the destructor, so a copy would free it twice.
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;
    // Must stay declared before info: members are initialised in this order, and the header's
    // initialiser reads the size of the pixels.
    QByteArray pixels;
    PU_BITMAPINFO info;
};

// The records a page needs, in either format. Coordinates are logical units: tenths of a millimetre.
class Recorder
{
public:
    // PageRecording owns none of this; PageToMetafile deletes the recorder through this base, so
    // the destructor must be virtual for the tracks and handle tables to be released.
    virtual ~Recorder() = default;
    // The Create functions add an object to the metafile and return its handle without selecting
    // it. Drawing uses whatever was selected last, so Select has to come between creating and
    // drawing.
    virtual uint32_t CreatePen(uint32_t style, int width, TColor color) = 0;
    virtual uint32_t CreateBrush(const BrushSpec& brush, TColor color) = 0;
    virtual uint32_t CreateFont(const TFont& font) = 0;
    virtual void Select(uint32_t handle) = 0;
    virtual void TextColor(TColor color) = 0;
    virtual void TextAlign(uint32_t align) = 0;
    // Text at a reference point, clipped to Clip unless it is empty, spaced as in Font.
    virtual void Text(QPoint at, const QString& text, const QRect& clip, const TFont& font) = 0;
    virtual void Rectangle(const QRect& box) = 0;
    virtual void Ellipse(const QRect& box) = 0;
    virtual void Line(QPoint from, QPoint to) = 0;
    virtual void Picture(const QRect& box, const QImage& image) = 0;
    // Clips do not return a state to keep: each BeginClip saves the drawing state and needs its
    // own EndClip, which restores it. Whatever is selected or set between the two is undone by
    // EndClip.
    virtual void BeginClip(const QRect& clip) = 0;
    virtual void EndClip() = 0;
    // Ends the recording; the metafile's bytes.
    virtual QByteArray Finish() = 0;

protected:
    // A scratch file for the library, which writes its metafiles to a named file.
    static QString scratchFile(QTemporaryFile& file)
    {
        // QTemporaryFile has a name only once it is open, and it removes the file when it is
        // destroyed. The recorders therefore keep the object as a member until the bytes have been
        // read.
        file.setFileTemplate(QDir::tempPath() + QStringLiteral("/nuvrel-metafile-XXXXXX"));
        if (!file.open())
            throw Exception(QStringLiteral("No temporary file for the metafile: ") + file.errorString());
        return file.fileName();
    }
    // Reads through a handle of its own, since the library wrote the file by name and not through
    // the QTemporaryFile. Call it only after the library has finished and closed the file.
    static QByteArray readBack(const QString& fileName)
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("The metafile could not be read back"));
        return file.readAll();
    }
};

// Where each character of a text starts relative to the one before, in logical units.
QVector<int> advancesOf(const TFont& font, const QString& text)
{
    // Each prefix of the text is measured and its end rounded, and the advance is the difference
    // of two rounded ends, so rounding errors do not add up. Characters 10.4 units wide end at
    // 10.4, 20.8 and 31.2, rounded 10, 21 and 31, which gives the advances 10, 11 and 10; rounding
    // each width alone would lose a unit. There is one entry per UTF-16 unit, none for an empty
    // text, and the measuring grows with the square of the length.
    QVector<int> advances;
    advances.reserve(text.size());
    int previous = 0;
    for (qsizetype i = 1; i <= text.size(); ++i) {
        const int end = logical(qr::PixelsToUnits(qr::TextWidth(font, text.left(i))));
        advances.push_back(end - previous);
        previous = end;
    }
    return advances;
}

// ---------------------------------------------------------------------------------------------
// Enhanced metafiles

class EmfRecorder : public Recorder
{
public:
    // Pixels is the picture's size on the reference device, paper the same area in tenths of a
    // millimetre. Both the mapping records and the bounds of later records are derived from this
    // pair.
    EmfRecorder(QSize pixels, QSize paper) : pixels_(pixels), paper_(paper)
    {
        const QString name = scratchFile(scratch_);
        // The track starts with a buffer of 1 MiB and grows in steps of 256 KiB; the records are
        // collected there until Finish writes the file.
        if (emf_start(name.toLocal8Bit().constData(), 1 << 20, 1 << 18, &et_) != 0) recordFailed();
        if (emf_htable_create(128, 128, &eht_) != 0) recordFailed();
        // Bounds include their last pixel, hence the minus one: a picture 794 pixels wide runs
        // from 0 to 793.
        const U_RECTL bounds =
            rectl_set(point32_set(0, 0), point32_set(pixels.width() - 1, pixels.height() - 1));
        // The frame is in hundredths of a millimetre.
        const U_RECTL frame =
            rectl_set(point32_set(0, 0), point32_set(paper.width() * 10, paper.height() * 10));
        // The header has to be the first record. A paper width of 2100 units (210 mm) gives a
        // frame of 21000 hundredths.
        append(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, sizel_set(ScreenWidth, ScreenHeight),
                               sizel_set(ScreenWidthMm, ScreenHeightMm), 0));
        // The mode precedes the two extents because fixed mapping modes ignore them. Afterwards
        // the window's paper units are stretched over the viewport's pixels, so drawing records
        // can carry tenths of a millimetre directly.
        append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
        append(U_EMRSETWINDOWEXTEX_set(sizel_set(paper.width(), paper.height())));
        append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(pixels.width(), pixels.height())));
        append(U_EMRSETBKMODE_set(U_TRANSPARENT));
    }
    // Finish has already released the track on the normal path and left et_ null; the test covers
    // a recording abandoned by an exception.
    ~EmfRecorder() override
    {
        if (et_) emf_free(&et_);
        if (eht_) emf_htable_free(&eht_);
    }

    uint32_t CreatePen(uint32_t style, int width, TColor color) override
    {
        // The library enters the object in the handle table and stores the new handle here while
        // it makes the record.
        uint32_t handle = 0;
        append(createpen_set(&handle, eht_, logpen_set(style, point32_set(width, 0), colorRef(color))));
        return handle;
    }
    uint32_t CreateBrush(const BrushSpec& brush, TColor color) override
    {
        uint32_t handle = 0;
        append(
            createbrushindirect_set(&handle, eht_, logbrush_set(brush.style, colorRef(color), brush.hatch)));
        return handle;
    }
    uint32_t CreateFont(const TFont& font) override
    {
        // The name is cut to leave room for the terminating zero in the fixed-size face field. The
        // converted string is allocated with malloc, so it is released with free and not with
        // delete.
        std::unique_ptr<uint16_t, decltype(&std::free)> face(
            U_Utf8ToUtf16le(font.Name().left(U_LF_FACESIZE - 1).toUtf8().constData(), 0, nullptr),
            &std::free);
        if (!face) recordFailed();
        // A negative height asks for the em height; a positive one would mean the taller cell
        // height and yield smaller letters. An em of 35.3 units is passed as -35.
        const U_LOGFONT lf =
            logfont_set(-logical(font.EmHeight()), 0, 0, 0, font.HasStyle(fsBold) ? U_FW_BOLD : U_FW_NORMAL,
                        font.HasStyle(fsItalic), font.HasStyle(fsUnderline), font.HasStyle(fsStrikeOut),
                        uint8_t(font.Charset()), U_OUT_TT_PRECIS, U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY,
                        U_DEFAULT_PITCH | U_FF_DONTCARE, face.get());
        uint32_t handle = 0;
        append(extcreatefontindirectw_set(&handle, eht_, reinterpret_cast<const char*>(&lf), nullptr));
        return handle;
    }
    void Select(uint32_t handle) override { append(selectobject_set(handle, eht_)); }
    void TextColor(TColor color) override { append(U_EMRSETTEXTCOLOR_set(colorRef(color))); }
    void TextAlign(uint32_t align) override { append(U_EMRSETTEXTALIGN_set(align)); }

    void Text(QPoint at, const QString& text, const QRect& clip, const TFont& font) override
    {
        // The record holds unsigned distances, so a negative advance, converted as it is, would
        // become an enormous one; it is raised to 0 first.
        QVector<uint32_t> dx;
        for (int advance : advancesOf(font, text))
            dx.push_back(uint32_t(std::max(0, advance)));
        const bool clipped = !clip.isEmpty();
        // Without a clip the rectangle runs from 0,0 to -1,-1, which is empty, and the clipping
        // flag below stays off.
        const U_RECTL rect = clipped ? rectl(clip) : rectl_set(point32_set(0, 0), point32_set(-1, -1));
        std::unique_ptr<char, decltype(&std::free)> emrText(
            emrtext_set(point32_set(at.x(), at.y()), U_NUM_STR(text.size()), 2,
                        const_cast<char16_t*>(reinterpret_cast<const char16_t*>(text.utf16())),
                        clipped ? U_ETO_CLIPPED : 0, rect, dx.data()),
            &std::free);
        if (!emrText) recordFailed();
        // The record's bounds are the clip when there is one; otherwise a box of one unit at the
        // reference point stands in, as the text's own extent is not worked out here.
        const QRect box = clipped ? clip : QRect(at, QSize(1, 1));
        append(U_EMREXTTEXTOUTW_set(device(box), U_GM_COMPATIBLE, 1.0f, 1.0f,
                                    reinterpret_cast<PU_EMRTEXT>(emrText.get())));
    }
    void Rectangle(const QRect& box) override { append(U_EMRRECTANGLE_set(rectl(box))); }
    void Ellipse(const QRect& box) override { append(U_EMRELLIPSE_set(rectl(box))); }
    void Line(QPoint from, QPoint to) override
    {
        // A line record draws from the current position, so the move must come directly before it.
        append(U_EMRMOVETOEX_set(point32_set(from.x(), from.y())));
        append(U_EMRLINETO_set(point32_set(to.x(), to.y())));
    }
    void Picture(const QRect& box, const QImage& image) override
    {
        // The record receives its own copy of header and pixels, so the Dib may go at the end of
        // the function.
        Dib dib(image);
        append(U_EMRSTRETCHDIBITS_set(device(box), point32_set(box.left(), box.top()),
                                      point32_set(box.width(), box.height()), point32_set(0, 0),
                                      point32_set(image.width(), image.height()), U_DIB_RGB_COLORS,
                                      U_SRCCOPY, dib.info, uint32_t(dib.pixels.size()), dib.pixels.data()));
    }
    void BeginClip(const QRect& clip) override
    {
        // The state is saved first because intersecting can only shrink the clip region; restoring
        // is the way back to the larger one.
        append(U_EMRSAVEDC_set());
        append(U_EMRINTERSECTCLIPRECT_set(rectl(clip)));
    }
    // -1 restores the most recently saved state, the one from the matching BeginClip.
    void EndClip() override { append(U_EMRRESTOREDC_set(-1)); }

    QByteArray Finish() override
    {
        // The end record goes in before emf_finish, which completes the header from the track and
        // the handle table and writes the file. Only then can the file be read back. The track is
        // gone afterwards, so nothing may be recorded after this call.
        append(U_EMREOF_set(0, nullptr, et_));
        if (emf_finish(et_, eht_) != 0) recordFailed();
        emf_free(&et_);
        return readBack(scratch_.fileName());
    }

private:
    void append(char* record)
    {
        // U_REC_FREE hands the record over: the library copies it into the track and frees it, so
        // callers must not keep the pointer.
        if (emf_append(reinterpret_cast<PU_ENHMETARECORD>(checked(record)), et_, U_REC_FREE) != 0)
            recordFailed();
    }
    static U_RECTL rectl(const QRect& r)
    {
        // Right and bottom are left plus width and top plus height, because QRect::right() and
        // bottom() lie one short of the edge: left 10 and width 5 give 15 here, not 14.
        return rectl_set(point32_set(r.left(), r.top()),
                         point32_set(r.left() + r.width(), r.top() + r.height()));
    }
    // A logical box in the reference device's pixels, as the records' bounds are given.
    U_RECTL device(const QRect& r) const
    {
        // Scales by pixels over paper: on a page 2100 units and 794 pixels wide, 1050 becomes 397.
        // PageToMetafile keeps the paper at least 1 unit in each direction, so the division is
        // never by zero.
        const auto x = [this](int v) {
            return int32_t(std::lround(double(v) * pixels_.width() / paper_.width()));
        };
        const auto y = [this](int v) {
            return int32_t(std::lround(double(v) * pixels_.height() / paper_.height()));
        };
        return rectl_set(point32_set(x(r.left()), y(r.top())),
                         point32_set(x(r.left() + r.width()), y(r.top() + r.height())));
    }

    QSize pixels_;
    QSize paper_;
    QTemporaryFile scratch_;
    EMFTRACK* et_ = nullptr;
    EMFHANDLES* eht_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Windows metafiles: the placeable header gives the page's box in tenths of a millimetre, 254 to the
// inch.

U_POINT16 point16(QPoint p)
{
    // Windows metafiles store coordinates as signed 16-bit numbers; the recorder's constructor
    // limits the paper size to match.
    return point16_set(int16_t(p.x()), int16_t(p.y()));
}

// The far corner is computed from the size for the same reason as in the enhanced recorder:
// QRect's own right and bottom are one less.
U_RECT16 rect16(const QRect& r)
{
    return U_RECT16_set(point16(r.topLeft()), point16(QPoint(r.left() + r.width(), r.top() + r.height())));
}

// The library writes every rectangle bottom, right, top, left, as the drawing records take it; a
// text record's clip rectangle is a plain one, left, top, right, bottom, so it is handed over turned
// round.
U_RECT16 textClip16(const QRect& r)
{
    // For left 10, top 20, right 110, bottom 70 the fields left, top, right, bottom are filled
    // with 70, 110, 20, 10. Written out as bottom, right, top, left they appear in the file as 10,
    // 20, 110, 70, the plain order.
    const U_RECT16 box = rect16(r);
    return U_RECT16{box.bottom, box.right, box.top, box.left};
}

constexpr qsizetype PlaceableHeaderBytes = 22;

// Starts at the highest byte, so the bytes 04 00 00 00 give 4. The cast to uchar keeps bytes from
// 0x80 up from being sign-extended. The caller makes sure that four bytes exist at the position.
quint32 readLe32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uchar(bytes[at + i]);
    return value;
}

void writeLe32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// The header's file size and largest record are counted in 16-bit words from the header on: the
// placeable header before it is not part of the metafile proper.
void settleHeaderSizes(QByteArray& file)
{
    constexpr qsizetype header = PlaceableHeaderBytes;
    constexpr qsizetype headerBytes = 18;
    // Both headers must be present, 40 bytes in all, and the rest must be whole 16-bit words, or
    // the counts below would mean nothing.
    if (file.size() < header + headerBytes || (file.size() - header) % 2 != 0) recordFailed();
    quint32 largest = 0;
    // Each record opens with its length in words, four bytes, followed by a two-byte function
    // number, so six bytes are needed to read on.
    for (qsizetype at = header + headerBytes; at + 6 <= file.size();) {
        const quint32 words = readLe32(file, at);
        // Three words is the smallest record. Refusing less also keeps a length of 0 from holding
        // the loop in place forever, and the second test stops a record from reaching past the
        // end.
        if (words < 3 || at + qsizetype(words) * 2 > file.size()) recordFailed();
        largest = std::max(largest, words);
        at += qsizetype(words) * 2;
    }
    // A file of 54 bytes with one record of 4 words and the end record of 3 gets the size (54 -
    // 22) / 2 = 16 words and the largest record 4. The placeable header's checksum covers only its
    // own fields and stays valid.
    writeLe32(file, header + 6, quint32((file.size() - header) / 2));
    writeLe32(file, header + 12, largest);
}

class WmfRecorder : public Recorder
{
public:
    explicit WmfRecorder(QSize paper)
    {
        // Checked before anything is narrowed to 16 bits: 32767 units are about 3.28 metres.
        if (paper.width() > 32767 || paper.height() > 32767)
            throw Exception(QStringLiteral("The page is too large for a Windows metafile"));
        const QString name = scratchFile(scratch_);
        if (wmf_start(name.toLocal8Bit().constData(), 1 << 20, 1 << 18, &wt_) != 0) recordFailed();
        if (wmf_htable_create(128, 128, &wht_) != 0) recordFailed();
        // The placeable header is made from the size in inches and the units per inch: 2100 units
        // at 254 to the inch are about 8.27 inches.
        U_PAIRF inches{float(paper.width() / qr::UnitsPerInch), float(paper.height() / qr::UnitsPerInch)};
        // This record carries the placeable and the ordinary header together, so it goes through
        // the library's header function and not through append, and it must come first.
        if (wmf_header_append(reinterpret_cast<U_METARECORD*>(checked(U_WMRHEADER_set(&inches, 254))), wt_,
                              U_REC_FREE) != 0)
            recordFailed();
        append(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
        append(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
        // Only the window is set. The player chooses the viewport, which is why this recorder
        // needs no pixel size.
        append(U_WMRSETWINDOWEXT_set(point16_set(int16_t(paper.width()), int16_t(paper.height()))));
        append(U_WMRSETBKMODE_set(U_TRANSPARENT));
    }
    ~WmfRecorder() override
    {
        if (wt_) wmf_free(&wt_);
        if (wht_) wmf_htable_free(&wht_);
    }

    uint32_t CreatePen(uint32_t style, int width, TColor color) override
    {
        uint32_t handle = 0;
        append(wcreatepenindirect_set(&handle, wht_,
                                      U_PEN_set(uint16_t(style), uint16_t(width), colorRef(color))));
        return handle;
    }
    uint32_t CreateBrush(const BrushSpec& brush, TColor color) override
    {
        uint32_t handle = 0;
        append(wcreatebrushindirect_set(
            &handle, wht_, U_WLOGBRUSH_set(uint16_t(brush.style), colorRef(color), uint16_t(brush.hatch))));
        return handle;
    }
    uint32_t CreateFont(const TFont& font) override
    {
        // The face name is stored as ANSI bytes in this format, again cut to leave room for the
        // terminator.
        QByteArray face = vcl::ToAnsi(font.Name().left(U_LF_FACESIZE - 1));
        std::unique_ptr<U_FONT, decltype(&std::free)> uf(
            U_FONT_set(int16_t(-logical(font.EmHeight())), 0, 0, 0,
                       int16_t(font.HasStyle(fsBold) ? U_FW_BOLD : U_FW_NORMAL), font.HasStyle(fsItalic),
                       font.HasStyle(fsUnderline), font.HasStyle(fsStrikeOut), uint8_t(font.Charset()),
                       U_OUT_TT_PRECIS, U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY,
                       U_DEFAULT_PITCH | U_FF_DONTCARE, face.data()),
            &std::free);
        if (!uf) recordFailed();
        uint32_t handle = 0;
        append(wcreatefontindirect_set(&handle, wht_, uf.get()));
        return handle;
    }
    void Select(uint32_t handle) override { append(wselectobject_set(handle, wht_)); }
    void TextColor(TColor color) override { append(U_WMRSETTEXTCOLOR_set(colorRef(color))); }
    void TextAlign(uint32_t align) override { append(U_WMRSETTEXTALIGN_set(uint16_t(align))); }

    void Text(QPoint at, const QString& text, const QRect& clip, const TFont& font) override
    {
        const QByteArray bytes = vcl::ToAnsi(text);
        // The record counts its bytes in a signed 16-bit number, so the limit applies to the
        // converted text, not to the characters of the original.
        if (bytes.size() > 32767)
            throw Exception(QStringLiteral("The text is too long for a Windows metafile"));
        QVector<int16_t> dx;
        // Measured on the text converted back from its ANSI bytes, so a character that the
        // conversion replaced is spaced as what is really written. The advances are held within
        // what a signed 16-bit entry can take.
        for (int advance : advancesOf(font, vcl::FromAnsi(bytes)))
            dx.push_back(int16_t(std::clamp(advance, 0, 32767)));
        const bool clipped = !clip.isEmpty();
        append(U_WMREXTTEXTOUT_set(point16(at), int16_t(bytes.size()), clipped ? U_ETO_CLIPPED : 0,
                                   bytes.constData(), dx.data(), clipped ? textClip16(clip) : U_RECT16{}));
    }
    void Rectangle(const QRect& box) override { append(U_WMRRECTANGLE_set(rect16(box))); }
    void Ellipse(const QRect& box) override { append(U_WMRELLIPSE_set(rect16(box))); }
    void Line(QPoint from, QPoint to) override
    {
        append(U_WMRMOVETO_set(point16(from)));
        append(U_WMRLINETO_set(point16(to)));
    }
    void Picture(const QRect& box, const QImage& image) override
    {
        Dib dib(image);
        append(U_WMRSTRETCHDIB_set(
            point16(box.topLeft()), point16_set(int16_t(box.width()), int16_t(box.height())),
            point16_set(0, 0), point16_set(int16_t(image.width()), int16_t(image.height())),
            U_DIB_RGB_COLORS, U_SRCCOPY, dib.info, uint32_t(dib.pixels.size()), dib.pixels.constData()));
    }
    void BeginClip(const QRect& clip) override
    {
        append(U_WMRSAVEDC_set());
        append(U_WMRINTERSECTCLIPRECT_set(rect16(clip)));
    }
    void EndClip() override { append(U_WMRRESTOREDC_set(-1)); }

    QByteArray Finish() override
    {
        // As in the enhanced recorder the end record, the finishing and the reading must follow in
        // this order; the header's sizes are then set in the bytes read back, not in the scratch
        // file.
        append(U_WMREOF_set());
        if (wmf_finish(wt_) != 0) recordFailed();
        wmf_free(&wt_);
        QByteArray file = readBack(scratch_.fileName());
        settleHeaderSizes(file);
        return file;
    }

private:
    void append(char* record)
    {
        if (wmf_append(reinterpret_cast<U_METARECORD*>(checked(record)), wt_, U_REC_FREE) != 0)
            recordFailed();
    }

    QTemporaryFile scratch_;
    WMFTRACK* wt_ = nullptr;
    WMFHANDLES* wht_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The page's display list, item by item; each pen, brush and font is made once and selected when it
// changes.

class PageRecording
{
public:
    // Keeps references only, so the page and the recorder must outlive this object.
    PageRecording(const qr::PagePicture& page, Recorder& recorder) : page_(page), out_(recorder) {}

    // Has to run before Items, or the white box would cover the page's content. The null pen keeps
    // an outline from being drawn around it.
    void FillPage(QSize paper)
    {
        usePen(U_PS_NULL, 0, clBlack);
        useBrush({U_BS_SOLID, 0}, clWhite);
        out_.Rectangle(QRect(QPoint(0, 0), paper));
    }

    void Items()
    {
        for (const qr::PageItem& item : page_.Items())
            record(item);
    }

private:
    void record(const qr::PageItem& item)
    {
        const bool clipped = !item.clip.isEmpty();
        switch (item.kind) {
        case qr::ItemKind::Text:
            text(item);
            return;
        case qr::ItemKind::Rect:
        case qr::ItemKind::Ellipse:
            usePen(penStyleOf(item.penStyle), logical(item.penWidth), ColorToRGB(item.color));
            // clNone is no real colour, so white takes its place in the brush key and record;
            // brushOf has already made the brush a null one, and the white never shows.
            useBrush(brushOf(item.brushStyle, item.fill),
                     ColorToRGB(item.fill == clNone ? clWhite : item.fill));
            if (item.kind == qr::ItemKind::Rect)
                out_.Rectangle(logicalRect(item.rect));
            else
                out_.Ellipse(logicalRect(item.rect));
            return;
        case qr::ItemKind::Line:
            usePen(penStyleOf(item.penStyle), logical(item.penWidth), ColorToRGB(item.color));
            out_.Line(QPoint(logical(item.rect.left()), logical(item.rect.top())),
                      QPoint(logical(item.rect.right()), logical(item.rect.bottom())));
            return;
        case qr::ItemKind::Image:
            if (item.image.isNull()) return;
            // A picture record has no clip of its own, so the clip is set around it. EndClip also
            // restores the selected objects, but Picture selects nothing, so the remembered
            // selections below still hold.
            if (clipped) out_.BeginClip(logicalRect(item.clip));
            out_.Picture(logicalRect(item.rect), item.image);
            if (clipped) out_.EndClip();
            return;
        }
    }

    void text(const qr::PageItem& item)
    {
        // Leaves before any font, colour or alignment record is made for a text that draws
        // nothing.
        if (item.text.isEmpty()) return;
        const TFont& font = page_.Fonts().At(item.font);
        use(fonts_, selectedFont_, item.font, [&] { return out_.CreateFont(font); });
        const TColor color = ColorToRGB(item.color);
        // The remembered colour is empty at first, so the first text always writes its colour.
        if (!textColor_ || *textColor_ != color) {
            out_.TextColor(color);
            textColor_ = color;
        }
        const uint32_t align = U_TA_TOP | (item.alignment == taRightJustify ? U_TA_RIGHT
                                           : item.alignment == taCenter     ? U_TA_CENTER
                                                                            : U_TA_LEFT);
        if (align != textAlign_) {
            out_.TextAlign(align);
            textAlign_ = align;
        }
        // The alignment decides how the text lies to this point: left-aligned text starts at
        // rect.left(), right-aligned text ends there and centred text has its middle there.
        out_.Text(QPoint(logical(item.rect.left()), logical(item.rect.top())), item.text,
                  item.clip.isEmpty() ? QRect() : logicalRect(item.clip), font);
    }

    void usePen(uint32_t style, int width, TColor color)
    {
        // Style, width and colour make up the key, so equal pens share one handle; callers pass
        // resolved colours, so a system colour and its RGB value also meet in one key.
        const QString key = QStringLiteral("%1/%2/%3").arg(style).arg(width).arg(color);
        // A drawn pen is at least one unit wide, since width 0 would mean one device pixel at
        // whatever scale the metafile is played. A null pen has no width.
        use(pens_, selectedPen_, key,
            [&] { return out_.CreatePen(style, style == U_PS_NULL ? 0 : std::max(1, width), color); });
    }

    void useBrush(const BrushSpec& brush, TColor color)
    {
        const QString key = QStringLiteral("%1/%2/%3").arg(brush.style).arg(brush.hatch).arg(color);
        use(brushes_, selectedBrush_, key, [&] { return out_.CreateBrush(brush, color); });
    }

    // Selects the object of a key, made the first time, unless it is the one selected already.
    // Nothing is selected at first: a Windows metafile's handles start at 0.
    template <class Key, class Make>
    void use(QHash<Key, uint32_t>& made, std::optional<uint32_t>& selected, const Key& key, Make make)
    {
        // Objects are never deleted from the metafile, so a handle stays valid to the end and is
        // not given out again. If make throws, nothing is entered under the key.
        auto found = made.find(key);
        if (found == made.end()) found = made.insert(key, make());
        // An empty optional differs from any number, so handle 0 is selected properly the first
        // time.
        if (selected == *found) return;
        out_.Select(*found);
        selected = *found;
    }

    const qr::PagePicture& page_;
    Recorder& out_;
    QHash<int, uint32_t> fonts_;
    QHash<QString, uint32_t> pens_;
    QHash<QString, uint32_t> brushes_;
    // Kept apart for font, pen and brush because selecting an object replaces only the one of its
    // own kind.
    std::optional<uint32_t> selectedFont_;
    std::optional<uint32_t> selectedPen_;
    std::optional<uint32_t> selectedBrush_;
    std::optional<TColor> textColor_;
    // Equals the alignment a fresh device context has, so no record is written until a text needs
    // a different one.
    uint32_t textAlign_ = U_TA_TOP | U_TA_LEFT;
};

} // namespace

// The page's size is rounded to whole units and kept at least 1 by 1, which the recorders rely on
// when they scale. Size, in pixels, matters only for the enhanced format. The recorder is declared
// before the recording that refers to it, and an exception on the way destroys it together with
// its scratch file.
QByteArray PageToMetafile(const qr::PagePicture& Page, QSize Size, bool Enhanced, bool FillUnusedArea)
{
    const QSize paper(std::max(1, logical(Page.PaperWidth())), std::max(1, logical(Page.PaperLength())));
    std::unique_ptr<Recorder> recorder;
    if (Enhanced)
        recorder = std::make_unique<EmfRecorder>(Size, paper);
    else
        recorder = std::make_unique<WmfRecorder>(paper);
    PageRecording recording(Page, *recorder);
    if (FillUnusedArea) recording.FillPage(paper);
    recording.Items();
    return recorder->Finish();
}
