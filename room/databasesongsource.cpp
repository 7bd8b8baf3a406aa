#include "room/databasesongsource.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <initializer_list>
#include <stdexcept>

#include "room/backgroundsongsource.h"
#include "room/logline.h"
#include "room/playeraccount.h"
#include "room/songsdatabase.h"

namespace {

// The program whose log the lines go to: roomplayer-sim or lyrabox-player.
const char* ProgramName() {
    return program_invocation_short_name;
}

// A console waits for the room player's answer while it reads the playlist, so
// a server that does not answer must not hold the reply for long.
constexpr int kConnectTimeoutSeconds = 3;
constexpr int kReadWriteTimeoutSeconds = 5;

[[noreturn]] void Throw(const QString& what, const QSqlError& error) {
    throw std::runtime_error((what + QStringLiteral(": ") + error.text()).toStdString());
}

QSqlQuery Run(const QSqlDatabase& db, const QString& statement,
              std::initializer_list<QVariant> values) {
    QSqlQuery query(db);
    if (!query.prepare(statement)) {
        Throw(statement, query.lastError());
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        Throw(statement, query.lastError());
    }
    return query;
}

// The catalogue's columns a TSong is made of, in this order, from row's column first.
constexpr const char* kSongColumns = "l.durasi, l.judul, l.artis";

TSong SongFromRow(int songId, const QSqlQuery& row, int first) {
    return TSong{songId, row.value(first).toInt(), row.value(first + 1).toString().toStdString(),
                 row.value(first + 2).toString().toStdString()};
}

}  // namespace

TDatabaseSongSource::TDatabaseSongSource(QString settingsPath, QString room, std::ostream& log)
    : FSettingsPath(std::move(settingsPath)), FRoom(std::move(room)), FLog(log) {
    static std::atomic<int> serial = 0;
    FConnectionName = QStringLiteral("roomplayer#%1").arg(++serial);
    QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), FConnectionName);
}

TDatabaseSongSource::~TDatabaseSongSource() {
    QSqlDatabase::database(FConnectionName, false).close();
    QSqlDatabase::removeDatabase(FConnectionName);
}

QSqlDatabase TDatabaseSongSource::Connection() {
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    if (db.isOpen()) {
        // A session kept from an earlier need may have ended on the server's
        // side (a restart, an idle timeout): check it before relying on it.
        if (QSqlQuery(db).exec(QStringLiteral("SELECT 1"))) {
            return db;
        }
        db.close();
    }
    const TSongsDatabase where = ReadSongsDatabase(FSettingsPath);
    db.setHostName(where.host);
    db.setPort(where.port);
    db.setDatabaseName(where.database);
    db.setUserName(QString::fromLatin1(playeraccount::kUser));
    db.setPassword(QString::fromLatin1(playeraccount::kPassword));
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;"
                                        "MYSQL_OPT_WRITE_TIMEOUT=%2")
                             .arg(kConnectTimeoutSeconds)
                             .arg(kReadWriteTimeoutSeconds));
    if (!db.open()) {
        Throw(QStringLiteral("connecting to %1").arg(where.Describe()), db.lastError());
    }
    return db;
}

void TDatabaseSongSource::Failed(const char* what, const std::exception& failure) {
    FReached = false;
    LogLine(FLog, ProgramName(), ": ", what, ": ", failure.what());
    // A session that failed may be gone on the server's side: the next need
    // connects afresh.
    QSqlDatabase::database(FConnectionName, false).close();
}

std::vector<TPlaylistEntry> TDatabaseSongSource::FirstEntries(int count) {
    FReached = true;
    std::vector<TPlaylistEntry> entries;
    try {
        QSqlQuery first = Run(Connection(),
                              QStringLiteral("SELECT p.id, p.idlagu, %1 FROM playlist p "
                                             "LEFT JOIN lagu l ON l.idlagu = p.idlagu "
                                             "WHERE p.namaroom = ? "
                                             "ORDER BY p.idplaylist, p.id LIMIT %2")
                                  .arg(QLatin1String(kSongColumns))
                                  .arg(std::max(count, 0)),
                              {FRoom});
        while (first.next()) {
            TPlaylistEntry entry{first.value(0).toLongLong(), first.value(1).toInt(), {}};
            if (!first.value(2).isNull()) {
                entry.song = SongFromRow(entry.songId, first, 2);
            }
            entries.push_back(std::move(entry));
        }
    } catch (const std::exception& failure) {
        Failed("the room playlist reads as empty", failure);
        entries.clear();
    }
    return entries;
}

bool TDatabaseSongSource::Remove(int64_t key) {
    FReached = true;
    try {
        const QSqlQuery removed =
            Run(Connection(), QStringLiteral("DELETE FROM playlist WHERE id = ?"),
                {static_cast<qlonglong>(key)});
        // None removed: a console took the entry off first.
        return removed.numRowsAffected() > 0;
    } catch (const std::exception& failure) {
        Failed("the song playing stays on the playlist", failure);
        return false;
    }
}

std::optional<TSong> TDatabaseSongSource::PeekNext(const TPlayable& playable, int count) {
    FReached = true;
    try {
        // Entries whose song the catalogue lacks are passed over when taken, so
        // the one shown as next is the first the catalogue has (and, given
        // playable, the first that can play).
        QSqlQuery first = Run(Connection(),
                              QStringLiteral("SELECT p.idlagu, %1 FROM playlist p "
                                             "JOIN lagu l ON l.idlagu = p.idlagu "
                                             "WHERE p.namaroom = ? "
                                             "ORDER BY p.idplaylist, p.id LIMIT %2")
                                  .arg(QLatin1String(kSongColumns))
                                  .arg(std::max(count, 1)),
                              {FRoom});
        while (first.next()) {
            TSong song = SongFromRow(first.value(0).toInt(), first, 1);
            if (!playable || playable(song)) {
                return song;
            }
        }
    } catch (const std::exception& failure) {
        Failed("the next song of the playlist cannot be read", failure);
    }
    return std::nullopt;
}

TSong TDatabaseSongSource::Describe(int songId) {
    FReached = true;
    const char* why = "is not in the catalogue";
    try {
        QSqlQuery song = Run(Connection(),
                             QStringLiteral("SELECT %1 FROM lagu l WHERE l.idlagu = ?")
                                 .arg(QLatin1String(kSongColumns)),
                             {songId});
        if (song.next()) {
            return SongFromRow(songId, song, 0);
        }
    } catch (const std::exception& failure) {
        Failed("the catalogue cannot give a song's length", failure);
        why = "has no length from the catalogue";
    }
    TSong guess = FGuessedLengths.Describe(songId);
    LogLine(FLog, ProgramName(), ": song ", songId, " ", why, "; it plays for ",
            guess.lengthSeconds, " s");
    return guess;
}

std::unique_ptr<ISongSource> OpenRoomPlaylist(const std::string& room,
                                              const std::string& settingsPath,
                                              std::ostream& announce, std::ostream& log) {
    const QString settings = QString::fromStdString(settingsPath);
    announce << "playlist of " << room << " from "
             << ReadSongsDatabase(settings).Describe().toStdString() << std::endl;
    // The connection belongs to the thread that reads: it is made there.
    return std::make_unique<TBackgroundSongSource>(
        [settings, room = QString::fromStdString(room)](std::ostream& sourceLog) {
            return std::make_unique<TDatabaseSongSource>(settings, room, sourceLog);
        },
        log);
}
