#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "link/peerfilter.h"
#include "link/timclistener.h"
#include "room/roomresponder.h"

// Serves consoles until the listener stops, writing one line per request: the
// command text and what the room player did. Requests are read from every
// connection at once, so a slow or silent peer delays no other console; the
// room answers them one by one on this thread.
class TRoomServer {
public:
    TRoomServer(TIMCListener& listener, IRoomResponder& responder, std::ostream& log)
        : FListener(listener), FResponder(responder), FLog(log) {}

    // between, when given, runs on the serving thread every kIdleMs, whatever
    // the connections do: the room's own work (the next song, the TV).
    static constexpr int kIdleMs = 100;
    // A peer refused for not being allowed is one line, then at most one line
    // per this many seconds for that address, with the count in between.
    static constexpr int kRefusalLogSeconds = 60;
    void Run(const std::function<void()>& between = {});

private:
    void Serve(TListenerEvent& event);
    void Refused(const std::string& address);

    struct TRefusals {
        std::chrono::steady_clock::time_point loggedAt;
        int since = 0;
    };

    TIMCListener& FListener;
    IRoomResponder& FResponder;
    std::ostream& FLog;
    std::map<std::string, TRefusals> FRefusals;
};

// Listens on address ("HOST:PORT", port 0 picks one), writes "listening on
// HOST:PORT" to log when ready and serves until SIGINT or SIGTERM. With
// allowed, only those peers are answered. Throws ELinkError when the address
// cannot be listened on.
void ServeUntilSignalled(const std::string& address, IRoomResponder& responder, std::ostream& log,
                         const std::function<void()>& between = {},
                         std::optional<TPeerFilter> allowed = std::nullopt);
