/*
 * Answers one console request the way a script's plan says, from a correct reply frame to broken
 * or stalled ones meant to test the console. The well-formed frame is built once from the plan's
 * text and the request ID, and each case sends part or all of it, something else, or nothing, then
 * may hold the connection.
 */
#include "simulator/replywriter.h"

#include <algorithm>
#include <random>
#include <vector>

#include "link/byteorder.h"
#include "link/frameformat.h"
#include "link/utf16.h"

namespace {

constexpr uint32_t kSendTimeout = TRoomResponder::kSendTimeoutMs;
// How long a silent room player or one that sent a lying length holds the
// connection: until the console gives up, within reason.
constexpr uint32_t kHoldTimeout = 600000;

std::vector<uint8_t> Noise(int64_t count) {
    // A fixed seed makes the same count give the same bytes on every run.
    std::minstd_rand generator(20240517);
    // A negative count sends no bytes.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(count, 0)));
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(generator());
    }
    return bytes;
}

}  // namespace

void WriteReply(TIMCPeer& peer, const TReplyPlan& plan, const std::u16string& requestID) {
    const std::vector<uint8_t> frame = RoomReplyFrame(plan.text, requestID);
    std::vector<uint8_t> head;
    switch (plan.action) {
        case TReplyAction::Reply:
            peer.SendBytes(frame, kSendTimeout);
            break;
        case TReplyAction::Empty:
            peer.SendBytes(linkframe::Encode(requestID, {}), kSendTimeout);
            break;
        case TReplyAction::Failure:
            peer.SendFailureMarker(kSendTimeout);
            break;
        case TReplyAction::Silent:
            peer.WaitForPeer(kHoldTimeout);
            break;
        case TReplyAction::Close:
            // Sends nothing at all and returns.
            break;
        case TReplyAction::CloseAfter: {
            // The plan's number is clamped to 0 through the frame's size: 5 sends the first five
            // bytes, any number past the end sends the whole frame.
            size_t count =
                std::min(frame.size(), static_cast<size_t>(std::max<int64_t>(plan.number, 0)));
            peer.SendBytes(std::span<const uint8_t>(frame).first(count), kSendTimeout);
            break;
        }
        case TReplyAction::Garbage:
            peer.SendBytes(Noise(plan.number), kSendTimeout);
            break;
        case TReplyAction::IDLength:
            // Only a length field claiming plan.number for the ID is sent, then the connection is
            // held with nothing after it.
            linkbytes::AppendBE(head, static_cast<uint64_t>(plan.number), linkframe::kLengthSize);
            peer.SendBytes(head, kSendTimeout);
            peer.WaitForPeer(kHoldTimeout);
            break;
        case TReplyAction::DataLength:
            // The ID's real byte length, two per UTF-16 unit, so "ab" gives 4, then the ID itself,
            // then a data length from the plan with no data following.
            linkbytes::AppendBE(head, 2 * requestID.size(), linkframe::kLengthSize);
            linkutf16::AppendLE(head, requestID);
            linkbytes::AppendBE(head, static_cast<uint64_t>(plan.number), linkframe::kLengthSize);
            peer.SendBytes(head, kSendTimeout);
            peer.WaitForPeer(kHoldTimeout);
            break;
        case TReplyAction::Trickle:
            for (uint8_t byte : frame) {
                peer.SendBytes(std::span<const uint8_t>(&byte, 1), kSendTimeout);
                // Waits the plan's number of milliseconds after each byte, including the last; a
                // 40-byte frame with 100 waits 40 times.
                peer.WaitForPeer(static_cast<uint32_t>(plan.number));
            }
            break;
        case TReplyAction::Delay:
            // The whole frame goes out only after the wait, sent with the normal send timeout.
            peer.WaitForPeer(static_cast<uint32_t>(plan.number));
            peer.SendBytes(frame, kSendTimeout);
            break;
    }
}
