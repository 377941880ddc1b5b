#pragma once
// The global export settings (every format's settings and every event) put back as they were when a
// test ends, so that a test may change any of them.

#include "filters/JxQrExport.h"

class ExportSettingsScope
{
public:
    ExportSettingsScope()
        : settings_(*GlobalExportSettings), html_(settings_.HTML()), pdf_(settings_.PDF()),
          rtf_(settings_.RTF()), excel_(settings_.Excel()), text_(settings_.Text()), gif_(settings_.GIF()),
          jpeg_(settings_.JPEG()), bmp_(settings_.BMP()), emf_(settings_.EMF()), wmf_(settings_.WMF()),
          beginJob_(settings_.OnBeginJob), beginPage_(settings_.OnBeginPage), endJob_(settings_.OnEndJob),
          endPage_(settings_.OnEndPage), createBitmap_(settings_.OnCreateBitmap),
          encodeGraphic_(settings_.OnEncodeGraphic), encodeGraphicDone_(settings_.OnEncodeGraphicDone),
          errorMessage_(settings_.OnErrorMessage), makeImgFileName_(settings_.OnMakeImgFileName),
          makeRepFileName_(settings_.OnMakeRepFileName)
    {
    }
    ~ExportSettingsScope()
    {
        settings_.SetHTML(html_);
        settings_.SetPDF(pdf_);
        settings_.SetRTF(rtf_);
        settings_.SetExcel(excel_);
        settings_.SetText(text_);
        settings_.SetGIF(gif_);
        settings_.SetJPEG(jpeg_);
        settings_.SetBMP(bmp_);
        settings_.SetEMF(emf_);
        settings_.SetWMF(wmf_);
        settings_.OnBeginJob = beginJob_;
        settings_.OnBeginPage = beginPage_;
        settings_.OnEndJob = endJob_;
        settings_.OnEndPage = endPage_;
        settings_.OnCreateBitmap = createBitmap_;
        settings_.OnEncodeGraphic = encodeGraphic_;
        settings_.OnEncodeGraphicDone = encodeGraphicDone_;
        settings_.OnErrorMessage = errorMessage_;
        settings_.OnMakeImgFileName = makeImgFileName_;
        settings_.OnMakeRepFileName = makeRepFileName_;
    }
    ExportSettingsScope(const ExportSettingsScope&) = delete;
    ExportSettingsScope& operator=(const ExportSettingsScope&) = delete;

private:
    TJxQRExportSettings& settings_;
    TJxQRHTMLSettings html_;
    TJxQRPDFSettings pdf_;
    TJxQRRTFSettings rtf_;
    TJxQRExcelSettings excel_;
    TJxQRTextSettings text_;
    TJxQRGIFSettings gif_;
    TJxQRJPEGSettings jpeg_;
    TJxQRBMPSettings bmp_;
    TJxQRMetafileSettings emf_;
    TJxQRMetafileSettings wmf_;
    TJxQRNotifyEvent beginJob_, beginPage_, endJob_, endPage_;
    TCreateBitmapEvent createBitmap_;
    TEncodeGraphicEvent encodeGraphic_;
    TEncodeGraphicDoneEvent encodeGraphicDone_;
    TErrorMessageEvent errorMessage_;
    TMakeImgFileNameEvent makeImgFileName_;
    TMakeRepFileNameEvent makeRepFileName_;
};
