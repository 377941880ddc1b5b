#pragma once
// Layout files (".QR2"): UTF-8 JSON with a magic string and a version, holding the report's
// settings, its data sets by connection name and SQL (never credentials), its bands and elements
// with all their properties, pictures embedded as PNG and rich text as its own text.
//
// Reading builds a whole new layout apart from the one open, so that a file that fails anywhere
// changes nothing; only a layout read to its end is moved into the designed report.

#include "platform/db/Query.h"
#include "platform/designer/QRDesign.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace qrd
{

// The magic string and the version the files carry.
inline constexpr char LayoutMagic[] = "nuvrel-qr2";
inline constexpr int LayoutVersion = 1;
// The only connection a layout may name: the main window's.
inline constexpr char LayoutConnection[] = "DBNuvrel";
// The largest values a file may hold, which the designer keeps within: a length or a distance
// from the band either way (tenths of a millimetre), a font's height and a line's width (pixels).
inline constexpr double LayoutMaxLength = 1e6;
inline constexpr int LayoutMaxFontHeight = 1000;
inline constexpr int LayoutMaxLineWidth = 100;

// A query of a layout, with the display labels and visibility its fields take when it opens.
class TLayoutQuery : public db::TQuery
{
public:
    struct FieldDef {
        QString Name;
        QString DisplayLabel;
        bool Visible = true;
        bool operator==(const FieldDef&) const = default;
    };

    TLayoutQuery();
    std::vector<FieldDef>& FieldDefs() { return fieldDefs_; }
    const std::vector<FieldDef>& FieldDefs() const { return fieldDefs_; }
    // Takes the field list of the open query as the one it keeps (labels and visibility included).
    void CreateFields();

private:
    void applyFieldDefs();
    std::vector<FieldDef> fieldDefs_;
};

// The content of a file, not yet part of any designer.
struct TLayoutContent {
    std::unique_ptr<TDesignQuickReport> Report;
    std::vector<std::unique_ptr<TLayoutQuery>> DataSets;
};

// What is wrong with a file, as a line the user reads under the designer's own text.
class ELayoutFormat : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ELayoutFormat"); }
};

// The report and the queries as file bytes. Raises Exception when an element names a data set
// that is not among the queries.
QByteArray WriteLayout(const TCustomQuickRep& report, const std::vector<TLayoutQuery*>& dataSets);
// Elements alone (the clipboard's form): a layout whose page holds them.
QByteArray WriteElements(const QList<TQRPrintable*>& elements, const std::vector<TLayoutQuery*>& dataSets);
// A whole layout from file bytes; ELayoutFormat for anything that is not a complete layout.
TLayoutContent ReadLayout(const QByteArray& bytes);
// The reason given for a file that is not a layout at all.
QString NotALayout();

// Brings the values of an element or band within what a file may hold, so that every layout the
// designer saves opens again.
void KeepWithinFileLimits(QObject* object);

// Replaces the bands, elements and settings of target by those of the content (which is emptied).
void MoveLayout(TDesignQuickReport& source, TCustomQuickRep& target);
// Takes every band and element off the report.
void ClearLayout(TCustomQuickRep& report);

} // namespace qrd
