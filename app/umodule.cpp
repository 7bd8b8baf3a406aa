/*
 * Builds the console's settings and the connection strings for its song, authentication and
 * transaction databases. DataModuleCreate first takes the built-in account, lets a readable
 * account file replace it, then reads hosts, databases, CA files and player values from
 * setting.ini in the working directory. The constructor gives each connection a source that
 * rebuilds its string from these fields whenever it reconnects. The Connect methods open a
 * connection only when it is closed, and they swallow failures.
 */
#include "app/umodule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <tuple>

#include "app/buildconfig.h"
#include "app/inifile.h"

Tfmodule* fmodule = nullptr;

namespace {

// The driver part is followed directly by the host. Open reads only the server, database, user,
// password, option and sslca keys.
const QString kDriver = QStringLiteral("Driver={MySQL ODBC 5.1 Driver};Server=");

// The working directory with one trailing separator: every file the console
// reads or writes is relative to it.
QString ProgramFolder() {
    QString path = QDir::currentPath();
    // currentPath carries no trailing separator except at the root, so the check keeps the root
    // from becoming "//".
    if (!path.endsWith('/')) {
        path += '/';
    }
    return path;
}

// A name with a blank or a ";" reaches no server: most likely a comment
// written after the value, which the INI reader keeps as part of it. The
// console runs on with the value as written, but the venue's journal says why
// nothing connects.
void WarnOfSuspectName(const QString& section, const QString& key, const QString& value) {
    if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char(' ')) ||
        value.contains(QLatin1Char('\t'))) {
        qWarning(
            "lyrabox: setting.ini [%s] %s=\"%s\" holds a blank or a \";\": no host or "
            "database has such a name; write a comment on a line of its own",
            qPrintable(section), qPrintable(key), qPrintable(value));
    }
}

// The venue's CA file as the connection string carries it: relative to the
// program folder, in braces when it holds a ";" or a brace, nothing when unset.
QString SslCaPart(const QString& pullPath, const QString& sslCa) {
    if (sslCa.isEmpty()) {
        return {};
    }
    // A relative path is joined to the program folder, which already ends in "/". For example,
    // "ca.pem" under "/srv/kiosk/" becomes "/srv/kiosk/ca.pem".
    QString path = QDir::isAbsolutePath(sslCa) ? sslCa : pullPath + sslCa;
    if (path.contains(QLatin1Char(';')) || path.contains(QLatin1Char('{')) ||
        path.contains(QLatin1Char('}'))) {
        // Braces make "a}b;c" into "{a}}b;c}", which ParseConnectionString reads back as "a}b;c".
        path = QLatin1Char('{') + path.replace(QLatin1Char('}'), QStringLiteral("}}")) +
               QLatin1Char('}');
    }
    // The trailing ";" closes the part. An unset CA adds nothing, so Open sees no sslca key and
    // asks for no TLS.
    return QStringLiteral("SSLCA=") + path + QLatin1Char(';');
}

}  // namespace

Tfmodule::Tfmodule(QObject* parent) : Tfmodule(kAccountFile, parent) {}

Tfmodule::Tfmodule(QString accountFile, QObject* parent)
    : QObject(parent), accountFile_(std::move(accountFile)) {
    setObjectName(QStringLiteral("fmodule"));
    // Through these sources, each reconnect in EnsureOpen uses the current fields, so edited
    // settings are tried at once.
    AdoConn.SetConnectionStringSource([this] { return SongsConnectionString(); });
    AdoAuthen.SetConnectionStringSource([this] { return AuthenConnectionString(); });
    ADOTransaksi.SetConnectionStringSource([this] { return TransaksiConnectionString(); });
    // Runs after the sources are set, so they never see unread fields.
    DataModuleCreate();
}

void Tfmodule::DataModuleCreate() {
    PullPath = ProgramFolder();
    // This is the fallback account. ReadAccountFile replaces it only when both values are usable.
    UserDBLagu = UserTransaksi = QString::fromLatin1(buildconfig::kDatabaseUser);
    PassDBLagu = PassTransaksi = QString::fromLatin1(buildconfig::kDatabasePassword);
    ReadAccountFile();

    const TIniFile ini(PullPath + QStringLiteral("setting.ini"));
    const QString defaultHost = QString::fromLatin1(buildconfig::kDefaultHost);
    const QString player = QStringLiteral("PlayerKaraoke");
    ServerLaguHost = ini.ReadString(player, QStringLiteral("ServerLaguHost"), defaultHost);
    ServerLaguBackup = ini.ReadString(player, QStringLiteral("ServerLaguBackup"), defaultHost);
    DatabaseLagu = ini.ReadString(player, QStringLiteral("DatabaseLagu"), QString());
    iVolMas = ini.ReadInteger(player, QStringLiteral("VolMaster"), 0);
    iVolAwal = ini.ReadInteger(player, QStringLiteral("VolAwal"), 0);
    monitor = ini.ReadInteger(player, QStringLiteral("MonitorPerintah"), 0);
    intervalpromo = ini.ReadInteger(player, QStringLiteral("IntervalPromo"), 0);
    // CA paths are trimmed. Host and database names are not trimmed but are warned about below.
    SSLCALagu = ini.ReadString(player, QStringLiteral("SSLCA"), QString()).trimmed();
    RoomName = ini.ReadString(player, QStringLiteral("Room"), QString()).trimmed();
    ExitCode = ini.ReadString(player, QStringLiteral("ExitCode"), QString()).trimmed();
    LogDays = ini.ReadInteger(player, QStringLiteral("LogDays"), kDefaultLogDays);
    // Zero or a negative count falls back to the default: LogDays=0 becomes kDefaultLogDays.
    if (LogDays < 1) {
        qWarning("lyrabox: setting.ini [%s] LogDays=%d keeps no log; the run logs are kept %d days",
                 qPrintable(player), LogDays, kDefaultLogDays);
        LogDays = kDefaultLogDays;
    }
    const QString transaksi = QStringLiteral("Transaksi");
    ServerTransaksi = ini.ReadString(transaksi, QStringLiteral("ServerTransaksi"), defaultHost);
    DatabaseTransaksi = ini.ReadString(transaksi, QStringLiteral("DatabaseTransaksi"), QString());
    SSLCATransaksi = ini.ReadString(transaksi, QStringLiteral("SSLCA"), QString()).trimmed();

    // The values are checked as read, so a name stays in use even when it is warned about.
    for (const auto& [section, key, value] :
         {std::tuple{player, QStringLiteral("ServerLaguHost"), ServerLaguHost},
          std::tuple{player, QStringLiteral("ServerLaguBackup"), ServerLaguBackup},
          std::tuple{player, QStringLiteral("DatabaseLagu"), DatabaseLagu},
          std::tuple{transaksi, QStringLiteral("ServerTransaksi"), ServerTransaksi},
          std::tuple{transaksi, QStringLiteral("DatabaseTransaksi"), DatabaseTransaksi}}) {
        WarnOfSuspectName(section, key, value);
    }
}

