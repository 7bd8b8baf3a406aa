// Staff accounts, log-in with its slow-down after wrong passwords, sessions and
// the audit table.
#include <QSqlRecord>

#include "app/adotransaction.h"
#include "app/dberror.h"
#include "desk/deskerror.h"
#include "desk/deskservice.h"
#include "desk/secrets.h"

using desksql::Exec;
using desksql::Select;
using desksql::SelectOne;

namespace {

// Wrong passwords in a row after which a name is slowed down.
constexpr int kFreeAttempts = 5;
// The wait after the fifth wrong password; it doubles with every further one.
constexpr int kFirstWaitSeconds = 30;
// Caps every wait at 900 s; without it the wait would keep doubling past fifteen minutes.
constexpr int kLongestWaitSeconds = 15 * 60;
// A session lasts one working shift.
constexpr int kSessionHours = 12;

// Traced: 4 failures give 0, 5 give 30 s, 6 give 60, 7 give 120, 8 give 240, 9 give 480 and 10
// give 960, which the cap turns into 900. Every later count also gives 900.
int WaitSeconds(int failedAttempts) {
    if (failedAttempts < kFreeAttempts) {
        return 0;
    }
    // Capping the doublings at 5 keeps the shift at most 30 << 5 = 960, however large the stored
    // counter grows. A shift by a large count would be undefined.
    const int doublings = std::min(failedAttempts - kFreeAttempts, 5);
    return std::min(kFirstWaitSeconds << doublings, kLongestWaitSeconds);
}

// Reads the columns by name, so both Login's select and SessionFor's can use it. Each must name
// id, name, role and must_change, and any nonzero must_change counts as true.
StaffAccount AccountFrom(const QSqlRecord& row) {
    StaffAccount account;
    account.id = row.value(QStringLiteral("id")).toLongLong();
    account.name = row.value(QStringLiteral("name")).toString();
    account.role = row.value(QStringLiteral("role")).toString();
    account.mustChange = row.value(QStringLiteral("must_change")).toInt() != 0;
    return account;
}

// What a new password must be: long enough to resist guessing, short enough
// for the hash's input.
void CheckNewPassword(const QString& password) {
    // size() counts UTF-16 units, and both bounds are inclusive: 10 and 200 pass, 9 and 201 are
    // refused.
    if (password.size() < 10 || password.size() > 200) {
        throw DeskError(400, QStringLiteral("password_length"),
                        QStringLiteral("A password has 10 to 200 characters"));
    }
}

}  // namespace

namespace deskservice {

// Writes on the transaksi connection, so the audit line commits or waits with a TAdoTransaction
// open on that connection. When the change ran on another connection, the line is a separate
// statement. Only subject and detail are cut, to 60 and 500 characters.
void WriteAudit(DeskDatabases& db, const QString& who, const QString& action,
                const QString& subject, const QString& detail) {
    Exec(db.transaksi,
         QStringLiteral(
             "INSERT INTO desk_audit (account, action, subject, detail) VALUES (?, ?, ?, ?)"),
         {who, action, subject.left(60), detail.left(500)});
}

}  // namespace deskservice

// No member of staff creates the first admin, so the audit names the creator "desk", with id 0.
QString DeskService::CreateAdmin(const QString& name) {
    return CreateAccount(StaffAccount{0, QStringLiteral("desk"), QStringLiteral("admin"), false},
                         name, QStringLiteral("admin"));
}

