// The microphone level on an ALSA mixer control: the mapping of the room's
// 0..10 over a control's range, and the mixer against real ALSA, whose
// controls here come from the test plugin (no sound hardware is needed).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "alsa_test_config.h"
#include "player/microphonemixer.h"

namespace {

namespace fs = std::filesystem;

// One row of the mapping table: a room level from 0 to 10, a control's minimum and maximum, and
// the mixer value the row expects that level to become.
struct TMappingCase {
    int level;
    long minimum;
    long maximum;
    long value;
};

// Google Test finds this overload by argument-dependent lookup and uses it to name a row in
// failure messages, so a failing row reads as its level and range rather than raw bytes.
void PrintTo(const TMappingCase& row, std::ostream* out) {
    *out << "level " << row.level << " over " << row.minimum << ".." << row.maximum;
}

class MicrophoneMapping : public ::testing::TestWithParam<TMappingCase> {};

TEST_P(MicrophoneMapping, SpreadsTheLevelsOverTheControlsRange) {
    const TMappingCase& row = GetParam();
    EXPECT_EQ(MixerValue(row.level, row.minimum, row.maximum), row.value);
}

// The rows round to the nearest step rather than truncate: 3 over 0..31 is 9.3, giving 9, and 7
// gives 21.7, giving 22. Level 1 over -9000..600 spans 9600, a tenth is 960, so -9000 + 960 =
// -8040. Levels outside 0..10 clamp to the ends (11 gives 100, -1 gives 0), and a range of zero
// width stays at its one value.
INSTANTIATE_TEST_SUITE_P(
    Levels, MicrophoneMapping,
    ::testing::Values(TMappingCase{0, 0, 31, 0}, TMappingCase{10, 0, 31, 31},
                      TMappingCase{3, 0, 31, 9}, TMappingCase{7, 0, 31, 22},
                      TMappingCase{0, -20, 40, -20}, TMappingCase{5, -20, 40, 10},
                      TMappingCase{10, -20, 40, 40}, TMappingCase{11, 0, 100, 100},
                      TMappingCase{-1, 0, 100, 0}, TMappingCase{5, 0, 0, 0},
                      TMappingCase{10, -9000, 600, 600}, TMappingCase{1, -9000, 600, -8040}));

class MicrophoneMixer : public ::testing::Test {
protected:
    // Runs once for the suite, before any mixer is opened, so that ALSA reads the written test
    // configuration instead of the system's; the final 1 overwrites any value already in the
    // environment.
    static void SetUpTestSuite() {
        fs::remove_all(Folder());
        ::setenv("ALSA_CONFIG_PATH", alsatest::WriteConfig(Folder()).c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(Folder()); }

    static fs::path Folder() {
        return fs::path(::testing::TempDir()) /
               ("lyrabox-microphone-" + std::to_string(::getpid()));
    }

    // Each test starts from no values file, so an untouched control reads as an empty string, and
    // with testmic plugged in again in case an earlier test left it unplugged.
    void SetUp() override {
        fs::remove(alsatest::ValuesFile(Folder(), "testmic"));
        fs::remove(alsatest::ValuesFile(Folder(), "testcapture"));
        alsatest::Unplug(Folder(), "testmic", false);
    }

    // Each log message ends in a newline, so the count of newlines is the count of lines logged.
    static int Lines(const std::string& text) {
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
};

// testmic spans -20..40, so level 5 gives 10, 10 gives 40 and 0 gives -20, written to both
// channels; the single expected log line is the one at opening, and no line is logged for each
// level set.
TEST_F(MicrophoneMixer, SetsThePlaybackVolumeOfTheControl) {
    std::ostringstream log;
    TMicrophoneMixer mixer("testmic", "Mic", log);
    ASSERT_TRUE(mixer.Found()) << log.str();
    mixer.SetLevel(5);
    EXPECT_EQ(alsatest::Values(Folder(), "testmic"), "10 10");
    mixer.SetLevel(10);
    EXPECT_EQ(alsatest::Values(Folder(), "testmic"), "40 40");
    mixer.SetLevel(0);
    EXPECT_EQ(alsatest::Values(Folder(), "testmic"), "-20 -20");
    EXPECT_EQ(Lines(log.str()), 1) << log.str();
}

// This control has no playback volume, so the mixer falls back to its capture volume and says so
// in its log.
TEST_F(MicrophoneMixer, SetsTheCaptureVolumeOfAControlWithoutPlayback) {
    std::ostringstream log;
    TMicrophoneMixer mixer("testcapture", "Mic", log);
    ASSERT_TRUE(mixer.Found()) << log.str();
    mixer.SetLevel(3);
    EXPECT_EQ(alsatest::Values(Folder(), "testcapture"), "-2 -2");
    EXPECT_NE(log.str().find("capture volume"), std::string::npos) << log.str();
}

// A microphone interface pulled out and plugged back: the level is set again
// without a restart, with one line when it goes and one when it is back.
TEST_F(MicrophoneMixer, AControlUnpluggedAndPluggedBackWorksAgainWithoutARestart) {
    std::ostringstream log;
    TMicrophoneMixer mixer("testmic", "Mic", log);
    ASSERT_TRUE(mixer.Found()) << log.str();
    mixer.SetLevel(5);
    EXPECT_EQ(alsatest::Values(Folder(), "testmic"), "10 10");

    // While unplugged, both levels are lost and the value stays at 10; the log holds two lines,
    // the one at opening and one for the loss, and no line for each failed set.
    alsatest::Unplug(Folder(), "testmic", true);
    mixer.SetLevel(10);
    mixer.SetLevel(0);
    EXPECT_EQ(alsatest::Values(Folder(), "testmic"), "10 10");
    EXPECT_EQ(Lines(log.str()), 2) << log.str();

    // With the card back, the next SetLevel reaches the control again, writes 40 and adds a third
    // line saying it is back.
    alsatest::Unplug(Folder(), "testmic", false);
    mixer.SetLevel(10);
    EXPECT_EQ(alsatest::Values(Folder(), "testmic"), "40 40");
    EXPECT_TRUE(mixer.Found());
    EXPECT_EQ(Lines(log.str()), 3) << log.str();
    EXPECT_NE(log.str().find("is back"), std::string::npos) << log.str();
}

struct TAbsentCase {
    const char* name;
    const char* card;
    const char* control;
    const char* logged;
};

void PrintTo(const TAbsentCase& row, std::ostream* out) {
    *out << row.name;
}

// Built on the mixer fixture so that its suite configuration and per-test cleanup apply to these
// rows too.
class MicrophoneWithoutControl : public MicrophoneMixer,
                                 public ::testing::WithParamInterface<TAbsentCase> {};

// The level stays a number: one line at start, nothing per level set, and
// no control anywhere is touched.
TEST_P(MicrophoneWithoutControl, SaysSoOnceAndKeepsTheLevelAsANumber) {
    std::ostringstream log;
    TMicrophoneMixer mixer(GetParam().card, GetParam().control, log);
    EXPECT_FALSE(mixer.Found());
    for (int level : {4, 10, 0}) {
        mixer.SetLevel(level);
    }
    const std::string logged = log.str();
    EXPECT_EQ(Lines(logged), 1) << logged;
    EXPECT_NE(logged.find(GetParam().logged), std::string::npos) << logged;
    EXPECT_NE(logged.find("the microphone level is kept as a number"), std::string::npos) << logged;
    // SetUp removed the values file, so an empty string here shows that nothing was written to
    // testmic.
    EXPECT_EQ(alsatest::Values(Folder(), "testmic"), "");
}

// Three ways to be without a control: none configured, a control the card lacks, and a card that
// cannot be opened; each logs its own reason once.
INSTANTIATE_TEST_SUITE_P(
    Absent, MicrophoneWithoutControl,
    ::testing::Values(TAbsentCase{"no control named", "testmic", "",
                                  "no [RoomPlayer] MicrophoneControl"},
                      TAbsentCase{"a control the card lacks", "testmic", "Line",
                                  "the mixer of testmic has no control \"Line\""},
                      TAbsentCase{"a card that is not there", "nosuchcard", "Mic",
                                  "the mixer of nosuchcard cannot be opened"}));

}  // namespace
