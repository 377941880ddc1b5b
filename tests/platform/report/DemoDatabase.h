#pragma once
// The demo suite database of the private PostgreSQL server, reached as the cluster's admin (PGHOST,
// PGPORT, PGDATABASE, PGUSER, PGPASSFILE from scripts/pg env). A test that needs it fails when
// PGHOST is not set.

#include "platform/db/Database.h"
#include "platform/db/DbFixture.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

#include <memory>

class DemoDatabaseTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        RequireServer();
        if (HasFatalFailure()) return;
        config_.Write("aliases.ini", "[demo]\n" + ServerAliasLines("nuvrel"));
        AsAdministrator(database_, QStringLiteral("ReportDemo"), QStringLiteral("demo"));
    }

    // A query on the demo database, not yet open.
    std::unique_ptr<db::TQuery> Query(const QString& sql, const QString& name = QStringLiteral("Query1"))
    {
        auto query = std::make_unique<db::TQuery>();
        query->SetName(name);
        query->SetDatabase(&database_);
        query->SQL() << sql;
        return query;
    }

    QVariant Scalar(const QString& sql)
    {
        auto query = Query(sql);
        query->Open();
        return query->Fields(0)->Value();
    }

private:
    TempConfig config_;
    db::TDatabase database_;
};
