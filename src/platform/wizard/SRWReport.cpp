/*
 * Turns a wizard definition into SQL and then into a laid-out report. The free functions quote
 * names, wrap the base statement as a subquery and run work in a transaction that is rolled back.
 * TSRWReport's constructor opens the query first and builds the bands second, because the bands
 * look up the open query's fields for alignment, masks and names. Both halves rely on one naming
 * rule: the alias ReportStatement gives a column, from its name and 1-based position, is computed
 * again through ReportFieldName when a band needs that column.
 */
#include "platform/wizard/SRWReport.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/QRCtrls.h"

#include <QRegularExpression>

namespace
{

// Band lengths and gaps, tenths of a millimetre.
constexpr double lineLength = 45;
// Smaller than lineLength, so stacked lines keep 5 of their 45 units free between them.
constexpr double textHeight = 40;
constexpr double columnGap = 20;
// An inch is 254 of these units, so each margin is 76.2.
constexpr double letterMargin = 0.3 * 254; // the wizard's page: letter paper, 0.3 inch margins

const TFont boldFont = TFont(QStringLiteral("Arial"), 10, fsBold);

// A BCD field with Precision 0 is no amount: it gets neither the FormatFloat mask nor a group sum.
bool isAmount(const db::TField& field)
{
    return field.DataType() == db::TFieldType::ftFloat ||
           (field.DataType() == db::TFieldType::ftBCD && field.Precision() > 0);
}

bool isNumber(const db::TField& field)
{
    return db::isNumericType(field.DataType());
}

// The columns the report's query selects: the shown ones, then the grouping field when not shown.
QStringList selectedColumns(const TSRWDefinition& definition)
{
    QStringList columns = definition.Fields;
    // Appended last so that the shown fields keep positions 1 to n, which fieldName counts on.
    // Fields a, b grouped by c give a, b, c, with c at position 3; grouped by b they stay a, b.
    if (!definition.GroupField.isEmpty() && !columns.contains(definition.GroupField))
        columns << definition.GroupField;
    return columns;
}

} // namespace

