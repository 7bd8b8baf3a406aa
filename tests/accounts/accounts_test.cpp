// The programs' database accounts on the real server, with the grants of
// db/grants.sql: each statement a program runs succeeds on its own account,
// and what a guest at a tablet or a playback PC could try beyond that is
// refused by the server itself and changes nothing.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "app/adocommand.h"
#include "app/dberror.h"
#include "app/sqltext.h"
#include "app/umodule.h"
#include "console/ordersubmission.h"
#include "room/playeraccount.h"
#include "room/songsdatabase.h"
#include "support/admin_db.h"
#include "support/qt_printers.h"
#include "support/test_paths.h"

namespace {

using sqltext::CallText;
using testsupport::AdminDb;
using testsupport::ProgramFolder;

// A room of its own, so that nothing here touches the demo rooms' rows.
const QString kRoom = QStringLiteral("ROOM ACCOUNTS");

// The server's codes for a statement the account may not run: on a table, on
// a column, on a routine.
bool IsDenied(int nativeCode) {
    return nativeCode == 1142 || nativeCode == 1143 || nativeCode == 1370;
}

// What the refused statements must leave as it was.
struct Snapshot {
    QList<QStringList> playlist, kamar, orders, lines;
    bool operator==(const Snapshot&) const = default;
};

class AccountsTest : public ::testing::Test {
protected:
    void TearDown() override {
        songs.exec(
            "DELETE FROM playlist WHERE namaroom = 'ROOM ACCOUNTS';\n"
            "DELETE FROM requestlagu WHERE namaroom = 'ROOM ACCOUNTS'");
        transaksi.exec(
            "DELETE FROM panggilan WHERE namaroom = 'ROOM ACCOUNTS';\n"
            "DELETE FROM torder_room WHERE idroom = 1");
    }

    Snapshot snapshot() {
        return {
            songs.rows("SELECT id, idplaylist, namaroom, ukey, idlagu FROM playlist ORDER BY id"),
            transaksi.rows("SELECT * FROM kamar ORDER BY idkamar"),
            transaksi.rows("SELECT co, idroom, status FROM torder_room ORDER BY co"),
            transaksi.rows("SELECT id, co, idmenu, qty, idorder FROM torderroom_rinci "
                           "ORDER BY id")};
    }

    // Two songs in the test room's playlist, added by the administrator.
    void fillPlaylist() {
        songs.exec(
            "INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) VALUES "
            "(1, 'ROOM ACCOUNTS', 'K1', 1), (2, 'ROOM ACCOUNTS', 'K2', 2)");
    }

    ProgramFolder folder;
    AdminDb songs{AdminDb::songsDatabase()};
    AdminDb transaksi{AdminDb::transaksiDatabase()};
};

// ---- The console's account ----------------------------------------------------

class ConsoleAccountTest : public AccountsTest {
protected:
    // Runs a text on one of the console's connections the way the console
    // does; returns the server's code, 0 when it succeeded.
    int run(TAdoConnection& connection, TAdoCommand::Kind kind, const QString& text) {
        TAdoCommand command(QStringLiteral("command"), &connection, kind);
        command.SetText(text);
        lastError.clear();
        try {
            command.Open();
            return 0;
        } catch (const EDatabaseError& error) {
            lastError = QString::fromStdString(error.what());
            return error.nativeCode();
        }
    }

