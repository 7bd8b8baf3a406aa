/*
 * Serves a room player's consoles: Run takes listener events until the listener stops, hands
 * requests through Serve to the responder and limits refusal lines in Refused; ServeUntilSignalled
 * builds the listener and routes SIGINT and SIGTERM to its Stop.
 */
#include "room/roomserver.h"

#include <csignal>

#include "link/linkerror.h"
#include "link/utf16.h"

void TRoomServer::Run(const std::function<void()>& between) {
    using TClock = std::chrono::steady_clock;
    auto nextBetween = TClock::now();
    // The loop ends when NextEvent returns nothing, once the listener stops.
    while (std::optional<TListenerEvent> event = FListener.NextEvent(kIdleMs)) {
        switch (event->kind) {
            case TListenerEvent::TKind::Request:
                Serve(*event);
                break;
            case TListenerEvent::TKind::Rejected:
                FLog << "request rejected: " << event->peerAddress << ": " << event->error
                     << std::endl;
                break;
            case TListenerEvent::TKind::Refused:
                Refused(event->peerAddress);
                break;
            case TListenerEvent::TKind::Idle:
                break;
        }
        // The next run counts from the end of between, so a slow between spaces its runs out
        // instead of piling them up.
        if (between && TClock::now() >= nextBetween) {
            between();
            nextBetween = TClock::now() + std::chrono::milliseconds(kIdleMs);
        }
    }
}

void TRoomServer::Serve(TListenerEvent& event) {
    IMessageData& request = *event.request;
    std::string command = linkutf16::ToUtf8(request.ID());
    TRoomReply reply = FResponder.Respond(command);
    FLog << command << " -> " << reply.said << std::endl;
    // A failed send ends only this reply; the command is logged already.
    try {
        reply.send(*event.peer, request.ID());
    } catch (const ELinkError& failure) {
        FLog << "reply not delivered: " << failure.what() << std::endl;
    }
}

void TRoomServer::Refused(const std::string& address) {
    const auto now = std::chrono::steady_clock::now();
    // A peer that keeps trying is not a line each time; the table forgets
    // everyone rather than grow without end.
    if (FRefusals.size() > 1024) {
        FRefusals.clear();
    }
    auto [refusals, first] = FRefusals.try_emplace(address);
    // E.g. refused at 0 s: a line; at 10 s and 30 s: since becomes 2; at 65 s: a line with "(2
    // more since the last line)", and since resets to 0.
    if (!first && now - refusals->second.loggedAt < std::chrono::seconds(kRefusalLogSeconds)) {
        ++refusals->second.since;
        return;
    }
    FLog << "refused " << address << ": not in [RoomPlayer] AllowFrom; closed without a reply";
    if (refusals->second.since > 0) {
        FLog << " (" << refusals->second.since << " more since the last line)";
    }
    FLog << std::endl;
    refusals->second = {now, 0};
}

namespace {

TIMCListener* gListener = nullptr;

void StopOnSignal(int) {
    // Stop only writes to an eventfd: safe inside a signal handler.
    if (gListener != nullptr) {
        gListener->Stop();
    }
}

}  // namespace

void ServeUntilSignalled(const std::string& address, IRoomResponder& responder, std::ostream& log,
                         const std::function<void()>& between, std::optional<TPeerFilter> allowed) {
    TIMCListener listener;
    listener.Listen(address);
    if (allowed) {
        listener.AllowOnly(std::move(*allowed));
    }
    // Set before the handlers go in and cleared after they are reset, so a signal never reaches a
    // listener that is gone.
    gListener = &listener;
    std::signal(SIGINT, StopOnSignal);
    std::signal(SIGTERM, StopOnSignal);
    log << "listening on " << listener.Address() << std::endl;
    TRoomServer(listener, responder, log).Run(between);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    gListener = nullptr;
}
