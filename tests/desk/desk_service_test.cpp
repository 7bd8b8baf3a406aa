// Staff accounts and log-in, the order queue, calls, requests and the live
// pages' version, against the real databases.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "desk/deskerror.h"
#include "desk_fixture.h"
#include "support/qt_printers.h"

namespace {

using desktest::DeskFixture;

using DeskServiceTest = DeskFixture;

TEST_F(DeskServiceTest, AnAdminLogsInWithTheOneTimePasswordAndMustChangeIt) {
    const QString password = desk->CreateAdmin("boss");
    EXPECT_EQ(password.size(), 12);
    // The second CreateAdmin uses the same name and is refused.
    EXPECT_EQ(RefusalCode([&] { desk->CreateAdmin("boss"); }), "name_taken");
    EXPECT_TRUE(transaksi.scalar("SELECT password_hash FROM desk_account WHERE name = 'boss'")
                    .toString()
                    .startsWith("$argon2id$"));

    const LoginResult login = desk->Login("boss", password);
    EXPECT_TRUE(login.session.account.mustChange);
    EXPECT_EQ(login.session.account.role, "admin");
    // The session found by the token must carry the same CSRF token that the log-in returned.
    const std::optional<StaffSession> session = desk->SessionFor(login.token);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->csrfToken, login.session.csrfToken);
    // Only the token's hash is stored.
    EXPECT_EQ(
        transaksi
            .scalar(QStringLiteral("SELECT COUNT(*) FROM desk_session WHERE token_hash = '%1'")
                        .arg(login.token))
            .toInt(),
        0);

    // The old password is checked before the new one's length: a wrong old password with a valid
    // new one gives password_wrong, and the right old password with "short" gives password_length.
    EXPECT_EQ(
        RefusalCode([&] { desk->ChangePassword(session->account, "wrong", "a long new one"); }),
        "password_wrong");
    EXPECT_EQ(RefusalCode([&] { desk->ChangePassword(session->account, password, "short"); }),
              "password_length");
    desk->ChangePassword(session->account, password, "a long new one");
    // After the change the account no longer has to change its password, and the one-time password
    // stops working.
    EXPECT_FALSE(desk->Login("boss", "a long new one").session.account.mustChange);
    EXPECT_EQ(RefusalCode([&] { desk->Login("boss", password); }), "login_failed");

    desk->Logout(login.token);
    EXPECT_FALSE(desk->SessionFor(login.token));
}

// The first password comes from CreateAccount, and the reset is done by the fixture's staff
// account, which the audit names "ratna".
TEST_F(DeskServiceTest, AResetPasswordEndsTheAccountsSessionsAndIsAOneTimeOneAgain) {
    const QString first = desk->CreateAccount(staff, "dewi", "kitchen");
    const LoginResult login = desk->Login("dewi", first);
    const qint64 id = login.session.account.id;
    const QString second = desk->ResetPassword(staff, id);
    EXPECT_NE(second, first);
    // The reset ends the session the first log-in opened.
    EXPECT_FALSE(desk->SessionFor(login.token));
    EXPECT_EQ(RefusalCode([&] { desk->Login("dewi", first); }), "login_failed");
    EXPECT_TRUE(desk->Login("dewi", second).session.account.mustChange);
    // An id that does not belong to any account is refused instead of being ignored.
    EXPECT_EQ(RefusalCode([&] { desk->ResetPassword(staff, id + 1000); }), "account_unknown");

    const QJsonArray accounts = desk->Accounts();
    // The list holds only the one account created here.
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].toObject().value("role").toString(), "kitchen");
    QStringList actions;
    // The audit comes back newest first, so the last log-in heads the expected list.
    for (const QJsonValue& row : desk->Audit(10)) {
        actions << row.toObject().value("account").toString() + ":" +
                       row.toObject().value("action").toString();
    }
    EXPECT_EQ(actions, QStringList({"dewi:login", "ratna:account-reset", "dewi:login",
                                    "ratna:account-create"}));
}

