// Check-in, extend and end against the real databases, as the console then sees
// them: the code typed on its standby screen, its room check before an order.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <barrier>
#include <future>
#include <stdexcept>
#include <thread>

#include "desk/deskerror.h"
#include "desk/roomprobe.h"
#include "desk_fixture.h"
#include "support/qt_printers.h"
#include "support/room_on_loopback.h"
#include "support/roomplayer_script.h"

namespace {

using desktest::DeskFixture;

// Helpers for the booking tests, built on DeskFixture's desk, staff account, databases and console
// checks.
class DeskBookingTest : public DeskFixture {
protected:
    // Checks room 2 in with a fixed guest and, by default, 90 minutes. The returned object carries
    // the guest's code, the booking id and the bill number.
    QJsonObject CheckInRoom2(int minutes = 90) {
        return desk->CheckIn(staff, 2, QStringLiteral("ANI O'HARA"), minutes);
    }

    // The board's entry of one room.
    QJsonObject BoardRoom(int roomId) {
        // Returns an empty object when no room has that id, so value() on it gives defaults
        // instead of failing.
        for (const QJsonValue& room : desk->Board(true).value("rooms").toArray()) {
            if (room.toObject().value("id").toInt() == roomId) {
                return room.toObject();
            }
        }
        return {};
    }

    // ROOM 02 as other software starts a booking: both flags, the guest, the
    // time and minutes in the booking record, its bill opened, no desk booking.
    void StartRoom2Elsewhere() {
        // Sets the songs database's room row to running (status, players, guest, time, minutes)
        // and gives it a playlist row. The flags and bill go in the bookings database. No
        // desk_booking row is written, which is what makes the board show the booking as started
        // elsewhere.
        songs.exec(
            "UPDATE room SET status = 1, players = 1, user = 'WALK IN', "
            "jam = '2026-01-02 20:00:00', durasi = 60 WHERE idroom = 2;\n"
            "INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) VALUES (1, 'ROOM 02', 'K1', "
            "1)");
        transaksi.exec("UPDATE kamar SET jual = 1, statuschekin = 1 WHERE idkamar = 2");
    }

    // The same change on two desks started at once (as on two PCs): "done" or
    // the refusal's code of each, sorted. Any other failure is its message.
    QStringList TwoDesksAtOnce(const std::function<void(DeskService&)>& act) {
        // A second service on the same databases, standing for a desk on another PC.
        std::unique_ptr<DeskService> other = NewDesk();
        // Both threads wait at the barrier so that the two calls start together and their database
        // work overlaps as much as possible.
        std::barrier start(2);
        QString outcomes[2];
        // Each thread writes only its own slot: "done", the DeskError's code, or any other
        // exception's message.
        auto run = [&](DeskService& service, QString& outcome) {
            start.arrive_and_wait();
            try {
                act(service);
                outcome = "done";
            } catch (const DeskError& error) {
                outcome = error.Code();
            } catch (const std::exception& error) {
                outcome = QString::fromUtf8(error.what());
            }
        };
        std::thread first([&] { run(*desk, outcomes[0]); });
        std::thread second([&] { run(*other, outcomes[1]); });
        // Both threads are joined before the outcomes are read.
        first.join();
        second.join();
        // Sorting makes the result independent of which desk won the race.
        QStringList sorted{outcomes[0], outcomes[1]};
        sorted.sort();
        return sorted;
    }

    // The id is formatted as a number into the query; an id with no row gives an empty string.
    QString BookingState(qint64 id) {
        return transaksi
            .scalar(QStringLiteral("SELECT state FROM desk_booking WHERE id = %1").arg(id))
            .toString();
    }

