// The room's sound across a change made while a song plays: the vocal guide
// and the sound mode are commands to the running filters, so the song goes on
// in its key, with nothing of it repeated, skipped or silenced. The sound goes
// through a FIFO that the test reads (tests/player/pcm_fifo.h).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pcm_audio.h"
#include "pcm_fifo.h"
#include "player/soundlevels.h"
#include "player_process.h"
#include "test_media.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTwoTracks = 301;      // track 1 (guide vocal) 660 Hz, track 2 440 Hz
constexpr int kStereoVocal = 302;    // 440 Hz left (music), 660 Hz right (guide vocal)
constexpr int kCodedTracks = 303;    // time-coded, two tracks
constexpr int kCodedChannels = 304;  // time-coded, the guide on the right channel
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

// The longest stretch of silence in the sound, in seconds, clear of its very
// start and end: 5 ms windows whose level is under 1 % of full scale.
double LongestSilence(const TPcmAudio& heard, int channel) {
    constexpr double kWindow = 0.005;
    const double seconds = heard.Seconds(kSampleRate);
    double longest = 0, run = 0;
    for (double from = 0.1; from + kWindow <= seconds - 0.15; from += kWindow) {
        const bool silent = heard.Slice(from, from + kWindow, kSampleRate).Level(channel) < 0.01;
        run = silent ? run + kWindow : 0;
        longest = std::max(longest, run);
    }
    return longest;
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
    const TPcmAudio heard = PlayWithKey(row.song, kCodedKey, row.commands);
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
    EXPECT_LE(LongestSilence(heard, 0), 0.02) << "left";
    EXPECT_LE(LongestSilence(heard, 1), 0.02) << "right";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SeamlessChange,
    ::testing::Values(TSeamlessCase{"guide off, two tracks", kCodedTracks, {"8#"}},
                      TSeamlessCase{"guide off, stereo", kCodedChannels, {"8#"}},
                      TSeamlessCase{"sound mode", kCodedTracks, {"30#2"}},
                      TSeamlessCase{"guide off and on", kCodedTracks, {"8#", "7#"}}));

}  // namespace
