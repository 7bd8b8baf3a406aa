/*
 * Runs lyrabox-player as a child process for the tests and talks to it over its listening port.
 * The constructor builds mpv options that write raw 48 kHz stereo s16 sound to a file, adds a
 * settings file with loudness off unless the test passes its own, starts the child, and reads its
 * announcement to learn the port. Send opens a new client for each command and returns the reply
 * text, or a bracketed failure text; ProgressUntilIdle repeats "33#" until the player answers
 * "0#". Every other call relies on the child and port the constructor set.
 */
#include "player_process.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "link/timclient.h"
#include "link/utf16.h"
#include "loopback_peer.h"

namespace {

// Milliseconds each request in Send may take.
constexpr uint32_t kConnectTimeoutMs = 5000;

}  // namespace

TPlayerProcess::TPlayerProcess(const std::filesystem::path& workDir,
                               const std::filesystem::path& media,
                               std::vector<std::string> extraArguments)
    : FSound(workDir / "sound.pcm"), FErrors(workDir / "player-errors.txt") {
    // The sound is appended to (ao-pcm-append=yes), so a file left by an earlier player in the
    // same folder is removed first, or its sound would be counted too.
    std::filesystem::remove(FSound);
    // Port 0 lets the system choose a free port, which the player then announces.
    std::vector<std::string> args = {LYRABOX_PLAYER_PATH,
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--media",
                                     media.string(),
                                     "--mpv",
                                     "vo=null",
                                     "--mpv",
                                     "ao=pcm",
                                     "--mpv",
                                     "ao-pcm-file=" + FSound.string(),
                                     "--mpv",
                                     "ao-pcm-waveheader=no",
                                     "--mpv",
                                     "ao-pcm-append=yes",
                                     "--mpv",
                                     "audio-format=s16",
                                     "--mpv",
                                     "audio-samplerate=48000",
                                     "--mpv",
                                     "audio-channels=stereo"};
    if (std::find(extraArguments.begin(), extraArguments.end(), "--settings") ==
        extraArguments.end()) {
        // Songs at their own level, as the tests that measure it made them:
        // the even loudness is a test of its own, with its own settings.
        const std::filesystem::path plain = workDir / "own-level.ini";
        std::ofstream(plain) << "[RoomPlayer]\nLoudness=off\n";
        args.insert(args.end(), {"--settings", plain.string()});
    }
    args.insert(args.end(), extraArguments.begin(), extraArguments.end());
    FChild.emplace(std::move(args), FErrors);
    // A room's playlist is announced first.
    std::string announcement = ReadLine();
    // At most one "playlist of" line is passed over before the port line.
    if (announcement.rfind("playlist of ", 0) == 0) {
        announcement = ReadLine();
    }
    const std::string prefix = "listening on 127.0.0.1:";
    // Any other line means the player did not start; its error file goes into the exception.
    if (announcement.rfind(prefix, 0) != 0) {
        throw std::runtime_error("lyrabox-player said: " + announcement + "\n" + Errors());
    }
    FPort = std::stoi(announcement.substr(prefix.size()));
}

std::string TPlayerProcess::ReadLine() {
    return FChild->ReadLine();
}

std::string TPlayerProcess::Send(const std::string& command) {
    TIMCClient client;
    client.SetServerAddress("127.0.0.1:" + std::to_string(FPort));
    std::shared_ptr<IMessageData> reply =
        client.ExecuteRequest(*CommandRequest(linkutf16::FromUtf8(command)), kConnectTimeoutMs);
    if (!client.AnswerValid()) {
        return client.LastError() == 0 ? "(failure marker)"
                                       : "(no answer: " + client.ErrorDesc() + ")";
    }
    return reply->Data().ReadUTF8String(u"String");
}

std::vector<std::string> TPlayerProcess::ProgressUntilIdle() {
    std::vector<std::string> replies;
    // After a minute the loop stops, and the last reply kept need not be "0#".
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < giveUp) {
        std::string reply = Send("33#");
        // Equal replies in a row are kept once, so the list holds each change; a reply seen before
        // comes back in only after a different one.
        if (replies.empty() || replies.back() != reply) {
            replies.push_back(reply);
        }
        if (reply == "0#") {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return replies;
}

int TPlayerProcess::Terminate() {
    return FChild->Terminate();
}

int TPlayerProcess::Wait() {
    return FChild->Wait(10000);
}

std::string TPlayerProcess::Errors() const {
    std::ifstream file(FErrors);
    std::stringstream text;
    // The whole error file is read on each call; an absent file gives an empty string.
    text << file.rdbuf();
    return text.str();
}
