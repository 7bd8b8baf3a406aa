// The room player while its songs server is away: a hung server (it accepts
// and never answers) or a stopped one. The console's commands are answered
// within its reply limit whatever the database does, the TV says the room is
// waiting for the song list, nothing leaves the playlist, and once the server
// is back the next song starts by itself.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

#include "link/timclient.h"
#include "link/timclistener.h"
#include "loopback_peer.h"
#include "room/databasesongsource.h"
#include "room/playeraccount.h"
#include "room/roomserver.h"
#include "room/roomstate.h"
#include "simulator/clockplayback.h"
#include "support/admin_db.h"
#include "support/test_paths.h"

namespace {

using testsupport::AdminDb;

const QString kRoom = QStringLiteral("SIM ROOM 7");
// How long the console waits for a whole answer (its reply limit).
constexpr uint32_t kConsoleReplyLimitMs = 5000;
// Longer than any wait below needs: the room's retries come every few seconds.
constexpr auto kGiveUp = std::chrono::seconds(30);

// Time the test moves by hand, read by the serving thread.
class TSharedClock final : public IRoomClock {
public:
    int64_t NowMs() override { return FNow; }
    void AdvanceSeconds(int seconds) { FNow += int64_t{1000} * seconds; }

private:
    std::atomic<int64_t> FNow = 1000000;
};

struct TAwayCase {
    const char* name;
    // Hung: a server that accepts connections and never says a word; else
    // stopped: nothing listens on its port.
    bool hung;
};

void PrintTo(const TAwayCase& row, std::ostream* out) {
    *out << row.name;
}

class SongsServerAway : public ::testing::TestWithParam<TAwayCase> {
protected:
    void SetUp() override {
        ClearPlaylist();
        ASSERT_TRUE(folder.isValid());
        PointAt(RealServer());
    }

    void TearDown() override {
        listener.Stop();
        if (thread.joinable()) {
            thread.join();
        }
        ClearPlaylist();
    }

    void ClearPlaylist() {
        admin.exec(QStringLiteral("DELETE FROM playlist WHERE namaroom = '%1'").arg(kRoom));
    }

    static QString RealServer() {
        QFile file(testsupport::testSettingIni());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("ServerLaguHost=")) {
                return QString::fromLatin1(line.mid(int(sizeof "ServerLaguHost=") - 1)).trimmed();
            }
        }
        ADD_FAILURE() << "the test settings name no songs server";
        return {};
    }

    // The settings name this songs server; the room player reads them again
    // at every connect.
    void PointAt(const QString& server) {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[PlayerKaraoke]\nServerLaguHost=%1\nDatabaseLagu=%2\n")
                       .arg(server, AdminDb::songsDatabase())
                       .toUtf8());
    }

    // The room player's sessions end, as when its server goes away.
    void EndPlayerSessions() {
        for (const QStringList& session : admin.rows(
                 QStringLiteral("SELECT id FROM information_schema.processlist WHERE user = '%1'")
                     .arg(QString::fromLatin1(playeraccount::kUser)))) {
            admin.exec(QStringLiteral("KILL CONNECTION %1").arg(session.at(0)));
        }
    }

    int SongId(const char* title) {
        return admin.scalar(QStringLiteral("SELECT idlagu FROM lagu WHERE judul = '%1'").arg(title))
            .toInt();
    }

    QStringList Playlist() {
        QStringList ids;
        for (const QStringList& row :
             admin.rows(QStringLiteral("SELECT idlagu FROM playlist WHERE namaroom = '%1' "
                                       "ORDER BY idplaylist, id")
                            .arg(kRoom))) {
            ids << row.at(0);
        }
        return ids;
    }

    void Serve() {
        listener.Listen("127.0.0.1:0");
        // The room is made and does its own work between requests on the
        // serving thread, as the player does; what it plays and shows is seen
        // by the test through copies.
        thread = std::thread([this] {
            std::unique_ptr<ISongSource> songs =
                OpenRoomPlaylist(kRoom.toStdString(), settings.toStdString(), announce, log);
            TClockPlayback clockPlayback{clock};
            TRoomState room(*songs, clockPlayback);
            room.LogTo(log);
            TRoomResponder player(room);
            TRoomServer(listener, player, serverLog).Run([&] {
                room.CatchUp();
                std::lock_guard lock(seen);
                playing = room.Playback().Playing() ? room.Playback().Song().id : 0;
                notice = room.Notice();
            });
        });
        client.SetServerAddress(listener.Address());
        client.SetReplyLimit(kConsoleReplyLimitMs);
    }

    std::string Kirim(const std::string& command) { return SendCommand(client, command); }

    // Waits for what the room plays and shows to come to this; false when it never does.
    bool WaitFor(int songId, const std::string& shown) {
        const auto giveUp = std::chrono::steady_clock::now() + kGiveUp;
        while (std::chrono::steady_clock::now() < giveUp) {
            {
                std::lock_guard lock(seen);
                if (playing == songId && notice == shown) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::lock_guard lock(seen);
        ADD_FAILURE() << "playing " << playing << ", the TV says \"" << notice << "\"";
        return false;
    }

    AdminDb admin{AdminDb::songsDatabase()};
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("setting.ini"));
    std::ostringstream announce, log, serverLog;
    TSharedClock clock;
    TIMCListener listener;
    std::thread thread;
    TIMCClient client;
    std::mutex seen;
    int playing = 0;
    std::string notice;
};

