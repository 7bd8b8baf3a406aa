/*
 * Gives each desk test one known database state and a desk service to drive. The constructor
 * initializes the secrets. SetUp resets the demo rows in the transaksi, auth and songs databases,
 * then builds the service from the suite's settings and the build's database account. TearDown
 * destroys the service before resetting the rows again. The other helpers run the queries a room
 * console runs, or write an order the way a console writes it, so a test can check what the
 * service left behind.
 */
#include "desk_fixture.h"

#include "desk/secrets.h"
#include "support/test_paths.h"

namespace desktest {

DeskFixture::DeskFixture() {
    // Runs once per test object, before SetUp builds any desk.
    secrets::Init();
}

DeskSettings DeskFixture::Settings() {
    // Static, so subclasses can build other services on the same settings; the file is loaded
    // again on each call.
    return DeskSettings::Load(testsupport::testSettingIni());
}

DatabaseAccount DeskFixture::Account() {
    // The credentials come from compile-time macros, so every desk of a run uses the same account.
    return DatabaseAccount{QStringLiteral(LYRABOX_DESK_DB_USER),
                           QStringLiteral(LYRABOX_DESK_DB_PASSWORD)};
}

std::unique_ptr<DeskService> DeskFixture::NewDesk() const {
    return std::make_unique<DeskService>(Settings(), Account());
}

void DeskFixture::SetUp() {
    // Resetting first as well keeps rows left by an earlier run that died mid-test out of this
    // one; the desk is built only once the rows are back.
    PutDemoBack();
    desk = NewDesk();
}

void DeskFixture::TearDown() {
    // The service goes first, so the reset below runs with no desk object left on these databases.
    desk.reset();
    PutDemoBack();
}

void DeskFixture::PutDemoBack() {
    // Clears every desk table and console order, returns room 2 to bill BILL-0002 with jual and
    // statuschekin at 0, and drops rooms after 2, TS menu items and categories past 4, which are
    // what tests add.
    transaksi.exec(QStringLiteral(
        "DELETE FROM desk_booking;\n"
        "DELETE FROM desk_session;\n"
        "DELETE FROM desk_account;\n"
        "DELETE FROM desk_audit;\n"
        "DELETE FROM desk_room_rate;\n"
        "DELETE FROM desk_station;\n"
        "DELETE FROM torder_room;\n"
        "DELETE FROM desk_line_price;\n"
        "DELETE FROM panggilan;\n"
        "UPDATE kamar SET orderid = 'BILL-0002', jual = 0, statuschekin = 0 WHERE idkamar = 2;\n"
        "DELETE FROM kamar WHERE idkamar > 2;\n"
        "DELETE FROM menu WHERE idmenu LIKE 'TS%';\n"
        "DELETE FROM kategorimenu WHERE id > 4"));
    // Only room 2's code row is recreated here; a test that moves room 1's port must put it back
    // itself.
    auth.exec(
        QStringLiteral("DELETE FROM remote WHERE idroom = 2;\n"
                       "INSERT INTO remote (kode, idroom, port, channel, ip_address) "
                       "VALUES ('2222', 2, 5002, 'CH2', '127.0.0.1')"));
    songs.exec(
        QStringLiteral("UPDATE room SET status = 0, players = 0, jam = NULL, durasi = 0, user = '' "
                       "WHERE idroom = 2;\n"
                       "DELETE FROM playlist WHERE namaroom = 'ROOM 02';\n"
                       "DELETE FROM requestlagu"));
}

bool DeskFixture::ConsoleEnters(const QString& code) {
    const QList<QStringList> lookup = auth.rows(QStringLiteral("CALL remote_room('%1')").arg(code));
    // Zero matches and several matches both count as not entering.
    if (lookup.size() != 1) {
        return false;
    }
    const QList<QStringList> record =
        songs.rows(QStringLiteral("CALL CekRoom_id(%1)").arg(lookup[0][0]));
    // The lookup's first cell is the room id; entry needs exactly one record whose first two
    // columns both read "1".
    return record.size() == 1 && record[0][0] == QLatin1String("1") &&
           record[0][1] == QLatin1String("1");
}

bool DeskFixture::RoomMayOrder(const QString& room) {
    // After the reset room 2 has jual and statuschekin at 0, so this is false until something sets
    // both to 1.
    return transaksi
               .rows(
                   QStringLiteral("select idkamar, namakamar, orderid from kamar where jual=1 and "
                                  "statuschekin=1 and namakamar = '%1'")
                       .arg(room))
               .size() == 1;
}

QStringList DeskFixture::CodesOf(int roomId) {
    QStringList codes;
    for (const QStringList& row :
         auth.rows(QStringLiteral("SELECT kode FROM remote WHERE idroom = %1").arg(roomId))) {
        codes << row[0];
    }
    return codes;
}

QString DeskFixture::StoreOrder(int roomId, const QStringList& itemsAndQuantities, int status) {
    // Static, so numbers keep rising across every test of the process: the first call gives
    // RO9912310001, the second RO9912310002.
    static int sequence = 0;
    const QString co = QStringLiteral("RO991231%1").arg(++sequence, 4, 10, QLatin1Char('0'));
    // Lines are filed on the room's current bill, which is BILL-0002 for room 2 after the reset.
    const QString bill =
        transaksi.scalar(QStringLiteral("SELECT orderid FROM kamar WHERE idkamar = %1").arg(roomId))
            .toString();
    transaksi.exec(QStringLiteral("INSERT INTO torder_room (co, idroom, jamorder, catatan, status) "
                                  "VALUES ('%1', %2, NOW(), 'no ice', %3)")
                       .arg(co)
                       .arg(roomId)
                       .arg(status));
    for (const QString& line : itemsAndQuantities) {
        // An entry such as "TS001x2" splits into menu id TS001 and quantity 2, so a menu id must
        // not itself contain an 'x'.
        const QStringList parts = line.split(QLatin1Char('x'));
        transaksi.exec(
            QStringLiteral("INSERT INTO torderroom_rinci (co, idmenu, qty, idorder, catatan) "
                           "VALUES ('%1', '%2', %3, '%4', '')")
                .arg(co, parts[0], parts[1], bill));
    }
    return co;
}

}  // namespace desktest
