/*
 * Builds the designer's dialogs at run time and writes what the user accepts back into the report.
 * Most are a TRowsDialog: rows are filled from the current values, Run shows them, and after OK
 * the values are copied to the report, its elements or the designer. For an element the rows come
 * from the table kindRows, and each group of rows leaves a step in a list that runs only once the
 * dialog is accepted. The query dialog differs, since its buttons act at once. DesignRoutines
 * hands these functions out as replaceable routines, and the expert form at the end builds a whole
 * report from a statement.
 */
#include "platform/designer/DesignDialogs.h"

#include "platform/designer/FileDialog.h"
#include "platform/vcl/Dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace qrd
{

namespace
{

// Returns a reference to the one stored hook, so that SetShowHook writes the same object that Run
// reads. Being a local static, it exists from the first call on, whatever order other static
// objects start in.
TDesignDialog::ShowHook& showHook()
{
    static TDesignDialog::ShowHook hook;
    return hook;
}

// A form of labelled rows with OK and Cancel; OK runs the check, which may refuse.
class TRowsDialog : public TDesignDialog
{
public:
    TRowsDialog(QWidget* owner, const QString& title) : TDesignDialog(owner)
    {
        setWindowTitle(title);
        form_ = new QFormLayout;
        auto* column = new QVBoxLayout(this);
        column->addLayout(form_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->setObjectName(QStringLiteral("Buttons"));
        column->addWidget(buttons);
        // A refusing Check leaves the modal result unset, so the dialog stays open with everything
        // the user typed. Without a Check, OK closes at once.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            if (!Check || Check()) SetModalResult(mrOk);
        });
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { SetModalResult(mrCancel); });
    }

    // Every row passes through here. The object name makes the widget reachable with findChild,
    // for instance from a show hook, and the dialog becomes its owner. The widget comes back with
    // its own type, so the caller can read it after the dialog has closed but before it is
    // destroyed.
    template <class W> W* Row(const char* name, const QString& label, W* widget)
    {
        widget->setObjectName(QLatin1String(name));
        widget->setParent(this);
        form_->addRow(label, widget);
        return widget;
    }
    QLineEdit* Text(const char* name, const QString& label, const QString& value)
    {
        return Row(name, label, new QLineEdit(value));
    }
    QSpinBox* Number(const char* name, const QString& label, int value, int low, int high)
    {
        auto* box = new QSpinBox;
        // The range must come before the value, because a spin box starts with 0 to 99 and would
        // cut a larger value down. A value outside low and high is shown, and later written back,
        // as the nearest limit.
        box->setRange(low, high);
        box->setValue(value);
        return Row(name, label, box);
    }
    QDoubleSpinBox* Millimetres(const char* name, const QString& label, double tenths)
    {
        auto* box = new QDoubleSpinBox;
        // Range and decimals are set before the value for the same reason as in Number. The
        // report's tenths of a millimetre are shown as millimetres, 254 as 25.4, and one decimal
        // loses nothing; the caller multiplies by 10 on the way back.
        box->setRange(0, 2000);
        box->setDecimals(1);
        box->setValue(tenths / 10.0);
        return Row(name, label, box);
    }
    QCheckBox* Flag(const char* name, const QString& label, bool value)
    {
        auto* box = new QCheckBox;
        box->setChecked(value);
        return Row(name, label, box);
    }
    QComboBox* Choice(const char* name, const QString& label, const QStringList& items, int current)
    {
        auto* box = new QComboBox;
        box->addItems(items);
        // An index of -1 leaves the box without a selection, which dataFieldRows uses before it
        // sets the text itself.
        box->setCurrentIndex(current);
        return Row(name, label, box);
    }

    // Called by OK while the dialog is still open, so it can read the rows. It returns false to
    // refuse and is expected to tell the user why. It may also act, as renameChecked does.
    std::function<bool()> Check;

private:
    QFormLayout* form_;
};

// Keeps the order of the keys. Callers cast the chosen index straight to an enumeration, so the
// keys must be listed in the order of its values.
QStringList messageTexts(const TRuntimeMessages& messages, std::initializer_list<const char*> keys)
{
    QStringList texts;
    for (const char* key : keys)
        texts << messages.Text(QLatin1String(key));
    return texts;
}

// A button that shows a colour and changes it through Qt's colour chooser.
class TColorButton : public QPushButton
{
public:
    explicit TColorButton(TColor color) : color_(color)
    {
        connect(this, &QPushButton::clicked, this, &TColorButton::choose);
        show();
    }
    TColor Color() const { return color_; }

private:
    // Hides QWidget::show within this class: it only refreshes the swatch and the caption, as in
    // #FF0000, and does not make the button visible. It has to be called after each change of
    // color_.
    void show()
    {
        QPixmap swatch(28, 14);
        swatch.fill(ToQColor(color_));
        setIcon(QIcon(swatch));
        setText(ToQColor(color_).name().toUpper());
    }
    void choose()
    {
        // Starts from the button's present colour. The button changes only its own copy; the
        // element gets the colour when its apply step reads Color.
        QColorDialog chooser(ToQColor(color_), window());
        chooser.setObjectName(QStringLiteral("ColorChooser"));
        chooser.setOption(QColorDialog::DontUseNativeDialog);
        if (chooser.exec() != QDialog::Accepted || !chooser.selectedColor().isValid()) return;
        color_ = FromQColor(chooser.selectedColor());
        show();
    }
    TColor color_;
};

// A button that shows a font (face, size and style; its colour is a row of its own) and changes it
// through Qt's font chooser.
class TFontButton : public QPushButton
{
public:
    // Holds a copy of the font, so choosing a face here leaves the element alone until the dialog
    // is accepted and fontRows reads the copy.
    explicit TFontButton(const TFont& font) : font_(font)
    {
        connect(this, &QPushButton::clicked, this, &TFontButton::choose);
        show();
    }
    const TFont& Font() const { return font_; }

private:
    void show()
    {
        QStringList words{font_.Name(), QString::number(font_.Size())};
        if (font_.HasStyle(fsBold)) words << QStringLiteral("negrita");
        if (font_.HasStyle(fsItalic)) words << QStringLiteral("itálica");
        if (font_.HasStyle(fsUnderline)) words << QStringLiteral("subrayada");
        if (font_.HasStyle(fsStrikeOut)) words << QStringLiteral("tachada");
        setText(words.join(u' '));
    }
    void choose()
    {
        // The chooser lists the faces there are: it shows the one the layout's face stands for.
        QFont shown = font_.ToQFont();
        // QFontInfo tells which installed family really stands in for the requested one. The
        // result is kept in `shown`, because the comparison after the dialog needs exactly the
        // family the chooser started with.
        shown.setFamily(QFontInfo(shown).family());
        QFontDialog chooser(shown, window());
        chooser.setObjectName(QStringLiteral("FontChooser"));
        chooser.setOption(QFontDialog::DontUseNativeDialog);
        if (chooser.exec() != QDialog::Accepted) return;
        const QFont chosen = chooser.selectedFont();
        // The face a layout names (Arial) stays when the chooser answers the face it stands for.
        if (chosen.family() != shown.family()) font_.SetName(chosen.family());
        // A QFont sized in pixels reports -1 points; the old size is kept then.
        if (chosen.pointSize() > 0) font_.SetSize(chosen.pointSize());
        // The whole set of styles is replaced, so a style switched off in the chooser is also
        // removed from the font.
        font_.SetStyle((chosen.bold() ? fsBold : 0u) | (chosen.italic() ? fsItalic : 0u) |
                       (chosen.underline() ? fsUnderline : 0u) | (chosen.strikeOut() ? fsStrikeOut : 0u));
        show();
    }
    TFont font_;
};

