#pragma once
// The filter settings dialog: changes, for the rest of the run, the settings with which the export
// filters write a report preview and the formats the preview's save offers. Every control writes its
// setting at once through the form component it is given; there is no OK or Cancel, and closing the
// dialog undoes nothing. RTF has neither a tab nor a kind box here.
//
// The controls show the values in force when the dialog opens, so that what it shows is what the
// next save does.

#include "filters/JxQrExport.h"
#include "platform/vcl/Forms.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TJxQRFilters;

class TfrmProperties : public TForm
{
    Q_OBJECT
public:
    // Edits the settings through the component (the designer window's JxQRFilters), which must
    // outlive the dialog.
    explicit TfrmProperties(TJxQRFilters& filters, QWidget* owner = nullptr);
    ~TfrmProperties() override;

    QTabWidget* PageControl() const { return pages_; }

private:
    void buildVisibleFilters(QGridLayout* layout);
    void buildPDF();
    void buildHTML();
    void buildExcel();
    void buildText();
    void buildPictures();
    // The image controls of a tab follow "Export Images" and the image format.
    void updateImageControls(const QString& tab);
    void updateNavigatorControls();
    void writeVisibleFilter(TJxQRFilterKind kind, bool offered);

    TJxQRFilters& filters_;
    QTabWidget* pages_ = nullptr;
};

// The dialog while it exists.
extern TfrmProperties* frmProperties;
