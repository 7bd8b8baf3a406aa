// Bookings one after the other in a room that answers as the room player does:
// what one guest did to the room's controls is not the next guest's problem.
#include <gtest/gtest.h>

#include "booking_fixture.h"
#include "support/player_rows.h"
#include "support/qt_printers.h"
#include "support/room_on_loopback.h"

namespace {

using testsupport::BookingFixture;

class BookingRoomTest : public BookingFixture {
protected:
    void SetUp() override {
        BookingFixture::SetUp();
        startUp();
        addRoom(guest);
        // The check-in code leads to the room, not to the scripted player.
        authen.exec(
            QStringLiteral("UPDATE remote SET ip_address = '%1', port = %2 WHERE idroom = %3")
                .arg(realRoom.host())
                .arg(realRoom.port())
                .arg(guest.id));
    }

    const Room guest{.id = 751,
                     .code = QStringLiteral("7510"),
                     .name = QStringLiteral("BOOKING 751"),
                     .user = QStringLiteral("SARI")};
    PlayerRows rows{guest.name};
    testsupport::RoomOnLoopback realRoom;
};

// One guest pauses and logs out; the next guest's pause reaches the room.
TEST_F(BookingRoomTest, APauseIsNotLeftToTheNextGuest) {
    Tfplayer& c = console();
    realRoom.queue(PlayerRows::kNowPlaying.id, 240);
    realRoom.queue(PlayerRows::kNext.id, 200);
    bookingRuns(guest);
    ASSERT_EQ(c.onplay, PlayerRows::kNowPlaying.id) << "the booking starts the playlist";
    skinCommand("pause");
    ASSERT_TRUE(realRoom.paused());
    platform.confirmAnswer = true;
    skinCommand("logout");
    EXPECT_FALSE(c.bpause) << "at logout";

    bookingRuns(guest);
    ASSERT_EQ(c.onplay, PlayerRows::kNext.id);
    EXPECT_FALSE(c.bpause) << "at the next booking's start";
    realRoom.clearReceived();
    skinCommand("pause");
    EXPECT_EQ(realRoom.received(), QStringList{"3#"});
    EXPECT_TRUE(realRoom.paused());
    EXPECT_EQ(c.Lblnowplay->text(), "Pause");
}

// The room waits for its song list and starts the next song by itself once it
// can read it again: the console, which heard that nothing plays, learns of
// the song from the room within a few monitor ticks and counts it.
TEST_F(BookingRoomTest, ASongTheRoomStartsByItselfReachesTheConsole) {
    Tfplayer& c = console();
    rows.addEntry(1, PlayerRows::kNowPlaying, QStringLiteral("IDLE1"));
    realRoom.queue(PlayerRows::kNowPlaying.id, 240);
    realRoom.songListAway(true);
    bookingRuns(guest);
    // The progress timer asks the room until it hears that nothing plays.
    for (int tick = 0; tick < 3 && c.Timer1->isActive(); ++tick) {
        c.Timer1Timer();
    }
    ASSERT_FALSE(c.Timer1->isActive()) << "the room has said that nothing plays";
    ASSERT_FALSE(c.lvPlaylistnNew->isEmpty());

    realRoom.clearReceived();
    for (int tick = 0; tick < Tfplayer::kIdleProgressTicks; ++tick) {
        c.TmrbatteryTimer();
    }
    EXPECT_EQ(realRoom.received(), QStringList{"33#"}) << "one question per few ticks";
    EXPECT_FALSE(c.Timer1->isActive()) << "still nothing plays";

    realRoom.songListAway(false);
    for (int tick = 0; tick < Tfplayer::kIdleProgressTicks; ++tick) {
        c.TmrbatteryTimer();
    }
    EXPECT_EQ(c.onplay, PlayerRows::kNowPlaying.id);
    EXPECT_TRUE(c.Timer1->isActive()) << "the bar counts the song";
    EXPECT_TRUE(c.Lblnowplay->text().startsWith(QString(PlayerRows::kNowPlaying.judul)))
        << c.Lblnowplay->text().toStdString();

    // Playing, the progress timer asks; the monitor does not.
    realRoom.clearReceived();
    for (int tick = 0; tick < 2 * Tfplayer::kIdleProgressTicks; ++tick) {
        c.TmrbatteryTimer();
    }
    EXPECT_EQ(realRoom.received(), QStringList{});
}

// The next guest finds the console showing the room as it starts a booking:
// the levels the room reports, the guide on, the song's own key.
TEST_F(BookingRoomTest, TheNextGuestSeesWhatTheRoomReports) {
    Tfplayer& c = console();
    realRoom.queue(PlayerRows::kNowPlaying.id, 240);
    realRoom.queue(PlayerRows::kNext.id, 200);
    bookingRuns(guest);
    c.VolPlayer = 60;
    for (const char* command : {"vocaloff", "keyplus", "volplus", "volmicplus"}) {
        skinCommand(command);
    }
    ASSERT_EQ(skinVariable("_root.nomer_vocal.text"), QString("0"));
    ASSERT_EQ(skinVariable("_root.isikey.text"), QString("1"));
    platform.confirmAnswer = true;
    skinCommand("logout");

    bookingRuns(guest);
    TRoomSettings room;
    realRoom.inspect([&](const TRoomState& state) { room = state.Settings(); });
    EXPECT_EQ(skinVariable("_root.isimusic.text"), QString::number(room.volume));
    EXPECT_EQ(c.VolPlayer, room.volume);
    EXPECT_EQ(skinVariable("_root.isimic.text"), QString::number(room.microphone));
    EXPECT_EQ(skinVariable("_root.nomer_vocal.text"), QString("1"));
    EXPECT_EQ(skinVariable("_root.isikey.text"), QString("0"));
}

}  // namespace
