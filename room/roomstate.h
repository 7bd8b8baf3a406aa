#pragma once

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "room/roomplayback.h"
#include "room/songsource.h"
#include "room/tvscreen.h"

// What a room starts with; a script may set any of it.
struct TRoomSettings {
    int volume = 60;
    int microphone = 5;
    int key = 0;
    int soundMode = 1;
    bool vocalGuide = true;
    std::string condition = "0";
    // A song that starts answers with length 0 ("still loading"); the next
    // progress request brings the length.
    bool lengthLate = false;
};

// The room player's state and its answer to every command code of the
// console. Execute returns the reply text for the value "String", or nothing
// when the room player cannot carry the command out (the failure marker).
class TRoomState {
public:
    static constexpr int kMaxVolume = 100;
    static constexpr int kMaxMicrophone = 10;
    static constexpr int kMaxKeyShift = 6;
    // How long a song's title and artist stay on the TV once it starts.
    static constexpr int kAnnounceSeconds = 5;
    // The next song shown on the TV is read again at every song start, when
    // the console says the playlist changed, and after this much of a song.
    static constexpr int kNextRefreshSeconds = 15;
    // Playlist entries in a row that cannot be played (no file, not in the
    // catalogue) after which the room stops taking songs and says so: a
    // media folder out of step with the playlist is not chewed through.
    static constexpr int kPassOverLimit = 5;
    // What the TV says while the playlist cannot be read and a song is wanted.
    static constexpr const char* kWaitingForSongs = "waiting for the song list";

    // A room that plays through playback, which learns the room's sound at once.
    TRoomState(ISongSource& songs, IRoomPlayback& playback, TRoomSettings settings = {});
    ~TRoomState();
    TRoomState(const TRoomState&) = delete;
    TRoomState& operator=(const TRoomState&) = delete;

    std::optional<std::string> Execute(std::string_view command);
    // Lets playback catch up (a song that ended gives way to the next); every
    // command does so first, and a player that plays calls it between them too.
    void CatchUp();
    // From now on the room keeps screen's picture up to date, after every
    // command and every catch-up; the room without one never reads ahead.
    void ShowOn(ITvScreen& screen);
    // Where the room writes what the staff should know: songs passed over, the
    // room stopping its playlist. Without it, nowhere.
    void LogTo(std::ostream& log) { FLog = &log; }
    // Why the room does not take songs from its playlist now; empty while it does.
    std::string Notice() const;

    const TRoomSettings& Settings() const { return FSettings; }
    TRoomSettings& Settings() { return FSettings; }
    const IRoomPlayback& Playback() const { return FPlayback; }
    const std::string& SearchText() const { return FSearchText; }
    const std::string& TabletAddress() const { return FTabletAddress; }

private:
    using THandler = std::optional<std::string> (TRoomState::*)(std::string_view argument);

    std::optional<std::string> SearchKey(std::string_view argument);
    std::optional<std::string> ClearSearch(std::string_view argument);
    std::optional<std::string> PlaySong(std::string_view argument);
    std::optional<std::string> Next(std::string_view argument);
    std::optional<std::string> Pause(std::string_view argument);
    std::optional<std::string> Restart(std::string_view argument);
    std::optional<std::string> VocalOn(std::string_view argument);
    std::optional<std::string> VocalOff(std::string_view argument);
    std::optional<std::string> KeyDown(std::string_view argument);
    std::optional<std::string> KeyUp(std::string_view argument);
    std::optional<std::string> SetKey(std::string_view argument);
    std::optional<std::string> PlaylistSaved(std::string_view argument);
    std::optional<std::string> Acknowledge(std::string_view argument);
    std::optional<std::string> RememberTablet(std::string_view argument);
    std::optional<std::string> Volume(std::string_view argument);
    std::optional<std::string> SearchBy(std::string_view argument);
    std::optional<std::string> SoundMode(std::string_view argument);
    std::optional<std::string> Microphone(std::string_view argument);
    std::optional<std::string> MicrophoneStep(std::string_view argument);
    std::optional<std::string> Progress(std::string_view argument);
    std::optional<std::string> Seek(std::string_view argument);
    std::optional<std::string> ListMode(std::string_view argument);
    std::optional<std::string> RoomSettings(std::string_view argument);
    std::optional<std::string> BookingStarted(std::string_view argument);
    std::optional<std::string> Logout(std::string_view argument);
    void ReturnToVenueDefaults();

    std::string StartSong(std::optional<TSong> song);
    bool StartFromPlaylist();
    void Log(const std::string& line);
    void SetKeyShift(int semitones);
    std::string NothingPlays();
    std::string SongStarted();
    std::string KeyShown() const;
    std::string ProgressShown() const;
    void UpdateScreen();
    // Reads the next song when it may have changed, and tells a playback that
    // follows on.
    void ReadNext();
    TTvPicture Picture();

    static const std::map<std::string, THandler, std::less<>>& Handlers();

    ISongSource& FSongs;
    TRoomSettings FSettings;
    // The sound the room was started with: each booking starts from it again.
    const TRoomSettings FDefaults;
    IRoomPlayback& FPlayback;
    std::string FSearchText;
    std::string FTabletAddress;
    // The progress answer brings the song's length first when the console has
    // not had it yet: a late length, or a song that followed on by itself.
    bool FLengthOwed = false;

    std::ostream* FLog = nullptr;
    // Set when the room stopped taking songs after too many it could not play.
    std::string FStopNotice;
    // A song was wanted while no song could play: it starts once one can.
    bool FWaitingForMedia = false;
    // A song was wanted while the song list could not be read: it starts once
    // the list can be.
    bool FWaitingForSongs = false;
    // Entries the log has named already as not in the catalogue.
    std::set<int64_t> FReportedEntries;

    ITvScreen* FScreen = nullptr;
    std::optional<TTvPicture> FShown;
    // The next song as last read, and when: it is read again when stale.
    std::optional<TSong> FNext;
    bool FNextStale = true;
    int FNextReadAtSecond = 0;
    // The source's reading of the playlist that FNext comes from.
    uint64_t FNextGeneration = 0;
    // The song the playback was last told to follow with, and whether it was
    // told since the song playing started (a playback starts with none).
    std::optional<TSong> FFollowing;
    bool FFollowTold = true;
};
