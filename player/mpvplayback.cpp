#include "player/mpvplayback.h"
#include "room/logline.h"

#include <mpv/client.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// How long a song start waits for mpv to open the file and tell its length.
// A local file opens in milliseconds; one that takes longer starts with its
// length owed to the console, which learns it with the next progress answer.
constexpr auto kLoadWait = std::chrono::seconds(3);
// How long a song that ended waits for mpv to go on to the song it follows
// with: mpv starts it in the same turn as it ends the last one, so a song
// that has not started within this is not coming (mpv went idle first).
constexpr auto kFollowWait = std::chrono::seconds(1);

// What the player is without options: one borderless full-screen window that
// stays open between songs, no key bindings or on-screen controls of mpv's own.
const std::pair<const char*, const char*> kDefaults[] = {
    {"idle", "yes"},
    {"keep-open", "no"},
    {"force-window", "yes"},
    {"fullscreen", "yes"},
    {"border", "no"},
    {"osc", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"audio-display", "no"},
    {"terminal", "no"},
    // From one song of the playlist to the next the sound device stays open,
    // whatever the next file's rate (it is resampled to the device's): an
    // HDMI sink reopened cuts the start of a song. The next file is opened
    // while the last one ends.
    {"gapless-audio", "yes"},
    {"prefetch-playlist", "yes"},
    // A key change, the vocal guide and a sound mode act on the sound mpv has
    // not yet handed to the sound server: with mpv's own 200 ms and the
    // server's 100 ms a singer heard a new key after 0.3 s, with 50 ms each
    // after 0.11 s. Less than that starves the sound device on a busy PC.
    {"audio-buffer", "0.05"},
    {"pulse-buffer", "50"},
};

// mpv's command to load a song's file: "replace" to play it now, "append" to
// play it after the song playing.
std::vector<std::string> LoadCommand(const TSongFile& found, const char* how) {
    std::vector<std::string> loadfile = {"loadfile", found.file.string(), how};
    if (found.audio) {
        // CD+G graphics sound with their MP3: mpv's external audio file, the
        // path quoted by its length so that no character of it is read as syntax.
        const std::string audio = found.audio->string();
        loadfile.push_back("audio-file=%" + std::to_string(audio.size()) + "%" + audio);
    }
    return loadfile;
}

std::string ErrorText(int error) {
    return mpv_error_string(error);
}

const mpv_node* MapValue(const mpv_node& map, const char* key) {
    if (map.format != MPV_FORMAT_NODE_MAP) {
        return nullptr;
    }
    for (int i = 0; i < map.u.list->num; ++i) {
        if (std::strcmp(map.u.list->keys[i], key) == 0) {
            return &map.u.list->values[i];
        }
    }
    return nullptr;
}

}  // namespace