using ApplySteps = std::vector<std::function<void()>>;

// An element's background: its colour and whether it has one at all.
void backgroundRows(TRowsDialog& dialog, TQRPrintable* element, ApplySteps& apply)
{
    auto* color =
        dialog.Row("ColorButton", QStringLiteral("Color de fondo"), new TColorButton(element->Color()));
    QCheckBox* transparent =
        dialog.Flag("TransparentCheck", QStringLiteral("Transparente"), element->Transparent());
    // The step holds plain pointers to the row widgets and the element. It must therefore run
    // while the dialog that owns the widgets still exists, which editElement does by running its
    // steps before it returns.
    apply.push_back([=] {
        element->SetColor(color->Color());
        element->SetTransparent(transparent->isChecked());
    });
}

// A text element's font and font colour.
void fontRows(TRowsDialog& dialog, TQRCustomLabel* text, ApplySteps& apply)
{
    auto* font = dialog.Row("FontButton", QStringLiteral("Fuente"), new TFontButton(text->Font()));
    auto* color = dialog.Row("FontColorButton", QStringLiteral("Color de la fuente"),
                             new TColorButton(text->Font().Color()));
    apply.push_back([=] {
        // Two rows edit one font. The font button's copy still carries the colour it began with,
        // so the colour of the second row is put over it before the element receives the font in a
        // single call.
        TFont chosen = font->Font();
        chosen.SetColor(color->Color());
        text->SetFont(chosen);
    });
}

// A shape's pen: colour, width and style, in the order of the pen styles.
void penRows(TRowsDialog& dialog, const TRuntimeMessages& m, TQRShape* shape, ApplySteps& apply)
{
    auto* color = dialog.Row("PenColorButton", QStringLiteral("Color de la línea"),
                             new TColorButton(shape->Pen().Color));
    QSpinBox* width = dialog.Number("PenWidthEdit", QStringLiteral("Grosor"), shape->Pen().Width, 0, 50);
    // The style's number selects the row and the row's index is cast back to a style, so the seven
    // keys must keep the order of TPenStyle. The same holds for the brush rows with TBrushStyle.
    QComboBox* style =
        dialog.Choice("PenStyleCombo", QStringLiteral("Estilo de la línea"),
                      messageTexts(m, {"PenStyleSolid", "PenStyleDashed", "PenStyleDot", "PenStyleDashDot",
                                       "PenStyleDashDotDot", "PenStyleHiddenMark", "PenStyleInsideFrame"}),
                      int(shape->Pen().Style));
    apply.push_back([=] {
        shape->Pen().Color = color->Color();
        shape->Pen().Width = width->value();
        shape->Pen().Style = TPenStyle(style->currentIndex());
    });
}

// A shape's brush: colour and style, in the order of the brush styles.
void brushRows(TRowsDialog& dialog, const TRuntimeMessages& m, TQRShape* shape, ApplySteps& apply)
{
    auto* color = dialog.Row("BrushColorButton", QStringLiteral("Color del relleno"),
                             new TColorButton(shape->Brush().Color));
    QComboBox* style = dialog.Choice(
        "BrushCombo", QStringLiteral("Relleno"),
        messageTexts(m, {"BrushSolid", "BrushEmpty", "BrushHorLines", "BrushVertLines", "BrushDiagLinesTB",
                         "BrushDiagLinesBT", "BrushCross", "BrushDiagCross"}),
        int(shape->Brush().Style));
    apply.push_back([=] {
        shape->Brush().Color = color->Color();
        shape->Brush().Style = TBrushStyle(style->currentIndex());
    });
}

// Turns the index of the band type box into a type. bandTypeTexts walks the same table, so texts
// and types cannot drift apart, but bandTypeRows has the length 8 written out and must follow when
// an entry is added.
const TQRBandType bandTypes[] = {rbColumnHeader, rbDetail,     rbGroupFooter, rbGroupHeader,
                                 rbPageHeader,   rbPageFooter, rbSummary,     rbTitle};

QStringList bandTypeTexts(const TRuntimeMessages& m)
{
    QStringList texts;
    for (TQRBandType type : bandTypes)
        texts << m.Text(BandTypeKey(type));
    return texts;
}

QStringList alignmentTexts()
{
    return {QStringLiteral("Izquierda"), QStringLiteral("Derecha"), QStringLiteral("Centro")};
}

// The data sets of the designer and the fields a query will have (those it keeps, else those it
// has while open).
QStringList dataSetNames(TQRepDesigner* designer)
{
    // The first, empty entry stands for no data set. It also makes index 0 the right selection for
    // an element that has none.
    QStringList names{QString()};
    for (TLayoutQuery* query : designer->DataSets())
        names << query->Name();
    return names;
}

QStringList fieldNames(db::TDataSet* dataSet)
{
    QStringList names;
    // A null data set is accepted: the cast gives null as well and the list stays empty. The kept
    // definitions come first because a query in the designer is normally closed.
    if (auto* query = dynamic_cast<TLayoutQuery*>(dataSet))
        for (const auto& def : query->FieldDefs())
            names << def.Name;
    if (names.isEmpty() && dataSet) names = dataSet->FieldNames();
    return names;
}

// Compares exactly, with regard to case. Callers pass the text of a row directly and take nullptr
// to mean no data set, which is how the empty entry takes effect.
TLayoutQuery* queryNamed(TQRepDesigner* designer, const QString& name)
{
    for (TLayoutQuery* query : designer->DataSets())
        if (query->Name() == name) return query;
    return nullptr;
}

// The element's name, checked for being new and not empty.
bool renameChecked(TQRepDesigner* designer, QObject* object, const QString& name)
{
    // An unchanged name passes without further tests. A new one is refused when it is blank, has a
    // space in it or belongs to another object of the report. On success the object is renamed
    // right here, inside the dialog's check and before any apply step runs.
    if (name == object->objectName()) return true;
    QObject* other = FindDesignObject(*designer->QReport(), name);
    if (name.trimmed().isEmpty() || name.contains(QLatin1Char(' ')) || (other && other != object)) {
        MessageDlg(designer->RuntimeMessages.Text(QStringLiteral("Invalid componentname"), name), mtError,
                   mbOK);
        return false;
    }
    object->setObjectName(name);
    return true;
}

// What the rows of one kind of element are built with.
struct ElementRows {
    // Only references to what editElement has on its stack, so it must not be kept beyond that
    // call. The apply steps copy the designer pointer out of it instead of holding on to this
    // struct.
    TRowsDialog& dialog;
    TQRepDesigner* designer;
    const TRuntimeMessages& m;
    ApplySteps& apply;
};

