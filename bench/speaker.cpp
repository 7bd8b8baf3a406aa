/*
 * Starts a private PulseAudio server whose only sink is a null sink, records that sink's monitor
 * with parec through a pipe, and lets a reader thread keep the left channel of every recorded
 * frame together with the time each read arrived. Frames, Samples, WaitForTone and HeardAt all
 * read that shared record under one mutex while the thread keeps appending to it. WaitForTone
 * finds a frequency by running Goertzel's algorithm over sliding windows, and HeardAt turns a
 * frame into a time by adding the sink latency, which stays zero until MeasureSinkLatency has been
 * called. pactl is used to query the server's sinks and streams.
 */
#include "bench/speaker.h"

#include "bench/benchspawn.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Read keeps only the first two bytes of each four-byte frame, which is the left channel as
// little-endian s16.
constexpr int kFrameBytes = 4;  // two channels of 16 bits

// The power of one frequency in a block of samples (Goertzel's algorithm).
double Power(const int16_t* samples, int count, double frequency) {
    // For 440 Hz at 48000 Hz this is 2·cos(0.0576) ≈ 1.9967; the result is the squared magnitude
    // of that one DFT bin, not normalised, so it grows with the square of both count and
    // amplitude.
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / TRoomSpeaker::kSampleRate);
    double previous = 0;
    double beforePrevious = 0;
    for (int i = 0; i < count; ++i) {
        const double current = samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    return previous * previous + beforePrevious * beforePrevious -
           coefficient * previous * beforePrevious;
}

}  // namespace

TRoomSpeaker::TRoomSpeaker(const fs::path& folder) : FFolder(folder) {
    fs::remove_all(folder);  // a socket left by the last run's server
    fs::create_directories(folder);
    const fs::path socket = folder / "native";
    std::ofstream(folder / "default.pa")
        << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket.string()
        << "\n"
        << "load-module module-null-sink sink_name=room rate=48000 channels=2\n"
        << "set-default-sink room\n";
    // Its own home and runtime folder: nothing of a desktop's sound server
    // is read or reached.
    FServer =
        StartProgram({"/usr/bin/env", "HOME=" + folder.string(),
                      "XDG_RUNTIME_DIR=" + folder.string(), "/usr/bin/pulseaudio", "--daemonize=no",
                      "--exit-idle-time=-1", "-n", "-F", (folder / "default.pa").string(),
                      "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr"},
                     folder / "server.log");
    ::setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
    // The socket file appearing is taken as the sign that the server listens; it is polled every
    // 10 ms for up to 10 s.
    const auto giveUp = TClock::now() + std::chrono::seconds(10);
    while (!fs::exists(socket) && TClock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!fs::exists(socket)) {
        StopProgram(FServer);
        throw std::runtime_error("PulseAudio did not start: see " +
                                 (folder / "server.log").string());
    }
    // O_CLOEXEC keeps both ends of the pipe out of programs started later; the write end becomes
    // parec's output, and closing this process's copy of it lets read return 0 once parec exits.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    // 5 ms fragments: the recording arrives close to when the sink takes it.
    FRecorder = StartProgram({"/usr/bin/parec", "--raw", "--format=s16le", "--rate=48000",
                              "--channels=2", "--latency-msec=5", "--device=room.monitor"},
                             folder / "recorder.log", pipeFds[1]);
    ::close(pipeFds[1]);
    FRecording = pipeFds[0];
    // The thread starts only after FRecording is set, since Read uses it from its first call.
    FReader = std::thread([this] { Read(); });
}

// The order matters: the flag is set and parec is stopped first so a blocked read ends, and the
// descriptor is closed only after join so the thread never reads a closed one.
TRoomSpeaker::~TRoomSpeaker() {
    FStopping = true;
    StopProgram(FRecorder);  // its end of the pipe closes: the reader's read returns
    FReader.join();
    ::close(FRecording);
    StopProgram(FServer);
    ::unsetenv("PULSE_SERVER");
}

void TRoomSpeaker::Read() {
    // Holds up to 4096 stereo frames per read.
    std::vector<int16_t> buffer(4096 * 2);
    std::vector<char> partial;  // a frame cut by a read
    while (!FStopping) {
        const ssize_t got = ::read(FRecording, buffer.data(), buffer.size() * sizeof(int16_t));
        const TClock::time_point now = TClock::now();
        // End of file or a read error ends the thread, and no more frames are added after that.
        if (got <= 0) {
            return;
        }
        partial.insert(partial.end(), reinterpret_cast<const char*>(buffer.data()),
                       reinterpret_cast<const char*>(buffer.data()) + got);
        // For example, 2 bytes left over plus 10 new bytes make 12, which is 3 frames; a remainder
        // of fewer than 4 bytes waits for the next read.
        const size_t frames = partial.size() / kFrameBytes;
        if (frames == 0) {
            continue;
        }
        std::lock_guard lock(FMutex);
        // A chunk's first frame is the count held before this read, so chunks stay in ascending
        // order, which HeardAt's binary search needs.
        FChunks.push_back({static_cast<int64_t>(FLeft.size()), now});
        for (size_t i = 0; i < frames; ++i) {
            int16_t left;
            std::memcpy(&left, partial.data() + i * kFrameBytes, sizeof left);
            FLeft.push_back(left);
        }
        partial.erase(partial.begin(), partial.begin() + static_cast<long>(frames * kFrameBytes));
    }
}

