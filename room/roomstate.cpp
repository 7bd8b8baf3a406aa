#include "room/roomstate.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "room/logline.h"

namespace {

std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

const std::string kAcknowledged = "6#";

// A level the console sets: a number, kept within its range; the reply shows
// the level after the status.
std::optional<std::string> SetLevel(std::string_view argument, int& level, int minimum, int maximum,
                                    const char* status) {
    auto value = ParseInt(argument);
    if (!value) {
        return std::nullopt;
    }
    level = std::clamp(*value, minimum, maximum);
    return status + std::to_string(level);
}

}  // namespace

TRoomState::TRoomState(ISongSource& songs, IRoomPlayback& playback, TRoomSettings settings)
    : FSongs(songs), FSettings(std::move(settings)), FDefaults(FSettings), FPlayback(playback) {
    FPlayback.SetVolume(FSettings.volume);
    FPlayback.SetKey(FSettings.key);
    FPlayback.SetVocalGuide(FSettings.vocalGuide);
    FPlayback.SetSoundMode(FSettings.soundMode);
    FPlayback.SetMicrophone(FSettings.microphone);
}

TRoomState::~TRoomState() = default;

const std::map<std::string, TRoomState::THandler, std::less<>>& TRoomState::Handlers() {
    static const std::map<std::string, THandler, std::less<>> handlers = {
        {"0", &TRoomState::SearchKey},
        {"1", &TRoomState::PlaySong},
        {"2", &TRoomState::Next},
        {"3", &TRoomState::Pause},
        {"4", &TRoomState::Restart},
        {"6", &TRoomState::Restart},
        {"7", &TRoomState::VocalOn},
        {"8", &TRoomState::VocalOff},
        {"11", &TRoomState::KeyDown},
        {"13", &TRoomState::KeyUp},
        {"20", &TRoomState::PlaylistSaved},
        {"21", &TRoomState::Acknowledge},
        {"26", &TRoomState::RememberTablet},
        {"27", &TRoomState::Volume},
        {"28", &TRoomState::Acknowledge},
        {"29", &TRoomState::SearchBy},
        {"30", &TRoomState::SoundMode},
        {"31", &TRoomState::Microphone},
        {"32", &TRoomState::MicrophoneStep},
        {"33", &TRoomState::Progress},
        {"34", &TRoomState::Seek},
        {"35", &TRoomState::ClearSearch},
        {"37", &TRoomState::PlaySong},
        {"38", &TRoomState::RoomSettings},
        {"39", &TRoomState::SetKey},
        {"40", &TRoomState::ListMode},
        {"GO", &TRoomState::BookingStarted},
        {"GI", &TRoomState::Logout},
    };
    return handlers;
}

void TRoomState::CatchUp() {
    bool changed = FPlayback.CatchUp([this] { return StartFromPlaylist(); });
    // The media folder is back while songs were wanted: the playlist goes on.
    if (FWaitingForMedia && !FPlayback.Playing() && FPlayback.MediaFault().empty()) {
        changed = StartFromPlaylist();
    }
    // The song list can be read again while a song was wanted: it starts with
    // no word from the console.
    if (FWaitingForSongs && !FPlayback.Playing() && !FSongs.Unavailable()) {
        changed = StartFromPlaylist();
    }
    // The console learns of a song that followed on by itself with its next
    // progress question.
    if (changed) {
        FLengthOwed = true;
        FNextStale = true;
        // A song that followed on by itself starts in its own key too.
        SetKeyShift(0);
    }
    UpdateScreen();
}

std::string TRoomState::Notice() const {
    std::string fault = FPlayback.MediaFault();
    if (!fault.empty()) {
        return fault;
    }
    return FStopNotice.empty() && FWaitingForSongs ? kWaitingForSongs : FStopNotice;
}

void TRoomState::Log(const std::string& line) {
    if (FLog != nullptr) {
        LogLine(*FLog, program_invocation_short_name, ": ", line);
    }
}

