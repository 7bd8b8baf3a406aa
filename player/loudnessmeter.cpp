/*
 * Measures a file's loudness by spawning ffmpeg under nice with its standard error on a pipe,
 * reading the pipe until it ends, the deadline passes or stop turns true, then parsing the last
 * summary. TLoudnessMeter starts a thread in its constructor that walks the folder's songs,
 * measures each one the index does not know, stores the result and saves the index from time to
 * time, then sleeps until the next pass. The destructor sets FStop under the mutex, wakes the
 * thread and joins it.
 */
#include "player/loudnessmeter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "room/logline.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// What ebur128 says of a file with no sound above its gate.
constexpr double kSilence = -70;

// The integrated loudness from ebur128's summary on ffmpeg's standard error:
// "Integrated loudness:" then "I:  -23.0 LUFS".
std::optional<double> IntegratedLoudness(const std::string& output) {
    const size_t summary = output.rfind("Integrated loudness:");
    if (summary == std::string::npos) {
        return std::nullopt;
    }
    const size_t label = output.find("I:", summary);
    if (label == std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    // strtod skips the spaces after "I:": "I:  -23.0 LUFS" gives -23.0.
    const double lufs = std::strtod(output.c_str() + label + 2, &end);
    // No digits, or -70 and below, count as unmeasured, so a silent file plays at its own level
    // rather than at the most lift.
    if (end == output.c_str() + label + 2 || lufs <= kSilence) {
        return std::nullopt;
    }
    return lufs;
}

}  // namespace

std::optional<double> MeasureLoudness(const fs::path& file, std::chrono::seconds limit,
                                      const std::function<bool()>& stop) {
    int pipeFds[2];
    // O_CLOEXEC keeps both ends out of other children; the dup2 onto standard error makes a copy
    // without that flag, so ffmpeg keeps its end.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    // At the lowest priority: the song playing comes first. The frame-by-frame
    // log goes to the verbose level, unseen; the summary comes at the end.
    const std::vector<std::string> words = {"nice",
                                            "-n",
                                            "19",
                                            "ffmpeg",
                                            "-nostdin",
                                            "-hide_banner",
                                            "-nostats",
                                            "-i",
                                            file.string(),
                                            "-map",
                                            "0:a:0",
                                            "-af",
                                            "ebur128=framelog=verbose",
                                            "-f",
                                            "null",
                                            "-"};
    // posix_spawnp takes char* const[]; words lives until the function returns, so these pointers
    // stay valid through the call.
    std::vector<char*> arguments;
    for (const std::string& word : words) {
        arguments.push_back(const_cast<char*>(word.c_str()));
    }
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "nice", &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Only the child holds the write end now, so read sees end of file once ffmpeg exits.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return std::nullopt;
    }

    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool cut = false;
    for (;;) {
        // Checked on each loop; poll waits at most 200 ms, so a stop or the deadline is seen
        // within about that even while ffmpeg writes nothing.
        if (std::chrono::steady_clock::now() >= deadline || (stop && stop())) {
            cut = true;
            break;
        }
        pollfd readable{pipeFds[0], POLLIN, 0};
        if (poll(&readable, 1, 200) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;  // ffmpeg is done
        }
        output.append(buffer, static_cast<size_t>(got));
        // Past 1 MiB the text is cut to its last 512 KiB, which bounds memory and keeps the
        // summary that comes at the end.
        if (output.size() > 1 << 20) {
            output.erase(0, output.size() - (1 << 19));  // only its summary matters
        }
    }
    close(pipeFds[0]);
    if (cut) {
        kill(child, SIGKILL);
    }
    int status = 0;
    // Reaped in every case, killed or not, so no zombie is left.
    waitpid(child, &status, 0);
    if (cut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return IntegratedLoudness(output);
}

// FThread is declared last, so every other member is set before Run starts on it.
TLoudnessMeter::TLoudnessMeter(const TMediaFolder& media, TLoudnessIndex& index, std::ostream& log,
                               std::chrono::milliseconds every)
    : FMedia(media), FIndex(index), FLog(log), FEvery(every), FThread([this] { Run(); }) {}

TLoudnessMeter::~TLoudnessMeter() {
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

// FStop is a plain bool written by the destructor's thread, so every read takes the mutex.
bool TLoudnessMeter::Stopping() {
    std::lock_guard lock(FMutex);
    return FStop;
}

void TLoudnessMeter::Run() {
    // The index is written whole: a first pass over a large library writes
    // it every kSaveEvery and at its end, not after each of its songs. A
    // stop writes what was measured since.
    int unsaved = 0;
    auto lastSave = std::chrono::steady_clock::now();
    // With due, saves only once kSaveEvery has passed since the last save; without it, saves
    // whatever is unsaved. With a song measured every 10 s, a first pass saves at about 30 s,
    // again every 30 s, then at its end.
    const auto save = [&](bool due) {
        if (unsaved > 0 && (!due || std::chrono::steady_clock::now() - lastSave >= kSaveEvery)) {
            FIndex.Save();
            unsaved = 0;
            lastSave = std::chrono::steady_clock::now();
        }
    };
    for (;;) {
        int measured = 0;
        int unmeasurable = 0;
        for (const int id : FMedia.SongIds()) {
            if (Stopping()) {
                save(false);
                return;
            }
            const std::optional<TSongFile> song = FMedia.FindSong(id);
            if (!song) {
                continue;
            }
            const fs::path sound = song->audio ? *song->audio : song->file;
            // A known file, measured or not, is skipped until its size or time changes.
            if (FIndex.Knows(sound)) {
                continue;
            }
            const std::optional<double> lufs =
                MeasureLoudness(sound, kLimit, [this] { return Stopping(); });
            // A measurement cut by the stop returns nothing; storing that would mark the song
            // unmeasurable for good, so it is dropped.
            if (Stopping()) {
                save(false);
                return;  // cut short: not a result
            }
            FIndex.Put(sound, lufs);
            ++unsaved;
            save(true);
            ++(lufs ? measured : unmeasurable);
        }
        save(false);
        if (measured + unmeasurable > 0) {
            LogLine(FLog, "loudness: ", measured, " songs measured",
                    unmeasurable > 0 ? ", " + std::to_string(unmeasurable) +
                                           " without a sound ffmpeg could measure (played at "
                                           "their own level)"
                                     : std::string());
        }
        std::unique_lock lock(FMutex);
        // True only when FStop is set, before the wait or during it; a timeout starts the next
        // pass.
        if (FWake.wait_for(lock, FEvery, [this] { return FStop; })) {
            return;
        }
    }
}
