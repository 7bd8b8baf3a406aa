#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The room going from one song of its playlist to the next, heard through a
// real-time sound server: the real lyrabox-player with a room playlist in a
// private MariaDB (build/bench-player-mariadb), songs that follow by
// themselves after a booking starts the first.
struct TSongGaps {
    // Each change of song: from the last sound of one song to the first of
    // the next, in milliseconds.
    std::vector<double> gapsMs;
    // Each run: the playback streams the player opened on the sound server
    // over its songs (1 when the device stays open from song to song).
    std::vector<int> streams;
};

// runs: playlists of three songs played to their end, each with a player of
// its own. mpvOptions are added to the player's mpv options.
TSongGaps MeasureSongGaps(const std::filesystem::path& work,
                          const std::vector<std::string>& mpvOptions, int runs);
