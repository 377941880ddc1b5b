#pragma once
// What the report wizard builds: a definition (the statement read, the fields shown, a grouping
// field and a layout), the statements it runs, and the report made from it with the engine.
//
// Every statement of the wizard runs in a read-only transaction that is rolled back afterwards:
// the user may type any statement, and whatever it is, nothing of the database changes.

#include "platform/db/DataSet.h"
#include "platform/report/QuickRpt.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace db
{
class TDatabase;
class TQuery;
} // namespace db

class TQRDBText;

enum TSRWLayout { srwTabular, srwColumnar };

// A column of the statement the report reads.
struct TSRWField {
    QString Name;
    db::TFieldType Type = db::TFieldType::ftUnknown;
    int Precision = 0;
};

struct TSRWDefinition {
    QString BaseSQL;    // a table's "select *" or the user's statement
    QStringList Fields; // shown, in order; names as the base statement returns them
    QString GroupField; // empty: no grouping
    TSRWLayout Layout = srwTabular;
    TPrinterOrientation Orientation = poPortrait;
    QString Title; // empty: no title band
};

// Formats of the values printed (the wizard's page settings).
struct TSRWFormats {
    QString FormatFloat = QStringLiteral("#,#.00");
};

namespace srw
{

// A name as an SQL identifier, quoted.
QString QuoteIdentifier(const QString& name);

// The statement over a table of the catalogue.
QString TableStatement(const QString& schema, const QString& table);

// The user's statement without the blanks and semicolons that end it.
QString CleanStatement(const QString& text);

// The field name the report uses for a column of the base statement: the column's own name when
// the report's expressions can name it, else "campo" and its position (1-based).
QString ReportFieldName(const QString& name, int position);

// The statement of the report: the chosen columns of the base, ordered by the grouping field.
QString ReportStatement(const TSRWDefinition& definition);

// Runs the work inside a read-only transaction of the database, always rolled back.
void RunReadOnly(db::TDatabase& database, const std::function<void()>& work);

// The columns of a statement (run with no rows). A statement the server refuses raises its error,
// and so does one with two columns of a name, which the report could not tell apart.
std::vector<TSRWField> ProbeFields(db::TQuery& query, const QString& baseSQL);

// The tables the connected user may read ("schema.table" outside the public schema).
struct TSRWTable {
    QString Schema;
    QString Name;
    QString Caption() const;
};
std::vector<TSRWTable> ReadableTables(db::TQuery& query);

} // namespace srw

// A report built from a definition, with the query that feeds it (read when it is built).
class TSRWReport
{
public:
    // Runs the report's statement on the query's database and builds the bands; failures raise.
    TSRWReport(const TSRWDefinition& definition, const QString& databaseName,
               const TSRWFormats& formats = TSRWFormats());
    ~TSRWReport();
    TSRWReport(const TSRWReport&) = delete;
    TSRWReport& operator=(const TSRWReport&) = delete;

    TQuickRep& Report() { return *report_; }
    db::TQuery& Query() { return *query_; }
    const TSRWDefinition& Definition() const { return definition_; }

private:
    void build(const TSRWFormats& formats);
    double columnWidth() const; // of the tabular layout
    void addTitle();
    void addColumnHeader();
    TQRDBText* addFieldText(TQRBasePanel* band, int index, const TSRWFormats& formats);
    void addTabularDetail(const TSRWFormats& formats);
    void addColumnarDetail(const TSRWFormats& formats);
    TQRGroup* addGroupHeader();
    void addGroupFooter(TQRGroup* group, const TSRWFormats& formats);
    void addSummary();
    void addPageFooter();
    QString fieldName(int index) const; // of the report's query, for Fields[index]

    TSRWDefinition definition_;
    std::unique_ptr<db::TQuery> query_;
    std::unique_ptr<TQuickRep> report_;
};
