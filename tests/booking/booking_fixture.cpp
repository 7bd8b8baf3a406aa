/*
 * A test fixture that gives each booking test its own rooms, with ids 700 to 799, in the songs
 * database's room table and the authentication database's remote table, deleting them before and
 * after each test. Helpers insert and change those rows, drive the console's preparation and
 * booking-clock handlers by hand, enter a check-in code and press START, and take the songs
 * database out of reach. SetUp must run before any helper, because it points the console's clock
 * at the fixture's now field.
 */
#include "booking_fixture.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTimer>

#include "app/sqltext.h"
#include "app/umodule.h"

namespace testsupport {

namespace {

// Both cleanups delete only rows in this range, so any room a test adds must use an id from 700 to
// 799 to be removed again.
const QString kOwnRooms = QStringLiteral("idroom BETWEEN 700 AND 799");

}  // namespace

void BookingFixture::SetUp() {
    ConsoleFixture::SetUp();
    songs.exec(QStringLiteral("DELETE FROM room WHERE ") + kOwnRooms);
    authen.exec(QStringLiteral("DELETE FROM remote WHERE ") + kOwnRooms);
    // The lambda captures this, so the console reads now on every call, and a test that changes
    // now after SetUp also moves the console's clock.
    console().Now = [this] { return now; };
}

void BookingFixture::TearDown() {
    songs.exec(QStringLiteral("DELETE FROM room WHERE ") + kOwnRooms);
    authen.exec(QStringLiteral("DELETE FROM remote WHERE ") + kOwnRooms);
    // The window's goodbye goes to the scripted room player, whatever room the
    // test left behind.
    console().SYS_IP->setText(room.host());
    console().Sys_Port->setValue(room.port());
    // Marking the link usable lets the goodbye go out instead of being skipped.
    console().perintahSucces = 1;
    ConsoleFixture::TearDown();
}

void BookingFixture::addRoom(const Room& r) {
    // A null time is stored as SQL NULL; otherwise it is quoted in the form '2024-05-17 18:45:12'.
    const QString jam =
        r.jam.isNull() ? QStringLiteral("NULL")
                       : sqltext::QuotedStr(r.jam.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    songs.exec(QStringLiteral("INSERT INTO room (idroom, namaroom, status, players, jam, durasi, "
                              "user) VALUES (%1, %2, %3, %4, %5, %6, %7)")
                   .arg(r.id)
                   .arg(sqltext::QuotedStr(r.name))
                   .arg(r.status)
                   .arg(r.players)
                   .arg(jam)
                   .arg(r.durasi)
                   .arg(sqltext::QuotedStr(r.user)));
    // The port and address come from the scripted room player rather than from r, so every
    // check-in code leads to it.
    authen.exec(QStringLiteral("INSERT INTO remote (kode, idroom, port, channel, ip_address) "
                               "VALUES (%1, %2, %3, %4, %5)")
                    .arg(sqltext::QuotedStr(r.code))
                    .arg(r.id)
                    .arg(room.port())
                    .arg(sqltext::QuotedStr(r.channel))
                    .arg(sqltext::QuotedStr(room.host())));
}

void BookingFixture::updateRoom(int id, const QString& assignments) {
    // The assignments text goes into the SQL as it is, so updateRoom(730, "status = 0") runs
    // UPDATE room SET status = 0 WHERE idroom = 730.
    songs.exec(QStringLiteral("UPDATE room SET %1 WHERE idroom = %2").arg(assignments).arg(id));
}

void BookingFixture::startUp() {
    Tfplayer& c = console();
    c.preparationTimer = 0;
    c.AdvPanel1->show();
    c.setEnabled(false);
    c.pnlStanby->show();
    preparationTicks(4);
    ASSERT_TRUE(c.isEnabled()) << logEntries().join('\n').toStdString();
    clearRecords();
}

void BookingFixture::checkIn(const QString& code) {
    console().edtscan->setText(code);
    console().AdvSmoothButton5->click();
}

bool BookingFixture::startQuitsTheApplication(const QString& code) {
    // The check-in runs inside the event loop that exec starts. A second queued exit(7) ends that
    // loop if START did not, so exec returns 0 only when START itself asked the application to
    // quit.
    QTimer::singleShot(0, [&] {
        checkIn(code);
        QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
    });
    return QCoreApplication::exec() == 0;
}

void BookingFixture::bookingRuns(const Room& room) {
    updateRoom(room.id, "status = 1, players = 1");
    checkIn(room.code);
    preparationTicks(3);
    ASSERT_FALSE(standbyShown());
    ASSERT_FALSE(loadingShown());
}

void BookingFixture::preparationTicks(int n) {
    for (int i = 0; i < n; ++i) {
        console().TimerPreparationTimer();
        // A probe runs beside the console's thread: the next tick finds its
        // outcome however long a busy machine took to bring it.
        if (console().ProbePending()) {
            EXPECT_TRUE(console().WaitForProbe(kProbeWaitMs));
        }
    }
}

void BookingFixture::clockTicks(int n) {
    for (int i = 0; i < n; ++i) {
        console().TmrHandleTimer();
    }
}

QString ClosedPort() {
    QTcpServer server;
    // Port 0 lets the system choose a free port; closing the server leaves a port number with no
    // listener.
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return QString::number(port);
}

void BookingFixture::cutSongsDatabase() {
    // The server still answers for the check-in codes; the songs database is gone.
    module->DatabaseLagu = QStringLiteral("no_such_songs_database");
    // The connection is closed so that the console cannot go on using one that was opened before
    // the database name changed.
    module->AdoConn.Close();
}

}  // namespace testsupport