TMpvPlayback::TMpvPlayback(const TMediaFolder& media, const TMpvOptions& options, std::ostream& log,
                           IMicrophoneLevel* microphone)
    : FMedia(media),
      FLog(log),
      FVocalChannel(options.vocalChannel),
      FSongGainDb(options.songGainDb),
      FMicrophone(microphone) {
    FMpv = mpv_create();
    if (FMpv == nullptr) {
        throw std::runtime_error("mpv cannot be created");
    }
    auto fail = [this](const std::string& what, int error) {
        mpv_terminate_destroy(FMpv);
        FMpv = nullptr;
        throw std::runtime_error(what + ": " + ErrorText(error));
    };
    for (auto [name, value] : kDefaults) {
        mpv_set_option_string(FMpv, name, value);
    }
    mpv_set_option_string(FMpv, "af", Filters({}).c_str());
    for (const auto& [name, value] : options.settingsOptions) {
        if (int error = mpv_set_option_string(FMpv, name.c_str(), value.c_str()); error < 0) {
            LogLine(FLog, "lyrabox-player: mpv refuses ", name, "=", value, " of the settings (",
                    ErrorText(error), "); its default is used");
        }
    }
    for (const auto& [name, value] : options.options) {
        if (int error = mpv_set_option_string(FMpv, name.c_str(), value.c_str()); error < 0) {
            fail("mpv refuses " + name + "=" + value, error);
        }
    }
    // Tracks are chosen while mpv waits in this hook, before any sound is made.
    mpv_hook_add(FMpv, 0, "on_preloaded", 0);
    mpv_observe_property(FMpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
    if (int error = mpv_initialize(FMpv); error < 0) {
        fail("mpv cannot start", error);
    }
    // mpv's own warnings and errors (a lost audio device, a decoder error).
    mpv_request_log_messages(FMpv, "warn");
    FEvents = std::thread([this] { ReadEvents(); });
}

TMpvPlayback::~TMpvPlayback() {
    FStopping = true;
    mpv_wakeup(FMpv);
    FEvents.join();
    // Ends playback and closes the audio output, which finishes a written file.
    mpv_terminate_destroy(FMpv);
}

void TMpvPlayback::ReadEvents() {
    while (!FStopping) {
        const mpv_event* event = mpv_wait_event(FMpv, -1);
        if (event->event_id == MPV_EVENT_SHUTDOWN) {
            if (!FStopping) {
                // mpv ended under the player (a quit it was sent, a window
                // closed): the room would go on reporting a song that no longer
                // plays, so the program ends with a failure and its service
                // starts it again.
                LogLine(FLog, "lyrabox-player: mpv has shut down; the player ends");
                FGone = true;
                if (FOnGone) {
                    FOnGone();
                }
            }
            return;
        }
        OnEvent(*event);
    }
}

void TMpvPlayback::LogMessage(const mpv_event_log_message& message) {
    // A broken file or a lost audio device can make mpv repeat itself many
    // times a second: the journal gets the first lines of each minute.
    const auto now = std::chrono::steady_clock::now();
    if (now - FLogWindowStart >= kMpvLogWindow) {
        if (FLogSuppressed > 0) {
            LogLine(FLog, "lyrabox-player: mpv: ", FLogSuppressed, " more lines left out");
        }
        FLogWindowStart = now;
        FLogLines = 0;
        FLogSuppressed = 0;
    }
    if (++FLogLines > kMpvLogLines) {
        ++FLogSuppressed;
        return;
    }
    std::string text = message.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    LogLine(FLog, "lyrabox-player: mpv ", message.level, ": [", message.prefix, "] ", text);
}

void TMpvPlayback::OnEvent(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_COMMAND_REPLY: {
            std::lock_guard lock(FMutex);
            if (event.reply_userdata != 0 && event.reply_userdata == FFollowLoad) {
                // The song to follow is in mpv's playlist; one that could not
                // be appended is not followed, and starts as any other.
                const auto* reply = static_cast<const mpv_event_command*>(event.data);
                const mpv_node* entry =
                    event.error < 0 ? nullptr : MapValue(reply->result, "playlist_entry_id");
                if (entry != nullptr && entry->format == MPV_FORMAT_INT64) {
                    FFollowEntry = entry->u.int64;
                }
                FChanged.notify_all();
                return;
            }
            if (event.reply_userdata == 0 || event.reply_userdata != FLoad) {
                return;  // commands whose outcome nobody waits for
            }
            if (event.error < 0) {
                FLoadError = event.error;
            } else {
                const auto* reply = static_cast<const mpv_event_command*>(event.data);
                const mpv_node* entry = MapValue(reply->result, "playlist_entry_id");
                if (entry != nullptr && entry->format == MPV_FORMAT_INT64) {
                    FLoadEntry = entry->u.int64;
                }
            }
            FChanged.notify_all();
            return;
        }
        case MPV_EVENT_START_FILE: {
            const auto* started = static_cast<const mpv_event_start_file*>(event.data);
            std::lock_guard lock(FMutex);
            FStartedEntry = started->playlist_entry_id;
            if (FFollowEntry && *FFollowEntry == FStartedEntry) {
                // mpv went on to the song that follows: its sound is set up
                // (in the hook, next) at its own gain and in its own key.
                FGainDb = FFollowGainDb;
                FKey = 0;
                FPosition = 0;
            }
            FChanged.notify_all();
            return;
        }
        case MPV_EVENT_HOOK: {
            const auto* hook = static_cast<const mpv_event_hook*>(event.data);
            ChooseAudio(hook->id);
            return;
        }
        case MPV_EVENT_FILE_LOADED: {
            double duration = 0;
            mpv_get_property(FMpv, "duration", MPV_FORMAT_DOUBLE, &duration);
            std::lock_guard lock(FMutex);
            TEntry& entry = FEntries[FStartedEntry];
            entry.loaded = true;
            entry.duration = duration;
            FChanged.notify_all();
            return;
        }
        case MPV_EVENT_PLAYBACK_RESTART:
            ResendSound();
            return;
        case MPV_EVENT_LOG_MESSAGE:
            LogMessage(*static_cast<const mpv_event_log_message*>(event.data));
            return;
        case MPV_EVENT_END_FILE: {
            const auto* ended = static_cast<const mpv_event_end_file*>(event.data);
            if (ended->reason == MPV_END_FILE_REASON_REDIRECT) {
                // A playlist or EDL file named like a song: mpv would go on to
                // what it names, and the song would never end for the room. It
                // is a file that cannot be played; nothing it names is played.
                Command({"stop"});
                std::lock_guard lock(FMutex);
                TEntry& entry = FEntries[ended->playlist_entry_id];
                entry.ended = true;
                entry.error = MPV_ERROR_UNKNOWN_FORMAT;
                FChanged.notify_all();
                return;
            }
            std::lock_guard lock(FMutex);
            TEntry& entry = FEntries[ended->playlist_entry_id];
            entry.ended = true;
            entry.error = ended->reason == MPV_END_FILE_REASON_ERROR ? ended->error : 0;
            FChanged.notify_all();
            return;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<const mpv_event_property*>(event.data);
            if (property->format == MPV_FORMAT_DOUBLE) {
                FPosition = *static_cast<const double*>(property->data);
            }
            return;
        }
        default:
            return;
    }
}