    // Throws at the named steps, as a database that went away there would.
    static std::function<void(const QString&)> FailAt(QStringList steps) {
        // The desk calls the hook with each step's name. Throwing at the listed names stands for a
        // database lost at that point, and "repair" in the list makes the desk's own immediate
        // undo fail too.
        return [steps](const QString& step) {
            if (steps.contains(step)) {
                throw std::runtime_error(("cut off at " + step).toStdString());
            }
        };
    }
};

// The new code has six digits and no leading zero. It becomes room 2's only code, so the old
// "2222" no longer opens the console. The room's bill is the booking's bill, and its end time lies
// 89 to 90 minutes ahead; BETWEEN allows for a minute boundary passing during the test.
TEST_F(DeskBookingTest, CheckInLetsTheConsoleEnterWithTheNewCodeOnly) {
    const QJsonObject booking = CheckInRoom2(90);
    const QString code = booking.value("code").toString();

    EXPECT_TRUE(QRegularExpression("^[1-9][0-9]{5}$").match(code).hasMatch()) << code.toStdString();
    EXPECT_TRUE(ConsoleEnters(code));
    EXPECT_FALSE(ConsoleEnters("2222"));
    EXPECT_EQ(CodesOf(2), QStringList{code});
    EXPECT_TRUE(RoomMayOrder("ROOM 02"));
    EXPECT_EQ(transaksi.scalar("SELECT orderid FROM kamar WHERE idkamar = 2").toString(),
              booking.value("bill").toString());
    // The booking record: the guest, the minutes, and the end of the booked
    // time that the console's clock counts down to.
    EXPECT_EQ(songs.rows("SELECT user, durasi, TIMESTAMPDIFF(MINUTE, NOW(), jam) BETWEEN 89 AND 90 "
                         "FROM room WHERE idroom = 2"),
              (QList<QStringList>{{"ANI O'HARA", "90", "1"}}));
    // A finished check-in leaves the booking active and exactly one audit row.
    EXPECT_EQ(BookingState(booking.value("booking").toInteger()), "active");
    EXPECT_EQ(transaksi.rows("SELECT account, action, subject FROM desk_audit"),
              (QList<QStringList>{{"ratna", "checkin", "ROOM 02"}}));
}

// A busy room, whether booked by the desk or by another program, is refused with room_busy, and an
// unknown one with room_unknown. A room with no remote row and status 0 is refused with
// room_no_player.
TEST_F(DeskBookingTest, CheckInRefusesARoomThatIsTakenOrUnknown) {
    CheckInRoom2();
    EXPECT_EQ(RefusalCode([&] { CheckInRoom2(); }), "room_busy");
    // ROOM 01 runs a booking that another program started.
    EXPECT_EQ(RefusalCode([&] { desk->CheckIn(staff, 1, "X", 60); }), "room_busy");
    EXPECT_EQ(RefusalCode([&] { desk->CheckIn(staff, 99, "X", 60); }), "room_unknown");
    auth.exec("DELETE FROM remote WHERE idroom = 1");
    songs.exec("UPDATE room SET status = 0 WHERE idroom = 1");
    EXPECT_EQ(RefusalCode([&] { desk->CheckIn(staff, 1, "X", 60); }), "room_no_player");
    // Puts back room 1's status and its remote row (code 1111, port 5001) so the rest of the test
    // sees the fixture's room again.
    songs.exec("UPDATE room SET status = 1 WHERE idroom = 1");
    auth.exec(
        "INSERT INTO remote (kode, idroom, port, channel, ip_address) "
        "VALUES ('1111', 1, 5001, 'CH1', '127.0.0.1')");
    // Only the first check-in wrote a booking row; none of the refusals did.
    EXPECT_EQ(transaksi.scalar("SELECT COUNT(*) FROM desk_booking").toInt(), 1);
}

// roomLive is true only for "checkin:done", the one step reached after the room was already made
// live. For the earlier steps the console must not open and orders must be refused.
TEST_F(DeskBookingTest, ACheckInCutOffAtAnyStepLeavesNothingAGuestCanUseAndIsRepairedAtStart) {
    struct Case {
        const char* step;
        bool roomLive;  // the booking record was written before the cut
    };
    const Case cases[] = {{"checkin:booking", false},
                          {"checkin:code", false},
                          {"checkin:bill", false},
                          {"checkin:room", false},
                          {"checkin:done", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // The fixture is reset by hand for each case so that no booking from an earlier case
        // remains.
        TearDown();
        SetUp();
        // The immediate repair fails too, as when the database is away for good.
        desk->SetStepHook(FailAt({c.step, "repair"}));
        EXPECT_THROW(CheckInRoom2(), std::runtime_error);
        // Room 2 has exactly one code whatever the step. The console opens with it only if the
        // room went live, and the old "2222" never opens it.
        const QStringList codes = CodesOf(2);
        ASSERT_EQ(codes.size(), 1);
        EXPECT_EQ(ConsoleEnters(codes[0]), c.roomLive);
        EXPECT_FALSE(ConsoleEnters("2222"));
        if (!c.roomLive) {
            EXPECT_FALSE(songs.scalar("SELECT status FROM room WHERE idroom = 2").toInt());
        }

        // The desk starts again and finds the booking half-done.
        desk = NewDesk();
        const int open = transaksi.scalar("SELECT COUNT(*) FROM desk_booking").toInt();
        EXPECT_EQ(desk->RepairAll(), open);
        // Cut off at "done", the repair completes the booking to active, and the room's code lets
        // the console in.
        if (c.roomLive) {
            EXPECT_EQ(transaksi.rows("SELECT state FROM desk_booking"),
                      QList<QStringList>{{"active"}});
            EXPECT_TRUE(ConsoleEnters(CodesOf(2).value(0)));
            continue;
        }
        // Cut off earlier, the booking is abandoned. Its code never reaches the room, and the room
        // takes no orders.
        EXPECT_EQ(transaksi.scalar("SELECT COUNT(*) FROM desk_booking WHERE state <> 'abandoned'")
                      .toInt(),
                  0);
        // There is a single row, so MAX(code) is simply the code that half-finished check-in
        // generated.
        const QString bookedCode =
            transaksi.scalar("SELECT MAX(code) FROM desk_booking").toString();
        EXPECT_FALSE(CodesOf(2).contains(bookedCode));
        EXPECT_FALSE(RoomMayOrder("ROOM 02"));
        // The room is free again: a new check-in goes through whole.
        const QString code = CheckInRoom2().value("code").toString();
        EXPECT_TRUE(ConsoleEnters(code));
        EXPECT_TRUE(RoomMayOrder("ROOM 02"));
    }
}

// When "repair" does not fail, a cut-off check-in is undone at once and the booking is left
// abandoned.
TEST_F(DeskBookingTest, ACheckInCutOffIsUndoneAtOnceAndCanBeRepeated) {
    desk->SetStepHook(FailAt({"checkin:room"}));
    EXPECT_THROW(CheckInRoom2(), std::runtime_error);
    EXPECT_EQ(transaksi.rows("SELECT state FROM desk_booking"), QList<QStringList>{{"abandoned"}});
    EXPECT_FALSE(RoomMayOrder("ROOM 02"));

    // Cut off after the booking record: completed by the repair, so it succeeds.
    desk->SetStepHook(FailAt({"checkin:done"}));
    const QJsonObject booking = CheckInRoom2();
    EXPECT_TRUE(ConsoleEnters(booking.value("code").toString()));
    EXPECT_EQ(BookingState(booking.value("booking").toInteger()), "active");
}

// 60 plus 30 gives 90 minutes. The room's end time moves to 89 to 90 minutes ahead, and the
// booking's ends_at equals the room's jam across the two databases.
TEST_F(DeskBookingTest, ExtendMovesTheEndOfTheBookedTime) {
    const qint64 id = CheckInRoom2(60).value("booking").toInteger();
    const QJsonObject extended = desk->Extend(staff, id, 30);
    EXPECT_EQ(extended.value("minutes").toInt(), 90);
    EXPECT_EQ(songs.rows("SELECT durasi, TIMESTAMPDIFF(MINUTE, NOW(), jam) BETWEEN 89 AND 90 "
                         "FROM room WHERE idroom = 2"),
              (QList<QStringList>{{"90", "1"}}));
    EXPECT_EQ(transaksi.rows(
                  "SELECT minutes, ends_at = (SELECT jam FROM test_lagu.room WHERE idroom = 2) "
                  "FROM desk_booking"),
              (QList<QStringList>{{"90", "1"}}));
    // After the end, Extend is refused with booking_not_active; an id with no booking is refused
    // with booking_unknown.
    desk->End(staff, id);
    EXPECT_EQ(RefusalCode([&] { desk->Extend(staff, id, 30); }), "booking_not_active");
    EXPECT_EQ(RefusalCode([&] { desk->Extend(staff, id + 1000, 30); }), "booking_unknown");
}

// Two playlist rows are put on room 2 so the end can be seen emptying them while room 1's rows
// stay.
TEST_F(DeskBookingTest, EndSendsTheRoomToStandbyEmptiesItsPlaylistAndRetiresItsCode) {
    const QJsonObject booking = CheckInRoom2();
    const QString code = booking.value("code").toString();
    songs.exec(
        "INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) VALUES "
        "(1, 'ROOM 02', 'K1', 1), (2, 'ROOM 02', 'K2', 2)");
    const QJsonObject bill = desk->End(staff, booking.value("booking").toInteger());

    EXPECT_EQ(bill.value("bill").toString(), booking.value("bill").toString());
    EXPECT_EQ(bill.value("state").toString(), "ended");
    // The guest's code stops working and remote_room finds nothing for it, yet room 2 still has
    // one code, so it is replaced rather than deleted.
    EXPECT_FALSE(ConsoleEnters(code));
    EXPECT_EQ(auth.rows(QStringLiteral("CALL remote_room('%1')").arg(code)).size(), 0);
    EXPECT_EQ(CodesOf(2).size(), 1);
    EXPECT_EQ(songs.rows("SELECT status, players FROM room WHERE idroom = 2"),
              (QList<QStringList>{{"0", "0"}}));
    EXPECT_EQ(songs.scalar("SELECT COUNT(*) FROM playlist WHERE namaroom = 'ROOM 02'").toInt(), 0);
    EXPECT_GT(songs.scalar("SELECT COUNT(*) FROM playlist WHERE namaroom = 'ROOM 01'").toInt(), 0);
    EXPECT_FALSE(RoomMayOrder("ROOM 02"));
    EXPECT_EQ(RefusalCode([&] { desk->End(staff, booking.value("booking").toInteger()); }),
              "booking_ended");
}

// Each end step is cut off with the undo also failing, so the booking stays "ending". A restarted
// desk's RepairAll finishes exactly that one booking, with the same outcome as an uninterrupted
// end.
TEST_F(DeskBookingTest, AnEndCutOffAtAnyStepIsFinishedAtStart) {
    for (const char* step : {"end:room", "end:playlist", "end:code", "end:bill", "end:done"}) {
        SCOPED_TRACE(step);
        TearDown();
        SetUp();
        const QJsonObject booking = CheckInRoom2();
        desk->SetStepHook(FailAt({step, "repair"}));
        EXPECT_THROW(desk->End(staff, booking.value("booking").toInteger()), std::runtime_error);
        EXPECT_EQ(BookingState(booking.value("booking").toInteger()), "ending");

        desk = NewDesk();
        EXPECT_EQ(desk->RepairAll(), 1);
        EXPECT_EQ(BookingState(booking.value("booking").toInteger()), "ended");
        EXPECT_FALSE(ConsoleEnters(booking.value("code").toString()));
        EXPECT_FALSE(RoomMayOrder("ROOM 02"));
        EXPECT_EQ(songs.scalar("SELECT status FROM room WHERE idroom = 2").toInt(), 0);
    }
}

// Round 0 uses the booking made before the loop; later rounds reset and check in again. Each round
// must give one "done" and one "booking_ended", with a single end in the audit, so the losing desk
// writes nothing.
TEST_F(DeskBookingTest, TwoDesksEndingOneBookingAtOnceOneWinsTheOtherIsTold) {
    const qint64 id = CheckInRoom2().value("booking").toInteger();
    for (int round = 0; round < 3; ++round) {
        if (round > 0) {
            TearDown();
            SetUp();
        }
        const qint64 booking = round == 0 ? id : CheckInRoom2().value("booking").toInteger();
        EXPECT_EQ(TwoDesksAtOnce([&](DeskService& service) { service.End(staff, booking); }),
                  QStringList({"booking_ended", "done"}));
        EXPECT_EQ(transaksi.scalar("SELECT COUNT(*) FROM desk_audit WHERE action = 'end'").toInt(),
                  1);
    }
}

// Eight rounds give the race many chances to go either way. Each round must leave one active
// booking and one code for the room.
TEST_F(DeskBookingTest, TwoDesksCheckingInOneRoomAtOnceOneWinsTheOtherIsTold) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            TearDown();
            SetUp();
        }
        EXPECT_EQ(TwoDesksAtOnce([&](DeskService& service) {
                      service.CheckIn(staff, 2, QStringLiteral("ANI O'HARA"), 60);
                  }),
                  QStringList({"done", "room_busy"}));
        EXPECT_EQ(transaksi.rows("SELECT state, COUNT(*) FROM desk_booking GROUP BY state"),
                  (QList<QStringList>{{"active", "1"}}));
        EXPECT_EQ(CodesOf(2).size(), 1);
    }
}

