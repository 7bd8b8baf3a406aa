/*
 * Serves framed requests over TCP in two ways. The blocking path (Serve, ServeOne, Accept) takes
 * one connection at a time, reads its request through TIMCPeer with a time-out, calls the handler
 * and sends its reply or the failure marker. NextEvent instead multiplexes with poll: accepted
 * connections wait in FPending, each with its own decoder and deadline, and the call returns a
 * request, a refused or rejected connection, an idle tick, or nullopt once stopped. Both paths
 * share the eventfd FWakeFd that Stop writes to, which is also handed to each accepted socket.
 */
#include "link/timclistener.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "link/frameformat.h"
#include "link/frameio.h"
#include "link/linkerror.h"
#include "link/serveraddress.h"

namespace {

// Used only once a decoder is Complete; TakeData moves the bytes out of it.
std::shared_ptr<IMessageData> RequestOf(TFrameDecoder& decoder) {
    auto request = TMessageData::Create();
    request->SetID(decoder.ID());
    request->Data().Storage().SetBytes(decoder.TakeData());
    return request;
}

}  // namespace

std::shared_ptr<IMessageData> TIMCPeer::ReadRequest(uint32_t timeoutMs) {
    // The request limit goes to the decoder, so an oversized length is refused before its bytes
    // are awaited.
    TFrameDecoder decoder(TFrameDecoder::TSide::Request, TIMCListener::kMaxRequestSize);
    try {
        linkframeio::ReadFrame(
            FSocket, decoder, timeoutMs,
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
    } catch (const ELinkError& failure) {
        // Failure comes back as nullptr, with the reason kept in FError.
        FError = failure.what();
        return nullptr;
    }
    return RequestOf(decoder);
}

void TIMCPeer::SendReply(IMessageData& reply, uint32_t timeoutMs) {
    FSocket.SendAll(linkframe::Encode(reply), timeoutMs);
}

void TIMCPeer::SendFailureMarker(uint32_t timeoutMs) {
    FSocket.SendAll(linkframe::EncodeFailureMarker(), timeoutMs);
}

void TIMCPeer::SendBytes(std::span<const uint8_t> bytes, uint32_t timeoutMs) {
    FSocket.SendAll(bytes, timeoutMs);
}

void TIMCPeer::WaitForPeer(uint32_t timeoutMs) {
    try {
        FSocket.WaitReadable(timeoutMs);
    } catch (const ELinkError&) {
        // A time-out or a stop ends the wait just the same.
    }
}

// The eventfd starts at zero and is non-blocking, so Stop's write never blocks.
TIMCListener::TIMCListener() : FWakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (FWakeFd < 0) {
        throw ELinkError(std::strerror(errno), errno);
    }
}

TIMCListener::~TIMCListener() {
    ::close(FWakeFd);
}