TAudioLayout TMpvPlayback::ReadAudioLayout() {
    TAudioLayout layout;
    mpv_node tracks;
    if (mpv_get_property(FMpv, "track-list", MPV_FORMAT_NODE, &tracks) < 0) {
        return layout;
    }
    if (tracks.format == MPV_FORMAT_NODE_ARRAY) {
        for (int i = 0; i < tracks.u.list->num; ++i) {
            const mpv_node& track = tracks.u.list->values[i];
            const mpv_node* type = MapValue(track, "type");
            if (type == nullptr || type->format != MPV_FORMAT_STRING ||
                std::strcmp(type->u.string, "audio") != 0) {
                continue;
            }
            ++layout.tracks;
            if (layout.tracks <= 2) {
                const mpv_node* channels = MapValue(track, "demux-channel-count");
                if (channels != nullptr && channels->format == MPV_FORMAT_INT64) {
                    (layout.tracks == 1 ? layout.channels : layout.secondChannels) =
                        static_cast<int>(channels->u.int64);
                }
            }
        }
    }
    mpv_free_node_contents(&tracks);
    return layout;
}

void TMpvPlayback::ChooseAudio(uint64_t hookId) {
    const TAudioLayout layout = ReadAudioLayout();
    std::string filters;
    {
        std::lock_guard lock(FMutex);
        FLayout = layout;
        FGuideText = GuideShare(FVocalGuide);
        filters = Filters(layout);
    }
    // mpv holds the file in this hook until continued: set synchronously. A
    // song of two tracks decodes both from its start to its end, so that the
    // guide is a gain in the chain and never a change of track.
    mpv_set_property_string(FMpv, "lavfi-complex", ComplexFilter(layout).c_str());
    mpv_set_property_string(FMpv, "aid", "auto");
    mpv_set_property_string(FMpv, "af", filters.c_str());
    mpv_hook_continue(FMpv, hookId);
}

std::string TMpvPlayback::Filters(const TAudioLayout& layout) const {
    TSoundChain chain;
    chain.semitones = FKey;
    chain.mode = FSoundMode;
    chain.guideOn = FVocalGuide;
    chain.guide = GuideSource(layout);
    chain.vocalChannel = FVocalChannel;
    chain.gainDb = FGainDb;
    return AudioFilters(chain);
}

void TMpvPlayback::SetFilters() {
    std::string filters;
    {
        std::lock_guard lock(FMutex);
        FGuideText = GuideShare(FVocalGuide);
        filters = Filters(FLayout);
    }
    const char* text = filters.c_str();
    mpv_set_property_async(FMpv, 0, "af", MPV_FORMAT_STRING, &text);
}

void TMpvPlayback::FilterCommand(const TFilterCommand& command) {
    // mpv's answer says nothing: a filter graph answers for the last of its
    // filters, which is seldom the one that took the command.
    Command({"af-command", command.label, command.command, command.argument});
}

void TMpvPlayback::ResendSound() {
    // A filter graph starts only with its first sound, after a song's start
    // or a seek, and a command that comes before is lost: once the sound
    // plays, the filters are told the sound as it is now (the same as their
    // text, unless it changed meanwhile).
    std::vector<TFilterCommand> commands = SoundModeCommands(FSoundMode);
    {
        std::lock_guard lock(FMutex);
        if (FLayout.tracks == 0) {
            return;
        }
        if (GuideSource(FLayout) != TGuideSource::None) {
            commands.push_back(GuideCommand(FVocalGuide, FGuideText));
        }
    }
    for (const TFilterCommand& command : commands) {
        FilterCommand(command);
    }
}

