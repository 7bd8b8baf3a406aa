#include "bench/benchspawn.h"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <stdexcept>

extern char** environ;

void RunToEnd(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error(args[0] + " cannot be started (scripts/deps.sh installs it)");
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(args[0] + " failed");
    }
}

void MakeSongFile(const std::filesystem::path& song, const std::string& picture,
                  const std::string& sound, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {
        "ffmpeg",  "-nostdin", "-loglevel", "error",    "-y",      "-f",   "lavfi",
        "-i",      picture,    "-f",        "lavfi",    "-i",      sound,  "-c:v",
        "libx264", "-preset",  "veryfast",  "-pix_fmt", "yuv420p", "-c:a", "aac"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-shortest", song.string()});
    RunToEnd(args);
    std::filesystem::last_write_time(
        song, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}
