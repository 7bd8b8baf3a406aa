#pragma once

#include <filesystem>
#include <optional>

#include "child_program.h"
#include "pcm_audio.h"

// A real-time sound server of the test's own: PulseAudio with one null sink,
// "room", at 48 kHz, on a socket in a folder of its own, a recording of the
// sink's monitor at the sink's rate, and a watch of the streams that open on
// it. The player reaches it through PULSE_SERVER, set while it runs.
class TSoundServer {
public:
    // Throws when the server does not start.
    explicit TSoundServer(const std::filesystem::path& folder);
    ~TSoundServer();
    TSoundServer(const TSoundServer&) = delete;
    TSoundServer& operator=(const TSoundServer&) = delete;

    static bool Installed();

    // Starts recording the sink's monitor and watching for streams.
    void Record();
    // Ends the recording and returns it from its first sound to its last.
    TPcmAudio Recorded();
    // How many playback streams (sink inputs) opened on the server since
    // Record: a player that closes its sound device and opens it again
    // between songs opens one each time. Call after Recorded.
    int StreamsOpened() const;

private:
    std::filesystem::path Recording() const { return FFolder / "room.pcm"; }
    std::filesystem::path Events() const { return FFolder / "events.txt"; }

    std::filesystem::path FFolder;
    std::optional<TChildProgram> FServer;
    std::optional<TChildProgram> FRecorder;
    std::optional<TChildProgram> FWatch;
};
