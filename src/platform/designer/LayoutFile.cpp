/*
 * Turns a report and its queries into a JSON document and builds them again from one. Writer walks
 * the report, its bands and their elements; Reader checks each value it uses and fills a
 * TLayoutContent in two passes, first the objects, then the links between bands, which are stored
 * as names. Broken input ends in ELayoutFormat with the reason and the place, and a half-built
 * report is never returned. MoveLayout then carries a report that was read over into an existing
 * one, after ClearLayout has emptied it. The queries keep field labels and visibility of their
 * own, which are put back on the fields after opening.
 */
#include "platform/designer/LayoutFile.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace qrd
{

// ---------------------------------------------------------------------------------------------
// Layout queries

TLayoutQuery::TLayoutQuery()
{
    // The stored field settings are put on the fields after opening, when there are fields to
    // find. The hook captures this, so it holds only while the query stays at its address; Reader
    // keeps its queries behind unique_ptr for that.
    AfterOpen = [this](db::TDataSet*) { applyFieldDefs(); };
}

// Takes a snapshot of the present fields and drops the earlier one, edited labels included. With
// no fields the list ends up empty.
void TLayoutQuery::CreateFields()
{
    fieldDefs_.clear();
    for (int i = 0; i < FieldCount(); ++i) {
        const db::TField* field = Fields(i);
        fieldDefs_.push_back({field->FieldName(), field->DisplayLabel(), field->Visible()});
    }
}

void TLayoutQuery::applyFieldDefs()
{
    // Matching is by name, not by position: a stored field that the SQL no longer yields is
    // skipped, and a new field without a stored entry keeps its own label and visibility.
    for (const FieldDef& def : fieldDefs_) {
        db::TField* field = FindField(def.Name);
        if (!field) continue;
        field->SetDisplayLabel(def.DisplayLabel);
        field->SetVisible(def.Visible);
    }
}

namespace
{

// The noreturn mark lets functions that return a value, such as Reader's dataSet and band, end in
// a call to this one.
[[noreturn]] void bad(const QString& what)
{
    throw ELayoutFormat(what);
}

// ---------------------------------------------------------------------------------------------
// Writing

QJsonObject fontJson(const TFont& font)
{
    // Style is a set of flags stored as one number; readFont accepts 0 to 15, that is, four flags.
    // A further flag would need that limit raised too.
    return QJsonObject{{"name", font.Name()},   {"height", font.Height()},   {"style", int(font.Style())},
                       {"color", font.Color()}, {"charset", font.Charset()}, {"pitch", int(font.Pitch())}};
}

QJsonObject frameJson(const TQRFrame& frame)
{
    return QJsonObject{{"color", frame.Color},   {"top", frame.DrawTop},     {"bottom", frame.DrawBottom},
                       {"left", frame.DrawLeft}, {"right", frame.DrawRight}, {"style", int(frame.Style)},
                       {"width", frame.Width}};
}

// A null image gives an empty string, which readElement takes as "no picture" and does not try to
// decode. Other images become PNG bytes in memory, then base64 so that they fit in a JSON string.
QString imageBase64(const QImage& image)
{
    if (image.isNull()) return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Holds only a reference to the caller's list of queries, so that list must outlive the writer.
// The keys written here and the keys Reader asks for have to change together, since Reader refuses
// a layout that lacks one it needs.
class Writer
{
public:
    explicit Writer(const std::vector<TLayoutQuery*>& dataSets) : dataSets_(dataSets) {}

    QJsonObject Document(const TCustomQuickRep& report) const
    {
        QJsonArray sets;
        for (const TLayoutQuery* query : dataSets_)
            sets.append(dataSetJson(*query));
        QJsonArray bands;
        for (const TQRCustomBand* band : report.BandList())
            bands.append(bandJson(*band));
        return QJsonObject{
            {"format", LayoutMagic}, {"version", LayoutVersion}, {"report", reportJson(report)},
            {"datasets", sets},      {"bands", bands},           {"elements", elementsJson(report)}};
    }

private:
    // Looks the data set up by address in the list being saved. Null gives an empty name; a data
    // set outside the list throws, because its name would lead nowhere when the layout is read
    // back.
    QString dataSetName(const db::TDataSet* dataSet) const
    {
        if (!dataSet) return QString();
        for (const TLayoutQuery* query : dataSets_)
            if (query == dataSet) return query->Name();
        throw Exception(
            QStringLiteral("El conjunto de datos %1 no es una consulta del reporte").arg(dataSet->Name()));
    }

    QJsonObject reportJson(const TCustomQuickRep& report) const
    {
        const TQRPage& page = report.Page();
        QJsonArray functions;
        for (const TQRFunction& f : report.Functions())
            functions.append(QJsonObject{{"name", f.Name}, {"expression", f.Expression}});
        // The portrait width and length: the printed ones with the orientation undone.
        const bool portrait = page.Orientation() == poPortrait;
        // For example, a landscape page with Width 297 and Length 210 is written as paperWidth 210
        // and paperLength 297. The const_cast is there only to reach PrinterSettings(); nothing is
        // changed through it.
        return QJsonObject{
            {"name", report.objectName()},
            {"title", report.ReportTitle()},
            {"units", int(report.Units())},
            {"zoom", report.Zoom()},
            {"paper", int(page.PaperSize())},
            {"paperWidth", portrait ? page.Width() : page.Length()},
            {"paperLength", portrait ? page.Length() : page.Width()},
            {"orientation", int(page.Orientation())},
            {"margins", QJsonObject{{"top", page.TopMargin()},
                                    {"bottom", page.BottomMargin()},
                                    {"left", page.LeftMargin()},
                                    {"right", page.RightMargin()}}},
            {"columns", page.Columns()},
            {"columnSpace", page.ColumnSpace()},
            {"options", int(report.Options())},
            {"printIfEmpty", report.PrintIfEmpty()},
            {"snapToGrid", report.SnapToGrid()},
            {"font", fontJson(report.Font())},
            {"color", report.Color()},
            {"frame", frameJson(report.Frame())},
            {"functions", functions},
            {"printerIndex", const_cast<TCustomQuickRep&>(report).PrinterSettings().PrinterIndex},
            {"mainDataset", dataSetName(report.DataSet())},
        };
    }

    static QJsonObject dataSetJson(const TLayoutQuery& query)
    {
        QJsonArray fields;
        for (const TLayoutQuery::FieldDef& def : query.FieldDefs())
            fields.append(QJsonObject{
                {"name", def.Name}, {"displayLabel", def.DisplayLabel}, {"visible", def.Visible}});
        return QJsonObject{{"name", query.Name()},
                           {"connection", query.DatabaseName()},
                           {"sql", QJsonArray::fromStringList(query.SQL())},
                           {"fields", fields}};
    }

    // Other bands are written by object name, an empty string standing for none; Reader turns the
    // names back into pointers once all bands exist. The class-specific keys follow the same casts
    // as in readBand.
    QJsonObject bandJson(const TQRCustomBand& band) const
    {
        QJsonObject json = commonJson(band);
        json["type"] = int(band.BandType());
        json["length"] = band.Length();
        json["forceNewPage"] = band.ForceNewPage();
        json["enabled"] = band.Enabled();
        json["color"] = band.Color();
        json["frame"] = frameJson(band.Frame());
        json["elements"] = elementsJson(band);
        if (auto* child = qobject_cast<const TQRChildBand*>(&band))
            json["parentBand"] = child->ParentBand() ? child->ParentBand()->objectName() : QString();
        if (auto* group = qobject_cast<const TQRGroup*>(&band)) {
            json["expression"] = group->Expression();
            json["footerBand"] = group->FooterBand() ? group->FooterBand()->objectName() : QString();
            json["master"] = group->Master() ? group->Master()->objectName() : QString();
        }
        if (auto* sub = qobject_cast<const TQRSubDetail*>(&band)) {
            json["dataset"] = dataSetName(sub->DataSet());
            json["master"] = sub->Master() ? sub->Master()->objectName() : QString();
            json["headerBand"] = sub->HeaderBand() ? sub->HeaderBand()->objectName() : QString();
            json["footerBand"] = sub->FooterBand() ? sub->FooterBand()->objectName() : QString();
            json["printIfEmpty"] = sub->PrintIfEmpty();
            json["masterFields"] = QJsonArray::fromStringList(sub->MasterFields());
            json["detailFields"] = QJsonArray::fromStringList(sub->DetailFields());
        }
        return json;
    }

    // The part that bands and elements share; claimName reads back the name and the two block
    // flags, and the class key decides which object is created.
    static QJsonObject commonJson(const QObject& object)
    {
        return QJsonObject{{"class", ClassKey(&object)},
                           {"name", object.objectName()},
                           {"blockChange", BlockChange(&object)},
                           {"blockEdit", BlockEdit(&object)}};
    }

    // Serves both for the elements of a band and for those lying directly on the report. The order
    // of ControlList is kept, and Reader creates the elements in that same order.
    QJsonArray elementsJson(const TQRBasePanel& panel) const
    {
        QJsonArray elements;
        for (const TQRPrintable* control : panel.ControlList())
            elements.append(elementJson(*control));
        return elements;
    }

public:
    // Public because WriteElements also writes single elements, outside any band. The casts are
    // tested one after another and not as alternatives, so an element collects the keys of its
    // base classes as well as its own.
    QJsonObject elementJson(const TQRPrintable& e) const
    {
        QJsonObject json = commonJson(e);
        // An empty class key means the element is of no class the designer can create, so saving
        // stops here and not at the next reading.
        if (json["class"].toString().isEmpty())
            throw Exception(QStringLiteral("El elemento %1 no es del diseñador").arg(e.objectName()));
        const TQRPrintableSize& size = e.Size();
        json["left"] = size.Left;
        json["top"] = size.Top;
        json["width"] = size.Width;
        json["height"] = size.Height;
        json["enabled"] = e.Enabled();
        json["tag"] = e.Tag();
        json["color"] = e.Color();
        json["transparent"] = e.Transparent();
        json["font"] = fontJson(e.Font());
        json["frame"] = frameJson(e.Frame());
        if (auto* text = qobject_cast<const TQRCustomLabel*>(&e)) {
            json["alignment"] = int(text->Alignment());
            json["autoSize"] = text->AutoSize();
            json["wordWrap"] = text->WordWrap();
            json["autoStretch"] = text->AutoStretch();
        }
        if (auto* label = qobject_cast<const TQRLabel*>(&e)) json["caption"] = label->Caption();
        if (auto* dbtext = qobject_cast<const TQRDBText*>(&e)) json["mask"] = dbtext->Mask();
        if (auto* expr = qobject_cast<const TQRExpr*>(&e)) {
            json["expression"] = expr->Expression();
            json["mask"] = expr->Mask();
            json["resetAfterPrint"] = expr->ResetAfterPrint();
            json["master"] = expr->Master() ? expr->Master()->objectName() : QString();
        }
        if (auto* sys = qobject_cast<const TQRSysData*>(&e)) {
            json["data"] = int(sys->Data());
            json["text"] = sys->Text();
        }
        if (auto* memo = qobject_cast<const TQRMemo*>(&e))
            json["lines"] = QJsonArray::fromStringList(memo->Lines());
        if (auto* shape = qobject_cast<const TQRShape*>(&e)) {
            json["shape"] = int(shape->Shape());
            json["brush"] =
                QJsonObject{{"color", shape->Brush().Color}, {"style", int(shape->Brush().Style)}};
            json["pen"] = QJsonObject{{"color", shape->Pen().Color},
                                      {"width", shape->Pen().Width},
                                      {"style", int(shape->Pen().Style)},
                                      {"mode", shape->Pen().Mode}};
        }
        if (auto* image = qobject_cast<const TQRImage*>(&e)) {
            json["picture"] = imageBase64(image->Picture().Image());
            json["stretch"] = image->Stretch();
            json["center"] = image->Center();
            json["autoSize"] = image->AutoSize();
        }
        if (auto* dbimage = qobject_cast<const TQRDBImage*>(&e)) {
            json["stretch"] = dbimage->Stretch();
            json["center"] = dbimage->Center();
        }
        if (auto* rich = qobject_cast<const TQRCustomRichText*>(&e)) {
            json["alignment"] = int(rich->Alignment());
            json["autoStretch"] = rich->AutoStretch();
        }
        if (auto* rich = qobject_cast<const TQRRichText*>(&e)) json["text"] = rich->Lines();
        // The three data-bound classes get both keys even when nothing is assigned, because
        // readElement requires them there. Other elements get them only if they have a data set or
        // a field.
        if (ElementDataSet(&e) || !ElementDataField(&e).isEmpty() || qobject_cast<const TQRDBText*>(&e) ||
            qobject_cast<const TQRDBImage*>(&e) || qobject_cast<const TQRDBRichText*>(&e)) {
            json["dataset"] = dataSetName(ElementDataSet(&e));
            json["dataField"] = ElementDataField(&e);
        }
        return json;
    }

private:
    const std::vector<TLayoutQuery*>& dataSets_;
};

// ---------------------------------------------------------------------------------------------
// Reading: every value is checked for its type; a missing or wrong one is a broken file.

const QJsonValue& need(const QJsonValue& value, QJsonValue::Type type, const char* key)
{
    // An absent key yields a value of type Undefined, so it fails here just like a wrong type. The
    // result refers to the argument, often a temporary, so callers must convert it within the same
    // expression, as the helpers below do.
    if (value.type() != type)
        bad(QStringLiteral("Falta el valor \"%1\" o no es del tipo debido").arg(QLatin1String(key)));
    return value;
}

QJsonObject obj(const QJsonObject& json, const char* key)
{
    return need(json[QLatin1String(key)], QJsonValue::Object, key).toObject();
}
QJsonArray arr(const QJsonObject& json, const char* key)
{
    return need(json[QLatin1String(key)], QJsonValue::Array, key).toArray();
}
QString str(const QJsonObject& json, const char* key)
{
    return need(json[QLatin1String(key)], QJsonValue::String, key).toString();
}
double num(const QJsonObject& json, const char* key)
{
    return need(json[QLatin1String(key)], QJsonValue::Double, key).toDouble();
}
// Both limits are themselves allowed.
double within(const QJsonObject& json, const char* key, double low, double high)
{
    const double value = num(json, key);
    // Written as a negated "inside" test so that a NaN, for which both comparisons are false,
    // would be refused too.
    if (!(value >= low && value <= high))
        bad(QStringLiteral("El valor \"%1\" (%2) está fuera de los límites (%3 a %4)")
                .arg(QLatin1String(key), QString::number(value, 'g', 12), QString::number(low, 'g', 12),
                     QString::number(high, 'g', 12)));
    return value;
}
// The range is checked first, so the conversion to int cannot overflow. A value of 2.5 becomes 2,
// differs from 2.5 and is refused; 2.0 passes as 2.
int integer(const QJsonObject& json, const char* key, int low, int high)
{
    const double value = within(json, key, low, high);
    if (value != double(int(value)))
        bad(QStringLiteral("El valor \"%1\" (%2) no es un número entero")
                .arg(QLatin1String(key))
                .arg(value));
    return int(value);
}
// Sizes start at zero, while coordinates may be negative, since an element may begin left of or
// above its panel's origin. The same limits are applied by KeepWithinFileLimits before an object
// is saved.
double length(const QJsonObject& json, const char* key)
{
    return within(json, key, 0, LayoutMaxLength);
}
double coordinate(const QJsonObject& json, const char* key)
{
    return within(json, key, -LayoutMaxLength, LayoutMaxLength);
}
bool boolean(const QJsonObject& json, const char* key)
{
    return need(json[QLatin1String(key)], QJsonValue::Bool, key).toBool();
}
TColor color(const QJsonObject& json, const char* key)
{
    return TColor(
        integer(json, key, std::numeric_limits<TColor>::min(), std::numeric_limits<TColor>::max()));
}
// A single item that is not a string makes the whole list fail, and the message names the list's
// key.
QStringList strings(const QJsonObject& json, const char* key)
{
    QStringList list;
    for (const QJsonValue& value : arr(json, key))
        list << need(value, QJsonValue::String, key).toString();
    return list;
}

TFont readFont(const QJsonObject& json)
{
    TFont font;
    font.SetName(str(json, "name"));
    font.SetHeight(integer(json, "height", -LayoutMaxFontHeight, LayoutMaxFontHeight));
    // The numbers are checked against their range before the casts, here and in the other readers,
    // so no enum or set receives a value outside it.
    font.SetStyle(TFontStyles(integer(json, "style", 0, 15)));
    font.SetColor(color(json, "color"));
    font.SetCharset(integer(json, "charset", 0, 255));
    font.SetPitch(TFontPitch(integer(json, "pitch", 0, 2)));
    return font;
}

// Fills an existing frame field by field, which leaves its Parent pointer as the owning object set
// it.
void readFrame(const QJsonObject& json, TQRFrame& frame)
{
    frame.Color = color(json, "color");
    frame.DrawTop = boolean(json, "top");
    frame.DrawBottom = boolean(json, "bottom");
    frame.DrawLeft = boolean(json, "left");
    frame.DrawRight = boolean(json, "right");
    frame.Style = TPenStyle(integer(json, "style", 0, psInsideFrame));
    frame.Width = integer(json, "width", 0, LayoutMaxLineWidth);
}

// Good for one layout only: names and links pile up in the members and the content is moved out at
// the end. The order is data sets, report, bands with their elements, loose elements and finally
// the links.
class Reader
{
public:
    TLayoutContent Read(const QJsonObject& root)
    {
        // Errors thrown as Exception by the setters and factories are turned into ELayoutFormat
        // here as well, so the caller has one type to handle for a broken layout.
        try {
            return read(root);
        } catch (const Exception& e) {
            // The reason, and where in the layout it lies.
            throw ELayoutFormat(where_.isEmpty() ? e.Message() : e.Message() + where_);
        }
    }

private:
    TLayoutContent read(const QJsonObject& root)
    {
        // Read without str() on purpose: a document with no "format" should be told that it is not
        // a layout, not that a value is lacking.
        if (root["format"].toString() != QLatin1String(LayoutMagic)) bad(NotALayout());
        // The upper limit is left wide open so that a newer version reaches its own message below
        // and does not fail as a number out of range.
        const int version = integer(root, "version", 1, INT_MAX);
        if (version > LayoutVersion)
            bad(QStringLiteral("El diseño fue hecho por una versión más nueva del programa (formato %1; "
                               "este programa lee hasta el %2)")
                    .arg(version)
                    .arg(LayoutVersion));
        // The report is held by content_, and report_ is only a short way to it. The object stays
        // where it is when content_ is moved out, since only the owning pointer moves.
        content_.Report = std::make_unique<TDesignQuickReport>();
        report_ = content_.Report.get();
        // Data sets come first because the report, the subdetail bands and the data-bound elements
        // look them up by name at once, not through a delayed link.
        for (const QJsonValue& value : arr(root, "datasets"))
            readDataSet(need(value, QJsonValue::Object, "datasets").toObject());
        readReport(obj(root, "report"));
        for (const QJsonValue& value : arr(root, "bands"))
            readBand(need(value, QJsonValue::Object, "bands").toObject());
        // Without this, a broken "elements" list of the report would be blamed on the band read
        // last.
        where_.clear();
        readElements(arr(root, "elements"), report_);
        // Each delayed step brings back the place where it was noted, so an unknown band name is
        // reported for the band or element that used it.
        for (const auto& [where, link] : links_) {
            where_ = where;
            link();
        }
        // A member is not moved on return by itself, and the content owns its objects through
        // unique_ptr and so cannot be copied.
        return std::move(content_);
    }

    // Puts off a step until all bands exist and notes the present place with it. The step runs
    // after the JSON has been left behind, so it must capture names by value.
    void link(std::function<void()> step) { links_.push_back({where_, std::move(step)}); }
    // An empty name means no data set and gives null; an unknown one is an error. Letter case
    // counts, as it does in the test for repeated data sets.
    db::TDataSet* dataSet(const QString& name) const
    {
        if (name.isEmpty()) return nullptr;
        for (const auto& query : content_.DataSets)
            if (query->Name() == name) return query.get();
        bad(QStringLiteral("Conjunto de datos \"%1\" desconocido").arg(name));
    }

    // Bands name each other; the links are made once every band is there.
    template <class T> T* band(const QString& name) const
    {
        // An empty name gives null, so an unset link is valid. A band with the right name but
        // another class does not count: a master that names a title band fails just like one that
        // names nothing.
        if (name.isEmpty()) return nullptr;
        for (TQRCustomBand* b : report_->BandList())
            if (b->objectName() == name)
                if (auto* typed = qobject_cast<T*>(b)) return typed;
        bad(QStringLiteral("Banda \"%1\" desconocida o de otra clase").arg(name));
    }

    // Bands and elements share one set of names, compared without regard to case: after a band
    // "Detail1", an element "DETAIL1" is refused. The names of the report and of the data sets are
    // not part of it.
    void claimName(QObject* object, const QJsonObject& json)
    {
        const QString name = str(json, "name");
        if (name.isEmpty() || !names_.insert({name.toLower(), true}).second)
            bad(QStringLiteral("Nombre vacío o repetido \"%1\"").arg(name));
        object->setObjectName(name);
        SetBlockChange(object, boolean(json, "blockChange"));
        SetBlockEdit(object, boolean(json, "blockEdit"));
    }

    void readDataSet(const QJsonObject& json)
    {
        auto query = std::make_unique<TLayoutQuery>();
        const QString name = str(json, "name");
        if (name.isEmpty()) bad(QStringLiteral("Conjunto de datos sin nombre"));
        // Set as soon as the name is known, so that the failures below can say which data set they
        // concern.
        where_ = QStringLiteral(" (conjunto de datos %1)").arg(name);
        for (const auto& other : content_.DataSets)
            if (other->Name() == name) bad(QStringLiteral("Conjunto de datos repetido"));
        // Only one connection is accepted, in any letter case; the query then gets the spelling of
        // the constant, not that of the file.
        if (str(json, "connection").compare(QLatin1String(LayoutConnection), Qt::CaseInsensitive) != 0)
            bad(QStringLiteral("La conexión no es %1").arg(QLatin1String(LayoutConnection)));
        query->SetName(name);
        query->SetDatabaseName(QLatin1String(LayoutConnection));
        query->SetSQL(strings(json, "sql"));
        for (const QJsonValue& value : arr(json, "fields")) {
            const QJsonObject field = need(value, QJsonValue::Object, "fields").toObject();
            // The query is not opened here. The entries wait in the list until it is, and the
            // AfterOpen hook then applies them.
            query->FieldDefs().push_back(
                {str(field, "name"), str(field, "displayLabel"), boolean(field, "visible")});
        }
        // Added only when complete; if a value above fails, the local unique_ptr frees the query.
        content_.DataSets.push_back(std::move(query));
    }

    void readReport(const QJsonObject& json)
    {
        where_ = QStringLiteral(" (opciones del reporte)");
        report_->setObjectName(str(json, "name"));
        report_->SetReportTitle(str(json, "title"));
        report_->SetUnits(TQRUnit(integer(json, "units", MM, Pixels)));
        report_->SetZoom(integer(json, "zoom", 1, 1000));
        TQRPage& page = report_->Page();
        // paperWidth and paperLength are looked at only for a custom size; otherwise the size
        // follows from the paper. The stored measures are the portrait ones, so the size is set
        // first and the orientation after it.
        const auto paper = TQRPaperSize(integer(json, "paper", A4, Custom));
        if (paper == Custom)
            page.SetCustomSize(length(json, "paperWidth"), length(json, "paperLength"));
        else
            page.SetPaperSize(paper);
        page.SetOrientation(TPrinterOrientation(integer(json, "orientation", poPortrait, poLandscape)));
        const QJsonObject margins = obj(json, "margins");
        page.SetTopMargin(length(margins, "top"));
        page.SetBottomMargin(length(margins, "bottom"));
        page.SetLeftMargin(length(margins, "left"));
        page.SetRightMargin(length(margins, "right"));
        page.SetColumns(integer(json, "columns", 1, 100));
        page.SetColumnSpace(length(json, "columnSpace"));
        // Values that are each within their limits may still not make a usable page together, so
        // the page is asked only after paper, orientation, margins and columns are set.
        if (const QString unusable = page.Unusable(); !unusable.isEmpty()) bad(unusable);
        report_->SetOptions(TQROptions(integer(json, "options", 0, 3)));
        report_->SetPrintIfEmpty(boolean(json, "printIfEmpty"));
        report_->SetSnapToGrid(boolean(json, "snapToGrid"));
        report_->SetFont(readFont(obj(json, "font")));
        report_->SetColor(color(json, "color"));
        readFrame(obj(json, "frame"), report_->Frame());
        // Clears whatever functions the new report has, so that it ends up with those of the file
        // alone.
        report_->ClearFunctions();
        for (const QJsonValue& value : arr(json, "functions")) {
            const QJsonObject f = need(value, QJsonValue::Object, "functions").toObject();
            report_->SetFunction(str(f, "name"), str(f, "expression"));
        }
        report_->PrinterSettings().PrinterIndex = integer(json, "printerIndex", -1, 10000);
        // The main data set is one of those already read, or null for an empty name. All queries
        // are then registered with the report, also those that no band uses.
        report_->SetDataSet(dataSet(str(json, "mainDataset")));
        for (const auto& query : content_.DataSets)
            report_->AddDataSet(query.get());
    }

    void readBand(const QJsonObject& json)
    {
        // Reads the name leniently, since the place must be set before any check can fail;
        // claimName does the strict check later.
        where_ = QStringLiteral(" (banda %1)").arg(json["name"].toString());
        const std::optional<TDesignState> state = StateOfClassKey(str(json, "class"));
        // An element's class in the list of bands is refused as well, so CreateBand is called for
        // band states alone. readElement has the opposite test.
        if (!state || !IsBandState(*state))
            bad(QStringLiteral("Clase de banda desconocida \"%1\"").arg(str(json, "class")));
        TQRCustomBand* b = CreateBand(*state, report_);
        claimName(b, json);
        b->SetBandType(TQRBandType(integer(json, "type", rbTitle, rbChild)));
        b->SetLength(length(json, "length"));
        b->SetForceNewPage(boolean(json, "forceNewPage"));
        b->SetEnabled(boolean(json, "enabled"));
        b->SetColor(color(json, "color"));
        readFrame(obj(json, "frame"), b->Frame());
        readElements(arr(json, "elements"), b);
        // Reading the elements has left the last element's name as the place; it is set back to
        // the band for the checks and links that follow.
        where_ = QStringLiteral(" (banda %1)").arg(b->objectName());
        if (auto* child = qobject_cast<TQRChildBand*>(b)) {
            // The name is read and type-checked now, and only the search for the band is delayed,
            // because a child may stand in the list before its parent.
            const QString parent = str(json, "parentBand");
            link([this, child, parent] { child->SetParentBand(band<TQRCustomBand>(parent)); });
        }
        if (auto* group = qobject_cast<TQRGroup*>(b)) {
            group->SetExpression(str(json, "expression"));
            const QString footer = str(json, "footerBand"), master = str(json, "master");
            link([this, group, footer, master] {
                group->SetFooterBand(band<TQRCustomBand>(footer));
                group->SetMaster(band<TQRSubDetail>(master));
            });
        }
        if (auto* sub = qobject_cast<TQRSubDetail*>(b)) {
            sub->SetDataSet(dataSet(str(json, "dataset")));
            sub->SetPrintIfEmpty(boolean(json, "printIfEmpty"));
            const QStringList masterFields = strings(json, "masterFields");
            const QStringList detailFields = strings(json, "detailFields");
            // The two lists belong together by position, so two master fields with one detail
            // field are refused. Two empty lists pass and mean that no fields are linked.
            if (masterFields.size() != detailFields.size())
                bad(QStringLiteral("El enlace maestro-detalle no tiene tantos campos del detalle como del "
                                   "maestro"));
            sub->SetLink(masterFields, detailFields);
            const QString master = str(json, "master"), header = str(json, "headerBand"),
                          footer = str(json, "footerBand");
            link([this, sub, master, header, footer] {
                TQRSubDetail* m = band<TQRSubDetail>(master);
                // An empty master name gives null and passes. A band that names itself is stopped
                // before SetMaster is called.
                if (m == sub) bad(QStringLiteral("La banda subdetalle es su propio maestro"));
                sub->SetMaster(m);
                sub->SetHeaderBand(band<TQRCustomBand>(header));
                sub->SetFooterBand(band<TQRCustomBand>(footer));
            });
        }
    }

    // The panel is the band being read or, for loose elements, the report itself; each element is
    // created on it. An empty list is valid.
    void readElements(const QJsonArray& elements, TQRBasePanel* panel)
    {
        for (const QJsonValue& value : elements) {
            const QJsonObject json = need(value, QJsonValue::Object, "elements").toObject();
            where_ = QStringLiteral(" (elemento %1)").arg(json["name"].toString());
            readElement(json, panel);
        }
    }

    // Creates the element from its class key, reads what all elements share and then what each
    // matching class adds. A value that is absent or out of range throws, so nothing falls back to
    // a default.
    void readElement(const QJsonObject& json, TQRBasePanel* panel)
    {
        const std::optional<TDesignState> state = StateOfClassKey(str(json, "class"));
        if (!state || IsBandState(*state))
            bad(QStringLiteral("Clase de elemento desconocida \"%1\"").arg(str(json, "class")));
        TQRPrintable* e = CreateElement(*state, panel);
        claimName(e, json);
        e->SetSize(coordinate(json, "left"), coordinate(json, "top"), length(json, "width"),
                   length(json, "height"));
        e->SetEnabled(boolean(json, "enabled"));
        e->SetTag(integer(json, "tag", INT_MIN, INT_MAX));
        e->SetColor(color(json, "color"));
        e->SetTransparent(boolean(json, "transparent"));
        e->SetFont(readFont(obj(json, "font")));
        readFrame(obj(json, "frame"), e->Frame());
        if (auto* text = qobject_cast<TQRCustomLabel*>(e)) {
            text->SetAlignment(TAlignment(integer(json, "alignment", taLeftJustify, taCenter)));
            text->SetAutoSize(boolean(json, "autoSize"));
            text->SetWordWrap(boolean(json, "wordWrap"));
            text->SetAutoStretch(boolean(json, "autoStretch"));
        }
        if (auto* label = qobject_cast<TQRLabel*>(e)) label->SetCaption(str(json, "caption"));
        if (auto* dbtext = qobject_cast<TQRDBText*>(e)) dbtext->SetMask(str(json, "mask"));
        if (auto* expr = qobject_cast<TQRExpr*>(e)) {
            expr->SetExpression(str(json, "expression"));
            expr->SetMask(str(json, "mask"));
            expr->SetResetAfterPrint(boolean(json, "resetAfterPrint"));
            const QString master = str(json, "master");
            // Loose elements are read after all bands, but those inside a band may name a
            // subdetail that comes later, so the master is linked at the end.
            link([this, expr, master] { expr->SetMaster(band<TQRSubDetail>(master)); });
        }
        if (auto* sys = qobject_cast<TQRSysData*>(e)) {
            sys->SetData(TQRSysDataType(integer(json, "data", qrsTime, qrsDetailNo)));
            sys->SetText(str(json, "text"));
        }
        if (auto* memo = qobject_cast<TQRMemo*>(e)) memo->SetLines(strings(json, "lines"));
        if (auto* shape = qobject_cast<TQRShape*>(e)) {
            shape->SetShape(TQRShapeType(integer(json, "shape", qrsRectangle, qrsRightAndLeft)));
            const QJsonObject brush = obj(json, "brush"), pen = obj(json, "pen");
            shape->Brush() =
                TBrush{color(brush, "color"), TBrushStyle(integer(brush, "style", bsSolid, bsDiagCross))};
            shape->Pen() =
                TPen{color(pen, "color"), integer(pen, "width", 0, LayoutMaxLineWidth),
                     TPenStyle(integer(pen, "style", psSolid, psInsideFrame)), integer(pen, "mode", 0, 16)};
        }
        if (auto* image = qobject_cast<TQRImage*>(e)) {
            const QString picture = str(json, "picture");
            // An empty string is how imageBase64 writes a null image, so the new element just
            // keeps its picture as created.
            if (!picture.isEmpty()) {
                QImage decoded;
                // The format is given outright, so only PNG data is accepted, which is what the
                // writer produces.
                if (!decoded.loadFromData(QByteArray::fromBase64(picture.toLatin1()), "PNG"))
                    bad(QStringLiteral("La imagen está dañada"));
                image->Picture().SetImage(decoded);
            }
            image->SetStretch(boolean(json, "stretch"));
            image->SetCenter(boolean(json, "center"));
            image->SetAutoSize(boolean(json, "autoSize"));
        }
        if (auto* dbimage = qobject_cast<TQRDBImage*>(e)) {
            dbimage->SetStretch(boolean(json, "stretch"));
            dbimage->SetCenter(boolean(json, "center"));
        }
        if (auto* rich = qobject_cast<TQRCustomRichText*>(e)) {
            rich->SetAlignment(TAlignment(integer(json, "alignment", taLeftJustify, taCenter)));
            rich->SetAutoStretch(boolean(json, "autoStretch"));
        }
        if (auto* rich = qobject_cast<TQRRichText*>(e)) rich->SetLines(str(json, "text"));
        // Same three classes as in elementJson. The data sets are complete by now, so the name is
        // resolved at once, and an empty one leaves the element without a data set.
        if (qobject_cast<TQRDBText*>(e) || qobject_cast<TQRDBImage*>(e) || qobject_cast<TQRDBRichText*>(e)) {
            SetElementDataSet(e, dataSet(str(json, "dataset")));
            SetElementDataField(e, str(json, "dataField"));
        }
    }

    // Filled step by step; if reading fails it is destroyed with the Reader, and the caller gets
    // only the exception.
    TLayoutContent content_;
    TDesignQuickReport* report_ = nullptr;
    // Used as a set: the keys are the lower-case names taken so far, and the bool has no meaning.
    std::map<QString, bool> names_;
    std::vector<std::pair<QString, std::function<void()>>> links_; // where each was read
    QString where_; // the part being read, for the reason of a failure
};

} // namespace

QByteArray WriteLayout(const TCustomQuickRep& report, const std::vector<TLayoutQuery*>& dataSets)
{
    return QJsonDocument(Writer(dataSets).Document(report)).toJson(QJsonDocument::Indented);
}

// Writes a complete document around an otherwise blank report, so that the keys ReadLayout
// requires are there, and replaces its empty element list with the given ones. All elements stand
// directly under the report, whatever band they came from. The queries go along so that data set
// names can be resolved.
QByteArray WriteElements(const QList<TQRPrintable*>& elements, const std::vector<TLayoutQuery*>& dataSets)
{
    const Writer writer(dataSets);
    const TDesignQuickReport blank;
    QJsonObject document = writer.Document(blank);
    QJsonArray list;
    for (const TQRPrintable* element : elements)
        list.append(writer.elementJson(*element));
    document["elements"] = list;
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

TLayoutContent ReadLayout(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Decides between two messages: text such as "hello" is no layout at all, while a document
    // that begins with a brace and then breaks off is a damaged one and is reported with the byte
    // where parsing stopped.
    if (!bytes.trimmed().startsWith('{')) bad(NotALayout());
    if (error.error != QJsonParseError::NoError || !document.isObject())
        bad(QStringLiteral("El archivo está incompleto o dañado (%1 en el byte %2)")
                .arg(error.errorString())
                .arg(error.offset));
    return Reader().Read(document.object());
}

QString NotALayout()
{
    return QStringLiteral("El archivo no es un diseño de reporte de este programa (formato %1)")
        .arg(QLatin1String(LayoutMagic));
}

// Brings measures that the designer lets grow further down to the limits Reader checks, so that
// the object can be read back after saving. Objects that are neither band nor element, and null,
// are left alone.
void KeepWithinFileLimits(QObject* object)
{
    const auto keepFrame = [](TQRFrame& frame) {
        frame.Width = std::clamp(frame.Width, 0, LayoutMaxLineWidth);
    };
    if (auto* band = qobject_cast<TQRCustomBand*>(object)) {
        band->SetLength(std::min(band->Length(), LayoutMaxLength));
        keepFrame(band->Frame());
        // A band has no position or font to limit here, so length and frame are enough.
        return;
    }
    auto* element = qobject_cast<TQRPrintable*>(object);
    if (!element) return;
    const TQRPrintableSize& size = element->Size();
    element->SetSize(std::clamp(size.Left, -LayoutMaxLength, LayoutMaxLength),
                     std::clamp(size.Top, -LayoutMaxLength, LayoutMaxLength),
                     std::min(size.Width, LayoutMaxLength), std::min(size.Height, LayoutMaxLength));
    TFont& font = element->Font();
    // The sign of the height is kept and only its size is cut: twice the limit below zero becomes
    // the limit below zero, not above it.
    if (std::abs(font.Height()) > LayoutMaxFontHeight)
        font.SetHeight(font.Height() < 0 ? -LayoutMaxFontHeight : LayoutMaxFontHeight);
    keepFrame(element->Frame());
    if (auto* shape = qobject_cast<TQRShape*>(element))
        shape->Pen().Width = std::clamp(shape->Pen().Width, 0, LayoutMaxLineWidth);
}

// Deletes from the end and asks for the count anew each time. The loops rely on each destructor
// taking its object off the report's list; otherwise they would never finish.
void ClearLayout(TCustomQuickRep& report)
{
    while (report.BandCount() > 0)
        delete report.Bands(report.BandCount() - 1);
    while (report.ControlCount() > 0)
        delete report.Controls(report.ControlCount() - 1);
}

// Settings are copied, while bands and elements change owner, so the source is left without them.
// Data sets are passed as plain pointers: whoever holds the content that was read must keep its
// queries alive as long as the target uses them.
void MoveLayout(TDesignQuickReport& source, TCustomQuickRep& target)
{
    ClearLayout(target);
    // A report without a name must not wipe out the one the target already has.
    target.setObjectName(source.objectName().isEmpty() ? target.objectName() : source.objectName());
    target.Page() = source.Page();
    target.SetUnits(source.Units());
    target.SetZoom(source.Zoom());
    target.SetOptions(source.Options());
    target.SetPrintIfEmpty(source.PrintIfEmpty());
    target.SetSnapToGrid(source.SnapToGrid());
    target.SetFont(source.Font());
    target.SetReportTitle(source.ReportTitle());
    target.ClearFunctions();
    for (const TQRFunction& f : source.Functions())
        target.SetFunction(f.Name, f.Expression);
    target.SetColor(source.Color());
    // Assigning the frame copies its Parent too, which would point at the source report; the
    // target's own pointer is saved and put back.
    QObject* frameParent = target.Frame().Parent;
    target.Frame() = source.Frame();
    target.Frame().Parent = frameParent;
    target.PrinterSettings() = source.PrinterSettings();
    target.SetDataSet(source.DataSet());
    // The old registrations go first, so the target knows only the data sets that come with the
    // new layout.
    target.ClearDataSets();
    for (db::TDataSet* dataSet : source.DataSets())
        target.AddDataSet(dataSet);
    // Takes the first band each time, which keeps the order. SetParentReport must remove the band
    // from the source, or the count would never reach zero; the same holds for SetParent below.
    while (source.BandCount() > 0)
        source.Bands(0)->SetParentReport(&target);
    while (source.ControlCount() > 0)
        source.Controls(0)->SetParent(&target);
}

} // namespace qrd