// Position and size, and the background of all but shapes, which fill themselves with their brush.
void placementRows(const ElementRows& r, TQRPrintable* element)
{
    // The lower limits of width and height come from the designer, so a smaller element is shown
    // at the minimum and gets that size on OK. All four numbers are applied in one SetBounds call.
    QSpinBox* left = r.dialog.Number("LeftEdit", QStringLiteral("Izquierda"), element->Left(), -5000, 5000);
    QSpinBox* top = r.dialog.Number("TopEdit", QStringLiteral("Arriba"), element->Top(), -5000, 5000);
    QSpinBox* width = r.dialog.Number("WidthEdit", QStringLiteral("Ancho"), element->Width(),
                                      r.designer->MinElementWidth, 5000);
    QSpinBox* height = r.dialog.Number("HeightEdit", QStringLiteral("Alto"), element->Height(),
                                       r.designer->MinElementHeight, 5000);
    r.apply.push_back(
        [=] { element->SetBounds(left->value(), top->value(), width->value(), height->value()); });
    if (!qobject_cast<TQRShape*>(element)) backgroundRows(r.dialog, element, r.apply);
}

void labelRows(const ElementRows& r, TQRLabel* label)
{
    QLineEdit* caption = r.dialog.Text("CaptionEdit", QStringLiteral("Texto"), label->Caption());
    r.apply.push_back([=] { label->SetCaption(caption->text()); });
}

void exprRows(const ElementRows& r, TQRExpr* expr)
{
    QLineEdit* expression =
        r.dialog.Text("ExpressionEdit", r.m.Text(QStringLiteral("Expression")), expr->Expression());
    QLineEdit* mask = r.dialog.Text("MaskEdit", QStringLiteral("Máscara"), expr->Mask());
    QCheckBox* reset =
        r.dialog.Flag("ResetCheck", QStringLiteral("Reiniciar al imprimir"), expr->ResetAfterPrint());
    r.apply.push_back([=] {
        expr->SetExpression(expression->text());
        expr->SetMask(mask->text());
        expr->SetResetAfterPrint(reset->isChecked());
    });
}

void sysDataRows(const ElementRows& r, TQRSysData* sys)
{
    // The seven keys follow the values of TQRSysDataType, because the index is cast in both
    // directions; a new kind of data needs its key at the matching place.
    QComboBox* data = r.dialog.Choice(
        "DataCombo", r.m.Text(QStringLiteral("Sysdata")),
        messageTexts(r.m, {"SysdataTime", "SysdataDate", "SysdataDateTime", "SysdataPagenumber",
                           "SysdataReportTitle", "SysdataDetailcounter", "SysdataDetailnumber"}),
        int(sys->Data()));
    QLineEdit* text = r.dialog.Text("TextEdit", QStringLiteral("Texto"), sys->Text());
    r.apply.push_back([=] {
        sys->SetData(TQRSysDataType(data->currentIndex()));
        sys->SetText(text->text());
    });
}

void memoRows(const ElementRows& r, TQRMemo* memo)
{
    auto* lines =
        r.dialog.Row("LinesEdit", QStringLiteral("Líneas"), new QPlainTextEdit(memo->Lines().join(u'\n')));
    // The lines are joined for the editor and split again here. Blank lines survive, and an editor
    // left empty gives a list with one empty line, not an empty list.
    r.apply.push_back([=] { memo->SetLines(lines->toPlainText().split(u'\n')); });
}

// Alignment, sizing and font of every text element.
void textRows(const ElementRows& r, TQRCustomLabel* text)
{
    QComboBox* alignment = r.dialog.Choice("AlignmentCombo", QStringLiteral("Alineación"), alignmentTexts(),
                                           int(text->Alignment()));
    QCheckBox* autoSize =
        r.dialog.Flag("AutoSizeCheck", QStringLiteral("Tamaño automático"), text->AutoSize());
    QCheckBox* wrap = r.dialog.Flag("WordWrapCheck", QStringLiteral("Ajustar líneas"), text->WordWrap());
    QCheckBox* stretch =
        r.dialog.Flag("AutoStretchCheck", QStringLiteral("Extender la banda"), text->AutoStretch());
    // These rows serve the common base of the text elements, after the rows of the particular
    // kind. fontRows adds its step last, so the font is set after alignment, sizing and wrapping.
    r.apply.push_back([=] {
        text->SetAlignment(TAlignment(alignment->currentIndex()));
        text->SetAutoSize(autoSize->isChecked());
        text->SetWordWrap(wrap->isChecked());
        text->SetAutoStretch(stretch->isChecked());
    });
    fontRows(r.dialog, text, r.apply);
}

void richTextRows(const ElementRows& r, TQRRichText* rich)
{
    auto* lines =
        r.dialog.Row("RichEdit", r.m.Text(QStringLiteral("Richtext")), new QPlainTextEdit(rich->Lines()));
    r.apply.push_back([=] { rich->SetLines(lines->toPlainText()); });
}

void richLayoutRows(const ElementRows& r, TQRCustomRichText* rich)
{
    QComboBox* alignment = r.dialog.Choice("AlignmentCombo", QStringLiteral("Alineación"), alignmentTexts(),
                                           int(rich->Alignment()));
    QCheckBox* stretch =
        r.dialog.Flag("AutoStretchCheck", QStringLiteral("Extender la banda"), rich->AutoStretch());
    r.apply.push_back([=] {
        rich->SetAlignment(TAlignment(alignment->currentIndex()));
        rich->SetAutoStretch(stretch->isChecked());
    });
}

// The data set and field of the elements that print a field.
void dataFieldRows(const ElementRows& r, QObject* object)
{
    // Three classes share these rows, so the function tests the object itself and stands in
    // kindRows without the rowsFor wrapper. For any other object it adds nothing.
    if (!qobject_cast<TQRDBText*>(object) && !qobject_cast<TQRDBImage*>(object) &&
        !qobject_cast<TQRDBRichText*>(object))
        return;
    TQRepDesigner* designer = r.designer;
    const QStringList sets = dataSetNames(designer);
    db::TDataSet* current = ElementDataSet(object);
    QComboBox* dataSet = r.dialog.Choice("DataSetCombo", r.m.Text(QStringLiteral("Databasename")), sets,
                                         current ? int(sets.indexOf(current->Name())) : 0);
    QComboBox* field =
        r.dialog.Choice("DataFieldCombo", r.m.Text(QStringLiteral("Datafield")), fieldNames(current), -1);
    // Editable, so that a field can be typed even when the query has no known fields. This has to
    // precede setCurrentText, which on a fixed list could only select an entry that is already
    // there.
    field->setEditable(true);
    field->setCurrentText(ElementDataField(object));
    // Connected after both boxes are filled, so the first selection does not wipe the element's
    // field. A later change of data set replaces the list with the new query's fields, and the old
    // field goes with the old list.
    QObject::connect(dataSet, &QComboBox::currentTextChanged, field, [=](const QString& set) {
        field->clear();
        field->addItems(fieldNames(queryNamed(designer, set)));
    });
    r.apply.push_back([=] {
        SetElementDataSet(object, queryNamed(designer, dataSet->currentText()));
        SetElementDataField(object, field->currentText());
    });
}

void dbTextRows(const ElementRows& r, TQRDBText* dbtext)
{
    QLineEdit* mask = r.dialog.Text("MaskEdit", QStringLiteral("Máscara"), dbtext->Mask());
    r.apply.push_back([=] { dbtext->SetMask(mask->text()); });
}

