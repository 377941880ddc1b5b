/*
 * Runs SQL with named parameters and supplies the resulting rows to the data set. The statement is
 * parsed again only when its text has changed, and parameter objects are carried over by name.
 * Opening on a PostgreSQL connection sends text values straight to it and keeps the rows in pg_ or
 * behind cursor_; other opens, and ExecSQL, go through the QSqlQuery cached in query_. Column
 * types become fields at open, and the reading methods try the open cursor first, then pg_, then
 * query_. The query attaches itself to the databases in database_ and preparedOn_, so that they
 * can close it before they go.
 */
#include "platform/db/Query.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Errors.h"
#include "platform/db/PgCursor.h"
#include "platform/db/PgValues.h"
#include "platform/db/Session.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace db
{

namespace
{

// For a string, size is its length; for ftBCD, size is the total number of digits and precision
// the digits after the point. Zero means that nothing was declared.
struct TColumnType {
    TFieldType type;
    int size = 0;
    int precision = 0;
};

// Text of a declared length is a string of that size; without one it is a memo.
TColumnType textColumn(int length)
{
    if (length > 0) return {TFieldType::ftString, length};
    return {TFieldType::ftMemo};
}

// The declared length and digits of a column, from its type modifier as the server gives it
// (varchar(n) and char(n): n + 4; numeric(p, s): (p << 16 | s) + 4).
struct TDeclared {
    // A negative length means that none is declared, which sends a varchar to a memo and a numeric
    // to a float.
    int length = -1;
    int precision = -1;
};

// Undoes the modifier's encoding. For numeric(10, 2) the modifier is (10 << 16 | 2) + 4 = 655366:
// shifted right by 16 it gives 10, and (655366 - 4) & 0xffff gives 2.
TDeclared declaredSize(const TPgResult::TColumn& column)
{
    constexpr int header = 4;
    if (column.typeOid == pgNumeric) {
        // A numeric without declared digits has modifier -1; it must leave here before the shift
        // and mask turn that into meaningless digits.
        if (column.modifier < header) return {};
        return {column.modifier >> 16, (column.modifier - header) & 0xffff};
    }
    // Size -1 marks a type of variable length, so the length has to come from the modifier:
    // varchar(20) arrives as 24 and gives 20. A plain text column has modifier -1 and falls
    // through with length -1.
    if (column.size == -1 && column.modifier >= header) return {column.modifier - header, -1};
    return {column.size, column.modifier};
}

// Length and precision matter only for numeric, char(n) and varchar(n); the other types have a
// fixed answer. An unlisted type becomes a memo, since its text can have any length.
TColumnType postgresColumn(unsigned typeOid, int length, int precision)
{
    switch (typeOid) {
    case pgBool:
        return {TFieldType::ftBoolean};
    case pgBytea:
        return {TFieldType::ftBlob};
    case pgInt2:
        return {TFieldType::ftSmallint};
    case pgInt4:
        return {TFieldType::ftInteger};
    case pgInt8:
    // An oid is an unsigned 32-bit number, so its upper half would not fit a signed 32-bit integer
    // field.
    case pgOid:
        return {TFieldType::ftLargeint};
    case pgFloat4:
    case pgFloat8:
        return {TFieldType::ftFloat};
    // A declared precision keeps its digits; a plain numeric is any number.
    case pgNumeric:
        // numeric(10, 2) becomes ftBCD with size 10 and precision 2. An unknown precision of -1 is
        // raised to 0.
        if (length > 0) return {TFieldType::ftBCD, length, std::max(0, precision)};
        return {TFieldType::ftFloat};
    case pgDate:
        return {TFieldType::ftDate};
    case pgTime:
    case pgTimetz:
        return {TFieldType::ftTime};
    case pgTimestamp:
    case pgTimestamptz:
        return {TFieldType::ftDateTime};
    case pgChar:
        return {TFieldType::ftString, 1};
    case pgName:
        // PostgreSQL names hold at most 63 bytes in a standard build.
        return {TFieldType::ftString, 63};
    case pgUuid:
        // The text form of a uuid is 32 hex digits and 4 hyphens.
        return {TFieldType::ftString, 36};
    case pgBpchar:
    case pgVarchar:
        return textColumn(length);
    case pgText:
        return {TFieldType::ftMemo};
    default:
        return {TFieldType::ftMemo};
    }
}

TColumnType genericColumn(const QSqlField& field)
{
    switch (field.metaType().id()) {
    case QMetaType::Bool:
        return {TFieldType::ftBoolean};
    case QMetaType::Short:
    case QMetaType::UShort:
        return {TFieldType::ftSmallint};
    case QMetaType::Int:
    case QMetaType::UInt:
        return {TFieldType::ftInteger};
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return {TFieldType::ftLargeint};
    case QMetaType::Float:
    case QMetaType::Double:
        return {TFieldType::ftFloat};
    case QMetaType::QDate:
        return {TFieldType::ftDate};
    case QMetaType::QTime:
        return {TFieldType::ftTime};
    case QMetaType::QDateTime:
        return {TFieldType::ftDateTime};
    case QMetaType::QByteArray:
        return {TFieldType::ftBlob};
    default:
        return textColumn(field.length());
    }
}

// A second column of the same name becomes NAME_1, NAME_2, ...
QString uniqueName(const TDataSet& dataSet, const QString& name)
{
    // Looks only at fields already in the data set, so callers must add each field before naming
    // the next. Three columns called ID become ID, ID_1 and ID_2; a candidate that is itself taken
    // is skipped.
    if (!dataSet.FindField(name)) return name;
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1_%2").arg(name).arg(n);
        if (!dataSet.FindField(candidate)) return candidate;
    }
}

TFieldType typeOfValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return TFieldType::ftString;
    case QMetaType::Bool:
        return TFieldType::ftBoolean;
    case QMetaType::Short:
    case QMetaType::Int:
        return TFieldType::ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    // An unsigned 32-bit value can exceed the signed 32-bit range, so it is typed as a large
    // integer.
    case QMetaType::UInt:
        return TFieldType::ftLargeint;
    case QMetaType::Float:
    case QMetaType::Double:
        return TFieldType::ftFloat;
    case QMetaType::QDate:
        return TFieldType::ftDate;
    case QMetaType::QTime:
        return TFieldType::ftTime;
    case QMetaType::QDateTime:
        return TFieldType::ftDateTime;
    case QMetaType::QByteArray:
        return TFieldType::ftBlob;
    default:
        // SetValue() takes this as "no type known" and keeps the type the parameter already had.
        return TFieldType::ftUnknown;
    }
}

