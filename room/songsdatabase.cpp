/*
 * Finds the songs database through an INI settings file read with QSettings, matching section and
 * key names without regard to case. ReadSongsDatabase needs both a host and a database name,
 * splits an optional port off the host and may refuse loopback-less hosts; every refusal throws
 * std::runtime_error through Refuse. ReadSettingValue is the same case-blind lookup without
 * checks.
 */
#include "room/songsdatabase.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <stdexcept>

namespace {

constexpr int kDefaultPort = 3306;

[[noreturn]] void Refuse(const QString& why) {
    throw std::runtime_error(why.toStdString());
}

// The first name in names equal to wanted without regard to case; empty if none.
QString MatchingName(const QStringList& names, const QString& wanted) {
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            return name;
        }
    }
    return {};
}

QString ReadValue(QSettings& ini, const QString& section, const QString& key) {
    // A missing section returns before beginGroup, so there is no group left to close.
    const QString group = MatchingName(ini.childGroups(), section);
    if (group.isEmpty()) {
        return {};
    }
    ini.beginGroup(group);
    const QString name = MatchingName(ini.childKeys(), key);
    // QSettings splits a value at its commas ("alsa/hdmi:CARD=PCH,DEV=0");
    // the console's files mean the text as written.
    const QVariant raw = name.isEmpty() ? QVariant() : ini.value(name);
    const QString value =
        (raw.typeId() == QMetaType::QStringList ? raw.toStringList().join(QLatin1Char(','))
                                                : raw.toString())
            .trimmed();
    // Leaving the group returns ini to the top level, so the next ReadValue on the same object
    // finds its sections.
    ini.endGroup();
    return value;
}

bool IsLoopbackHost(const QString& host) {
    static const QRegularExpression loopbackV4(
        QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    // Only the name localhost in any case or a dotted 127.x.x.x address counts; a name that merely
    // resolves to this machine does not.
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           loopbackV4.match(host).hasMatch();
}

}  // namespace

QString TSongsDatabase::Describe() const {
    return QStringLiteral("%1 on %2:%3").arg(database, host).arg(port);
}

TSongsDatabase ReadSongsDatabase(const QString& settingsPath) {
    // Checked first because QSettings reads a missing or unreadable file as empty rather than
    // failing.
    if (!QFileInfo(settingsPath).isReadable()) {
        Refuse(QStringLiteral("cannot read the settings file %1").arg(settingsPath));
    }
    QSettings ini(settingsPath, QSettings::IniFormat);
    const QString section = QStringLiteral("PlayerKaraoke");
    QString server = ReadValue(ini, section, QStringLiteral("ServerLaguHost"));
    TSongsDatabase where;
    where.database = ReadValue(ini, section, QStringLiteral("DatabaseLagu"));
    if (server.isEmpty() || where.database.isEmpty()) {
        Refuse(QStringLiteral("%1 names no ServerLaguHost or DatabaseLagu in [PlayerKaraoke]")
                   .arg(settingsPath));
    }
    where.host = server;
    where.port = kDefaultPort;
    // The last colon splits: "dbhost:3307" gives host "dbhost" and port 3307. A colon at index 0
    // is not taken as a port, so ":3307" stays the host with the default port.
    const qsizetype colon = server.lastIndexOf(':');
    if (colon > 0) {
        bool ok = false;
        const int port = server.mid(colon + 1).toInt(&ok);
        // Text that is not a number, such as "dbhost:abc", or a port outside 1 to 65535 is
        // refused.
        if (!ok || port <= 0 || port > 65535) {
            Refuse(QStringLiteral("ServerLaguHost %1 has no valid port").arg(server));
        }
        where.host = server.left(colon);
        where.port = port;
    }
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so only the
    // value 1 turns the check on; it tests the host after the port was split off.
    if (qEnvironmentVariableIntValue("LYRABOX_LOOPBACK_ONLY") == 1 && !IsLoopbackHost(where.host)) {
        Refuse(QStringLiteral("loopback-only mode: the songs database host %1 is not on this "
                              "machine")
                   .arg(where.host));
    }
    return where;
}

QString ReadSettingValue(const QString& settingsPath, const QString& section, const QString& key) {
    // No readability check here: a missing file answers empty.
    QSettings ini(settingsPath, QSettings::IniFormat);
    return ReadValue(ini, section, key);
}
