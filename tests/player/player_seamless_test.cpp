// The room's sound across a change made while a song plays: the vocal guide
// and the sound mode are commands to the running filters, so the song goes on
// in its key, with nothing of it repeated, skipped or silenced. The sound goes
// through a FIFO that the test reads (tests/player/pcm_fifo.h).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_program.h"
#include "pcm_audio.h"
#include "pcm_fifo.h"
#include "player/soundlevels.h"
#include "player_process.h"
#include "sound_server.h"
#include "test_media.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTwoTracks = 301;       // track 1 (guide vocal) 660 Hz, track 2 440 Hz
constexpr int kStereoVocal = 302;     // 440 Hz left (music), 660 Hz right (guide vocal)
constexpr int kCodedTracks = 303;     // time-coded, two tracks
constexpr int kCodedChannels = 304;   // time-coded, the guide on the right channel
constexpr int kTwoTracksVideo = 305;  // as kTwoTracks, with a picture
constexpr int kSeconds = 5;
constexpr int kKey = 5;
// The key of the time-coded songs: a shift, so that a rebuilt pitch filter
// would show, yet small enough that the filter (which keeps a voice's
// formants) leaves a pure tone's level much as it is.
constexpr int kCodedKey = 2;
constexpr double kFirstRead = 1.5;
// mpv's buffers and the pipe's hold well under two seconds of sound.
constexpr double kBuffered = 2.0;

class SeamlessSound : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fs::remove_all(Root());
        fs::create_directories(Media());
        testmedia::TwoTracks(Media() / "301.mka", 660, 440, kSeconds);
        testmedia::Stereo(Media() / "302.wav", 440, 660, kSeconds);
        testmedia::TimeCoded(Media() / "303.mka", kSeconds, true);
        testmedia::TimeCoded(Media() / "304.wav", kSeconds, false);
        testmedia::TwoTracks(Media() / "305.mkv", 660, 440, kSeconds, true);
    }
    static void TearDownTestSuite() { fs::remove_all(Root()); }

    static fs::path Root() {
        return fs::path(::testing::TempDir()) /
               ("lyrabox-player-seamless-" + std::to_string(::getpid()));
    }
    static fs::path Media() { return Root() / "media"; }

    // Plays song at full volume and at key (set while mpv holds the loaded
    // song), sends the commands after kFirstRead seconds of it (each must be
    // acknowledged), and returns all that was played. The sound is read as a
    // sound card plays it, so that mpv's clock runs as on a playback PC.
    static TPcmAudio PlayWithKey(int song, int key, const std::vector<std::string>& commands) {
        TPcmFifo sound(Root() / "sound.fifo", Root() / "heard.pcm", true);
        TPlayerProcess player(
            Root(), Media(),
            {"--mpv", "ao-pcm-file=" + sound.Path().string(), "--mpv", "pause=yes"});
        const std::string id = std::to_string(song);
        EXPECT_EQ(player.Send("1#" + id), "5#" + std::to_string(kSeconds) + "#" + id);
        EXPECT_EQ(player.Send("27#100"), "9#100");
        EXPECT_EQ(player.Send("39#" + std::to_string(key)), "3#" + std::to_string(key));
        EXPECT_EQ(player.Send("3#"), "8#0");
        EXPECT_EQ(player.Send("3#"), "8#0");
        EXPECT_TRUE(sound.Read(kFirstRead));
        for (const std::string& command : commands) {
            EXPECT_EQ(player.Send(command), "6#") << command;
        }
        sound.ReadOnward();
        EXPECT_EQ(player.ProgressUntilIdle().back(), "0#");
        EXPECT_EQ(player.Terminate(), 0);
        sound.Finish();
        return TPcmAudio::Load(sound.Heard());
    }
};

struct TKeptKeyCase {
    const char* name;
    int song;
    double onLeft, onRight, offLeft, offRight;  // the file's own tones
};

void PrintTo(const TKeptKeyCase& row, std::ostream* out) {
    *out << row.name;
}

class GuideKeepsTheKey : public SeamlessSound,
                         public ::testing::WithParamInterface<TKeptKeyCase> {};

// Switching the guide off keeps the key the room set: the music's 440 Hz is
// heard at 587 Hz (+5 semitones) before and after.
TEST_P(GuideKeepsTheKey, AfterASwitchInTheMiddle) {
    const TKeptKeyCase& row = GetParam();
    const TPcmAudio heard = PlayWithKey(row.song, kKey, {"8#"});
    const double seconds = heard.Seconds(kSampleRate);
    ASSERT_GT(seconds, kFirstRead + kBuffered);
    const double scale = PitchScale(kKey);
    auto expectTone = [&](double from, double to, double left, double right, const char* what) {
        const TPcmAudio part = heard.Slice(from, to, kSampleRate);
        EXPECT_NEAR(part.Frequency(0, kSampleRate), left * scale, 5) << what << ", left";
        EXPECT_NEAR(part.Frequency(1, kSampleRate), right * scale, 5) << what << ", right";
    };
    // The song's first second left out, as in ReadTimeCode below.
    expectTone(1.0, kFirstRead, row.onLeft, row.onRight, "guide on");
    expectTone(kFirstRead + kBuffered, seconds - 0.2, row.offLeft, row.offRight, "guide off");
}

INSTANTIATE_TEST_SUITE_P(
    Files, GuideKeepsTheKey,
    ::testing::Values(TKeptKeyCase{"two tracks", kTwoTracks, 660, 660, 440, 440},
                      TKeptKeyCase{"two tracks and a picture", kTwoTracksVideo, 660, 660, 440, 440},
                      TKeptKeyCase{"stereo", kStereoVocal, 440, 660, 440, 440}));

