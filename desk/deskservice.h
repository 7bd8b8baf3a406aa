#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "desk/deskdatabases.h"
#include "desk/desksettings.h"

// A logged-in member of staff.
struct StaffAccount {
    qint64 id = 0;
    QString name;
    QString role;  // "desk", "kitchen" or "admin"
    bool mustChange = false;
};

struct StaffSession {
    StaffAccount account;
    QString csrfToken;
};

struct LoginResult {
    QString token;  // the cookie's value
    StaffSession session;
};

// A song's fields the admin may change; texts as the catalogue keeps them.
struct TSongChange {
    QString title;
    QString artist;
    int group = 0;
    bool hits = false;
    bool isNew = false;
    bool hd = false;
};

// The desk's service layer: every function is one action of the staff's pages,
// callable from any thread; its statements run on the database thread. Refusals
// throw DeskError, database failures EDatabaseError.
class DeskService {
public:
    DeskService(const DeskSettings& settings, const DatabaseAccount& account);

    const DeskSettings& Settings() const { return settings_; }

    // Called on the database thread with the name of the step a check-in, an
    // end or a repair is about to take ("checkin:code", "checkin:bill",
    // "checkin:room", "checkin:done", "end:room", "end:playlist", "end:code",
    // "end:bill", "end:done", "repair"); a test throws from it to cut the
    // action off there.
    void SetStepHook(std::function<void(const QString& step)> hook) { stepHook_ = std::move(hook); }

    // ---- Accounts and sessions (deskservice_accounts.cpp) ----
    // A new admin with a one-time password, which it returns.
    QString CreateAdmin(const QString& name);
    QString CreateAccount(const StaffAccount& by, const QString& name, const QString& role);
    QString ResetPassword(const StaffAccount& by, qint64 accountId);
    QJsonArray Accounts();
    LoginResult Login(const QString& name, const QString& password);
    std::optional<StaffSession> SessionFor(const QString& token);
    void Logout(const QString& token);
    void ChangePassword(const StaffAccount& account, const QString& oldPassword,
                        const QString& newPassword);
    QJsonArray Audit(int limit);

    // ---- Rooms and bookings (deskservice_rooms.cpp) ----
    QJsonObject Board(bool showCodes);
    QJsonObject CheckIn(const StaffAccount& by, qint64 roomId, const QString& guest, int minutes);
    QJsonObject Extend(const StaffAccount& by, qint64 bookingId, int minutes);
    // Ends the booking, tells the room player ("GI#") and returns its bill,
    // which says whether the room player was reached.
    QJsonObject End(const StaffAccount& by, qint64 bookingId);
    // Ends what runs in a room: its desk booking, or a booking that other
    // software wrote into the booking record, which the desk first takes over
    // as a booking of its own (so that it has a bill and an audit like any).
    QJsonObject EndRoom(const StaffAccount& by, qint64 roomId);
    // How long an end waits for the room player to connect and to answer.
    void SetPlayerLimit(uint32_t limitMs) { playerLimitMs_ = limitMs; }
    QJsonObject Bill(qint64 bookingId);
    void SetRate(const StaffAccount& by, qint64 roomId, qint64 rateCents);
    // Finishes or undoes what a check-in or an end left half-done; returns how
    // many bookings it repaired.
    int RepairAll();
    // Room id and "host:port" of every room player, for the probe.
    QList<QPair<qint64, QString>> PlayerAddresses();
    // What the last probe of a room's player found; the board shows it.
    void RecordProbe(qint64 roomId, bool answers);
    // A room player that answers again after it missed the last end of its
    // room is told now, unless the room runs again; true when it was told.
    bool RetryMissedEnd(qint64 roomId);