TEST_P(SongsServerAway, CommandsAreAnsweredInTimeAndTheNextSongStartsByItselfOnceItIsBack) {
    const int myLove = SongId("MY LOVE"), cinta = SongId("CINTA SEJATI"),
              dontStop = SongId("DON''T STOP");
    ASSERT_GT(myLove * cinta * dontStop, 0) << "the demo songs";
    for (int song : {myLove, cinta, dontStop}) {
        admin.exec(QStringLiteral("INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) "
                                  "VALUES (1, '%1', 'K%2', %2)")
                       .arg(kRoom)
                       .arg(song));
    }
    Serve();
    ASSERT_EQ(Kirim("2#a"), "5#215#" + std::to_string(myLove));

    // The songs server goes away while the song plays.
    TIMCListener silent;  // accepts in the kernel's backlog, never answers
    silent.Listen("127.0.0.1:0");
    PointAt(GetParam().hung ? QString::fromStdString(silent.Address())
                            : QStringLiteral("127.0.0.1:1"));
    EndPlayerSessions();

    // The song ends: the next cannot be taken. The console's commands, the
    // first of them while the room is still trying, are answered within its
    // limit, and the TV says why nothing plays.
    clock.AdvanceSeconds(215);
    EXPECT_EQ(Kirim("2#a"), "0#");
    EXPECT_EQ(Kirim("33#"), "0#");
    EXPECT_TRUE(WaitFor(0, "waiting for the song list"));
    EXPECT_EQ(Kirim("20#"), "0#");
    EXPECT_EQ(Kirim("27#40"), "9#40");
    EXPECT_EQ(Kirim("33#"), "0#");
    EXPECT_EQ(Playlist(), (QStringList{QString::number(cinta), QString::number(dontStop)}))
        << "nothing leaves the playlist before it plays";

    // The server is back: the next song starts with no command, and only it
    // leaves the playlist.
    PointAt(RealServer());
    EXPECT_TRUE(WaitFor(cinta, ""));
    EXPECT_EQ(Kirim("33#"), "5#263#" + std::to_string(cinta)) << "the console learns it";
    EXPECT_EQ(Playlist(), QStringList{QString::number(dontStop)});
}

INSTANTIATE_TEST_SUITE_P(Cases, SongsServerAway,
                         ::testing::Values(TAwayCase{"Hung", true}, TAwayCase{"Stopped", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