void shapeRows(const ElementRows& r, TQRShape* shape)
{
    QComboBox* kind = r.dialog.Choice(
        "ShapeCombo", r.m.Text(QStringLiteral("Shape")),
        messageTexts(r.m, {"ShapeRectangle", "ShapeCircle", "ShapeVerticalLine", "ShapeHorizontalLine",
                           "ShapeTopBottomLines", "ShapeLeftRightLines"}),
        int(shape->Shape()));
    // The shape's own step comes first, then those of pen and brush. The step casts the index to
    // TQRShapeType, which ties the order of the six keys above to that enumeration.
    r.apply.push_back([=] { shape->SetShape(TQRShapeType(kind->currentIndex())); });
    penRows(r.dialog, r.m, shape, r.apply);
    brushRows(r.dialog, r.m, shape, r.apply);
}

void dbImageRows(const ElementRows& r, TQRDBImage* image)
{
    QCheckBox* stretch = r.dialog.Flag("StretchCheck", QStringLiteral("Estirar"), image->Stretch());
    QCheckBox* center = r.dialog.Flag("CenterCheck", QStringLiteral("Centrar"), image->Center());
    r.apply.push_back([=] {
        image->SetStretch(stretch->isChecked());
        image->SetCenter(center->isChecked());
    });
}

void bandRows(const ElementRows& r, TQRCustomBand* band)
{
    // Unlike an element, a band may have height 0; the designer's minimum sizes are not used here.
    QSpinBox* height = r.dialog.Number("HeightEdit", QStringLiteral("Alto"), band->Height(), 0, 5000);
    QCheckBox* force =
        r.dialog.Flag("ForceNewPageCheck", QStringLiteral("Nueva página"), band->ForceNewPage());
    QCheckBox* enabled = r.dialog.Flag("EnabledCheck", QStringLiteral("Imprimir"), band->Enabled());
    r.apply.push_back([=] {
        band->SetHeight(height->value());
        band->SetForceNewPage(force->isChecked());
        band->SetEnabled(enabled->isChecked());
    });
}

void bandTypeRows(const ElementRows& r, TQRDesignBand* plain)
{
    // Looks for the index of the band's type in the table: rbDetail, for example, is the second
    // entry and selects row 1. The apply step reads the same table the other way.
    int current = 0;
    for (int i = 0; i < 8; ++i)
        if (bandTypes[i] == plain->BandType()) current = i;
    QComboBox* type =
        r.dialog.Choice("BandTypeCombo", r.m.Text(QStringLiteral("Band")), bandTypeTexts(r.m), current);
    r.apply.push_back([=] { plain->SetBandType(bandTypes[type->currentIndex()]); });
}

// The names of the report's bands but `except` (and, for a child band, the bands that would make it
// its own parent), after an empty one for none.
QStringList otherBandNames(TQRepDesigner* designer, QObject* except)
{
    QStringList names{QString()};
    const auto* child = qobject_cast<TQRChildBand*>(except);
    // For anything but a child band `child` is null and only the object itself is left out. For a
    // child band WouldLoop also drops bands whose choice would close a circle of parents.
    for (TQRCustomBand* b : designer->QReport()->BandList())
        if (b != except && !(child && child->WouldLoop(b))) names << b->objectName();
    return names;
}

TQRCustomBand* bandNamed(TQRepDesigner* designer, const QString& name)
{
    // An empty name means none and is not looked up. An object of that name that is no band also
    // gives nullptr, since the cast fails.
    return qobject_cast<TQRCustomBand*>(name.isEmpty() ? nullptr
                                                       : FindDesignObject(*designer->QReport(), name));
}

// The index of `band`'s name in `names`; 0, the empty one, for none.
int bandIndex(const QStringList& names, const TQRCustomBand* band)
{
    return band ? int(names.indexOf(band->objectName())) : 0;
}

void childBandRows(const ElementRows& r, TQRChildBand* child)
{
    TQRepDesigner* designer = r.designer;
    const QStringList names = otherBandNames(designer, child);
    QComboBox* parent = r.dialog.Choice("ParentBandCombo", r.m.Text(QStringLiteral("Band")), names,
                                        bandIndex(names, child->ParentBand()));
    // The parent is looked up by name when the step runs, after a possible rename. That is sound
    // because the only object the dialog renames is the child band itself, and the list does not
    // contain it.
    r.apply.push_back([=] { child->SetParentBand(bandNamed(designer, parent->currentText())); });
}

void groupRows(const ElementRows& r, TQRGroup* group)
{
    TQRepDesigner* designer = r.designer;
    QLineEdit* expression =
        r.dialog.Text("ExpressionEdit", r.m.Text(QStringLiteral("Expression")), group->Expression());
    const QStringList names = otherBandNames(designer, group);
    QComboBox* footer = r.dialog.Choice("FooterBandCombo", r.m.Text(QStringLiteral("BandGroupfooter")),
                                        names, bandIndex(names, group->FooterBand()));
    // As with the child band, the footer is kept as a name until the step runs; the empty entry
    // takes the footer away from the group.
    r.apply.push_back([=] {
        group->SetExpression(expression->text());
        group->SetFooterBand(bandNamed(designer, footer->currentText()));
    });
}

void subDetailRows(const ElementRows& r, TQRSubDetail* sub)
{
    TQRepDesigner* designer = r.designer;
    const QStringList sets = dataSetNames(designer);
    QComboBox* dataSet = r.dialog.Choice("DataSetCombo", r.m.Text(QStringLiteral("Databasename")), sets,
                                         sub->DataSet() ? int(sets.indexOf(sub->DataSet()->Name())) : 0);
    QCheckBox* empty =
        r.dialog.Flag("PrintIfEmptyCheck", QStringLiteral("Imprimir sin detalle"), sub->PrintIfEmpty());
    r.apply.push_back([=] {
        sub->SetDataSet(queryNamed(designer, dataSet->currentText()));
        sub->SetPrintIfEmpty(empty->isChecked());
    });
}

// The rows of `Kind` when the object is one.
template <class Kind, void (*Build)(const ElementRows&, Kind*)>
void rowsFor(const ElementRows& r, QObject* object)
{
    // The class and the row function are template arguments, so each use becomes an ordinary
    // function of one signature and fits in the table. An object of another class fails the cast
    // and gets no rows.
    if (auto* kind = qobject_cast<Kind*>(object)) Build(r, kind);
}

// Each kind's rows, from the most general kind, in the order the dialog shows them.
using KindRows = void (*)(const ElementRows&, QObject*);
// An object goes through every entry and collects the rows of each class it belongs to, so a text
// element gets placement, its own rows and the text rows. The order of the entries is both the
// order on screen and the order of the apply steps. Rows for a new kind need only a function and
// an entry here.
const KindRows kindRows[] = {
    rowsFor<TQRPrintable, placementRows>,
    rowsFor<TQRLabel, labelRows>,
    rowsFor<TQRExpr, exprRows>,
    rowsFor<TQRSysData, sysDataRows>,
    rowsFor<TQRMemo, memoRows>,
    rowsFor<TQRCustomLabel, textRows>,
    rowsFor<TQRRichText, richTextRows>,
    rowsFor<TQRCustomRichText, richLayoutRows>,
    dataFieldRows,
    rowsFor<TQRDBText, dbTextRows>,
    rowsFor<TQRShape, shapeRows>,
    rowsFor<TQRDBImage, dbImageRows>,
    rowsFor<TQRCustomBand, bandRows>,
    rowsFor<TQRDesignBand, bandTypeRows>,
    rowsFor<TQRChildBand, childBandRows>,
    rowsFor<TQRGroup, groupRows>,
    rowsFor<TQRSubDetail, subDetailRows>,
};

