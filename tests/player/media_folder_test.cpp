// The media folder on a real disk: read at start, then watched, so that songs
// copied in later are found once complete and songs removed are not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "player/mediafolder.h"

namespace {

namespace fs = std::filesystem;

// Files set back in time, as if they had been copied long ago.
void Age(const fs::path& file) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

class MediaFolder : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(Folder());
        fs::create_directories(Folder() / "1");
        Write(Folder() / "7.mp4");
        Write(Folder() / "1" / "1001.mkv");
        Write(Folder() / "notes.txt");
        // Copied long ago, as a venue's songs are.
        for (const char* file : {"7.mp4", "1/1001.mkv", "notes.txt"}) {
            Age(Folder() / file);
        }
    }
    void TearDown() override { fs::remove_all(Folder()); }

    static fs::path Folder() {
        return fs::path(::testing::TempDir()) / ("lyrabox-media-" + std::to_string(::getpid()));
    }
    static void Write(const fs::path& file) { std::ofstream(file) << "song"; }

    // The watch works on a thread of its own: waits (within a bound) until
    // songId is found.
    static bool FoundSoon(const TMediaFolder& media, int songId) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!media.Find(songId) && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return media.Find(songId).has_value();
    }

    std::ostringstream log;
};

TEST_F(MediaFolder, FindsTheSongsPresentAtStartInTheFolderAndOneLevelDown) {
    const TMediaFolder media = TMediaFolder::ScanAndWatch(Folder(), log);
    EXPECT_EQ(media.Size(), 2u);
    EXPECT_EQ(media.Find(7), Folder() / "7.mp4");
    EXPECT_EQ(media.Find(1001), Folder() / "1" / "1001.mkv");
    EXPECT_FALSE(media.Find(8));
    EXPECT_EQ(log.str(), "");
}

TEST_F(MediaFolder, FindsASongCopiedInAfterStartOnceItIsComplete) {
    const TMediaFolder media = TMediaFolder::ScanAndWatch(Folder(), log);
    std::ofstream copying(Folder() / "20.mp4");
    copying << "the first half of a song" << std::flush;
    // Events of one folder come in order: once the later song is found, the
    // watch has seen the half-written one too.
    Write(Folder() / "21.mp4");
    ASSERT_TRUE(FoundSoon(media, 21));
    EXPECT_FALSE(media.Find(20)) << "a song still being copied";
    copying.close();
    EXPECT_TRUE(FoundSoon(media, 20));
}

TEST_F(MediaFolder, FindsSongsMovedInAndInNewSubFolders) {
    const TMediaFolder media = TMediaFolder::ScanAndWatch(Folder(), log);
    const fs::path outside = Folder().string() + "-outside";
    fs::create_directories(outside / "3");
    Write(outside / "30.mp4");
    Write(outside / "3" / "3001.mp4");
    fs::rename(outside / "30.mp4", Folder() / "30.mp4");
    fs::rename(outside / "3", Folder() / "3");
    fs::create_directories(Folder() / "4");
    Write(Folder() / "4" / "4001.mp4");
    EXPECT_TRUE(FoundSoon(media, 30));
    EXPECT_TRUE(FoundSoon(media, 3001));
    EXPECT_TRUE(FoundSoon(media, 4001));
    fs::remove_all(outside);
}

TEST_F(MediaFolder, NoLongerFindsASongRemoved) {
    const TMediaFolder media = TMediaFolder::ScanAndWatch(Folder(), log);
    fs::remove(Folder() / "7.mp4");
    fs::remove_all(Folder() / "1");
    EXPECT_FALSE(media.Find(7));
    EXPECT_FALSE(media.Find(1001));
    // A sub-folder moved away takes its songs with it, and what is written
    // into it later is not the room's.
    const fs::path away = Folder().string() + "-away";
    fs::create_directories(Folder() / "5");
    Write(Folder() / "5" / "5001.mp4");
    ASSERT_TRUE(FoundSoon(media, 5001));
    fs::remove_all(away);
    fs::rename(Folder() / "5", away);
    Write(away / "5002.mp4");
    EXPECT_FALSE(media.Find(5001));
    // Once the watch has seen them go, they are not counted either.
    Write(Folder() / "9.mp4");
    ASSERT_TRUE(FoundSoon(media, 9));
    EXPECT_EQ(media.Size(), 1u);
    EXPECT_FALSE(media.Find(5002));
    fs::remove_all(away);
}

// Which of a song's files plays: the ranking of extensions, every candidate
// kept, and a song forgotten only when its last file goes.
TEST_F(MediaFolder, ChoosesTheBestOfASongsFilesByTheRankingOfExtensions) {
    struct TChoiceCase {
        std::vector<const char*> files;
        const char* plays;  // nullptr: nothing
        const char* audio;  // the external audio file, or nullptr
    };
    const TChoiceCase cases[] = {
        {{"7.mp4", "7.jpg", "7.ass", "7.lrc", "7.cdg", "7.srt"}, "7.mp4", nullptr},
        {{"7.MKV", "7.mp3"}, "7.MKV", nullptr},
        {{"7.mp3", "7.wav"}, "7.wav", nullptr},
        {{"7.cdg", "7.mp3"}, "7.cdg", "7.mp3"},
        {{"7.cdg", "7.mp3", "7.avi"}, "7.avi", nullptr},
        {{"7.cdg", "7.wav"}, "7.wav", nullptr},
        {{"7.cdg", "7.jpg", "7.txt", "7.lrc"}, nullptr, nullptr},
    };
    for (const TChoiceCase& row : cases) {
        const fs::path folder = Folder() / "choice";
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::string files;
        for (const char* file : row.files) {
            Write(folder / file);
            Age(folder / file);
            files += std::string(file) + " ";
        }
        for (const TMediaFolder& media :
             {TMediaFolder::Scan(folder), TMediaFolder::ScanAndWatch(folder, log)}) {
            const std::optional<TSongFile> song = media.FindSong(7);
            if (row.plays == nullptr) {
                EXPECT_EQ(song, std::nullopt) << files;
                continue;
            }
            ASSERT_TRUE(song) << files;
            EXPECT_EQ(song->file, folder / row.plays) << files;
            EXPECT_EQ(song->audio, row.audio ? std::optional(folder / row.audio) : std::nullopt)
                << files;
        }
    }
}

