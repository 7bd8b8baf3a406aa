// The simulated room's answers: one per command code, and the playback clock.
#include <gtest/gtest.h>

#include "manualclock.h"
#include "room/roomstate.h"
#include "room/songqueue.h"
#include "simulator/clockplayback.h"

namespace {

// One row of the table: a command sent to a fresh room and the exact reply Execute must give, or
// nullptr where Execute must return no value at all.
struct TCommandCase {
    const char* command;
    const char* reply;  // nullptr: the failure marker
};

// Names a failing row by its command alone, so gtest prints the command instead of the struct's
// raw bytes.
void PrintTo(const TCommandCase& row, std::ostream* out) {
    *out << "\"" << row.command << "\"";
}

class FreshRoomAnswers : public ::testing::TestWithParam<TCommandCase> {};

// Every row builds its own queue, clock and room, so no command sees state left by another row.
// The room starts at its default settings, which "38#" and "GO#" read back as volume 60,
// microphone 5, condition 0.
TEST_P(FreshRoomAnswers, WithTheStatusTheConsoleActsOn) {
    TSongQueue songs;
    TManualClock clock;
    TClockPlayback clockPlayback{clock};
    TRoomState room(songs, clockPlayback);
    std::optional<std::string> reply = room.Execute(GetParam().command);
    if (GetParam().reply == nullptr) {
        // The streamed *reply is evaluated only when the expectation fails, which is when a value
        // is present, so it never dereferences an empty optional.
        EXPECT_FALSE(reply.has_value()) << *reply;
    } else {
        // ASSERT ends the test here when Execute returned nothing, so the dereference below always
        // has a value.
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(*reply, GetParam().reply);
    }
}

// Each row is checked on a fresh room. Out-of-range levels are clamped: "27#150" gives 100 and
// "27#-5" gives 0 for volume, "31#99" gives 10 for the microphone, and "39#-9" gives -6 for the
// key. Other rows fail instead: an argument outside the accepted set ("30#6", "29#2", "40#2",
// "32#3"), a non-numeric volume, "0#" with no key, an unknown code, and a command without '#'.
INSTANTIATE_TEST_SUITE_P(
    EveryCode, FreshRoomAnswers,
    ::testing::Values(
        TCommandCase{"38#", "1#60;5;0"}, TCommandCase{"GO#", "1#60;5;0"}, TCommandCase{"GI#", "0#"},
        TCommandCase{"27#75", "9#75"}, TCommandCase{"27#150", "9#100"},
        TCommandCase{"27#-5", "9#0"}, TCommandCase{"27#loud", nullptr},
        TCommandCase{"31#7", "10#7"}, TCommandCase{"31#99", "10#10"}, TCommandCase{"32#1", "2#6"},
        TCommandCase{"32#2", "2#4"}, TCommandCase{"32#3", nullptr}, TCommandCase{"39#2", "3#2"},
        TCommandCase{"39#-9", "3#-6"}, TCommandCase{"11#", "3#-1"}, TCommandCase{"13#", "3#1"},
        TCommandCase{"30#1", "6#"}, TCommandCase{"30#5", "6#"}, TCommandCase{"30#6", nullptr},
        TCommandCase{"29#1", "6#"}, TCommandCase{"29#0", "6#"}, TCommandCase{"29#2", nullptr},
        TCommandCase{"40#0", "6#"}, TCommandCase{"40#1", "6#"}, TCommandCase{"40#3", "6#"},
        TCommandCase{"40#2", nullptr}, TCommandCase{"0#a", "6#"}, TCommandCase{"0##", "6#"},
        TCommandCase{"0#SP", "6#"}, TCommandCase{"0#BC", "6#"}, TCommandCase{"0#", nullptr},
        TCommandCase{"35#", "6#"}, TCommandCase{"7#", "6#"}, TCommandCase{"8#", "6#"},
        TCommandCase{"21#", "6#"}, TCommandCase{"28#0", "6#"}, TCommandCase{"20#", "0#"},
        TCommandCase{"26#127.0.0.1", "0#"}, TCommandCase{"33#", "0#"}, TCommandCase{"34#20", "0#"},
        TCommandCase{"3#", "0#"}, TCommandCase{"4#", "0#"}, TCommandCase{"6#", "0#"},
        TCommandCase{"2#a", "0#"}, TCommandCase{"1#0", nullptr}, TCommandCase{"37#x", nullptr},
        TCommandCase{"99#", nullptr}, TCommandCase{"GO", nullptr}, TCommandCase{"", nullptr}));

// Members are initialised in declaration order, so songs, clock, settings and clockPlayback all
// exist before room is built from them.
class RoomPlayback : public ::testing::Test {
protected:
    // Turns a failed command into the text "(failure)", so every check compares strings and a
    // failure shows in the message.
    std::string Run(const char* command) { return room.Execute(command).value_or("(failure)"); }

