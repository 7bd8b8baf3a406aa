// The [RoomPlayer] keys of the playback PC's settings file, read from real
// files: what each value turns into, and the one log line a bad value earns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "player/playersettings.h"

namespace {

namespace fs = std::filesystem;
using TMpvList = std::vector<std::pair<std::string, std::string>>;

// One row of the key table: the lines put under [RoomPlayer] and what ReadPlayerSettings must make
// of them. An empty logged means the log must stay empty; otherwise the log must hold that text
// and be exactly one line.
struct TSettingsCase {
    const char* name;
    const char* section;  // the [RoomPlayer] section's lines
    TVocalChannel vocalChannel;
    TMpvList mpvOptions;
    const char* card;
    const char* control;
    const char* logged;  // the one log line's telling part; "" for none
};

void PrintTo(const TSettingsCase& row, std::ostream* out) {
    *out << row.name;
}

class PlayerSettings : public ::testing::TestWithParam<TSettingsCase> {
protected:
    // A file of its own per case: Qt keeps a file it has read, and a file of
    // the same size written within the same second reads as unchanged.
    fs::path WriteSettings(const std::string& roomPlayer) {
        // Counts calls across every test in the process, so each file gets a new name: in process
        // 4242 the third call writes lyrabox-player-settings-4242-3.ini.
        static int written = 0;
        const fs::path file = fs::path(::testing::TempDir()) /
                              ("lyrabox-player-settings-" + std::to_string(::getpid()) + "-" +
                               std::to_string(++written) + ".ini");
        // The [RoomPlayer] header comes last so that the case's lines land in that section. The
        // temporary stream is flushed and closed at the end of this statement, before the file is
        // read.
        std::ofstream(file) << "[PlayerKaraoke]\nServerLaguHost=127.0.0.1\nDatabaseLagu=lagu\n"
                            << "[RoomPlayer]\n"
                            << roomPlayer;
        return file;
    }
};

// Each row gets a file, is read into a fresh log, and the file is removed before any check runs.
TEST_P(PlayerSettings, TurnsTheKeysIntoThePlayersSettings) {
    const TSettingsCase& row = GetParam();
    std::ostringstream log;
    const fs::path file = WriteSettings(row.section);
    const TPlayerSettings settings = ReadPlayerSettings(file.string(), log);
    fs::remove(file);

    EXPECT_EQ(settings.vocalChannel, row.vocalChannel);
    EXPECT_EQ(settings.mpvOptions, row.mpvOptions);
    EXPECT_EQ(settings.microphoneCard, row.card);
    EXPECT_EQ(settings.microphoneControl, row.control);
    const std::string logged = log.str();
    // Only a row with an empty logged demands silence. The newline count catches a second line,
    // for example a value that earned two complaints.
    if (std::string(row.logged).empty()) {
        EXPECT_EQ(logged, "");
    } else {
        EXPECT_NE(logged.find(row.logged), std::string::npos) << logged;
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    }
}

// With no keys, the defaults are the right channel, no mpv options, card "default" and an empty
// control. Screen=N always gives both screen and fs-screen as N. A rejected screen (abc, -1, 33)
// adds neither option. An unknown VocalChannel keeps Right, and the keys after it are still read.
const TSettingsCase kCases[] = {
    {"no keys", "", TVocalChannel::Right, {}, "default", "", ""},
    {"every key",
     "VocalChannel=left\nScreen=1\nAudioDevice=alsa/hdmi:CARD=PCH,DEV=0\n"
     "MicrophoneCard=hw:1\nMicrophoneControl=Mic\n",
     TVocalChannel::Left,
     {{"screen", "1"}, {"fs-screen", "1"}, {"audio-device", "alsa/hdmi:CARD=PCH,DEV=0"}},
     "hw:1",
     "Mic",
     ""},
    {"keys in other case",
     "vocalchannel=LEFT\nscreen=0\n",
     TVocalChannel::Left,
     {{"screen", "0"}, {"fs-screen", "0"}},
     "default",
     "",
     ""},
    {"a control named with spaces",
     "MicrophoneControl=Mic Boost\n",
     TVocalChannel::Right,
     {},
     "default",
     "Mic Boost",
     ""},
    {"empty values",
     "Screen=\nAudioDevice=\nMicrophoneCard=\nMicrophoneControl=\n",
     TVocalChannel::Right,
     {},
     "default",
     "",
     ""},
    {"a screen that is no number",
     "Screen=abc\n",
     TVocalChannel::Right,
     {},
     "default",
     "",
     "[RoomPlayer] Screen=abc is not a screen number"},
    {"a negative screen",
     "Screen=-1\n",
     TVocalChannel::Right,
     {},
     "default",
     "",
     "Screen=-1 is not a screen number"},
    {"a screen beyond mpv's",
     "Screen=33\n",
     TVocalChannel::Right,
     {},
     "default",
     "",
     "Screen=33 is not a screen number"},
    {"an unknown vocal channel",
     "VocalChannel=centre\nScreen=2\n",
     TVocalChannel::Right,
     {{"screen", "2"}, {"fs-screen", "2"}},
     "default",
     "",
     "VocalChannel=centre is neither left nor right"},
};

INSTANTIATE_TEST_SUITE_P(Keys, PlayerSettings, ::testing::ValuesIn(kCases));

// AllowFrom guards the room: what it cannot read is left out with a line, and
// a list with nothing readable left allows no one rather than everyone.
TEST_F(PlayerSettings, AllowFromNamesTheConsolesAnsweredAndNeverFallsBackToEveryone) {
    // The expected count is the size of allowFrom, or -1 when no filter is set; lines is the
    // expected number of log lines.
    struct TAllowCase {
        const char* line;
        int networks;  // -1: no filter, every peer
        int lines;
    };
    // An absent or empty AllowFrom sets no filter. Commas and spaces both separate entries, so the
    // fourth row gives 3 networks. A host name is dropped with one line. A list of only a host
    // name gives an empty filter (0) and two lines, not -1.
    for (const TAllowCase& row :
         {TAllowCase{"", -1, 0}, TAllowCase{"AllowFrom=\n", -1, 0},
          TAllowCase{"AllowFrom=192.168.10.21\n", 1, 0},
          TAllowCase{"AllowFrom=192.168.10.21, 10.0.0.0/8 fd00::/8\n", 3, 0},
          TAllowCase{"AllowFrom=192.168.10.21, tablet-01\n", 1, 1},
          TAllowCase{"AllowFrom=tablet-01\n", 0, 2}}) {
        std::ostringstream log;
        const fs::path file = WriteSettings(row.line);
        const TPlayerSettings settings = ReadPlayerSettings(file.string(), log);
        fs::remove(file);
        const std::string logged = log.str();
        // The -1 in the table stands for an allowFrom that holds no value.
        EXPECT_EQ(settings.allowFrom ? static_cast<int>(settings.allowFrom->Size()) : -1,
                  row.networks)
            << row.line;
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), row.lines) << logged;
    }
}

