/*
 * Runs a PulseAudio daemon of its own in a fresh folder, set up by a generated default.pa with a
 * unix socket and a null sink "room", and points PULSE_SERVER at that socket for every client
 * started afterwards. Record starts a `pactl subscribe` watch that writes to events.txt and waits
 * until the watch shows an event. It then starts parec on room.monitor, which writes raw s16le
 * stereo 48 kHz to room.pcm. Recorded stops both children and trims the silence at each end of the
 * recording, and StreamsOpened counts the stream events in events.txt. The calls go constructor,
 * Record, Recorded, then StreamsOpened; Recorded dereferences FRecorder, so it needs Record first.
 */
#include "sound_server.h"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "player_process.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kServer = "/usr/bin/pulseaudio";
constexpr const char* kRecorder = "/usr/bin/parec";
constexpr const char* kControl = "/usr/bin/pactl";

}  // namespace

TSoundServer::TSoundServer(const fs::path& folder) : FFolder(folder) {
    fs::remove_all(folder);  // a socket left by the last server's run
    fs::create_directories(folder);
    // The daemon is started with -n, so this script is its whole setup. auth-anonymous=1 lets
    // clients connect without a cookie, and the socket sits inside the folder that the constructor
    // just emptied.
    std::ofstream(folder / "default.pa")
        << "load-module module-native-protocol-unix auth-anonymous=1 socket="
        << (folder / "native").string() << "\n"
        << "load-module module-null-sink sink_name=room rate=48000 channels=2\n"
        << "set-default-sink room\n";
    // HOME and XDG_RUNTIME_DIR point at the folder, so the daemon keeps its state there.
    // --daemonize=no keeps it in the foreground as the child held by FServer, and
    // --exit-idle-time=-1 keeps it running while no client is connected.
    FServer.emplace(std::vector<std::string>{"/usr/bin/env", "HOME=" + folder.string(),
                                             "XDG_RUNTIME_DIR=" + folder.string(), kServer,
                                             "--daemonize=no", "--exit-idle-time=-1", "-n", "-F",
                                             (folder / "default.pa").string(), "--use-pid-file=no",
                                             "--disable-shm=yes", "--log-target=stderr"},
                    folder / "server.log");
    ::setenv("PULSE_SERVER", ("unix:" + (folder / "native").string()).c_str(), 1);
    // The socket file appears only once the daemon has loaded default.pa, so this polls for it
    // every 10 ms for up to 10 s.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(folder / "native") && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!fs::exists(folder / "native")) {
        throw std::runtime_error("PulseAudio did not start: see " +
                                 (folder / "server.log").string());
    }
}

// The watch and the recorder are clients of the server, so they are stopped before it.
TSoundServer::~TSoundServer() {
    FWatch.reset();
    FRecorder.reset();
    FServer.reset();
    ::unsetenv("PULSE_SERVER");
}

// True only when all three executables exist at their fixed paths.
bool TSoundServer::Installed() {
    return fs::exists(kServer) && fs::exists(kRecorder) && fs::exists(kControl);
}

void TSoundServer::Record() {
    // pactl writes each event of the server as a line: "Event 'new' on
    // sink-input #N" when a stream opens. Its output goes to a file through
    // the shell, since the child's standard output is a pipe nobody reads.
    FWatch.emplace(std::vector<std::string>{"/bin/sh", "-c",
                                            std::string("exec ") + kControl + " subscribe > '" +
                                                Events().string() + "'"},
                   FFolder / "watch.log");
    // The watch has subscribed once a client that comes and goes shows on it.
    auto subscribed = [this] {
        // The events file is read again from its start on every poll, because pactl keeps
        // appending to it.
        std::ifstream events(Events());
        std::string line;
        while (std::getline(events, line)) {
            if (line.find("on client") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!subscribed()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            throw std::runtime_error("pactl subscribe shows no event: see " +
                                     (FFolder / "watch.log").string());
        }
        // Each `pactl info` connects and then disconnects a client, which gives the subscription
        // client events to write. Without this the wait could see nothing on an idle server.
        TChildProgram(std::vector<std::string>{kControl, "info"}, FFolder / "info.log").Wait(5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // parec starts only after the watch is confirmed, so every stream it or a player opens later
    // shows in events.txt.
    FRecorder.emplace(std::vector<std::string>{kRecorder, "--raw", "--format=s16le", "--rate=48000",
                                               "--channels=2", "--latency-msec=10",
                                               "--device=room.monitor", Recording().string()},
                      FFolder / "recorder.log");
}

TPcmAudio TSoundServer::Recorded() {
    FRecorder->Terminate();
    FRecorder.reset();
    FWatch->Terminate();
    FWatch.reset();
    const TPcmAudio all = TPcmAudio::Load(Recording());
    // A millisecond counts as silent when the Level(1) of its slice is below 0.01.
    auto silent = [&](double at) { return all.Slice(at, at + 0.001, kSampleRate).Level(1) < 0.01; };
    double first = 0, last = all.Seconds(kSampleRate);
    // For example, a 2.5 s recording with sound from 0.3 s to 2.2 s leaves first at 0.3 and last
    // at 2.2, giving a 1.9 s slice. An all-silent recording ends with first equal to last, an
    // empty slice.
    while (first < last && silent(first)) {
        first += 0.001;
    }
    while (last > first && silent(last - 0.001)) {
        last -= 0.001;
    }
    return all.Slice(first, last, kSampleRate);
}

// By the time Recorded has run, the watch is terminated, so the file no longer grows while it is
// counted.
int TSoundServer::StreamsOpened() const {
    std::ifstream events(Events());
    std::string line;
    int opened = 0;
    while (std::getline(events, line)) {
        if (line.find("'new' on sink-input") != std::string::npos) {
            ++opened;
        }
    }
    return opened;
}
