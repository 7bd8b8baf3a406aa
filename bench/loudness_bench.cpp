// bench_loudness: how alike the demo's songs come out of a room, the real
// lyrabox-player over the real link on 127.0.0.1: each song played to its end
// into a WAV file (mpv's pcm output) at the room's full volume, once at the
// songs' own levels (Loudness=off) and once at the venue's loudness (the
// player's default, -18 LUFS, every song measured by the player first), and
// each recording measured by ffmpeg's ebur128. Prints each song's integrated
// loudness both ways and the spread between the loudest and the quietest.
// Usage and method in bench/README.md.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/playerprocess.h"
#include "player/loudnessmeter.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kTargetSpreadLu = 1.0;

std::string Contents(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The demo's clips as songs 1, 2, ... of a media folder of the bench's own.
int MakeMedia(const fs::path& media) {
    fs::remove_all(media);
    fs::create_directories(media);
    std::vector<fs::path> clips;
    for (const auto& entry : fs::directory_iterator(LYRABOX_DEMO_CLIPS)) {
        if (entry.path().extension() == ".mkv") {
            clips.push_back(entry.path());
        }
    }
    std::sort(clips.begin(), clips.end());
    if (clips.empty()) {
        throw std::runtime_error("no demo clips in " LYRABOX_DEMO_CLIPS
                                 " (the build's target demo_media makes them)");
    }
    int song = 0;
    for (const fs::path& clip : clips) {
        fs::copy_file(clip, media / (std::to_string(++song) + ".mkv"));
    }
    return song;
}

fs::path Settings(const fs::path& work, const std::string& loudness) {
    const fs::path file = work / ("loudness-" + loudness + ".ini");
    std::ofstream(file) << "[RoomPlayer]\nLoudness=" << loudness << "\n";
    return file;
}

// Waits until the player's log says it has measured every song.
void WaitForMeasures(const fs::path& media, const fs::path& work, int songs) {
    const fs::path log = work / "measuring.log";
    TBenchPlayer player(media, {"vo=null", "ao=null"}, log,
                        {"--settings", Settings(work, "-18").string()});
    // Its first pass ends with one line; every song must have been measured.
    const auto deadline = std::chrono::steady_clock::now() + 10min;
    while (Contents(log).find("loudness: ") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the player did not measure the songs:\n" + Contents(log));
        }
        std::this_thread::sleep_for(200ms);
    }
    const std::string said = "loudness: " + std::to_string(songs) + " songs measured\n";
    if (Contents(log).find(said) == std::string::npos) {
        throw std::runtime_error("the player could not measure every song:\n" + Contents(log));
    }
}

// The integrated loudness of song as the room plays it with loudness set.
double PlayedLoudness(const fs::path& media, const fs::path& work, int song,
                      const std::string& loudness) {
    const fs::path recording = work / ("song-" + std::to_string(song) + ".wav");
    fs::remove(recording);
    {
        TBenchPlayer player(
            media,
            {"vo=null", "ao=pcm", "ao-pcm-file=" + recording.string(), "ao-pcm-waveheader=yes",
             "audio-format=s16", "audio-samplerate=48000", "audio-channels=stereo"},
            work / "playing.log", {"--settings", Settings(work, loudness).string()});
        player.Send("27#100");  // the song's own level, before the gain
        if (player.Send("1#" + std::to_string(song)).rfind("5#", 0) != 0) {
            throw std::runtime_error("song " + std::to_string(song) + " did not start:\n" +
                                     Contents(work / "playing.log"));
        }
        while (player.Send("33#") != "0#") {
            std::this_thread::sleep_for(250ms);
        }
    }
    const std::optional<double> lufs = MeasureLoudness(recording, 60s);
    if (!lufs) {
        throw std::runtime_error("ffmpeg could not measure " + recording.string());
    }
    return *lufs;
}

}  // namespace

int main() {
    try {
        const fs::path work = fs::path(LYRABOX_BINARY_DIR) / "bench-loudness";
        fs::create_directories(work);
        const fs::path media = work / "media";
        const int songs = MakeMedia(media);
        WaitForMeasures(media, work, songs);

        std::printf("%-6s %16s %22s\n", "song", "own level (LUFS)", "at -18 LUFS (LUFS)");
        std::vector<double> own;
        std::vector<double> even;
        for (int song = 1; song <= songs; ++song) {
            own.push_back(PlayedLoudness(media, work, song, "off"));
            even.push_back(PlayedLoudness(media, work, song, "-18"));
            std::printf("%-6d %16.1f %22.1f\n", song, own.back(), even.back());
            std::fflush(stdout);
        }
        const auto spread = [](const std::vector<double>& values) {
            const auto [low, high] = std::minmax_element(values.begin(), values.end());
            return *high - *low;
        };
        std::printf(
            "\nspread, loudest to quietest: own level %.1f LU, at -18 LUFS %.1f LU "
            "(target: under %.1f LU)\n",
            spread(own), spread(even), kTargetSpreadLu);
        return spread(even) < kTargetSpreadLu ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_loudness: %s\n", error.what());
        return 2;
    }
}