// The property dialog of an element or band: the rows of each kind it is.
bool editElement(TQRepDesigner* designer, QWidget* owner, QObject* object)
{
    TRowsDialog dialog(owner, object->objectName());
    // The name has its row before all others and no apply step, because the check below does the
    // renaming.
    QLineEdit* name = dialog.Text("NameEdit", QStringLiteral("Nombre"), object->objectName());
    ApplySteps apply;
    const ElementRows rows{dialog, designer, designer->RuntimeMessages, apply};
    for (KindRows build : kindRows)
        build(rows, object);
    // An element that BlockEdit reports can still be opened and read, but with OK disabled its
    // dialog can only be cancelled, so neither the check nor the steps reach it.
    if (BlockEdit(object))
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->setEnabled(false);
    // Runs on OK, before the steps. A refused name keeps the dialog open, and Cancel skips both,
    // which leaves the object exactly as it was.
    dialog.Check = [=] { return renameChecked(designer, object, name->text()); };
    if (dialog.Run() != mrOk) return false;
    for (const auto& step : apply)
        step();
    return true;
}

bool editImage(TQRepDesigner* designer, QWidget* owner, QObject* object)
{
    auto* image = qobject_cast<TQRImage*>(object);
    // The result tells the caller whether something changed: false for an object that is no image,
    // for a cancelled file dialog and for a picture that could not be loaded, true only after a
    // load.
    if (!image) return false;
    TOpenDialog dialog(owner);
    dialog.Filter = QStringLiteral("Imágenes|*.bmp;*.png;*.jpg;*.jpeg");
    if (!dialog.Execute()) return false;
    try {
        image->Picture().LoadFromFile(dialog.FileName);
    } catch (const Exception&) {
        MessageDlg(designer->RuntimeMessages.Text(QStringLiteral("Image not found"), dialog.FileName),
                   mtError, mbOK);
        return false;
    }
    return true;
}

// The order is that of the labels in paperRows, since the index of the box selects from this
// table. Custom is not among them and is handled by an extra row.
const TQRPaperSize papers[] = {A4, A3, A5, B5, Letter, Legal, Executive};

// The paper and orientation rows of the report options and of the printer set-up.
struct PaperRows {
    QComboBox* Size;
    QComboBox* Orientation;
};

PaperRows paperRows(TRowsDialog& dialog, const TQRPage& page)
{
    int paper = 0;
    // The length of papers is written out here, while applyPaper takes it from the array; both
    // must agree with the seven labels. A4 is the selection when nothing matches.
    for (int i = 0; i < 7; ++i)
        if (papers[i] == page.PaperSize()) paper = i;
    QComboBox* size = dialog.Choice("PaperCombo", QStringLiteral("Papel"),
                                    {QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A5"),
                                     QStringLiteral("B5"), QStringLiteral("Carta"), QStringLiteral("Oficio"),
                                     QStringLiteral("Ejecutivo")},
                                    paper);
    // A paper of the layout's own size stays unless another is chosen.
    if (page.PaperSize() == Custom) {
        // The extra row gets index 7, one past the end of papers, and applyPaper recognises it by
        // that.
        size->addItem(QStringLiteral("Personalizado"));
        size->setCurrentIndex(size->count() - 1);
    }
    QComboBox* orientation =
        dialog.Choice("OrientationCombo", QStringLiteral("Orientación"),
                      {QStringLiteral("Vertical"), QStringLiteral("Horizontal")}, int(page.Orientation()));
    return {size, orientation};
}

void applyPaper(const PaperRows& rows, TQRPage& page)
{
    // Index 7, the layout's own size, fails this test, so the page keeps its paper. The
    // orientation is set in either case.
    if (rows.Size->currentIndex() < int(std::size(papers)))
        page.SetPaperSize(papers[rows.Size->currentIndex()]);
    page.SetOrientation(TPrinterOrientation(rows.Orientation->currentIndex()));
}

// A page no layout fits on is refused with its reason, and the dialog stays open.
bool acceptablePage(const TQRPage& page)
{
    // Unusable gives the reason as text, and an empty one means the page can be used. It is asked
    // about a copy with the chosen values, so a refusal leaves the report's page as it was.
    const QString unusable = page.Unusable();
    if (unusable.isEmpty()) return true;
    MessageDlg(unusable + u'.', mtError, mbOK);
    return false;
}

bool editReportOptions(TQRepDesigner*, TCustomQuickRep* report)
{
    TRowsDialog dialog(nullptr, QStringLiteral("Opciones del reporte"));
    TQRPage& page = report->Page();
    const PaperRows paper = paperRows(dialog, page);
    QDoubleSpinBox* top =
        dialog.Millimetres("TopMarginEdit", QStringLiteral("Margen superior (mm)"), page.TopMargin());
    QDoubleSpinBox* bottom =
        dialog.Millimetres("BottomMarginEdit", QStringLiteral("Margen inferior (mm)"), page.BottomMargin());
    QDoubleSpinBox* left =
        dialog.Millimetres("LeftMarginEdit", QStringLiteral("Margen izquierdo (mm)"), page.LeftMargin());
    QDoubleSpinBox* right =
        dialog.Millimetres("RightMarginEdit", QStringLiteral("Margen derecho (mm)"), page.RightMargin());
    QSpinBox* columns = dialog.Number("ColumnsEdit", QStringLiteral("Columnas"), page.Columns(), 1, 20);
    QDoubleSpinBox* space = dialog.Millimetres(
        "ColumnSpaceEdit", QStringLiteral("Espacio entre columnas (mm)"), page.ColumnSpace());
    QLineEdit* font = dialog.Text("FontNameEdit", QStringLiteral("Fuente"), report->Font().Name());
    QSpinBox* fontSize =
        dialog.Number("FontSizeEdit", QStringLiteral("Tamaño"), report->Font().Size(), 4, 96);
    QLineEdit* title = dialog.Text("TitleEdit", QStringLiteral("Título"), report->ReportTitle());
    QCheckBox* first = dialog.Flag("FirstPageHeaderCheck", QStringLiteral("Encabezado en la primera página"),
                                   report->HasOption(FirstPageHeader));
    QCheckBox* last = dialog.Flag("LastPageFooterCheck", QStringLiteral("Pie en la última página"),
                                  report->HasOption(LastPageFooter));
    QCheckBox* empty =
        dialog.Flag("PrintIfEmptyCheck", QStringLiteral("Imprimir sin datos"), report->PrintIfEmpty());
    // Builds the page the rows describe on a copy of the present one, so settings without a row
    // are carried over. It serves twice, for the check and for the final assignment, and thus what
    // is accepted is what is stored. Margins go back to tenths: 12.5 mm becomes 125.
    const auto chosenPage = [=, &page] {
        TQRPage chosen = page;
        applyPaper(paper, chosen);
        chosen.SetTopMargin(top->value() * 10);
        chosen.SetBottomMargin(bottom->value() * 10);
        chosen.SetLeftMargin(left->value() * 10);
        chosen.SetRightMargin(right->value() * 10);
        chosen.SetColumns(columns->value());
        chosen.SetColumnSpace(space->value() * 10);
        return chosen;
    };
    // The check holds references to local variables, which is sound because Run returns before
    // they go out of scope.
    dialog.Check = [&] { return acceptablePage(chosenPage()); };
    if (dialog.Run() != mrOk) return false;
    // The page is replaced as a whole and only after acceptance, so no mixture of old and new
    // margins is ever in the report.
    page = chosenPage();
    report->Font().SetName(font->text());
    report->Font().SetSize(fontSize->value());
    report->SetReportTitle(title->text());
    // The options are built anew from the two boxes, not changed one at a time; with both
    // unchecked the value is 0.
    report->SetOptions((first->isChecked() ? FirstPageHeader : 0u) |
                       (last->isChecked() ? LastPageFooter : 0u));
    report->SetPrintIfEmpty(empty->isChecked());
    return true;
}

