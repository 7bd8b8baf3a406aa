#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Runs a program (looked up on PATH) with args, args[0] its name, and waits
// for it; throws std::runtime_error when it cannot start or does not end with
// status 0.
void RunToEnd(std::vector<std::string> args);

// Makes a song file with ffmpeg from two of its generated sources (lavfi
// texts: a picture such as "testsrc2=..." and a sound), H.264 (x264
// veryfast, 4:2:0) with AAC sound, as long as the shorter; extra options go
// before the file's name. The file is dated back an hour, as a venue's songs
// copied long ago are: the player takes a file written just before it
// started only once it has settled.
void MakeSongFile(const std::filesystem::path& song, const std::string& picture,
                  const std::string& sound, const std::vector<std::string>& extra = {});