// The hook blocks the first desk at its step until resume is set. After reached signals, a second
// desk starts, finds nothing to repair and tries the same change. The first desk must then finish
// unrefused.
TEST_F(DeskBookingTest, ADeskStartingWhileAnotherChecksInOrEndsLeavesThatWorkToIt) {
    // The first desk stops at a step, as one whose databases are slow would;
    // meanwhile a second desk starts (and repairs what was cut off) and tries
    // the same change. Neither may take the running change for a cut-off one.
    for (const char* pausedAt : {"checkin:room", "end:code"}) {
        SCOPED_TRACE(pausedAt);
        TearDown();
        SetUp();
        const bool ending = QString(pausedAt).startsWith("end:");
        const qint64 existing = ending ? CheckInRoom2().value("booking").toInteger() : 0;
        std::promise<void> reached;
        std::promise<void> resume;
        // The future is shared so that the hook's copy can wait on it.
        std::shared_future<void> resumed = resume.get_future().share();
        // once is captured by value and marked mutable, so only the first arrival at the step
        // blocks; later steps of the same call pass straight through.
        desk->SetStepHook([&, once = true](const QString& step) mutable {
            if (step == pausedAt && once) {
                once = false;
                reached.set_value();
                resumed.wait();
            }
        });
        std::thread first([&] {
            // "(no refusal)" is what RefusalCode returns when the call completes, so the first
            // desk's change must go through.
            EXPECT_EQ(RefusalCode([&] {
                          if (ending) {
                              desk->End(staff, existing);
                          } else {
                              CheckInRoom2();
                          }
                      }),
                      "(no refusal)");
        });
        reached.get_future().wait();

        std::unique_ptr<DeskService> second = NewDesk();
        EXPECT_EQ(second->RepairAll(), 0);
        // The retry runs on its own thread, started before resume is set, so it can meet the first
        // desk while that desk is still held at its step.
        std::thread retry([&] {
            if (ending) {
                EXPECT_EQ(RefusalCode([&] { second->End(staff, existing); }), "booking_ended");
            } else {
                EXPECT_EQ(RefusalCode([&] { second->CheckIn(staff, 2, "X", 60); }), "room_busy");
            }
        });
        resume.set_value();
        first.join();
        retry.join();
        // One booking, in the state the first desk gave it, and no audit row for a repair or an
        // undo.
        EXPECT_EQ(transaksi.rows("SELECT state, COUNT(*) FROM desk_booking GROUP BY state"),
                  (QList<QStringList>{{ending ? "ended" : "active", "1"}}));
        EXPECT_EQ(transaksi
                      .scalar("SELECT COUNT(*) FROM desk_audit WHERE action LIKE '%repaired' "
                              "OR action LIKE '%undone'")
                      .toInt(),
                  0);
    }
}

