// The room player's listener against peers that are not a console at work: one
// that trickles its request holds no other console and not the room's own
// work, and one the settings do not allow is closed without a reply.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "link/frameformat.h"
#include "link/linkerror.h"
#include "link/timclient.h"
#include "loopback_peer.h"
#include "room/roomserver.h"
#include "room/songqueue.h"
#include "simulator/clockplayback.h"

namespace {

// How long the console waits for a whole answer (its reply limit).
constexpr uint32_t kConsoleReplyLimitMs = 5000;

class RoomPlayerPeers : public ::testing::Test {
protected:
    void Serve(std::optional<TPeerFilter> allowed = std::nullopt) {
        listener.Listen("127.0.0.1:0");
        if (allowed) {
            listener.AllowOnly(std::move(*allowed));
        }
        // The room's own work between requests, as the player does it; what it
        // finds playing is seen by the test through an atomic.
        thread = std::thread([this] {
            TRoomServer(listener, player, log).Run([this] {
                room.CatchUp();
                playing = room.Playback().Playing() ? room.Playback().Song().id : 0;
            });
        });
        client.SetServerAddress(listener.Address());
        client.SetReplyLimit(kConsoleReplyLimitMs);
    }

    void TearDown() override {
        listener.Stop();
        if (thread.joinable()) {
            thread.join();
        }
    }

    std::string Kirim(const std::string& command) { return SendCommand(client, command); }

    // Everything the peer is sent back until the room player closes.
    static TBytes Exchange(TSocket socket, const std::string& command) {
        socket.SendAll(
            linkframe::Encode(*CommandRequest(std::u16string(command.begin(), command.end()))),
            5000);
        return ReadUntilClosed(socket);
    }

    std::string Log() {
        listener.Stop();
        thread.join();
        return log.str();
    }

    TSongQueue songs;
    TSteadyRoomClock clock;
    TClockPlayback clockPlayback{clock};
    TRoomState room{songs, clockPlayback};
    TRoomResponder player{room};
    TIMCListener listener;
    std::ostringstream log;
    std::thread thread;
    std::atomic<int> playing = 0;
    TIMCClient client;
};

TEST_F(RoomPlayerPeers, ATricklingPeerDelaysNeitherAnotherConsoleNorTheNextSong) {
    listener.SetRequestTimeout(1500);
    songs.Add({812, 1});
    songs.Add({813, 100});
    Serve();
    ASSERT_EQ(Kirim("2#a"), "5#1#812");

    // A peer that sends a request a byte every 100 ms: the whole of it would
    // take longer than the console waits.
    const TBytes request = linkframe::Encode(*CommandRequest(u"27#100"));
    TSocket trickler = TSocket::Connect("127.0.0.1", listener.Port(), 5000);
    std::atomic<bool> stop = false;
    std::thread trickle([&] {
        for (uint8_t byte : request) {
            if (stop) {
                return;
            }
            try {
                trickler.SendAll(std::span<const uint8_t>(&byte, 1), 1000);
            } catch (const ELinkError&) {
                return;  // closed by the room player
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    // The first song ends after a second; the next starts with no command,
    // while the trickler is still being read.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (playing != 813 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(playing, 813);
    EXPECT_EQ(Kirim("33#"), "5#100#813") << "answered within the console's reply limit";

    // The trickler is closed, without a reply, once its time is up.
    EXPECT_EQ(ReadUntilClosed(trickler, 5000), TBytes{});
    stop = true;
    trickle.join();
    EXPECT_EQ(Kirim("38#"), "1#60;5;0") << "its volume never reached the room";
    EXPECT_NE(Log().find("request rejected: 127.0.0.1: the request was not whole within 1500 ms"),
              std::string::npos)
        << log.str();
}

TEST_F(RoomPlayerPeers, ARequestLargerThanARealOneIsClosedAtItsLength) {
    Serve();
    TSocket big = TSocket::Connect("127.0.0.1", listener.Port(), 5000);
    // An ID length of 5000 bytes: no request of the console comes near it.
    big.SendAll(BE(5000, 8), 5000);
    EXPECT_EQ(ReadUntilClosed(big, 5000), TBytes{});
    EXPECT_EQ(Kirim("27#40"), "9#40");
}

TEST_F(RoomPlayerPeers, OnlyAllowedPeersAreAnsweredAndARefusalIsOneLine) {
    std::vector<std::string> unreadable;
    Serve(TPeerFilter::Parse("127.0.0.2, 10.0.0.0/8", unreadable));
    ASSERT_TRUE(unreadable.empty());

    EXPECT_EQ(Hex(Exchange(ConnectFrom("127.0.0.2", listener.Port()), "27#75")),
              Hex(ReplyFrame(u"27#75", "9#75")));
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_EQ(Exchange(ConnectFrom("127.0.0.3", listener.Port()), "27#100"), TBytes{})
            << "closed without a reply";
    }
    EXPECT_EQ(Exchange(ConnectFrom("127.0.0.1", listener.Port()), "2#a"), TBytes{})
        << "loopback too, when it is not named";
    EXPECT_EQ(Hex(Exchange(ConnectFrom("127.0.0.2", listener.Port()), "38#")),
              Hex(ReplyFrame(u"38#", "1#75;5;0")))
        << "the foreign peers changed nothing";

    EXPECT_EQ(Log(),
              "27#75 -> 9#75\n"
              "refused 127.0.0.3: not in [RoomPlayer] AllowFrom; closed without a reply\n"
              "refused 127.0.0.1: not in [RoomPlayer] AllowFrom; closed without a reply\n"
              "38# -> 1#75;5;0\n");
}

}  // namespace
