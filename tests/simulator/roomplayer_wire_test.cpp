// The simulator served on 127.0.0.1 in a thread of the test and reached by the
// console's own message client: each scripted misbehaviour lands on the
// console as the matching failure of the exchange.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "link/frameformat.h"
#include "link/timclient.h"
#include "loopback_peer.h"
#include "manualclock.h"
#include "room/roomserver.h"
#include "room/songqueue.h"
#include "simulator/clockplayback.h"
#include "simulator/scriptedroomplayer.h"

namespace {

// Serves the fixture's room on a loopback port in a thread of its own and reaches it through the
// console's client.
class SimulatorOnLoopback : public ::testing::Test {
protected:
    // Listening on port 0 lets the system pick a free port, and the client is then pointed at the
    // address the listener reports. Each test calls this once before Kirim, because player and the
    // server thread exist only after it.
    void Serve(const std::string& scriptText) {
        player = std::make_unique<TScriptedRoomPlayer>(room, TSimScript::Parse(scriptText).rules);
        listener.Listen("127.0.0.1:0");
        thread = std::thread([this] { TRoomServer(listener, *player, log).Run(); });
        client.SetServerAddress(listener.Address());
    }

    // Disconnecting and stopping the listener first lets the server's Run return, so join does not
    // block. joinable is false when a test has already joined, as the first test does.
    void TearDown() override {
        client.DisconnectClient();
        listener.Stop();
        if (thread.joinable()) {
            thread.join();
        }
    }

    std::string Kirim(const std::string& command) { return SendCommand(client, command); }

    TSongQueue songs;
    TManualClock clock;
    TClockPlayback clockPlayback{clock};
    TRoomState room{songs, clockPlayback};
    // Created in Serve, once the script is known. The server thread uses it through *player, so it
    // must outlive the join.
    std::unique_ptr<TScriptedRoomPlayer> player;
    TIMCListener listener;
    // Written by the server thread and read only after that thread is joined.
    std::ostringstream log;
    std::thread thread;
    TIMCClient client;
};

// Besides the answers, the server log must hold one "command -> reply" line per request, with
// "failure marker" for the code the room rejects.
TEST_F(SimulatorOnLoopback, AnswersTheRoomsStateAndLogsOneLinePerRequest) {
    Serve("");
    EXPECT_EQ(Kirim("GO#"), "1#60;5;0");
    EXPECT_EQ(Kirim("27#75"), "9#75");
    EXPECT_EQ(Kirim("1#812"), "5#" + std::to_string(songs.Describe(812).lengthSeconds) + "#812");
    EXPECT_EQ(Kirim("no-such-code#"), "(invalid)");
    EXPECT_EQ(client.ErrorDesc(), "Unhandled error while executing request on the server");
    // Stopping and joining before reading log ensures the server thread has finished writing to
    // it.
    listener.Stop();
    thread.join();
    EXPECT_EQ(log.str(), "GO# -> 1#60;5;0\n27#75 -> 9#75\n1#812 -> 5#" +
                             std::to_string(songs.Describe(812).lengthSeconds) +
                             "#812\nno-such-code# -> failure marker\n");
}

struct TMisbehaviour {
    const char* name;
    const char* rule;
    uint32_t executeTimeout;
    const char* reply;        // the "String" read, or "(invalid)"
    const char* description;  // start of ErrorDesc when invalid
};

void PrintTo(const TMisbehaviour& row, std::ostream* out) {
    *out << "\"" << row.name << "\"";
}

class SimulatorMisbehaves : public SimulatorOnLoopback,
                            public ::testing::WithParamInterface<TMisbehaviour> {};

// The scripted rule covers only "21#". Afterwards the timeout goes back to 5000 ms, and "38#" must
// get the room's own answer, so each misbehaviour leaves the next exchange working.
TEST_P(SimulatorMisbehaves, AndTheConsolesClientSeesIt) {
    const TMisbehaviour& row = GetParam();
    Serve(std::string("on 21# ") + row.rule + "\n");
    client.SetExecuteTimeout(row.executeTimeout);
    EXPECT_EQ(Kirim("21#"), row.reply);
    if (std::string(row.reply) == "(invalid)") {
        // Only the start of ErrorDesc is compared, via rfind at position 0, so any detail the
        // client appends is allowed.
        EXPECT_EQ(client.ErrorDesc().rfind(row.description, 0), 0u) << client.ErrorDesc();
    }
    client.SetExecuteTimeout(5000);
    EXPECT_EQ(Kirim("38#"), "1#60;5;0") << "the next command is served normally";
}

// Short timeouts make "silent" fail quickly, while "trickle" and "delay" must still deliver the
// room's own "6#" within 1000 ms. The two bad frame lengths must be rejected as "Invalid frame".
INSTANTIATE_TEST_SUITE_P(
    Script, SimulatorMisbehaves,
    ::testing::Values(
        TMisbehaviour{"FixedReply", "reply 5#240#812", 5000, "5#240#812", ""},
        TMisbehaviour{"EmptyString", "empty", 5000, "", ""},
        TMisbehaviour{"Failure", "failure", 5000, "(invalid)",
                      "Unhandled error while executing request on the server"},
        TMisbehaviour{"Silent", "silent", 200, "(invalid)", "Read timed out"},
        TMisbehaviour{"Close", "close", 5000, "(invalid)", "Connection closed"},
        TMisbehaviour{"CloseAfterTheID", "close-after 14", 5000, "(invalid)", "Connection closed"},
        TMisbehaviour{"AbsurdIDLength", "id-length 4611686018427387904", 30000, "(invalid)",
                      "Invalid frame"},
        TMisbehaviour{"NegativeDataLength", "data-length -5", 30000, "(invalid)", "Invalid frame"},
        TMisbehaviour{"Trickle", "trickle 2 6#", 1000, "6#", ""},
        TMisbehaviour{"Delay", "delay 50", 1000, "6#", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Random bytes must never decode into an answer. The only acceptable result is "(invalid)".
TEST_F(SimulatorOnLoopback, GarbageNeverMakesAValidAnswer) {
    Serve("on 21# garbage 64\n");
    client.SetExecuteTimeout(2000);
    EXPECT_EQ(Kirim("21#"), "(invalid)");
}

}  // namespace