void TIMCListener::Listen(const std::string& address) {
    TServerAddress parsed = TServerAddress::Parse(address, true);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    std::string service = std::to_string(parsed.port);
    // With a null host and no AI_PASSIVE, getaddrinfo gives the loopback addresses.
    int status = ::getaddrinfo(parsed.host.empty() ? nullptr : parsed.host.c_str(), service.c_str(),
                               &hints, &addresses);
    if (status != 0) {
        throw ELinkError(std::string(::gai_strerror(status)) + " (" + parsed.host + ")");
    }
    // Starting at EADDRNOTAVAIL covers an empty address list; otherwise the last candidate's errno
    // is reported.
    int error = EADDRNOTAVAIL;
    for (addrinfo* candidate = addresses; candidate != nullptr; candidate = candidate->ai_next) {
        // The first candidate that binds and listens is kept and the rest are not tried.
        TSocket socket(::socket(candidate->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
        int one = 1;
        if (!socket.IsOpen() ||
            ::setsockopt(socket.Fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
            ::bind(socket.Fd(), candidate->ai_addr, candidate->ai_addrlen) != 0 ||
            ::listen(socket.Fd(), 64) != 0) {
            error = errno;
            continue;
        }
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        ::getsockname(socket.Fd(), reinterpret_cast<sockaddr*>(&bound), &length);
        char host[NI_MAXHOST];
        char port[NI_MAXSERV];
        ::getnameinfo(reinterpret_cast<sockaddr*>(&bound), length, host, sizeof host, port,
                      sizeof port, NI_NUMERICHOST | NI_NUMERICSERV);
        FHost = host;
        FPort = static_cast<uint16_t>(std::stoi(port));
        FSocket = std::move(socket);
        ::freeaddrinfo(addresses);
        return;
    }
    ::freeaddrinfo(addresses);
    throw ELinkError(std::string(std::strerror(error)) + " (" + address + ")", error);
}

std::unique_ptr<TIMCPeer> TIMCListener::Accept() {
    return Accept(-1, {});
}

std::unique_ptr<TIMCPeer> TIMCListener::Accept(int idleMs, const std::function<void()>& idle) {
    pollfd fds[2] = {{FSocket.Fd(), POLLIN, 0}, {FWakeFd, POLLIN, 0}};
    for (;;) {
        // Without an idle callback the poll waits with no time-out, so idleMs matters only when
        // idle is given.
        int ready = ::poll(fds, 2, idle ? idleMs : -1);
        if (ready < 0 && errno != EINTR) {
            throw ELinkError(std::strerror(errno), errno);
        }
        // A stop wins over a waiting connection. The eventfd is never read here, so it stays
        // readable and later Accept and NextEvent calls return at once as well.
        if (fds[1].revents != 0) {
            return nullptr;
        }
        if (ready == 0) {
            idle();
            continue;
        }
        // This also covers a poll broken by EINTR, which is retried.
        if (ready <= 0 || fds[0].revents == 0) {
            continue;
        }
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        int fd = ::accept4(FSocket.Fd(), reinterpret_cast<sockaddr*>(&from), &length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // The connection may have gone before it was taken; wait for the next.
            continue;
        }
        TSocket socket(fd);
        if (FAllowed && !FAllowed->Allows(reinterpret_cast<sockaddr*>(&from))) {
            continue;  // closed without a word
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        socket.SetWakeFd(FWakeFd);
        return std::make_unique<TIMCPeer>(std::move(socket),
                                          PeerAddressText(reinterpret_cast<sockaddr*>(&from)));
    }
}

std::optional<TListenerEvent> TIMCListener::NextEvent(int idleMs) {
    using TClock = std::chrono::steady_clock;
    // idleAt is fixed on entry, so events that return nothing, such as an accept or a partial
    // read, do not stretch the idle period.
    const auto idleAt = TClock::now() + std::chrono::milliseconds(idleMs);
    std::vector<pollfd> fds;
    for (;;) {
        const auto now = TClock::now();
        // A connection whose request is not whole by its deadline is closed.
        auto deadline = idleAt;
        // Expired connections are dropped one per call, each returned as a Rejected event, ahead
        // of any ready request.
        for (size_t i = 0; i < FPending.size(); ++i) {
            if (FPending[i].deadline <= now) {
                return Drop(i, "the request was not whole within " +
                                   std::to_string(FRequestTimeout) + " ms");
            }
            deadline = std::min(deadline, FPending[i].deadline);
        }
        if (now >= idleAt) {
            return TListenerEvent{};
        }
        // The wake fd sits at 0 and the listener at 1; each pending connection follows in FPending
        // order, so fds[i + 2] belongs to FPending[i].
        fds.assign({{FWakeFd, POLLIN, 0}, {FSocket.Fd(), POLLIN, 0}});
        if (FPending.size() >= kMaxPending) {
            // poll ignores a negative fd, so new connections stay in the kernel's queue.
            fds[1].fd = -1;  // the backlog holds the rest until one is done
        }
        for (const TPending& pending : FPending) {
            fds.push_back({pending.socket.Fd(), POLLIN, 0});
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // duration_cast truncates; adding 1 rounds up, so 0.4 ms left becomes a 1 ms wait rather
        // than a 0 ms spin.
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()) + 1);
        if (ready < 0 && errno != EINTR) {
            throw ELinkError(std::strerror(errno), errno);
        }
        // A time-out or EINTR loops back to check the deadlines and idleAt again.
        if (ready <= 0) {
            continue;
        }
        if (fds[0].revents != 0) {
            return std::nullopt;
        }
        for (size_t i = FPending.size(); i-- > 0;) {
            if (fds[i + 2].revents != 0) {
                if (auto event = ReadPending(i)) {
                    return event;
                }
            }
        }
        // An accepted connection only joins FPending and yields no event; only a refused one ends
        // the call.
        if (fds[1].revents != 0) {
            if (auto event = AcceptPending()) {
                return event;
            }
        }
    }
}

std::optional<TListenerEvent> TIMCListener::AcceptPending() {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const int fd = ::accept4(FSocket.Fd(), reinterpret_cast<sockaddr*>(&from), &length,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;  // gone before it was taken
    }
    TSocket socket(fd);
    const auto* address = reinterpret_cast<const sockaddr*>(&from);
    if (FAllowed && !FAllowed->Allows(address)) {
        TListenerEvent refused;
        refused.kind = TListenerEvent::TKind::Refused;
        refused.peerAddress = PeerAddressText(address);
        return refused;  // the socket closes here, without a byte
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    socket.SetWakeFd(FWakeFd);
    FPending.push_back(
        {std::move(socket), PeerAddressText(address),
         TFrameDecoder(TFrameDecoder::TSide::Request, kMaxRequestSize),
         std::chrono::steady_clock::now() + std::chrono::milliseconds(FRequestTimeout.load())});
    return std::nullopt;
}

std::optional<TListenerEvent> TIMCListener::ReadPending(size_t index) {
    TPending& pending = FPending[index];
    uint8_t buffer[4096];
    // No more is read than the frame still needs, so anything the peer sends after its request
    // stays in the socket.
    const size_t wanted = std::min(sizeof buffer, pending.decoder.BytesWanted());
    const ssize_t received = ::recv(pending.socket.Fd(), buffer, wanted, MSG_DONTWAIT);
    if (received == 0) {
        return Drop(index, "Connection closed by the peer");
    }
    if (received < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            return std::nullopt;
        }
        return Drop(index, std::strerror(errno));
    }
    pending.decoder.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(received)));
    switch (pending.decoder.State()) {
        case TFrameDecoder::TState::Incomplete:
            return std::nullopt;
        case TFrameDecoder::TState::Complete: {
            TListenerEvent event;
            event.kind = TListenerEvent::TKind::Request;
            event.peerAddress = pending.address;
            event.request = RequestOf(pending.decoder);
            // The socket moves into the TIMCPeer before the entry is erased; the address is
            // copied, so pending.address is still valid on the line above.
            event.peer = std::make_unique<TIMCPeer>(std::move(pending.socket), pending.address);
            FPending.erase(FPending.begin() + static_cast<std::ptrdiff_t>(index));
            return event;
        }
        default:
            // This covers Invalid; a request-side decoder never reaches FailureMarker.
            return Drop(index, pending.decoder.Error());
    }
}

TListenerEvent TIMCListener::Drop(size_t index, std::string why) {
    TListenerEvent rejected;
    rejected.kind = TListenerEvent::TKind::Rejected;
    rejected.peerAddress = FPending[index].address;
    rejected.error = std::move(why);
    FPending.erase(FPending.begin() + static_cast<std::ptrdiff_t>(index));
    return rejected;
}

bool TIMCListener::ServeOne(const TRequestHandler& handler) {
    std::unique_ptr<TIMCPeer> peer = Accept();
    if (!peer) {
        return false;
    }
    // The atomic time-out is read once, so the read and the reply use the same value.
    uint32_t timeout = FRequestTimeout;
    std::shared_ptr<IMessageData> request = peer->ReadRequest(timeout);
    // A request that never arrives gets no reply; true keeps Serve looping.
    if (!request) {
        return true;
    }
    std::shared_ptr<IMessageData> reply;
    try {
        reply = handler(*request);
    } catch (const std::exception&) {
        reply = nullptr;
    }
    try {
        if (reply) {
            peer->SendReply(*reply, timeout);
        } else {
            peer->SendFailureMarker(timeout);
        }
    } catch (const ELinkError&) {
        // The console has gone; the next connection is served all the same.
    }
    return true;
}

void TIMCListener::Serve(const TRequestHandler& handler) {
    // Ends only when Accept returns null after Stop.
    while (ServeOne(handler)) {
    }
}

void TIMCListener::Stop() {
    uint64_t one = 1;
    // Any write leaves the eventfd readable for every poll on it; a failed write is ignored since
    // the counter is then already nonzero.
    [[maybe_unused]] ssize_t written = ::write(FWakeFd, &one, sizeof one);
}
