// The hidden host of a stored layout.
#include "layouts/UReporte.h"

#include "layouts/Reportdb.h"

#include "layouts/AutoDiseno.h"
#include "platform/db/Query.h"
#include "platform/designer/DesignDialogs.h"
#include "platform/report/QRExport.h"
#include "platform/vcl/Exception.h"

#include <memory>

// Each new host overwrites this pointer, and a host clears it on the way out only if it still
// points to itself. With hosts A and then B alive, destroying A leaves it on B, while destroying B
// leaves it null even though A still exists, so test it before use.
TFrmReporte* FrmReporte = nullptr;

namespace layouts
{

// Each row joins a key and its English text with an equals sign, as in "BandTitle=Title". The keys
// are matched as written, spaces and capitals included, so only the right-hand side may be
// reworded, and a %s in it has to stay for the name or value that goes there.
qrd::TRuntimeMessages EnglishMessages()
{
    // The array is static, so the literals are set up once, while the string list below is built
    // afresh on each call.
    static const char* const rows[] = {
        "Calcfield needs database=A calculated field needs a database!",
        "GetQueryParamCaption=Query parameter",
        "GetQueryParamPrompt=Value of parameter %s:",
        "Invalid value=Invalid value!",
        "Delete band=Delete band %s?",
        "Delete selected bands=Delete the selected bands?",
        "Image not found=Image %s not found!",
        "Error opening database=Error opening database %s!",
        "Error opening database-query=Error opening query %s!",
        "Reportfile not found=Reportfile %s not found!",
        "Error in reportfile=Error in reportfile!",
        "Write Error=Error writing %s!",
        "BandTitle=Title",
        "BandPageHeader=Page header",
        "BandDetail=Detail",
        "BandPageFooter=Page footer",
        "BandSummary=Summary",
        "BandGroupheader=Group header",
        "BandGroupfooter=Group footer",
        "BandSubdetail=Subdetail",
        "BandColumnHeader=Column header",
        "BandOverlay=Overlay",
        "CalcSum=Sum",
        "CalcCount=Count",
        "CalcMaximum=Maximum",
        "CalcMinimum=Minimum",
        "CalcAverage=Average",
        "SysdataTime=Time",
        "SysdataDate=Date",
        "SysdataDateTime=Date/Time",
        "SysdataPagenumber=Pagenumber",
        "SysdataReportTitle=Reporttitle",
        "SysdataDetailcounter=Detailcounter",
        "SysdataDetailnumber=Detailnumber",
        "ShapeRectangle=Rectangle",
        "ShapeCircle=Circle",
        "ShapeVerticalLine=Vertical line",
        "ShapeHorizontalLine=Horizontal line",
        "ShapeTopBottomLines=Top and bottom lines",
        "ShapeLeftRightLines=Left and right lines",
        "BrushEmpty=Empty",
        "BrushSolid=Solid",
        "BrushCross=Cross",
        "BrushDiagCross=Diagonal cross",
        "BrushDiagLinesBT=Diagonal lines bottom to top",
        "BrushDiagLinesTB=Diagonal lines top to bottom",
        "BrushHorLines=Horizontal lines",
        "BrushVertLines=Vertical lines",
        "PenMode1=Black",
        "PenMode2=White",
        "PenMode3=No change",
        "PenMode4=Copy",
        "PenMode5=Invert",
        "PenMode6=Inverted copy",
        "PenMode7=Mask",
        "PenMode8=Inverted mask",
        "PenMode9=Mask with inverted screen",
        "PenMode10=Merge",
        "PenMode11=Inverted merge",
        "PenMode12=Merge with inverted screen",
        "PenMode13=Exclusive or",
        "PenMode14=Inverted exclusive or",
        "PenMode15=Not mask",
        "PenMode16=Not merge",
        "PenStyleSolid=Solid",
        "PenStyleDashed=Dashed",
        "PenStyleDot=Dotted",
        "PenStyleDashDot=Dash dot",
        "PenStyleDashDotDot=Dash dot dot",
        "PenStyleHiddenMark=Invisible",
        "PenStyleInsideFrame=Inside frame",
        "CalcFieldEditFormCaption=Calculated field",
        "PropertyNotSet=Property not set",
        "GraphicFrom=Picture from %s",
        "RulerNone=No ruler",
        "RulerCmHorizontal=Centimetres horizontal",
        "RulerCmVertical=Centimetres vertical",
        "RulerCMHorVert=Centimetres horizontal and vertical",
        "RulerInchHorizontal=Inches horizontal",
        "RulerInchVertical=Inches vertical",
        "RulerInchHorVert=Inches horizontal and vertical",
        "No databases available=No databases available!",
        "Invalid componentname=Invalid component name: %s",
        "Save report=Save report %s?",
        "Report not saved=You have not saved the current report! Continue?",
        "Database not found=Database %s not found!",
        "DeleteDetailLinkQuestion=Delete the detail link too?",
        "Database not set=No database set!",
        "DeleteGroupQuestion=Delete the group footer too?",
        "DefaultTableName=Query",
        "Databasename=Database name",
        "InputName=Enter the name:",
        "Error opening database=Error opening database!",
        "ErrorDeleteMainDatabase=The report's main database cannot be deleted",
        "DeleteDatabaseConfirmation=Delete database %s?",
        "Error activating query=Error activating query: %s",
        "PRIMARY INDEX=PRIMARY INDEX",
        "None=None",
        "RenameError=Cannot rename to %s!",
        "No SQL parameters=The query has no parameters",
        "Invalid value for datatype=Invalid value for the data type!",
        "Calcfield not found=Calculated field %s not found!",
        "Error creating calcfield=Error creating calculated field %s!",
        "NoAlias=No alias",
        "Calculated field=Calculated field",
        "Datafield=Datafield",
        "ImgAlign None=Not aligned",
        "ImgAlign Top=Top",
        "ImgAlign Bottom=Bottom",
        "ImgAlign Left=Left",
        "ImgAlign Right=Right",
        "Band=Band",
        "Childband=Child band",
        "Subdetailband=Subdetail band",
        "Groupband=Group band",
        "Label=Label",
        "Memo=Memo",
        "Image=Image",
        "Shape=Shape",
        "Sysdata=System data",
        "Datafield=Field",
        "Image datafield=Image from a datafield",
        "Expression=Expression",
        "Richtext=Rich text",
        "Richtext datafield=Rich text from a datafield",
        "Chart=Chart",
        "PopupMenuProperties=Properties",
        "PopupMenuOptions=Options",
        "PopupMenuBringToFront=Bring to front",
        "PopupMenuSendToBack=Send to back",
    };
    QStringList list;
    // The bytes are decoded as UTF-8, so a text with accents comes through intact as long as the
    // literals are encoded that way.
    for (const char* row : rows)
        list << QString::fromUtf8(row);
    return qrd::TRuntimeMessages(list);
}

} // namespace layouts