int64_t TRoomSpeaker::Frames() const {
    std::lock_guard lock(FMutex);
    return static_cast<int64_t>(FLeft.size());
}

std::optional<int64_t> TRoomSpeaker::WaitForTone(double frequency, double otherFrequency,
                                                 int64_t fromFrame,
                                                 std::chrono::milliseconds timeout) const {
    // A tone at an eighth of full scale gives (amplitude * window / 2)^2; a
    // window counts only when it holds at least a quarter of that amplitude.
    const double minimumPower = std::pow(4096.0 / 4 * kWindow / 2, 2);
    const TClock::time_point giveUp = TClock::now() + timeout;
    // A centre of at least kWindow/2 (1024) keeps the first window from starting before frame 0.
    int64_t centre = std::max<int64_t>(fromFrame, kWindow / 2);
    std::vector<int16_t> samples;
    while (TClock::now() < giveUp) {
        // Each pass fetches again from the current window's start to the newest frame; centre
        // survives between passes, so windows already tested are not tested again.
        const int64_t first = std::max<int64_t>(0, centre - kWindow / 2);
        samples = Samples(first, Frames());
        for (; centre + kWindow / 2 <= first + static_cast<int64_t>(samples.size());
             centre += kStep) {
            const int16_t* window = samples.data() + (centre - kWindow / 2 - first);
            const double wanted = Power(window, kWindow, frequency);
            // The power at the other frequency is computed only when the wanted power already
            // passes the threshold.
            if (wanted > minimumPower && wanted > Power(window, kWindow, otherFrequency)) {
                return centre;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::vector<int16_t> TRoomSpeaker::Samples(int64_t first, int64_t last) const {
    std::lock_guard lock(FMutex);
    // Out-of-range bounds are clamped, so a range beyond what has been heard gives fewer samples,
    // and last before first gives none.
    first = std::clamp<int64_t>(first, 0, static_cast<int64_t>(FLeft.size()));
    last = std::clamp<int64_t>(last, first, static_cast<int64_t>(FLeft.size()));
    return {FLeft.begin() + first, FLeft.begin() + last};
}

TRoomSpeaker::TClock::time_point TRoomSpeaker::HeardAt(int64_t frame) const {
    std::lock_guard lock(FMutex);
    // upper_bound finds the first chunk that starts after frame, and the chunk before it holds the
    // frame: with chunks starting at 0, 4096 and 8192, frame 5000 resolves to the chunk at 4096.
    auto after = std::upper_bound(
        FChunks.begin(), FChunks.end(), frame,
        [](int64_t value, const TChunk& chunk) { return value < chunk.firstFrame; });
    // A frame before the first chunk, or any frame before a read has arrived, has no arrival time.
    if (after == FChunks.begin()) {
        throw std::runtime_error("frame " + std::to_string(frame) + " was never heard");
    }
    return std::prev(after)->readAt + FSinkLatency;
}

std::string TRoomSpeaker::Control(const std::string& arguments) const {
    // The command goes through the shell, and stderr is merged into the output so a failure's
    // message ends up in the exception.
    FILE* pipe = ::popen(("/usr/bin/pactl " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("pactl cannot be started");
    }
    std::string output;
    char buffer[4096];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, got);
    }
    // Any nonzero status from pclose, whether an exit code or an error, is treated as failure.
    if (::pclose(pipe) != 0) {
        throw std::runtime_error("pactl " + arguments + " failed: " + output);
    }
    return output;
}

std::chrono::microseconds TRoomSpeaker::MeasureSinkLatency() {
    // "Latency: 21005 usec, configured 25000 usec" in the sink's paragraph.
    const std::string sinks = Control("list sinks");
    std::smatch match;
    // Only the first match is used, which is the first sink pactl lists.
    if (!std::regex_search(sinks, match, std::regex("configured ([0-9]+) usec"))) {
        throw std::runtime_error("pactl shows no sink latency: " + sinks);
    }
    FSinkLatency = std::chrono::microseconds(std::stoll(match[1].str()));
    return FSinkLatency;
}

std::vector<int> TRoomSpeaker::OpenStreams() const {
    // One line per stream: its number first.
    std::istringstream lines(Control("list sink-inputs short"));
    std::vector<int> streams;
    std::string line;
    while (std::getline(lines, line)) {
        // Lines that do not begin with a digit, empty ones included, are skipped; stoi reads the
        // leading number and stops at the tab.
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            streams.push_back(std::stoi(line));
        }
    }
    return streams;
}