void TMpvPlayback::SetFlag(const char* name, bool value) {
    int flag = value ? 1 : 0;
    mpv_set_property_async(FMpv, 0, name, MPV_FORMAT_FLAG, &flag);
}

void TMpvPlayback::Command(std::vector<std::string> words, uint64_t replyTo) {
    std::vector<const char*> arguments;
    for (const std::string& word : words) {
        arguments.push_back(word.c_str());
    }
    arguments.push_back(nullptr);
    mpv_command_async(FMpv, replyTo, arguments.data());
}

bool TMpvPlayback::Start(TSong song) {
    if (TakeFollowed(song)) {
        return WaitForLoad(song);
    }
    const std::optional<TSongFile> found = FMedia.FindSong(song.id);
    if (!found) {
        LogLine(FLog, "song ", song.id, " has no file in the media folder; passed over");
        return false;
    }
    // Every file starts unshifted; the room tells the key it wants after.
    FKey = 0;
    FPosition = 0;
    uint64_t load = 0;
    {
        std::lock_guard lock(FMutex);
        load = FLoad = ++FCommands;
        FLoadEntry.reset();
        FLoadError = 0;
        FEntries.clear();
        FLayout = {};  // until mpv has opened the file
        FGainDb = FSongGainDb ? FSongGainDb(found->audio ? *found->audio : found->file) : 0;
    }
    // A replacing load empties mpv's playlist, the song to follow with it.
    ForgetFollow();
    Command(LoadCommand(*found, "replace"), load);
    // Only a pause of the room's own is undone: mpv started with pause=yes
    // holds the first song until the room pauses and resumes it.
    if (FPaused) {
        FPaused = false;
        SetFlag("pause", false);
    }
    FSongPath = found->file.string();
    return WaitForLoad(song);
}

bool TMpvPlayback::TakeFollowed(const TSong& song) {
    if (!FSong || !FFollow || FFollow->id != song.id) {
        return false;
    }
    // Only a song that ended gives way to the one that follows by itself; a
    // song cut short (the next song asked for) loads the next anew.
    const std::optional<TEntry> current = CurrentEntry();
    if (!current || !current->ended) {
        return false;
    }
    std::unique_lock lock(FMutex);
    if (!FFollowEntry) {
        return false;
    }
    const int64_t follow = *FFollowEntry;
    const int64_t ended = FLoadEntry.value_or(-1);
    const bool started =
        FChanged.wait_for(lock, kFollowWait, [&] { return FStartedEntry != ended; });
    if (!started || FStartedEntry != follow) {
        // mpv went idle, or on to another entry: the song loads anew.
        return false;
    }
    FLoad = FFollowLoad;
    FLoadEntry = follow;
    FLoadError = 0;
    std::erase_if(FEntries, [follow](const auto& entry) { return entry.first != follow; });
    FFollowLoad = 0;
    FFollowEntry.reset();
    lock.unlock();
    FSongPath = FFollowPath;
    FFollow.reset();
    return true;
}

bool TMpvPlayback::WaitForLoad(const TSong& song) {
    FSong = song;
    FSong->lengthSeconds = 0;
    std::unique_lock lock(FMutex);
    auto settled = [this] {
        if (FLoadError < 0) {
            return true;
        }
        auto entry = FLoadEntry ? FEntries.find(*FLoadEntry) : FEntries.end();
        return entry != FEntries.end() && (entry->second.loaded || entry->second.ended);
    };
    if (!FChanged.wait_for(lock, kLoadWait, settled)) {
        return true;  // still opening: its length comes later
    }
    const TEntry entry = FLoadError < 0 ? TEntry{} : FEntries[*FLoadEntry];
    if (!entry.loaded) {
        const int error = FLoadError < 0 ? FLoadError : entry.error;
        lock.unlock();
        LogLine(FLog, "song ", song.id, ": mpv cannot play ", FSongPath, " (", ErrorText(error),
                "); passed over");
        FSong.reset();
        return false;
    }
    FSong->lengthSeconds = std::max(1, static_cast<int>(std::lround(entry.duration)));
    return true;
}

