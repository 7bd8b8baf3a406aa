#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "player/mediafolder.h"
#include "player/microphonemixer.h"
#include "player/soundlevels.h"
#include "room/roomplayback.h"

struct mpv_handle;
struct mpv_event;
struct mpv_event_log_message;

struct TMpvOptions {
    // mpv options set before the player starts, after our own defaults, so
    // that a venue (or a test) can override any of them: audio device, video
    // output, hardware decoding...
    std::vector<std::pair<std::string, std::string>> options;
    // mpv options the venue's settings file stands for, set before options:
    // one that mpv refuses is a line on the log, and the player starts without it.
    std::vector<std::pair<std::string, std::string>> settingsOptions;
    TVocalChannel vocalChannel = TVocalChannel::Right;
    // The fixed gain a song plays at, by the file its sound comes from (the
    // venue's even loudness); not set: every song at its own level.
    std::function<double(const std::filesystem::path& sound)> songGainDb;
};

// The room's songs played by libmpv in one window. The link's thread only
// queues commands to mpv and reads what the event thread has learnt; mpv's
// events (a file loaded, a file ended, the position) are read on a thread of
// this class's own.
class TMpvPlayback final : public IRoomPlayback {
public:
    // Throws std::runtime_error when mpv cannot start (an option it refuses).
    // microphone, when given, takes the room's microphone level.
    TMpvPlayback(const TMediaFolder& media, const TMpvOptions& options, std::ostream& log,
                 IMicrophoneLevel* microphone = nullptr);
    ~TMpvPlayback() override;
    TMpvPlayback(const TMpvPlayback&) = delete;
    TMpvPlayback& operator=(const TMpvPlayback&) = delete;

    bool Playing() const override { return FSong.has_value(); }
    const TSong& Song() const override { return *FSong; }
    bool Paused() const override { return FPaused; }
    int ElapsedSeconds() const override;

    bool Start(TSong song) override;
    void Stop() override;
    void TogglePause() override;
    void Seek(int seconds) override;
    std::string MediaFault() const override { return FMedia.Fault(); }
    bool HasMedia(const TSong& song) const override { return FMedia.FindSong(song.id).has_value(); }
    bool CatchUp(const std::function<bool()>& startNext) override;
    // The next song waits in mpv's playlist, opened ahead, and plays the
    // moment the song playing ends: the sound device stays open between them.
    bool FollowsOn() const override { return true; }
    void Follow(const std::optional<TSong>& next) override;

    void SetVolume(int level) override;
    void SetKey(int semitones) override;
    void SetVocalGuide(bool on) override;
    void SetSoundMode(int mode) override;
    void SetMicrophone(int level) override;

    // Draws ASS events (one a line) over the picture, song or idle window alike.
    void DrawOverlay(const std::string& assEvents);

    // Whether mpv has shut down under the player: then nothing plays any more
    // and the program should end with a failure. onGone, when set, is called
    // on mpv's event thread the moment it happens.
    bool Gone() const { return FGone; }
    void OnGone(std::function<void()> onGone) { FOnGone = std::move(onGone); }

    // mpv's warnings and errors reach the log, at most this many lines a window.
    static constexpr int kMpvLogLines = 20;
    static constexpr std::chrono::seconds kMpvLogWindow{60};

private:
    // What the event thread has learnt about one entry of mpv's playlist.
    struct TEntry {
        bool loaded = false;
        bool ended = false;
        int error = 0;  // mpv's error code when the file could not be played
        double duration = 0;
    };
    void ReadEvents();
    void OnEvent(const mpv_event& event);
    void LogMessage(const mpv_event_log_message& message);
    void ChooseAudio(uint64_t hookId);
    TAudioLayout ReadAudioLayout();
    // The filter chain for the song playing, with the room's sound as it is now.
    std::string Filters(const TAudioLayout& layout) const;
    // Sets the chain's text to the sound as it is now.
    void SetFilters();
    // A command to a running filter of the song's chain.
    void FilterCommand(const TFilterCommand& command);
    // Tells the running filters the room's sound once more.
    void ResendSound();
    // The entry the current song's load became, once mpv has said.
    std::optional<TEntry> CurrentEntry();
    // Takes song as started when mpv has gone on to it from the song that
    // ended; false when it has not (it then starts as any other song).
    bool TakeFollowed(const TSong& song);
    // Waits for the current song's entry to be opened; false when it cannot
    // be played (FSong is then empty).
    bool WaitForLoad(const TSong& song);
    // Forgets the song to follow; mpv's playlist no longer holds it.
    void ForgetFollow();

    void SetFlag(const char* name, bool value);
    void Command(std::vector<std::string> words, uint64_t replyTo = 0);

    const TMediaFolder& FMedia;
    std::ostream& FLog;
    const TVocalChannel FVocalChannel;
    const std::function<double(const std::filesystem::path&)> FSongGainDb;
    IMicrophoneLevel* const FMicrophone;
    mpv_handle* FMpv = nullptr;
    std::thread FEvents;
    std::atomic<bool> FStopping = false;
    std::atomic<bool> FGone = false;
    std::function<void()> FOnGone;
    // The event thread's own: mpv's lines in the current window.
    std::chrono::steady_clock::time_point FLogWindowStart;
    int FLogLines = 0;
    int FLogSuppressed = 0;

    // The link thread's view.
    std::optional<TSong> FSong;
    std::string FSongPath;
    bool FPaused = false;
    // The song appended to mpv's playlist to follow the one playing.
    std::optional<TSong> FFollow;
    std::string FFollowPath;

    // Shared with the event thread.
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    uint64_t FCommands = 0;             // the last load command's number
    uint64_t FLoad = 0;                 // the current song's load command
    std::optional<int64_t> FLoadEntry;  // the playlist entry it became
    int FLoadError = 0;                 // the load command itself failed
    int64_t FStartedEntry = -1;         // the entry mpv started last
    std::map<int64_t, TEntry> FEntries;
    std::atomic<double> FPosition = 0;
    std::atomic<int> FKey = 0;
    std::atomic<bool> FVocalGuide = true;
    std::atomic<int> FSoundMode = 1;
    TAudioLayout FLayout;
    // The fixed gain of the song loaded (FMutex).
    double FGainDb = 0;
    // The song to follow's load command, the playlist entry it became and
    // its gain.
    uint64_t FFollowLoad = 0;
    std::optional<int64_t> FFollowEntry;
    double FFollowGainDb = 0;
    // The guide's share in the text of the chain playing (GuideShare).
    double FGuideText = 0;
};
