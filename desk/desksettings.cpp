/*
 * Loads the desk's settings from an INI file and its database account from a file of User= and
 * Password= lines. Any value that cannot be used becomes a std::runtime_error whose message starts
 * with the file's name. DeskSettings::Load starts from the struct's defaults, so a key left out
 * keeps its default. Only the values whose shape matters are checked: the listen address, the late
 * threshold and the two database names.
 */
#include "desk/desksettings.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>

#include "app/inifile.h"

namespace {

// Formats every refusal as "file: what", so the reader of the error knows which file to open.
[[noreturn]] void Refuse(const QString& fileName, const QString& what) {
    throw std::runtime_error(QStringLiteral("%1: %2").arg(fileName, what).toStdString());
}

bool PlainName(const QString& name) {
    // Accepts 1 to 64 ASCII letters, digits or underscores, so "lagu" and "lagu_2" pass while
    // "lagu-2", "a.b" and the empty string are refused.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return plain.match(name).hasMatch();
}

}  // namespace

DeskSettings DeskSettings::Load(const QString& fileName) {
    // Refused up front, before the INI reader sees the file and before any key is read.
    if (!QFileInfo(fileName).isReadable()) {
        Refuse(fileName, QStringLiteral("the settings file cannot be read"));
    }
    const TIniFile ini(fileName);
    DeskSettings settings;
    const QString listen = ini.ReadString(QStringLiteral("Desk"), QStringLiteral("Listen"),
                                          QStringLiteral("127.0.0.1:8080"));
    const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    // Without a colon, or with one at position 0 (":8080", an empty host), the port stays 0 and
    // the check below refuses it. "host:" gives an empty port text that toInt rejects.
    const int port = colon > 0 ? listen.mid(colon + 1).toInt(&portOk) : 0;
    if (colon <= 0 || !portOk || port <= 0 || port > 65535) {
        Refuse(fileName,
               QStringLiteral("[Desk] Listen must be address:port, not \"%1\"").arg(listen));
    }
    settings.listenHost = listen.left(colon);
    settings.listenPort = port;
    settings.webRoot =
        ini.ReadString(QStringLiteral("Desk"), QStringLiteral("WebRoot"), settings.webRoot);
    settings.stateDir =
        ini.ReadString(QStringLiteral("Desk"), QStringLiteral("StateDir"), settings.stateDir);
    settings.accountFile =
        ini.ReadString(QStringLiteral("Desk"), QStringLiteral("AccountFile"), settings.accountFile);
    settings.orderLateMinutes =
        ini.ReadInteger(QStringLiteral("Desk"), QStringLiteral("OrderLateMinutes"), 15);
    // Zero or a negative number is refused; a key left out gives 15.
    if (settings.orderLateMinutes <= 0) {
        Refuse(fileName, QStringLiteral("[Desk] OrderLateMinutes must be a positive number"));
    }
    settings.songsHost = ini.ReadString(QStringLiteral("PlayerKaraoke"),
                                        QStringLiteral("ServerLaguHost"), settings.songsHost);
    settings.songsDatabase = ini.ReadString(QStringLiteral("PlayerKaraoke"),
                                            QStringLiteral("DatabaseLagu"), settings.songsDatabase);
    settings.transaksiHost = ini.ReadString(
        QStringLiteral("Transaksi"), QStringLiteral("ServerTransaksi"), settings.transaksiHost);
    settings.transaksiDatabase =
        ini.ReadString(QStringLiteral("Transaksi"), QStringLiteral("DatabaseTransaksi"),
                       settings.transaksiDatabase);
    // Both names are checked after both reads, so a bad value from the file is caught the same way
    // as any default would be.
    for (const QString& name : {settings.songsDatabase, settings.transaksiDatabase}) {
        if (!PlainName(name)) {
            Refuse(fileName, QStringLiteral("\"%1\" is not a plain database name").arg(name));
        }
    }
    return settings;
}

// Each line is trimmed before it is matched, so spaces around the secret are dropped. A later
// User= or Password= line replaces an earlier one. The value is everything after the first "=", so
// "Password=a=b" gives "a=b".
DatabaseAccount DatabaseAccount::Load(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Refuse(fileName, QStringLiteral("the database account file cannot be read (%1)")
                             .arg(file.errorString()));
    }
    DatabaseAccount account;
    bool user = false;
    bool password = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1String("User="))) {
            account.user = line.mid(5);
            user = true;
        } else if (line.startsWith(QLatin1String("Password="))) {
            account.password = line.mid(9);
            password = true;
        }
    }
    // An empty user is refused, but an empty password is accepted as long as its line is present.
    if (!user || account.user.isEmpty() || !password) {
        Refuse(fileName,
               QStringLiteral("the database account file needs a User= and a Password= line"));
    }
    return account;
}
