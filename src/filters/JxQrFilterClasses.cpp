// The filter class of each kind, in kind order. A writer joins the save dialog by taking its line
// here once it writes its format; until then its kind stays null and nothing is offered for it.

#include "filters/JxQrExport.h"
#include "filters/JxQrPdf.h"

const TJxQRFilterClassTable& JxQRFilterClasses()
{
    static const TJxQRFilterClassTable classes = {
        nullptr, // fkHTML: TJxQRHTMLFilter
        FilterClass<TJxQRPDFFilter>(), // fkPDF
        nullptr, // fkRTF: TJxQRRTFFilter
        nullptr, // fkExcel: TJxQRExcelFilter
        nullptr, // fkText: TJxQRTextFilter
        nullptr, // fkGIF: TJxQRGIFFilter
        nullptr, // fkJPEG: TJxQRJPEGFilter
        nullptr, // fkBMP: TJxQRBMPFilter
        nullptr, // fkEMF: TJxQREMFFilter
        nullptr, // fkWMF: TJxQRWMFFilter
    };
    return classes;
}