// Builds the host in dependency order: the report first, then the designer that receives it, then
// the engine's filters, and FormCreate last.
TFrmReporte::TFrmReporte(QWidget* owner) : TForm(owner)
{
    FrmReporte = this;
    setObjectName(QStringLiteral("FrmReporte"));
    setWindowTitle(QStringLiteral("FrmReporte"));

    // The report is created with the host as its owner, yet the destructor deletes it by hand
    // because the order of destruction matters there.
    QuickReport = new TDesignQuickReport(this);
    QuickReport->setObjectName(QStringLiteral("QuickReport"));
    // From here to the SetFunction calls the report gets its starting state in code, so it is
    // usable before any layout has been loaded.
    QuickReport->Page().SetPaperSize(A4);
    QuickReport->Page().SetOrientation(poPortrait);
    QuickReport->Page().SetMargins(100);
    QuickReport->Page().SetColumns(1);
    QuickReport->SetUnits(MM);
    QuickReport->SetZoom(100);
    // The two options are flags joined with a bitwise or; a further option has to be added to the
    // same expression, or a later call may replace these.
    QuickReport->SetOptions(FirstPageHeader | LastPageFooter);
    QuickReport->SetPrintIfEmpty(true);
    QuickReport->SetSnapToGrid(true);
    QuickReport->SetFont(TFont(QStringLiteral("Arial"), 10));
    QuickReport->SetFunction(QStringLiteral("PAGENUMBER"));
    QuickReport->SetFunction(QStringLiteral("COLUMNNUMBER"));
    QuickReport->SetFunction(QStringLiteral("REPORTTITLE"));

    // The designer is handed the report pointer, so the report must already exist here. The
    // message table is passed in the same call, so the designer has its texts from the start.
    QRepDesigner1 = layouts::CrearDisenador(this, QuickReport, layouts::EnglishMessages());

    layouts::CrearFiltrosDelMotor(this);
    // Called by hand at the end of construction, so the form is translated once the report and the
    // designer are in place.
    FormCreate();
}

// Runs before the base class destroys the remaining children. Deleting a Qt child early also
// removes it from its parent's list, so it is not deleted a second time.
TFrmReporte::~TFrmReporte()
{
    // The report's elements name the designer's queries: the report goes first.
    delete QuickReport;
    // The comparison keeps an older host from wiping the pointer to a newer one.
    if (FrmReporte == this) FrmReporte = nullptr;
}

void TFrmReporte::FormCreate()
{
    // The name passed is the same text the constructor sets as the object name; keep the two equal
    // when renaming.
    qrd::TranslateForm(this, QStringLiteral("FrmReporte"));
}

// Works in a fixed order: load, optionally replace the main query's statement, prepare, preview,
// release. An exception at one step skips the later ones, so a layout whose statement is refused
// is loaded but not previewed.
void TFrmReporte::PPresentarDiseno(const QString& archivo, const std::optional<QString>& sentencia)
{
    // Loading comes first because the data set examined below has to be the one belonging to this
    // layout.
    QRepDesigner1->LoadReport(archivo);
    // Only the presence of a statement is tested, not its content: std::nullopt keeps the layout's
    // own query, while an empty string still counts as a statement and goes through the
    // replacement.
    if (sentencia) {
        // The cast gives null both when the report has no data set and when it has one of another
        // type, so both cases end in the same exception.
        auto* consulta = dynamic_cast<db::TQuery*>(QuickReport->DataSet());
        if (!consulta)
            throw Exception(QStringLiteral("El diseño no tiene una consulta principal que reciba la "
                                           "sentencia SQL actual."));
        // Checked before the query is touched, so a statement refused here leaves the query open
        // or closed as it was, with its own SQL.
        layouts::PVerificarSinParametros(*sentencia);
        consulta->Close();
        // The whole text is replaced by a list of one entry, so no line of the layout's own
        // statement survives. The query is closed before the change and opened after it, so the
        // rows come from the new statement.
        consulta->SQL() = QStringList{*sentencia};
        consulta->Open();
    }
    // A false result ends the call quietly, with no preview and no DonePrint.
    if (!QuickReport->PreparePrint()) return;
    QuickReport->Preview();
    // Reached once the modal preview has returned, so the pages are not released while they are
    // still on view.
    QuickReport->DonePrint();
}
