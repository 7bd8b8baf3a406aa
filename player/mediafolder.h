#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// A song's file as mpv plays it: the file, and for karaoke's MP3+G pairs the
// MP3 that sounds with the CD+G graphics (mpv's external audio file).
struct TSongFile {
    std::filesystem::path file;
    std::optional<std::filesystem::path> audio;

    bool operator==(const TSongFile&) const = default;
};

// The room's song files: `<folder>/<idlagu>.<extension>`, or one level down in
// a sub-folder (a venue keeps one per thousand songs, `12/12345.mp4`). Every
// file of a song is kept; the one played is the best of those on the disk by
// the ranking in player/README.md (video, then CD+G with its MP3, then sound
// alone; subtitles, lyrics and pictures never). Whether mpv can play the
// chosen file shows when it is played.
//
// Lookups are safe from any thread while a watch keeps the folder up to date.
class TMediaFolder {
public:
    // How often a watch looks at the folder itself: whether it has appeared,
    // gone, become readable, or had a disk mounted over it (which inotify on
    // the folder underneath does not see).
    static constexpr int kRecheckMs = 1000;

    // Reads the folder once; a folder that cannot be read holds no songs.
    static TMediaFolder Scan(const std::filesystem::path& folder);
    // Reads the folder and keeps watching it (inotify, on a thread of its
    // own): a file written or moved in later is found once it is complete
    // (closed after writing, or moved in whole), a file removed no longer is.
    // A folder missing or unreadable at start, or replaced later (a disk
    // mounted on it, pulled, its permissions put right), is read again as it
    // is now within kRecheckMs. Each change of Fault() is one line on log.
    // Without inotify at all the folder is read once, with one line on log.
    static TMediaFolder ScanAndWatch(const std::filesystem::path& folder, std::ostream& log);

    TMediaFolder(TMediaFolder&&) noexcept;
    // Not assignable: a watch runs for the folder it was made with.
    TMediaFolder& operator=(TMediaFolder&&) = delete;
    ~TMediaFolder();

    // The file songId plays from, if there is one now. A file that is known
    // but gone from the disk is not chosen, even before the watch has seen it go.
    std::optional<TSongFile> FindSong(int songId) const;
    // The same, the file alone.
    std::optional<std::filesystem::path> Find(int songId) const;
    size_t Size() const;
    // The ids of the songs that have a file now.
    std::vector<int> SongIds() const;
    // Why no song can be found now, as the room's TV shows it: the folder is
    // missing, cannot be read or holds no song files; empty otherwise.
    std::string Fault() const;

private:
    struct TState;
    class TWatch;

    TMediaFolder();
    static std::string FaultOf(const TState& state);

    std::unique_ptr<TState> FState;
    std::unique_ptr<TWatch> FWatch;
};