// Opens a query on the main connection to learn its fields; the failure's text, empty on success.
QString tryQuery(TLayoutQuery& query)
{
    try {
        // A query that is already open is closed first, so the statement really runs again.
        // CreateFields needs the open query, and the definitions it keeps remain readable after
        // the last Close. On a failure the query is closed too, and the text goes to the caller to
        // be shown.
        query.Close();
        query.Open();
        query.CreateFields();
        query.Close();
        return QString();
    } catch (const std::exception& e) {
        query.Close();
        return vcl::ExceptionText(e);
    }
}

bool editReportDatabases(TQRepDesigner* designer, TCustomQuickRep* report)
{
    const TRuntimeMessages& m = designer->RuntimeMessages;
    TRowsDialog dialog(nullptr, QStringLiteral("Bases de datos del reporte"));
    auto* list = dialog.Row("QueryList", QStringLiteral("Consultas"), new QListWidget);
    QLineEdit* name = dialog.Text("QueryNameEdit", m.Text(QStringLiteral("InputName")), QString());
    auto* sql = dialog.Row("SqlEdit", QStringLiteral("SQL"), new QPlainTextEdit);
    QCheckBox* main = dialog.Flag("MainCheck", QStringLiteral("Principal"), false);
    auto* keep = dialog.Row("KeepButton", QString(), new QPushButton(QStringLiteral("Probar y guardar")));
    auto* remove = dialog.Row("DeleteButton", QString(), new QPushButton(QStringLiteral("Borrar")));
    // Set by the two buttons, through a reference, when a query is stored or removed. It is the
    // function's result, because the changes are made while the dialog is still open.
    bool changed = false;
    auto refill = [=] {
        list->clear();
        for (TLayoutQuery* q : designer->DataSets())
            list->addItem(q->Name());
    };
    refill();
    QObject::connect(list, &QListWidget::currentTextChanged, &dialog, [=](const QString& current) {
        // When the text names no query, q is null and the rows are emptied, ready for a new one.
        // The box is checked only for the query that is the report's main data set.
        TLayoutQuery* q = queryNamed(designer, current);
        name->setText(q ? q->Name() : QString());
        sql->setPlainText(q ? q->SQLText() : QString());
        main->setChecked(q && report->DataSet() == q);
    });
    QObject::connect(keep, &QPushButton::clicked, &dialog, [=, &changed] {
        // Blanks at the ends are removed, but one inside the name is refused, as for the names of
        // elements. The name decides what follows: a known one updates its query, a new one adds a
        // query.
        const QString queryName = name->text().trimmed();
        if (queryName.isEmpty() || queryName.contains(QLatin1Char(' '))) {
            MessageDlg(m.Text(QStringLiteral("Invalid componentname"), queryName), mtError, mbOK);
            return;
        }
        // The statement is tried on a query of its own: a failing one changes nothing.
        auto trial = std::make_unique<TLayoutQuery>();
        trial->SetName(queryName);
        trial->SetDatabaseName(QLatin1String(LayoutConnection));
        trial->SetSQL(sql->toPlainText().split(u'\n'));
        const QString failure = tryQuery(*trial);
        if (!failure.isEmpty()) {
            MessageDlg(m.Text(QStringLiteral("Error activating query"), failure), mtError, mbOK);
            return;
        }
        // The known query takes over the statement and the field definitions but stays the same
        // object, so elements and bands that point at it need no change.
        if (TLayoutQuery* existing = queryNamed(designer, queryName)) {
            existing->SetSQL(trial->SQL());
            existing->FieldDefs() = trial->FieldDefs();
            if (main->isChecked()) report->SetDataSet(existing);
        } else {
            TLayoutQuery* added = designer->AddDataSet(std::move(trial));
            // Ownership passes to the designer, and `added` is a plain pointer to its query. The
            // first query becomes the main one even with the box unchecked, so that the report has
            // a data set. Unchecking the box for a query that is already main does not take that
            // role away.
            if (main->isChecked() || !report->DataSet()) report->SetDataSet(added);
        }
        changed = true;
        refill();
    });
    QObject::connect(remove, &QPushButton::clicked, &dialog, [=, &changed] {
        // Without a selected row the name is empty, no query is found and the button does nothing.
        TLayoutQuery* q =
            queryNamed(designer, list->currentItem() ? list->currentItem()->text() : QString());
        if (!q) return;
        // The main query is refused before the user is asked anything; another one has to be made
        // main first. This keeps the report from pointing at a query the designer no longer has.
        if (report->DataSet() == q) {
            MessageDlg(m.Text(QStringLiteral("ErrorDeleteMainDatabase")), mtError, mbOK);
            return;
        }
        if (MessageDlg(m.Text(QStringLiteral("DeleteDatabaseConfirmation"), q->Name()), mtConfirmation,
                       mbYes | mbNo) != mrYes)
            return;
        designer->RemoveDataSet(q);
        changed = true;
        refill();
    });
    // The answer is not looked at: OK and Cancel both merely close, and Cancel does not undo what
    // the buttons have done.
    dialog.Run();
    return changed;
}

