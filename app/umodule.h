#pragma once

#include <QObject>
#include <QString>

#include "app/adoconnection.h"

// The settings holder: what "setting.ini" says, the built-in database account,
// and the three database connections with their connect routines. It lives for
// the whole run and opens nothing until a routine asks.
class Tfmodule : public QObject {
    Q_OBJECT

public:
    // The venue's own account for the console: two lines, "User=NAME" and
    // "Password=SECRET", in a root-owned file that only the kiosk's account
    // may read. When it is there it wins over the built-in account.
    static inline const QString kAccountFile = QStringLiteral("/etc/lyrabox/account");

    explicit Tfmodule(QObject* parent = nullptr);
    // The same with the account taken from another file (tests).
    explicit Tfmodule(QString accountFile, QObject* parent = nullptr);

    // Reads the settings; run once, by the constructor.
    void DataModuleCreate();

    // Each makes sure its connection is open. A failure is swallowed: the
    // connection stays closed and the caller's next statement fails instead.
    void Connected();
    void ConnectedAuthen();
    void ConnectedTransaksi();

    // The connection strings, built afresh from the fields.
    QString SongsConnectionString() const;
    QString AuthenConnectionString() const;
    QString TransaksiConnectionString() const;

    TAdoConnection AdoConn{QStringLiteral("AdoConn")};
    TAdoConnection AdoAuthen{QStringLiteral("AdoAuthen")};
    TAdoConnection ADOTransaksi{QStringLiteral("ADOTransaksi")};

    QString PullPath;
    QString ServerLaguHost;
    QString ServerLaguBackup;
    QString DatabaseLagu;
    QString ServerTransaksi;
    QString DatabaseTransaksi;
    QString UserDBLagu;
    QString PassDBLagu;
    QString UserTransaksi;
    QString PassTransaksi;
    qint32 iVolMas = 0;
    qint32 iVolAwal = 0;
    qint32 intervalpromo = 0;
    qint32 monitor = 0;
    // The venue's CA file ("SSLCA" of each section, relative to PullPath unless
    // absolute): when set, that server's connections are encrypted and its
    // certificate must be signed by this CA, or they are refused. Empty: plain
    // connections as before.
    QString SSLCALagu;
    QString SSLCATransaksi;
    // "Room" of [PlayerKaraoke]: the name of the one room this tablet serves,
    // as its booking record names it. A check-in code of another room is then
    // refused. Empty: every room's code checks in.
    QString RoomName;
    // "ExitCode" of [PlayerKaraoke]: the text that closes the console when
    // typed on the standby screen. Empty: the keypad never closes it.
    QString ExitCode;
    // "LogDays" of [PlayerKaraoke]: how many days the run logs in "log" are
    // kept; older ones are removed when the console starts.
    static constexpr qint32 kDefaultLogDays = 30;
    qint32 LogDays = kDefaultLogDays;

private:
    static void Connect(TAdoConnection& connection, const QString& connectionString);
    // Puts the account of accountFile_ into the four account fields when the
    // file holds one; says in the journal why it does not.
    void ReadAccountFile();

    QString accountFile_;
};

extern Tfmodule* fmodule;
