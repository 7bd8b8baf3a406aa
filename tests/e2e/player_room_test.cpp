// ROOM 01 with the room player that plays: lyrabox-player on libmpv, headless
// (no picture, no sound device), as the playback PC runs it; the guest's
// controls reach it through the real console and its answers come back.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <chrono>
#include <filesystem>
#include <iostream>

#include "room_fixture.h"

namespace e2e {
namespace {

constexpr int kSongSeconds = 120;

class PlayerRoomTest : public RoomTest {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
            if (!qEnvironmentVariableIsEmpty("CI")) {
                FAIL() << "ffmpeg is missing: scripts/deps.sh installs it";
            }
            GTEST_SKIP() << "ffmpeg is not installed (scripts/deps.sh installs it)";
        }
        RoomTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        first = songId(QStringLiteral("MY LOVE"));
        second = songId(QStringLiteral("CINTA SEJATI"));
        ASSERT_FALSE(first.isEmpty());
        ASSERT_FALSE(second.isEmpty());
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("media")));
        for (const QString& id : {first, second}) {
            makeSong(id);
        }
        // The room's playlist as a guest left it before checking in.
        songs->exec(QStringLiteral("INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) "
                                   "VALUES (1, 'ROOM 01', 'A1', %1), (2, 'ROOM 01', 'A2', %2)")
                        .arg(first, second));
        // The simulator hands its port over to the room player that plays.
        const quint16 port = room.port();
        room.kill();
        player.setProcessChannelMode(QProcess::MergedChannels);
        player.start(
            QStringLiteral(LYRABOX_PLAYER_PATH),
            {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
             QStringLiteral("--room"), roomName(), QStringLiteral("--settings"),
             QStringLiteral(LYRABOX_E2E_SETTING_INI), QStringLiteral("--media"),
             folder.filePath(QStringLiteral("media")), QStringLiteral("--mpv"),
             QStringLiteral("vo=null"), QStringLiteral("--mpv"), QStringLiteral("ao=null")});
        ASSERT_TRUE(player.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] { return playerOutput().contains("listening on"); }))
            << playerOutput_.toStdString();
    }

    void TearDown() override {
        if (player.state() != QProcess::NotRunning) {
            player.terminate();
            player.waitForFinished(10000);
        }
        if (HasFailure()) {
            std::cerr << "--- lyrabox-player output ---\n" << playerOutput().toStdString();
        }
        RoomTest::TearDown();
    }

    // A stereo tone of kSongSeconds named by the song's id.
    void makeSong(const QString& id) {
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        ffmpeg.start(
            QStringLiteral("ffmpeg"),
            {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(kSongSeconds),
             QStringLiteral("-ac"), QStringLiteral("2"),
             folder.filePath(QStringLiteral("media/%1.mka").arg(id))});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAll().toStdString();
        // Dated an hour back, as a venue's songs copied long ago are: the
        // player waits for a file written moments ago to settle first.
        std::filesystem::last_write_time(
            folder.filePath(QStringLiteral("media/%1.mka").arg(id)).toStdString(),
            std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }

    QString playerOutput() {
        playerOutput_ += QString::fromUtf8(player.readAll());
        return playerOutput_;
    }
    // The player's answer to the last command that matches, "" before one.
    QString answered(const QString& command) {
        const QStringList lines = playerOutput().split(QLatin1Char('\n'));
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (lines[i].startsWith(command + QStringLiteral(" -> "))) {
                return lines[i].mid(command.size() + 4);
            }
        }
        return {};
    }
    qsizetype answers(const QString& command) {
        return playerOutput().count(QStringLiteral("\n") + command + QStringLiteral(" -> ")) +
               (playerOutput().startsWith(command + QStringLiteral(" -> ")) ? 1 : 0);
    }
    QString nowPlaying() { return guest.text(QStringLiteral("Lblnowplay")); }

    QProcess player;
    QString playerOutput_;
    QString first;
    QString second;
};

TEST_F(PlayerRoomTest, AGuestPlaysPausesResumesKeysTheGuideSkipsAndLeaves) {
    checkIn();
    // The booking starts the playlist's first song, and the console names it.
    ASSERT_TRUE(waitUntil([&] { return answered(QStringLiteral("GO#")).startsWith("1#"); }))
        << playerOutput().toStdString();
    ASSERT_TRUE(waitUntil([&] { return nowPlaying().contains(QStringLiteral("MY LOVE")); }))
        << nowPlaying().toStdString();

    // Pause, then resume: the same button, and the player says where it is.
    guest.skinTap(QStringLiteral("pause"));
    ASSERT_TRUE(waitUntil([&] { return answers(QStringLiteral("3#")) == 1; }));
    EXPECT_TRUE(answered(QStringLiteral("3#")).startsWith(QStringLiteral("8#")));
    EXPECT_TRUE(waitUntil([&] { return nowPlaying() == QStringLiteral("Pause"); }));
    guest.skinTap(QStringLiteral("pause"));
    ASSERT_TRUE(waitUntil([&] { return answers(QStringLiteral("3#")) == 2; }))
        << "the second \"pause\" never reached the room player";
    EXPECT_TRUE(waitUntil([&] { return nowPlaying().contains(QStringLiteral("MY LOVE")); }))
        << nowPlaying().toStdString();

    // The key and the vocal guide.
    guest.skinTap(QStringLiteral("keyplus"));
    EXPECT_TRUE(
        waitUntil([&] { return answered(QStringLiteral("13#")) == QStringLiteral("3#1"); }));
    EXPECT_TRUE(waitUntil([&] { return guest.skinVariable(QStringLiteral("isikey")) == "1"; }));
    guest.skinTap(QStringLiteral("vocaloff"));
    EXPECT_TRUE(waitUntil([&] { return !answered(QStringLiteral("8#")).isEmpty(); }));
    EXPECT_EQ(guest.skinVariable(QStringLiteral("nomer_vocal")), QStringLiteral("0"));

    // The next song plays in its own key, and "pause" works on it.
    guest.skinTap(QStringLiteral("next"));
    ASSERT_TRUE(waitUntil([&] {
        return answered(QStringLiteral("2#a")).endsWith(QStringLiteral("#") + second);
    })) << playerOutput().toStdString();
    EXPECT_TRUE(waitUntil([&] { return guest.skinVariable(QStringLiteral("isikey")) == "0"; }));
    guest.skinTap(QStringLiteral("pause"));
    EXPECT_TRUE(waitUntil([&] { return answers(QStringLiteral("3#")) == 3; }))
        << "\"pause\" after \"next\" never reached the room player";

    // Logout stops the room.
    guest.skinTap(QStringLiteral("logout"));
    ASSERT_TRUE(
        waitUntil([&] { return guest.dialogText() == QStringLiteral("Anda Ingin LogOut ?"); }));
    guest.answer(QStringLiteral("Yes"));
    ASSERT_TRUE(waitUntil([&] { return onStandby(); }));
    EXPECT_TRUE(waitUntil([&] { return answered(QStringLiteral("GI#")) == QStringLiteral("0#"); }))
        << playerOutput().toStdString();
}

}  // namespace
}  // namespace e2e
