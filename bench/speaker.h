#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The room's loudspeaker as a real-time sound server sees it: a PulseAudio
// server of the bench's own (one null sink, "room", 48 kHz stereo, on a socket
// in a folder of the build) that the players started afterwards play into
// (PULSE_SERVER is set while it runs), and a recording of the sink's monitor
// read as it comes, each read stamped with the wall time it arrived.
//
// The monitor hands on the sound when the sink takes it from its streams,
// which is one sink buffer before a sound card would play it: a frame is
// taken to be heard at its arrival plus the sink's configured latency, as
// PulseAudio reports it while the player's stream is open.
class TRoomSpeaker {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr int kSampleRate = 48000;

    // Starts the server and the recording; throws std::runtime_error when the
    // server does not start (scripts/deps.sh installs it).
    explicit TRoomSpeaker(const std::filesystem::path& folder);
    ~TRoomSpeaker();
    TRoomSpeaker(const TRoomSpeaker&) = delete;
    TRoomSpeaker& operator=(const TRoomSpeaker&) = delete;

    // Frames heard so far.
    int64_t Frames() const;
    // Waits until a tone of frequency (rather than of otherFrequency) is heard
    // at a frame from fromFrame on; returns that frame, or nothing after the
    // timeout. The frame is the centre of the first analysis window in which
    // frequency is the stronger of the two.
    std::optional<int64_t> WaitForTone(double frequency, double otherFrequency, int64_t fromFrame,
                                       std::chrono::milliseconds timeout) const;
    // The left channel's samples of frames [first, last).
    std::vector<int16_t> Samples(int64_t first, int64_t last) const;
    // The wall time at which frame is heard: its arrival plus SinkLatency().
    TClock::time_point HeardAt(int64_t frame) const;

    // Reads the sink's configured latency from the server (while a player's
    // stream is open it is the one that stream asked for); HeardAt adds it.
    std::chrono::microseconds MeasureSinkLatency();
    std::chrono::microseconds SinkLatency() const { return FSinkLatency; }
    // The server's numbers of the playback streams open now. Each stream
    // opened gets a new number: a player that closes its sound device and
    // opens it again between songs shows another one.
    std::vector<int> OpenStreams() const;

    // Length of the analysis window, and the step between windows, in frames.
    static constexpr int kWindow = 2048;
    static constexpr int kStep = 240;

private:
    struct TChunk {
        int64_t firstFrame;
        TClock::time_point readAt;
    };
    void Read();
    std::string Control(const std::string& arguments) const;

    std::filesystem::path FFolder;
    pid_t FServer = -1;
    pid_t FRecorder = -1;
    int FRecording = -1;  // the recorder's standard output
    std::chrono::microseconds FSinkLatency{0};
    std::atomic<bool> FStopping = false;
    mutable std::mutex FMutex;
    std::vector<int16_t> FLeft;   // the left channel of every frame heard
    std::vector<TChunk> FChunks;  // when each read's frames arrived
    std::thread FReader;
};
