#include "bench/songgap.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>
#include <thread>

#include "bench/benchserver.h"
#include "bench/benchspawn.h"
#include "bench/playerprocess.h"
#include "bench/speaker.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const QString kRoom = QStringLiteral("BENCH GAP ROOM");
// Three short songs, each a tone of its own under a 720p picture, as songs
// from the catalogue are; each is heard from its first moment to its last.
constexpr int kSongSeconds = 4;
const int kTones[] = {440, 550, 660};
// A frame is silent below 1 % of full scale; a gap is a run of silent frames
// between the first sound and the last.
constexpr int kSilentBelow = 328;

void MakeSong(const fs::path& song, int tone) {
    if (fs::exists(song)) {
        return;
    }
    const std::string seconds = std::to_string(kSongSeconds);
    const std::string wave = "0.125*sin(2*PI*" + std::to_string(tone) + "*t)";
    const fs::path part = song.string() + ".part.mp4";
    MakeSongFile(part, "testsrc2=size=1280x720:rate=30:duration=" + seconds,
                 "aevalsrc=" + wave + "|" + wave + ":s=48000:d=" + seconds, {"-b:a", "128k"});
    fs::rename(part, song);
}

// The silent runs between the first sound and the last, in milliseconds,
// longest first; throws when the sound heard is not the whole playlist.
std::vector<double> Gaps(const std::vector<int16_t>& left) {
    auto loud = [](int16_t sample) { return std::abs(static_cast<int>(sample)) >= kSilentBelow; };
    const auto first = std::find_if(left.begin(), left.end(), loud);
    const auto last = std::find_if(left.rbegin(), left.rend(), loud).base();
    const double heard = first < last ? double(last - first) / TRoomSpeaker::kSampleRate : 0;
    if (heard < kSongSeconds * std::size(kTones) - 0.5) {
        throw std::runtime_error("the playlist's " + std::to_string(std::size(kTones)) +
                                 " songs were not heard whole: " + std::to_string(heard) +
                                 " s of sound (see player-gap.log)");
    }
    std::vector<double> gaps;
    // A sine crosses zero twice a period: only runs longer than a period of
    // the lowest tone count as silence.
    constexpr int kLongestZeroCrossing = TRoomSpeaker::kSampleRate / 400;
    int run = 0;
    for (auto sample = first; sample < last; ++sample) {
        if (loud(*sample)) {
            if (run > kLongestZeroCrossing) {
                gaps.push_back(1000.0 * run / TRoomSpeaker::kSampleRate);
            }
            run = 0;
        } else {
            ++run;
        }
    }
    std::sort(gaps.rbegin(), gaps.rend());
    return gaps;
}

}  // namespace

TSongGaps MeasureSongGaps(const fs::path& work, const std::vector<std::string>& mpvOptions,
                          int runs) {
    const QString binary = QStringLiteral(LYRABOX_BINARY_DIR);
    TBenchServer server(binary + QStringLiteral("/bench-player-mariadb"),
                        binary + QStringLiteral("/db/account.env"));
    std::cout << server.StartWithCatalogue(50, true).toStdString() << std::endl;
    TSongGaps figures;
    {
        QSqlDatabase admin = server.OpenAdmin(QStringLiteral("gap-admin"));
        std::vector<int> songIds;
        QSqlQuery ids =
            RunStatement(admin, QStringLiteral("SELECT idlagu FROM lagu ORDER BY idlagu LIMIT %1")
                                    .arg(std::size(kTones)));
        while (ids.next()) {
            songIds.push_back(ids.value(0).toInt());
        }
        const fs::path media = work / "gap-media";
        fs::create_directories(media);
        for (size_t i = 0; i < songIds.size(); ++i) {
            MakeSong(media / (std::to_string(songIds[i]) + ".mp4"), kTones[i]);
        }
        const fs::path settings = work / "gap-setting.ini";
        std::ofstream(settings) << "[PlayerKaraoke]\nServerLaguHost=127.0.0.1:" << server.Port()
                                << "\nDatabaseLagu=" << TBenchServer::SongsDatabase().toStdString()
                                << "\n";

        for (int run = 0; run < runs; ++run) {
            RunStatement(admin,
                         QStringLiteral("DELETE FROM playlist WHERE namaroom = '%1'").arg(kRoom));
            for (size_t i = 0; i < songIds.size(); ++i) {
                RunStatement(admin,
                             QStringLiteral("INSERT INTO playlist (idplaylist, namaroom, ukey, "
                                            "idlagu) VALUES (%1, '%2', 'GAP%1', %3)")
                                 .arg(i + 1)
                                 .arg(kRoom)
                                 .arg(songIds[i]));
            }
            TRoomSpeaker speaker(work / "pulse");
            std::set<int> streams;
            std::vector<std::string> options = {"vo=null", "ao=pulse"};
            options.insert(options.end(), mpvOptions.begin(), mpvOptions.end());
            TBenchPlayer player(media, options, work / "player-gap.log",
                                {"--room", kRoom.toStdString(), "--settings", settings.string()});
            const int64_t from = speaker.Frames();
            // A booking starts the playlist's first song, at the file's own
            // level; the others follow by themselves.
            if (const std::string reply = player.Send("GO#"); reply.rfind("1#", 0) != 0) {
                throw std::runtime_error("GO# answered " + reply);
            }
            if (const std::string reply = player.Send("27#100"); reply != "9#100") {
                throw std::runtime_error("27#100 answered " + reply);
            }
            const auto end = std::chrono::steady_clock::now() +
                             std::chrono::seconds(kSongSeconds * std::size(kTones) + 3);
            while (std::chrono::steady_clock::now() < end) {
                for (int stream : speaker.OpenStreams()) {
                    streams.insert(stream);
                }
                std::this_thread::sleep_for(200ms);
            }
            const std::vector<double> gaps = Gaps(speaker.Samples(from, speaker.Frames()));
            // The songs change twice: a change without a silence counts as 0;
            // any other silence is counted too.
            figures.gapsMs.insert(figures.gapsMs.end(), gaps.begin(), gaps.end());
            for (size_t i = gaps.size(); i < std::size(kTones) - 1; ++i) {
                figures.gapsMs.push_back(0);
            }
            figures.streams.push_back(static_cast<int>(streams.size()));
        }
        RunStatement(admin,
                     QStringLiteral("DELETE FROM playlist WHERE namaroom = '%1'").arg(kRoom));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gap-admin"));
    return figures;
}
