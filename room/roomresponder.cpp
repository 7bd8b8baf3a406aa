/*
 * Answers one console command: the room executes it, and the reply carries the log's words for the
 * result and a send that frames that same text for the request's connection.
 */
#include "room/roomresponder.h"

#include "link/frameformat.h"

std::vector<uint8_t> RoomReplyFrame(const std::optional<std::string>& text,
                                    const std::u16string& requestID) {
    if (!text) {
        return linkframe::EncodeFailureMarker();
    }
    TMessageData reply;
    reply.SetID(requestID);
    reply.Data().WriteUTF8String(u"String", *text);
    return linkframe::Encode(reply);
}

std::string DescribeReplyText(const std::optional<std::string>& text) {
    if (!text) {
        return "failure marker";
    }
    return text->empty() ? "(no String)" : *text;
}

TRoomReply TRoomResponder::Respond(const std::string& command) {
    std::optional<std::string> text = FRoom.Execute(command);
    TRoomReply reply{DescribeReplyText(text), {}};
    // send owns the text, so the frame is built only when the server sends it.
    reply.send = [text = std::move(text)](TIMCPeer& peer, const std::u16string& requestID) {
        peer.SendBytes(RoomReplyFrame(text, requestID), kSendTimeoutMs);
    };
    return reply;
}
