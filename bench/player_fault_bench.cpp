// bench_player_faults: the room player's own faults, as a venue meets them.
// The room logic, its songs database thread, the listener and mpv (without
// picture or sound) run in this process against a private MariaDB with a small
// catalogue and songs that ffmpeg makes; consoles ask on real sockets. Per
// fault: playlist entries lost (taken off the playlist without being heard),
// commands answered late (past the console's reply limit) and seconds of
// silence with songs queued after the fault ended. See bench/README.md.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/benchserver.h"
#include "bench/benchspawn.h"
#include "link/frameformat.h"
#include "link/linkerror.h"
#include "link/tcpsocket.h"
#include "link/timclient.h"
#include "link/timclistener.h"
#include "loopback_peer.h"
#include "player/mediafolder.h"
#include "player/mpvplayback.h"
#include "room/backgroundsongsource.h"
#include "room/databasesongsource.h"
#include "room/roomserver.h"
#include "room/roomstate.h"

namespace {

using TClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const std::string kRoom = "BENCH ROOM 1";
constexpr int kSongs = 6;
constexpr int kSongSeconds = 3;
// The fault begins a second into the first song and lasts this long.
constexpr int kFaultSeconds = 8;
constexpr uint32_t kReplyLimitMs = 5000;
// A row ends when its playlist has played out, or after this long.
constexpr auto kRowLimit = std::chrono::seconds(60);

QString BinaryDir() {
    return QStringLiteral(LYRABOX_BINARY_DIR);
}

// A short song per id (320x240 picture, a tone), dated back as songs copied
// long ago are; one made by an earlier run is kept.
void MakeSong(const fs::path& folder, int songId) {
    const fs::path song = folder / (std::to_string(songId) + ".mp4");
    if (!fs::exists(song)) {
        const std::string seconds = std::to_string(kSongSeconds);
        MakeSongFile(song, "testsrc2=size=320x240:rate=25:duration=" + seconds,
                     "sine=frequency=440:sample_rate=48000:duration=" + seconds);
    }
}

struct TFigures {
    int lost = 0;
    int late = 0;
    int asked = 0;
    double silence = 0;
};

// One fault: what sets it up, what it does at its start and at its end.
struct TFault {
    std::string name;
    std::function<void()> begin = [] {};
    std::function<void()> end = [] {};
    // No song can play while it lasts: silence counts from its end only.
    bool stopsPlay = false;
    // Only 127.0.0.1 is answered.
    bool allowLoopbackOnly = false;
    // The third song's file is not a song.
    bool brokenThird = false;
};

class TBench {
public:
    TBench()
        : server(BinaryDir() + QStringLiteral("/bench-player-faults-mariadb"),
                 BinaryDir() + QStringLiteral("/db/account.env")) {}

    void Prepare() {
        std::cout << server.StartWithCatalogue(200, true).toStdString() << std::endl;
        admin = server.OpenAdmin(QStringLiteral("admin"));
        QSqlQuery ids = RunStatement(
            admin, QStringLiteral("SELECT idlagu FROM lagu ORDER BY idlagu LIMIT %1").arg(kSongs));
        while (ids.next()) {
            songIds.push_back(ids.value(0).toInt());
        }
        work = fs::path(BinaryDir().toStdString()) / "bench-player-faults";
        media = work / "media";
        fs::create_directories(media);
        for (int id : songIds) {
            MakeSong(media, id);
        }
        settings = work / "setting.ini";
        good = fs::path(server.Folder().toStdString()) / "setting.ini";
    }

    void PointSettingsAt(const std::string& host) {
        std::ofstream(settings) << "[PlayerKaraoke]\nServerLaguHost=" << host
                                << "\nDatabaseLagu=" << TBenchServer::SongsDatabase().toStdString()
                                << "\n";
    }
    std::string GoodHost() const { return "127.0.0.1:" + std::to_string(server.Port()); }

    // The room player's sessions end, as when its server goes away.
    void EndPlayerSessions() {
        QSqlQuery sessions =
            RunStatement(admin, QStringLiteral("SELECT id FROM information_schema.processlist "
                                               "WHERE user = 'lyrabox_player'"));
        while (sessions.next()) {
            QSqlQuery(admin).exec(
                QStringLiteral("KILL CONNECTION %1").arg(sessions.value(0).toInt()));
        }
    }

