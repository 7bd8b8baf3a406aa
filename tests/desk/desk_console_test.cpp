// The desk and the real console together: the console (lyrabox on Qt's
// offscreen platform, driven as a guest drives it) enters a room with the code
// the desk made, and goes back to standby when the desk ends the booking; and
// the same night through the desk's pages in headless chromium, against the
// real lyrabox-desk program.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include "desk/deskservice.h"
#include "desk/secrets.h"
#include "room_fixture.h"
#include "support/admin_db.h"

namespace {

class DeskConsoleTest : public e2e::RoomTest {
protected:
    // Calls secrets::Init before the base fixture and before building the DeskService, then makes
    // room 1 free in both databases: players 0 and status 0 in songs, and no sale or check-in in
    // transaksi, so the desk can check it in.
    void SetUp() override {
        secrets::Init();
        RoomTest::SetUp();
        // ROOM 01 between two guests: free, its bill closed.
        songs->exec(QStringLiteral("UPDATE room SET status = 0, players = 0 WHERE idroom = 1"));
        transaksi->exec(
            QStringLiteral("UPDATE kamar SET jual = 0, statuschekin = 0 WHERE idkamar = 1"));
        // The service reads the same settings file as the console but connects with the desk's own
        // database account. It is rebuilt in every SetUp, so each test starts with a fresh
        // service.
        desk = std::make_unique<DeskService>(
            DeskSettings::Load(QStringLiteral(LYRABOX_E2E_SETTING_INI)),
            DatabaseAccount{QStringLiteral(LYRABOX_DESK_DB_USER),
                            QStringLiteral(LYRABOX_DESK_DB_PASSWORD)});
    }

    // The desk is released before the base fixture tears down, so the service is gone before the
    // room fixture closes its side.
    void TearDown() override {
        desk.reset();
        RoomTest::TearDown();
        // The other tests enter ROOM 01 with its demo code.
        songs->exec(QStringLiteral(
            "DELETE FROM authentification.remote WHERE idroom = 1;\n"
            "INSERT INTO authentification.remote (kode, idroom, port, channel, ip_address) "
            "VALUES ('1111', 1, 5001, 'CH1', '127.0.0.1')"));
        // Deletes every booking and audit row the desk wrote, and reopens room 1's bill as
        // BILL-0001 with jual and statuschekin set to 1.
        transaksi->exec(
            QStringLiteral("DELETE FROM desk_booking;\nDELETE FROM desk_audit;\n"
                           "UPDATE kamar SET orderid = 'BILL-0001', jual = 1, statuschekin = 1 "
                           "WHERE idkamar = 1"));
    }

