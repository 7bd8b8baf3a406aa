/*
 * Runs one program as a child through posix_spawn, with its standard output on a pipe that the
 * test reads through a stdio stream, and keeps the child's pid in FPid. The constructor starts the
 * child. ReadLine reads from FOutput. Wait and Terminate reap the child and set FPid to -1. After
 * that the destructor only closes the stream; a child still running at destruction is killed and
 * reaped there.
 */
#include "child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

TChildProgram::TChildProgram(std::vector<std::string> arguments,
                             const std::filesystem::path& errorFile) {
    // argv points into the strings of arguments, so arguments must live until posix_spawn returns.
    // The trailing nullptr ends the list as exec requires.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and the child closes its inherited read
    // end.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    if (!errorFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // argv[0] is taken as the path itself, with no PATH search.
    const int status = posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    FOutput = ::fdopen(pipeFds[0], "r");
    if (status != 0) {
        FPid = -1;
        std::fclose(FOutput);
        throw std::runtime_error("cannot start " + arguments[0]);
    }
}

TChildProgram::~TChildProgram() {
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    std::fclose(FOutput);
}

std::string TChildProgram::ReadLine() {
    char line[512];
    if (std::fgets(line, sizeof line, FOutput) == nullptr) {
        return "(end of output)";
    }
    std::string text(line);
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

int TChildProgram::Wait(int timeoutMs) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (::waitpid(FPid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
            FPid = -1;
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int TChildProgram::Terminate() {
    ::kill(FPid, SIGTERM);
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
