// The filter class of each kind, in kind order. A writer joins the save dialog by taking its line
// here once it writes its format; until then its kind stays null and nothing is offered for it.

#include "filters/JxQrExcel.h"
#include "filters/JxQrExport.h"
#include "filters/JxQrHtml.h"
#include "filters/JxQrPdf.h"
#include "filters/JxQrPictures.h"
#include "filters/JxQrRtf.h"
#include "filters/JxQrText.h"

const TJxQRFilterClassTable& JxQRFilterClasses()
{
    static const TJxQRFilterClassTable classes = {
        FilterClass<TJxQRHTMLFilter>(),  // fkHTML
        FilterClass<TJxQRPDFFilter>(),   // fkPDF
        FilterClass<TJxQRRTFFilter>(),   // fkRTF
        FilterClass<TJxQRExcelFilter>(), // fkExcel
        FilterClass<TJxQRTextFilter>(),  // fkText
        FilterClass<TJxQRGIFFilter>(),   // fkGIF
        FilterClass<TJxQRJPEGFilter>(),  // fkJPEG
        FilterClass<TJxQRBMPFilter>(),   // fkBMP
        FilterClass<TJxQREMFFilter>(),   // fkEMF
        FilterClass<TJxQRWMFFilter>(),   // fkWMF
    };
    return classes;
}
