#pragma once
// The designer's report and element classes: the engine's report, bands and controls as the layout
// designer places them, with the kind tests, the generic property access the windows use and the
// key tables of band types and system data.

#include "platform/report/QRCtrls.h"
#include "platform/report/QuickRpt.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

// The report a designer designs.
class TDesignQuickReport : public TQuickRep
{
    Q_OBJECT
public:
    explicit TDesignQuickReport(QObject* owner = nullptr);
};

class TQRDesignBand : public TQRBand
{
    Q_OBJECT
public:
    explicit TQRDesignBand(TCustomQuickRep* report = nullptr, TQRBandType type = rbDetail)
        : TQRBand(report, type)
    {
    }
};

class TQRDesignChildBand : public TQRChildBand
{
    Q_OBJECT
public:
    explicit TQRDesignChildBand(TCustomQuickRep* report = nullptr) : TQRChildBand(report) {}
};

class TQRDesignGroup : public TQRGroup
{
    Q_OBJECT
public:
    explicit TQRDesignGroup(TCustomQuickRep* report = nullptr) : TQRGroup(report) {}
};

class TQRDesignSubdetail : public TQRSubDetail
{
    Q_OBJECT
public:
    explicit TQRDesignSubdetail(TCustomQuickRep* report = nullptr) : TQRSubDetail(report) {}
};

class TQRDesignLabel : public TQRLabel
{
    Q_OBJECT
public:
    explicit TQRDesignLabel(TQRBasePanel* parent = nullptr) : TQRLabel(parent) {}
};

class TQRDesignDBText : public TQRDBText
{
    Q_OBJECT
public:
    explicit TQRDesignDBText(TQRBasePanel* parent = nullptr) : TQRDBText(parent) {}
};

class TQRDesignExpr : public TQRExpr
{
    Q_OBJECT
public:
    explicit TQRDesignExpr(TQRBasePanel* parent = nullptr) : TQRExpr(parent) {}
};

class TQRDesignSysdata : public TQRSysData
{
    Q_OBJECT
public:
    explicit TQRDesignSysdata(TQRBasePanel* parent = nullptr) : TQRSysData(parent) {}
};

class TQRDesignMemo : public TQRMemo
{
    Q_OBJECT
public:
    explicit TQRDesignMemo(TQRBasePanel* parent = nullptr) : TQRMemo(parent) {}
};

class TQRDesignShape : public TQRShape
{
    Q_OBJECT
public:
    explicit TQRDesignShape(TQRBasePanel* parent = nullptr) : TQRShape(parent) {}
};

class TQRDesignImage : public TQRImage
{
    Q_OBJECT
public:
    explicit TQRDesignImage(TQRBasePanel* parent = nullptr) : TQRImage(parent) {}
};

class TQRDesignDBImage : public TQRDBImage
{
    Q_OBJECT
public:
    explicit TQRDesignDBImage(TQRBasePanel* parent = nullptr) : TQRDBImage(parent) {}
};

class TQRDesignRichtext : public TQRRichText
{
    Q_OBJECT
public:
    explicit TQRDesignRichtext(TQRBasePanel* parent = nullptr) : TQRRichText(parent) {}
};

class TQRDesignDBRichtext : public TQRDBRichText
{
    Q_OBJECT
public:
    explicit TQRDesignDBRichtext(TQRBasePanel* parent = nullptr) : TQRDBRichText(parent) {}
};

namespace qrd
{

// Every kind the designer places. The numbers are the designer states that place them
// (SetQRDesignState); Select is the state of selecting and moving.
enum class TDesignState : unsigned {
    Select = 1,
    Band = 2,
    Label = 3,
    DBText = 4,
    Expr = 5,
    SysData = 6,
    Shape = 7,
    Image = 8,
    DBImage = 9,
    Memo = 10,
    RichText = 11,
    DBRichText = 12,
    SubDetail = 13,
    Group = 14,
    ChildBand = 15,
};

bool IsBandState(TDesignState state);

// The file's class name of an element or band ("label", "dbtext"...), empty for other objects.
QString ClassKey(const QObject* object);
// The state that places objects of a class key; nullopt for an unknown key.
std::optional<TDesignState> StateOfClassKey(const QString& key);
QString ClassKeyOfState(TDesignState state);
// The name prefix of new objects of a kind ("QRDesignLabel").
QString NamePrefix(TDesignState state);

// Makes an element of a kind on a panel (a band or the report page); null for band states.
TQRPrintable* CreateElement(TDesignState state, TQRBasePanel* parent);
// Makes a band of a kind on a report; null for element states.
TQRCustomBand* CreateBand(TDesignState state, TCustomQuickRep* report);

// The first name "<prefix><n>", n from 1, that no band or element of the report has.
QString UniqueName(const TCustomQuickRep& report, const QString& prefix);
// The names of a report's bands and elements, gathered once, handing out new ones as UniqueName
// would: for naming many objects without looking through the report for each.
class TNameRegister
{
public:
    explicit TNameRegister(const TCustomQuickRep& report);
    // The first free "<prefix><n>", which is taken from then on.
    QString Take(const QString& prefix);

private:
    QSet<QString> taken_;        // lower case
    QHash<QString, int> nextOf_; // the number to try first, by prefix
};
// The band or element of the report of that name (without regard to case), or null.
QObject* FindDesignObject(const TCustomQuickRep& report, const QString& name);

// The locks of an element or band: BlockChange forbids moving and sizing, BlockEdit editing.
bool BlockChange(const QObject* object);
bool BlockEdit(const QObject* object);
void SetBlockChange(QObject* object, bool block);
void SetBlockEdit(QObject* object, bool block);
inline bool IsLocked(const QObject* object)
{
    return BlockChange(object) || BlockEdit(object);
}

// Generic property access by name (the object's Qt properties and dynamic properties).
bool PropertyExists(const QObject* object, const char* name);
int GetIntegerProperty(const QObject* object, const char* name);
QString GetStringProperty(const QObject* object, const char* name);
void SetStringProperty(QObject* object, const char* name, const QString& value);

// The message keys of band types and system-data kinds, by the engine's value.
QString BandTypeKey(TQRBandType type);
QString SysDataTypeKey(TQRSysDataType type);

// The data set and field of a data-bound element (data-field text, picture, rich text); null and
// empty for others.
db::TDataSet* ElementDataSet(const QObject* element);
void SetElementDataSet(QObject* element, db::TDataSet* dataSet);
QString ElementDataField(const QObject* element);
void SetElementDataField(QObject* element, const QString& field);

} // namespace qrd