// The sound each booking starts at: a level out of range or not a number is
// one line and the default, never a level the room cannot take.
TEST_F(PlayerSettings, VolumeMicrophoneAndLoudnessSetTheLevelsSongsPlayAt) {
    // A row that does not name a loudness expects the default of -18.
    struct TLevelCase {
        const char* lines;
        int volume;
        int microphone;
        const char* logged;  // "" for none
        std::optional<double> loudness = -18;
    };
    // The defaults are volume 60 and microphone 5. Ranges are inclusive: 0 and 100, or 0 and 10,
    // are taken. A bad value falls back to the default with one line. Loudness=OFF is matched in
    // any case and gives no target. -50 is refused.
    for (const TLevelCase& row :
         {TLevelCase{"", 60, 5, ""}, TLevelCase{"Volume=80\nMicrophone=3\n", 80, 3, ""},
          TLevelCase{"Volume=0\nMicrophone=0\n", 0, 0, ""},
          TLevelCase{"Volume=100\nMicrophone=10\n", 100, 10, ""},
          TLevelCase{"Volume=101\n", 60, 5, "Volume=101 is not a level from 0 to 100; 60 is used"},
          TLevelCase{"Microphone=-1\n", 60, 5, "Microphone=-1 is not a level from 0 to 10"},
          TLevelCase{"Volume=loud\n", 60, 5, "Volume=loud is not a level"},
          TLevelCase{"Loudness=-23\n", 60, 5, "", -23}, TLevelCase{"Loudness=OFF\n", 60, 5, "", {}},
          TLevelCase{"Loudness=-50\n", 60, 5, "Loudness=-50 is neither off nor a loudness"},
          TLevelCase{"Loudness=loud\n", 60, 5, "Loudness=loud is neither off"}}) {
        std::ostringstream log;
        const fs::path file = WriteSettings(row.lines);
        const TPlayerSettings settings = ReadPlayerSettings(file.string(), log);
        fs::remove(file);
        const std::string logged = log.str();
        // Each failure names the row's lines, since the rows share one test.
        EXPECT_EQ(settings.volume, row.volume) << row.lines;
        EXPECT_EQ(settings.microphone, row.microphone) << row.lines;
        EXPECT_EQ(settings.loudnessTarget, row.loudness) << row.lines;
        if (std::string(row.logged).empty()) {
            EXPECT_EQ(logged, "") << row.lines;
        } else {
            EXPECT_NE(logged.find(row.logged), std::string::npos) << logged;
            EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
        }
    }
}

// A file that cannot be opened still gives a complete set of defaults. Its log is not checked.
TEST(PlayerSettingsFile, AFileThatIsMissingHoldsTheDefaults) {
    std::ostringstream log;
    const TPlayerSettings settings = ReadPlayerSettings("/nonexistent/setting.ini", log);
    EXPECT_EQ(settings.vocalChannel, TVocalChannel::Right);
    EXPECT_TRUE(settings.mpvOptions.empty());
    EXPECT_EQ(settings.microphoneControl, "");
}

}  // namespace
