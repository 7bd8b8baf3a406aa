#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// Runs a program (looked up on PATH) with args, args[0] its name, and waits
// for it; throws std::runtime_error when it cannot start or does not end with
// status 0.
void RunToEnd(std::vector<std::string> args);

// Starts a program (args[0] its full path) and does not wait for it: its
// standard error goes into errorFile, its standard output into outputFd (into
// errorFile too when -1). Throws std::runtime_error when it cannot start.
pid_t StartProgram(std::vector<std::string> args, const std::filesystem::path& errorFile,
                   int outputFd = -1);
// Ends a program StartProgram started (SIGTERM, then waits for it) and sets
// pid to -1; nothing when pid is not a process.
void StopProgram(pid_t& pid);

// Makes a song file with ffmpeg from two of its generated sources (lavfi
// texts: a picture such as "testsrc2=..." and a sound), H.264 (x264
// veryfast, 4:2:0) with AAC sound, as long as the shorter; extra options go
// before the file's name. The file is dated back an hour, as a venue's songs
// copied long ago are: the player takes a file written just before it
// started only once it has settled.
void MakeSongFile(const std::filesystem::path& song, const std::string& picture,
                  const std::string& sound, const std::vector<std::string>& extra = {});
