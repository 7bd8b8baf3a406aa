#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/framedecoder.h"
#include "link/peerfilter.h"
#include "link/tcpsocket.h"
#include "link/tmessagedata.h"

// One accepted connection on the room player's side. The helpers throw
// ELinkError on transport failures; every wait ends when the listener stops.
class TIMCPeer {
public:
    explicit TIMCPeer(TSocket socket, std::string address = {})
        : FSocket(std::move(socket)), FAddress(std::move(address)) {}

    // The request record, whole within timeoutMs and within the listener's
    // largest request, or nullptr with Error() set when the frame was invalid
    // or incomplete: the peer closed, was too slow, or the listener stopped.
    std::shared_ptr<IMessageData> ReadRequest(uint32_t timeoutMs);
    // The peer's address as text ("127.0.0.1").
    const std::string& Address() const { return FAddress; }
    const std::string& Error() const { return FError; }

    void SendReply(IMessageData& reply, uint32_t timeoutMs);
    void SendFailureMarker(uint32_t timeoutMs);
    void SendBytes(std::span<const uint8_t> bytes, uint32_t timeoutMs);
    // Returns when the peer closes or sends, on time-out or when the listener stops.
    void WaitForPeer(uint32_t timeoutMs);
    void Close() { FSocket.Close(); }
    // For replies that are not a frame: tests and the simulator's misbehaviours.
    TSocket& Socket() { return FSocket; }

private:
    TSocket FSocket;
    std::string FAddress;
    std::string FError;
};

// What the listener has for its caller when it serves many connections at once.
struct TListenerEvent {
    enum class TKind {
        Idle,      // the wait passed without anything else
        Request,   // a whole request: answer it on peer
        Rejected,  // a connection closed without a reply: error says why
        Refused,   // a peer the allowed peers do not name, closed at once
    };
    TKind kind = TKind::Idle;
    std::unique_ptr<TIMCPeer> peer;
    std::shared_ptr<IMessageData> request;
    std::string peerAddress;
    std::string error;
};

// The reply to a request; nullptr (or an exception) answers with the failure marker.
using TRequestHandler = std::function<std::shared_ptr<IMessageData>(IMessageData& request)>;

// The listening side of the link, for the room-player simulator and for tests:
// accept, read one request frame, hand it to a handler, write one reply frame
// or the failure marker, close. One connection at a time, as the console sends.
class TIMCListener {
public:
    // A whole request must be in within this time of its connection: the
    // console writes its request (under a hundred bytes) as soon as it has
    // connected, so this leaves ample room for a slow network.
    static constexpr uint32_t kDefaultRequestTimeout = 3000;
    // The largest request this side reads; real ones stay under a hundred bytes.
    static constexpr int64_t kMaxRequestSize = 4096;
    // Connections read at once; more wait in the backlog until one is done.
    static constexpr size_t kMaxPending = 32;

    TIMCListener();
    ~TIMCListener();
    TIMCListener(const TIMCListener&) = delete;
    TIMCListener& operator=(const TIMCListener&) = delete;

    // "host:port"; port 0 takes a free port, an empty host the loopback address.
    void Listen(const std::string& address);
    const std::string& Host() const { return FHost; }
    uint16_t Port() const { return FPort; }
    std::string Address() const { return FHost + ":" + std::to_string(FPort); }

    // The next connection, or nullptr once Stop has been called.
    std::unique_ptr<TIMCPeer> Accept();
    // The same, calling idle on this thread whenever idleMs pass without one.
    std::unique_ptr<TIMCPeer> Accept(int idleMs, const std::function<void()>& idle);
    // Serves one connection; false once stopped. A request frame that is invalid
    // never reaches the handler: the connection is closed without a reply.
    bool ServeOne(const TRequestHandler& handler);
    // Serves until Stop.
    void Serve(const TRequestHandler& handler);
    // Reads from every connection at once on this thread, so that no peer, however
    // slow, holds up another: each request must be whole within RequestTimeout of
    // its connection and within kMaxRequestSize, or its connection is closed
    // without a reply. Returns the next event, Idle once idleMs pass without
    // one (for the caller's own work), or nothing once stopped.
    std::optional<TListenerEvent> NextEvent(int idleMs);
    // From now on only these peers are answered; others are closed at once
    // (Refused). Without a call, every peer is.
    void AllowOnly(TPeerFilter peers) { FAllowed = std::move(peers); }
    // Safe from any thread; ends every wait of the listener and its peers.
    void Stop();

    uint32_t RequestTimeout() const { return FRequestTimeout; }
    void SetRequestTimeout(uint32_t milliseconds) { FRequestTimeout = milliseconds; }

private:
    // A connection whose request is still arriving.
    struct TPending {
        TSocket socket;
        std::string address;
        TFrameDecoder decoder;
        std::chrono::steady_clock::time_point deadline;
    };
    std::optional<TListenerEvent> AcceptPending();
    std::optional<TListenerEvent> ReadPending(size_t index);
    TListenerEvent Drop(size_t index, std::string why);

    TSocket FSocket;
    int FWakeFd = -1;
    std::optional<TPeerFilter> FAllowed;
    std::vector<TPending> FPending;
    std::string FHost;
    uint16_t FPort = 0;
    std::atomic<uint32_t> FRequestTimeout = kDefaultRequestTimeout;
};
