#pragma once
// The real program started as a child process, and what the database server sees of it.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>

#include <functional>

// Runs one query as the cluster's administrator and returns its rows, each its columns joined by '|'.
inline QStringList ConsultaAdmin(const QString& sql,
                                 const QString& database = qEnvironmentVariable("PGDATABASE"))
{
    QStringList rows;
    const QString name = QStringLiteral("admin-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(qEnvironmentVariable("PGHOST"));
        db.setPort(qEnvironmentVariable("PGPORT").toInt());
        db.setDatabaseName(database);
        db.setUserName(qEnvironmentVariable("PGUSER"));
        if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error(sql.toStdString() + ": " + q.lastError().text().toStdString());
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            rows << cells.join(QLatin1Char('|'));
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Waits until the condition holds or the child ends; the deadline only keeps a broken run from
// hanging the suite.
inline bool EsperarHasta(QProcess& child, const std::function<bool()>& condicion)
{
    QDeadlineTimer limite(120000);
    while (!limite.hasExpired()) {
        if (condicion()) return true;
        if (child.state() == QProcess::NotRunning) return condicion();
        child.waitForFinished(100);
    }
    return false;
}

// The program's own command line as the process list shows it (NUL-separated in /proc).
inline QByteArray LineaDeComandos(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The program under the offscreen platform, its connections named so that the server tells them apart.
class Programa
{
public:
    Programa(const QString& executable, const QStringList& arguments,
             QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
        : nombre_(QStringLiteral("nvprueba_") + QUuid::createUuid().toString(QUuid::Id128).left(12))
    {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PGAPPNAME"), nombre_);
        child_.setProcessEnvironment(env);
        child_.start(executable, arguments);
        child_.waitForStarted();
    }
    ~Programa()
    {
        if (child_.state() == QProcess::NotRunning) return;
        child_.terminate();
        if (!child_.waitForFinished(30000)) {
            child_.kill();
            child_.waitForFinished();
        }
    }

    QProcess& child() { return child_; }

    // The roles of the child's open connections (the sign-in's internal account, the user's own).
    QStringList roles(const QString& database = qEnvironmentVariable("PGDATABASE")) const
    {
        return ConsultaAdmin(
            QStringLiteral("select usename from pg_stat_activity where application_name = '%1' order by 1")
                .arg(nombre_),
            database);
    }

    // The main window is up once the user's connection is open and the sign-in's is gone, for the
    // sign-in dialog (with its connection) is freed on the main window's first paint.
    bool ventanaPrincipalAbierta(const QString& usuario, const QString& interna,
                                 const QString& database = qEnvironmentVariable("PGDATABASE"))
    {
        return EsperarHasta(child_,
                            [&] {
                                const QStringList r = roles(database);
                                return r.contains(usuario) && !r.contains(interna);
                            }) &&
               child_.state() == QProcess::Running;
    }

private:
    QString nombre_;
    QProcess child_;
};