// A parameter's value in the server's text form; no value is NULL.
std::optional<QByteArray> postgresText(const QVariant& value)
{
    // std::nullopt stands for NULL and is distinct from an empty text, which is sent as an empty
    // value.
    if (!value.isValid() || value.isNull()) return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QByteArray(value.toBool() ? "t" : "f");
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    case QMetaType::QDateTime: {
        // With its offset, so that a timestamptz gets the same instant; a timestamp ignores it.
        const QDateTime dt = value.toDateTime();
        // The sign is written apart from the digits, which use the absolute offset. An offset of
        // -1800 seconds gives "-00:30"; taking the sign from the hours would lose it, as they are
        // 0. For -12600 the result is "-03:30".
        const int offset = dt.offsetFromUtc();
        const QString zone = QStringLiteral("%1%2:%3")
                                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                 .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                                 .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
        return (dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + zone).toLatin1();
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Non-finite numbers are spelled out in the words PostgreSQL accepts for them.
        if (std::isnan(d)) return QByteArray("NaN");
        if (std::isinf(d)) return QByteArray(d < 0 ? "-Infinity" : "Infinity");
        // Seventeen significant digits are enough for a double to be read back as exactly the same
        // number.
        return QByteArray::number(d, 'g', 17);
    }
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QByteArray::number(value.toLongLong());
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QByteArray::number(value.toULongLong());
    case QMetaType::QByteArray:
        // This is PostgreSQL's hex input form for bytea: the bytes 01 FF become \x01ff.
        return "\\x" + value.toByteArray().toHex();
    default:
        return value.toString().toUtf8();
    }
}

} // namespace