QString DeskService::CreateAccount(const StaffAccount& by, const QString& name,
                                   const QString& role) {
    const QString trimmed = name.trimmed();
    // The untrimmed name must equal its trimmed form: " ann" is refused, not stored as "ann". The
    // 1 to 50 check is on the trimmed text.
    if (trimmed.isEmpty() || trimmed.size() > 50 || trimmed != name) {
        throw DeskError(400, QStringLiteral("name_invalid"),
                        QStringLiteral("A name has 1 to 50 characters and no blanks around it"));
    }
    if (role != QLatin1String("desk") && role != QLatin1String("kitchen") &&
        role != QLatin1String("admin")) {
        throw DeskError(400, QStringLiteral("role_invalid"),
                        QStringLiteral("The role is desk, kitchen or admin"));
    }
    // The password is made and hashed before db_.Run, so the database thread only runs the
    // statements. Only the hash is stored; the plain password leaves this function only as its
    // return value.
    const QString password = secrets::NewOneTimePassword();
    const QString hash = secrets::HashPassword(password);
    // Run hands back the lambda's result, as Accounts shows, so the locals captured by reference
    // are still alive while it runs.
    db_.Run([&](DeskDatabases& db) {
        TAdoTransaction transaction(db.transaksi);
        try {
            Exec(db.transaksi,
                 QStringLiteral("INSERT INTO desk_account (name, password_hash, role, must_change) "
                                "VALUES (?, ?, ?, 1)"),
                 {name, hash, role});
        } catch (const EDatabaseError& error) {
            // A duplicate key here is an existing account of that name, answered 409 name_taken.
            // Any other database error is thrown on unchanged as EDatabaseError.
            if (error.nativeCode() == desksql::kDuplicateKey) {
                throw DeskError(409, QStringLiteral("name_taken"),
                                QStringLiteral("An account named \"%1\" already exists").arg(name));
            }
            throw;
        }
        // The insert and this audit line share one transaction on transaksi and take effect
        // together at Commit.
        deskservice::WriteAudit(db, by.name, QStringLiteral("account-create"), name, role);
        transaction.Commit();
    });
    return password;
}

// FOR UPDATE holds the account row until Commit. An unknown id is refused 404 before anything is
// written.
QString DeskService::ResetPassword(const StaffAccount& by, qint64 accountId) {
    const QString password = secrets::NewOneTimePassword();
    const QString hash = secrets::HashPassword(password);
    db_.Run([&](DeskDatabases& db) {
        TAdoTransaction transaction(db.transaksi);
        const QSqlRecord row = SelectOne(
            db.transaksi, QStringLiteral("SELECT name FROM desk_account WHERE id = ? FOR UPDATE"),
            {accountId});
        if (row.isEmpty()) {
            throw DeskError(404, QStringLiteral("account_unknown"),
                            QStringLiteral("No such account"));
        }
        // Zeroing failed_attempts and last_failure lets the new password be used at once:
        // WaitSeconds(0) is 0, so Login applies no wait.
        Exec(db.transaksi,
             QStringLiteral("UPDATE desk_account SET password_hash = ?, must_change = 1, "
                            "failed_attempts = 0, last_failure = NULL WHERE id = ?"),
             {hash, accountId});
        // Whoever held the old password is logged out.
        Exec(db.transaksi, QStringLiteral("DELETE FROM desk_session WHERE account_id = ?"),
             {accountId});
        // The audit subject is the account's name as read under the lock; the detail stays empty.
        deskservice::WriteAudit(db, by.name, QStringLiteral("account-reset"),
                                row.value(0).toString(), QString());
        transaction.Commit();
    });
    return password;
}

// One select with no transaction, by name. failed_attempts lets an admin see which names Login is
// slowing down.
QJsonArray DeskService::Accounts() {
    return db_.Run([](DeskDatabases& db) {
        QJsonArray accounts;
        for (const QSqlRecord& row : Select(
                 db.transaksi, QStringLiteral("SELECT id, name, role, must_change, active, "
                                              "failed_attempts FROM desk_account ORDER BY name"))) {
            accounts.append(QJsonObject{
                {QStringLiteral("id"), row.value(0).toLongLong()},
                {QStringLiteral("name"), row.value(1).toString()},
                {QStringLiteral("role"), row.value(2).toString()},
                {QStringLiteral("must_change"), row.value(3).toInt() != 0},
                {QStringLiteral("active"), row.value(4).toInt() != 0},
                {QStringLiteral("failed_attempts"), row.value(5).toInt()},
            });
        }
        return accounts;
    });
}

