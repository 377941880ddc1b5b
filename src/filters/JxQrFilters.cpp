/*
 * Gives a QObject owner access to the one global settings object. The methods here that read or
 * change settings go through settings(), so separate instances see and alter the same values.
 * GlobalExportSettings must therefore exist before they are called. StoredProperties gathers the
 * names a form should save, not their values.
 */
#include "filters/JxQrFilters.h"

#include "filters/JxQrConsts.h"

TJxQRFilters::TJxQRFilters(QObject* owner) : QObject(owner) {}

TJxQRFilters::~TJxQRFilters() = default;

TJxQRExportSettings& TJxQRFilters::settings()
{
    // The settings exist from the program's start to its end; a component outside that span is a
    // programming error.
    Q_ASSERT(GlobalExportSettings);
    return *GlobalExportSettings;
}

QString TJxQRFilters::About() const
{
    return JxQrAboutText();
}

void TJxQRFilters::SetVisibleFilters(TJxQRVisibleFilters value)
{
    // Going from 0x3FF to 0x3FE, for example, withdraws only the fkHTML class from the engine's
    // registry; an equal set makes no call.
    if (value != settings().VisibleFilters()) settings().SetVisibleFilters(value);
}

namespace
{

void prefixed(QStringList& list, const char* prefix, const QStringList& names)
{
    // Appends in the order given, so a name N under "PDF" becomes "PDF.N" and equal names of two
    // formats stay distinct.
    for (const QString& name : names)
        list << QString::fromLatin1(prefix) + u'.' + name;
}

} // namespace

QStringList TJxQRFilters::StoredProperties() const
{
    TJxQRExportSettings& s = settings();
    QStringList list;
    prefixed(list, "HTML", s.HTML().StoredProperties());
    prefixed(list, "PDF", s.PDF().StoredProperties());
    prefixed(list, "RTF", s.RTF().StoredProperties());
    prefixed(list, "Excel", s.Excel().StoredProperties());
    prefixed(list, "Text", s.Text().StoredProperties());
    prefixed(list, "GIF", s.GIF().StoredProperties());
    prefixed(list, "JPEG", s.JPEG().StoredProperties());
    prefixed(list, "BMP", s.BMP().StoredProperties());
    prefixed(list, "EMF", s.EMF().StoredProperties());
    prefixed(list, "WMF", s.WMF().StoredProperties());
    // Listed whatever its value, unlike the events below.
    list << QStringLiteral("VisibleFilters");
    // An event counts as assigned when its std::function holds a handler; empty ones are left out.
    const auto event = [&](const char* name, bool assigned) {
        if (assigned) list << QString::fromLatin1(name);
    };
    event("OnBeginJob", bool(s.OnBeginJob));
    event("OnBeginPage", bool(s.OnBeginPage));
    event("OnEndJob", bool(s.OnEndJob));
    event("OnEndPage", bool(s.OnEndPage));
    event("OnCreateBitmap", bool(s.OnCreateBitmap));
    event("OnEncodeGraphic", bool(s.OnEncodeGraphic));
    event("OnEncodeGraphicDone", bool(s.OnEncodeGraphicDone));
    event("OnErrorMessage", bool(s.OnErrorMessage));
    event("OnMakeImgFileName", bool(s.OnMakeImgFileName));
    event("OnMakeRepFileName", bool(s.OnMakeRepFileName));
    return list;
}
