// The skin's player controls against the room as it answers: the room player's
// own logic on loopback, its songs on a clock the test moves.
#include <gtest/gtest.h>

#include "support/console_fixture.h"
#include "support/player_rows.h"
#include "support/qt_printers.h"

namespace {

class RoomControlsTest : public testsupport::RoomConsoleFixture {
protected:
    PlayerRows rows{roomName()};

    static QString nowPlayingText() { return QStringLiteral("LAGU MALAM - SENJA BAND"); }

    // The guest taps "next": the room starts the first song of its playlist.
    void startFirstSong() {
        skinCommand("next");
        ASSERT_EQ(console().onplay, PlayerRows::kNowPlaying.id);
        ASSERT_TRUE(console().Timer1->isActive());
    }
    void expectPlaying(const char* when) {
        EXPECT_FALSE(realRoom.paused()) << when;
        EXPECT_FALSE(console().bpause) << when;
        EXPECT_TRUE(console().Timer1->isActive()) << when;
    }
    void expectPaused(const char* when) {
        EXPECT_TRUE(realRoom.paused()) << when;
        EXPECT_TRUE(console().bpause) << when;
        EXPECT_FALSE(console().Timer1->isActive()) << when;
        EXPECT_EQ(console().Lblnowplay->text(), "Pause") << when;
        EXPECT_EQ(console().lblnextsong->text(), "Pause") << when;
    }
};

TEST_F(RoomControlsTest, PauseResumesAndPausesAgainAfterNextAndRepeat) {
    realRoom.queue(PlayerRows::kNowPlaying.id, 240);
    realRoom.queue(PlayerRows::kNext.id, 200);
    realRoom.queue(PlayerRows::kLong.id, 180);
    startFirstSong();

    realRoom.advanceSeconds(30);
    clearRecords();
    skinCommand("pause");
    EXPECT_EQ(sent(), QStringList{"3#"});
    expectPaused("first pause");

    // The second tap resumes, and the song's labels come back.
    clearRecords();
    skinCommand("pause");
    EXPECT_EQ(sent(), QStringList{"3#"});
    expectPlaying("resumed");
    EXPECT_EQ(console().Lblnowplay->text(), nowPlayingText());

    skinCommand("pause");
    expectPaused("paused again");

    // "next" while paused: the next song plays, and the pause works on it.
    skinCommand("next");
    EXPECT_EQ(console().onplay, PlayerRows::kNext.id);
    expectPlaying("after next");
    clearRecords();
    skinCommand("pause");
    EXPECT_EQ(sent(), QStringList{"3#"});
    expectPaused("pause after next");

    // "repeat" while paused plays the song from its start.
    skinCommand("repeat");
    EXPECT_FALSE(realRoom.paused());
    EXPECT_FALSE(console().bpause) << "after repeat";
    clearRecords();
    skinCommand("pause");
    EXPECT_EQ(sent(), QStringList{"3#"});
    expectPaused("pause after repeat");
    EXPECT_TRUE(logEntries().isEmpty()) << logEntries().join('\n');
}

// While paused, the bar shows where the room stopped, not the console's count.
TEST_F(RoomControlsTest, ThePausedBarShowsTheRoomsPosition) {
    realRoom.queue(PlayerRows::kNowPlaying.id, 240);
    startFirstSong();
    realRoom.advanceSeconds(95);
    console().Timer1Timer();  // the console has counted one second only
    skinCommand("pause");
    EXPECT_EQ(console().ProgBar->positionRight(), 95);
    EXPECT_EQ(console().lblwmp->text(), "01:35");
    EXPECT_EQ(console().spnDurWmp->value(), 95);
    skinCommand("pause");
    EXPECT_EQ(console().ProgBar->positionRight(), 95);
    EXPECT_EQ(console().lblwmp->text(), "01:35");
}

// Each control changes the room, and the console shows what the room answers.
TEST_F(RoomControlsTest, TheRoomsControlsChangeTheRoomAndTheConsoleShowsItsAnswers) {
    realRoom.queue(PlayerRows::kNowPlaying.id, 240);
    startFirstSong();
    const auto settings = [this] {
        TRoomSettings copy;
        realRoom.inspect([&](const TRoomState& room) { copy = room.Settings(); });
        return copy;
    };

    skinCommand("vocaloff");
    EXPECT_FALSE(settings().vocalGuide);
    EXPECT_EQ(skinVariable("_root.nomer_vocal.text"), QString("0"));
    skinCommand("vocalon");
    EXPECT_TRUE(settings().vocalGuide);
    EXPECT_EQ(skinVariable("_root.nomer_vocal.text"), QString("1"));

    const struct {
        const char* command;
        int mode;
    } modes[] = {{"studio", 2}, {"concert", 3}, {"pro", 4}, {"dance", 5}, {"karaoke", 1}};
    for (const auto& m : modes) {
        skinCommand(m.command);
        EXPECT_EQ(settings().soundMode, m.mode) << m.command;
    }

    skinCommand("keyplus");
    skinCommand("keyplus");
    skinCommand("keyminus");
    EXPECT_EQ(settings().key, 1);
    EXPECT_EQ(skinVariable("_root.isikey.text"), QString("1"));

    console().VolPlayer = settings().volume;
    skinCommand("volplus");
    EXPECT_EQ(settings().volume, 70);
    EXPECT_EQ(console().VolPlayer, 70);
    EXPECT_EQ(skinVariable("_root.isimusic.text"), QString("70"));

    skinCommand("volmicplus");
    EXPECT_EQ(settings().microphone, 6);
    EXPECT_EQ(skinVariable("_root.isimic.text"), QString("6"));

    // The next song starts in its own key, and the console says so.
    realRoom.queue(PlayerRows::kNext.id, 200);
    skinCommand("next");
    EXPECT_EQ(settings().key, 0);
    EXPECT_EQ(skinVariable("_root.isikey.text"), QString("0"));
    EXPECT_TRUE(logEntries().isEmpty()) << logEntries().join('\n');
}

}  // namespace