LoginResult DeskService::Login(const QString& name, const QString& password) {
    // One error value serves every refusal (bad length, unknown or inactive name, wrong password),
    // so the answer never tells which one it was.
    const DeskError refused(401, QStringLiteral("login_failed"),
                            QStringLiteral("Wrong name or password"));
    // The bounds match CreateAccount's 50 and CheckNewPassword's 200. Longer input can match no
    // account and is refused before any hashing or lookup.
    if (name.isEmpty() || name.size() > 50 || password.size() > 200) {
        throw refused;
    }
    struct Stored {
        bool found = false;
        StaffAccount account;
        QString hash;
        int failed = 0;
        int sinceFailure = 0;
    };
    // The account is only read here; the password check runs afterwards, off the database thread.
    const Stored stored = db_.Run([&](DeskDatabases& db) {
        Stored result;
        const QSqlRecord row = SelectOne(
            db.transaksi,
            QStringLiteral("SELECT id, name, role, must_change, password_hash, failed_attempts, "
                           "COALESCE(TIMESTAMPDIFF(SECOND, last_failure, NOW()), 0) AS since "
                           "FROM desk_account WHERE name = ? AND active = 1"),
            {name});
        // The query keeps only accounts with active = 1, so an inactive account takes the same
        // path as a missing name.
        if (!row.isEmpty()) {
            result.found = true;
            result.account = AccountFrom(row);
            result.hash = row.value(QStringLiteral("password_hash")).toString();
            result.failed = row.value(QStringLiteral("failed_attempts")).toInt();
            result.sinceFailure = row.value(QStringLiteral("since")).toInt();
        }
        return result;
    });
    if (!stored.found) {
        // As slow as a known name, so that the answer's time tells nothing.
        secrets::VerifyPassword(secrets::HashPassword(QStringLiteral("no such account")), password);
        throw refused;
    }
    // since is the number of seconds since the last failure, or 0 when there was none. Example: 6
    // failures, the last 20 s ago: 60 − 20 = 40, so the call is refused 429 with "try again in 40
    // s". A slowed attempt never reaches the password check, so it neither counts as a failure nor
    // lets a right password in.
    const int wait = WaitSeconds(stored.failed) - stored.sinceFailure;
    if (wait > 0) {
        throw DeskError(
            429, QStringLiteral("login_slowed"),
            QStringLiteral("Too many wrong passwords for this name: try again in %1 s").arg(wait));
    }
    // A wrong password adds one failure and moves last_failure to now, which starts the next,
    // longer wait over. This is a single statement with no transaction.
    if (!secrets::VerifyPassword(stored.hash, password)) {
        db_.Run([&](DeskDatabases& db) {
            Exec(db.transaksi,
                 QStringLiteral("UPDATE desk_account SET failed_attempts = failed_attempts + 1, "
                                "last_failure = NOW() WHERE id = ?"),
                 {stored.account.id});
        });
        throw refused;
    }
    // Two separate random tokens. The cookie's token is stored only as its hash; the CSRF token is
    // stored as it is, because SessionFor hands it back.
    LoginResult result;
    result.token = secrets::NewToken();
    result.session.account = stored.account;
    result.session.csrfToken = secrets::NewToken();
    db_.Run([&](DeskDatabases& db) {
        TAdoTransaction transaction(db.transaksi);
        Exec(db.transaksi,
             QStringLiteral("UPDATE desk_account SET failed_attempts = 0, last_failure = NULL "
                            "WHERE id = ?"),
             {stored.account.id});
        // Expired sessions of every account are purged at each login, which keeps the table from
        // growing with old rows.
        Exec(db.transaksi, QStringLiteral("DELETE FROM desk_session WHERE expires_at < NOW()"));
        // The database's own NOW() sets the expiry, so it uses the same clock as SessionFor's
        // expires_at > NOW() check.
        Exec(db.transaksi,
             QStringLiteral(
                 "INSERT INTO desk_session (token_hash, account_id, csrf_token, expires_at) "
                 "VALUES (?, ?, ?, NOW() + INTERVAL %1 HOUR)")
                 .arg(kSessionHours),
             {secrets::TokenHash(result.token), stored.account.id, result.session.csrfToken});
        deskservice::WriteAudit(db, stored.account.name, QStringLiteral("login"), QString(),
                                QString());
        transaction.Commit();
    });
    return result;
}

