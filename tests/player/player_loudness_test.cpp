// Even loudness: each song measured once (EBU R128, by ffmpeg) into the
// player's own index, and played at a fixed gain to the venue's target, so
// that songs from different sources come out alike.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "pcm_audio.h"
#include "player/loudnessindex.h"
#include "player/loudnessmeter.h"
#include "player_process.h"
#include "test_media.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLoud = 201;   // a tone at the level of the other test songs
constexpr int kQuiet = 202;  // the same tone 12 dB lower
constexpr double kApartDb = 12;
constexpr int kSongSeconds = 3;
constexpr int kSampleRate = 48000;

class Loudness : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fs::remove_all(Root());
        fs::create_directories(Media());
        testmedia::LouderStereo(Media() / "201.wav", 440, kSongSeconds, 0);
        testmedia::LouderStereo(Media() / "202.wav", 440, kSongSeconds, -kApartDb);
        testmedia::Broken(Media() / "203.mp4");
    }
    static void TearDownTestSuite() { fs::remove_all(Root()); }

    static fs::path Root() {
        return fs::path(::testing::TempDir()) /
               ("lyrabox-loudness-test-" + std::to_string(::getpid()));
    }
    static fs::path Media() { return Root() / "media"; }

    // The level (dB of full scale) of each song as the player played it, with
    // the settings' Loudness.
    static std::pair<double, double> PlayedLevels(const std::string& loudness) {
        fs::remove(Media() / ".loudness");
        const fs::path settings = Root() / "loudness.ini";
        std::ofstream(settings) << "[RoomPlayer]\nLoudness=" << loudness << "\n";
        TPlayerProcess player(Root(), Media(), {"--settings", settings.string()});
        if (loudness != "off") {
            // Both songs measured before either plays.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (player.Errors().find("loudness: 2 songs measured") == std::string::npos &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            EXPECT_NE(player.Errors().find("loudness: 2 songs measured, 1 without a sound"),
                      std::string::npos)
                << player.Errors();
        }
        for (const int song : {kLoud, kQuiet}) {
            EXPECT_EQ(player.Send("1#" + std::to_string(song)),
                      "5#" + std::to_string(kSongSeconds) + "#" + std::to_string(song));
            EXPECT_EQ(player.ProgressUntilIdle().back(), "0#");
        }
        EXPECT_EQ(player.Terminate(), 0);
        const TPcmAudio sound = TPcmAudio::Load(player.SoundFile());
        const double half = sound.Seconds(kSampleRate) / 2;
        const auto decibels = [](double level) { return 20 * std::log10(level); };
        return {decibels(sound.Slice(0, half, kSampleRate).Level(0)),
                decibels(sound.Slice(half, 2 * half, kSampleRate).Level(0))};
    }
};

TEST_F(Loudness, TwoSongsTwelveDecibelsApartComeOutAlike) {
    // The louder song measures about -22 LUFS, the quieter -34: the target
    // takes 2 dB off the one and lifts the other by 10.
    const auto [loud, quiet] = PlayedLevels("-24");
    EXPECT_NEAR(loud, quiet, 1.0);
    // At its own level each song plays as it was made.
    const auto [ownLoud, ownQuiet] = PlayedLevels("off");
    EXPECT_NEAR(ownLoud - ownQuiet, kApartDb, 1.0);
    EXPECT_NEAR(quiet - ownQuiet, 10, 1.0);
}

TEST_F(Loudness, FfmpegMeasuresEachSongOnceAndTheIndexKeepsItWhileTheFileStaysTheSame) {
    const std::optional<double> loud =
        MeasureLoudness(Media() / "201.wav", std::chrono::seconds(60));
    const std::optional<double> quiet =
        MeasureLoudness(Media() / "202.wav", std::chrono::seconds(60));
    ASSERT_TRUE(loud && quiet);
    EXPECT_NEAR(*loud - *quiet, kApartDb, 0.3);
    EXPECT_FALSE(MeasureLoudness(Media() / "203.mp4", std::chrono::seconds(60)));
    EXPECT_FALSE(MeasureLoudness(Media() / "none.wav", std::chrono::seconds(60)));
    // Asked to stop, it stops at once rather than at the limit.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(
        MeasureLoudness(Media() / "201.wav", std::chrono::seconds(60), [] { return true; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    std::ostringstream log;
    const fs::path indexFile = Media() / ".loudness-kept";
    {
        TLoudnessIndex index(indexFile, log);
        index.Put(Media() / "201.wav", loud);
        index.Put(Media() / "203.mp4", std::nullopt);
        EXPECT_TRUE(index.Save());
    }
    TLoudnessIndex index(indexFile, log);
    EXPECT_EQ(index.Lufs(Media() / "201.wav"), loud);
    EXPECT_TRUE(index.Knows(Media() / "203.mp4"));
    EXPECT_FALSE(index.Lufs(Media() / "203.mp4"));
    EXPECT_FALSE(index.Knows(Media() / "202.wav"));
    // A file changed since (a new copy from the library) is measured again.
    fs::last_write_time(Media() / "201.wav",
                        fs::last_write_time(Media() / "201.wav") + std::chrono::seconds(1));
    EXPECT_FALSE(index.Knows(Media() / "201.wav"));
    EXPECT_EQ(log.str(), "");

    // A line that cannot be read is said and its song measured again; an
    // index that cannot be written is said once.
    std::ofstream(indexFile, std::ios::app) << "garbage\n";
    TLoudnessIndex damaged(Media() / ".loudness-kept", log);
    EXPECT_NE(log.str().find("1 lines of"), std::string::npos) << log.str();
    TLoudnessIndex unwritable(Root() / "no-such-folder" / ".loudness", log);
    EXPECT_FALSE(unwritable.Save());
    EXPECT_FALSE(unwritable.Save());
    std::string said = log.str();
    EXPECT_EQ(said.find("cannot write"), said.rfind("cannot write")) << said;
    EXPECT_NE(said.find("cannot write"), std::string::npos) << said;
}

TEST(SongGain, BringsTheSongToTheTargetWithinItsBounds) {
    struct TCase {
        std::optional<double> lufs;
        double gain;
    };
    for (const TCase& c : {TCase{-18, 0}, TCase{-30, 12}, TCase{-10, -8}, TCase{-45, 12},
                           TCase{5, -23}, TCase{10, -24}, TCase{std::nullopt, 0}}) {
        EXPECT_DOUBLE_EQ(SongGainDb(c.lufs, -18), c.gain) << (c.lufs ? *c.lufs : 0);
    }
}

}  // namespace
