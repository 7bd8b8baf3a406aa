#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/timclistener.h"
#include "room/roomstate.h"

// A room player's answer to one request: what the serving log says of it,
// written before it goes, and how it goes out on the request's connection
// (send throws ELinkError when the console has gone).
struct TRoomReply {
    std::string said;
    std::function<void(TIMCPeer& peer, const std::u16string& requestID)> send;
};

// How a room player answers the requests of its consoles.
class IRoomResponder {
public:
    virtual ~IRoomResponder() = default;
    virtual TRoomReply Respond(const std::string& command) = 0;
};

// The reply frame to a request: a "String" value with text, or the failure
// marker when there is no text (the room cannot carry the command out).
std::vector<uint8_t> RoomReplyFrame(const std::optional<std::string>& text,
                                    const std::u16string& requestID);
// The serving log's words for a reply's text.
std::string DescribeReplyText(const std::optional<std::string>& text);

// The room's own answer to every command, as a venue's room player gives it.
class TRoomResponder final : public IRoomResponder {
public:
    explicit TRoomResponder(TRoomState& room) : FRoom(room) {}

    TRoomReply Respond(const std::string& command) override;

    // How long a reply may take to leave before the console counts as gone.
    static constexpr uint32_t kSendTimeoutMs = 10000;

private:
    TRoomState& FRoom;
};
