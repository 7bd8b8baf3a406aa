/*
 * Makes test songs by running ffmpeg with its lavfi sources (sine, aevalsrc, color) and writing
 * 16-bit PCM, MP3 or MPEG-4 video into the container named by the file's extension. Each generator
 * builds an argument list whose last element is the output path and hands it to Ffmpeg. Ffmpeg
 * spawns the program, waits for it, throws when it cannot start or exits with an error, then
 * backdates the output. The files written directly (CD+G, playlist, broken song) are backdated the
 * same way.
 */
#include "test_media.h"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <vector>

// The current environment, passed to posix_spawnp so that ffmpeg inherits PATH and the rest.
extern char** environ;

namespace testmedia {

namespace {

// Dated an hour back, as a venue's songs copied long ago are: the player takes
// a file written just before it started only once it has stayed unchanged.
void Age(const std::filesystem::path& file) {
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

// args is taken by value so the common options can be put in front. -y overwrites an existing
// file, and -nostdin keeps ffmpeg from reading standard input.
void Ffmpeg(std::vector<std::string> args) {
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"});
    // argv points into the strings held by args, so args must stay unchanged until the spawn
    // returns.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp looks up "ffmpeg" through PATH.
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("ffmpeg cannot be started (scripts/deps.sh installs it)");
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal or ending with a nonzero status is a failure, reported by the
    // output path that args.back() holds.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("ffmpeg failed making " + args.back());
    }
    Age(args.back());
}

// Sine(440, 3) gives "sine=frequency=440:sample_rate=48000:duration=3".
std::string Sine(int frequency, int seconds) {
    return "sine=frequency=" + std::to_string(frequency) +
           ":sample_rate=48000:duration=" + std::to_string(seconds);
}

}  // namespace

void Mono(const std::filesystem::path& file, int frequency, int seconds) {
    Ffmpeg({"-f", "lavfi", "-i", Sine(frequency, seconds), "-c:a", "pcm_s16le", file.string()});
}

void Stereo(const std::filesystem::path& file, int leftFrequency, int rightFrequency, int seconds,
            bool video) {
    // The two tones are inputs 0 and 1; the optional picture becomes input 2.
    std::vector<std::string> args = {"-f", "lavfi", "-i", Sine(leftFrequency, seconds),
                                     "-f", "lavfi", "-i", Sine(rightFrequency, seconds)};
    // amerge joins the two mono inputs into one two-channel stream, input 0 on the left.
    std::string graph = "[0:a][1:a]amerge=inputs=2[a]";
    if (video) {
        args.insert(args.end(),
                    {"-f", "lavfi", "-i",
                     "color=c=navy:size=160x90:rate=10:duration=" + std::to_string(seconds)});
    }
    args.insert(args.end(), {"-filter_complex", graph, "-map", "[a]"});
    if (video) {
        args.insert(args.end(), {"-map", "2:v", "-c:v", "mpeg4"});
    }
    args.insert(args.end(), {"-c:a", "pcm_s16le", file.string()});
    Ffmpeg(args);
}

// -ac 2 copies the mono tone to both channels. std::to_string writes the gain with six decimals,
// for example "volume=6.000000dB".
void LouderStereo(const std::filesystem::path& file, int frequency, int seconds, double decibels) {
    Ffmpeg({"-f", "lavfi", "-i", Sine(frequency, seconds), "-af",
            "volume=" + std::to_string(decibels) + "dB", "-ac", "2", "-c:a", "pcm_s16le",
            file.string()});
}

void TwoTracks(const std::filesystem::path& file, int firstFrequency, int secondFrequency,
               int seconds, bool video) {
    // Each tone is mapped as a separate mono audio stream, with no merge. When video is asked for,
    // its map comes first, so the picture is the file's first stream.
    std::vector<std::string> args = {"-f", "lavfi", "-i", Sine(firstFrequency, seconds),
                                     "-f", "lavfi", "-i", Sine(secondFrequency, seconds)};
    if (video) {
        args.insert(args.end(),
                    {"-f", "lavfi", "-i",
                     "color=c=navy:size=160x90:rate=10:duration=" + std::to_string(seconds), "-map",
                     "2:v", "-c:v", "mpeg4"});
    }
    args.insert(args.end(), {"-map", "0:a", "-map", "1:a", "-c:a", "pcm_s16le", file.string()});
    Ffmpeg(args);
}

// frequencies must not be empty, since back() is read first. With one frequency the loop never
// runs and the tone stays constant.
void Steps(const std::filesystem::path& file, const std::vector<int>& frequencies,
           int secondsEach) {
    // The frequency of second t: the step t falls in, the last one to the end.
    std::string frequency = std::to_string(frequencies.back());
    // For {400, 500, 600} with secondsEach 2, the loop builds "if(lt(t,4),500,600)" and then
    // "if(lt(t,2),400,if(lt(t,4),500,600))".
    for (size_t i = frequencies.size() - 1; i-- > 0;) {
        frequency = "if(lt(t," + std::to_string((i + 1) * secondsEach) + ")," +
                    std::to_string(frequencies[i]) + "," + frequency + ")";
    }
    const std::string tone = std::to_string(kToneAmplitude) + "*sin(2*PI*" + frequency + "*t)";
    // The same expression feeds both channels, split by '|'. The length is secondsEach times the
    // number of steps, 6 s in the example.
    Ffmpeg({"-f", "lavfi", "-i",
            "aevalsrc=exprs='" + tone + "|" + tone +
                "':sample_rate=48000:duration=" + std::to_string(secondsEach * frequencies.size()),
            "-c:a", "pcm_s16le", file.string()});
}

void TimeCoded(const std::filesystem::path& file, int seconds, bool twoTracks) {
    // The phase 2π(300t + 50t²) has an instantaneous frequency of 300 + 100t Hz, so a sound heard
    // at 500 Hz comes from second 2.
    auto tone = [](double amplitude) {
        return "aevalsrc=exprs='" + std::to_string(amplitude) + "*sin(2*PI*(" +
               std::to_string(kTimeCodeHz) + "*t+" + std::to_string(kTimeCodeRise / 2) +
               "*t*t))':sample_rate=48000:duration=";
    };
    const std::string length = std::to_string(seconds);
    if (twoTracks) {
        Ffmpeg({"-f", "lavfi", "-i", tone(kToneAmplitude) + length, "-f", "lavfi", "-i",
                tone(kToneAmplitude / 2) + length, "-map", "0:a", "-map", "1:a", "-c:a",
                "pcm_s16le", file.string()});
    } else {
        Ffmpeg({"-f", "lavfi", "-i", tone(kToneAmplitude / 2) + length, "-f", "lavfi", "-i",
                tone(kToneAmplitude) + length, "-filter_complex", "[0:a][1:a]amerge=inputs=2[a]",
                "-map", "[a]", "-c:a", "pcm_s16le", file.string()});
    }
}

void Mp3(const std::filesystem::path& file, int frequency, int seconds) {
    Ffmpeg({"-f", "lavfi", "-i", Sine(frequency, seconds), "-ac", "2", "-c:a", "libmp3lame", "-b:a",
            "192k", file.string()});
}

void CdGraphics(const std::filesystem::path& file, int seconds) {
    // 300 packets of 24 bytes a second; all-zero packets draw nothing.
    std::ofstream(file, std::ios::binary)
        << std::string(static_cast<size_t>(seconds) * 300 * 24, '\0');
    Age(file);
}

void PlaylistNaming(const std::filesystem::path& file, const std::filesystem::path& song) {
    // An M3U header line, then the song's path as the playlist's only entry.
    std::ofstream(file) << "#EXTM3U\n" << song.string() << "\n";
    Age(file);
}

void Broken(const std::filesystem::path& file) {
    // Plain text under a song's name, which no decoder can open.
    std::ofstream(file) << "this is no song, only text with a song's name\n";
    Age(file);
}

}  // namespace testmedia
