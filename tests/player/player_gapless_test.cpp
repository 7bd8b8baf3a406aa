// The room playlist heard through a real-time sound server, as a room hears
// it: each song follows the last without a gap, whole from its first moment,
// and on the same stream, so that the sound device is never closed and opened
// again between songs (an HDMI sink cuts the start of a song when it is).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "pcm_audio.h"
#include "player_process.h"
#include "sound_server.h"
#include "support/admin_db.h"
#include "support/test_paths.h"
#include "test_media.h"

namespace {

namespace fs = std::filesystem;
using testsupport::AdminDb;

const QString kRoom = QStringLiteral("PLAYER ROOM 8");
constexpr int kSongSeconds = 2;
// Each song's tone tells which song a sound is from.
const std::vector<int> kTones = {440, 550, 660};
// From the last sound of one song to the first of the next: a room hears
// 300 ms as a gap; the player leaves a few tens of milliseconds (a song that
// loads anew, as each did before, leaves about 180 ms and opens a stream).
constexpr double kMostGap = 0.1;

class PlayerGapless : public ::testing::Test {
protected:
    void SetUp() override {
        ClearPlaylist();
        fs::remove_all(Root());
        fs::create_directories(Root() / "media");
    }
    void TearDown() override {
        ClearPlaylist();
        fs::remove_all(Root());
    }

    void ClearPlaylist() {
        admin.exec(QStringLiteral("DELETE FROM playlist WHERE namaroom = '%1'").arg(kRoom));
    }

    static fs::path Root() {
        return fs::path(::testing::TempDir()) /
               ("lyrabox-player-gapless-" + std::to_string(::getpid()));
    }

    // The room's playlist: one catalogue song per tone, each file a tone of
    // its own in a container of its own (a song with a picture among them).
    void MakePlaylist() {
        const QList<QStringList> rows = admin.rows(
            QStringLiteral("SELECT idlagu FROM lagu ORDER BY idlagu LIMIT %1").arg(kTones.size()));
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(kTones.size()));
        const char* extensions[] = {".mkv", ".wav", ".mka"};
        for (size_t i = 0; i < kTones.size(); ++i) {
            const int id = rows.at(static_cast<qsizetype>(i)).at(0).toInt();
            testmedia::Stereo(Root() / "media" / (std::to_string(id) + extensions[i]), kTones[i],
                              kTones[i], kSongSeconds, i == 0);
            admin.exec(QStringLiteral("INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) "
                                      "VALUES (%1, '%2', 'G%1x%3', %3)")
                           .arg(i + 1)
                           .arg(kRoom)
                           .arg(id));
        }
    }

    AdminDb admin{AdminDb::songsDatabase()};
};

// How long each song's tone is heard, by tenths of a second.
std::map<int, double> SecondsHeardPerTone(const TPcmAudio& heard) {
    std::map<int, double> seconds;
    const double length = heard.Seconds(kSampleRate);
    for (double from = 0; from + 0.1 <= length; from += 0.1) {
        const double frequency =
            heard.Slice(from, from + 0.1, kSampleRate).Frequency(0, kSampleRate);
        for (int tone : kTones) {
            if (std::abs(frequency - tone) < 20) {
                seconds[tone] += 0.1;
            }
        }
    }
    return seconds;
}

TEST_F(PlayerGapless, EachSongFollowsTheLastWholeWithoutAGapOnTheSameStream) {
    if (!TSoundServer::Installed()) {
        GTEST_SKIP()
            << "pulseaudio, parec or pactl is not installed (scripts/deps.sh installs them)";
    }
    MakePlaylist();
    // A machine too busy to feed the sound server in time makes gaps of its
    // own, which mpv reports as an underrun: such a run is made again, and
    // the last one is judged whatever happened in it.
    constexpr int kRuns = 3;
    for (int run = 1; run <= kRuns; ++run) {
        TSoundServer server(Root() / "pulse");
        server.Record();
        std::string errors;
        {
            TPlayerProcess player(
                Root(), Root() / "media",
                {"--room", kRoom.toStdString(), "--settings",
                 testsupport::testSettingIni().toStdString(), "--mpv", "ao=pulse"});
            // A booking starts the playlist's first song, at the venue's
            // volume; the others follow by themselves.
            EXPECT_EQ(player.Send("GO#"), "1#60;5;0");
            EXPECT_EQ(player.Send("27#100"), "9#100");
            player.ProgressUntilIdle();
            EXPECT_EQ(player.Terminate(), 0);
            errors = player.Errors();
        }
        const TPcmAudio heard = server.Recorded();
        if (errors.find("underrun") != std::string::npos && run < kRuns) {
            ClearPlaylist();
            MakePlaylist();
            continue;
        }
        SCOPED_TRACE("run " + std::to_string(run) + "; the player said:\n" + errors);
        EXPECT_NEAR(heard.Seconds(kSampleRate), kSongSeconds * kTones.size(), 0.3)
            << "the songs one after the other, from the first sound to the last";
        const std::map<int, double> perTone = SecondsHeardPerTone(heard);
        for (int tone : kTones) {
            EXPECT_NEAR(perTone.count(tone) ? perTone.at(tone) : 0, kSongSeconds, 0.25)
                << "the song of " << tone << " Hz heard whole";
        }
        const double gap = heard.LongestSilence(0, kSampleRate);
        std::cout << "longest silence between songs: " << std::lround(gap * 1000) << " ms; streams "
                  << server.StreamsOpened() << "\n";
        EXPECT_LE(gap, kMostGap) << "the gap between songs";
        EXPECT_EQ(server.StreamsOpened(), 1) << "one stream for all the songs";
        return;
    }
}

}  // namespace
