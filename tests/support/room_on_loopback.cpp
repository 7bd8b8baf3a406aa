/*
 * Serves a room responder on a loopback listener from a background thread, handling one request
 * per accepted peer. Test-side methods change the song list and the clock and read the room under
 * the same mutex the serve thread takes while it responds. The constructor binds the listener
 * before starting the thread. The destructor stops the listener, which ends the accept loop, and
 * then joins. Each received command is recorded, in order, before its reply is built.
 */
#include "support/room_on_loopback.h"

#include "link/linkerror.h"
#include "link/utf16.h"

namespace testsupport {

namespace {

// Used both as the listener's request timeout and as the per-read timeout in Serve.
constexpr uint32_t kRequestTimeout = 5000;

}  // namespace

RoomOnLoopback::RoomOnLoopback(TRoomSettings settings)
    : state_(songs_, playback_, std::move(settings)), responder_(state_) {
    listener_.SetRequestTimeout(kRequestTimeout);
    // Port 0 lets the system pick a free port, which port() then reads back.
    listener_.Listen("127.0.0.1:0");
    // Started last, once every member Serve uses is built and the listener is bound.
    thread_ = std::thread([this] { Serve(); });
}

RoomOnLoopback::~RoomOnLoopback() {
    // Stop must come first so that the thread waiting in Accept can leave its loop; join alone
    // would wait forever.
    listener_.Stop();
    thread_.join();
}

void RoomOnLoopback::Serve() {
    // Peers are served one at a time; a peer that sends nothing readable is dropped and the next
    // one accepted.
    while (std::unique_ptr<TIMCPeer> peer = listener_.Accept()) {
        const std::shared_ptr<IMessageData> request = peer->ReadRequest(kRequestTimeout);
        if (!request) {
            continue;
        }
        const std::string command = linkutf16::ToUtf8(request->ID());
        TRoomReply reply;
        {
            // Recording and responding happen under one lock against test-side changes; sending
            // stays outside it so a slow console does not block the test's calls.
            const std::lock_guard lock(mutex_);
            received_ << QString::fromStdString(command);
            reply = responder_.Respond(command);
        }
        try {
            reply.send(*peer, request->ID());
        } catch (const ELinkError&) {
            // The console gave up on the answer; it says so itself.
        }
    }
}

void RoomOnLoopback::queue(int songId, int lengthSeconds) {
    const std::lock_guard lock(mutex_);
    songs_.queue.Add(TSong{songId, lengthSeconds});
}

void RoomOnLoopback::songListAway(bool away) {
    const std::lock_guard lock(mutex_);
    songs_.away = away;
}

std::vector<TPlaylistEntry> RoomOnLoopback::SongList::FirstEntries(int count) {
    return away ? std::vector<TPlaylistEntry>{} : queue.FirstEntries(count);
}

std::optional<TSong> RoomOnLoopback::SongList::PeekNext(const TPlayable& playable, int count) {
    return away ? std::nullopt : queue.PeekNext(playable, count);
}

void RoomOnLoopback::advanceSeconds(int seconds) {
    const std::lock_guard lock(mutex_);
    // Seconds become the clock's milliseconds: advanceSeconds(3) moves now from 1000000 to
    // 1003000.
    clock_.now += int64_t{1000} * seconds;
}

void RoomOnLoopback::inspect(const std::function<void(const TRoomState&)>& inspect) const {
    const std::lock_guard lock(mutex_);
    inspect(state_);
}

bool RoomOnLoopback::paused() const {
    bool paused = false;
    inspect([&](const TRoomState& room) {
        // A room that is not playing never counts as paused.
        paused = room.Playback().Playing() && room.Playback().Paused();
    });
    return paused;
}

int RoomOnLoopback::elapsedSeconds() const {
    int elapsed = 0;
    inspect([&](const TRoomState& room) {
        elapsed = room.Playback().Playing() ? room.Playback().ElapsedSeconds() : 0;
    });
    return elapsed;
}

QStringList RoomOnLoopback::received() const {
    const std::lock_guard lock(mutex_);
    return received_;
}

void RoomOnLoopback::clearReceived() {
    const std::lock_guard lock(mutex_);
    received_.clear();
}

}  // namespace testsupport
