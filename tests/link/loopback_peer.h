#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "link/tcpsocket.h"
#include "link/timclient.h"
#include "link/timclistener.h"
#include "storage_bytes.h"

// A room player on 127.0.0.1 in a thread of the test. Each connection is handed
// to the behaviour; destroying the peer stops the listener and ends any wait.
class TLoopbackPeer {
public:
    using TBehaviour = std::function<void(TIMCPeer&)>;

    explicit TLoopbackPeer(TBehaviour behaviour);
    ~TLoopbackPeer();

    std::string Address() const { return FListener.Address(); }
    uint16_t Port() const { return FListener.Port(); }
    int Connections() const { return FConnections; }

private:
    TIMCListener FListener;
    TBehaviour FBehaviour;
    std::atomic<int> FConnections = 0;
    std::thread FThread;
};

// Waits at most timeoutMs for each part; throws ELinkError when the bytes never come.
TBytes ReadExactly(TSocket& socket, size_t count, uint32_t timeoutMs = 5000);
// Everything until the peer closes.
TBytes ReadUntilClosed(TSocket& socket, uint32_t timeoutMs = 5000);
// A connection to 127.0.0.1:port from the loopback address source (such as
// 127.0.0.3), so that a listener sees that peer address.
TSocket ConnectFrom(const std::string& source, uint16_t port);
// As the console sends: connect, one request for command, disconnect; the
// reply's "String", or "(invalid)" when the answer was not valid.
std::string SendCommand(TIMCClient& client, const std::string& command);
// A request as the console makes it: ID = command, "Command" = "Synchronous".
std::shared_ptr<IMessageData> CommandRequest(std::u16string command);
// A reply frame holding "String" = text.
TBytes ReplyFrame(std::u16string_view id, std::string_view text);