void TMpvPlayback::Follow(const std::optional<TSong>& next) {
    if (next.has_value() == FFollow.has_value() && (!next || next->id == FFollow->id)) {
        return;
    }
    if (FFollow) {
        // mpv's playlist holds the song playing and the one to follow: the
        // song playing stays.
        Command({"playlist-clear"});
        ForgetFollow();
    }
    if (!next || !FSong) {
        return;
    }
    const std::optional<TSongFile> found = FMedia.FindSong(next->id);
    if (!found) {
        return;
    }
    uint64_t load = 0;
    {
        std::lock_guard lock(FMutex);
        load = FFollowLoad = ++FCommands;
        FFollowGainDb = FSongGainDb ? FSongGainDb(found->audio ? *found->audio : found->file) : 0;
    }
    FFollow = next;
    FFollowPath = found->file.string();
    Command(LoadCommand(*found, "append"), load);
}

void TMpvPlayback::ForgetFollow() {
    FFollow.reset();
    std::lock_guard lock(FMutex);
    FFollowLoad = 0;
    FFollowEntry.reset();
}

std::optional<TMpvPlayback::TEntry> TMpvPlayback::CurrentEntry() {
    std::lock_guard lock(FMutex);
    if (FLoadError < 0) {
        return TEntry{false, true, FLoadError, 0};
    }
    if (!FLoadEntry) {
        return std::nullopt;
    }
    auto entry = FEntries.find(*FLoadEntry);
    if (entry == FEntries.end()) {
        return std::nullopt;
    }
    return entry->second;
}

bool TMpvPlayback::CatchUp(const std::function<bool()>& startNext) {
    if (!FSong) {
        return false;
    }
    const std::optional<TEntry> entry = CurrentEntry();
    if (!entry) {
        return false;
    }
    if (entry->loaded && FSong->lengthSeconds <= 0) {
        FSong->lengthSeconds = std::max(1, static_cast<int>(std::lround(entry->duration)));
    }
    if (!entry->ended) {
        return false;
    }
    if (entry->error < 0) {
        // A file that went away or broke while playing ends that song only.
        LogLine(FLog, "song ", FSong->id, " stopped: ", ErrorText(entry->error));
    }
    if (!startNext()) {
        Stop();
    }
    return true;
}

int TMpvPlayback::ElapsedSeconds() const {
    if (!FSong) {
        return 0;
    }
    const int elapsed = std::max(0, static_cast<int>(FPosition.load()));
    return FSong->lengthSeconds > 0 ? std::min(elapsed, FSong->lengthSeconds) : elapsed;
}

void TMpvPlayback::Stop() {
    if (FSong || FFollow) {
        // mpv's stop empties its playlist, the song to follow with it.
        Command({"stop"});
    }
    ForgetFollow();
    {
        std::lock_guard lock(FMutex);
        FLayout = {};
    }
    FSong.reset();
}

void TMpvPlayback::TogglePause() {
    FPaused = !FPaused;
    SetFlag("pause", FPaused);
}

void TMpvPlayback::Seek(int seconds) {
    const int length = FSong->lengthSeconds;
    const int target = std::max(0, length > 0 ? std::min(seconds, length) : seconds);
    FPosition = target;
    // A seek starts the chain's filters afresh from their text: the text
    // carries the sound as it is now.
    SetFilters();
    Command({"seek", std::to_string(target), "absolute"});
}

void TMpvPlayback::DrawOverlay(const std::string& assEvents) {
    // One overlay of ours, on a 1920x1080 canvas that mpv scales to the
    // window; the empty text takes it away.
    if (assEvents.empty()) {
        Command({"osd-overlay", "1", "none", ""});
    } else {
        Command({"osd-overlay", "1", "ass-events", assEvents, "1920", "1080"});
    }
}

void TMpvPlayback::SetVolume(int level) {
    double volume = MpvVolume(level);
    mpv_set_property_async(FMpv, 0, "volume", MPV_FORMAT_DOUBLE, &volume);
}

void TMpvPlayback::SetKey(int semitones) {
    FKey = semitones;
    if (FSong) {
        // A command to the running filter: the song goes on without a break.
        Command({"af-command", "key", "set-pitch", std::to_string(PitchScale(semitones))});
    }
}

void TMpvPlayback::SetVocalGuide(bool on) {
    std::lock_guard lock(FMutex);
    FVocalGuide = on;
    if (GuideSource(FLayout) != TGuideSource::None) {
        FilterCommand(GuideCommand(on, FGuideText));
    }
}

void TMpvPlayback::SetSoundMode(int mode) {
    FSoundMode = mode;
    if (FSong) {
        for (const TFilterCommand& command : SoundModeCommands(mode)) {
            FilterCommand(command);
        }
    }
}

void TMpvPlayback::SetMicrophone(int level) {
    if (FMicrophone != nullptr) {
        FMicrophone->SetLevel(level);
    }
}
