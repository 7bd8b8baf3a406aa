#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class DeskService;

// Sends one command text (e.g. "GI#") to the room player at address
// ("host:port") as the console does, and tells whether a complete answer came
// back within limitMs (connecting, then answering).
bool TellRoomPlayer(const std::string& address, const std::u16string& command, uint32_t limitMs);

// The console's link check "38#": whether the room player answers.
inline bool ProbeRoomPlayer(const std::string& address, uint32_t limitMs) {
    return TellRoomPlayer(address, u"38#", limitMs);
}

// Probes every room's player in the background, one after the other, every
// period, and records the findings in the service for the room board; a player
// that answers again after it missed its room's end is told the end then.
class RoomProbe {
public:
    RoomProbe(DeskService& service, std::chrono::milliseconds period, uint32_t limitMs = 2000);
    ~RoomProbe();
    RoomProbe(const RoomProbe&) = delete;
    RoomProbe& operator=(const RoomProbe&) = delete;

    // One round over every room; also what the thread runs.
    void ProbeAll();

private:
    DeskService& service_;
    std::chrono::milliseconds period_;
    uint32_t limitMs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};