bool editDesignerOptions(TCustomQuickRep* report, TQRepDesigner* designer)
{
    TRowsDialog dialog(nullptr, QStringLiteral("Opciones del diseñador"));
    // The grid starts at 1, so a step of zero cannot be entered. The values belong to two objects:
    // snapping and units are kept by the report, the grid sizes and the two display switches by
    // the designer.
    QSpinBox* gridX =
        dialog.Number("GridXEdit", QStringLiteral("Rejilla horizontal"), designer->GridSizeX, 1, 100);
    QSpinBox* gridY =
        dialog.Number("GridYEdit", QStringLiteral("Rejilla vertical"), designer->GridSizeY, 1, 100);
    QCheckBox* snap = dialog.Flag("SnapCheck", QStringLiteral("Ajustar a la rejilla"), report->SnapToGrid());
    QCheckBox* names =
        dialog.Flag("BandNamesCheck", QStringLiteral("Nombres de las bandas"), designer->ShowBandNames);
    QCheckBox* frames =
        dialog.Flag("FramesCheck", QStringLiteral("Marcos de los elementos"), designer->ShowComponentFrames);
    QComboBox* units =
        dialog.Choice("UnitsCombo", QStringLiteral("Unidades"),
                      {QStringLiteral("Milímetros"), QStringLiteral("Pulgadas"), QStringLiteral("Pixeles")},
                      int(report->Units()));
    if (dialog.Run() != mrOk) return false;
    designer->GridSizeX = gridX->value();
    designer->GridSizeY = gridY->value();
    report->SetSnapToGrid(snap->isChecked());
    designer->ShowBandNames = names->isChecked();
    designer->ShowComponentFrames = frames->isChecked();
    report->SetUnits(TQRUnit(units->currentIndex()));
    return true;
}

} // namespace

bool EditPrinterSetup(TCustomQuickRep* report, const QStringList& printers)
{
    TRowsDialog dialog(nullptr, QStringLiteral("Configurar impresora"));
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog"));
    // Row 0 is the default printer, which shifts the real ones by one: printer 2 is shown in row 3
    // and stored as 3 - 1 = 2, while row 0 is stored as -1. An index outside the present list of
    // printers also shows as the default.
    QStringList rows{QStringLiteral("Impresora predeterminada")};
    rows << printers;
    const int current = report->PrinterSettings().PrinterIndex;
    QComboBox* printer = dialog.Choice("PrinterCombo", QStringLiteral("Impresora"), rows,
                                       current >= 0 && current < printers.size() ? current + 1 : 0);
    const PaperRows paper = paperRows(dialog, report->Page());
    // A smaller paper under the layout's margins is refused as the options dialog refuses it.
    dialog.Check = [&] {
        // The check works on a copy, so trying an unusable paper does not touch the report. The
        // real page is changed only after OK, by the same applyPaper.
        TQRPage chosen = report->Page();
        applyPaper(paper, chosen);
        return acceptablePage(chosen);
    };
    if (dialog.Run() != mrOk) return false;
    report->PrinterSettings().PrinterIndex = printer->currentIndex() - 1;
    applyPaper(paper, report->Page());
    return true;
}

namespace
{

bool editFrameProperties(TQRepDesigner* designer)
{
    // Bands and other objects in the selection are passed over when they are not printable
    // elements. With none left there is nothing to edit and no dialog appears.
    QList<TQRPrintable*> elements;
    for (QObject* object : designer->Selection())
        if (auto* e = qobject_cast<TQRPrintable*>(object)) elements << e;
    if (elements.isEmpty()) return false;
    // The rows show the frame of the first element only; on OK its values, as edited, go to all
    // the selected elements, including sides the user did not touch.
    const TQRFrame& first = elements.front()->Frame();
    TRowsDialog dialog(nullptr, QStringLiteral("Marco"));
    QCheckBox* top = dialog.Flag("TopCheck", QStringLiteral("Arriba"), first.DrawTop);
    QCheckBox* bottom = dialog.Flag("BottomCheck", QStringLiteral("Abajo"), first.DrawBottom);
    QCheckBox* left = dialog.Flag("LeftCheck", QStringLiteral("Izquierda"), first.DrawLeft);
    QCheckBox* right = dialog.Flag("RightCheck", QStringLiteral("Derecha"), first.DrawRight);
    QSpinBox* width = dialog.Number("WidthEdit", QStringLiteral("Grosor"), first.Width, 1, 50);
    auto* color = dialog.Row("ColorButton", QStringLiteral("Color"), new TColorButton(first.Color));
    if (dialog.Run() != mrOk) return false;
    for (TQRPrintable* e : elements) {
        // Elements that BlockEdit reports keep their frame while the rest of the selection is
        // changed.
        if (BlockEdit(e)) continue;
        e->Frame().DrawTop = top->isChecked();
        e->Frame().DrawBottom = bottom->isChecked();
        e->Frame().DrawLeft = left->isChecked();
        e->Frame().DrawRight = right->isChecked();
        e->Frame().Width = width->value();
        e->Frame().Color = color->Color();
    }
    return true;
}

} // namespace

TDesignDialog::TDesignDialog(QWidget* owner) : TForm(owner) {}

TModalResult TDesignDialog::Run()
{
    // An installed hook gets the finished dialog and its return value is taken as the user's
    // answer, so nothing is shown. It can set the rows by their object names first, but it
    // bypasses the OK button and with it Check unless it clicks the button itself.
    if (showHook()) return showHook()(*this);
    return ShowModal();
}

// The hook applies to every TDesignDialog run afterwards. An empty one brings back the modal
// display.
void TDesignDialog::SetShowHook(ShowHook hook)
{
    showHook() = std::move(hook);
}

// Sets just the object name of the form; no caption or other text is changed.
void TranslateForm(QWidget* form, const QString& name)
{
    form->setObjectName(name);
}

// Does nothing on a form without a designer or a report. The selection handles are detached before
// the layout is cleared, so they do not stay attached to elements that are going away, and the
// selection is redrawn last.
void ClearReportForm(QWidget* form, bool withDataSets)
{
    TQRepDesigner* designer = form->findChild<TQRepDesigner*>();
    if (!designer || !designer->QReport()) return;
    designer->Handles().DetachWithoutEvents();
    ClearLayout(*designer->QReport());
    if (withDataSets) designer->ClearDataSets();
    designer->RedrawSelection();
}

TDesignRoutines DefaultDesignRoutines()
{
    TDesignRoutines r;
    r.EditReportOptions = editReportOptions;
    r.EditReportDatabases = editReportDatabases;
    r.EditDesignerOptions = editDesignerOptions;
    r.EditFrameProperties = editFrameProperties;
    // One dialog serves all these routines, since editElement picks its rows from the object's
    // class and not from the routine that was called. Images go to a file dialog instead.
    for (TElementRoutine* routine :
         {&r.EditDBTextProperties, &r.EditShapeProperties, &r.EditExpressionProperties,
          &r.EditChildBandProperties, &r.EditGroupProperties, &r.EditSubdetailProperties,
          &r.EditRichtextProperties, &r.EditDBRichtextProperties, &r.EditSysDataProperties,
          &r.EditDBImageProperties, &r.EditLabelProperties, &r.EditMemoProperties, &r.EditBandProperties})
        *routine = editElement;
    r.EditImageProperties = editImage;
    return r;
}

// Returns the table itself, filled with the defaults on the first call. A change made through the
// reference holds for all later users, so single routines can be replaced.
TDesignRoutines& DesignRoutines()
{
    static TDesignRoutines routines = DefaultDesignRoutines();
    return routines;
}

// ---------------------------------------------------------------------------------------------
// The report expert

