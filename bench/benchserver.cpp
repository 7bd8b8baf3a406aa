/*
 * Runs a private database server for a benchmark through the build's shell scripts. Start picks
 * the first bindable loopback port, writes a setting.ini aimed at it and runs the start script;
 * the destructor stops the server only if Start got as far as writing that file. Every script call
 * goes through Run, which waits with a timeout and turns any failure into std::runtime_error, so
 * starting, loading the catalogue and counting songs share one error path. OpenAdmin connects as
 * root through the server's socket instead of its port, and two free helpers run a checked
 * statement and read NAME=VALUE account files.
 */
#include "bench/benchserver.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <iostream>
#include <stdexcept>

namespace {

// The ten ports are tried in this order; Start throws when none of them is free.
constexpr int kFirstPort = 33330;
constexpr int kLastPort = 33339;

// Whether nothing listens on 127.0.0.1:port and it may be bound.
bool PortIsFree(int port) {
    // A throwaway socket: a successful bind on loopback means free, and a socket that cannot even
    // be created counts as not free, so that port is skipped.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

// Scripts are found in the source tree fixed at build time, not beside the running binary.
QString ScriptPath(const QString& name) {
    return QStringLiteral(LYRABOX_SOURCE_DIR "/scripts/") + name;
}

}  // namespace

TBenchServer::TBenchServer(const QString& folder, const QString& accountFile)
    : folder_(folder), accountFile_(accountFile) {}

// Only a server this object started is stopped, and any throw from Run is caught because the
// destructor must not let an exception escape.
TBenchServer::~TBenchServer() {
    if (started_) {
        try {
            Run(QStringLiteral("mariadb-server.sh"), {QStringLiteral("stop"), folder_}, 120);
        } catch (const std::exception&) {
            // The run is over; a server left behind is stopped by the next start's
            // owner or by hand, and the benchmark's figures stand.
        }
    }
}

void TBenchServer::Start(bool fresh) {
    // The loop stops at the first free port because port_ is no longer 0; a second Start keeps the
    // port chosen the first time.
    for (int port = kFirstPort; port <= kLastPort && port_ == 0; ++port) {
        if (PortIsFree(port)) {
            port_ = port;
        }
    }
    if (port_ == 0) {
        throw std::runtime_error("no free port in 33330-33339 for the benchmark's server");
    }
    // The result of mkpath is not checked, so a folder that cannot be made shows up as the open
    // failing below.
    QDir().mkpath(folder_);
    QFile ini(folder_ + QStringLiteral("/setting.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write " + ini.fileName().toStdString());
    }
    const QByteArray host = "127.0.0.1:" + QByteArray::number(port_);
    ini.write("; The benchmark's own server on loopback.\n[PlayerKaraoke]\nServerLaguHost=" + host +
              "\nServerLaguBackup=" + host + "\nDatabaseLagu=" + SongsDatabase().toLatin1() +
              "\n\n[Transaksi]\nServerTransaksi=" + host + "\nDatabaseTransaksi=bench_transaksi\n");
    ini.close();
    // Set before the start script runs, so a start that throws part-way is still followed by a
    // stop in the destructor.
    started_ = true;
    QStringList arguments{QStringLiteral("start"), folder_, ini.fileName(),
                          QStringLiteral("--account"), accountFile_};
    if (fresh) {
        arguments << QStringLiteral("--fresh");
    }
    // Five minutes for the start, against two for a stop or a client query and thirty for loading
    // a catalogue.
    Run(QStringLiteral("mariadb-server.sh"), arguments, 300);
}

QString TBenchServer::StartWithCatalogue(int songs, bool keepCatalogue) {
    std::cout << "starting the benchmark's MariaDB in " << folder_.toStdString() << std::endl;
    Start(!keepCatalogue);
    QString report;
    // Songs() is asked only when keeping is requested; a kept catalogue of another size is
    // replaced, and Start was called without --fresh in that case.
    if (keepCatalogue && Songs() == songs) {
        report = QStringLiteral("%1 songs kept from the last run").arg(songs);
    } else {
        std::cout << "loading " << songs << " songs" << std::endl;
        report = LoadCatalogue(songs);
    }
    std::cout << report.toStdString() << std::endl;
    return report;
}

// The script's whole standard output, trimmed, is taken as the report line.
QString TBenchServer::LoadCatalogue(int songs) {
    return Run(QStringLiteral("catalogue.sh"), {folder_, SongsDatabase(), QString::number(songs)},
               1800)
        .trimmed();
}

int TBenchServer::Songs() const {
    const QString count =
        Run(QStringLiteral("mariadb-server.sh"),
            {QStringLiteral("client"), folder_, SongsDatabase(), QStringLiteral("-N"),
             QStringLiteral("-e"), QStringLiteral("SELECT COUNT(*) FROM lagu")},
            120);
    // With -N the output is just the number; anything that is not a number gives 0, which never
    // equals a positive request and so forces a reload.
    return count.trimmed().toInt();
}

QString TBenchServer::Run(const QString& script, const QStringList& arguments,
                          int timeoutSeconds) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // 500,000 songs with their indexes and word tables take about 500 MB.
    environment.insert(QStringLiteral("LYRABOX_DB_BUFFER_POOL"), QStringLiteral("1G"));
    process.setProcessEnvironment(environment);
    // The scripts' standard error passes straight through to this process's; only standard output
    // is collected for the return value.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(ScriptPath(script), arguments);
    // A timeout, a crash or a non-zero exit all throw with the script and its arguments in the
    // message; kill matters in the timeout case, where the script may still be running.
    if (!process.waitForFinished(timeoutSeconds * 1000) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        throw std::runtime_error((script + ' ' + arguments.join(' ') + " failed").toStdString());
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QSqlDatabase TBenchServer::OpenAdmin(const QString& connectionName, const QString& database) const {
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName);
    admin.setUserName(QStringLiteral("root"));
    // With an empty database none is selected, so every statement on this connection must name its
    // database, as PrepareVenue's do.
    if (!database.isEmpty()) {
        admin.setDatabaseName(database);
    }
    // Root is reached through the socket file in the server's folder, with no password set here.
    admin.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + SocketPath());
    if (!admin.open()) {
        throw std::runtime_error("administrator's connection: " +
                                 admin.lastError().text().toStdString());
    }
    return admin;
}

QSqlQuery RunStatement(QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    if (!query.exec(statement)) {
        throw std::runtime_error(statement.toStdString() + ": " +
                                 query.lastError().text().toStdString());
    }
    return query;
}

QMap<QString, QString> ReadEnvFile(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + file.toStdString());
    }
    QMap<QString, QString> values;
    // Lines without '=' or starting with it are skipped; the value is everything after the first
    // '=', and every single quote in it is removed, so USER='bench' gives USER mapped to bench.
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0) {
            values.insert(QString::fromUtf8(line.left(equals)),
                          QString::fromUtf8(line.mid(equals + 1)).remove(QLatin1Char('\'')));
        }
    }
    return values;
}