// 12000050 cents is 120000.50 an hour, and 90 minutes is 1.5 hours, giving 180000.75. The lines
// are 2 × 45000 = 90000.00 and 3 × 12000 = 36000.00. The cancelled order and room 1's order are
// left out, so the total is 306000.75.
TEST_F(DeskBookingTest, TheBillIsTheBookedTimeAtTheRoomsRatePlusEveryOrderLineNotCancelled) {
    desk->SetRate(staff, 2, 12000050);  // 120000.50 an hour
    const QJsonObject booking = CheckInRoom2(90);
    StoreOrder(2, {"MK001x2", "MN001x3"});  // 2 x 45000 + 3 x 12000
    StoreOrder(2, {"PK001x1"}, 4);          // cancelled
    StoreOrder(1, {"MK002x1"});             // another room's bill
    const QJsonObject bill = desk->Bill(booking.value("booking").toInteger());

    EXPECT_EQ(bill.value("hourly_rate").toString(), "120000.50");
    EXPECT_EQ(bill.value("room_amount").toString(), "180000.75");
    const QJsonArray lines = bill.value("lines").toArray();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toObject().value("name").toString(), "NASI GORENG SPESIAL");
    EXPECT_EQ(lines[0].toObject().value("amount").toString(), "90000.00");
    EXPECT_EQ(lines[1].toObject().value("amount").toString(), "36000.00");
    EXPECT_EQ(bill.value("total").toString(), "306000.75");
}

