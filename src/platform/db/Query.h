#pragma once
// An SQL query on a database (the BDE TQuery). The statement is a list of lines, joined with "\n"
// (no line end after the last). Named parameters ":NAME" (see SqlParams.h) are found in it, by
// name without regard to case and by position in order of first use; a parameter keeps its value
// across Close/Open and across a change of the statement that keeps its name. Every value is
// bound, never written into the statement. A change of SQL takes effect at the next Open or
// ExecSQL; an open result stays as it is until then.
//
// The result is read once, whole, and kept as text (on PostgreSQL in the layer's own compact rows,
// elsewhere by the driver); values are converted as they are asked for. On PostgreSQL a statement
// that is opened is exactly one statement. Fixed-width character columns come back without their
// trailing blanks.

#include "platform/db/DataSet.h"
#include "platform/db/PgValues.h"
#include "platform/db/SqlParams.h"

#include <QSqlQuery>

#include <memory>
#include <optional>
#include <vector>

namespace db
{

class TDatabase;
class TPgCursor;

class TParam
{
public:
    explicit TParam(QString name) : name_(std::move(name)) {}

    const QString& Name() const { return name_; }
    // ftUnknown until a value is set.
    TFieldType DataType() const { return type_; }
    void SetDataType(TFieldType type) { type_ = type; }
    const QVariant& Value() const { return value_; }
    bool IsNull() const { return value_.isNull(); }

    void SetValue(const QVariant& value); // the type follows the value
    void SetAsString(const QString& value) { set(value, TFieldType::ftString); }
    void SetAsInteger(qint64 value) { set(QVariant(static_cast<qlonglong>(value)), TFieldType::ftInteger); }
    void SetAsFloat(double value) { set(value, TFieldType::ftFloat); }
    void SetAsBoolean(bool value) { set(value, TFieldType::ftBoolean); }
    void SetAsDate(const QDate& value) { set(value, TFieldType::ftDate); }
    void SetAsDateTime(const QDateTime& value) { set(value, TFieldType::ftDateTime); }
    void Clear() { value_ = QVariant(); } // binds null; keeps the type

    QString AsString() const { return value_.toString(); }
    qint64 AsInteger() const { return value_.toLongLong(); }
    double AsFloat() const { return value_.toDouble(); }
    QDateTime AsDateTime() const { return value_.toDateTime(); }

private:
    friend class TQuery;
    void set(const QVariant& value, TFieldType type)
    {
        value_ = value;
        type_ = type;
    }

    QString name_;
    TFieldType type_ = TFieldType::ftUnknown;
    QVariant value_;
};

class TQuery : public TDataSet
{
public:
    TQuery();
    ~TQuery() override;

    // The database: the one given, else the session's database of DatabaseName (or a database
    // the session makes on the alias of that name). It connects on first use.
    const QString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& name);
    void SetDatabase(TDatabase* database);
    TDatabase* Database() const;

    QStringList& SQL() { return sql_; }
    const QStringList& SQL() const { return sql_; }
    void SetSQL(const QStringList& lines) { sql_ = lines; }
    QString SQLText() const { return sql_.join(QLatin1Char('\n')); }
    // The statement as the layer holds it: named parameters shown as "?".
    QString StatementText() const;

    int ParamCount() const;
    TParam& Params(int index); // EDatabaseError out of range
    TParam* FindParam(const QString& name);
    TParam& ParamByName(const QString& name); // EDatabaseError "Parameter 'X' not found"

    void Prepare();
    void UnPrepare();
    bool Prepared() const { return query_ != nullptr; }
    // Runs a statement that returns no rows (the query must be closed).
    void ExecSQL();
    int RowsAffected() const;

    // On PostgreSQL, outside a transaction: the rows stay on the server and come a block at a time
    // as they are read, so a long result costs little memory. Inside a transaction every row is
    // read at once, since the rollback would take the server's rows with it.
    bool FetchOnDemand = false;

protected:
    void openData() override;
    void closeData() override;
    int recordCount() const override;
    bool hasRow(int row) const override;
    QVariant valueAt(int row, int column) const override;
    bool serverText(int row, int column, std::string_view& text, bool& null) const override;
    bool startReadingThrough() const override;
    void endReadingThrough() const override;

private:
    friend class TDatabase;
    // How a column's values are adjusted on the way out.
    enum class TValueKind { plain, trimmed, largeint };

    const TSqlParams& parsed() const;
    TDatabase* connectedDatabase();
    QSqlQuery& preparedQuery();
    void bindParams(QSqlQuery& query) const;
    void execute(QSqlQuery& query);
    void addResultFields(const QSqlQuery& query);
    void openPostgres(TDatabase* database);
    void addPostgresFields(const std::vector<TPgResult::TColumn>& columns);
    bool openPostgresCursor(TDatabase* database, const QByteArray& statement,
                            const std::vector<std::optional<QByteArray>>& values);
    QVariant postgresValue(int row, int column) const;
    void releaseQuery();
    void unlinkFrom(TDatabase* database);
    void databaseClosing();
    void databaseGone(TDatabase* database);

    QString databaseName_;
    TDatabase* database_ = nullptr;
    QStringList sql_;
    mutable TSqlParams parsed_;
    mutable std::vector<std::unique_ptr<TParam>> params_;
    std::unique_ptr<QSqlQuery> query_;
    TDatabase* preparedOn_ = nullptr;
    QString preparedText_;
    bool preparedNumbered_ = false;
    bool direct_ = false;
    std::vector<TValueKind> kinds_;
    std::unique_ptr<TPgResult> pg_;
    std::unique_ptr<TPgCursor> cursor_;
    std::vector<TPgKind> pgKinds_;
    int rowCount_ = 0;
    mutable int row_ = -1;
    int rowsAffected_ = -1;
};

} // namespace db
