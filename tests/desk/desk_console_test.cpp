// The desk and the real console together: the console (lyrabox on Qt's
// offscreen platform, driven as a guest drives it) enters a room with the code
// the desk made, and goes back to standby when the desk ends the booking.
#include <gtest/gtest.h>

#include "desk/deskservice.h"
#include "desk/secrets.h"
#include "room_fixture.h"
#include "support/admin_db.h"

namespace {

class DeskConsoleTest : public e2e::RoomTest {
protected:
    void SetUp() override {
        secrets::Init();
        RoomTest::SetUp();
        // ROOM 01 between two guests: free, its bill closed.
        songs->exec(QStringLiteral("UPDATE room SET status = 0, players = 0 WHERE idroom = 1"));
        transaksi->exec(
            QStringLiteral("UPDATE kamar SET jual = 0, statuschekin = 0 WHERE idkamar = 1"));
        desk = std::make_unique<DeskService>(
            DeskSettings::Load(QStringLiteral(LYRABOX_E2E_SETTING_INI)),
            DatabaseAccount{QStringLiteral(LYRABOX_DESK_DB_USER),
                            QStringLiteral(LYRABOX_DESK_DB_PASSWORD)});
    }

    void TearDown() override {
        desk.reset();
        RoomTest::TearDown();
        // The other tests enter ROOM 01 with its demo code.
        songs->exec(QStringLiteral(
            "DELETE FROM authentification.remote WHERE idroom = 1;\n"
            "INSERT INTO authentification.remote (kode, idroom, port, channel, ip_address) "
            "VALUES ('1111', 1, 5001, 'CH1', '127.0.0.1')"));
        transaksi->exec(
            QStringLiteral("DELETE FROM desk_booking;\nDELETE FROM desk_audit;\n"
                           "UPDATE kamar SET orderid = 'BILL-0001', jual = 1, statuschekin = 1 "
                           "WHERE idkamar = 1"));
    }

    std::unique_ptr<DeskService> desk;
    StaffAccount staff{1, QStringLiteral("ratna"), QStringLiteral("desk"), false};
};

TEST_F(DeskConsoleTest,
       TheConsoleEntersWithTheDesksCodeAndReturnsToStandbyWhenTheDeskEndsTheBooking) {
    ASSERT_TRUE(waitUntil([&] { return onStandby(); }));
    const QJsonObject booking = desk->CheckIn(staff, 1, QStringLiteral("SARI"), 60);
    const QString code = booking.value(QStringLiteral("code")).toString();

    typeCodeAndStart(code);
    ASSERT_TRUE(waitUntil([&] { return inRoom(); }, 30000));
    EXPECT_EQ(guest.text(QStringLiteral("Sys_User")), QStringLiteral("SARI"));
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
    for (const QString& old : {code, QStringLiteral("1111")}) {
        typeCodeAndStart(old);
        settle(3000);
        EXPECT_TRUE(onStandby()) << old.toStdString();
    }
}

}  // namespace