TEST_F(DeskServiceTest, FiveWrongPasswordsInARowSlowThatNameDown) {
    const QString password = desk->CreateAdmin("boss");
    const QString other = desk->CreateAccount(staff, "dewi", "kitchen");
    // Five failures in a row with the same name set up the slowdown checked next.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(RefusalCode([&] { desk->Login("boss", "guess"); }), "login_failed");
    }
    // Now even the right password waits; another name does not.
    EXPECT_EQ(RefusalCode([&] { desk->Login("boss", password); }), "login_slowed");
    EXPECT_EQ(desk->Login("dewi", other).session.account.role, "kitchen");
    // Once the wait is over the right password works and the count starts again.
    transaksi.exec(
        "UPDATE desk_account SET last_failure = NOW() - INTERVAL 31 SECOND WHERE name = 'boss'");
    desk->Login("boss", password);
    // A successful log-in resets the failure count to zero.
    EXPECT_EQ(
        transaksi.scalar("SELECT failed_attempts FROM desk_account WHERE name = 'boss'").toInt(),
        0);
    // An unknown name gets the same code as a wrong password.
    EXPECT_EQ(RefusalCode([&] { desk->Login("nobody", password); }), "login_failed");
}

TEST_F(DeskServiceTest, OrdersAreSplitByStationAndMoveThroughTheirStates) {
    desk->SetStation(staff, 2, "bar");  // MINUMAN
    desk->CheckIn(staff, 2, "BUDI", 60);
    const QString mixed = StoreOrder(2, {"MK001x2", "MN001x1"});
    const QString drinks = StoreOrder(2, {"MN002x4"});
    // The last argument sets the stored status, and an order already at status 3 must not appear
    // in any station's list.
    StoreOrder(2, {"MK002x1"}, 3);  // served already

    // Each order becomes "co:item,item" for its station's lines only, so a mixed order shows
    // different items on each station.
    auto codes = [&](const QString& station) {
        QStringList result;
        for (const QJsonValue& order : desk->Orders(station).value("orders").toArray()) {
            QStringList items;
            for (const QJsonValue& line : order.toObject().value("lines").toArray()) {
                items << line.toObject().value("item").toString();
            }
            result << order.toObject().value("co").toString() + ":" + items.join(',');
        }
        return result;
    };
    // Only category 2 is assigned to the bar, so the MK item of the mixed order lands on the
    // kitchen.
    EXPECT_EQ(codes("kitchen"), QStringList{mixed + ":MK001"});
    EXPECT_EQ(codes("bar"), QStringList({mixed + ":MN001", drinks + ":MN002"}));
    // An empty station lists every line of every open order.
    EXPECT_EQ(codes(""), QStringList({mixed + ":MK001,MN001", drinks + ":MN002"}));
    const QJsonObject first = desk->Orders("").value("orders").toArray()[0].toObject();
    EXPECT_EQ(first.value("room").toString(), "ROOM 02");
    EXPECT_EQ(first.value("state").toString(), "new");
    EXPECT_FALSE(first.value("late").toBool());

    // MoveOrder takes the state the caller believes the order is in; after this move a call still
    // naming "new" gets order_changed.
    desk->MoveOrder(staff, mixed, "new", "preparing");
    EXPECT_EQ(RefusalCode([&] { desk->MoveOrder(staff, mixed, "new", "served"); }),
              "order_changed");
    EXPECT_EQ(RefusalCode([&] { desk->MoveOrder(staff, mixed, "preparing", "bogus"); }),
              "order_move_invalid");
    EXPECT_EQ(RefusalCode([&] { desk->MoveOrder(staff, "RO000000", "new", "served"); }),
              "order_unknown");
    // Reaching "served" stores status 3, and the order then drops out of the queue.
    desk->MoveOrder(staff, mixed, "preparing", "served");
    EXPECT_EQ(
        transaksi
            .scalar(QStringLiteral("SELECT status FROM torder_room WHERE co = '%1'").arg(mixed))
            .toInt(),
        3);
    EXPECT_EQ(codes(""), QStringList{drinks + ":MN002"});
    // Only the two successful moves are audited; the three refused ones leave no row.
    EXPECT_EQ(transaksi.scalar("SELECT COUNT(*) FROM desk_audit WHERE action = 'order'").toInt(),
              2);

    // Moving jamorder 16 minutes back marks the remaining order late.
    transaksi.exec(QStringLiteral("UPDATE torder_room SET jamorder = NOW() - INTERVAL 16 MINUTE "
                                  "WHERE co = '%1'")
                       .arg(drinks));
    EXPECT_TRUE(desk->Orders("").value("orders").toArray()[0].toObject().value("late").toBool());
}