// Each case first makes the loopback player play with "20#", then points room 2's remote port
// either at it or at a closed port. Only then are the booking and its end made.
TEST_F(DeskBookingTest, EndTellsTheRoomPlayerAndAnUnreachableOneIsShownNotFailed) {
    struct Case {
        const char* name;
        bool playerListens;
    };
    for (const Case& c : {Case{"player listens", true}, Case{"player away", false}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The room player's own logic on loopback, playing a song.
        testsupport::RoomOnLoopback player;
        player.queue(7, 200);
        const std::string address = QStringLiteral("127.0.0.1:%1").arg(player.port()).toStdString();
        ASSERT_TRUE(TellRoomPlayer(address, u"20#", 2000));
        const auto playing = [&] {
            bool playing = false;
            player.inspect([&](const TRoomState& room) { playing = room.Playback().Playing(); });
            return playing;
        };
        ASSERT_TRUE(playing());
        player.clearReceived();
        auth.exec(QStringLiteral("UPDATE remote SET port = %1 WHERE idroom = 2")
                      .arg(c.playerListens ? player.port()
                                           : testsupport::ScriptedRoomPlayer::closedPort()));

        const QJsonObject booking = CheckInRoom2();
        const qint64 id = booking.value("booking").toInteger();
        const QJsonObject bill = desk->End(staff, id);

        // The end stands either way: the databases are written first.
        EXPECT_EQ(BookingState(id), "ended");
        EXPECT_FALSE(ConsoleEnters(booking.value("code").toString()));
        // player_reached is true only when the player received "GI#" and stopped. Otherwise the
        // player keeps playing, the board marks the missed end, and the audit gets one
        // "end-unheard".
        EXPECT_EQ(bill.value("player_reached").toBool(), c.playerListens);
        EXPECT_EQ(desk->Bill(id).value("player_reached").toBool(), c.playerListens);
        EXPECT_EQ(player.received(), c.playerListens ? QStringList{"GI#"} : QStringList{});
        EXPECT_EQ(playing(), !c.playerListens);
        const QJsonObject room = BoardRoom(2);
        EXPECT_EQ(room.value("state").toString(), "free");
        EXPECT_EQ(room.value("player_missed_end").toBool(), !c.playerListens);
        EXPECT_EQ(room.value("player_answers").toBool(), c.playerListens);
        EXPECT_EQ(transaksi.scalar("SELECT COUNT(*) FROM desk_audit WHERE action = 'end-unheard'")
                      .toInt(),
                  c.playerListens ? 0 : 1);
        // The listening case has nothing more to check.
        if (c.playerListens) {
            continue;
        }
        // The next end that reaches the room player clears the warning.
        auth.exec(
            QStringLiteral("UPDATE remote SET port = %1 WHERE idroom = 2").arg(player.port()));
        // A later end on the same room that reaches the player clears the board's warning. It also
        // makes the earlier booking's bill report the player as reached.
        const qint64 next = CheckInRoom2().value("booking").toInteger();
        EXPECT_TRUE(desk->End(staff, next).value("player_reached").toBool());
        EXPECT_FALSE(playing());
        EXPECT_FALSE(BoardRoom(2).value("player_missed_end").toBool());
        EXPECT_TRUE(desk->Bill(id).value("player_reached").toBool())
            << "the room player has heard an end since";
    }
}

// The end is cut off at "end:bill" with the undo failing, before the player is told. Nothing
// arrives until a restarted desk finishes the end, and that repair sends "GI#" and marks the
// player reached.
TEST_F(DeskBookingTest, AnEndFinishedAtStartTellsTheRoomPlayer) {
    testsupport::RoomOnLoopback player;
    auth.exec(QStringLiteral("UPDATE remote SET port = %1 WHERE idroom = 2").arg(player.port()));
    const qint64 id = CheckInRoom2().value("booking").toInteger();
    desk->SetStepHook(FailAt({"end:bill", "repair"}));
    EXPECT_THROW(desk->End(staff, id), std::runtime_error);
    EXPECT_EQ(player.received(), QStringList{});

    desk = NewDesk();
    EXPECT_EQ(desk->RepairAll(), 1);
    EXPECT_EQ(player.received(), QStringList{"GI#"});
    EXPECT_TRUE(desk->Bill(id).value("player_reached").toBool());
}

// The board shows the booking from its record: guest, minutes, time, the code 2222 and the bill
// BILL-0002, flagged as foreign. RepairAll leaves it alone, and both demo rooms still open their
// consoles and take orders.
TEST_F(DeskBookingTest, ABookingStartedElsewhereShowsWhatItsRecordSaysAndEndsLikeAnyOther) {
    StartRoom2Elsewhere();
    const QString order = StoreOrder(2, {"MK001x2"});  // on the room's bill, BILL-0002
    desk->SetRate(staff, 2, 6000000);                  // 60000.00 an hour

    QJsonObject room = BoardRoom(2);
    EXPECT_EQ(room.value("state").toString(), "checked_in");
    const QJsonObject shown = room.value("booking").toObject();
    EXPECT_TRUE(shown.value("foreign").toBool());
    EXPECT_EQ(shown.value("guest").toString(), "WALK IN");
    EXPECT_EQ(shown.value("minutes").toInt(), 60);
    EXPECT_EQ(shown.value("recorded_at").toString(), "2026-01-02 20:00:00");
    EXPECT_EQ(shown.value("code").toString(), "2222");
    EXPECT_EQ(shown.value("bill").toString(), "BILL-0002");
    // The demo's ROOM 01 too: started by its own script, not by the desk.
    EXPECT_EQ(BoardRoom(1).value("state").toString(), "checked_in");
    EXPECT_EQ(BoardRoom(1).value("booking").toObject().value("guest").toString(), "GUEST DEMO");

    // The repair has nothing to do with such rooms.
    EXPECT_EQ(desk->RepairAll(), 0);
    EXPECT_TRUE(ConsoleEnters("2222"));
    EXPECT_TRUE(ConsoleEnters("1111"));
    EXPECT_TRUE(RoomMayOrder("ROOM 02"));
    // A room with a booking started elsewhere is still busy for a new check-in.
    EXPECT_EQ(RefusalCode([&] { CheckInRoom2(); }), "room_busy");

    // EndRoom first adopts the record (an "adopt" audit before the "end"), then ends it like a
    // desk booking. 60 minutes at 60000.00 an hour is 60000.00, plus 2 × 45000 gives 150000.00.
    const QJsonObject bill = desk->EndRoom(staff, 2);
    EXPECT_EQ(bill.value("state").toString(), "ended");
    EXPECT_EQ(bill.value("bill").toString(), "BILL-0002");
    EXPECT_EQ(bill.value("guest").toString(), "WALK IN");
    EXPECT_EQ(bill.value("minutes").toInt(), 60);
    EXPECT_EQ(bill.value("room_amount").toString(), "60000.00");
    ASSERT_EQ(bill.value("lines").toArray().size(), 1);
    EXPECT_EQ(bill.value("lines").toArray()[0].toObject().value("order").toString(), order);
    EXPECT_EQ(bill.value("total").toString(), "150000.00");
    EXPECT_FALSE(ConsoleEnters("2222"));
    EXPECT_EQ(CodesOf(2).size(), 1);
    EXPECT_EQ(songs.rows("SELECT status, players FROM room WHERE idroom = 2"),
              (QList<QStringList>{{"0", "0"}}));
    EXPECT_EQ(songs.scalar("SELECT COUNT(*) FROM playlist WHERE namaroom = 'ROOM 02'").toInt(), 0);
    EXPECT_FALSE(RoomMayOrder("ROOM 02"));
    EXPECT_EQ(BoardRoom(2).value("state").toString(), "free");
    EXPECT_EQ(transaksi.rows("SELECT account, action FROM desk_audit WHERE action IN "
                             "('adopt', 'end') ORDER BY id"),
              (QList<QStringList>{{"ratna", "adopt"}, {"ratna", "end"}}));
    // Ended once: a second end is told, and the room checks in as usual.
    EXPECT_EQ(RefusalCode([&] { desk->EndRoom(staff, 2); }), "booking_ended");
    // After that end the room checks in again as usual.
    EXPECT_TRUE(ConsoleEnters(CheckInRoom2().value("code").toString()));
    // A room that is free has nothing to end; an unknown one is refused.
    TearDown();
    SetUp();
    EXPECT_EQ(RefusalCode([&] { desk->EndRoom(staff, 2); }), "booking_not_active");
    EXPECT_EQ(RefusalCode([&] { desk->EndRoom(staff, 99); }), "room_unknown");
}

// Both desks try to adopt and end the same record. One must win and the other be told
// booking_ended, and only one booking row and one end in the audit may remain.
TEST_F(DeskBookingTest, TwoDesksEndingABookingStartedElsewhereOneWinsTheOtherIsTold) {
    // Each desk takes the record over with a booking of its own: the two inserts
    // cross on the booking's keys, where InnoDB may end one as a deadlock.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        TearDown();
        SetUp();
        StartRoom2Elsewhere();
        EXPECT_EQ(TwoDesksAtOnce([&](DeskService& service) { service.EndRoom(staff, 2); }),
                  QStringList({"booking_ended", "done"}));
        EXPECT_EQ(transaksi.scalar("SELECT COUNT(*) FROM desk_booking").toInt(), 1);
        EXPECT_EQ(transaksi.scalar("SELECT COUNT(*) FROM desk_audit WHERE action = 'end'").toInt(),
                  1);
    }
}