    // ---- Orders, calls and requests (deskservice_orders.cpp) ----
    // station: "kitchen", "bar" or empty for every line.
    QJsonObject Orders(const QString& station);
    void MoveOrder(const StaffAccount& by, const QString& co, const QString& from,
                   const QString& to);
    QJsonArray Calls();
    void AnswerCall(const StaffAccount& by, qint64 callId);
    QJsonArray Requests();
    void MarkRequestDone(const StaffAccount& by, qint64 requestId);
    QJsonArray Stations();
    void SetStation(const StaffAccount& by, qint64 categoryId, const QString& station);
    // ---- The menu (deskservice_menu.cpp) ----
    // Every category in the venue's order with all its items, available or not.
    QJsonArray Menu();
    // A new category (no id) or a change of one; returns its id.
    qint64 SaveCategory(const StaffAccount& by, std::optional<qint64> categoryId,
                        const QString& name, int order);
    // A new item (create) under the code itemId, or a change of one.
    void SaveItem(const StaffAccount& by, const QString& itemId, bool create, qint64 categoryId,
                  const QString& name, qint64 priceCents, bool available);

    // ---- The song library (deskservice_library.cpp) ----
    // {"groups": [{"id", "name", "order"}], "unfinished": [{"import_id",
    //  "sources": [{"pattern", "folder"}], "started_by", "started_at", "total",
    //  "to_add", "added"}]}: the song groups and the imports not finished.
    QJsonObject LibraryOverview();
    // Songs whose title or artist holds every word (a number alone: that
    // song), by title, at most limit.
    // [{"id", "title", "artist", "group", "hits", "new", "hd", "plays",
    //   "added", "seconds", "in_playlists"}]
    QJsonArray SearchSongs(const QString& words, int limit);
    // Refuses 404 song_unknown, group_unknown.
    void UpdateSong(const StaffAccount& by, int songId, const TSongChange& change);
    // Removes the song and its playlist entries in one transaction; returns
    // how many entries went. Its files are the library's (DeskLibrary).
    int RemoveSong(const StaffAccount& by, int songId);
    // A new song group (no id) or a change of one; returns its id.
    int SaveGroup(const StaffAccount& by, std::optional<int> groupId, const QString& name,
                  int order);
    // Refuses 409 group_in_use while songs are in the group.
    void RemoveGroup(const StaffAccount& by, int groupId);
    // The library's reports, at most limit songs each: {"most_played": [SONG],
    // "never_played": {"count", "songs"}, "without_file": {"count", "songs"},
    // "unknown_ids": [id]} where songs without file are those not in
    // withFile and unknown_ids the ids of withFile that are no song.
    QJsonObject LibraryReport(const QSet<int>& withFile, int limit);
    // One line in the audit for an action done outside the service (an import).
    void RecordInAudit(const StaffAccount& by, const QString& action, const QString& subject,
                       const QString& detail);

    // One short text that changes whenever anything the live pages show changes.
    QString Version();

private:
    // Sends "GI#" to the room player of an ended booking and records whether it
    // was reached; an unreachable player is no failure of the end.
    bool TellPlayerEnded(qint64 bookingId);
    void Step(const QString& name) const {
        if (stepHook_) {
            stepHook_(name);
        }
    }

    DeskSettings settings_;
    std::function<void(const QString&)> stepHook_;
    uint32_t playerLimitMs_ = 2000;
    std::mutex probeMutex_;
    QHash<qint64, bool> probes_;
    std::mutex versionMutex_;
    QString version_;
    std::chrono::steady_clock::time_point versionAt_;
    // Declared last: its thread stops before the rest goes.
    DatabaseThread db_;
};

// Shared by the service's files.
namespace deskservice {

// Adds one row to the audit table on the transaction connection.
void WriteAudit(DeskDatabases& db, const QString& who, const QString& action,
                const QString& subject, const QString& detail);
// Cents as the API writes amounts: "120000.50".
QString Money(qint64 cents);
// The order states of torder_room.status by name and back.
int OrderStateNumber(const QString& name);  // -1 for an unknown name
QString OrderStateName(int number);

}  // namespace deskservice
