#pragma once
// The component through which a form sets the export settings: it holds nothing of its own; every
// property reads and writes the one global settings object, so any number of these components show
// and change the same settings, and creating or freeing one changes nothing.

#include "filters/JxQrExport.h"

#include <QObject>

class TJxQRFilters : public QObject
{
    Q_OBJECT
public:
    explicit TJxQRFilters(QObject* owner = nullptr);
    ~TJxQRFilters() override;

    // Fixed texts; writing them has no effect and a form never stores them.
    QString About() const;
    void SetAbout(const QString&) {}
    QString Version() const { return QStringLiteral("2.11"); }
    void SetVersion(const QString&) {}

    TJxQRHTMLSettings& HTML() const { return settings().HTML(); }
    void SetHTML(const TJxQRHTMLSettings& value) { settings().SetHTML(value); }
    TJxQRPDFSettings& PDF() const { return settings().PDF(); }
    void SetPDF(const TJxQRPDFSettings& value) { settings().SetPDF(value); }
    TJxQRRTFSettings& RTF() const { return settings().RTF(); }
    void SetRTF(const TJxQRRTFSettings& value) { settings().SetRTF(value); }
    TJxQRExcelSettings& Excel() const { return settings().Excel(); }
    void SetExcel(const TJxQRExcelSettings& value) { settings().SetExcel(value); }
    TJxQRTextSettings& Text() const { return settings().Text(); }
    void SetText(const TJxQRTextSettings& value) { settings().SetText(value); }
    TJxQRGIFSettings& GIF() const { return settings().GIF(); }
    void SetGIF(const TJxQRGIFSettings& value) { settings().SetGIF(value); }
    TJxQRJPEGSettings& JPEG() const { return settings().JPEG(); }
    void SetJPEG(const TJxQRJPEGSettings& value) { settings().SetJPEG(value); }
    TJxQRBMPSettings& BMP() const { return settings().BMP(); }
    void SetBMP(const TJxQRBMPSettings& value) { settings().SetBMP(value); }
    TJxQRMetafileSettings& EMF() const { return settings().EMF(); }
    void SetEMF(const TJxQRMetafileSettings& value) { settings().SetEMF(value); }
    TJxQRMetafileSettings& WMF() const { return settings().WMF(); }
    void SetWMF(const TJxQRMetafileSettings& value) { settings().SetWMF(value); }

    TJxQRVisibleFilters VisibleFilters() const { return settings().VisibleFilters(); }
    // An equal value does nothing; another goes through the global setter, which registers and
    // removes filter classes.
    void SetVisibleFilters(TJxQRVisibleFilters value);

    TJxQRNotifyEvent OnBeginJob() const { return settings().OnBeginJob; }
    void SetOnBeginJob(TJxQRNotifyEvent handler) { settings().OnBeginJob = std::move(handler); }
    TJxQRNotifyEvent OnBeginPage() const { return settings().OnBeginPage; }
    void SetOnBeginPage(TJxQRNotifyEvent handler) { settings().OnBeginPage = std::move(handler); }
    TJxQRNotifyEvent OnEndJob() const { return settings().OnEndJob; }
    void SetOnEndJob(TJxQRNotifyEvent handler) { settings().OnEndJob = std::move(handler); }
    TJxQRNotifyEvent OnEndPage() const { return settings().OnEndPage; }
    void SetOnEndPage(TJxQRNotifyEvent handler) { settings().OnEndPage = std::move(handler); }
    TCreateBitmapEvent OnCreateBitmap() const { return settings().OnCreateBitmap; }
    void SetOnCreateBitmap(TCreateBitmapEvent handler) { settings().OnCreateBitmap = std::move(handler); }
    TEncodeGraphicEvent OnEncodeGraphic() const { return settings().OnEncodeGraphic; }
    void SetOnEncodeGraphic(TEncodeGraphicEvent handler) { settings().OnEncodeGraphic = std::move(handler); }
    TEncodeGraphicDoneEvent OnEncodeGraphicDone() const { return settings().OnEncodeGraphicDone; }
    void SetOnEncodeGraphicDone(TEncodeGraphicDoneEvent handler)
    {
        settings().OnEncodeGraphicDone = std::move(handler);
    }
    TErrorMessageEvent OnErrorMessage() const { return settings().OnErrorMessage; }
    void SetOnErrorMessage(TErrorMessageEvent handler) { settings().OnErrorMessage = std::move(handler); }
    TMakeImgFileNameEvent OnMakeImgFileName() const { return settings().OnMakeImgFileName; }
    void SetOnMakeImgFileName(TMakeImgFileNameEvent handler)
    {
        settings().OnMakeImgFileName = std::move(handler);
    }
    TMakeRepFileNameEvent OnMakeRepFileName() const { return settings().OnMakeRepFileName; }
    void SetOnMakeRepFileName(TMakeRepFileNameEvent handler)
    {
        settings().OnMakeRepFileName = std::move(handler);
    }

    // The properties a form holding the component stores ("PDF.JPEGQuality", "VisibleFilters", the
    // assigned events), by the settings' rules; never About or Version.
    QStringList StoredProperties() const;

private:
    static TJxQRExportSettings& settings();
};
