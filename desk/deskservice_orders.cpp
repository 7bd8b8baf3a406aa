// The order queue by station, service calls, song requests, the stations'
// categories and the live pages' version.
//
// torder_room.status: 1 new (what the consoles store), 2 in preparation,
// 3 served, 4 cancelled.
#include <QCryptographicHash>
#include <QSqlRecord>

#include "app/adotransaction.h"
#include "desk/deskerror.h"
#include "desk/deskservice.h"

using desksql::Exec;
using desksql::Select;
using desksql::SelectOne;

namespace {

// The live pages ask at most this often for a new version between them.
constexpr std::chrono::milliseconds kVersionReuse{250};

// The moves an order may make, from -> to.
bool MoveAllowed(int from, int to) {
    // new may go to preparing, served or cancelled. preparing may go back to new or on to served
    // or cancelled. served may only return to preparing. cancelled and any unknown number never
    // move, and a move to the same state, such as 2 to 2, is refused.
    switch (from) {
        case 1:
            return to == 2 || to == 3 || to == 4;
        case 2:
            return to == 1 || to == 3 || to == 4;
        case 3:
            return to == 2;
        default:
            return false;
    }
}

}  // namespace

namespace deskservice {

// Splits cents into units and two zero-padded digits: 1250 gives "12.50" and 5 gives "0.05". This
// holds for non-negative amounts.
QString Money(qint64 cents) {
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// Maps a state name to its torder_room.status number and returns -1 for any other name.
// OrderStateName below is its inverse and gives "unknown" for numbers outside 1 to 4.
int OrderStateNumber(const QString& name) {
    if (name == QLatin1String("new"))
        return 1;
    if (name == QLatin1String("preparing"))
        return 2;
    if (name == QLatin1String("served"))
        return 3;
    if (name == QLatin1String("cancelled"))
        return 4;
    return -1;
}

QString OrderStateName(int number) {
    switch (number) {
        case 1:
            return QStringLiteral("new");
        case 2:
            return QStringLiteral("preparing");
        case 3:
            return QStringLiteral("served");
        case 4:
            return QStringLiteral("cancelled");
        default:
            return QStringLiteral("unknown");
    }
}

}  // namespace deskservice

DeskService::DeskService(const DeskSettings& settings, const DatabaseAccount& account)
    : settings_(settings), db_(settings, account) {}

// The first query groups the lines of every new or in-preparation order by order code. The second
// lists those orders' heads, oldest first. An empty station takes every line. Otherwise a line is
// kept only when its item's category is routed to that station; a category without a desk_station
// row, or an item no longer on the menu, counts as kitchen.
QJsonObject DeskService::Orders(const QString& station) {
    return db_.Run([&](DeskDatabases& db) {
        QHash<QString, QJsonArray> lines;
        for (const QSqlRecord& row :
             Select(db.transaksi,
                    QStringLiteral(
                        "SELECT r.co, r.idmenu, COALESCE(m.menu, r.idmenu), r.qty, r.catatan, "
                        "COALESCE(s.station, 'kitchen') FROM torderroom_rinci r "
                        "JOIN torder_room h ON h.co = r.co "
                        "LEFT JOIN menu m ON m.idmenu = r.idmenu "
                        "LEFT JOIN desk_station s ON s.idkategori = m.idkategori "
                        "WHERE h.status IN (1, 2) ORDER BY r.id"))) {
            const QString lineStation = row.value(5).toString();
            // The filter runs here on the station already worked out by COALESCE, so kitchen lines
            // need no desk_station row.
            if (!station.isEmpty() && lineStation != station) {
                continue;
            }
            lines[row.value(0).toString()].append(QJsonObject{
                {QStringLiteral("item"), row.value(1).toString()},
                {QStringLiteral("name"), row.value(2).toString()},
                {QStringLiteral("qty"), row.value(3).toInt()},
                {QStringLiteral("note"), row.value(4).toString()},
                {QStringLiteral("station"), lineStation},
            });
        }
        QJsonArray orders;
        for (const QSqlRecord& row :
             Select(db.transaksi,
                    QStringLiteral("SELECT h.co, h.idroom, COALESCE(k.namakamar, ''), "
                                   "DATE_FORMAT(h.jamorder, '%Y-%m-%d %H:%i:%s'), "
                                   "TIMESTAMPDIFF(SECOND, h.jamorder, NOW()), h.catatan, h.status "
                                   "FROM torder_room h LEFT JOIN kamar k ON k.idkamar = h.idroom "
                                   "WHERE h.status IN (1, 2) ORDER BY h.jamorder, h.co"))) {
            const QString co = row.value(0).toString();
            // An order with no line for this station is skipped, so each station's queue lists
            // only orders it has work for.
            if (!lines.contains(co)) {
                continue;  // nothing of it for this station
            }
            // Age is counted by the database clock (NOW()). With orderLateMinutes at 15, an order
            // 900 seconds old or older is late.
            const qint64 age = row.value(4).toLongLong();
            orders.append(QJsonObject{
                {QStringLiteral("co"), co},
                {QStringLiteral("room_id"), row.value(1).toLongLong()},
                {QStringLiteral("room"), row.value(2).toString()},
                {QStringLiteral("ordered_at"), row.value(3).toString()},
                {QStringLiteral("age_seconds"), age},
                {QStringLiteral("late"), age >= qint64(settings_.orderLateMinutes) * 60},
                {QStringLiteral("note"), row.value(5).toString()},
                {QStringLiteral("state"), deskservice::OrderStateName(row.value(6).toInt())},
                {QStringLiteral("lines"), lines.value(co)},
            });
        }
        return QJsonObject{{QStringLiteral("late_minutes"), settings_.orderLateMinutes},
                           {QStringLiteral("orders"), orders}};
    });
}

// The names are checked against MoveAllowed before any database work, so an invalid move never
// opens a transaction.
void DeskService::MoveOrder(const StaffAccount& by, const QString& co, const QString& from,
                            const QString& to) {
    const int fromNumber = deskservice::OrderStateNumber(from);
    const int toNumber = deskservice::OrderStateNumber(to);
    if (fromNumber < 0 || toNumber < 0 || !MoveAllowed(fromNumber, toNumber)) {
        throw DeskError(400, QStringLiteral("order_move_invalid"),
                        QStringLiteral("An order cannot go from \"%1\" to \"%2\"").arg(from, to));
    }
    db_.Run([&](DeskDatabases& db) {
        TAdoTransaction transaction(db.transaksi);
        // from is the state the caller saw. The update only matches while the order is still in
        // that state, so when another desk moved it first, zero rows change and the code below
        // tells why.
        if (Exec(db.transaksi,
                 QStringLiteral("UPDATE torder_room SET status = ? WHERE co = ? AND status = ?"),
                 {toNumber, co, fromNumber}) == 0) {
            const QSqlRecord now = SelectOne(
                db.transaksi, QStringLiteral("SELECT status FROM torder_room WHERE co = ?"), {co});
            // No row at all means the code names no order (404). Otherwise the 409 reports the
            // order's current state.
            if (now.isEmpty()) {
                throw DeskError(404, QStringLiteral("order_unknown"),
                                QStringLiteral("No such order"));
            }
            throw DeskError(409, QStringLiteral("order_changed"),
                            QStringLiteral("Order %1 is \"%2\" now")
                                .arg(co, deskservice::OrderStateName(now.value(0).toInt())));
        }
        deskservice::WriteAudit(db, by.name, QStringLiteral("order"), co,
                                QStringLiteral("%1 -> %2").arg(from, to));
        transaction.Commit();
    });
}

// Lists unanswered calls (selesai = 0), oldest first, with their age counted by the database
// clock.
QJsonArray DeskService::Calls() {
    return db_.Run([](DeskDatabases& db) {
        QJsonArray calls;
        for (const QSqlRecord& row :
             Select(db.transaksi,
                    QStringLiteral(
                        "SELECT id, namaroom, jenis, DATE_FORMAT(waktu, '%Y-%m-%d %H:%i:%s'), "
                        "TIMESTAMPDIFF(SECOND, waktu, NOW()) FROM panggilan "
                        "WHERE selesai = 0 ORDER BY waktu, id"))) {
            calls.append(QJsonObject{
                {QStringLiteral("id"), row.value(0).toLongLong()},
                {QStringLiteral("room"), row.value(1).toString()},
                {QStringLiteral("kind"), row.value(2).toInt()},
                {QStringLiteral("called_at"), row.value(3).toString()},
                {QStringLiteral("age_seconds"), row.value(4).toLongLong()},
            });
        }
        return calls;
    });
}

void DeskService::AnswerCall(const StaffAccount& by, qint64 callId) {
    db_.Run([&](DeskDatabases& db) {
        TAdoTransaction transaction(db.transaksi);
        // FOR UPDATE locks the call's row, so a second desk answering at the same moment waits. It
        // then reads selesai as 1 and gets the 409 below.
        const QSqlRecord call = SelectOne(
            db.transaksi,
            QStringLiteral("SELECT namaroom, selesai FROM panggilan WHERE id = ? FOR UPDATE"),
            {callId});
        if (call.isEmpty()) {
            throw DeskError(404, QStringLiteral("call_unknown"), QStringLiteral("No such call"));
        }
        if (call.value(1).toInt() != 0) {
            throw DeskError(409, QStringLiteral("call_answered"),
                            QStringLiteral("This call was answered already"));
        }
        Exec(db.transaksi, QStringLiteral("UPDATE panggilan SET selesai = 1 WHERE id = ?"),
             {callId});
        deskservice::WriteAudit(db, by.name, QStringLiteral("call-answered"),
                                call.value(0).toString(), QStringLiteral("call %1").arg(callId));
        transaction.Commit();
    });
}

// Reads from the songs database. Each request has five fixed title/artist column pairs: pair i
// sits at columns 5 + 2i and 6 + 2i, so the last pair (i = 4) is at 13 and 14.
QJsonArray DeskService::Requests() {
    return db_.Run([](DeskDatabases& db) {
        QJsonArray requests;
        for (const QSqlRecord& row :
             Select(db.songs,
                    QStringLiteral(
                        "SELECT idrequest, namaroom, nama, email, telp, judul1, artis1, judul2, "
                        "artis2, judul3, artis3, judul4, artis4, judul5, artis5, pesan, "
                        "DATE_FORMAT(waktu, '%Y-%m-%d %H:%i:%s') FROM requestlagu "
                        "WHERE selesai = 0 ORDER BY waktu, idrequest"))) {
            QJsonArray songs;
            for (int i = 0; i < 5; ++i) {
                const QString title = row.value(5 + 2 * i).toString();
                const QString artist = row.value(6 + 2 * i).toString();
                // A pair is kept when either part is non-blank after trimming, but it is sent
                // untrimmed; fully blank pairs are dropped.
                if (!title.trimmed().isEmpty() || !artist.trimmed().isEmpty()) {
                    songs.append(QJsonObject{{QStringLiteral("title"), title},
                                             {QStringLiteral("artist"), artist}});
                }
            }
            requests.append(QJsonObject{
                {QStringLiteral("id"), row.value(0).toLongLong()},
                {QStringLiteral("room"), row.value(1).toString()},
                {QStringLiteral("name"), row.value(2).toString()},
                {QStringLiteral("email"), row.value(3).toString()},
                {QStringLiteral("phone"), row.value(4).toString()},
                {QStringLiteral("songs"), songs},
                {QStringLiteral("message"), row.value(15).toString()},
                {QStringLiteral("received_at"), row.value(16).toString()},
            });
        }
        return requests;
    });
}

void DeskService::MarkRequestDone(const StaffAccount& by, qint64 requestId) {
    db_.Run([&](DeskDatabases& db) {
        // Checking existence first lets a missing request give 404, while the conditional update
        // below gives 409 when it is already done.
        const QSqlRecord request = SelectOne(
            db.songs, QStringLiteral("SELECT namaroom FROM requestlagu WHERE idrequest = ?"),
            {requestId});
        if (request.isEmpty()) {
            throw DeskError(404, QStringLiteral("request_unknown"),
                            QStringLiteral("No such request"));
        }
        // The selesai = 0 condition makes the update its own guard: of two desks marking the same
        // request, only the first changes a row.
        if (Exec(db.songs,
                 QStringLiteral(
                     "UPDATE requestlagu SET selesai = 1 WHERE idrequest = ? AND selesai = 0"),
                 {requestId}) == 0) {
            throw DeskError(409, QStringLiteral("request_done"),
                            QStringLiteral("This request was marked done already"));
        }
        deskservice::WriteAudit(db, by.name, QStringLiteral("request-done"),
                                request.value(0).toString(),
                                QStringLiteral("request %1").arg(requestId));
    });
}

// Lists every category with its station, showing kitchen where no desk_station row exists, in the
// menu's urutan order.
QJsonArray DeskService::Stations() {
    return db_.Run([](DeskDatabases& db) {
        QJsonArray categories;
        for (const QSqlRecord& row :
             Select(db.transaksi,
                    QStringLiteral(
                        "SELECT c.id, c.kategori, COALESCE(s.station, 'kitchen') "
                        "FROM kategorimenu c LEFT JOIN desk_station s ON s.idkategori = c.id "
                        "ORDER BY c.urutan, c.id"))) {
            categories.append(QJsonObject{{QStringLiteral("id"), row.value(0).toLongLong()},
                                          {QStringLiteral("category"), row.value(1).toString()},
                                          {QStringLiteral("station"), row.value(2).toString()}});
        }
        return categories;
    });
}

void DeskService::SetStation(const StaffAccount& by, qint64 categoryId, const QString& station) {
    // Only "kitchen" and "bar" are accepted, and they are checked before any database work.
    if (station != QLatin1String("kitchen") && station != QLatin1String("bar")) {
        throw DeskError(400, QStringLiteral("station_invalid"),
                        QStringLiteral("The station is kitchen or bar"));
    }
    db_.Run([&](DeskDatabases& db) {
        const QSqlRecord category = SelectOne(
            db.transaksi, QStringLiteral("SELECT kategori FROM kategorimenu WHERE id = ?"),
            {categoryId});
        if (category.isEmpty()) {
            throw DeskError(404, QStringLiteral("category_unknown"),
                            QStringLiteral("No such category"));
        }
        TAdoTransaction transaction(db.transaksi);
        // Inserts the category's station row, or overwrites the existing one when the category
        // already has a station.
        Exec(db.transaksi,
             QStringLiteral("INSERT INTO desk_station (idkategori, station) VALUES (?, ?) "
                            "ON DUPLICATE KEY UPDATE station = VALUES(station)"),
             {categoryId, station});
        deskservice::WriteAudit(db, by.name, QStringLiteral("station"),
                                category.value(0).toString(), station);
        transaction.Commit();
    });
}

// Returns a short fingerprint of what the live pages show. It changes when an order is placed or
// leaves new and preparing, a call arrives or is answered, an audit entry is written, a missed-end
// flag changes, a song request arrives or is done, or a room's status or players change.
QString DeskService::Version() {
    // The mutex is held across the queries as well, so callers arriving together wait and then
    // reuse the one result.
    const std::lock_guard<std::mutex> lock(versionMutex_);
    const auto now = std::chrono::steady_clock::now();
    // An empty version_ means none has been computed yet. Otherwise a version younger than 250 ms
    // is reused.
    if (!version_.isEmpty() && now - versionAt_ < kVersionReuse) {
        return version_;
    }
    const QString parts = db_.Run([](DeskDatabases& db) {
        const QSqlRecord transaksi =
            SelectOne(db.transaksi,
                      QStringLiteral("SELECT (SELECT COALESCE(MAX(co), '') FROM torder_room), "
                                     "(SELECT COUNT(*) FROM torder_room WHERE status IN (1, 2)), "
                                     "(SELECT COALESCE(MAX(id), 0) FROM panggilan), "
                                     "(SELECT COUNT(*) FROM panggilan WHERE selesai = 0), "
                                     "(SELECT COALESCE(MAX(id), 0) FROM desk_audit), "
                                     "(SELECT COUNT(*) FROM desk_booking "
                                     "WHERE player_missed_end = 1)"));
        // status + 2 * players gives each room a distinct number for each combination of 0 and 1:
        // for example 1 and 1 give 3, and 0 and 0 give 0. A single room's change therefore moves
        // the sum.
        const QSqlRecord songs = SelectOne(
            db.songs,
            QStringLiteral("SELECT (SELECT COALESCE(MAX(idrequest), 0) FROM requestlagu), "
                           "(SELECT COUNT(*) FROM requestlagu WHERE selesai = 0), "
                           "(SELECT COALESCE(SUM(status + 2 * players), 0) FROM room)"));
        QStringList values;
        // The values are taken in column order, transaction database first, joined with '|' and
        // hashed with SHA-1. The first 16 hex digits are kept.
        for (const QSqlRecord* record : {&transaksi, &songs}) {
            for (int i = 0; i < record->count(); ++i) {
                values << record->value(i).toString();
            }
        }
        return values.join(QLatin1Char('|'));
    });
    version_ = QString::fromLatin1(
        QCryptographicHash::hash(parts.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    // The time stamped is the one taken before the queries, so the reuse window counts from the
    // start of this computation.
    versionAt_ = now;
    return version_;
}