TEST_F(DeskBookingTest, AMenuPriceChangedAfterAnOrderDoesNotChangeItsBill) {
    const auto price = [&](qint64 cents) {
        desk->SaveItem(staff, "TS-TEH", false, 1, "ES TEH", cents, true);
    };
    desk->SaveItem(staff, "TS-TEH", true, 1, "ES TEH", 1000000, true);  // 10000.00
    const qint64 id = CheckInRoom2().value("booking").toInteger();
    StoreOrder(2, {"TS-TEHx2"});
    price(1500000);  // 15000.00
    StoreOrder(2, {"TS-TEHx1"});
    price(1500000);  // the same price again: nothing to keep
    price(2000000);  // 20000.00

    QStringList lines;
    const QJsonObject bill = desk->Bill(id);
    for (const QJsonValue& line : bill.value("lines").toArray()) {
        lines << line.toObject().value("qty").toVariant().toString() + " x " +
                     line.toObject().value("price").toString();
    }
    EXPECT_EQ(lines, QStringList({"2 x 10000.00", "1 x 15000.00"}));
    EXPECT_EQ(bill.value("total").toString(), "35000.00");
    // An order after the last change is at today's price.
    StoreOrder(2, {"TS-TEHx1"});
    EXPECT_EQ(desk->Bill(id).value("total").toString(), "55000.00");
}