bool TRoomState::StartFromPlaylist() {
    FNextStale = true;
    // A song started or stopped: the playback learns again what follows it.
    FFollowTold = false;
    if (!FPlayback.MediaFault().empty()) {
        // No song can play: nothing leaves the playlist, which waits for the
        // media folder (the TV and the folder's own log line say why).
        FPlayback.Stop();
        FWaitingForMedia = true;
        return false;
    }
    FWaitingForMedia = false;
    // An entry leaves the playlist once its song plays; one that cannot play
    // stays where it is (its file may still be on its way) and is passed over.
    int passedOver = 0;
    const std::vector<TPlaylistEntry> entries = FSongs.FirstEntries(kPassOverLimit);
    if (entries.empty() && FSongs.Unavailable()) {
        // The database does not answer: nothing is taken, and the next song
        // starts as soon as the source can read the list again.
        if (!FWaitingForSongs) {
            Log("the song list cannot be read; the next song starts as soon as it can be");
        }
        FWaitingForSongs = true;
        FPlayback.Stop();
        return false;
    }
    FWaitingForSongs = false;
    for (const TPlaylistEntry& entry : entries) {
        if (entry.song && FPlayback.Start(*entry.song)) {
            FSongs.Remove(entry.key);
            FStopNotice.clear();
            return true;
        }
        if (!entry.song && FReportedEntries.insert(entry.key).second) {
            Log("song " + std::to_string(entry.songId) +
                " of the playlist is not in the catalogue; passed over, it stays on the playlist");
        }
        ++passedOver;
    }
    FPlayback.Stop();
    if (passedOver >= kPassOverLimit) {
        if (FStopNotice.empty()) {
            Log("the first " + std::to_string(kPassOverLimit) +
                " songs of the playlist cannot be played (no file in the media folder, or not "
                "in the catalogue); the room stops taking songs until the next command, and "
                "the entries stay on the playlist");
        }
        FStopNotice = "The next " + std::to_string(kPassOverLimit) +
                      " songs have no file on this player: please call the staff";
    }
    return false;
}

void TRoomState::ShowOn(ITvScreen& screen) {
    FScreen = &screen;
    FShown.reset();
    FNextStale = true;
    UpdateScreen();
}

std::optional<std::string> TRoomState::Execute(std::string_view command) {
    CatchUp();
    size_t hash = command.find('#');
    if (hash == std::string_view::npos) {
        return std::nullopt;
    }
    auto handler = Handlers().find(command.substr(0, hash));
    if (handler == Handlers().end()) {
        return std::nullopt;
    }
    std::optional<std::string> reply = (this->*handler->second)(command.substr(hash + 1));
    UpdateScreen();
    return reply;
}

void TRoomState::ReadNext() {
    const bool playing = FPlayback.Playing();
    const int elapsed = playing ? FPlayback.ElapsedSeconds() : 0;
    // Read again after a while of the song as well: another console may have
    // reordered the playlist without a word to the room player.
    if (!FNextStale && playing &&
        (elapsed < FNextReadAtSecond || elapsed - FNextReadAtSecond >= kNextRefreshSeconds)) {
        FNextStale = true;
    }
    if (FNextStale) {
        // A source that reads ahead reads again, and says so by its generation.
        FSongs.Reread();
        FNextReadAtSecond = elapsed;
    }
    if (FNextStale || FSongs.Generation() != FNextGeneration) {
        FNextGeneration = FSongs.Generation();
        // The next song that will play: entries without media are passed over.
        FNext = FSongs.PeekNext([this](const TSong& song) { return FPlayback.HasMedia(song); },
                                kPassOverLimit);
        FNextStale = false;
    }
    // Only a song that plays is followed; while the room waits for its media
    // or its song list, or has stopped taking songs, nothing follows by itself.
    std::optional<TSong> follow = playing && Notice().empty() ? FNext : std::nullopt;
    if (FPlayback.FollowsOn() && (!FFollowTold || follow != FFollowing)) {
        FFollowing = follow;
        FFollowTold = true;
        FPlayback.Follow(follow);
    }
}

TTvPicture TRoomState::Picture() {
    const bool playing = FPlayback.Playing();
    const int elapsed = playing ? FPlayback.ElapsedSeconds() : 0;
    ReadNext();
    TTvPicture picture;
    picture.searchText = FSearchText;
    if (playing) {
        picture.playing = FPlayback.Song();
        picture.announce = elapsed < kAnnounceSeconds;
    }
    picture.next = FNext;
    picture.notice = Notice();
    return picture;
}

void TRoomState::UpdateScreen() {
    if (FScreen == nullptr) {
        // A playback that follows on needs the next song all the same.
        if (FPlayback.FollowsOn()) {
            ReadNext();
        }
        return;
    }
    TTvPicture picture = Picture();
    if (picture != FShown) {
        FScreen->Show(picture);
        FShown = std::move(picture);
    }
}