TQRDesignExpertForm::TQRDesignExpertForm(QWidget* owner) : TDesignDialog(owner)
{
    // The form has no members for its widgets: loadFields and Build fetch them with findChild by
    // the names given here, so a name changed here must be changed there as well.
    setObjectName(QStringLiteral("QRDesignExpertForm"));
    setWindowTitle(QStringLiteral("Asistente de reportes"));
    auto* form = new QFormLayout;
    auto* title = new QLineEdit(this);
    title->setObjectName(QStringLiteral("TitleEdit"));
    auto* sql = new QPlainTextEdit(this);
    sql->setObjectName(QStringLiteral("SqlEdit"));
    auto* load = new QPushButton(QStringLiteral("Leer campos"), this);
    load->setObjectName(QStringLiteral("LoadFieldsButton"));
    auto* fields = new QListWidget(this);
    fields->setObjectName(QStringLiteral("FieldList"));
    auto* layout = new QComboBox(this);
    layout->setObjectName(QStringLiteral("LayoutCombo"));
    layout->addItems({QStringLiteral("Lista (una columna por campo)"), QStringLiteral("Reporte vacío")});
    form->addRow(QStringLiteral("Título"), title);
    form->addRow(QStringLiteral("Consulta (DBNuvrel)"), sql);
    form->addRow(QString(), load);
    form->addRow(QStringLiteral("Campos"), fields);
    form->addRow(QStringLiteral("Diseño"), layout);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(buttons);
    connect(load, &QPushButton::clicked, this, [this] {
        // Failures are dealt with inside the slot, because Qt does not support exceptions that
        // pass through a signal.
        try {
            loadFields();
        } catch (const std::exception& e) {
            vcl::HandleFailure(e);
        }
    });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        try {
            // The form is closed only after Build has returned. When the statement fails, the
            // message is shown and the form stays open with its entries for another try.
            Build();
            SetModalResult(mrOk);
        } catch (const std::exception& e) {
            vcl::HandleFailure(e);
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { SetModalResult(mrCancel); });
}

// Has to be called before the user accepts: without a designer that has a report, Build returns at
// once and builds nothing. The form keeps the pointer and does not own the designer.
void TQRDesignExpertForm::SetDesigner(TQRepDesigner* designer)
{
    designer_ = designer;
}

void TQRDesignExpertForm::loadFields()
{
    auto* list = findChild<QListWidget*>(QStringLiteral("FieldList"));
    // Emptied before the query is opened, so after a failed statement the list does not go on
    // showing the fields of an earlier one. Each field starts checked; the items belong to the
    // list.
    list->clear();
    TLayoutQuery query;
    query.SetDatabaseName(QLatin1String(LayoutConnection));
    query.SetSQL(findChild<QPlainTextEdit*>(QStringLiteral("SqlEdit"))->toPlainText().split(u'\n'));
    query.Open();
    for (const QString& name : query.FieldNames()) {
        auto* item = new QListWidgetItem(name, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

void TQRDesignExpertForm::Build()
{
    if (!designer_ || !designer_->QReport()) return;
    TDesignQuickReport& report = *designer_->QReport();
    const QString title = findChild<QLineEdit*>(QStringLiteral("TitleEdit"))->text();
    const QString sql = findChild<QPlainTextEdit*>(QStringLiteral("SqlEdit"))->toPlainText().trimmed();
    // Row 0 is the list layout and the other row the empty report. The empty report, or a list
    // without a statement, gets only the title and the page footer.
    const bool list = findChild<QComboBox*>(QStringLiteral("LayoutCombo"))->currentIndex() == 0;
    // The query is opened before anything is built: a statement that fails leaves the layout as it was.
    std::unique_ptr<TLayoutQuery> query;
    QStringList chosen;
    if (list && !sql.isEmpty()) {
        query = std::make_unique<TLayoutQuery>();
        query->SetName(UniqueName(report, QStringLiteral("Query")));
        query->SetDatabaseName(QLatin1String(LayoutConnection));
        query->SetSQL(sql.split(u'\n'));
        query->Open();
        query->CreateFields();
        query->Close();
        auto* fields = findChild<QListWidget*>(QStringLiteral("FieldList"));
        for (int i = 0; i < fields->count(); ++i)
            if (fields->item(i)->checkState() == Qt::Checked) chosen << fields->item(i)->text();
        // Fields that were never loaded mean that the user made no choice, so all fields of the
        // query are taken. Fields that were loaded and all unchecked give an empty choice instead,
        // and the bands are made without columns.
        if (fields->count() == 0)
            for (const auto& def : query->FieldDefs())
                chosen << def.Name;
    }
    report.SetReportTitle(title);
    // Makes a band of the report with a name not yet in use there. The bands are created before
    // their contents, whose positions are worked out from the band's width.
    auto bandOf = [&](TQRBandType type, const QString& name, int height) {
        auto* band = new TQRDesignBand(&report, type);
        band->setObjectName(UniqueName(report, name));
        band->SetHeight(height);
        return band;
    };
    auto* titleBand = bandOf(rbTitle, QStringLiteral("Titulo"), 40);
    auto* caption = new TQRDesignSysdata(titleBand);
    caption->setObjectName(UniqueName(report, NamePrefix(TDesignState::SysData)));
    caption->SetData(qrsReportTitle);
    caption->Font() = TFont(QStringLiteral("Arial"), 14, fsBold);
    caption->SetBounds(0, 8, titleBand->Width(), 28);
    caption->SetAlignment(taCenter);
    if (query) {
        // After the move `query` is empty, so the rest works with q, the pointer to the designer's
        // query; the text elements below are bound to it too.
        TLayoutQuery* q = designer_->AddDataSet(std::move(query));
        report.SetDataSet(q);
        auto* header = bandOf(rbPageHeader, QStringLiteral("Encabezado"), 28);
        auto* detail = bandOf(rbDetail, QStringLiteral("Detalle"), 22);
        // At least 1, so that the division is defined when no field is chosen.
        const int n = std::max<int>(1, int(chosen.size()));
        const int width = detail->Width() / n;
        for (int i = 0; i < chosen.size(); ++i) {
            auto* label = new TQRDesignLabel(header);
            label->setObjectName(UniqueName(report, NamePrefix(TDesignState::Label)));
            label->SetCaption(chosen[i]);
            label->Font().SetStyle(fsBold);
            // Each column leaves 4 free on both sides. With a band 700 wide and four fields a
            // column is 175, so the second label starts at 179, is 167 wide and ends at 346, 8
            // before the third. The field below uses the same left edge and width and so stays
            // under its heading.
            label->SetBounds(width * i + 4, 6, width - 8, 17);
            auto* text = new TQRDesignDBText(detail);
            text->setObjectName(UniqueName(report, NamePrefix(TDesignState::DBText)));
            text->SetDataSet(q);
            text->SetDataField(chosen[i]);
            text->SetBounds(width * i + 4, 2, width - 8, 17);
        }
    }
    auto* footer = bandOf(rbPageFooter, QStringLiteral("PiePagina"), 28);
    auto* page = new TQRDesignSysdata(footer);
    page->setObjectName(UniqueName(report, NamePrefix(TDesignState::SysData)));
    page->SetData(qrsPageNumber);
    page->SetText(QStringLiteral("Página "));
    // Starting 120 before the right edge with a width of 116 leaves 4 free at the side, and the
    // right alignment keeps the number there however many digits it has.
    page->SetBounds(footer->Width() - 120, 6, 116, 17);
    page->SetAlignment(taRightJustify);
    // What the expert built is a change the user has not saved.
    designer_->SetModified(true);
    designer_->RedrawSelection();
}

} // namespace qrd