void TParam::SetValue(const QVariant& value)
{
    // A typed null is stored as an invalid QVariant, but the type is still read from the original
    // argument. A null QDate variant therefore sets ftDate, while an invalid variant leaves the
    // old type in place.
    value_ = value.isValid() && !value.isNull() ? value : QVariant();
    const TFieldType type = typeOfValue(value);
    if (type != TFieldType::ftUnknown) type_ = type;
}

TQuery::TQuery() = default;

// The order matters. Close() and releaseQuery() still need the links to the database, and
// database_ must be cleared before unlinkFrom(), which does not detach from a database that is
// still referred to.
TQuery::~TQuery()
{
    Close();
    releaseQuery();
    TDatabase* database = database_;
    database_ = nullptr;
    unlinkFrom(database);
}

// One database can be both the assigned one and the one last run on, so it is detached only when
// neither pointer names it. Callers must clear or replace their pointer first, otherwise nothing
// happens.
void TQuery::unlinkFrom(TDatabase* database)
{
    if (database && database != database_ && database != preparedOn_) database->detach(this);
}

void TQuery::SetDatabaseName(const QString& name)
{
    if (name == databaseName_) return;
    if (Active()) throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    // The prepared statement may belong to the database of the old name. A database set with
    // SetDatabase() still takes precedence over the new name.
    releaseQuery();
    databaseName_ = name;
}

void TQuery::SetDatabase(TDatabase* database)
{
    if (database == database_) return;
    if (Active()) throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    releaseQuery();
    // database_ is replaced before the old database is unlinked, because unlinkFrom() compares
    // against it. Passing null leaves databaseName_ alone, so the query falls back to finding its
    // database by name.
    TDatabase* previous = database_;
    database_ = database;
    unlinkFrom(previous);
    if (!database) return;
    database->attach(this); // so that it can tell this query when it goes
    databaseName_ = database->DatabaseName();
}

TDatabase* TQuery::Database() const
{
    return database_ ? database_ : Session().FindDatabase(databaseName_);
}