    std::unique_ptr<DeskService> desk;
    // The staff identity passed to each desk call: id 1, name, role "desk" and a false flag.
    StaffAccount staff{1, QStringLiteral("ratna"), QStringLiteral("desk"), false};
};

TEST_F(DeskConsoleTest,
       TheConsoleEntersWithTheDesksCodeAndReturnsToStandbyWhenTheDeskEndsTheBooking) {
    // The code has to be typed on the standby screen, so the test waits for it before checking in.
    ASSERT_TRUE(waitUntil([&] { return onStandby(); }));
    // CheckIn answers with a JSON object. Its "code" is typed at the console and its "booking" id
    // is later passed to End.
    const QJsonObject booking = desk->CheckIn(staff, 1, QStringLiteral("SARI"), 60);
    const QString code = booking.value(QStringLiteral("code")).toString();

    typeCodeAndStart(code);
    ASSERT_TRUE(waitUntil([&] { return inRoom(); }, 30000));
    EXPECT_EQ(guest.text(QStringLiteral("Sys_User")), QStringLiteral("SARI"));
    // A queued song for ROOM 01, placed so the count after End shows that ending the booking
    // clears the room's playlist.
    songs->exec(
        QStringLiteral("INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) "
                       "VALUES (1, 'ROOM 01', 'K1', 1)"));

    desk->End(staff, booking.value(QStringLiteral("booking")).toInteger());
    // The console's clock re-reads the booking record every nine ticks.
    ASSERT_TRUE(waitUntil([&] { return onStandby(); }, 30000));
    EXPECT_EQ(
        songs->scalar(QStringLiteral("SELECT COUNT(*) FROM playlist WHERE namaroom = 'ROOM 01'"))
            .toInt(),
        0);

    // The booking's code no longer enters, nor does the room's old one.
    // The guest driver takes the next question only once START's handler has
    // run, and a code that enters leaves the standby screen within it.
    for (const QString& old : {code, QStringLiteral("1111")}) {
        typeCodeAndStart(old);
        // There is no wait here. A rejected code leaves the console where it was, and an accepted
        // one would already have left standby.
        EXPECT_TRUE(onStandby()) << old.toStdString();
    }
}

// The real lyrabox-desk on the room's databases and the desk's pages in headless
// chromium (browser/desk_page_driver.py, one step at a time).
class DeskPagesConsoleTest : public DeskConsoleTest {
protected:
    // An empty python path means the browser tools were not found, and the test skips before any
    // database or process is touched.
    void SetUp() override {
        if (QString(LYRABOX_PAGE_PYTHON).isEmpty()) {
            GTEST_SKIP() << "chromium, chromedriver or /usr/bin/python3 missing";
        }
        DeskConsoleTest::SetUp();
        ASSERT_TRUE(state.isValid());
        // Gets a free loopback port by listening on port 0, then closes the probe so the desk
        // program can bind that port itself.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        // The desk's database user and password go in a separate file, which the settings name
        // through AccountFile.
        QFile account(state.filePath(QStringLiteral("account")));
        ASSERT_TRUE(account.open(QIODevice::WriteOnly));
        account.write(
            QStringLiteral("User=%1\nPassword=%2\n")
                .arg(QStringLiteral(LYRABOX_DESK_DB_USER), QStringLiteral(LYRABOX_DESK_DB_PASSWORD))
                .toUtf8());
        account.close();
        QFile room(QStringLiteral(LYRABOX_E2E_SETTING_INI));
        ASSERT_TRUE(room.open(QIODevice::ReadOnly));
        // desk.ini is the room's settings file copied whole, with a [Desk] section added. That
        // section holds the listen address, the web pages, the temporary state directory and the
        // account file.
        QFile settings(state.filePath(QStringLiteral("desk.ini")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(room.readAll());
        settings.write(
            QStringLiteral("\n[Desk]\nListen=127.0.0.1:%1\nWebRoot=%2\nStateDir=%3\n"
                           "AccountFile=%4\n")
                .arg(port)
                .arg(QStringLiteral(LYRABOX_DESK_WEB_ROOT), state.path(), account.fileName())
                .toUtf8());
        settings.close();
        base = QStringLiteral("http://127.0.0.1:%1").arg(port);

        // Both runs of the desk program get LYRABOX_LOOPBACK_ONLY=1 on top of the test's own
        // environment.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LYRABOX_LOOPBACK_ONLY"), QStringLiteral("1"));
        // create-admin runs to completion first. Its trimmed standard output is the password the
        // "login" step uses for boss.
        QProcess admin;
        admin.setProcessEnvironment(environment);
        admin.start(QStringLiteral(LYRABOX_DESK_PROGRAM),
                    {QStringLiteral("--settings"), settings.fileName(),
                     QStringLiteral("create-admin"), QStringLiteral("boss")});
        ASSERT_TRUE(admin.waitForFinished(30000));
        ASSERT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
        password = QString::fromUtf8(admin.readAllStandardOutput()).trimmed();

        deskProgram.setProcessEnvironment(environment);
        deskProgram.start(QStringLiteral(LYRABOX_DESK_PROGRAM),
                          {QStringLiteral("--settings"), settings.fileName()});
        // Polls until the program's stderr says "serving" or the program exits. The stderr is kept
        // in deskLog so a failure message can show it.
        ASSERT_TRUE(waitUntil([&] {
            deskLog += deskProgram.readAllStandardError();
            return deskLog.contains("serving") || deskProgram.state() == QProcess::NotRunning;
        })) << deskLog.toStdString();
        // A program that exited during startup also ends the wait above, so it is told apart here.
        ASSERT_EQ(deskProgram.state(), QProcess::Running) << deskLog.toStdString();

        pages.start(QStringLiteral(LYRABOX_PAGE_PYTHON),
                    {QStringLiteral(LYRABOX_PAGE_DRIVER), base});
        // The driver's first line must be "ready". Sixty seconds are allowed because this covers
        // starting the browser.
        ASSERT_EQ(Answer(60000), QJsonValue(QStringLiteral("ready")));
    }

    // Stops the page driver with a "quit" line and kills it if it has not exited within 20 s. The
    // desk program gets terminate, then kill after 10 s. Sessions and accounts from create-admin
    // and login are removed before the base teardown.
    void TearDown() override {
        if (pages.state() != QProcess::NotRunning) {
            pages.write("[\"quit\"]\n");
            if (!pages.waitForFinished(20000)) {
                pages.kill();
                pages.waitForFinished();
            }
        }
        if (deskProgram.state() != QProcess::NotRunning) {
            deskProgram.terminate();
            if (!deskProgram.waitForFinished(10000)) {
                deskProgram.kill();
                deskProgram.waitForFinished();
            }
        }
        // The guard covers a run that skipped before the base SetUp.
        if (transaksi) {
            transaksi->exec(QStringLiteral("DELETE FROM desk_session;\nDELETE FROM desk_account;"));
        }
        DeskConsoleTest::TearDown();
    }

    // One step on the pages; its value, or null after a failure it reports.
    QJsonValue Page(const QJsonArray& command, int timeoutMs = 30000) {
        // Each step is one compact JSON array on one line of the driver's stdin, for example
        // ["check_in",1,"SARI",60].
        pages.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + "\n");
        return Answer(timeoutMs);
    }

    // Waits for a whole line or for the driver to exit. No line means a failure that includes the
    // driver's stderr. A line is parsed as an object: "ok" false adds its "error" as a failure,
    // otherwise its "value" is returned. Every failure returns a null value.
    QJsonValue Answer(int timeoutMs) {
        if (!waitUntil([&] { return pages.canReadLine() || pages.state() == QProcess::NotRunning; },
                       timeoutMs) ||
            !pages.canReadLine()) {
            ADD_FAILURE() << "the page driver did not answer: "
                          << pages.readAllStandardError().toStdString();
            return {};
        }
        const QJsonObject answer = QJsonDocument::fromJson(pages.readLine()).object();
        if (!answer.value(QStringLiteral("ok")).toBool()) {
            ADD_FAILURE() << answer.value(QStringLiteral("error")).toString().toStdString();
            return {};
        }
        return answer.value(QStringLiteral("value"));
    }

    // Holds the account file, desk.ini and the desk's state. It is removed together with the
    // fixture.
    QTemporaryDir state;
    QString base;
    QString password;
    QProcess deskProgram;
    QByteArray deskLog;
    QProcess pages;
};

TEST_F(DeskPagesConsoleTest, TheConsolesOrderReachesTheKitchenPageAndTheBoardRunsTheRoom) {
    ASSERT_TRUE(waitUntil([&] { return onStandby(); }));
    // Page only records failures, so this assertion stops the test when login did not succeed.
    Page({"login", "boss", password, "boss's own password"});
    ASSERT_FALSE(HasFailure());

    // Checked in on the board: the console enters with the code it shows.
    const QString code = Page({"check_in", 1, "SARI", 60}).toString();
    // The page's check-in must show a code of exactly six characters.
    ASSERT_EQ(code.size(), 6) << code.toStdString();
    typeCodeAndStart(code);
    ASSERT_TRUE(waitUntil([&] { return inRoom(); }, 30000));
    EXPECT_EQ(guest.text(QStringLiteral("Sys_User")), QStringLiteral("SARI"));

    // An order from the console, watched on the kitchen's page.
    Page({"kitchen"});
    guest.skinTap(QStringLiteral("emenu"));
    ASSERT_TRUE(waitUntil([&] { return guest.visible(QStringLiteral("PanelOrder")); }));
    const int categoryRow =
        guest.rowContaining(QStringLiteral("AdvCategory"), QStringLiteral("MAKANAN"));
    ASSERT_GE(categoryRow, 0);
    guest.tapRow(QStringLiteral("AdvCategory"), categoryRow);
    // The waiting lambda assigns itemRow, so after the wait it holds the row where the item was
    // found.
    int itemRow = -1;
    ASSERT_TRUE(waitUntil([&] {
        return (itemRow = guest.rowContaining(QStringLiteral("AdvItem"),
                                              QStringLiteral("NASI GORENG SPESIAL"))) >= 0;
    }));
    guest.tapRowButton(QStringLiteral("AdvItem"), itemRow);
    ASSERT_TRUE(waitUntil([&] { return guest.visible(QStringLiteral("PanelViewOrder")); }));
    guest.tap(QStringLiteral("BtPlusOrder"));
    guest.typeOn(QStringLiteral("AdvSmoothTouchKeyBoard2"), QStringLiteral("PEDAS"));
    ASSERT_TRUE(waitUntil([&] { return guest.text(QStringLiteral("Catatan")) == "PEDAS"; }));
    guest.tap(QStringLiteral("addOrder"));
    ASSERT_TRUE(waitUntil([&] { return !guest.visible(QStringLiteral("PanelViewOrder")); }));
    guest.tap(QStringLiteral("PanelOrder/AdvSmoothButton3"));
    ASSERT_TRUE(waitUntil([&] { return guest.visible(QStringLiteral("PnlVerify")); }));
    // The console shows a verification code that the guest has to type back on its keyboard before
    // AdvOK accepts the order.
    const QString verify = guest.text(QStringLiteral("LblVerify"));
    guest.typeOn(QStringLiteral("AdvSmoothTouchKeyBoard2"), verify);
    ASSERT_TRUE(waitUntil([&] { return guest.text(QStringLiteral("AeVeryfy")) == verify; }));
    // Earlier tests on these databases may have left orders of this room.
    const auto lastOrder = [&] {
        // The highest co of room 1's orders, or an empty string when there are none.
        return transaksi
            ->scalar(
                QStringLiteral("SELECT COALESCE(MAX(co), '') FROM torder_room WHERE idroom = 1"))
            .toString();
    };
    // Taken before AdvOK, so any different value afterwards is the new order.
    const QString before = lastOrder();
    guest.tap(QStringLiteral("AdvOK"));
    // The moment the console has stored it (seen here within 50 ms) starts the 2 s.
    QString co;
    ASSERT_TRUE(waitUntil([&] {
        co = lastOrder();
        return co != before;
    }));
    const double seconds = Page({"await_order", co, 2.0}).toDouble(-1);
    EXPECT_GE(seconds, 0.0) << "not on the kitchen's page within 2 s";
    EXPECT_LT(seconds, 2.0);
    const QString shown = Page({"order_text", co}).toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("NASI GORENG SPESIAL"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("PEDAS"))) << shown.toStdString();
    Page({"serve", co});
    // After "serve", the order's status in torder_room must be 3.
    EXPECT_EQ(
        transaksi->scalar(QStringLiteral("SELECT status FROM torder_room WHERE co = '%1'").arg(co))
            .toInt(),
        3);

    // Ended on the board: its bill, the room player told, the console on standby.
    songs->exec(
        QStringLiteral("INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) "
                       "VALUES (1, 'ROOM 01', 'K1', 1)"));
    room.forget();
    // The bill must have exactly one line, the single order, and no warnings.
    const QJsonObject bill = Page({"end", 1}).toObject();
    EXPECT_EQ(bill.value(QStringLiteral("lines")).toArray().size(), 1);
    EXPECT_EQ(bill.value(QStringLiteral("warnings")).toArray(), QJsonArray());
    EXPECT_TRUE(waitUntil([&] { return sent().contains(QStringLiteral("GI#")); }))
        << sent().join(' ').toStdString();
    ASSERT_TRUE(waitUntil([&] { return onStandby(); }, 30000));
    EXPECT_EQ(
        songs->scalar(QStringLiteral("SELECT COUNT(*) FROM playlist WHERE namaroom = 'ROOM 01'"))
            .toInt(),
        0);
    // Typed once more after the end; the console has to stay on standby.
    typeCodeAndStart(code);
    EXPECT_TRUE(onStandby()) << "the ended booking's code still enters";
}

}  // namespace
