#pragma once
// The designer's routines and dialogs: form translation and clearing, the report options, the
// report's queries, the designer options, the frame dialog, the property dialog of every element
// kind and the report expert.
//
// The routines are reached through one table so that a window's choice among them can be watched;
// each dialog runs through one show hook so that tests fill it and answer it without a person.

#include "platform/designer/QRepDesigner.h"
#include "platform/vcl/Forms.h"

#include <functional>

namespace qrd
{

// The base of the designer's dialogs: Run shows it modally, or hands it to the show hook.
class TDesignDialog : public TForm
{
    Q_OBJECT
public:
    explicit TDesignDialog(QWidget* owner);
    TModalResult Run();
    using ShowHook = std::function<TModalResult(TDesignDialog& dialog)>;
    static void SetShowHook(ShowHook hook);
};

// Names the form after its stored name; the designer's texts are already in the program's language.
void TranslateForm(QWidget* form, const QString& name);
// Takes every band and element off the report of the form's designer; with the data sets also its
// queries.
void ClearReportForm(QWidget* form, bool withDataSets);

using TElementRoutine = std::function<bool(TQRepDesigner* designer, QWidget* owner, QObject* element)>;

struct TDesignRoutines {
    std::function<bool(TQRepDesigner*, TCustomQuickRep*)> EditReportOptions;
    std::function<bool(TQRepDesigner*, TCustomQuickRep*)> EditReportDatabases;
    std::function<bool(TCustomQuickRep*, TQRepDesigner*)> EditDesignerOptions;
    std::function<bool(TQRepDesigner*)> EditFrameProperties;
    TElementRoutine EditDBTextProperties;
    TElementRoutine EditShapeProperties;
    TElementRoutine EditExpressionProperties;
    TElementRoutine EditChildBandProperties;
    TElementRoutine EditGroupProperties;
    TElementRoutine EditSubdetailProperties;
    TElementRoutine EditRichtextProperties;
    TElementRoutine EditDBRichtextProperties;
    TElementRoutine EditSysDataProperties;
    TElementRoutine EditImageProperties;
    TElementRoutine EditDBImageProperties;
    TElementRoutine EditLabelProperties;
    TElementRoutine EditMemoProperties;
    TElementRoutine EditBandProperties;
};

// The page and printer set-up: the printer (of the given list, or the default one), the paper and the
// orientation the report prints with next. False when cancelled, and then nothing changes.
bool EditPrinterSetup(TCustomQuickRep* report, const QStringList& printers);

// The routines in force; the defaults are the dialogs of this unit.
TDesignRoutines& DesignRoutines();
TDesignRoutines DefaultDesignRoutines();

// The report expert: a query of the main connection, its fields and a layout; it builds the
// report's bands and elements.
class TQRDesignExpertForm : public TDesignDialog
{
    Q_OBJECT
public:
    explicit TQRDesignExpertForm(QWidget* owner);
    void SetDesigner(TQRepDesigner* designer);
    // Builds the layout from the choices; what the OK button does. Failures of the query raise.
    void Build();

private:
    void loadFields();
    TQRepDesigner* designer_ = nullptr;
};

} // namespace qrd
