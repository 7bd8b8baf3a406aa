/*
 * Gives the desk three database connections (songs, auth, transaksi) and runs work on them from a
 * single worker thread. Run prepares a statement, binds its values in order and executes it,
 * throwing through ThrowQueryError on failure. The desksql helpers build on Run to return rows,
 * one record, an affected-row count or the last insert id. DatabaseThread queues jobs under a
 * mutex, and its worker runs them one at a time, oldest first, against a DeskDatabases that lives
 * only on that thread.
 */
#include "desk/deskdatabases.h"

#include <QSqlError>
#include <QSqlQuery>
#include <chrono>

#include "app/dberror.h"
#include "app/queryerror.h"

namespace {

QString ConnectionString(const QString& host, const QString& database,
                         const DatabaseAccount& account) {
    // Option 3: an UPDATE reports the rows it matched, as for the console.
    return QStringLiteral("Server=%1;Database=%2;User=%3;Password=%4;Option=3;")
        .arg(host, database, account.user, account.password);
}

// Opens the connection if needed and reads forward-only. Values bind positionally, so their order
// must match the placeholders. A failed prepare skips binding and exec, and either failure throws
// with the query, the connection and the start time.
QSqlQuery Run(TAdoConnection& connection, const QString& sql, const QVariantList& values) {
    connection.EnsureOpen();
    QSqlQuery query(connection.Database());
    query.setForwardOnly(true);
    const auto started = std::chrono::steady_clock::now();
    bool ok = query.prepare(sql);
    if (ok) {
        for (const QVariant& value : values) {
            // A text left empty is stored as empty; NULL is never meant.
            const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
            query.addBindValue(nullText ? QVariant(QStringLiteral("")) : value);
        }
        ok = query.exec();
    }
    if (!ok) {
        ThrowQueryError(query, connection, started);
    }
    return query;
}

}  // namespace

DeskDatabases::DeskDatabases(const DeskSettings& settings, const DatabaseAccount& account) {
    songs.SetConnectionString(
        ConnectionString(settings.songsHost, settings.songsDatabase, account));
    // The auth database sits on the songs server under its own database name.
    auth.SetConnectionString(ConnectionString(settings.songsHost, settings.authDatabase, account));
    transaksi.SetConnectionString(
        ConnectionString(settings.transaksiHost, settings.transaksiDatabase, account));
    // The desk answers a waiting page: a server that failed is tried again by
    // the next request, not shunned for seconds.
    for (TAdoConnection* connection : {&songs, &auth, &transaksi}) {
        connection->SetRetryPause(std::chrono::milliseconds(0));
    }
}

namespace desksql {

QList<QSqlRecord> Select(TAdoConnection& connection, const QString& sql,
                         const QVariantList& values) {
    QSqlQuery query = Run(connection, sql, values);
    QList<QSqlRecord> rows;
    while (query.next()) {
        rows << query.record();
    }
    return rows;
}

QSqlRecord SelectOne(TAdoConnection& connection, const QString& sql, const QVariantList& values) {
    QSqlQuery query = Run(connection, sql, values);
    // When there is no row this returns an empty record, so LastInsertId then reads 0.
    return query.next() ? query.record() : QSqlRecord();
}

qint64 Exec(TAdoConnection& connection, const QString& sql, const QVariantList& values) {
    return Run(connection, sql, values).numRowsAffected();
}

// Must run on the connection that did the INSERT, since the id is kept per connection.
qint64 LastInsertId(TAdoConnection& connection) {
    return SelectOne(connection, QStringLiteral("SELECT LAST_INSERT_ID()")).value(0).toLongLong();
}

}  // namespace desksql

DatabaseThread::DatabaseThread(DeskSettings settings, DatabaseAccount account)
    : settings_(std::move(settings)), account_(std::move(account)), thread_([this] { Loop(); }) {}

// Sets the stop flag under the lock, then wakes the worker and waits for it to finish. Jobs still
// queued run first, because the loop only returns once the queue is empty.
DatabaseThread::~DatabaseThread() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DatabaseThread::Post(std::function<void(DeskDatabases&)> job) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void DatabaseThread::Loop() {
    // Built inside the worker, so each connection is opened and used on this thread only.
    DeskDatabases databases(settings_, account_);
    for (;;) {
        std::function<void(DeskDatabases&)> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The predicate also covers spurious wakeups, and a job posted before the notify is
            // never missed.
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The packaged task keeps the job's exception for its caller.
        job(databases);
    }
}
