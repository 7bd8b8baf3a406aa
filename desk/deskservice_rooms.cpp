// The room board and the booking's life: check in, extend, end, the bill, and
// the repair of a check-in or an end that was cut off between its writes.
//
// A check-in writes three databases that share no transaction. Its steps, each
// setting absolute values so that running it again does no harm:
//   1. desk_booking row, state checking_in (transaction database): the
//      bookkeeping that says what the following steps are to write;
//   2. the room's check-in code (authentication database): the room's one row
//      of remote gets the new code, other codes of the room are removed;
//   3. the room's bill (transaction database): kamar.orderid, jual, statuschekin;
//   4. the booking record (songs database): status, players, guest, end of the
//      booked time, minutes. Only now does the code enter the console;
//   5. desk_booking state active.
// A failure before step 4 leaves a code that shows the standby screen and a
// bill no console orders on. The repair undoes steps 2 and 3 then (code
// replaced, bill's flags cleared) and marks the booking abandoned; when step 4
// is in place it completes step 5 instead.
//
// End: the booking is claimed (active -> ending, one desk wins), then the room
// goes inactive, its playlist is emptied, its code replaced and its bill's flags
// cleared, then the booking is ended. The repair completes an end that was cut
// off. Last the room player is told ("GI#": playback stops, the sound goes back
// to the room's start); a player that does not answer leaves the end standing
// and is shown on the board until a later end reaches it. jam in the booking
// record is the end of the booked time: the console's clock counts down to it
// and up after it.
//
// Two desks may work on one server: each change of a room's booking holds the
// room's lock (RoomLock) while it runs, so a second desk waits for it, and a
// repair never takes a change another desk is still writing for a cut-off one.
//
// A room whose booking record was set active by other software has no desk
// booking: the board shows what the record says, and an end first takes it over
// as a desk booking (adopted) and then ends it like any other. The repair never
// touches such a room, since it has no desk booking until it is ended.
#include <QDateTime>
#include <QSet>
#include <QSqlRecord>

#include "app/adotransaction.h"
#include "app/dberror.h"
#include "desk/deskerror.h"
#include "desk/deskservice.h"
#include "desk/roomlock.h"
#include "desk/roomprobe.h"
#include "desk/secrets.h"

using deskservice::Money;
using desksql::Exec;
using desksql::Select;
using desksql::SelectOne;