// A token that is not 64 characters long gets no session, without a lookup.
std::optional<StaffSession> DeskService::SessionFor(const QString& token) {
    if (token.size() != 64) {
        return std::nullopt;
    }
    const QString hash = secrets::TokenHash(token);
    // The account's role, must_change and active flag are read fresh on every call. Deactivating
    // an account therefore ends its sessions at their next request.
    return db_.Run([&](DeskDatabases& db) -> std::optional<StaffSession> {
        const QSqlRecord row = SelectOne(
            db.transaksi,
            QStringLiteral("SELECT a.id, a.name, a.role, a.must_change, s.csrf_token "
                           "FROM desk_session s JOIN desk_account a ON a.id = s.account_id "
                           "WHERE s.token_hash = ? AND s.expires_at > NOW() AND a.active = 1"),
            {hash});
        if (row.isEmpty()) {
            return std::nullopt;
        }
        return StaffSession{AccountFrom(row), row.value(QStringLiteral("csrf_token")).toString()};
    });
}

// Nothing checks the token: one that matches no row deletes nothing and raises no error.
void DeskService::Logout(const QString& token) {
    const QString hash = secrets::TokenHash(token);
    db_.Run([&](DeskDatabases& db) {
        Exec(db.transaksi, QStringLiteral("DELETE FROM desk_session WHERE token_hash = ?"), {hash});
    });
}

void DeskService::ChangePassword(const StaffAccount& account, const QString& oldPassword,
                                 const QString& newPassword) {
    // Both input checks come before the stored hash is read. A wrong old password is refused 403
    // and is not counted against Login's failures.
    CheckNewPassword(newPassword);
    if (newPassword == oldPassword) {
        throw DeskError(400, QStringLiteral("password_same"),
                        QStringLiteral("The new password must differ from the old one"));
    }
    const QString storedHash = db_.Run([&](DeskDatabases& db) {
        return SelectOne(db.transaksi,
                         QStringLiteral("SELECT password_hash FROM desk_account WHERE id = ?"),
                         {account.id})
            .value(0)
            .toString();
    });
    if (!secrets::VerifyPassword(storedHash, oldPassword)) {
        throw DeskError(403, QStringLiteral("password_wrong"),
                        QStringLiteral("The old password is wrong"));
    }
    const QString hash = secrets::HashPassword(newPassword);
    // Clears must_change. Unlike ResetPassword, no session of the account is deleted.
    db_.Run([&](DeskDatabases& db) {
        TAdoTransaction transaction(db.transaksi);
        Exec(db.transaksi,
             QStringLiteral(
                 "UPDATE desk_account SET password_hash = ?, must_change = 0 WHERE id = ?"),
             {hash, account.id});
        deskservice::WriteAudit(db, account.name, QStringLiteral("password-change"), account.name,
                                QString());
        transaction.Commit();
    });
}

// Newest first, by id. The limit is bound as the LIMIT parameter, and the time is formatted by the
// database as text.
QJsonArray DeskService::Audit(int limit) {
    return db_.Run([&](DeskDatabases& db) {
        QJsonArray rows;
        for (const QSqlRecord& row : Select(
                 db.transaksi,
                 QStringLiteral("SELECT id, DATE_FORMAT(at, '%Y-%m-%d %H:%i:%s'), account, action, "
                                "subject, detail FROM desk_audit ORDER BY id DESC LIMIT ?"),
                 {limit})) {
            rows.append(QJsonObject{
                {QStringLiteral("id"), row.value(0).toLongLong()},
                {QStringLiteral("at"), row.value(1).toString()},
                {QStringLiteral("account"), row.value(2).toString()},
                {QStringLiteral("action"), row.value(3).toString()},
                {QStringLiteral("subject"), row.value(4).toString()},
                {QStringLiteral("detail"), row.value(5).toString()},
            });
        }
        return rows;
    });
}