namespace srw
{

namespace
{

void open(db::TQuery& query, const QString& sql)
{
    // One query object serves several statements in turn, so the old result is closed and the old
    // text cleared before the new text is added.
    query.Close();
    query.SQL().clear();
    query.SQL() << sql;
    query.Open();
}

} // namespace

QString QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    // A quote inside the name is doubled, or it would end the identifier early: a"b becomes
    // "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString TableStatement(const QString& schema, const QString& table)
{
    // Schema and table are quoted apart, so the dot between them stays a separator. The
    // two-argument arg fills both places in one pass, so a name containing %2 is not substituted
    // again.
    return QStringLiteral("select * from %1.%2").arg(QuoteIdentifier(schema), QuoteIdentifier(table));
}

QString CleanStatement(const QString& text)
{
    QString statement = text.trimmed();
    // A loop, since blanks and semicolons may alternate: "select 1; ;" becomes "select 1;" and
    // then "select 1". The result goes inside parentheses, where a semicolon left at the end would
    // break the statement.
    while (statement.endsWith(u';'))
        statement = statement.chopped(1).trimmed();
    return statement;
}

QString ReportFieldName(const QString& name, int position)
{
    // Report expressions such as SUM and STR take the name unquoted, so only a letter or
    // underscore followed by letters, digits or underscores passes. "Importe" stays as it is;
    // "Total neto" at position 3 becomes campo3.
    static const QRegularExpression identifier(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
    return identifier.match(name).hasMatch() ? name : QStringLiteral("campo%1").arg(position);
}

QString ReportStatement(const TSRWDefinition& definition)
{
    const QStringList columns = selectedColumns(definition);
    QStringList list;
    for (int i = 0; i < columns.size(); ++i)
        list << QStringLiteral("%1 as %2")
                    .arg(QuoteIdentifier(columns[i]), QuoteIdentifier(ReportFieldName(columns[i], i + 1)));
    const QString base = CleanStatement(definition.BaseSQL);
    // The line breaks around the base matter: if it ends in a "--" comment, the closing
    // parenthesis must not fall on that same line.
    if (definition.GroupField.isEmpty())
        return QStringLiteral("select %1 from (\n%2\n) as consulta")
            .arg(list.join(QStringLiteral(", ")), base);
    // The base's own order is kept inside each group.
    const int group = static_cast<int>(columns.indexOf(definition.GroupField));
    // Rows are numbered as the base delivers them, then sorted by group and number, so equal group
    // values arrive together as the group band needs. Groups B, A, B numbered 1, 2, 3 come out as
    // A2, B1, B3. srw_orden serves the sort and is not selected.
    return QStringLiteral(
               "select %1 from (select base.*, row_number() over () as srw_orden from (\n%2\n) as base)"
               " as consulta order by %3, srw_orden")
        .arg(list.join(QStringLiteral(", ")), base,
             QuoteIdentifier(ReportFieldName(definition.GroupField, group + 1)));
}

void RunReadOnly(db::TDatabase& database, const std::function<void()>& work)
{
    database.StartTransaction();
    try {
        // The setting applies to the transaction just started, so it goes after StartTransaction
        // and before the work.
        db::TQuery readOnly;
        readOnly.SetDatabase(&database);
        readOnly.SQL() << QStringLiteral("set transaction read only");
        readOnly.ExecSQL();
        work();
    } catch (...) {
        try {
            database.Rollback();
        } catch (...) {
            // The first failure is the one to report.
        }
        // Placed after the inner handler, so what is rethrown is the failure of the work and not
        // one raised by Rollback.
        throw;
    }
    // Success ends in a rollback too, so the work must have fetched what the caller needs by the
    // time it returns.
    database.Rollback();
}

std::vector<TSRWField> ProbeFields(db::TQuery& query, const QString& baseSQL)
{
    const QString base = CleanStatement(baseSQL);
    std::vector<TSRWField> fields;
    // The database is dereferenced here, so the query must already be attached to one.
    RunReadOnly(*query.Database(), [&] {
        // "limit 0" brings the columns without rows. The star accepts two columns of one name;
        // naming them in the second statement makes the server reject the ambiguous reference.
        open(query, QStringLiteral("select * from (\n%1\n) as consulta limit 0").arg(base));
        QStringList columns;
        for (int i = 0; i < query.FieldCount(); ++i) {
            const db::TField* field = query.Fields(i);
            // Copied out as values, because the next open replaces the fields of this query.
            fields.push_back({field->FieldName(), field->DataType(), field->Precision()});
            columns << QuoteIdentifier(field->FieldName());
        }
        // The report names its columns: two of one name are refused here rather than at the end.
        open(query, QStringLiteral("select %1 from (\n%2\n) as consulta limit 0")
                        .arg(columns.join(QStringLiteral(", ")), base));
        query.Close();
    });
    return fields;
}

QString TSRWTable::Caption() const
{
    return Schema == u"public" ? Name : Schema + u'.' + Name;
}

std::vector<TSRWTable> ReadableTables(db::TQuery& query)
{
    // "distinct" is needed because the same table can be granted by several grantors or to several
    // of the user's roles, and would be listed once for each grant.
    open(query,
         QStringLiteral("select distinct table_schema, table_name from information_schema.table_privileges"
                        " where privilege_type = 'SELECT'"
                        " and (grantee = 'PUBLIC' or grantee in (select role_name from "
                        "information_schema.enabled_roles))"
                        " and table_schema not in ('pg_catalog', 'information_schema')"
                        " order by table_schema, table_name"));
    std::vector<TSRWTable> tables;
    for (query.First(); !query.Eof(); query.Next())
        tables.push_back({query.Fields(0)->AsString(), query.Fields(1)->AsString()});
    query.Close();
    return tables;
}

} // namespace srw

TSRWReport::TSRWReport(const TSRWDefinition& definition, const QString& databaseName,
                       const TSRWFormats& formats)
    : definition_(definition), query_(std::make_unique<db::TQuery>()), report_(std::make_unique<TQuickRep>())
{
    // Checked before anything runs: columnWidth divides by the number of shown fields, and a
    // grouping field alone does not count as one.
    if (definition_.Fields.isEmpty()) throw Exception(QStringLiteral("Elija al menos un campo."));
    query_->SetName(QStringLiteral("Query1"));
    query_->SetDatabaseName(databaseName);
    query_->SQL() << srw::ReportStatement(definition_);
    // The rows are read whole at Open, so they stay after the rollback.
    srw::RunReadOnly(*query_->Database(), [this] { query_->Open(); });
    build(formats);
}

TSRWReport::~TSRWReport()
{
    // The report's controls refer to the query: the report goes first.
    report_.reset();
}

QString TSRWReport::fieldName(int index) const
{
    // Valid because selectedColumns puts the shown fields first and in order, so index 0 is
    // position 1 in the query.
    return srw::ReportFieldName(definition_.Fields[index], index + 1);
}

void TSRWReport::build(const TSRWFormats& formats)
{
    TQuickRep& report = *report_;
    report.setObjectName(QStringLiteral("QuickRep1"));
    // Paper, orientation and margins come before any band, since the bands take their sizes from
    // PrintableWidth once, as they are made.
    report.Page().SetPaperSize(Letter);
    report.Page().SetOrientation(definition_.Orientation);
    report.Page().SetMargins(letterMargin);
    report.SetReportTitle(definition_.Title);
    report.SetDataSet(query_.get());
    if (!definition_.Title.trimmed().isEmpty()) addTitle();
    if (definition_.Layout == srwTabular) addColumnHeader();
    // Null without grouping. The header is kept so that the footer, made after the detail, can be
    // linked to it.
    TQRGroup* group = definition_.GroupField.isEmpty() ? nullptr : addGroupHeader();
    if (definition_.Layout == srwTabular)
        addTabularDetail(formats);
    else
        addColumnarDetail(formats);
    if (group) addGroupFooter(group, formats);
    addSummary();
    addPageFooter();
}

double TSRWReport::columnWidth() const
{
    // Equal shares, gap included: 2000 units over four fields give columns of 500, with 480 for
    // text after columnGap.
    return report_->PrintableWidth() / definition_.Fields.size();
}

void TSRWReport::addTitle()
{
    auto* band = new TQRBand(report_.get(), rbTitle);
    band->setObjectName(QStringLiteral("Titulo"));
    band->SetLength(120);
    auto* title = new TQRSysData(band);
    title->setObjectName(QStringLiteral("TituloReporte"));
    title->SetData(qrsReportTitle);
    title->SetFont(TFont(QStringLiteral("Arial"), 14, fsBold));
    title->SetAlignment(taCenter);
    title->SetSize(0, 10, report_->PrintableWidth(), 90);
}

void TSRWReport::addColumnHeader()
{
    auto* band = new TQRBand(report_.get(), rbColumnHeader);
    band->setObjectName(QStringLiteral("Encabezado"));
    band->SetLength(60);
    band->Frame().DrawBottom = true;
    const double width = columnWidth();
    for (int i = 0; i < definition_.Fields.size(); ++i) {
        auto* label = new TQRLabel(band);
        // The heading shows the column's original name, while the lookup below uses the alias,
        // which may be campoN.
        label->SetCaption(definition_.Fields[i]);
        label->SetFont(boldFont);
        if (isNumber(*query_->FieldByName(fieldName(i)))) label->SetAlignment(taRightJustify);
        label->SetSize(i * width, 10, width - columnGap, textHeight);
    }
}

// Sets data, mask and alignment only; the caller has to give the control its place and size.
TQRDBText* TSRWReport::addFieldText(TQRBasePanel* band, int index, const TSRWFormats& formats)
{
    const db::TField& field = *query_->FieldByName(fieldName(index));
    auto* text = new TQRDBText(band);
    text->SetDataSet(query_.get());
    text->SetDataField(field.FieldName());
    if (isAmount(field)) text->SetMask(formats.FormatFloat);
    if (isNumber(field)) text->SetAlignment(taRightJustify);
    return text;
}

void TSRWReport::addTabularDetail(const TSRWFormats& formats)
{
    auto* band = new TQRBand(report_.get(), rbDetail);
    band->setObjectName(QStringLiteral("Detalle"));
    band->SetLength(lineLength);
    const double width = columnWidth();
    for (int i = 0; i < definition_.Fields.size(); ++i)
        addFieldText(band, i, formats)->SetSize(i * width, 0, width - columnGap, textHeight);
}

void TSRWReport::addColumnarDetail(const TSRWFormats& formats)
{
    auto* band = new TQRBand(report_.get(), rbDetail);
    band->setObjectName(QStringLiteral("Detalle"));
    // Three fields give 3 * 45 + 20 = 155. The last text ends at 130, which keeps it clear of the
    // line at the bottom.
    band->SetLength(definition_.Fields.size() * lineLength + columnGap);
    band->Frame().DrawBottom = true;
    const double captionWidth = report_->PrintableWidth() / 3;
    for (int i = 0; i < definition_.Fields.size(); ++i) {
        auto* label = new TQRLabel(band);
        label->SetCaption(definition_.Fields[i] + u':');
        label->SetFont(boldFont);
        label->SetSize(0, i * lineLength, captionWidth - columnGap, textHeight);
        TQRDBText* text = addFieldText(band, i, formats);
        // Undoes the right alignment addFieldText gives numbers, so it must follow that call;
        // values then start next to their captions.
        text->SetAlignment(taLeftJustify);
        text->SetSize(captionWidth, i * lineLength, report_->PrintableWidth() - captionWidth, textHeight);
    }
}

TQRGroup* TSRWReport::addGroupHeader()
{
    const QStringList columns = selectedColumns(definition_);
    // selectedColumns guarantees the grouping field is in the list, so indexOf finds it. The
    // position must match the one ReportStatement used, or the alias would differ.
    const QString field = srw::ReportFieldName(
        definition_.GroupField, static_cast<int>(columns.indexOf(definition_.GroupField)) + 1);
    auto* group = new TQRGroup(report_.get());
    group->setObjectName(QStringLiteral("Grupo"));
    group->SetExpression(field);
    group->SetLength(60);
    group->SetColor(clSilver);
    // One text, so that the value follows its caption in every output.
    QString caption = definition_.GroupField + QStringLiteral(": ");
    // The caption becomes a single-quoted literal in the expression, so apostrophes are doubled:
    // d'origen as second column gives 'd''origen: ' + STR(campo2).
    caption.replace(u'\'', QStringLiteral("''"));
    auto* heading = new TQRExpr(group);
    heading->setObjectName(QStringLiteral("TituloGrupo"));
    heading->SetExpression(QStringLiteral("'%1' + STR(%2)").arg(caption, field));
    heading->SetFont(boldFont);
    heading->SetSize(0, 10, report_->PrintableWidth(), textHeight);
    return group;
}

void TSRWReport::addGroupFooter(TQRGroup* group, const TSRWFormats& formats)
{
    auto* band = new TQRBand(report_.get(), rbGroupFooter);
    band->setObjectName(QStringLiteral("PieGrupo"));
    band->SetLength(60);
    band->Frame().DrawTop = true;
    group->SetFooterBand(band);
    auto* count = new TQRExpr(band);
    count->setObjectName(QStringLiteral("CuentaGrupo"));
    count->SetExpression(QStringLiteral("'Registros: ' + STR(COUNT)"));
    // Starts the count again for the next group; without it the figure would run on from group to
    // group.
    count->SetResetAfterPrint(true);
    count->SetFont(boldFont);
    const double width = columnWidth();
    // In the tabular layout the count stays within the first column, because sums may stand from
    // the second one on.
    count->SetSize(0, 10, definition_.Layout == srwTabular ? width - columnGap : report_->PrintableWidth(),
                   textHeight);
    if (definition_.Layout != srwTabular) return;
    // Amounts add up under their own column; the first column holds the count.
    for (int i = 1; i < definition_.Fields.size(); ++i) {
        const db::TField& field = *query_->FieldByName(fieldName(i));
        if (!isAmount(field)) continue;
        auto* sum = new TQRExpr(band);
        sum->SetExpression(QStringLiteral("SUM(%1)").arg(field.FieldName()));
        sum->SetMask(formats.FormatFloat);
        sum->SetResetAfterPrint(true);
        sum->SetFont(boldFont);
        sum->SetAlignment(taRightJustify);
        sum->SetSize(i * width, 10, width - columnGap, textHeight);
    }
}

void TSRWReport::addSummary()
{
    auto* band = new TQRBand(report_.get(), rbSummary);
    band->setObjectName(QStringLiteral("Sumario"));
    band->SetLength(80);
    auto* total = new TQRExpr(band);
    total->setObjectName(QStringLiteral("TotalRegistros"));
    // No reset here, unlike the group count: this one covers the whole report.
    total->SetExpression(QStringLiteral("'Total de registros: ' + STR(COUNT)"));
    total->SetFont(boldFont);
    total->SetSize(0, 20, report_->PrintableWidth(), textHeight);
}

void TSRWReport::addPageFooter()
{
    auto* band = new TQRBand(report_.get(), rbPageFooter);
    band->setObjectName(QStringLiteral("PiePagina"));
    band->SetLength(60);
    band->Frame().DrawTop = true;
    auto* date = new TQRSysData(band);
    date->SetData(qrsDate);
    date->SetText(QStringLiteral("Fecha: "));
    date->SetSize(0, 10, 600, textHeight);
    auto* page = new TQRSysData(band);
    page->setObjectName(QStringLiteral("NumeroPagina"));
    page->SetData(qrsPageNumber);
    page->SetText(QStringLiteral("Página "));
    page->SetAlignment(taRightJustify);
    // Starts 600 before the right edge, so the right-aligned number ends exactly at the printable
    // width.
    page->SetSize(report_->PrintableWidth() - 600, 10, 600, textHeight);
}
