/*
 * Process helpers for the benchmarks built on POSIX spawn. RunToEnd runs a tool found on PATH and
 * waits for a zero exit, StartProgram launches a program by path with its output redirected and
 * returns its pid, and StopProgram ends such a pid and resets it. MakeSongFile builds an ffmpeg
 * command from generated sources, runs it through RunToEnd and then backdates the file.
 */
#include "bench/benchspawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

extern char** environ;

// args is taken by value because argv needs writable char pointers into strings that live until
// the spawn returns.
void RunToEnd(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH; a program that cannot start is reported apart from one that
    // fails.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error(args[0] + " cannot be started (scripts/deps.sh installs it)");
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(args[0] + " failed");
    }
}

pid_t StartProgram(std::vector<std::string> args, const std::filesystem::path& errorFile,
                   int outputFd) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard error opens errorFile afresh, truncating an earlier run's file.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    } else {
        // With no outputFd, standard output becomes a copy of the already redirected standard
        // error; this relies on the file actions running in the order they were added.
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    }
    pid_t pid = -1;
    // posix_spawn, not posix_spawnp: args[0] must already be a path.
    const int status = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    return pid;
}

void StopProgram(pid_t& pid) {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        // Reset so that a second call with the same variable does nothing.
        pid = -1;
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
    // Dated one hour before now on the filesystem's clock.
    std::filesystem::last_write_time(
        song, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}