    std::set<int64_t> Entries() {
        std::set<int64_t> keys;
        QSqlQuery rows =
            RunStatement(admin, QStringLiteral("SELECT id FROM playlist WHERE namaroom = '%1'")
                                    .arg(QString::fromStdString(kRoom)));
        while (rows.next()) {
            keys.insert(rows.value(0).toLongLong());
        }
        return keys;
    }

    TFigures RunRow(const TFault& fault);

    // Peers that are not a console at work, each running body over and over
    // until StopPeers.
    void StartPeers(int count, const std::function<void()>& body) {
        peersStop = false;
        for (int i = 0; i < count; ++i) {
            peers.emplace_back([this, body] {
                while (!peersStop) {
                    try {
                        body();
                    } catch (const ELinkError&) {
                        // closed by the room player: try again
                    }
                }
            });
        }
    }
    void StopPeers() {
        peersStop = true;
        for (std::thread& peer : peers) {
            peer.join();
        }
        peers.clear();
    }

    // A request sent a byte every 100 ms, for as long as the room player reads it.
    void Trickle() {
        const TBytes request = linkframe::Encode(*CommandRequest(u"27#100"));
        TSocket socket = TSocket::Connect("127.0.0.1", port, 5000);
        for (uint8_t byte : request) {
            if (peersStop) {
                return;
            }
            socket.SendAll(std::span<const uint8_t>(&byte, 1), 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // A guest's phone sending "next" and full volume from another address.
    void Foreign() {
        for (const char16_t* command : {u"2#a", u"27#100"}) {
            TSocket socket = ConnectFrom("127.0.0.2", port);
            socket.SendAll(linkframe::Encode(*CommandRequest(command)), 1000);
            ReadUntilClosed(socket, 1000);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    uint16_t port = 0;
    std::atomic<bool> peersStop = false;
    std::vector<std::thread> peers;

    TBenchServer server;
    QSqlDatabase admin;
    std::vector<int> songIds;
    fs::path work, media, settings, good;
};

TFigures TBench::RunRow(const TFault& fault) {
    PointSettingsAt(GoodHost());
    RunStatement(admin, QStringLiteral("DELETE FROM playlist WHERE namaroom = '%1'")
                            .arg(QString::fromStdString(kRoom)));
    std::map<int64_t, int> seeded;  // entry -> song
    for (size_t i = 0; i < songIds.size(); ++i) {
        RunStatement(admin,
                     QStringLiteral("INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) "
                                    "VALUES (%1, '%2', 'B%1', %3)")
                         .arg(i + 1)
                         .arg(QString::fromStdString(kRoom))
                         .arg(songIds[i]));
    }
    size_t added = 0;
    int64_t brokenKey = -1;
    // Entries were added in song order: the keys rise with them.
    for (int64_t key : Entries()) {
        seeded[key] = songIds[added];
        if (fault.brokenThird && added == 2) {
            brokenKey = key;  // can never play: not counted as a song queued
        }
        ++added;
    }
    const fs::path broken = media / (std::to_string(songIds[2]) + ".mp4");
    const fs::path kept = work / "third.mp4";
    if (fault.brokenThird) {
        fs::rename(broken, kept);
        std::ofstream(broken) << std::string(4096, 'x');
        fs::last_write_time(broken, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }

    std::ostringstream log;
    TMediaFolder folder = TMediaFolder::ScanAndWatch(media.string(), log);
    TMpvOptions options;
    options.options = {{"vo", "null"}, {"ao", "null"}};
    TMpvPlayback playback(folder, options, log);
    std::unique_ptr<ISongSource> songs = OpenRoomPlaylist(kRoom, settings.string(), log, log);
    TRoomState room(*songs, playback);
    TRoomResponder player(room);
    TIMCListener listener;
    listener.Listen("127.0.0.1:0");
    port = listener.Port();
    if (fault.allowLoopbackOnly) {
        std::vector<std::string> unreadable;
        listener.AllowOnly(TPeerFilter::Parse("127.0.0.1", unreadable));
    }
    std::atomic<int> playing = 0;
    std::mutex heardLock;
    std::set<int> heard;  // songs that played a second or more
    std::thread serving([&] {
        std::ostringstream serverLog;
        TRoomServer(listener, player, serverLog).Run([&] {
            room.CatchUp();
            const bool on = room.Playback().Playing();
            playing = on ? room.Playback().Song().id : 0;
            if (on && room.Playback().ElapsedSeconds() >= 1) {
                std::lock_guard lock(heardLock);
                heard.insert(room.Playback().Song().id);
            }
        });
    });

    TFigures figures;
    std::atomic<bool> stop = false;
    // The console polls progress every 250 ms, as it does while a song plays.
    std::thread console([&] {
        TIMCClient client;
        client.SetServerAddress(listener.Address());
        client.SetReplyLimit(kReplyLimitMs);
        while (!stop) {
            const auto asked = TClock::now();
            std::string reply;
            try {
                reply = SendCommand(client, "33#");
            } catch (const ELinkError&) {
                reply = "(invalid)";
            }
            ++figures.asked;
            if (reply == "(invalid)" ||
                TClock::now() - asked > std::chrono::milliseconds(kReplyLimitMs)) {
                ++figures.late;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });

    {
        TIMCClient starter;
        starter.SetServerAddress(listener.Address());
        starter.SetReplyLimit(kReplyLimitMs);
        SendCommand(starter, "GO#");
    }
    const auto started = TClock::now();
    const auto faultAt = started + std::chrono::seconds(1);
    const auto faultEnd = faultAt + std::chrono::seconds(kFaultSeconds);
    bool faulty = false, over = false;
    while (TClock::now() < started + kRowLimit) {
        const auto now = TClock::now();
        if (!faulty && !over && now >= faultAt) {
            fault.begin();
            faulty = true;
        }
        if (faulty && now >= faultEnd) {
            fault.end();
            faulty = false;
            over = true;
        }
        std::set<int64_t> entries = Entries();
        entries.erase(brokenKey);
        const bool queued = !entries.empty();
        if ((over || !fault.stopsPlay) && playing == 0 && queued) {
            figures.silence += 0.1;
        }
        if ((over || !fault.stopsPlay) && playing == 0 && !queued) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop = true;
    console.join();
    listener.Stop();
    serving.join();
    const std::set<int64_t> left = Entries();
    for (const auto& [key, song] : seeded) {
        if (left.count(key) == 0 && heard.count(song) == 0) {
            ++figures.lost;
        }
    }
    if (fault.brokenThird) {
        fs::remove(broken);
        fs::rename(kept, broken);
    }
    std::cerr << log.str();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    try {
        TBench bench;
        bench.Prepare();
        TIMCListener silent;  // a songs server that accepts and never answers
        silent.Listen("127.0.0.1:0");
        const std::vector<TFault> faults = {
            {"folder missing", [&] { fs::rename(bench.media, bench.work / "media.away"); },
             [&] { fs::rename(bench.work / "media.away", bench.media); }, true},
            {"songs server away",
             [&] {
                 bench.PointSettingsAt("127.0.0.1:1");
                 bench.EndPlayerSessions();
             },
             [&] { bench.PointSettingsAt(bench.GoodHost()); }, true},
            {"songs server hung",
             [&] {
                 bench.PointSettingsAt(silent.Address());
                 bench.EndPlayerSessions();
             },
             [&] { bench.PointSettingsAt(bench.GoodHost()); }, true},
            {"trickling peer", [&] { bench.StartPeers(4, [&] { bench.Trickle(); }); },
             [&] { bench.StopPeers(); }},
            {"foreign peer", [&] { bench.StartPeers(1, [&] { bench.Foreign(); }); },
             [&] { bench.StopPeers(); }, false, true},
            {"broken file", [] {}, [] {}, false, false, true},
        };
        std::vector<std::pair<std::string, TFigures>> table;
        for (const TFault& fault : faults) {
            std::cout << "fault: " << fault.name << std::endl;
            table.emplace_back(fault.name, bench.RunRow(fault));
        }
        std::cout << "\n| Fault | Playlist entries lost | Commands answered late | "
                     "Silence with songs queued (s) |\n|---|---|---|---|\n";
        for (const auto& [name, figures] : table) {
            std::cout << "| " << name << " | " << figures.lost << " | " << figures.late << " of "
                      << figures.asked << " | " << std::fixed << std::setprecision(1)
                      << figures.silence << " |\n";
        }
        std::cout << "\nTargets: 0, 0, and at most the song list's retry interval ("
                  << TBackgroundSongSource::kLastRetryMs / 1000 << " s at its longest).\n";
    } catch (const std::exception& failure) {
        std::cerr << "bench_player_faults: " << failure.what() << std::endl;
        return 1;
    }
    return 0;
}
