#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

// The integrated loudness (EBU R128, LUFS) of each song's sound, measured once
// in the background and kept in a small file of the player's own in the media
// folder (".loudness", hidden: no song). An entry holds while its file keeps
// the size and time it was measured at; a file changed is measured again.
// A file that could not be measured is kept as such, so that it is not tried
// again at every pass; it plays at its own level.
class TLoudnessIndex {
public:
    struct TEntry {
        std::uintmax_t size = 0;
        std::int64_t modified = 0;   // the file's time, in its clock's ticks
        std::optional<double> lufs;  // nothing: could not be measured
    };

    // Reads indexFile if it is there; one line on log when it cannot be read.
    TLoudnessIndex(std::filesystem::path indexFile, std::ostream& log);

    // The loudness of file as it is on the disk now, if it was measured so.
    std::optional<double> Lufs(const std::filesystem::path& file) const;
    // Whether file as it is now has an entry, measured or not.
    bool Knows(const std::filesystem::path& file) const;
    // Keeps the result for file as it is now.
    void Put(const std::filesystem::path& file, std::optional<double> lufs);
    // Writes the index (whole, by a rename); false when the folder cannot be
    // written, said once on log: the results then hold until the player stops.
    bool Save();

private:
    std::optional<TEntry> Current(const std::filesystem::path& file) const;

    const std::filesystem::path FFile;
    std::ostream& FLog;
    mutable std::mutex FMutex;
    std::map<std::string, TEntry> FEntries;  // by the file's name in the folder
    bool FSaveFailed = false;
};

// The fixed gain that brings a song measured at lufs to target: nothing
// measured, no gain. Held between -24 dB and +12 dB, so that a silent or
// mis-measured file is not blown up.
double SongGainDb(std::optional<double> lufs, double targetLufs);