void Tfmodule::ReadAccountFile() {
    const QFileInfo info(accountFile_);
    // A missing file is silent. A present but unreadable one is reported.
    if (!info.exists()) {
        return;
    }
    const QByteArray path = accountFile_.toLocal8Bit();
    QFile file(accountFile_);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning(
            "lyrabox: %s cannot be read by this account; the built-in database account is used",
            path.constData());
        return;
    }
    QString user;
    QString password;
    // At most a few lines: a file of another kind is not read whole.
    for (int line = 0; line < 16 && !file.atEnd(); ++line) {
        // Each line is read at most 1024 bytes long. A later User= or Password= line replaces an
        // earlier one.
        const QString text = QString::fromUtf8(file.readLine(1024)).trimmed();
        if (text.startsWith(QLatin1String("User="))) {
            user = text.mid(5);
        } else if (text.startsWith(QLatin1String("Password="))) {
            password = text.mid(9);
        }
    }
    // The connection string separates its values with ";".
    const auto usable = [](const QString& value) {
        return !value.isEmpty() && !value.contains(QLatin1Char(';'));
    };
    // "User=" with nothing after it gives an empty value and falls back to the built-in account.
    if (!usable(user) || !usable(password)) {
        qWarning(
            "lyrabox: %s holds no \"User=\" and \"Password=\" line without a \";\"; the built-in "
            "database account is used",
            path.constData());
        return;
    }
    // Readable by others only draws a warning; the account is still used.
    if (info.permissions() & QFileDevice::ReadOther) {
        qWarning(
            "lyrabox: %s is readable by every account of this tablet; make it 0640 root:lyrabox",
            path.constData());
    }
    UserDBLagu = UserTransaksi = user;
    PassDBLagu = PassTransaksi = password;
}

QString Tfmodule::SongsConnectionString() const {
    // Option=3 has bit 2 set, which Open turns into CLIENT_FOUND_ROWS.
    return kDriver + ServerLaguHost + ";Database=" + DatabaseLagu + ";User=" + UserDBLagu +
           ";Password=" + PassDBLagu + ";Option=3;" + SslCaPart(PullPath, SSLCALagu);
}

QString Tfmodule::AuthenConnectionString() const {
    // Uses the song host, account and CA, with a fixed database name.
    return kDriver + ServerLaguHost + ";Database=authentification" + ";User=" + UserDBLagu +
           ";Password=" + PassDBLagu + ";Option=3;" + SslCaPart(PullPath, SSLCALagu);
}

QString Tfmodule::TransaksiConnectionString() const {
    return kDriver + ServerTransaksi + ";Database=" + DatabaseTransaksi + ";User=" + UserTransaksi +
           ";Password=" + PassTransaksi + ";Option=3;" + SslCaPart(PullPath, SSLCATransaksi);
}

void Tfmodule::Connect(TAdoConnection& connection, const QString& connectionString) {
    // An open connection keeps its string. New settings reach it only through its source when it
    // reconnects.
    if (connection.Connected()) {
        return;
    }
    try {
        connection.LoginPrompt = false;
        connection.Close();
        connection.SetConnectionString(connectionString);
        // A failure here stays recorded in the connection, so an Open within kSameAction of it
        // returns the same error instead of waiting again.
        connection.Open();
    } catch (const std::exception&) {
        // Deliberately silent: the statement the caller runs next fails on the
        // closed connection and is handled where it is run.
    }
}

void Tfmodule::Connected() {
    Connect(AdoConn, SongsConnectionString());
}

void Tfmodule::ConnectedAuthen() {
    Connect(AdoAuthen, AuthenConnectionString());
}

void Tfmodule::ConnectedTransaksi() {
    Connect(ADOTransaksi, TransaksiConnectionString());
}
