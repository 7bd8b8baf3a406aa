#pragma once

#include <QString>

// The desk's settings file (default /etc/lyrabox/desk.ini):
//   [Desk] Listen, WebRoot, StateDir, AccountFile, OrderLateMinutes
//   [PlayerKaraoke] ServerLaguHost, DatabaseLagu
//   [Transaksi] ServerTransaksi, DatabaseTransaksi
// Hosts are host[:port] as in the console's setting.ini.
struct DeskSettings {
    QString listenHost = QStringLiteral("127.0.0.1");
    int listenPort = 8080;
    QString webRoot = QStringLiteral("/usr/share/lyrabox-desk/web");
    QString stateDir = QStringLiteral("/var/lib/lyrabox-desk");
    QString accountFile = QStringLiteral("/etc/lyrabox/desk-account");
    QString songsHost = QStringLiteral("127.0.0.1:3306");
    QString songsDatabase = QStringLiteral("lagu");
    QString authDatabase = QStringLiteral("authentification");
    QString transaksiHost = QStringLiteral("127.0.0.1:3306");
    QString transaksiDatabase = QStringLiteral("transaksi");
    // An order waiting longer than this shows red on the pages.
    int orderLateMinutes = 15;

    // Throws std::runtime_error naming the file and the bad value: a missing
    // file, a Listen without host:port, a database name that is not plain.
    static DeskSettings Load(const QString& fileName);
};

// The desk's database account: a file of two lines, User=NAME and Password=SECRET.
struct DatabaseAccount {
    QString user;
    QString password;

    // Throws std::runtime_error when the file cannot be read or lacks a line.
    static DatabaseAccount Load(const QString& fileName);
};