// What a time-coded song sounds like as heard: for each tenth of a second of
// sound, the second of the song it came from, read from its frequency.
struct TTimeCode {
    double heard;  // where in the sound, the middle of the window
    double song;   // where in the song
};

std::vector<TTimeCode> ReadTimeCode(const TPcmAudio& heard, int channel, double scale,
                                    double start) {
    std::vector<TTimeCode> code;
    const double seconds = heard.Seconds(kSampleRate);
    for (double from = start; from + 0.1 <= seconds - 0.3; from += 0.05) {
        const double frequency =
            heard.Slice(from, from + 0.1, kSampleRate).Frequency(channel, kSampleRate) / scale;
        code.push_back(
            {from + 0.05, (frequency - testmedia::kTimeCodeHz) / testmedia::kTimeCodeRise});
    }
    return code;
}

// The checks on a time-coded song played whole with a change in its middle:
// its length, its time code running on evenly across the change (nothing
// repeated or skipped) at the key set, and no silence over 20 ms.
void ExpectUnbroken(const TPcmAudio& heard) {
    const double seconds = heard.Seconds(kSampleRate);
    EXPECT_NEAR(seconds, kSeconds, 0.2) << "the song's length";
    // The song's first second is left out: mpv has filtered its start before
    // the key set while it held the song reaches the pitch filter.
    const std::vector<TTimeCode> code = ReadTimeCode(heard, 1, PitchScale(kCodedKey), 1.0);
    ASSERT_GT(code.size(), 40u);
    // The offset between sound and song stays what it was at the start.
    const double offset = code.front().song - code.front().heard;
    EXPECT_NEAR(offset, 0, 0.1) << "the song heard from its start";
    for (const TTimeCode& point : code) {
        EXPECT_NEAR(point.song - point.heard, offset, 0.05)
            << "at second " << point.heard << " of the sound, second " << point.song
            << " of the song is heard";
    }
    EXPECT_LE(heard.LongestSilence(0, kSampleRate), 0.02) << "left";
    EXPECT_LE(heard.LongestSilence(1, kSampleRate), 0.02) << "right";
}

struct TSeamlessCase {
    const char* name;
    int song;
    std::vector<std::string> commands;
};

void PrintTo(const TSeamlessCase& row, std::ostream* out) {
    *out << row.name;
}

class SeamlessChange : public SeamlessSound, public ::testing::WithParamInterface<TSeamlessCase> {};

// Read as a sound card plays: the sound's time code runs on evenly across the
// change (nothing repeated or skipped), at the key set, and never falls
// silent for more than 20 ms.
TEST_P(SeamlessChange, NothingRepeatedSkippedOrSilenced) {
    const TSeamlessCase& row = GetParam();
    ExpectUnbroken(PlayWithKey(row.song, kCodedKey, row.commands));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SeamlessChange,
    ::testing::Values(TSeamlessCase{"guide off, two tracks", kCodedTracks, {"8#"}},
                      TSeamlessCase{"guide off, stereo", kCodedChannels, {"8#"}},
                      TSeamlessCase{"sound mode", kCodedTracks, {"30#2"}},
                      TSeamlessCase{"guide off and on", kCodedTracks, {"8#", "7#"}}));

// Through a real-time sound server, as a room hears it: a guide switch and a
// sound-mode change leave the time-coded song whole and never silent for more
// than 20 ms.
TEST_F(SeamlessSound, ThroughASoundServer) {
    if (!TSoundServer::Installed()) {
        GTEST_SKIP() << "pulseaudio or parec is not installed (scripts/deps.sh installs them)";
    }
    // A machine too busy to feed the sound server in time makes gaps of its
    // own, which mpv reports as an underrun: such a run is made again, and
    // the last one is judged whatever happened in it.
    constexpr int kRuns = 3;
    for (int run = 1; run <= kRuns; ++run) {
        TSoundServer server(Root() / "pulse");
        server.Record();
        std::string errors;
        {
            // Not held paused at the start: a sound server would play the
            // first moments mpv had prepared, then nothing until the song
            // goes on.
            TPlayerProcess player(Root(), Media(), {"--mpv", "ao=pulse"});
            EXPECT_EQ(player.Send("27#100"), "9#100");
            ASSERT_EQ(player.Send("1#" + std::to_string(kCodedTracks)),
                      "5#" + std::to_string(kSeconds) + "#" + std::to_string(kCodedTracks));
            EXPECT_EQ(player.Send("39#" + std::to_string(kCodedKey)),
                      "3#" + std::to_string(kCodedKey));
            // Two seconds into the song, by the room's own progress.
            std::string progress;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (progress.rfind("7#2#", 0) != 0 && std::chrono::steady_clock::now() < giveUp) {
                // Each request is a line on the player's standard output,
                // which nobody reads here: ask a few times a second.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                progress = player.Send("33#");
            }
            ASSERT_EQ(progress.rfind("7#2#", 0), 0u) << progress << player.Errors();
            EXPECT_EQ(player.Send("8#"), "6#");
            EXPECT_EQ(player.Send("30#2"), "6#");
            EXPECT_EQ(player.ProgressUntilIdle().back(), "0#");
            EXPECT_EQ(player.Terminate(), 0);
            errors = player.Errors();
        }
        const TPcmAudio heard = server.Recorded();
        if (errors.find("underrun") == std::string::npos || run == kRuns) {
            SCOPED_TRACE("run " + std::to_string(run) + "; the player said:\n" + errors);
            ExpectUnbroken(heard);
            return;
        }
    }
}

}  // namespace