std::string TRoomState::NothingPlays() {
    return "0#";
}

std::string TRoomState::SongStarted() {
    const TSong& song = FPlayback.Song();
    int length = FLengthOwed ? 0 : song.lengthSeconds;
    return "5#" + std::to_string(length) + "#" + std::to_string(song.id);
}

std::string TRoomState::StartSong(std::optional<TSong> song) {
    FNextStale = true;
    FFollowTold = false;
    // A picked song that cannot play gives way to the playlist.
    if (!(song && FPlayback.Start(*song)) && !StartFromPlaylist()) {
        return NothingPlays();
    }
    // A key shift is the singer's for one song: the next starts in its own key.
    SetKeyShift(0);
    // A backend that is still loading the song does not know its length yet:
    // the console learns it with the next progress answer.
    FLengthOwed = FSettings.lengthLate || FPlayback.Song().lengthSeconds <= 0;
    return SongStarted();
}

void TRoomState::SetKeyShift(int semitones) {
    FSettings.key = std::clamp(semitones, -kMaxKeyShift, kMaxKeyShift);
    FPlayback.SetKey(FSettings.key);
}

std::string TRoomState::ProgressShown() const {
    return "7#" + std::to_string(FPlayback.ElapsedSeconds()) + "#" +
           std::to_string(FPlayback.Song().lengthSeconds);
}

std::string TRoomState::KeyShown() const {
    return "3#" + std::to_string(FSettings.key);
}

std::optional<std::string> TRoomState::SearchKey(std::string_view argument) {
    if (argument == "SP") {
        FSearchText += ' ';
    } else if (argument == "BC") {
        if (!FSearchText.empty()) {
            FSearchText.pop_back();
        }
    } else if (argument.size() == 1) {
        FSearchText += argument;
    } else {
        return std::nullopt;
    }
    return kAcknowledged;
}

std::optional<std::string> TRoomState::ClearSearch(std::string_view) {
    FSearchText.clear();
    return kAcknowledged;
}

std::optional<std::string> TRoomState::PlaySong(std::string_view argument) {
    auto id = ParseInt(argument);
    if (!id || *id <= 0) {
        return std::nullopt;
    }
    return StartSong(FSongs.Describe(*id));
}

std::optional<std::string> TRoomState::Next(std::string_view) {
    return StartSong(std::nullopt);
}

std::optional<std::string> TRoomState::Pause(std::string_view) {
    if (!FPlayback.Playing()) {
        return NothingPlays();
    }
    FPlayback.TogglePause();
    return "8#" + std::to_string(FPlayback.ElapsedSeconds());
}

std::optional<std::string> TRoomState::Restart(std::string_view) {
    if (!FPlayback.Playing()) {
        return NothingPlays();
    }
    if (FPlayback.Paused()) {
        FPlayback.TogglePause();
    }
    FPlayback.Seek(0);
    return "4#";
}

std::optional<std::string> TRoomState::VocalOn(std::string_view) {
    FSettings.vocalGuide = true;
    FPlayback.SetVocalGuide(true);
    return kAcknowledged;
}

std::optional<std::string> TRoomState::VocalOff(std::string_view) {
    FSettings.vocalGuide = false;
    FPlayback.SetVocalGuide(false);
    return kAcknowledged;
}

std::optional<std::string> TRoomState::KeyDown(std::string_view) {
    SetKeyShift(FSettings.key - 1);
    return KeyShown();
}

std::optional<std::string> TRoomState::KeyUp(std::string_view) {
    SetKeyShift(FSettings.key + 1);
    return KeyShown();
}

std::optional<std::string> TRoomState::SetKey(std::string_view argument) {
    auto reply = SetLevel(argument, FSettings.key, -kMaxKeyShift, kMaxKeyShift, "3#");
    FPlayback.SetKey(FSettings.key);
    return reply;
}

std::optional<std::string> TRoomState::PlaylistSaved(std::string_view argument) {
    FNextStale = true;
    if (FPlayback.Playing()) {
        return kAcknowledged;
    }
    return Next(argument);
}

std::optional<std::string> TRoomState::Acknowledge(std::string_view) {
    return kAcknowledged;
}

std::optional<std::string> TRoomState::RememberTablet(std::string_view argument) {
    FTabletAddress = argument;
    if (!FPlayback.Playing()) {
        return NothingPlays();
    }
    FLengthOwed = false;
    return "11#" + std::to_string(FPlayback.Song().id) + ";" +
           std::to_string(FPlayback.Song().lengthSeconds) + ";" +
           std::to_string(FPlayback.ElapsedSeconds()) + ";" + std::to_string(FSettings.microphone);
}