namespace {

// Minutes left at which a room shows as ending soon.
constexpr int kEndingSoonMinutes = 10;
// An end claimed this long ago and not finished was cut off: another end may finish it.
constexpr int kStaleEndSeconds = 60;
// How long a change waits for another desk's change of the same room to finish:
// a check-in or an end takes well under a second.
constexpr int kRoomLockWaitSeconds = 10;

// Holds the room's lock for a change of its booking, or refuses the change.
void WaitForRoom(const RoomLock& lock) {
    if (!lock.held()) {
        throw DeskError(409, QStringLiteral("room_changing"),
                        QStringLiteral("Another desk is changing this room; try again"));
    }
}

struct Booking {
    qint64 id = 0;
    qint64 roomId = 0;
    QString room;
    QString guest;
    int minutes = 0;
    QString code;
    QString bill;
    QString state;
    QDateTime endsAt;
    QString endedBy;
    int claimedSecondsAgo = 0;
};

const QString kBookingColumns = QStringLiteral(
    "id, idroom, namaroom, guest, minutes, code, bill, state, ends_at, COALESCE(ended_by, ''), "
    "COALESCE(TIMESTAMPDIFF(SECOND, end_claimed_at, NOW()), 0)");

Booking BookingFrom(const QSqlRecord& row) {
    Booking booking;
    booking.id = row.value(0).toLongLong();
    booking.roomId = row.value(1).toLongLong();
    booking.room = row.value(2).toString();
    booking.guest = row.value(3).toString();
    booking.minutes = row.value(4).toInt();
    booking.code = row.value(5).toString();
    booking.bill = row.value(6).toString();
    booking.state = row.value(7).toString();
    booking.endsAt = row.value(8).toDateTime();
    booking.endedBy = row.value(9).toString();
    booking.claimedSecondsAgo = row.value(10).toInt();
    return booking;
}

std::optional<Booking> FindBooking(DeskDatabases& db, qint64 id, bool forUpdate = false) {
    const QSqlRecord row =
        SelectOne(db.transaksi,
                  QStringLiteral("SELECT %1 FROM desk_booking WHERE id = ?%2")
                      .arg(kBookingColumns, forUpdate ? QStringLiteral(" FOR UPDATE") : QString()),
                  {id});
    if (row.isEmpty()) {
        return std::nullopt;
    }
    return BookingFrom(row);
}

Booking RequireBooking(DeskDatabases& db, qint64 id) {
    const std::optional<Booking> booking = FindBooking(db, id);
    if (!booking) {
        throw DeskError(404, QStringLiteral("booking_unknown"), QStringLiteral("No such booking"));
    }
    return *booking;
}

// A code no row of remote holds yet.
QString UnusedCode(DeskDatabases& db) {
    for (;;) {
        const QString code = secrets::NewCheckInCode();
        if (SelectOne(db.auth, QStringLiteral("SELECT 1 FROM remote WHERE kode = ?"), {code})
                .isEmpty()) {
            return code;
        }
    }
}

// The room's one row of remote gets code; its other codes go, so that no
// earlier code enters the room.
void SetRoomCode(DeskDatabases& db, qint64 roomId, const QString& code) {
    const QList<QSqlRecord> rows =
        Select(db.auth, QStringLiteral("SELECT kode FROM remote WHERE idroom = ? ORDER BY kode"),
               {roomId});
    if (rows.isEmpty()) {
        return;
    }
    QString keep = rows.first().value(0).toString();
    for (const QSqlRecord& row : rows) {
        if (row.value(0).toString() == code) {
            keep = code;
        }
    }
    Exec(db.auth, QStringLiteral("DELETE FROM remote WHERE idroom = ? AND kode <> ?"),
         {roomId, keep});
    Exec(db.auth, QStringLiteral("UPDATE remote SET kode = ? WHERE idroom = ? AND kode = ?"),
         {code, roomId, keep});
}

// Replaces the booking's code when the room still carries it.
void RetireCode(DeskDatabases& db, const Booking& booking) {
    Exec(db.auth, QStringLiteral("UPDATE remote SET kode = ? WHERE idroom = ? AND kode = ?"),
         {UnusedCode(db), booking.roomId, booking.code});
}

void CloseBill(DeskDatabases& db, const Booking& booking) {
    Exec(db.transaksi,
         QStringLiteral(
             "UPDATE kamar SET jual = 0, statuschekin = 0 WHERE namakamar = ? AND orderid = ?"),
         {booking.room, booking.bill});
}

bool BookingRecordLive(DeskDatabases& db, const Booking& booking) {
    const QSqlRecord row = SelectOne(
        db.songs, QStringLiteral("SELECT status, players, user, jam FROM room WHERE idroom = ?"),
        {booking.roomId});
    return !row.isEmpty() && row.value(0).toInt() == 1 && row.value(1).toInt() == 1 &&
           row.value(2).toString() == booking.guest && row.value(3).toDateTime() == booking.endsAt;
}

void SetState(DeskDatabases& db, const Booking& booking, const QString& state) {
    Exec(db.transaksi,
         QStringLiteral(
             "UPDATE desk_booking SET state = ?, ended_at = IF(? = 'ended', NOW(), ended_at) "
             "WHERE id = ?"),
         {state, state, booking.id});
}

QString Stamp(const QDateTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

}  // namespace

namespace {

// The steps of an end after its claim; each may run again.
void FinishEnd(DeskDatabases& db, const Booking& booking,
               const std::function<void(QString)>& step) {
    step(QStringLiteral("end:room"));
    Exec(db.songs, QStringLiteral("UPDATE room SET status = 0, players = 0 WHERE idroom = ?"),
         {booking.roomId});
    step(QStringLiteral("end:playlist"));
    Exec(db.songs, QStringLiteral("DELETE FROM playlist WHERE namaroom = ?"), {booking.room});
    step(QStringLiteral("end:code"));
    // Every code of the room, so that neither this booking's nor any code
    // other software gave the room enters any more.
    SetRoomCode(db, booking.roomId, UnusedCode(db));
    step(QStringLiteral("end:bill"));
    CloseBill(db, booking);
    step(QStringLiteral("end:done"));
    TAdoTransaction transaction(db.transaksi);
    SetState(db, booking, QStringLiteral("ended"));
    deskservice::WriteAudit(db, booking.endedBy, QStringLiteral("end"), booking.room,
                            QStringLiteral("booking %1").arg(booking.id));
    transaction.Commit();
}

// Brings one checking_in or ending booking to a state that is whole.
void RepairBooking(DeskDatabases& db, const Booking& booking,
                   const std::function<void(QString)>& step) {
    step(QStringLiteral("repair"));
    if (booking.state == QLatin1String("ending")) {
        FinishEnd(db, booking, step);
        return;
    }
    if (booking.state != QLatin1String("checking_in")) {
        return;
    }
    if (BookingRecordLive(db, booking)) {
        TAdoTransaction transaction(db.transaksi);
        SetState(db, booking, QStringLiteral("active"));
        deskservice::WriteAudit(db, QStringLiteral("desk"), QStringLiteral("checkin-repaired"),
                                booking.room,
                                QStringLiteral("booking %1 completed").arg(booking.id));
        transaction.Commit();
        return;
    }
    RetireCode(db, booking);
    CloseBill(db, booking);
    TAdoTransaction transaction(db.transaksi);
    SetState(db, booking, QStringLiteral("abandoned"));
    deskservice::WriteAudit(db, QStringLiteral("desk"), QStringLiteral("checkin-undone"),
                            booking.room,
                            QStringLiteral("booking %1 cut off part-way, undone").arg(booking.id));
    transaction.Commit();
}

}  // namespace

void DeskService::RecordProbe(qint64 roomId, bool answers) {
    const std::lock_guard<std::mutex> lock(probeMutex_);
    probes_.insert(roomId, answers);
}

bool DeskService::RetryMissedEnd(qint64 roomId) {
    const std::optional<qint64> missed = db_.Run([&](DeskDatabases& db) -> std::optional<qint64> {
        const QSqlRecord row = SelectOne(
            db.transaksi,
            QStringLiteral("SELECT MAX(id) FROM desk_booking WHERE player_missed_end = 1 AND "
                           "idroom = ? AND NOT EXISTS (SELECT 1 FROM desk_booking WHERE "
                           "open_room = ?)"),
            {roomId, roomId});
        if (row.isEmpty() || row.value(0).isNull()) {
            return std::nullopt;
        }
        // Checked in again since, by other software: its guest's song plays on.
        const QSqlRecord room =
            SelectOne(db.songs, QStringLiteral("SELECT status, players FROM room WHERE idroom = ?"),
                      {roomId});
        if (!room.isEmpty() && room.value(0).toInt() == 1 && room.value(1).toInt() == 1) {
            return std::nullopt;
        }
        return row.value(0).toLongLong();
    });
    return missed && TellPlayerEnded(*missed);
}

QJsonObject DeskService::Board(bool showCodes) {
    QHash<qint64, bool> probes;
    {
        const std::lock_guard<std::mutex> lock(probeMutex_);
        probes = probes_;
    }
    return db_.Run([&](DeskDatabases& db) {
        const QDateTime now =
            SelectOne(db.transaksi, QStringLiteral("SELECT NOW()")).value(0).toDateTime();
        QHash<qint64, Booking> bookings;
        for (const QSqlRecord& row :
             Select(db.transaksi,
                    QStringLiteral("SELECT %1 FROM desk_booking WHERE open_room IS NOT NULL")
                        .arg(kBookingColumns))) {
            const Booking booking = BookingFrom(row);
            bookings.insert(booking.roomId, booking);
        }
        QHash<qint64, QSqlRecord> remotes;
        for (const QSqlRecord& row :
             Select(db.auth, QStringLiteral("SELECT idroom, kode, ip_address, port FROM remote "
                                            "ORDER BY idroom, kode"))) {
            remotes.insert(row.value(0).toLongLong(), row);
        }
        QHash<qint64, int> openOrders;
        for (const QSqlRecord& row :
             Select(db.transaksi, QStringLiteral("SELECT idroom, COUNT(*) FROM torder_room "
                                                 "WHERE status IN (1, 2) GROUP BY idroom"))) {
            openOrders.insert(row.value(0).toLongLong(), row.value(1).toInt());
        }
        QHash<QString, int> openCalls;
        for (const QSqlRecord& row :
             Select(db.transaksi, QStringLiteral("SELECT namaroom, COUNT(*) FROM panggilan "
                                                 "WHERE selesai = 0 GROUP BY namaroom"))) {
            openCalls.insert(row.value(0).toString(), row.value(1).toInt());
        }
        QHash<qint64, qint64> rates;
        for (const QSqlRecord& row :
             Select(db.transaksi, QStringLiteral("SELECT idroom, CAST(hourly_rate * 100 AS SIGNED) "
                                                 "FROM desk_room_rate"))) {
            rates.insert(row.value(0).toLongLong(), row.value(1).toLongLong());
        }
        QSet<qint64> missedEnds;
        for (const QSqlRecord& row :
             Select(db.transaksi, QStringLiteral("SELECT DISTINCT idroom FROM desk_booking "
                                                 "WHERE player_missed_end = 1"))) {
            missedEnds.insert(row.value(0).toLongLong());
        }
        QHash<QString, QString> openBills;
        for (const QSqlRecord& row :
             Select(db.transaksi, QStringLiteral("SELECT namakamar, orderid FROM kamar "
                                                 "WHERE jual = 1 AND statuschekin = 1"))) {
            openBills.insert(row.value(0).toString(), row.value(1).toString());
        }
        QJsonArray rooms;
        for (const QSqlRecord& row :
             Select(db.songs, QStringLiteral("SELECT idroom, namaroom, status, players, jam, user, "
                                             "durasi FROM room ORDER BY idroom"))) {
            const qint64 id = row.value(0).toLongLong();
            const QString name = row.value(1).toString();
            QJsonObject room{
                {QStringLiteral("id"), id},
                {QStringLiteral("name"), name},
                {QStringLiteral("open_orders"), openOrders.value(id)},
                {QStringLiteral("open_calls"), openCalls.value(name)},
                {QStringLiteral("hourly_rate"), Money(rates.value(id))},
            };
            if (remotes.contains(id)) {
                const QSqlRecord& remote = remotes[id];
                room.insert(QStringLiteral("player"),
                            QStringLiteral("%1:%2").arg(remote.value(2).toString(),
                                                        remote.value(3).toString()));
            }
            // null until the first probe of the room's player
            room.insert(QStringLiteral("player_answers"),
                        probes.contains(id) ? QJsonValue(probes.value(id)) : QJsonValue());
            const bool live = row.value(2).toInt() == 1 && row.value(3).toInt() == 1;
            QString state = QStringLiteral("free");
            if (bookings.contains(id)) {
                const Booking& booking = bookings[id];
                const qint64 left = now.secsTo(booking.endsAt);
                state = booking.state == QLatin1String("active")
                            ? (left < 0                          ? QStringLiteral("overdue")
                               : left <= kEndingSoonMinutes * 60 ? QStringLiteral("ending_soon")
                                                                 : QStringLiteral("checked_in"))
                            : booking.state;
                QJsonObject b{
                    {QStringLiteral("id"), booking.id},
                    {QStringLiteral("guest"), booking.guest},
                    {QStringLiteral("minutes"), booking.minutes},
                    {QStringLiteral("ends_at"), Stamp(booking.endsAt)},
                    {QStringLiteral("seconds_left"), left},
                    {QStringLiteral("seconds_used"), booking.minutes * 60 - left},
                    {QStringLiteral("bill"), booking.bill},
                };
                if (showCodes) {
                    b.insert(QStringLiteral("code"), booking.code);
                }
                room.insert(QStringLiteral("booking"), b);
            } else if (live) {
                // Started by other software: what its booking record says. The
                // desk ends it through the room (EndRoom).
                state = QStringLiteral("checked_in");
                QJsonObject b{
                    {QStringLiteral("id"), QJsonValue()},
                    {QStringLiteral("foreign"), true},
                    {QStringLiteral("guest"), row.value(5).toString()},
                    {QStringLiteral("minutes"), row.value(6).toInt()},
                    {QStringLiteral("recorded_at"), Stamp(row.value(4).toDateTime())},
                    {QStringLiteral("bill"), openBills.value(name)},
                };
                if (showCodes) {
                    b.insert(QStringLiteral("code"),
                             remotes.contains(id) ? remotes[id].value(1).toString() : QString());
                }
                room.insert(QStringLiteral("booking"), b);
            } else if (missedEnds.contains(id)) {
                // The last end did not reach the room player: it may still play.
                room.insert(QStringLiteral("player_missed_end"), true);
            }
            room.insert(QStringLiteral("state"), state);
            rooms.append(room);
        }
        return QJsonObject{{QStringLiteral("now"), Stamp(now)}, {QStringLiteral("rooms"), rooms}};
    });
}

QJsonObject DeskService::CheckIn(const StaffAccount& by, qint64 roomId, const QString& guest,
                                 int minutes) {
    const auto step = [this](const QString& name) { Step(name); };
    return db_.Run([&](DeskDatabases& db) {
        const RoomLock lock(db.transaksi, roomId, kRoomLockWaitSeconds);
        WaitForRoom(lock);
        // A check-in of this room cut off earlier is whole again before anything
        // else (one still running holds the lock).
        const QSqlRecord open = SelectOne(
            db.transaksi,
            QStringLiteral("SELECT %1 FROM desk_booking WHERE open_room = ?").arg(kBookingColumns),
            {roomId});
        if (!open.isEmpty()) {
            const Booking earlier = BookingFrom(open);
            if (earlier.state == QLatin1String("checking_in")) {
                RepairBooking(db, earlier, step);
            }
            if (FindBooking(db, earlier.id)->state != QLatin1String("abandoned")) {
                throw DeskError(409, QStringLiteral("room_busy"),
                                QStringLiteral("%1 is checked in already").arg(earlier.room));
            }
        }
        const QSqlRecord room = SelectOne(
            db.songs, QStringLiteral("SELECT namaroom, status, players FROM room WHERE idroom = ?"),
            {roomId});
        if (room.isEmpty()) {
            throw DeskError(404, QStringLiteral("room_unknown"), QStringLiteral("No such room"));
        }
        const QString roomName = room.value(0).toString();
        if (room.value(1).toInt() == 1 && room.value(2).toInt() == 1) {
            throw DeskError(409, QStringLiteral("room_busy"),
                            QStringLiteral("%1 is checked in already").arg(roomName));
        }
        if (SelectOne(db.auth, QStringLiteral("SELECT 1 FROM remote WHERE idroom = ?"), {roomId})
                .isEmpty()) {
            throw DeskError(409, QStringLiteral("room_no_player"),
                            QStringLiteral("%1 has no room-player address in the authentication "
                                           "database")
                                .arg(roomName));
        }

        step(QStringLiteral("checkin:booking"));
        Booking booking;
        {
            TAdoTransaction transaction(db.transaksi);
            const QString code = UnusedCode(db);
            try {
                Exec(db.transaksi,
                     QStringLiteral(
                         "INSERT INTO desk_booking (idroom, namaroom, guest, minutes, code, bill, "
                         "hourly_rate, state, started_at, ends_at, checked_in_by) "
                         "VALUES (?, ?, ?, ?, ?, CONCAT('T', UUID_SHORT()), "
                         "COALESCE((SELECT hourly_rate FROM desk_room_rate WHERE idroom = ?), 0), "
                         "'checking_in', NOW(), NOW() + INTERVAL ? MINUTE, ?)"),
                     {roomId, roomName, guest, minutes, code, roomId, minutes, by.name});
            } catch (const EDatabaseError& error) {
                if (error.nativeCode() == desksql::kDuplicateKey) {
                    throw DeskError(409, QStringLiteral("room_busy"),
                                    QStringLiteral("%1 is checked in already").arg(roomName));
                }
                throw;
            }
            const qint64 id = desksql::LastInsertId(db.transaksi);
            Exec(db.transaksi,
                 QStringLiteral(
                     "UPDATE desk_booking SET bill = CONCAT('BK', LPAD(id, 8, '0')) WHERE id = ?"),
                 {id});
            booking = *FindBooking(db, id);
            transaction.Commit();
        }
        try {
            step(QStringLiteral("checkin:code"));
            SetRoomCode(db, roomId, booking.code);
            step(QStringLiteral("checkin:bill"));
            if (Exec(db.transaksi,
                     QStringLiteral("UPDATE kamar SET orderid = ?, jual = 1, statuschekin = 1 "
                                    "WHERE namakamar = ?"),
                     {booking.bill, roomName}) == 0) {
                Exec(db.transaksi,
                     QStringLiteral(
                         "INSERT INTO kamar (idkamar, namakamar, orderid, jual, statuschekin) "
                         "VALUES (?, ?, ?, 1, 1)"),
                     {roomId, roomName, booking.bill});
            }
            step(QStringLiteral("checkin:room"));
            Exec(db.songs,
                 QStringLiteral(
                     "UPDATE room SET status = 1, players = 1, user = ?, jam = ?, durasi = ? "
                     "WHERE idroom = ?"),
                 {guest, booking.endsAt, minutes, roomId});
            step(QStringLiteral("checkin:done"));
            TAdoTransaction transaction(db.transaksi);
            SetState(db, booking, QStringLiteral("active"));
            deskservice::WriteAudit(db, by.name, QStringLiteral("checkin"), roomName,
                                    QStringLiteral("booking %1, guest %2, %3 minutes")
                                        .arg(booking.id)
                                        .arg(guest)
                                        .arg(minutes));
            transaction.Commit();
        } catch (...) {
            // Undo (or complete) at once when the databases let us; otherwise the
            // next check-in of this room or the desk's next start does it.
            bool active = false;
            try {
                RepairBooking(db, *FindBooking(db, booking.id), step);
                active = FindBooking(db, booking.id)->state == QLatin1String("active");
            } catch (...) {
                // The repair failed as well: the check-in's own failure is the
                // one the desk is told, and the repair runs again later.
            }
            if (!active) {
                throw;
            }
        }
        return QJsonObject{
            {QStringLiteral("booking"), booking.id},
            {QStringLiteral("room"), roomName},
            {QStringLiteral("guest"), guest},
            {QStringLiteral("minutes"), minutes},
            {QStringLiteral("code"), booking.code},
            {QStringLiteral("bill"), booking.bill},
            {QStringLiteral("ends_at"), Stamp(booking.endsAt)},
        };
    });
}

QJsonObject DeskService::Extend(const StaffAccount& by, qint64 bookingId, int minutes) {
    return db_.Run([&](DeskDatabases& db) {
        const Booking booking = RequireBooking(db, bookingId);
        if (booking.state != QLatin1String("active")) {
            throw DeskError(409, QStringLiteral("booking_not_active"),
                            QStringLiteral("The booking of %1 is not running").arg(booking.room));
        }
        const QDateTime endsAt = booking.endsAt.addSecs(qint64(minutes) * 60);
        const int total = booking.minutes + minutes;
        // The room's clock first, in absolute values: a repeat after a failure
        // writes the same. The booking (and with it the bill) follows.
        Exec(db.songs,
             QStringLiteral("UPDATE room SET jam = ?, durasi = ? WHERE idroom = ? AND status = 1"),
             {endsAt, total, booking.roomId});
        TAdoTransaction transaction(db.transaksi);
        if (Exec(db.transaksi,
                 QStringLiteral("UPDATE desk_booking SET minutes = ?, ends_at = ? "
                                "WHERE id = ? AND state = 'active' AND minutes = ?"),
                 {total, endsAt, booking.id, booking.minutes}) == 0) {
            throw DeskError(409, QStringLiteral("booking_changed"),
                            QStringLiteral("The booking of %1 changed meanwhile; look again")
                                .arg(booking.room));
        }
        deskservice::WriteAudit(db, by.name, QStringLiteral("extend"), booking.room,
                                QStringLiteral("booking %1, +%2 minutes, %3 in all")
                                    .arg(booking.id)
                                    .arg(minutes)
                                    .arg(total));
        transaction.Commit();
        return QJsonObject{{QStringLiteral("booking"), booking.id},
                           {QStringLiteral("minutes"), total},
                           {QStringLiteral("ends_at"), Stamp(endsAt)}};
    });
}

QJsonObject DeskService::End(const StaffAccount& by, qint64 bookingId) {
    const auto step = [this](const QString& name) { Step(name); };
    db_.Run([&](DeskDatabases& db) {
        const RoomLock lock(db.transaksi, RequireBooking(db, bookingId).roomId,
                            kRoomLockWaitSeconds);
        WaitForRoom(lock);
        const Booking booking = RequireBooking(db, bookingId);
        const qint64 claimed = Exec(
            db.transaksi,
            QStringLiteral(
                "UPDATE desk_booking SET state = 'ending', ended_by = ?, end_claimed_at = NOW() "
                "WHERE id = ? AND (state = 'active' OR (state = 'ending' AND "
                "end_claimed_at < NOW() - INTERVAL %1 SECOND))")
                .arg(kStaleEndSeconds),
            {by.name, bookingId});
        if (claimed == 0) {
            const Booking now = RequireBooking(db, bookingId);
            if (now.state == QLatin1String("ended") || now.state == QLatin1String("ending")) {
                throw DeskError(409, QStringLiteral("booking_ended"),
                                QStringLiteral("%1 ended this booking already").arg(now.endedBy));
            }
            throw DeskError(409, QStringLiteral("booking_not_active"),
                            QStringLiteral("The booking of %1 is not running").arg(booking.room));
        }
        Booking ending = RequireBooking(db, bookingId);
        try {
            FinishEnd(db, ending, step);
        } catch (...) {
            // Finished at once when the databases let us; when this fails too the
            // claim stays, and the desk's next start (or an end tried again after
            // a minute) finishes it.
            RepairBooking(db, RequireBooking(db, bookingId), step);
        }
    });
    TellPlayerEnded(bookingId);
    return Bill(bookingId);
}

QJsonObject DeskService::EndRoom(const StaffAccount& by, qint64 roomId) {
    const qint64 bookingId = db_.Run([&](DeskDatabases& db) -> qint64 {
        const RoomLock lock(db.transaksi, roomId, kRoomLockWaitSeconds);
        WaitForRoom(lock);
        const auto openBooking = [&]() -> std::optional<qint64> {
            const QSqlRecord open = SelectOne(
                db.transaksi, QStringLiteral("SELECT id FROM desk_booking WHERE open_room = ?"),
                {roomId});
            return open.isEmpty() ? std::nullopt : std::optional(open.value(0).toLongLong());
        };
        if (const auto id = openBooking()) {
            return *id;
        }
        const QSqlRecord room = SelectOne(
            db.songs,
            QStringLiteral(
                "SELECT namaroom, status, players, user, jam, durasi FROM room WHERE idroom = ?"),
            {roomId});
        if (room.isEmpty()) {
            throw DeskError(404, QStringLiteral("room_unknown"), QStringLiteral("No such room"));
        }
        const QString name = room.value(0).toString();
        const QString guest = room.value(3).toString().left(60);
        const QDateTime recorded = room.value(4).toDateTime();
        // The room no longer runs: ended a moment ago, perhaps by another desk.
        const bool live = room.value(1).toInt() == 1 && room.value(2).toInt() == 1;
        if (!live) {
            const QSqlRecord last = SelectOne(
                db.transaksi,
                QStringLiteral("SELECT id FROM desk_booking WHERE idroom = ? AND state = 'ended' "
                               "ORDER BY id DESC LIMIT 1"),
                {roomId});
            if (!last.isEmpty()) {
                return last.value(0).toLongLong();  // End says who ended it
            }
            throw DeskError(409, QStringLiteral("booking_not_active"),
                            QStringLiteral("The booking of %1 is not running").arg(name));
        }
        // Its bill: the room's open bill in kamar, unless it belongs to an
        // earlier desk booking (other software reused the room without one).
        const QString openBill =
            SelectOne(db.transaksi,
                      QStringLiteral("SELECT orderid FROM kamar WHERE namakamar = ? AND jual = 1 "
                                     "AND statuschekin = 1 AND orderid NOT IN "
                                     "(SELECT bill FROM desk_booking) LIMIT 1"),
                      {name})
                .value(0)
                .toString();
        const QString code =
            SelectOne(
                db.auth,
                QStringLiteral("SELECT kode FROM remote WHERE idroom = ? ORDER BY kode LIMIT 1"),
                {roomId})
                .value(0)
                .toString();
        std::optional<TAdoTransaction> transaction;
        transaction.emplace(db.transaksi);
        try {
            Exec(db.transaksi,
                 QStringLiteral(
                     "INSERT INTO desk_booking (idroom, namaroom, guest, minutes, code, bill, "
                     "hourly_rate, state, started_at, ends_at, checked_in_by, adopted) "
                     "VALUES (?, ?, ?, ?, ?, CONCAT('T', UUID_SHORT()), "
                     "COALESCE((SELECT hourly_rate FROM desk_room_rate WHERE idroom = ?), 0), "
                     "'active', COALESCE(?, NOW()), COALESCE(?, NOW()), '', 1)"),
                 {roomId, name, guest, std::max(room.value(5).toInt(), 0), code, roomId, recorded,
                  recorded});
        } catch (const EDatabaseError& error) {
            if (error.nativeCode() != desksql::kDuplicateKey) {
                throw;
            }
            // Another desk took it over at the same moment: its booking is the one.
            transaction.reset();  // rolled back
            if (const auto id = openBooking()) {
                return *id;
            }
            throw;
        }
        const qint64 id = desksql::LastInsertId(db.transaksi);
        // Another desk took this very record over and ended it since we read it.
        const QSqlRecord twin = SelectOne(
            db.transaksi,
            QStringLiteral("SELECT id FROM desk_booking WHERE idroom = ? AND adopted = 1 AND "
                           "state = 'ended' AND guest = ? AND ends_at <=> ? "
                           "ORDER BY id DESC LIMIT 1"),
            {roomId, guest, recorded});
        if (!twin.isEmpty()) {
            transaction.reset();  // rolled back
            return twin.value(0).toLongLong();
        }
        Exec(db.transaksi,
             QStringLiteral("UPDATE desk_booking SET bill = IF(? = '', CONCAT('BK', LPAD(id, 8, "
                            "'0')), ?) WHERE id = ?"),
             {openBill, openBill, id});
        deskservice::WriteAudit(db, by.name, QStringLiteral("adopt"), name,
                                QStringLiteral("booking %1 taken over: guest %2, %3 minutes, "
                                               "recorded %4")
                                    .arg(id)
                                    .arg(guest)
                                    .arg(room.value(5).toInt())
                                    .arg(Stamp(recorded)));
        transaction->Commit();
        return id;
    });
    return End(by, bookingId);
}

bool DeskService::TellPlayerEnded(qint64 bookingId) {
    const auto [booking, address] = db_.Run([&](DeskDatabases& db) {
        const Booking booking = RequireBooking(db, bookingId);
        const QSqlRecord remote = SelectOne(
            db.auth, QStringLiteral("SELECT ip_address, port FROM remote WHERE idroom = ? LIMIT 1"),
            {booking.roomId});
        return std::pair(booking, remote.isEmpty()
                                      ? QString()
                                      : QStringLiteral("%1:%2").arg(remote.value(0).toString(),
                                                                    remote.value(1).toString()));
    });
    const bool reached =
        !address.isEmpty() && TellRoomPlayer(address.toStdString(), u"GI#", playerLimitMs_);
    RecordProbe(booking.roomId, reached);
    db_.Run([&](DeskDatabases& db) {
        if (reached) {
            // The room player has stopped: no earlier end of the room is missing.
            Exec(db.transaksi,
                 QStringLiteral("UPDATE desk_booking SET player_missed_end = 0 "
                                "WHERE player_missed_end = 1 AND idroom = ?"),
                 {booking.roomId});
            return;
        }
        TAdoTransaction transaction(db.transaksi);
        if (Exec(db.transaksi,
                 QStringLiteral("UPDATE desk_booking SET player_missed_end = 1 "
                                "WHERE id = ? AND player_missed_end = 0"),
                 {booking.id}) == 0) {
            return;  // missed before: said once
        }
        deskservice::WriteAudit(
            db, QStringLiteral("desk"), QStringLiteral("end-unheard"), booking.room,
            QStringLiteral("booking %1: the room player (%2) was not reached")
                .arg(booking.id)
                .arg(address.isEmpty() ? QStringLiteral("no address") : address));
        transaction.Commit();
    });
    return reached;
}

QJsonObject DeskService::Bill(qint64 bookingId) {
    return db_.Run([&](DeskDatabases& db) {
        const Booking booking = RequireBooking(db, bookingId);
        const QSqlRecord head = SelectOne(
            db.transaksi,
            QStringLiteral("SELECT CAST(hourly_rate * 100 AS SIGNED), started_at, ended_at, "
                           "player_missed_end FROM desk_booking WHERE id = ?"),
            {bookingId});
        const qint64 rateCents = head.value(0).toLongLong();
        // The booked minutes at the hourly rate, rounded to the cent.
        const qint64 roomCents = (rateCents * booking.minutes + 30) / 60;
        qint64 total = roomCents;
        QJsonArray lines;
        for (const QSqlRecord& row : Select(
                 db.transaksi,
                 QStringLiteral("SELECT r.co, r.idmenu, COALESCE(m.menu, r.idmenu), r.qty, "
                                "CAST(COALESCE(p.price, m.hargajual, 0) * 100 AS SIGNED) "
                                "FROM torderroom_rinci r JOIN torder_room h ON h.co = r.co "
                                "LEFT JOIN menu m ON m.idmenu = r.idmenu "
                                "LEFT JOIN desk_line_price p ON p.rinci_id = r.id "
                                "WHERE r.idorder = ? AND h.status <> 4 ORDER BY h.jamorder, r.id"),
                 {booking.bill})) {
            const qint64 qty = row.value(3).toLongLong();
            const qint64 price = row.value(4).toLongLong();
            total += qty * price;
            lines.append(QJsonObject{
                {QStringLiteral("order"), row.value(0).toString()},
                {QStringLiteral("item"), row.value(1).toString()},
                {QStringLiteral("name"), row.value(2).toString()},
                {QStringLiteral("qty"), qty},
                {QStringLiteral("price"), Money(price)},
                {QStringLiteral("amount"), Money(qty * price)},
            });
        }
        return QJsonObject{
            {QStringLiteral("booking"), booking.id},
            {QStringLiteral("bill"), booking.bill},
            {QStringLiteral("room"), booking.room},
            {QStringLiteral("guest"), booking.guest},
            {QStringLiteral("state"), booking.state},
            {QStringLiteral("started_at"), Stamp(head.value(1).toDateTime())},
            {QStringLiteral("ended_at"), Stamp(head.value(2).toDateTime())},
            {QStringLiteral("minutes"), booking.minutes},
            {QStringLiteral("hourly_rate"), Money(rateCents)},
            {QStringLiteral("room_amount"), Money(roomCents)},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("total"), Money(total)},
            // Whether the end reached the room player; null while it runs.
            {QStringLiteral("player_reached"), booking.state == QLatin1String("ended")
                                                   ? QJsonValue(head.value(3).toInt() == 0)
                                                   : QJsonValue()},
        };
    });
}

