/*
 * Starts the lyrabox-player program as a child process that listens on a loopback port the system
 * picks, with its standard output piped back to this process. The constructor reads output lines,
 * skipping any that begin "playlist of", until the "listening on" line gives the port. Any other
 * line kills the child and throws with the error file's text. A drain thread then reads the pipe
 * until end of output so the child never blocks on writing. The destructor stops the program
 * first, so that thread sees end of file and can be joined.
 */
#include "bench/playerprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "bench/benchspawn.h"
#include "link/timclient.h"
#include "link/tmessagedata.h"
#include "link/utf16.h"

namespace {

constexpr uint32_t kReplyTimeoutMs = 10000;

}  // namespace

TBenchPlayer::TBenchPlayer(const std::filesystem::path& media,
                           const std::vector<std::string>& mpvOptions,
                           const std::filesystem::path& errorFile,
                           const std::vector<std::string>& extraArguments) {
    std::vector<std::string> args = {LYRABOX_PLAYER_PATH, "--listen", "127.0.0.1:0", "--media",
                                     media.string()};
    for (const std::string& option : mpvOptions) {
        args.insert(args.end(), {"--mpv", option});
    }
    args.insert(args.end(), extraArguments.begin(), extraArguments.end());
    int pipeFds[2];
    // Both ends are opened close-on-exec, so programs started later do not inherit them.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    try {
        FPid = StartProgram(args, errorFile, pipeFds[1]);
    } catch (...) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw;
    }
    ::close(pipeFds[1]);
    FOutput = ::fdopen(pipeFds[0], "r");
    // A player with a room says where its playlist comes from first.
    std::string line = ReadLine();
    const std::string prefix = "listening on 127.0.0.1:";
    while (line.rfind("playlist of ", 0) == 0) {
        line = ReadLine();
    }
    if (line.rfind(prefix, 0) != 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
        FPid = -1;
        std::fclose(FOutput);
        std::ifstream errors(errorFile);
        throw std::runtime_error("lyrabox-player said: " + line + "\n" +
                                 std::string(std::istreambuf_iterator<char>(errors), {}));
    }
    FPort = std::stoi(line.substr(prefix.size()));
    // Its line per request is read and dropped, so that the pipe never fills.
    FDrain = std::thread([this] {
        while (ReadLine() != "(end of output)") {
        }
    });
}

TBenchPlayer::~TBenchPlayer() {
    // Stopping the program first ends its output, so ReadLine returns "(end of output)" and the
    // drain thread finishes before the join.
    StopProgram(FPid);
    if (FDrain.joinable()) {
        FDrain.join();
    }
    std::fclose(FOutput);
}

std::string TBenchPlayer::ReadLine() {
    char line[512];
    // A line longer than 511 characters comes back in pieces over several calls.
    if (std::fgets(line, sizeof line, FOutput) == nullptr) {
        return "(end of output)";
    }
    std::string text(line);
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

std::string TBenchPlayer::Send(const std::string& command) {
    auto request = TMessageData::Create();
    request->SetID(linkutf16::FromUtf8(command));
    request->Data().WriteUTF8String(u"Command", "Synchronous");
    TIMCClient client;
    client.SetServerAddress("127.0.0.1:" + std::to_string(FPort));
    std::shared_ptr<IMessageData> reply = client.ExecuteRequest(*request, kReplyTimeoutMs);
    if (!client.AnswerValid()) {
        return "(no answer: " + client.ErrorDesc() + ")";
    }
    return reply->Data().ReadUTF8String(u"String");
}

double TBenchPlayer::CpuSeconds() const {
    // Fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks.
    std::ifstream file("/proc/" + std::to_string(FPid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), {});
    // The command name in parentheses may contain spaces, so reading starts two characters past
    // the last ')', at field 3.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int number = 3; number <= 15 && rest >> field; ++number) {
        if (number >= 14) {
            ticks += std::stoll(field);
        }
    }
    // For example, 250 ticks at 100 ticks per second give 2.5 seconds.
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}