std::optional<std::string> TRoomState::Volume(std::string_view argument) {
    auto reply = SetLevel(argument, FSettings.volume, 0, kMaxVolume, "9#");
    FPlayback.SetVolume(FSettings.volume);
    return reply;
}

std::optional<std::string> TRoomState::SearchBy(std::string_view argument) {
    if (argument != "0" && argument != "1") {
        return std::nullopt;
    }
    return kAcknowledged;
}

std::optional<std::string> TRoomState::SoundMode(std::string_view argument) {
    auto mode = ParseInt(argument);
    if (!mode || *mode < 1 || *mode > 5) {
        return std::nullopt;
    }
    FSettings.soundMode = *mode;
    FPlayback.SetSoundMode(*mode);
    return kAcknowledged;
}

std::optional<std::string> TRoomState::Microphone(std::string_view argument) {
    auto reply = SetLevel(argument, FSettings.microphone, 0, kMaxMicrophone, "10#");
    FPlayback.SetMicrophone(FSettings.microphone);
    return reply;
}

std::optional<std::string> TRoomState::MicrophoneStep(std::string_view argument) {
    int step = argument == "1" ? 1 : argument == "2" ? -1 : 0;
    if (step == 0) {
        return std::nullopt;
    }
    FSettings.microphone = std::clamp(FSettings.microphone + step, 0, kMaxMicrophone);
    FPlayback.SetMicrophone(FSettings.microphone);
    return "2#" + std::to_string(FSettings.microphone);
}

std::optional<std::string> TRoomState::Progress(std::string_view) {
    if (!FPlayback.Playing()) {
        return NothingPlays();
    }
    if (FLengthOwed) {
        // Still owed while a backend is loading the song.
        FLengthOwed = FPlayback.Song().lengthSeconds <= 0;
        return SongStarted();
    }
    return ProgressShown();
}

std::optional<std::string> TRoomState::Seek(std::string_view argument) {
    auto seconds = ParseInt(argument);
    if (!seconds) {
        return std::nullopt;
    }
    if (!FPlayback.Playing()) {
        return NothingPlays();
    }
    FPlayback.Seek(*seconds);
    return ProgressShown();
}

std::optional<std::string> TRoomState::ListMode(std::string_view argument) {
    if (argument != "0" && argument != "1" && argument != "3") {
        return std::nullopt;
    }
    return kAcknowledged;
}

std::optional<std::string> TRoomState::RoomSettings(std::string_view) {
    return "1#" + std::to_string(FSettings.volume) + ";" + std::to_string(FSettings.microphone) +
           ";" + FSettings.condition;
}

void TRoomState::ReturnToVenueDefaults() {
    FSettings.volume = FDefaults.volume;
    FSettings.microphone = FDefaults.microphone;
    FSettings.soundMode = FDefaults.soundMode;
    FSettings.vocalGuide = FDefaults.vocalGuide;
    FPlayback.SetVolume(FSettings.volume);
    FPlayback.SetMicrophone(FSettings.microphone);
    FPlayback.SetSoundMode(FSettings.soundMode);
    FPlayback.SetVocalGuide(FSettings.vocalGuide);
    SetKeyShift(FDefaults.key);
    if (FPlayback.Paused()) {
        FPlayback.TogglePause();
    }
}

std::optional<std::string> TRoomState::BookingStarted(std::string_view argument) {
    // A new guest never inherits the last one's sound or pause: a booking that
    // ended on the clock or at the desk told the room nothing. The console shows
    // what the answer below and the full state after it report.
    ReturnToVenueDefaults();
    // A booking starts with the room playlist: the first song plays at once, and
    // the console learns it from the full state that follows with the tablet's
    // address.
    FNextStale = true;
    if (!FPlayback.Playing()) {
        StartSong(std::nullopt);
        FLengthOwed = FPlayback.Playing();
    }
    return RoomSettings(argument);
}

std::optional<std::string> TRoomState::Logout(std::string_view) {
    FPlayback.Stop();
    ReturnToVenueDefaults();
    FSearchText.clear();
    FWaitingForMedia = false;
    FWaitingForSongs = false;
    FStopNotice.clear();
    // The console clears the room's playlist as the guests leave.
    FNextStale = true;
    return NothingPlays();
}