    Tfmodule module;
    QString lastError;
};

// Every procedure the console calls, with valid arguments, on the connection
// the console calls it on.
TEST_F(ConsoleAccountTest, EveryProcedureTheConsoleCallsRuns) {
    fillPlaylist();
    const auto id = [&](const char* key) {
        return songs
            .scalar(QStringLiteral("SELECT idplaylist FROM playlist WHERE namaroom = "
                                   "'ROOM ACCOUNTS' AND ukey = '%1'")
                        .arg(key))
            .toLongLong();
    };
    const struct {
        TAdoConnection* connection;
        QString text;
    } calls[] = {
        {&module.AdoConn, "ViewKategori;"},
        {&module.AdoConn, CallText("CariJudulArtis", {qint64{2}, qint64{0}, qint64{0}, qint64{0},
                                                      "LOVE", "", qint64{0}, qint64{15}})},
        {&module.AdoConn, CallText("ListPlayList", {kRoom})},
        {&module.AdoConn, CallText("SavePlaylist", {qint64{3}, kRoom, "K3"})},
        {&module.AdoConn, CallText("GantiUrutanPlaylist", {id("K1"), id("K2"), kRoom})},
        {&module.AdoConn, CallText("DeleteLaguPlaylist", {id("K2"), kRoom})},
        {&module.AdoConn, "SelectLaguView(1)"},
        {&module.AdoConn, "CekRoom_id(1)"},
        {&module.AdoConn,
         CallText("SimpanRequestLagu", {kRoom, "NAMA", "a@b.invalid", "0812", "JUDUL", "ARTIS", "",
                                        "", "", "", "", "", "", "", ""})},
        {&module.AdoAuthen, CallText("remote_room", {"1111"})},
        {&module.ADOTransaksi, CallText("Caller", {kRoom, qint64{1}})},
        {&module.ADOTransaksi, "ViewCategoryMenu;"},
        {&module.ADOTransaksi, CallText("ViewItemMenu", {qint64{1}})},
    };
    for (const auto& call : calls) {
        EXPECT_EQ(run(*call.connection, TAdoCommand::Kind::StoredProc, call.text), 0)
            << call.text << ": " << lastError;
    }
    // The calls did what they say, on the console's own account: K1 and K2
    // swapped, the entry at K2's old position (now K1) removed, K3 added.
    EXPECT_EQ(songs.rows("SELECT ukey FROM playlist WHERE namaroom = 'ROOM ACCOUNTS' "
                         "ORDER BY idplaylist"),
              QList<QStringList>({{"K2"}, {"K3"}}));
    EXPECT_EQ(songs.scalar("SELECT COUNT(*) FROM requestlagu WHERE namaroom = 'ROOM ACCOUNTS'"), 1);
    EXPECT_EQ(transaksi.scalar("SELECT COUNT(*) FROM panggilan WHERE namaroom = 'ROOM ACCOUNTS'"),
              1);
}

// Putting an entry first: the statements of the console's priority action.
TEST_F(ConsoleAccountTest, ThePlaylistPositionStatementsRun) {
    fillPlaylist();
    const QString room = sqltext::QuotedStr(kRoom);
    for (const QString& statement :
         {"UPDATE playlist SET idplaylist=1000 WHERE  namaroom=" + room + " and idplaylist=0;",
          "UPDATE playlist SET idplaylist=0 WHERE  namaroom=" + room + " and ukey='K2';",
          "select  ukey from playlist  WHERE  namaroom=" + room +
              " and ukey='K1' and not(idplaylist=0) order by idplaylist asc;",
          "UPDATE playlist SET idplaylist=11 WHERE  namaroom=" + room + " and ukey='K1';"}) {
        EXPECT_EQ(run(module.AdoConn, TAdoCommand::Kind::Query, statement), 0)
            << statement << ": " << lastError;
    }
    EXPECT_EQ(songs.rows("SELECT ukey, idplaylist FROM playlist WHERE namaroom = 'ROOM ACCOUNTS' "
                         "ORDER BY idplaylist"),
              QList<QStringList>({{"K2", "0"}, {"K1", "11"}}));
}

// An order as the console submits it: room check, number, head and lines.
TEST_F(ConsoleAccountTest, AnOrderIsSubmittedWhole) {
    TAdoCommand save(QStringLiteral("Adosave"), &module.ADOTransaksi, TAdoCommand::Kind::Query);
    TOrderSubmission submission(save);
    TOrderSubmission::Result result{};
    ASSERT_NO_THROW(result = submission.Submit(QStringLiteral("ROOM 01"), QStringLiteral("CEPAT"),
                                               {{"MK001", 2, "PEDAS"}, {"MN001", 1, ""}},
                                               QDateTime::currentDateTime()));
    ASSERT_EQ(result.outcome, TOrderSubmission::Outcome::Submitted);
    EXPECT_EQ(
        transaksi.rows("SELECT idmenu, qty, idorder, catatan FROM torderroom_rinci WHERE co = '" +
                       result.co + "' ORDER BY id"),
        QList<QStringList>(
            {{"MK001", "2", "BILL-0001", "PEDAS"}, {"MN001", "1", "BILL-0001", ""}}));
}

// What a guest with the console's account could try: each refused by the
// server, and nothing changed.
TEST_F(ConsoleAccountTest, WhatTheConsoleNeverRunsIsRefused) {
    fillPlaylist();
    transaksi.exec(
        "INSERT INTO torder_room (co, idroom, jamorder, catatan, status) "
        "VALUES ('RO0001010001', 1, '2026-01-01 20:00:00', '', 1);\n"
        "INSERT INTO torderroom_rinci (co, idmenu, qty, idorder) "
        "VALUES ('RO0001010001', 'MK001', 1, 'BILL-0001')");
    const Snapshot before = snapshot();
    const struct {
        TAdoConnection* connection;
        TAdoCommand::Kind kind;
        QString text;
    } refused[] = {
        // Every room's playlist emptied, an entry added past the procedure,
        // another room's entry taken over.
        {&module.AdoConn, TAdoCommand::Kind::Query, "DELETE FROM playlist"},
        {&module.AdoConn, TAdoCommand::Kind::Query,
         "INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) VALUES (9, 'ROOM 01', 'X', 1)"},
        {&module.AdoConn, TAdoCommand::Kind::Query,
         "UPDATE playlist SET namaroom = 'ROOM 02' WHERE namaroom = 'ROOM ACCOUNTS'"},
        // The guests' requests with their e-mail addresses and telephone numbers.
        {&module.AdoConn, TAdoCommand::Kind::Query, "SELECT nama, email, telp FROM requestlagu"},
        // The songs database's own helpers: a whole rebuild of the search tables.
        {&module.AdoConn, TAdoCommand::Kind::StoredProc, "KataLaguSusunUlang(1);"},
        // Every room's check-in code.
        {&module.AdoAuthen, TAdoCommand::Kind::Query, "SELECT kode FROM remote"},
        // Bills: order lines deleted or added on any bill, a room's bill repointed.
        {&module.ADOTransaksi, TAdoCommand::Kind::Query, "DELETE FROM torderroom_rinci"},
        {&module.ADOTransaksi, TAdoCommand::Kind::Query, "DELETE FROM torder_room"},
        {&module.ADOTransaksi, TAdoCommand::Kind::Query,
         "UPDATE kamar SET orderid = 'BILL-0002' WHERE idkamar = 1"},
        {&module.ADOTransaksi, TAdoCommand::Kind::Query, "UPDATE torder_room SET status = 4"},
        {&module.ADOTransaksi, TAdoCommand::Kind::Query,
         "UPDATE torderroom_rinci SET qty = 0 WHERE co = 'RO0001010001'"},
        {&module.ADOTransaksi, TAdoCommand::Kind::Query, "UPDATE menu SET hargajual = 1"},
    };
    for (const auto& statement : refused) {
        const int code = run(*statement.connection, statement.kind, statement.text);
        EXPECT_TRUE(IsDenied(code)) << statement.text << ": code " << code << " " << lastError;
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(transaksi.scalar("SELECT hargajual FROM menu WHERE idmenu = 'MK001'").toInt(), 45000);
}

// ---- The room player's account ------------------------------------------------

class PlayerAccountTest : public AccountsTest {
protected:
    void SetUp() override {
        const TSongsDatabase where = ReadSongsDatabase(testsupport::testSettingIni());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), kName);
        db.setHostName(where.host);
        db.setPort(where.port);
        db.setDatabaseName(where.database);
        db.setUserName(QString::fromLatin1(playeraccount::kUser));
        db.setPassword(QString::fromLatin1(playeraccount::kPassword));
        ASSERT_TRUE(db.open()) << db.lastError().text();
    }
    void TearDown() override {
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
        AccountsTest::TearDown();
    }