void DeskService::SetRate(const StaffAccount& by, qint64 roomId, qint64 rateCents) {
    db_.Run([&](DeskDatabases& db) {
        const QSqlRecord room = SelectOne(
            db.songs, QStringLiteral("SELECT namaroom FROM room WHERE idroom = ?"), {roomId});
        if (room.isEmpty()) {
            throw DeskError(404, QStringLiteral("room_unknown"), QStringLiteral("No such room"));
        }
        TAdoTransaction transaction(db.transaksi);
        Exec(db.transaksi,
             QStringLiteral("INSERT INTO desk_room_rate (idroom, hourly_rate) VALUES (?, ? / 100) "
                            "ON DUPLICATE KEY UPDATE hourly_rate = VALUES(hourly_rate)"),
             {roomId, rateCents});
        deskservice::WriteAudit(db, by.name, QStringLiteral("rate"), room.value(0).toString(),
                                Money(rateCents));
        transaction.Commit();
    });
}

int DeskService::RepairAll() {
    const auto step = [this](const QString& name) { Step(name); };
    QList<qint64> ended;
    const int repaired = db_.Run([&](DeskDatabases& db) {
        int count = 0;
        for (const QSqlRecord& row :
             Select(db.transaksi,
                    QStringLiteral("SELECT %1 FROM desk_booking "
                                   "WHERE state IN ('checking_in', 'ending') ORDER BY id")
                        .arg(kBookingColumns))) {
            const Booking listed = BookingFrom(row);
            const RoomLock lock(db.transaksi, listed.roomId, 0);
            // Read again under the lock: another desk may have finished it meanwhile.
            const std::optional<Booking> found =
                lock.held() ? FindBooking(db, listed.id) : std::nullopt;
            if (!found || (found->state != QLatin1String("checking_in") &&
                           found->state != QLatin1String("ending"))) {
                continue;  // another desk is at it, or was and finished meanwhile
            }
            const Booking& booking = *found;
            RepairBooking(db, booking, step);
            if (booking.state == QLatin1String("ending")) {
                ended.append(booking.id);
            }
            ++count;
        }
        return count;
    });
    // An end finished here has not told its room player yet.
    for (const qint64 id : ended) {
        TellPlayerEnded(id);
    }
    return repaired;
}

QList<QPair<qint64, QString>> DeskService::PlayerAddresses() {
    return db_.Run([](DeskDatabases& db) {
        QList<QPair<qint64, QString>> addresses;
        for (const QSqlRecord& row : Select(
                 db.auth, QStringLiteral("SELECT DISTINCT idroom, ip_address, port FROM remote"))) {
            addresses.append(
                {row.value(0).toLongLong(),
                 QStringLiteral("%1:%2").arg(row.value(1).toString(), row.value(2).toString())});
        }
        return addresses;
    });
}