TEST_F(MediaFolder, ForgetsASongOnlyWhenItsLastFileGoes) {
    Write(Folder() / "1" / "7.mkv");
    Age(Folder() / "1" / "7.mkv");
    const TMediaFolder media = TMediaFolder::ScanAndWatch(Folder(), log);
    EXPECT_EQ(media.Find(7), Folder() / "7.mp4");
    fs::remove(Folder() / "7.mp4");
    EXPECT_EQ(media.Find(7), Folder() / "1" / "7.mkv") << "the other file, at once";
    Write(Folder() / "9.mp4");
    ASSERT_TRUE(FoundSoon(media, 9));
    EXPECT_EQ(media.Find(7), Folder() / "1" / "7.mkv")
        << "still known once the watch saw the first go";
    fs::remove(Folder() / "1" / "7.mkv");
    EXPECT_FALSE(media.Find(7));
}

// A file written just before the player started may be a copy still under
// way: it counts once it has stayed unchanged for a while.
TEST_F(MediaFolder, AFileWrittenJustBeforeStartCountsOnceItHasSettled) {
    Age(Folder() / "7.mp4");
    std::ofstream copying(Folder() / "70.mp4");
    copying << "the first half" << std::flush;
    const TMediaFolder media = TMediaFolder::ScanAndWatch(Folder(), log);
    EXPECT_TRUE(media.Find(7));
    EXPECT_FALSE(media.Find(70)) << "written a moment ago";
    copying << " and the rest" << std::flush;
    copying.close();
    EXPECT_TRUE(FoundSoon(media, 70));

    // A file that was complete but fresh at start, with no close to come.
    const fs::path fresh = Folder() / "fresh";
    fs::create_directories(fresh);
    Write(fresh / "71.mp4");
    const TMediaFolder later = TMediaFolder::ScanAndWatch(fresh, log);
    EXPECT_FALSE(later.Find(71));
    EXPECT_TRUE(FoundSoon(later, 71));
}

// Waits (within a bound) until the folder's fault reads wanted.
bool FaultSoon(const TMediaFolder& media, const std::string& wanted) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (media.Fault() != wanted && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return media.Fault() == wanted;
}

// A folder missing at start (a disk not mounted yet) is a fault of its own and
// is found once it is there, without a restart; so is a folder replaced by
// another (a disk mounted over it, which inotify underneath does not see).
TEST_F(MediaFolder, AFolderThatAppearsOrIsReplacedAfterStartIsReadWithoutARestart) {
    const fs::path later = Folder() / "later";
    const TMediaFolder media = TMediaFolder::ScanAndWatch(later, log);
    EXPECT_EQ(media.Fault(), "The song folder is missing");
    EXPECT_NE(log.str().find("The song folder is missing"), std::string::npos) << log.str();

    const fs::path mounted = Folder() / "disk";
    fs::create_directories(mounted);
    Write(mounted / "40.mp4");
    Age(mounted / "40.mp4");
    fs::rename(mounted, later);
    EXPECT_TRUE(FoundSoon(media, 40));
    EXPECT_EQ(media.Fault(), "");

    // Another folder takes its place at once: the first one's songs go.
    fs::create_directories(mounted);
    Write(mounted / "41.mp4");
    Age(mounted / "41.mp4");
    fs::rename(later, Folder() / "old");
    fs::rename(mounted, later);
    EXPECT_TRUE(FoundSoon(media, 41));
    EXPECT_FALSE(media.Find(40));
    EXPECT_NE(log.str().find("holds 1 song files again"), std::string::npos) << log.str();
}

TEST_F(MediaFolder, AnEmptyFolderOrOneThatGoesIsAFaultAndSaidOnce) {
    const fs::path folder = Folder() / "empty";
    fs::create_directories(folder);
    const TMediaFolder media = TMediaFolder::ScanAndWatch(folder, log);
    EXPECT_EQ(media.Fault(), "The song folder holds no songs");
    Write(folder / "50.mp4");
    EXPECT_TRUE(FaultSoon(media, ""));
    fs::remove(folder / "50.mp4");
    EXPECT_TRUE(FaultSoon(media, "The song folder holds no songs"));
    fs::remove_all(folder);
    EXPECT_TRUE(FaultSoon(media, "The song folder is missing"));
    // Each change of the fault is one line.
    const std::string lines = log.str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4) << lines;
}

TEST_F(MediaFolder, AFolderThatCannotBeReadIsAFaultUntilItsPermissionsArePutRight) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root";
    }
    const fs::path folder = Folder() / "locked";
    fs::create_directories(folder);
    Write(folder / "60.mp4");
    Age(folder / "60.mp4");
    fs::permissions(folder, fs::perms::none);
    const TMediaFolder media = TMediaFolder::ScanAndWatch(folder, log);
    EXPECT_EQ(media.Fault(), "The song folder cannot be read");
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_TRUE(FoundSoon(media, 60));
}

}  // namespace