    // The server's code for a statement on the player's account, 0 when it ran.
    int run(const QString& text) {
        QSqlQuery query(QSqlDatabase::database(kName, false));
        lastError.clear();
        if (query.exec(text)) {
            return 0;
        }
        lastError = query.lastError().text();
        return query.lastError().nativeErrorCode().toInt();
    }

    // The rows of a statement with bound values on the player's account, each
    // as its column texts; none when it failed (lastError says why).
    QList<QStringList> rows(const QString& text, const QVariantList& values) {
        QSqlQuery query(QSqlDatabase::database(kName, false));
        lastError.clear();
        QList<QStringList> result;
        if (!query.prepare(text)) {
            lastError = query.lastError().text();
            return result;
        }
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        if (!query.exec()) {
            lastError = query.lastError().text();
            return result;
        }
        while (query.isSelect() && query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); ++i) {
                row << query.value(i).toString();
            }
            result << row;
        }
        return result;
    }

    static inline const QString kName = QStringLiteral("player account");
    QString lastError;
};

// The room player's statements: its first entries with their songs, the next
// one shown on the TV, a song picked by its id, and the entry it plays removed.
TEST_F(PlayerAccountTest, TheRoomPlayersPlaylistStatementsRun) {
    fillPlaylist();
    const QString first = QStringLiteral(
        "SELECT p.id, p.idlagu, l.durasi, l.judul, l.artis FROM playlist p "
        "LEFT JOIN lagu l ON l.idlagu = p.idlagu WHERE p.namaroom = ? "
        "ORDER BY p.idplaylist, p.id LIMIT 8");
    const QString next = QStringLiteral(
        "SELECT p.idlagu, l.durasi, l.judul, l.artis FROM playlist p "
        "JOIN lagu l ON l.idlagu = p.idlagu WHERE p.namaroom = ? "
        "ORDER BY p.idplaylist, p.id LIMIT 1");
    const QString song =
        QStringLiteral("SELECT l.durasi, l.judul, l.artis FROM lagu l WHERE l.idlagu = ?");
    const QList<QStringList> entries = rows(first, {kRoom});
    ASSERT_EQ(entries.size(), 2) << lastError;
    EXPECT_EQ(entries[0][1], "1");
    EXPECT_EQ(rows(next, {kRoom}).value(0).value(0), "1") << lastError;
    EXPECT_EQ(rows(song, {2}).value(0).value(1),
              songs.scalar("SELECT judul FROM lagu WHERE idlagu = 2").toString())
        << lastError;
    EXPECT_EQ(rows(QStringLiteral("DELETE FROM playlist WHERE id = ?"), {entries[0][0]}),
              QList<QStringList>())
        << lastError;
    EXPECT_TRUE(lastError.isEmpty()) << lastError;
    EXPECT_EQ(songs.rows("SELECT ukey FROM playlist WHERE namaroom = 'ROOM ACCOUNTS'"),
              QList<QStringList>({{"K2"}}));
}

TEST_F(PlayerAccountTest, WhatThePlayerNeverRunsIsRefused) {
    fillPlaylist();
    const Snapshot before = snapshot();
    for (const QString& statement : {
             QStringLiteral("INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) "
                            "VALUES (9, 'ROOM 01', 'X', 1)"),
             // Only the columns it plays from: not the entry keys the consoles chose.
             QStringLiteral("SELECT * FROM playlist"),
             QStringLiteral("UPDATE playlist SET idplaylist = 0"),
             QStringLiteral("UPDATE lagu SET jumlahputar = 0"),
             QStringLiteral("SELECT nama, email, telp FROM requestlagu"),
             QStringLiteral("CALL SavePlaylist(1, 'ROOM 01', 'X')"),
             QStringLiteral("SELECT kode FROM authentification.remote"),
             QStringLiteral("DELETE FROM test_transaksi.torderroom_rinci"),
             QStringLiteral("UPDATE test_transaksi.kamar SET orderid = 'X'"),
         }) {
        const int code = run(statement);
        EXPECT_TRUE(IsDenied(code)) << statement << ": code " << code << " " << lastError;
    }
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
