#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "player/loudnessindex.h"
#include "player/mediafolder.h"

// The integrated loudness (EBU R128) of a file's first sound track, by
// ffmpeg's ebur128 filter, run at the lowest priority; nothing when ffmpeg
// cannot read it (no sound, silence, a broken file), takes longer than limit
// or stop() turns true meanwhile.
std::optional<double> MeasureLoudness(const std::filesystem::path& file, std::chrono::seconds limit,
                                      const std::function<bool()>& stop = {});

// Measures, on a thread of its own, every song of the media folder that the
// index does not know as it is now (the sound a song plays: a CD+G's MP3),
// one after the other, then looks again every `every`. The index is written
// every kSaveEvery while a pass measures, at its end and at a stop. One line
// on log when a pass measured anything.
class TLoudnessMeter {
public:
    TLoudnessMeter(const TMediaFolder& media, TLoudnessIndex& index, std::ostream& log,
                   std::chrono::milliseconds every);
    ~TLoudnessMeter();
    TLoudnessMeter(const TLoudnessMeter&) = delete;
    TLoudnessMeter& operator=(const TLoudnessMeter&) = delete;

    // How long one file may take to be measured.
    static constexpr std::chrono::seconds kLimit{300};
    // How often a pass writes the index while it measures.
    static constexpr std::chrono::seconds kSaveEvery{30};

private:
    void Run();
    bool Stopping();

    const TMediaFolder& FMedia;
    TLoudnessIndex& FIndex;
    std::ostream& FLog;
    const std::chrono::milliseconds FEvery;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;
    std::thread FThread;
};