// Brings params_ into step with the SQL text, which callers can edit freely through SQL().
// Afterwards params_[i] belongs to Names()[i]. A TParam whose name survives is the same object, so
// references to it stay valid; one whose name has gone is destroyed. Changing ":ID, :Name" to
// ":name, :X" keeps the value of Name, drops ID and adds X without a value.
const TSqlParams& TQuery::parsed() const
{
    const QString text = SQLText();
    if (text == parsed_.Text() && params_.size() == static_cast<size_t>(parsed_.Names().size()))
        return parsed_;
    TSqlParams fresh(text);
    std::vector<std::unique_ptr<TParam>> params;
    for (const QString& name : fresh.Names()) {
        auto same = std::find_if(params_.begin(), params_.end(), [&](const std::unique_ptr<TParam>& p) {
            // Entries already moved into the new list are null here, hence the test of p.
            return p && p->Name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (same != params_.end()) {
            params.push_back(std::move(*same));
            // The parameter takes over the spelling used in the new statement.
            params.back()->name_ = name;
        } else {
            params.push_back(std::make_unique<TParam>(name));
        }
    }
    params_ = std::move(params);
    parsed_ = std::move(fresh);
    return parsed_;
}

QString TQuery::StatementText() const
{
    return parsed().WithQuestionMarks();
}

int TQuery::ParamCount() const
{
    return static_cast<int>(parsed().Names().size());
}

TParam& TQuery::Params(int index)
{
    // ParamCount() parses the statement, so params_ is up to date before it is indexed.
    if (index < 0 || index >= ParamCount())
        throw EDatabaseError(QStringLiteral("%1: parameter index %2 out of bounds (%3 parameters)")
                                 .arg(Name().isEmpty() ? QStringLiteral("Query") : Name())
                                 .arg(index)
                                 .arg(ParamCount()));
    return *params_[static_cast<size_t>(index)];
}

TParam* TQuery::FindParam(const QString& name)
{
    // Called for its effect on params_; without it the search could run over the parameters of an
    // earlier statement.
    parsed();
    for (const auto& param : params_)
        if (param->Name().compare(name, Qt::CaseInsensitive) == 0) return param.get();
    return nullptr;
}

TParam& TQuery::ParamByName(const QString& name)
{
    if (TParam* param = FindParam(name)) return *param;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

// Returns a database that has been opened and takes SQL, or throws. One found by name is not
// stored in database_, so the name is resolved again at the next call.
TDatabase* TQuery::connectedDatabase()
{
    TDatabase* database = database_;
    if (!database) {
        if (databaseName_.isEmpty())
            throw EDatabaseError(
                QStringLiteral("%1: no database given").arg(Name().isEmpty() ? "Query" : Name()));
        database = Session().OpenDatabase(databaseName_);
    }
    database->Open();
    if (!database->IsSQLBased())
        throw EDatabaseError(QStringLiteral("Database '%1' holds local tables; SQL on them is not available")
                                 .arg(database->DatabaseName()));
    return database;
}

QSqlQuery& TQuery::preparedQuery()
{
    const TSqlParams& sql = parsed();
    TDatabase* database = connectedDatabase();
    // query_ has to be tested too: openPostgres() sets preparedOn_ without preparing anything.
    if (query_ && preparedOn_ == database && preparedText_ == sql.Text()) return *query_;
    releaseQuery();
    const bool numbered = database->UsesNumberedMarks();
    auto query = std::make_unique<QSqlQuery>(database->Connection());
    // valueAt() seeks to whichever row it is asked for, backwards as well.
    query->setForwardOnly(false);
    // A statement without parameters runs as it is: the server prepares only SELECT, INSERT,
    // UPDATE, DELETE and VALUES, and the program also runs DDL and SET.
    direct_ = sql.Names().isEmpty();
    if (!direct_ && !query->prepare(numbered ? sql.WithNumberedMarks() : sql.WithQuestionMarks()))
        throw MakeEngineError(query->lastError(), sql.Text());
    // The members are set only after prepare() has succeeded, so a failure leaves the query
    // unprepared.
    query_ = std::move(query);
    preparedOn_ = database;
    preparedText_ = sql.Text();
    preparedNumbered_ = numbered;
    database->attach(this);
    return *query_;
}

void TQuery::bindParams(QSqlQuery& query) const
{
    const TSqlParams& sql = parsed();
    // A numbered mark can be repeated, so each parameter is bound once; with question marks each
    // use needs its own value. For "a = :X or b = :X or c = :Y" the first way binds X, Y and the
    // second X, X, Y.
    if (preparedNumbered_) {
        for (size_t i = 0; i < params_.size(); ++i)
            query.bindValue(static_cast<int>(i), params_[i]->Value());
        return;
    }
    for (int use = 0; use < sql.OccurrenceCount(); ++use)
        query.bindValue(use, params_[static_cast<size_t>(sql.ParamOfOccurrence(use))]->Value());
}

void TQuery::execute(QSqlQuery& query)
{
    if (!direct_) bindParams(query);
    if (!(direct_ ? query.exec(preparedText_) : query.exec())) {
        // The error is built before finish(), which can reset the query's last error.
        const EDBEngineError error = MakeEngineError(query.lastError(), preparedText_);
        query.finish();
        throw error;
    }
    rowsAffected_ = query.numRowsAffected();
}

void TQuery::Prepare()
{
    // Connects if needed. A statement without parameters is not sent here, so a mistake in it
    // shows up only when it runs.
    preparedQuery();
}

void TQuery::UnPrepare()
{
    // The open result may be read through query_, so it is closed before that is destroyed.
    Close();
    releaseQuery();
}

void TQuery::releaseQuery()
{
    query_.reset();
    TDatabase* previous = preparedOn_;
    // Cleared before unlinkFrom(), which would otherwise see the database as still in use.
    preparedOn_ = nullptr;
    unlinkFrom(previous);
    preparedText_.clear();
    // The remembered position belonged to the destroyed query; keeping it would make valueAt()
    // skip a seek it needs.
    row_ = -1;
}

void TQuery::ExecSQL()
{
    if (Active()) throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    QSqlQuery& query = preparedQuery();
    execute(query);
    // Ends the execution but keeps the statement prepared, so running it again with other values
    // needs no new prepare.
    query.finish();
}

void TQuery::openData()
{
    TDatabase* database = connectedDatabase();
    if (PostgresConnection(database->Connection())) {
        openPostgres(database);
        return;
    }
    QSqlQuery& query = preparedQuery();
    execute(query);
    // Whether there are rows is known only after execution, so a statement such as an UPDATE has
    // already run when this throws.
    if (!query.isSelect()) {
        query.finish();
        throw EDatabaseError(QStringLiteral("Error creating cursor handle: the statement returns no rows"));
    }
    addResultFields(query);
    rowCount_ = std::max(0, query.size());
    row_ = -1;
}

void TQuery::openPostgres(TDatabase* database)
{
    const TSqlParams& sql = parsed();
    // Drops a statement prepared on another database and the link to it. One prepared on this
    // database is kept for ExecSQL().
    if (preparedOn_ != database) releaseQuery();
    preparedOn_ = database;
    database->attach(this);
    // Values follow the order of params_, which is that of the numbered marks: the first is $1,
    // and a repeated parameter appears once.
    std::vector<std::optional<QByteArray>> values;
    for (const auto& param : params_)
        values.push_back(postgresText(param->Value()));
    const QByteArray statement = sql.WithNumberedMarks().toUtf8();
    // If the cursor does not take the statement, the whole result is read below instead.
    if (FetchOnDemand && !database->InTransaction() && openPostgresCursor(database, statement, values))
        return;
    if (!pg_) pg_ = std::make_unique<TPgResult>();
    pg_->Run(PostgresConnection(database->Connection()), statement, values, sql.Text());
    rowsAffected_ = pg_->RowsAffected();
    if (!pg_->HasRows()) {
        pg_->Clear();
        throw EDatabaseError(QStringLiteral("Error creating cursor handle: the statement returns no rows"));
    }
    addPostgresFields(pg_->Columns());
    rowCount_ = pg_->RowCount();
    row_ = -1;
}

bool TQuery::openPostgresCursor(TDatabase* database, const QByteArray& statement,
                                const std::vector<std::optional<QByteArray>>& values)
{
    if (!cursor_) cursor_ = std::make_unique<TPgCursor>();
    if (!cursor_->Open(PostgresConnection(database->Connection()), &database->reading_, statement, values,
                       parsed().Text()))
        return false;
    // Counted when something asks for the count (RowsAffected, recordCount).
    rowsAffected_ = -1;
    addPostgresFields(cursor_->Columns());
    row_ = -1;
    return true;
}

void TQuery::addPostgresFields(const std::vector<TPgResult::TColumn>& columns)
{
    // Kinds are indexed by column, like the fields added below, so both must come from the same
    // column list.
    pgKinds_ = PgKindsOf(columns);
    for (const TPgResult::TColumn& column : columns) {
        const TDeclared declared = declaredSize(column);
        const TColumnType type = postgresColumn(column.typeOid, declared.length, declared.precision);
        AddField(uniqueName(*this, QString::fromUtf8(column.name)), type.type, type.size, type.precision);
    }
}

QVariant TQuery::postgresValue(int row, int column) const
{
    // cursor_ outlives its result and is reused, so its existence alone does not mean that it
    // holds the current rows.
    if (cursor_ && cursor_->IsOpen()) return cursor_->Value(row, column);
    return PgValue(*pg_, row, column, pgKinds_[static_cast<size_t>(column)]);
}

int TQuery::recordCount() const
{
    if (cursor_ && cursor_->IsOpen()) return cursor_->RowCount();
    return rowCount_;
}

bool TQuery::hasRow(int row) const
{
    // Asks the cursor about this one row instead of its total, so stepping forward does not call
    // for a count.
    if (cursor_ && cursor_->IsOpen()) return cursor_->HasRow(row);
    return row < rowCount_;
}

int TQuery::RowsAffected() const
{
    if (cursor_ && cursor_->IsOpen()) return cursor_->RowCount();
    return rowsAffected_;
}

bool TQuery::startReadingThrough() const
{
    return cursor_ && cursor_->IsOpen() && cursor_->StartReadingThrough();
}

void TQuery::endReadingThrough() const
{
    // Passed on even if the cursor has been closed since startReadingThrough(); without a cursor
    // there is nothing to end.
    if (cursor_) cursor_->EndReadingThrough();
}

// Gives the server's own text without making a QVariant. A false result means the caller has to
// use valueAt(), as it must for rows held by query_. The view does not own its characters, so it
// must not be kept after the result is closed.
bool TQuery::serverText(int row, int column, std::string_view& text, bool& null) const
{
    if (cursor_ && cursor_->IsOpen()) return cursor_->Text(row, column, text, null);
    if (pg_ && pg_->HasRows())
        return PgCellText(*pg_, row, column, pgKinds_[static_cast<size_t>(column)], text, null);
    return false;
}

void TQuery::addResultFields(const QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    // kinds_ gets exactly one entry per column in field order, because valueAt() indexes it by
    // column.
    kinds_.clear();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        const TColumnType column = preparedNumbered_
                                       ? postgresColumn(field.typeID(), field.length(), field.precision())
                                       : genericColumn(field);
        AddField(uniqueName(*this, field.name()), column.type, column.size, column.precision);
        if (preparedNumbered_ && field.typeID() == pgBpchar)
            kinds_.push_back(TValueKind::trimmed);
        else if (column.type == TFieldType::ftLargeint)
            kinds_.push_back(TValueKind::largeint);
        else
            kinds_.push_back(TValueKind::plain);
    }
}

void TQuery::closeData()
{
    if (query_) query_->finish();
    if (pg_) pg_->Clear();
    // The count has to be taken before the cursor closes. It is taken only if already made, so
    // that closing a long result does not cause one; otherwise RowsAffected() stays at -1.
    if (cursor_ && cursor_->IsOpen() && cursor_->Counted()) rowsAffected_ = cursor_->RowCount();
    if (cursor_) cursor_->Close();
    rowCount_ = 0;
    row_ = -1;
}

QVariant TQuery::valueAt(int row, int column) const
{
    if ((cursor_ && cursor_->IsOpen()) || (pg_ && pg_->HasRows())) return postgresValue(row, column);
    // row_ remembers where query_ stands, so reading several columns of one row seeks once.
    if (row != row_) {
        query_->seek(row);
        row_ = row;
    }
    const QVariant value = query_->value(column);
    // Drivers can return a null that carries a type; callers get a plain invalid QVariant instead.
    if (value.isNull()) return QVariant();
    switch (kinds_[static_cast<size_t>(column)]) {
    case TValueKind::trimmed:
        return ChopTrailingBlanks(value.toString());
    case TValueKind::largeint:
        return QVariant(value.toLongLong());
    case TValueKind::plain:
        break;
    }
    return value;
}

// Drops the result and the prepared statement while the connection still exists. When the database
// was found by name, releaseQuery() calls its detach() during this call, so a caller walking its
// attached queries must allow for the removal.
void TQuery::databaseClosing()
{
    Close();
    releaseQuery();
}

void TQuery::databaseGone(TDatabase* database)
{
    databaseClosing();
    // No detach() follows, so the database has to drop its own link. databaseName_ remains, and a
    // later open looks for a database of that name.
    if (database_ == database) database_ = nullptr;
}

} // namespace db
