// The room through the playback seam, with a playback that records what the
// room tells it: the room's sound reaches the playback, songs it cannot play
// are passed over, and a song that follows on by itself starts in its own key.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "recordingplayback.h"
#include "room/roomstate.h"
#include "room/songqueue.h"

namespace {

class RoomThroughPlayback : public ::testing::Test {
protected:
    std::string Run(const char* command) { return room.Execute(command).value_or("(failure)"); }

    TSongQueue songs;
    TRecordingPlayback playback;
    TRoomState room{songs, playback};
};

TEST_F(RoomThroughPlayback, TellsThePlaybackTheRoomsSoundAtOnceAndOnEveryChange) {
    EXPECT_EQ(playback.volumes, std::vector<int>{60});
    EXPECT_EQ(playback.keys, std::vector<int>{0});
    EXPECT_EQ(playback.guides, std::vector<bool>{true});
    EXPECT_EQ(playback.modes, std::vector<int>{1});

    Run("27#150");
    Run("39#-2");
    Run("11#");
    Run("13#");
    Run("8#");
    Run("30#4");
    Run("30#9");  // refused: nothing changes
    EXPECT_EQ(playback.volumes, (std::vector<int>{60, 100}));
    EXPECT_EQ(playback.keys, (std::vector<int>{0, -2, -3, -2}));
    EXPECT_EQ(playback.guides, (std::vector<bool>{true, false}));
    EXPECT_EQ(playback.modes, (std::vector<int>{1, 4}));
}

// A song that cannot play (no file yet) is passed over and stays on the
// playlist: only a song that starts leaves it.
TEST_F(RoomThroughPlayback, PassesOverSongsThePlaybackCannotPlayAndKeepsThem) {
    songs.Add({813, 200});
    songs.Add({814, 180});
    songs.Add({815, 170});
    playback.unplayable = {812, 813};
    EXPECT_EQ(Run("1#812"), "5#180#814") << "a song picked by id without media: the next entry";
    EXPECT_EQ(playback.started, (std::vector<int>{812, 813, 814}));
    EXPECT_EQ(songs.SongIds(), (std::vector<int>{813, 815}));

    playback.unplayable = {813, 815};
    EXPECT_EQ(Run("2#a"), "0#") << "nothing playable left";
    EXPECT_FALSE(room.Playback().Playing());
    EXPECT_EQ(songs.SongIds(), (std::vector<int>{813, 815}));

    // A song that ends by itself takes the same way.
    playback.unplayable = {813};
    EXPECT_EQ(Run("2#a"), "5#170#815");
    playback.songEnded = true;
    EXPECT_EQ(Run("33#"), "0#");
    EXPECT_EQ(songs.SongIds(), std::vector<int>{813});
    EXPECT_EQ(room.Notice(), "") << "fewer than the limit: the playlist ran out, no fault";
}

// Several songs in a row without a file: the room stops taking, leaves the
// playlist alone and says why, until a song can play again.
TEST_F(RoomThroughPlayback, StopsTakingAfterSeveralSongsInARowCannotPlayAndSaysSo) {
    std::ostringstream log;
    room.LogTo(log);
    std::vector<int> queued;
    for (int id = 901; id <= 900 + TRoomState::kPassOverLimit + 1; ++id) {
        songs.Add({id, 100});
        queued.push_back(id);
        playback.unplayable.insert(id);
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(Run("2#a"), "0#");
    }
    EXPECT_EQ(songs.SongIds(), queued) << "nothing left the playlist";
    EXPECT_EQ(playback.started.size(), 3u * TRoomState::kPassOverLimit)
        << "the entry after the limit is never tried";
    EXPECT_EQ(room.Notice(), "The next 5 songs have no file on this player: please call the staff");
    const std::string lines = log.str();
    EXPECT_NE(lines.find("the room stops taking songs"), std::string::npos) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << "said once: " << lines;

    playback.unplayable.erase(903);
    EXPECT_EQ(Run("2#a"), "5#100#903");
    EXPECT_EQ(room.Notice(), "");
}

// A media folder that is missing, unreadable or empty is a fault of its own:
// not one entry is tried, and the room starts the playlist once it is back.
TEST_F(RoomThroughPlayback, TakesNothingWhileNoSongCanPlayAndStartsOnceOneCan) {
    songs.Add({813, 200});
    playback.mediaFault = "The song folder is missing";
    for (const char* command : {"GO#", "20#", "2#a", "1#812"}) {
        Run(command);
    }
    room.CatchUp();
    EXPECT_EQ(playback.started, std::vector<int>{812}) << "only the song picked by id is tried";
    EXPECT_EQ(songs.SongIds(), std::vector<int>{813});
    EXPECT_EQ(room.Notice(), "The song folder is missing");

    playback.mediaFault.clear();
    room.CatchUp();
    EXPECT_EQ(playback.started, (std::vector<int>{812, 813}));
    EXPECT_TRUE(songs.SongIds().empty());
    EXPECT_EQ(Run("33#"), "5#200#813") << "the console learns of the song with its next question";
    EXPECT_EQ(room.Notice(), "");
}

TEST_F(RoomThroughPlayback, ASongThatFollowsOnByItselfStartsInItsOwnKey) {
    songs.Add({813, 200});
    Run("1#812");
    EXPECT_EQ(Run("39#3"), "3#3");
    playback.songEnded = true;
    EXPECT_EQ(Run("33#"), "5#200#813");
    EXPECT_EQ(playback.keys.back(), 0);
    EXPECT_EQ(Run("13#"), "3#1");
}

// A playback that can go on to the next song by itself learns which song that
// is, whenever it changes, and nothing while no song should follow; the song
// still starts through the room, so that it leaves the playlist as it starts.
TEST_F(RoomThroughPlayback, TellsAPlaybackThatFollowsOnTheNextSongWheneverItChanges) {
    playback.followsOn = true;
    songs.Add({813, 200});  // playlist key 1
    songs.Add({814, 180});  // key 2
    room.CatchUp();
    EXPECT_TRUE(playback.follows.empty()) << "nothing plays: nothing follows";

    Run("1#812");
    EXPECT_EQ(playback.follows, std::vector<int>{813});
    Run("20#");
    Run("39#2");
    EXPECT_EQ(playback.follows, std::vector<int>{813}) << "told once, not at every command";

    songs.Remove(1);  // a console took 813 off the playlist
    Run("20#");
    EXPECT_EQ(playback.follows, (std::vector<int>{813, 814}));

    playback.songEnded = true;
    room.CatchUp();
    EXPECT_EQ(playback.started.back(), 814) << "the song that follows starts through the room";
    EXPECT_TRUE(songs.SongIds().empty()) << "and leaves the playlist as it starts";
    EXPECT_EQ(playback.follows, (std::vector<int>{813, 814, 0})) << "the last song: none follows";

    songs.Add({815, 170});
    Run("20#");
    Run("1#900");
    EXPECT_EQ(playback.follows, (std::vector<int>{813, 814, 0, 815, 815}))
        << "told again for the song that started in the meantime";

    playback.unplayable = {815};
    songs.Add({816, 160});
    Run("20#");
    EXPECT_EQ(playback.follows.back(), 816) << "a song without media does not follow";

    playback.mediaFault = "The song folder is missing";
    room.CatchUp();
    Run("20#");
    EXPECT_EQ(playback.follows.back(), 0) << "nothing follows while no song can play";
}

}  // namespace
