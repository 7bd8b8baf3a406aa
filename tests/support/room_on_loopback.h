#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "link/timclistener.h"
#include "room/roomresponder.h"
#include "room/roomstate.h"
#include "room/songqueue.h"
#include "simulator/clockplayback.h"

namespace testsupport {

// The room player's own logic (the room state every room player runs) served
// on 127.0.0.1 in a thread of the test, on a clock that moves only when the
// test says so. The console's tests talk to it as to the room, and read what it
// received and what state it is in.
class RoomOnLoopback {
public:
    explicit RoomOnLoopback(TRoomSettings settings = {});
    ~RoomOnLoopback();
    RoomOnLoopback(const RoomOnLoopback&) = delete;
    RoomOnLoopback& operator=(const RoomOnLoopback&) = delete;

    QString host() const { return QString::fromStdString(listener_.Host()); }
    quint16 port() const { return listener_.Port(); }

    // A song for the room's playlist, with its length in seconds.
    void queue(int songId, int lengthSeconds);
    // The room's song list cannot be read (its database does not answer) until
    // it is back.
    void songListAway(bool away);
    void advanceSeconds(int seconds);
    // Runs inspect with the room while no request is served.
    void inspect(const std::function<void(const TRoomState&)>& inspect) const;
    bool paused() const;
    int elapsedSeconds() const;

    // The command texts received, in order.
    QStringList received() const;
    void clearReceived();

private:
    class Clock final : public IRoomClock {
    public:
        int64_t NowMs() override { return now; }
        int64_t now = 1000000;
    };
    // The playlist in memory, unreadable while away.
    class SongList final : public ISongSource {
    public:
        std::vector<TPlaylistEntry> FirstEntries(int count) override;
        bool Remove(int64_t key) override { return !away && queue.Remove(key); }
        std::optional<TSong> PeekNext(const TPlayable& playable, int count) override;
        TSong Describe(int songId) override { return queue.Describe(songId); }
        bool Unavailable() const override { return away; }
        bool Reached() const override { return !away; }

        TSongQueue queue;
        bool away = false;
    };
    void Serve();

    mutable std::mutex mutex_;
    Clock clock_;
    SongList songs_;
    TClockPlayback playback_{clock_};
    TRoomState state_;
    TRoomResponder responder_;
    TIMCListener listener_;
    QStringList received_;
    std::thread thread_;
};

}  // namespace testsupport
