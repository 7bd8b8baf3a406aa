#include "loopback_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "link/linkerror.h"

TLoopbackPeer::TLoopbackPeer(TBehaviour behaviour) : FBehaviour(std::move(behaviour)) {
    // Port 0 lets the system pick a free port.
    FListener.Listen("127.0.0.1:0");
    FThread = std::thread([this] {
        // Connections are served one after another on this thread, so a behaviour that blocks
        // delays the next accept.
        while (auto peer = FListener.Accept()) {
            ++FConnections;
            try {
                FBehaviour(*peer);
            } catch (const ELinkError&) {
                // The client went away or the test is over.
            }
        }
    });
}

TLoopbackPeer::~TLoopbackPeer() {
    FListener.Stop();
    FThread.join();
}

TBytes ReadExactly(TSocket& socket, size_t count, uint32_t timeoutMs) {
    TBytes bytes(count);
    size_t filled = 0;
    while (filled < count) {
        // ReceiveSome may return fewer bytes than asked for, so filled advances until count. Each
        // call waits up to timeoutMs, so the total wait can be longer than that.
        filled += socket.ReceiveSome(bytes.data() + filled, count - filled, timeoutMs);
    }
    return bytes;
}

TBytes ReadUntilClosed(TSocket& socket, uint32_t timeoutMs) {
    TBytes bytes;
    uint8_t buffer[4096];
    try {
        for (;;) {
            size_t n = socket.ReceiveSome(buffer, sizeof buffer, timeoutMs);
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
    } catch (const ELinkError& failure) {
        // Codes 0 and ECONNRESET are taken as the peer closing, and the bytes gathered so far are
        // returned. Any other failure propagates.
        if (failure.Code() != 0 && failure.Code() != ECONNRESET) {
            throw;
        }
    }
    return bytes;
}

TSocket ConnectFrom(const std::string& source, uint16_t port) {
    TSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(socket.Fd(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(socket.Fd(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        throw ELinkError(std::strerror(errno), errno);
    }
    // The socket's waits are bounded by polls on a non-blocking descriptor.
    ::fcntl(socket.Fd(), F_SETFL, ::fcntl(socket.Fd(), F_GETFL) | O_NONBLOCK);
    return socket;
}

std::string SendCommand(TIMCClient& client, const std::string& command) {
    client.ConnectClient(5000);
    auto reply = client.ExecuteConnectedRequest(
        *CommandRequest(std::u16string(command.begin(), command.end())));
    client.DisconnectClient();
    return client.AnswerValid() ? reply->Data().ReadUTF8String(u"String") : "(invalid)";
}

std::shared_ptr<IMessageData> CommandRequest(std::u16string command) {
    auto request = TMessageData::Create();
    request->SetID(std::move(command));
    request->Data().WriteUTF8String(u"Command", "Synchronous");
    return request;
}

TBytes ReplyFrame(std::u16string_view id, std::string_view text) {
    return Frame(id, Entry(u"String", Ascii(text)));
}
