#pragma once
// The one mapping from a failed statement or connection to EDBEngineError. The message keeps the
// server's primary text and, for the integrity errors, leads with the engine's English forms that
// the application's exception handler reads:
//   23505 "Violation of PRIMARY KEY or UNIQUE constraint 'NAME'. ..."
//   23503 "DELETE statement conflicted with TABLE REFERENCES constraint 'NAME'. ..." (a row in use;
//         UPDATE for an update) and "INSERT statement conflicted: Unable to bind foreign key
//         constraint 'NAME'. ..." (a missing parent)
//   23502 "Field value required. ..."
//   23514 "Value violates check constraint 'NAME'. ..."

#include "platform/db/Errors.h"

class QSqlError;

namespace db
{

// A server error as libpq writes it (verbose or not): "ERROR:  23505: text", then labelled lines.
struct TServerError {
    QString severity;
    QString sqlState;
    QString primary;
    QString detail;
    QString hint;
    QString table;
    QString column;
    QString constraint;
};
TServerError ParseServerError(const QString& text);

// sqlState may be empty (then the text's own code is used); statement is the SQL that failed.
EDBEngineError MakeEngineError(const QString& sqlState, const QString& serverText, const QString& statement);
EDBEngineError MakeEngineError(const QSqlError& error, const QString& statement);

// A refused or failed connection of database `databaseName`. The text never holds the password.
EDBEngineError MakeConnectError(const QSqlError& error, const QString& databaseName);

} // namespace db
