/*
 * Ties the design classes to their designer state, file key and name prefix, and makes, finds and
 * names their objects. One table serves the lookups between state, key and prefix, while a chain
 * of casts finds the state of a living object, so a new kind needs an entry in both, plus a case
 * in the function that creates it. Names are compared without regard to case throughout. The
 * property and data set helpers let callers treat elements of different classes alike, giving an
 * empty or zero answer where a class has no such value.
 */
#include "platform/designer/QRDesign.h"

#include <QMetaProperty>

#include <algorithm>
#include <array>

TDesignQuickReport::TDesignQuickReport(QObject* owner) : TQuickRep(owner) {}

namespace qrd
{

namespace
{

// One kind of object: the state that places it, the key that stands for it in files and the start
// of its default name. Changing a key makes files that carry the old one unknown to
// StateOfClassKey.
struct KindRow {
    TDesignState state;
    const char* key;
    const char* prefix;
};

// Tested in this order: the design classes before the engine classes they derive from.
constexpr std::array<KindRow, 14> kinds{{
    {TDesignState::Band, "band", "QRDesignBand"},
    {TDesignState::ChildBand, "childband", "QRDesignChildBand"},
    {TDesignState::Group, "group", "QRDesignGroup"},
    {TDesignState::SubDetail, "subdetail", "QRDesignSubdetail"},
    {TDesignState::Label, "label", "QRDesignLabel"},
    {TDesignState::DBText, "dbtext", "QRDesignDBText"},
    {TDesignState::Expr, "expression", "QRDesignExpr"},
    {TDesignState::SysData, "sysdata", "QRDesignSysdata"},
    {TDesignState::Memo, "memo", "QRDesignMemo"},
    {TDesignState::Shape, "shape", "QRDesignShape"},
    {TDesignState::Image, "image", "QRDesignImage"},
    {TDesignState::DBImage, "dbimage", "QRDesignDBImage"},
    {TDesignState::RichText, "richtext", "QRDesignRichtext"},
    {TDesignState::DBRichText, "dbrichtext", "QRDesignDBRichtext"},
}};

// Recognises the design classes alone: a plain engine label gives nullopt, and so does a report or
// a null pointer.
std::optional<TDesignState> stateOf(const QObject* object)
{
    if (!object) return std::nullopt;
    // Exact classes first: a design child band is also an engine band, a design group too.
    if (qobject_cast<const TQRDesignChildBand*>(object)) return TDesignState::ChildBand;
    if (qobject_cast<const TQRDesignGroup*>(object)) return TDesignState::Group;
    if (qobject_cast<const TQRDesignSubdetail*>(object)) return TDesignState::SubDetail;
    if (qobject_cast<const TQRDesignBand*>(object)) return TDesignState::Band;
    if (qobject_cast<const TQRDesignLabel*>(object)) return TDesignState::Label;
    if (qobject_cast<const TQRDesignDBText*>(object)) return TDesignState::DBText;
    if (qobject_cast<const TQRDesignExpr*>(object)) return TDesignState::Expr;
    if (qobject_cast<const TQRDesignSysdata*>(object)) return TDesignState::SysData;
    if (qobject_cast<const TQRDesignMemo*>(object)) return TDesignState::Memo;
    if (qobject_cast<const TQRDesignShape*>(object)) return TDesignState::Shape;
    if (qobject_cast<const TQRDesignImage*>(object)) return TDesignState::Image;
    if (qobject_cast<const TQRDesignDBImage*>(object)) return TDesignState::DBImage;
    if (qobject_cast<const TQRDesignRichtext*>(object)) return TDesignState::RichText;
    if (qobject_cast<const TQRDesignDBRichtext*>(object)) return TDesignState::DBRichText;
    return std::nullopt;
}

// Gives null for Select, which has no row; the callers turn that into an empty string.
const KindRow* rowOf(TDesignState state)
{
    for (const KindRow& row : kinds)
        if (row.state == state) return &row;
    return nullptr;
}

} // namespace

bool IsBandState(TDesignState state)
{
    return state == TDesignState::Band || state == TDesignState::ChildBand || state == TDesignState::Group ||
           state == TDesignState::SubDetail;
}

QString ClassKey(const QObject* object)
{
    const std::optional<TDesignState> state = stateOf(object);
    return state ? ClassKeyOfState(*state) : QString();
}

// Compares exactly, unlike the name lookups: "label" is known, "Label" is not.
std::optional<TDesignState> StateOfClassKey(const QString& key)
{
    for (const KindRow& row : kinds)
        if (key == QLatin1String(row.key)) return row.state;
    return std::nullopt;
}

QString ClassKeyOfState(TDesignState state)
{
    const KindRow* row = rowOf(state);
    return row ? QString::fromLatin1(row->key) : QString();
}

QString NamePrefix(TDesignState state)
{
    const KindRow* row = rowOf(state);
    return row ? QString::fromLatin1(row->prefix) : QString();
}

TQRPrintable* CreateElement(TDesignState state, TQRBasePanel* parent)
{
    switch (state) {
    case TDesignState::Label:
        return new TQRDesignLabel(parent);
    case TDesignState::DBText:
        return new TQRDesignDBText(parent);
    case TDesignState::Expr:
        return new TQRDesignExpr(parent);
    case TDesignState::SysData:
        return new TQRDesignSysdata(parent);
    case TDesignState::Memo:
        return new TQRDesignMemo(parent);
    case TDesignState::Shape:
        return new TQRDesignShape(parent);
    case TDesignState::Image:
        return new TQRDesignImage(parent);
    case TDesignState::DBImage:
        return new TQRDesignDBImage(parent);
    case TDesignState::RichText:
        return new TQRDesignRichtext(parent);
    case TDesignState::DBRichText:
        return new TQRDesignDBRichtext(parent);
    // Band states and Select end here, so a caller that has not ruled them out must test for null.
    default:
        return nullptr;
    }
}

TQRCustomBand* CreateBand(TDesignState state, TCustomQuickRep* report)
{
    switch (state) {
    case TDesignState::Band:
        // A new plain band starts as a detail band; its type has to be changed afterwards for a
        // title, header or footer.
        return new TQRDesignBand(report, rbDetail);
    case TDesignState::ChildBand:
        return new TQRDesignChildBand(report);
    case TDesignState::Group:
        return new TQRDesignGroup(report);
    case TDesignState::SubDetail:
        return new TQRDesignSubdetail(report);
    default:
        return nullptr;
    }
}

// Looks at the page's own elements first, then at each band followed by its elements, and stops at
// the first match. Should two objects share a name, the one met first in this order is found.
QObject* FindDesignObject(const TCustomQuickRep& report, const QString& name)
{
    auto same = [&](const QObject* object) {
        return object->objectName().compare(name, Qt::CaseInsensitive) == 0;
    };
    for (TQRPrintable* control : report.ControlList())
        if (same(control)) return control;
    for (TQRCustomBand* band : report.BandList()) {
        if (same(band)) return band;
        for (TQRPrintable* control : band->ControlList())
            if (same(control)) return control;
    }
    return nullptr;
}

// Gathers all names of the report anew at each call, which suits a single object; for a series
// keep one TNameRegister.
QString UniqueName(const TCustomQuickRep& report, const QString& prefix)
{
    return TNameRegister(report).Take(prefix);
}

// Stores the names in lower case so that Take avoids names differing in case alone, which
// FindDesignObject could not tell apart. Objects named after this point by other means are unknown
// to the register.
TNameRegister::TNameRegister(const TCustomQuickRep& report)
{
    for (const TQRPrintable* control : report.ControlList())
        taken_.insert(control->objectName().toLower());
    for (const TQRCustomBand* band : report.BandList()) {
        taken_.insert(band->objectName().toLower());
        for (const TQRPrintable* control : band->ControlList())
            taken_.insert(control->objectName().toLower());
    }
}

// With QRDesignLabel1, 2 and 4 in the report, the first call finds 3 free and remembers 4 as the
// next to try; the second call finds 4 taken and gives QRDesignLabel5.
QString TNameRegister::Take(const QString& prefix)
{
    // Names are only ever added, so the numbers below the last one handed out stay taken.
    int& n = nextOf_[prefix.toLower()];
    // A prefix asked for the first time has 0 in the hash, which is raised to 1 here.
    for (n = std::max(n, 1);; ++n) {
        const QString name = prefix + QString::number(n);
        if (!taken_.contains(name.toLower())) {
            taken_.insert(name.toLower());
            ++n;
            return name;
        }
    }
}

// An object on which the lock was never set has no such value, which reads as false, so objects
// start unlocked. Null counts as unlocked too.
bool BlockChange(const QObject* object)
{
    return object && object->property("BlockChange").toBool();
}

bool BlockEdit(const QObject* object)
{
    return object && object->property("BlockEdit").toBool();
}

// Needs a real object, while the reading side accepts null. Where the class declares no property
// of this name, Qt keeps the value as a dynamic property of the object.
void SetBlockChange(QObject* object, bool block)
{
    object->setProperty("BlockChange", block);
}

void SetBlockEdit(QObject* object, bool block)
{
    object->setProperty("BlockEdit", block);
}

// The class's declared properties are found through the meta object, whatever their value; the
// second test finds dynamic ones, which exist for a single object.
bool PropertyExists(const QObject* object, const char* name)
{
    if (!object) return false;
    return object->metaObject()->indexOfProperty(name) >= 0 || object->property(name).isValid();
}

// A missing property and one that does not convert to a number both give 0; use PropertyExists to
// tell them from a real 0.
int GetIntegerProperty(const QObject* object, const char* name)
{
    return object ? object->property(name).toInt() : 0;
}

QString GetStringProperty(const QObject* object, const char* name)
{
    return object ? object->property(name).toString() : QString();
}

void SetStringProperty(QObject* object, const char* name, const QString& value)
{
    if (object) object->setProperty(name, value);
}

// The keys are meant for TRuntimeMessages, which ignores case, so their uneven capitals do no harm
// there. A value outside the enumeration gives an empty key.
QString BandTypeKey(TQRBandType type)
{
    switch (type) {
    case rbTitle:
        return QStringLiteral("BandTitle");
    case rbPageHeader:
        return QStringLiteral("BandPageHeader");
    case rbDetail:
        return QStringLiteral("BandDetail");
    case rbPageFooter:
        return QStringLiteral("BandPageFooter");
    case rbSummary:
        return QStringLiteral("BandSummary");
    case rbGroupHeader:
        return QStringLiteral("BandGroupheader");
    case rbGroupFooter:
        return QStringLiteral("BandGroupfooter");
    case rbSubDetail:
        return QStringLiteral("BandSubdetail");
    case rbColumnHeader:
        return QStringLiteral("BandColumnHeader");
    case rbOverlay:
        return QStringLiteral("BandOverlay");
    case rbChild:
        return QStringLiteral("Childband");
    }
    return QString();
}

QString SysDataTypeKey(TQRSysDataType type)
{
    switch (type) {
    case qrsTime:
        return QStringLiteral("SysdataTime");
    case qrsDate:
        return QStringLiteral("SysdataDate");
    case qrsDateTime:
        return QStringLiteral("SysdataDateTime");
    case qrsPageNumber:
        return QStringLiteral("SysdataPagenumber");
    case qrsReportTitle:
        return QStringLiteral("SysdataReportTitle");
    case qrsDetailCount:
        return QStringLiteral("SysdataDetailcounter");
    case qrsDetailNo:
        return QStringLiteral("SysdataDetailnumber");
    }
    return QString();
}

// Casts to the engine classes, so design elements and plain engine ones are both served. A null
// result means either an element without a data set or one that cannot have any.
db::TDataSet* ElementDataSet(const QObject* element)
{
    if (auto* text = qobject_cast<const TQRDBText*>(element)) return text->DataSet();
    if (auto* image = qobject_cast<const TQRDBImage*>(element)) return image->DataSet();
    if (auto* rich = qobject_cast<const TQRDBRichText*>(element)) return rich->DataSet();
    return nullptr;
}

// Does nothing to an element that is not data-bound, so callers such as paste can call it for any
// element without testing its class.
void SetElementDataSet(QObject* element, db::TDataSet* dataSet)
{
    if (auto* text = qobject_cast<TQRDBText*>(element)) text->SetDataSet(dataSet);
    if (auto* image = qobject_cast<TQRDBImage*>(element)) image->SetDataSet(dataSet);
    if (auto* rich = qobject_cast<TQRDBRichText*>(element)) rich->SetDataSet(dataSet);
}

QString ElementDataField(const QObject* element)
{
    if (auto* text = qobject_cast<const TQRDBText*>(element)) return text->DataField();
    if (auto* image = qobject_cast<const TQRDBImage*>(element)) return image->DataField();
    if (auto* rich = qobject_cast<const TQRDBRichText*>(element)) return rich->DataField();
    return QString();
}

void SetElementDataField(QObject* element, const QString& field)
{
    if (auto* text = qobject_cast<TQRDBText*>(element)) text->SetDataField(field);
    if (auto* image = qobject_cast<TQRDBImage*>(element)) image->SetDataField(field);
    if (auto* rich = qobject_cast<TQRDBRichText*>(element)) rich->SetDataField(field);
}

} // namespace qrd
