// The song library as the admin's pages see it: the song groups an import may
// put its songs in, and the imports that did not finish (cut off by a stop, a
// failure or a restart of the desk), so that the page offers to resume them.
// The import itself runs in DeskLibrary, on a connection of its own.
//
// Editing the catalogue: a song's title, artist, group and flags, its removal
// (with its playlist entries, so no room's list points at nothing), and the
// song groups with their order. The search's triggers keep the word tables in
// step with every change, so a console's next search sees it.
#include <QRegularExpression>
#include <QSqlRecord>
#include <algorithm>

#include "app/adotransaction.h"
#include "desk/deskerror.h"
#include "desk/deskservice.h"

using desksql::Exec;
using desksql::Select;
using desksql::SelectOne;

namespace {

// An import's folders as its record keeps them: one "pattern<TAB>folder" a line.
QJsonArray SourcesJson(const QString& sources) {
    // Example: the text "a\tb\n\nc" gives [{pattern "a", folder "b"}, {pattern "c", folder ""}].
    // Empty lines are skipped, and a line without a tab is all pattern, because left(-1) returns
    // the whole line.
    QJsonArray list;
    for (const QString& line : sources.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(u'\t');
        list.append(
            QJsonObject{{QStringLiteral("pattern"), line.left(tab)},
                        {QStringLiteral("folder"), tab < 0 ? QString() : line.mid(tab + 1)}});
    }
    return list;
}

// Runs on the songs connection, so inside a caller's transaction it sees that transaction's view.
// An unknown group is refused 404 group_unknown.
void RequireGroup(DeskDatabases& db, int groupId) {
    if (SelectOne(db.songs, QStringLiteral("SELECT 1 FROM golongan WHERE idgolongan = ?"),
                  {groupId})
            .isEmpty()) {
        throw DeskError(404, QStringLiteral("group_unknown"), QStringLiteral("No such song group"));
    }
}

// Reads by position, so the order here must follow kSongColumns column for column, 0 to 10.
QJsonObject SongJson(const QSqlRecord& row) {
    return QJsonObject{{QStringLiteral("id"), row.value(0).toInt()},
                       {QStringLiteral("title"), row.value(1).toString()},
                       {QStringLiteral("artist"), row.value(2).toString()},
                       {QStringLiteral("group"), row.value(3).toInt()},
                       {QStringLiteral("hits"), row.value(4).toInt() != 0},
                       {QStringLiteral("new"), row.value(5).toInt() != 0},
                       {QStringLiteral("hd"), row.value(6).toInt() != 0},
                       {QStringLiteral("plays"), row.value(7).toInt()},
                       {QStringLiteral("added"), row.value(8).toString()},
                       {QStringLiteral("seconds"), row.value(9).toInt()},
                       {QStringLiteral("in_playlists"), row.value(10).toInt()}};
}

// Ends with "FROM lagu l " and a space, so callers append their WHERE and ORDER BY straight on.
// The subquery counts each song's playlist entries for in_playlists.
const QString kSongColumns = QStringLiteral(
    "SELECT l.idlagu, l.judul, l.artis, l.idgolongan, l.hits, l.baru, l.hd, l.jumlahputar, "
    "DATE_FORMAT(l.tanggalmasuk, '%Y-%m-%d'), l.durasi, "
    "(SELECT COUNT(*) FROM playlist p WHERE p.idlagu = l.idlagu) FROM lagu l ");

// A song's row, locked for a change within the transaction; 404 when it is gone.
QSqlRecord LockedSong(DeskDatabases& db, int songId) {
    // The lock holds until the caller commits. The returned row's old values feed the caller's
    // audit line.
    const QSqlRecord song = SelectOne(
        db.songs, kSongColumns + QStringLiteral("WHERE l.idlagu = ? FOR UPDATE"), {songId});
    if (song.isEmpty()) {
        throw DeskError(404, QStringLiteral("song_unknown"), QStringLiteral("No such song"));
    }
    return song;
}

// A word as a LIKE pattern matches it literally.
QString LikeWord(const QString& word) {
    // Backslashes are doubled first; otherwise the backslashes added before % and _ would be
    // doubled too. Example: "50%_a" becomes "%50\%\_a%". The pattern then matches that text
    // anywhere in the column.
    QString escaped = word;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

}  // namespace

QJsonArray DeskService::SearchSongs(const QString& words, int limit) {
    return db_.Run([&](DeskDatabases& db) {
        // Every word in the title or the artist; a number alone is a song's id.
        QString where;
        QVariantList values;
        bool isNumber = false;
        // The whole trimmed text must parse as a number: " 42 " looks up song 42 alone, while "42
        // love" is two words. An empty or all-blank text fails to parse, adds no condition and
        // lists every song by title, up to limit.
        const int id = words.trimmed().toInt(&isNumber);
        if (isNumber) {
            where = QStringLiteral("WHERE l.idlagu = ? ");
            values << id;
        } else {
            QStringList conditions;
            // Only spaces split words. Each word must match the title or the artist, and the words
            // are joined with AND, so every word must be found somewhere.
            for (const QString& word : words.split(u' ', Qt::SkipEmptyParts)) {
                conditions << QStringLiteral("(l.judul LIKE ? OR l.artis LIKE ?)");
                values << LikeWord(word) << LikeWord(word);
            }
            if (!conditions.isEmpty()) {
                where = QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")) + u' ';
            }
        }
        // LIMIT's placeholder comes after all of WHERE's, so limit must be the last value bound.
        values << limit;
        QJsonArray songs;
        for (const QSqlRecord& row :
             Select(db.songs,
                    kSongColumns + where +
                        QStringLiteral("ORDER BY l.judul, l.artis, l.idlagu LIMIT ?"),
                    values)) {
            songs.append(SongJson(row));
        }
        return songs;
    });
}

void DeskService::UpdateSong(const StaffAccount& by, int songId, const TSongChange& change) {
    db_.Run([&](DeskDatabases& db) {
        TAdoTransaction transaction(db.songs);
        // Locking the song comes first, so a missing song answers 404 song_unknown even when the
        // group is unknown too. Title and artist are written as given, with no length check here.
        const QSqlRecord old = LockedSong(db, songId);
        RequireGroup(db, change.group);
        Exec(db.songs,
             QStringLiteral("UPDATE lagu SET judul = ?, artis = ?, idgolongan = ?, hits = ?, "
                            "baru = ?, hd = ? WHERE idlagu = ?"),
             {change.title, change.artist, change.group, change.hits ? 1 : 0, change.isNew ? 1 : 0,
              change.hd ? 1 : 0, songId});
        // Commit comes before the audit line because WriteAudit writes on transaksi, a different
        // connection from songs. A failing audit line leaves the committed change in place.
        transaction.Commit();
        // Gives the set flags as one text: "Hits,HD" for hits and hd, or "" for none.
        auto flags = [](bool hits, bool isNew, bool hd) {
            QStringList set;
            if (hits)
                set << QStringLiteral("Hits");
            if (isNew)
                set << QStringLiteral("New");
            if (hd)
                set << QStringLiteral("HD");
            return set.join(u',');
        };
        // Example detail: "A / B, group 2, [Hits] -> A / C, group 3, [Hits,HD]". The chained arg
        // calls fill %1–%2, then %3, then %4–%6, then %7, then %8, in that order.
        deskservice::WriteAudit(
            db, by.name, QStringLiteral("song_edit"), QStringLiteral("song %1").arg(songId),
            QStringLiteral("%1 / %2, group %3, [%4] -> %5 / %6, group %7, [%8]")
                .arg(old.value(1).toString(), old.value(2).toString())
                .arg(old.value(3).toInt())
                .arg(flags(old.value(4).toInt(), old.value(5).toInt(), old.value(6).toInt()),
                     change.title, change.artist)
                .arg(change.group)
                .arg(flags(change.hits, change.isNew, change.hd)));
    });
}

int DeskService::RemoveSong(const StaffAccount& by, int songId) {
    return db_.Run([&](DeskDatabases& db) {
        TAdoTransaction transaction(db.songs);
        const QSqlRecord old = LockedSong(db, songId);
        // Exec's count of deleted rows is the number returned; a song in no playlist gives 0.
        // Entries go before the song, both in one transaction.
        const int entries = static_cast<int>(
            Exec(db.songs, QStringLiteral("DELETE FROM playlist WHERE idlagu = ?"), {songId}));
        Exec(db.songs, QStringLiteral("DELETE FROM lagu WHERE idlagu = ?"), {songId});
        transaction.Commit();
        deskservice::WriteAudit(db, by.name, QStringLiteral("song_remove"),
                                QStringLiteral("song %1").arg(songId),
                                QStringLiteral("%1 / %2; %3 playlist entries removed")
                                    .arg(old.value(1).toString(), old.value(2).toString())
                                    .arg(entries));
        return entries;
    });
}

// Name and order are stored as given. With an id, an unknown group is refused 404 before the
// update.
int DeskService::SaveGroup(const StaffAccount& by, std::optional<int> groupId, const QString& name,
                           int order) {
    return db_.Run([&](DeskDatabases& db) {
        TAdoTransaction transaction(db.songs);
        int id = 0;
        if (groupId) {
            id = *groupId;
            RequireGroup(db, id);
            Exec(
                db.songs,
                QStringLiteral("UPDATE golongan SET golongan = ?, urutan = ? WHERE idgolongan = ?"),
                {name, order, id});
        } else {
            // The table numbers nothing itself: the next number, under a lock
            // that keeps two admins from taking the same one.
            id = SelectOne(db.songs, QStringLiteral("SELECT COALESCE(MAX(idgolongan), 0) + 1 FROM "
                                                    "golongan FOR UPDATE"))
                     .value(0)
                     .toInt();
            // The number is MAX + 1: with groups 1, 2 and 5 the new one is 6, and on an empty
            // table it is 1. Gaps are never refilled.
            Exec(db.songs,
                 QStringLiteral(
                     "INSERT INTO golongan (idgolongan, golongan, urutan) VALUES (?, ?, ?)"),
                 {id, name, order});
        }
        transaction.Commit();
        // Whether an id was passed decides the action: group_edit for a change, group_add for a
        // new group.
        deskservice::WriteAudit(
            db, by.name, groupId ? QStringLiteral("group_edit") : QStringLiteral("group_add"),
            QStringLiteral("group %1").arg(id),
            QStringLiteral("%1, order %2").arg(name).arg(order));
        return id;
    });
}

void DeskService::RemoveGroup(const StaffAccount& by, int groupId) {
    db_.Run([&](DeskDatabases& db) {
        TAdoTransaction transaction(db.songs);
        // Locking the group row holds it until Commit, while the songs in it are counted.
        const QSqlRecord group = SelectOne(
            db.songs,
            QStringLiteral("SELECT golongan FROM golongan WHERE idgolongan = ? FOR UPDATE"),
            {groupId});
        if (group.isEmpty()) {
            throw DeskError(404, QStringLiteral("group_unknown"),
                            QStringLiteral("No such song group"));
        }
        // A group's songs would vanish from every list of groups: they are
        // moved to another group first.
        const int songs =
            SelectOne(db.songs, QStringLiteral("SELECT COUNT(*) FROM lagu WHERE idgolongan = ?"),
                      {groupId})
                .value(0)
                .toInt();
        if (songs > 0) {
            throw DeskError(409, QStringLiteral("group_in_use"),
                            QStringLiteral("%1 songs are in this group: move them to another first")
                                .arg(songs));
        }
        // The group is deleted only when it holds no songs.
        Exec(db.songs, QStringLiteral("DELETE FROM golongan WHERE idgolongan = ?"), {groupId});
        transaction.Commit();
        deskservice::WriteAudit(db, by.name, QStringLiteral("group_remove"),
                                QStringLiteral("group %1").arg(groupId), group.value(0).toString());
    });
}

QJsonObject DeskService::LibraryReport(const QSet<int>& withFile, int limit) {
    return db_.Run([&](DeskDatabases& db) {
        QJsonArray mostPlayed;
        for (const QSqlRecord& row :
             Select(db.songs,
                    kSongColumns + QStringLiteral("WHERE l.jumlahputar > 0 ORDER BY l.jumlahputar "
                                                  "DESC, l.judul, l.idlagu LIMIT ?"),
                    {limit})) {
            mostPlayed.append(SongJson(row));
        }
        // never_played lists at most limit songs, oldest added first, while its count at 774
        // covers every unplayed song.
        QJsonArray neverPlayed;
        for (const QSqlRecord& row :
             Select(db.songs,
                    kSongColumns + QStringLiteral("WHERE l.jumlahputar = 0 ORDER BY "
                                                  "l.tanggalmasuk, l.judul, l.idlagu LIMIT ?"),
                    {limit})) {
            neverPlayed.append(SongJson(row));
        }
        const int neverCount =
            SelectOne(db.songs, QStringLiteral("SELECT COUNT(*) FROM lagu WHERE jumlahputar = 0"))
                .value(0)
                .toInt();
        // Every song's id against the folder's: a catalogue of many thousand
        // songs is a few hundred kilobytes of ids.
        QSet<int> songIds;
        QList<int> withoutFile;
        // Reading ids in ascending order makes withoutFile ascending, so mid(0, limit) reports the
        // lowest ids. Example: withFile {3, 9, 100} against songs 1 to 50 gives 48 without a file,
        // and unknown_ids [100].
        for (const QSqlRecord& row :
             Select(db.songs, QStringLiteral("SELECT idlagu FROM lagu ORDER BY idlagu"))) {
            const int id = row.value(0).toInt();
            songIds.insert(id);
            if (!withFile.contains(id)) {
                withoutFile << id;
            }
        }
        QJsonArray withoutFileSongs;
        // Each reported song costs one select of its own, at most limit of them.
        for (const int id : withoutFile.mid(0, limit)) {
            withoutFileSongs.append(SongJson(
                SelectOne(db.songs, kSongColumns + QStringLiteral("WHERE l.idlagu = ?"), {id})));
        }
        QList<int> unknown;
        for (const int id : withFile) {
            if (!songIds.contains(id)) {
                unknown << id;
            }
        }
        // QSet has no order, so the unknown ids are sorted before they are returned.
        std::sort(unknown.begin(), unknown.end());
        QJsonArray unknownIds;
        for (const int id : unknown) {
            unknownIds.append(id);
        }
        return QJsonObject{
            {QStringLiteral("most_played"), mostPlayed},
            {QStringLiteral("never_played"), QJsonObject{{QStringLiteral("count"), neverCount},
                                                         {QStringLiteral("songs"), neverPlayed}}},
            {QStringLiteral("without_file"),
             QJsonObject{{QStringLiteral("count"), static_cast<int>(withoutFile.size())},
                         {QStringLiteral("songs"), withoutFileSongs}}},
            {QStringLiteral("unknown_ids"), unknownIds}};
    });
}

QJsonObject DeskService::LibraryOverview() {
    return db_.Run([](DeskDatabases& db) {
        QJsonArray groups;
        // Groups come in their stored order, with the id breaking ties.
        for (const QSqlRecord& row :
             Select(db.songs, QStringLiteral("SELECT idgolongan, golongan, urutan FROM golongan "
                                             "ORDER BY urutan, idgolongan"))) {
            groups.append(QJsonObject{{QStringLiteral("id"), row.value(0).toInt()},
                                      {QStringLiteral("name"), row.value(1).toString()},
                                      {QStringLiteral("order"), row.value(2).toInt()}});
        }
        QJsonArray unfinished;
        // The LEFT JOIN keeps an import that has no file rows yet, with total 0, and COALESCE
        // turns its empty sums into 0. to_add counts files that are pending or written; added
        // counts files that are placed.
        for (const QSqlRecord& row : Select(
                 db.songs,
                 QStringLiteral(
                     "SELECT i.id, i.sources, i.started_by, "
                     "DATE_FORMAT(i.started_at, '%Y-%m-%d %H:%i:%s'), COUNT(f.seq), "
                     "COALESCE(SUM(f.state IN ('pending', 'written')), 0), "
                     "COALESCE(SUM(f.state = 'placed'), 0) "
                     "FROM library_import i LEFT JOIN library_import_file f ON f.import_id = i.id "
                     "WHERE i.state = 'running' GROUP BY i.id ORDER BY i.id"))) {
            unfinished.append(QJsonObject{
                {QStringLiteral("import_id"), row.value(0).toInt()},
                {QStringLiteral("sources"), SourcesJson(row.value(1).toString())},
                {QStringLiteral("started_by"), row.value(2).toString()},
                {QStringLiteral("started_at"), row.value(3).toString()},
                {QStringLiteral("total"), row.value(4).toInt()},
                {QStringLiteral("to_add"), row.value(5).toInt()},
                {QStringLiteral("added"), row.value(6).toInt()},
            });
        }
        return QJsonObject{{QStringLiteral("groups"), groups},
                           {QStringLiteral("unfinished"), unfinished}};
    });
}

void DeskService::RecordInAudit(const StaffAccount& by, const QString& action,
                                const QString& subject, const QString& detail) {
    // A single audit statement in its own Run, with no transaction around it.
    db_.Run(
        [&](DeskDatabases& db) { deskservice::WriteAudit(db, by.name, action, subject, detail); });
}