TEST_F(DeskServiceTest, CallsShowUntilAnsweredAndRequestsUntilDone) {
    // Two calls are stored through the consoles' procedure, and the first listed one is then
    // answered.
    transaksi.exec("CALL Caller('ROOM 02', 1);\nCALL Caller('ROOM 01', 2)");
    const QJsonArray calls = desk->Calls();
    ASSERT_EQ(calls.size(), 2);
    const qint64 call = calls[0].toObject().value("id").toInteger();
    desk->AnswerCall(staff, call);
    EXPECT_EQ(desk->Calls().size(), 1);
    // Answering the same call twice is refused.
    EXPECT_EQ(RefusalCode([&] { desk->AnswerCall(staff, call); }), "call_answered");

    // A request stored by the consoles' procedure in the songs database, with one song filled in.
    songs.exec(
        "CALL SimpanRequestLagu('ROOM 02', 'Sari', 's@x.id', '0812', 'LAGU A', 'ARTIS A', "
        "'', '', '', '', '', '', '', '', '')");
    const QJsonArray requests = desk->Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].toObject().value("songs").toArray().size(), 1);
    desk->MarkRequestDone(staff, requests[0].toObject().value("id").toInteger());
    EXPECT_TRUE(desk->Requests().isEmpty());
    // Marking it done sets selesai in the songs database rather than deleting the row.
    EXPECT_EQ(songs.scalar("SELECT selesai FROM requestlagu").toInt(), 1);
}

TEST_F(DeskServiceTest, TheAdminsMenuIsWhatTheConsolesShow) {
    const qint64 category = desk->SaveCategory(staff, std::nullopt, "DESSERT", 5);
    EXPECT_EQ(category, 5);
    // The boolean after the code creates a new item when true and updates an existing one when
    // false, which is why TS001 with true gives item_taken and TS009 with false gives
    // item_unknown.
    desk->SaveItem(staff, "TS001", true, category, "ES CAMPUR", 1850050, true);
    desk->SaveItem(staff, "TS002", true, category, "PUDING", 1500000, true);
    EXPECT_EQ(RefusalCode([&] { desk->SaveItem(staff, "TS001", true, category, "X", 100, true); }),
              "item_taken");
    EXPECT_EQ(RefusalCode([&] { desk->SaveItem(staff, "TS009", false, category, "X", 100, true); }),
              "item_unknown");
    EXPECT_EQ(RefusalCode([&] { desk->SaveItem(staff, "TS003", true, 77, "X", 100, true); }),
              "category_unknown");
    EXPECT_EQ(transaksi.rows("CALL ViewCategoryMenu()").last(), (QStringList{"DESSERT", "5"}));
    // Prices are given in hundredths: 1850050 shows as 18500.5 and 1500000 as 15000.
    EXPECT_EQ(
        transaksi.rows("CALL ViewItemMenu(5)"),
        (QList<QStringList>{{"ES CAMPUR", "18500.5", "TS001"}, {"PUDING", "15000", "TS002"}}));

    // Not available: gone from the consoles, still on the admin's list.
    desk->SaveItem(staff, "TS002", false, category, "PUDING COKLAT", 1600000, false);
    // The unavailable item leaves the consoles' view but stays on Menu, whose price is formatted
    // with two decimals (1600000 becomes "16000.00").
    EXPECT_EQ(transaksi.rows("CALL ViewItemMenu(5)"),
              (QList<QStringList>{{"ES CAMPUR", "18500.5", "TS001"}}));
    const QJsonArray menu = desk->Menu();
    const QJsonObject dessert = menu.last().toObject();
    EXPECT_EQ(dessert.value("items").toArray().size(), 2);
    EXPECT_EQ(dessert.value("items").toArray()[1].toObject().value("price").toString(), "16000.00");
    EXPECT_FALSE(dessert.value("items").toArray()[1].toObject().value("available").toBool());

    // Renaming through the category's id keeps it, and it now sorts first in the consoles'
    // category list.
    desk->SaveCategory(staff, category, "PENCUCI MULUT", 0);
    EXPECT_EQ(transaksi.rows("CALL ViewCategoryMenu()").first(),
              (QStringList{"PENCUCI MULUT", "5"}));
    // Two saved categories and three saved items make five menu audit rows; the refused saves add
    // none.
    EXPECT_EQ(
        transaksi.scalar("SELECT COUNT(*) FROM desk_audit WHERE action LIKE 'menu-%'").toInt(), 5);
}

TEST_F(DeskServiceTest, TheVersionChangesWhenAConsoleStoresAnOrderOrACall) {
    auto fresh = [&] {
        desk = NewDesk();  // no answer kept from before
        return desk->Version();
    };
    // Two fresh desks with nothing changed in between report the same version.
    const QString before = fresh();
    EXPECT_EQ(fresh(), before);
    StoreOrder(2, {"MK001x1"});
    const QString afterOrder = fresh();
    EXPECT_NE(afterOrder, before);
    transaksi.exec("CALL Caller('ROOM 02', 1)");
    EXPECT_NE(fresh(), afterOrder);
}

}  // namespace