    TSongQueue songs;
    TManualClock clock;
    TRoomSettings settings;
    TClockPlayback clockPlayback{clock};
    TRoomState room{songs, clockPlayback, settings};
};

// Trace: "1#812" starts the song. After 95 s, "33#" reports 95. "3#" pauses, and the 30 s that
// pass while paused are not counted. The second "3#" resumes, so 5 more seconds make 100. "34#120"
// seeks to 120, and "4#" restarts at 0.
TEST_F(RoomPlayback, ClockRunsPausesSeeksAndRestarts) {
    // The length is read from the queue's description of song 812 rather than written as a
    // literal, so the test holds for whatever length the queue gives that song.
    const std::string length = std::to_string(songs.Describe(812).lengthSeconds);
    EXPECT_EQ(Run("1#812"), "5#" + length + "#812");
    clock.AdvanceSeconds(95);
    EXPECT_EQ(Run("33#"), "7#95#" + length);
    EXPECT_EQ(Run("3#"), "8#95");
    clock.AdvanceSeconds(30);
    EXPECT_EQ(Run("33#"), "7#95#" + length) << "paused";
    EXPECT_EQ(Run("3#"), "8#95");
    clock.AdvanceSeconds(5);
    EXPECT_EQ(Run("33#"), "7#100#" + length);
    EXPECT_EQ(Run("34#120"), "7#120#" + length);
    EXPECT_EQ(Run("4#"), "4#");
    EXPECT_EQ(Run("33#"), "7#0#" + length);
    // "26#" both records the address that TabletAddress returns and answers "11#" with the playing
    // song's id and its length first.
    EXPECT_EQ(Run("26#10.1.1.9"), "11#812;" + length + ";0;5");
    EXPECT_EQ(room.TabletAddress(), "10.1.1.9");
    // 99999 is clamped to the song's length, so the reported position equals the length.
    EXPECT_EQ(Run("34#99999"), "7#" + length + "#" + length) << "a seek stays within the song";
    EXPECT_EQ(Run("33#"), "0#") << "seeking to the end ends the song";
}

// The first poll after 812 runs out switches to 813 and answers "5#200#813" in place of progress.
// The next poll reports 10, so the 10 s that overran the first song carry into the second. After
// 200 more seconds the queue is empty and the poll answers "0#".
TEST_F(RoomPlayback, AnEndedSongGivesWayToTheNextAndTheConsoleLearnsItsLength) {
    songs.Add({813, 200});
    EXPECT_EQ(Run("1#812"), "5#" + std::to_string(songs.Describe(812).lengthSeconds) + "#812");
    clock.AdvanceSeconds(songs.Describe(812).lengthSeconds + 10);
    EXPECT_EQ(Run("33#"), "5#200#813");
    EXPECT_EQ(Run("33#"), "7#10#200");
    clock.AdvanceSeconds(200);
    EXPECT_EQ(Run("33#"), "0#") << "the playlist ran out";
}

// "20#" starts a queued song only when nothing plays, and otherwise answers "6#". "2#a" moves to
// the next queued song, answers "0#" when none is left, and leaves playback stopped.
TEST_F(RoomPlayback, NextAndSavedPlaylistTakeTheQueueInOrder) {
    songs.Add({813, 200});
    songs.Add({814, 180});
    EXPECT_EQ(Run("20#"), "5#200#813") << "nothing played: the saved song starts";
    EXPECT_EQ(Run("20#"), "6#") << "a song plays: the new one waits";
    EXPECT_EQ(Run("2#a"), "5#180#814");
    EXPECT_EQ(Run("2#a"), "0#");
    EXPECT_FALSE(room.Playback().Playing());
}

// A key shift is the singer's for one song: every song starts in its own key,
// however it starts.
TEST_F(RoomPlayback, EverySongStartsInItsOwnKey) {
    // Each start path is tried after a +3 key shift. Song 814 is queued on every pass so "2#a" has
    // a song to move to. "13#" answering "3#1" shows the shift went back to 0 when the song
    // started.
    const char* starts[] = {"37#812", "1#812", "2#a"};
    for (const char* start : starts) {
        Run("39#3");
        songs.Add({814, 180});
        EXPECT_EQ(Run(start).rfind("5#", 0), 0u) << start;
        EXPECT_EQ(Run("13#"), "3#1") << start << ": one up from its own key";
    }
}

// With lengthLate set, a start answers length 0. The first "33#" then sends the real length in a
// "5#" answer in place of progress, and only the poll after it reports the 3 elapsed seconds.
TEST_F(RoomPlayback, LateLengthComesWithTheFirstProgressRequest) {
    room.Settings().lengthLate = true;
    EXPECT_EQ(Run("37#812"), "5#0#812");
    clock.AdvanceSeconds(3);
    EXPECT_EQ(Run("33#"), "5#" + std::to_string(songs.Describe(812).lengthSeconds) + "#812");
    EXPECT_EQ(Run("33#").rfind("7#3#", 0), 0u);
}

// "SP" adds a space, "#" adds '#', and "BC" deletes the last character. So a, b, space, #, c, then
// BC gives "ab #".
TEST_F(RoomPlayback, SearchKeysEditTheSearchTextAndLogoutStopsEverything) {
    for (const char* key : {"0#a", "0#b", "0#SP", "0##", "0#c", "0#BC"}) {
        Run(key);
    }
    EXPECT_EQ(room.SearchText(), "ab #");
    Run("35#");
    EXPECT_EQ(room.SearchText(), "");
    Run("1#812");
    EXPECT_EQ(Run("GI#"), "0#");
    EXPECT_FALSE(room.Playback().Playing());
}

// One guest's sound is not the next one's: the room goes back to the sound it
// was started with when the guests log out and when a booking starts, since a
// booking that ends on the clock or at the desk tells the room nothing.
TEST(RoomBetweenGuests, EveryBookingStartsAtTheVenuesSoundAndNeverPaused) {
    // The venue's 70 and 4 are what "GO#" must report below, as "1#70;4;0".
    TRoomSettings venue;
    venue.volume = 70;
    venue.microphone = 4;
    // Covers two endings: an explicit "GI#" logout, and the empty string, which stands for a
    // booking that ended without any command.
    for (const char* end : {"GI#", ""}) {
        TSongQueue songs;
        songs.Add({813, 200});
        TManualClock clock;
        TClockPlayback clockPlayback{clock};
        TRoomState room{songs, clockPlayback, venue};
        room.Execute("1#812");
        // The guest's commands leave the room paused and with the vocal guide off, as the two
        // assertions check, so the reset has something to undo.
        for (const char* guest : {"27#95", "31#9", "30#4", "8#", "39#3", "3#"}) {
            room.Execute(guest);
        }
        ASSERT_TRUE(room.Playback().Paused());
        ASSERT_FALSE(room.Settings().vocalGuide);
        if (*end != '\0') {
            EXPECT_EQ(room.Execute(end).value_or("(failure)"), "0#");
        }
        // The answer must carry the venue's volume and microphone, not the 95 and 9 that the guest
        // set.
        EXPECT_EQ(room.Execute("GO#").value_or("(failure)"), "1#70;4;0")
            << (*end ? "after a logout" : "after a booking that ended without one");
        const TRoomSettings& now = room.Settings();
        EXPECT_EQ(now.soundMode, 1);
        EXPECT_TRUE(now.vocalGuide);
        EXPECT_EQ(now.key, 0);
        EXPECT_FALSE(room.Playback().Paused()) << "the next guest's song plays";
        EXPECT_TRUE(room.Playback().Playing());
    }
}

// The condition string set on the room's settings appears as the third field of "38#", after
// volume and microphone.
TEST_F(RoomPlayback, TheConditionFlagIsReportedWithTheRoomSettings) {
    room.Settings().condition = "1";
    Run("27#40");
    Run("31#3");
    EXPECT_EQ(Run("38#"), "1#40;3;1");
}

}  // namespace