// The end is made while the player cannot be reached. A live player is then put on room 2's port,
// and room 1's port is set to 1 so its probe fails quickly. The probe's first round sends "38#".
// "GI#" follows only when the room is still free; a room started again elsewhere is not ended, and
// the old bill stays unreached.
TEST_F(DeskBookingTest, ARoomPlayerThatMissedTheEndIsToldWhenTheProbeFindsItAgain) {
    struct Case {
        const char* name;
        bool runsAgain;  // another program checked the room in meanwhile
    };
    for (const Case& c : {Case{"room free", false}, Case{"room runs again", true}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auth.exec(QStringLiteral("UPDATE remote SET port = %1 WHERE idroom = 2")
                      .arg(testsupport::ScriptedRoomPlayer::closedPort()));
        const qint64 id = CheckInRoom2().value("booking").toInteger();
        EXPECT_FALSE(desk->End(staff, id).value("player_reached").toBool());
        if (c.runsAgain) {
            StartRoom2Elsewhere();
        }

        testsupport::RoomOnLoopback player;
        auth.exec(
            QStringLiteral("UPDATE remote SET port = %1 WHERE idroom = 2").arg(player.port()));
        auth.exec("UPDATE remote SET port = 1 WHERE idroom = 1");  // ROOM 01's: refused at once
        {
            // Its first round; leaving the scope waits for the room it is at.
            RoomProbe probe(*desk, std::chrono::hours(1), 1000);
            // The loop polls every 5 ms for "38#" and gives up after 10 s, so a player that is
            // never probed fails the expectation instead of hanging the test.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!player.received().contains("38#") &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        EXPECT_EQ(player.received(),
                  c.runsAgain ? QStringList{"38#"} : QStringList({"38#", "GI#"}));
        EXPECT_EQ(desk->Bill(id).value("player_reached").toBool(), !c.runsAgain);
        // Said once in the audit, however often the player is tried.
        EXPECT_EQ(transaksi.scalar("SELECT COUNT(*) FROM desk_audit WHERE action = 'end-unheard'")
                      .toInt(),
                  1);
        // Room 1's port is put back to 5001, the value its remote row holds elsewhere in these
        // tests.
        auth.exec("UPDATE remote SET port = 5001 WHERE idroom = 1");
    }
}

}  // namespace
