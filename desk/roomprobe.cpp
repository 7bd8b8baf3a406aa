/*
 * Probes room players over the console's message link on a background thread. TellRoomPlayer opens
 * one client per call, sends a single command and judges the reply. RoomProbe's thread runs
 * ProbeAll at once and then once per period. ProbeAll walks the rooms the service lists, records
 * each finding and, for a player that answers, asks the service to retry a missed end. The mutex
 * guards only stopping_, which the destructor sets to end the wait and to cut a round short
 * between rooms.
 */
#include "desk/roomprobe.h"

#include <exception>

#include "desk/deskservice.h"
#include "link/timclient.h"
#include "link/tmessagedata.h"

bool TellRoomPlayer(const std::string& address, const std::u16string& command, uint32_t limitMs) {
    TIMCClient client;
    client.SetExecuteTimeout(limitMs);
    client.SetReplyLimit(limitMs);
    bool answers = false;
    try {
        client.SetServerAddress(address);
        client.ConnectClient(limitMs);
        if (client.IsConnected()) {
            TMessageData request;
            request.SetID(command);
            request.Data().WriteUTF8String(u"Command", "Synchronous");
            const auto reply = client.ExecuteConnectedRequest(request);
            // An empty answer is what the console takes for a lost link.
            answers = client.AnswerValid() && !reply->Data().ReadUTF8String(u"String").empty();
        }
    } catch (const std::exception&) {
        answers = false;
    }
    // Reached after a failed connect or a caught exception too, so the client is let go before the
    // result is returned.
    client.DisconnectClient();
    return answers;
}

// thread_ is declared last, so the service, the limits, the mutex and the flag are all built
// before the thread's first round reads them.
RoomProbe::RoomProbe(DeskService& service, std::chrono::milliseconds period, uint32_t limitMs)
    : service_(service), period_(period), limitMs_(limitMs), thread_([this] {
          for (;;) {
              ProbeAll();
              std::unique_lock<std::mutex> lock(mutex_);
              // With the predicate, wait_for returns true only once stopping_ is set, so a
              // spurious wake-up goes back to waiting.
              if (wake_.wait_for(lock, period_, [this] { return stopping_; })) {
                  return;
              }
          }
      }) {}

RoomProbe::~RoomProbe() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void RoomProbe::ProbeAll() {
    QList<QPair<qint64, QString>> addresses;
    try {
        addresses = service_.PlayerAddresses();
    } catch (const std::exception&) {
        return;  // the database is away: the board cannot be shown either
    }
    for (const auto& [room, address] : addresses) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // Checked before each room, so the destructor waits for the room at hand, not for the
            // rest of the round.
            if (stopping_) {
                return;
            }
        }
        const bool answers = ProbeRoomPlayer(address.toStdString(), limitMs_);
        service_.RecordProbe(room, answers);
        if (answers) {
            try {
                service_.RetryMissedEnd(room);
            } catch (const std::exception&) {
                // the database is away: the next round tries again
            }
        }
    }
}
