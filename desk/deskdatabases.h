#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "app/adoconnection.h"
#include "desk/desksettings.h"

// The desk's three connections (songs, authentication, transaction), made and
// used on the database thread only.
struct DeskDatabases {
    DeskDatabases(const DeskSettings& settings, const DatabaseAccount& account);

    TAdoConnection songs{QStringLiteral("DeskSongs")};
    TAdoConnection auth{QStringLiteral("DeskAuthen")};
    TAdoConnection transaksi{QStringLiteral("DeskTransaksi")};
};

// Statements with bound values: the desk never writes a value into SQL text.
// Failures throw EDatabaseError with the server's message; a connection the
// server dropped is reopened by the next statement.
namespace desksql {

QList<QSqlRecord> Select(TAdoConnection& connection, const QString& sql,
                         const QVariantList& values = {});
// The first row, or an empty record when there is none.
QSqlRecord SelectOne(TAdoConnection& connection, const QString& sql,
                     const QVariantList& values = {});
// Returns the rows the statement matched.
qint64 Exec(TAdoConnection& connection, const QString& sql, const QVariantList& values = {});
// The AUTO_INCREMENT value the last INSERT on this connection made.
qint64 LastInsertId(TAdoConnection& connection);

// MariaDB's code for a duplicate key.
constexpr int kDuplicateKey = 1062;

}  // namespace desksql

// One thread that owns the connections and runs every statement: Qt's
// connections belong to the thread that made them, so the HTTP threads hand
// their work over here and wait for the result.
class DatabaseThread {
public:
    DatabaseThread(DeskSettings settings, DatabaseAccount account);
    ~DatabaseThread();
    DatabaseThread(const DatabaseThread&) = delete;
    DatabaseThread& operator=(const DatabaseThread&) = delete;

    // Runs work on the database thread and returns its result; an exception
    // it throws is rethrown here.
    template <typename Work>
    auto Run(Work&& work) -> std::invoke_result_t<Work&, DeskDatabases&> {
        using Result = std::invoke_result_t<Work&, DeskDatabases&>;
        std::packaged_task<Result(DeskDatabases&)> task(std::forward<Work>(work));
        std::future<Result> result = task.get_future();
        auto shared = std::make_shared<decltype(task)>(std::move(task));
        Post([shared](DeskDatabases& databases) { (*shared)(databases); });
        return result.get();
    }

private:
    void Post(std::function<void(DeskDatabases&)> job);
    void Loop();

    DeskSettings settings_;
    DatabaseAccount account_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(DeskDatabases&)>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};
