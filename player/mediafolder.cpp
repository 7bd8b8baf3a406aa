#include "player/mediafolder.h"
#include "room/logline.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The song id a file name stands for: a positive number before the extension.
std::optional<int> SongIdOf(const fs::path& file) {
    const std::string stem = file.stem().string();
    int id = 0;
    auto [end, error] = std::from_chars(stem.data(), stem.data() + stem.size(), id);
    if (stem.empty() || error != std::errc() || end != stem.data() + stem.size() || id <= 0 ||
        !file.has_extension()) {
        return std::nullopt;
    }
    return id;
}

std::string LowerExtension(const fs::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

// The extensions a song plays from, best first: video, then karaoke's CD+G
// graphics with their MP3, then sound alone. Anything else beside a song
// (subtitles, lyrics, pictures, a CD+G file without its MP3) never plays.
constexpr std::string_view kRanking[] = {
    ".mp4", ".mkv",  ".webm", ".mov",  ".m4v", ".avi", ".mpg", ".mpeg", ".vob",
    ".ts",  ".m2ts", ".mts",  ".wmv",  ".flv", ".cdg", ".mka", ".flac", ".wav",
    ".m4a", ".ogg",  ".oga",  ".opus", ".mp3", ".aac", ".wma",
};
constexpr std::string_view kCdgAudio = ".mp3";

// Where file stands in the ranking; nothing for a file that never plays.
std::optional<size_t> RankOf(const fs::path& file) {
    const std::string extension = LowerExtension(file);
    for (size_t rank = 0; rank < std::size(kRanking); ++rank) {
        if (kRanking[rank] == extension) {
            return rank;
        }
    }
    return std::nullopt;
}

// How long a file found by a scan must stay unchanged before it counts: one
// written just before the scan may still be being copied.
constexpr auto kSettle = std::chrono::seconds(2);

// Why folder cannot be read, as the TV shows it; empty when it can.
std::string FolderFault(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (!error) {
        return {};
    }
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
        return "The song folder is missing";
    }
    return "The song folder cannot be read";
}

// What a look at the folder itself shows: which folder it is (a disk mounted
// on it is another) and whether it can be read.
struct TFolderLook {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string fault;

    bool operator==(const TFolderLook&) const = default;
};

TFolderLook LookAt(const fs::path& folder) {
    TFolderLook look;
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0) {
        look.exists = true;
        look.device = status.st_dev;
        look.inode = status.st_ino;
    }
    look.fault = FolderFault(folder);
    return look;
}

// What the watch is told about files: complete ones arriving, any leaving,
// sub-folders made, moved in or out. A file only created, or still being
// written, is not taken before it is closed.
constexpr uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE | IN_ONLYDIR;
// And about the folder itself: removed, moved away, its disk unmounted.
constexpr uint32_t kFolderEvents = kFileEvents | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

// The files by song id; the watch thread writes, any thread reads.
struct TMediaFolder::TState {
    mutable std::shared_mutex mutex;
    // Every file that may play a song, by song id: the best is chosen at each
    // lookup, and a song is forgotten only when its last file goes.
    std::map<int, std::set<fs::path>> files;
    // Why the folder itself could not be read at its last reading; empty when it could.
    std::string folderFault;
    // Files a scan found that were written only just before it, with their
    // size and time when last looked at: they count once they stay unchanged
    // (or once their copy closes). The watch thread's own.
    std::map<fs::path, std::pair<uintmax_t, fs::file_time_type>> settling;

    void Add(const fs::path& file) {
        auto id = SongIdOf(file);
        if (!id || !RankOf(file)) {
            return;
        }
        std::unique_lock lock(mutex);
        files[*id].insert(file);
        settling.erase(file);
    }

    // Adds file now if it has not changed lately, or keeps it for later.
    void AddSettled(const fs::path& file, bool mayWait) {
        std::error_code error;
        const auto written = fs::last_write_time(file, error);
        if (mayWait && !error && fs::file_time_type::clock::now() - written < kSettle) {
            std::unique_lock lock(mutex);
            settling[file] = {fs::file_size(file, error), written};
            return;
        }
        Add(file);
    }

    // Files that have stayed unchanged since the last look, and long enough, count.
    void Settle() {
        std::vector<fs::path> settled;
        {
            std::unique_lock lock(mutex);
            for (auto entry = settling.begin(); entry != settling.end();) {
                std::error_code error;
                const auto size = fs::file_size(entry->first, error);
                const auto written = fs::last_write_time(entry->first, error);
                if (error) {
                    entry = settling.erase(entry);  // gone
                    continue;
                }
                const bool unchanged = entry->second == std::make_pair(size, written);
                if (unchanged && fs::file_time_type::clock::now() - written >= kSettle) {
                    settled.push_back(entry->first);
                    entry = settling.erase(entry);
                    continue;
                }
                entry->second = {size, written};
                ++entry;
            }
        }
        for (const fs::path& file : settled) {
            Add(file);
        }
    }

    void Remove(const fs::path& file) {
        auto id = SongIdOf(file);
        if (!id) {
            return;
        }
        std::unique_lock lock(mutex);
        settling.erase(file);
        auto known = files.find(*id);
        if (known != files.end() && known->second.erase(file) > 0 && known->second.empty()) {
            files.erase(known);
        }
    }

    void RemoveUnder(const fs::path& folder) {
        std::unique_lock lock(mutex);
        for (auto song = files.begin(); song != files.end();) {
            std::erase_if(song->second,
                          [&folder](const fs::path& file) { return file.parent_path() == folder; });
            song = song->second.empty() ? files.erase(song) : std::next(song);
        }
        std::erase_if(settling,
                      [&folder](const auto& entry) { return entry.first.parent_path() == folder; });
    }

    void AddFilesOf(const fs::path& folder, bool mayWait = true) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            if (entry.is_regular_file(error)) {
                AddSettled(entry.path(), mayWait);
            }
        }
    }

    // The folder read afresh: its files and its sub-folders' files as they
    // are now, and whether it can be read at all. mayWait: files written just
    // now are taken once they have settled (a watch looks again).
    void Rescan(const fs::path& folder, bool mayWait) {
        {
            std::unique_lock lock(mutex);
            files.clear();
            settling.clear();
            folderFault = FolderFault(folder);
        }
        ScanAll(folder, mayWait);
    }

    // The folder's files and its sub-folders' files, as they are now.
    void ScanAll(const fs::path& folder, bool mayWait) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            if (entry.is_directory(error)) {
                AddFilesOf(entry.path(), mayWait);
            } else if (entry.is_regular_file(error)) {
                AddSettled(entry.path(), mayWait);
            }
        }
    }

    // The file song id plays from now: the best by the ranking among those
    // still on the disk (ties by name, so every scan agrees); a CD+G file only
    // with its MP3 beside it, which mpv plays as the external audio file.
    std::optional<TSongFile> Choose(int songId) const {
        std::set<fs::path> candidates;
        {
            std::shared_lock lock(mutex);
            auto known = files.find(songId);
            if (known == files.end()) {
                return std::nullopt;
            }
            candidates = known->second;
        }
        std::optional<TSongFile> best;
        size_t bestRank = std::size(kRanking);
        for (const fs::path& file : candidates) {
            const size_t rank = *RankOf(file);
            std::error_code error;
            if (rank >= bestRank || !fs::exists(file, error)) {
                continue;
            }
            TSongFile song{file, std::nullopt};
            if (LowerExtension(file) == ".cdg") {
                auto audio =
                    std::find_if(candidates.begin(), candidates.end(), [&](const auto& other) {
                        return other.parent_path() == file.parent_path() &&
                               LowerExtension(other) == kCdgAudio && fs::exists(other, error);
                    });
                if (audio == candidates.end()) {
                    continue;  // graphics without sound
                }
                song.audio = *audio;
            }
            best = song;
            bestRank = rank;
        }
        return best;
    }
};

// inotify on the folder and on each sub-folder, read on a thread of its own
// so that a lookup never waits for the disk.
class TMediaFolder::TWatch {
public:
    TWatch(TState& state, fs::path folder, std::ostream& log)
        : FState(state), FFolder(std::move(folder)), FLog(log) {}

    ~TWatch() {
        if (FThread.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(FStop, &one, sizeof one);
            FThread.join();
        }
        for (int fd : {FInotify, FStop}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    // The reason it cannot watch, or "" once watching. Watches are in place
    // before the folder is read, so no file slips between the two; a folder
    // that is not there yet is watched once it appears.
    std::string Start() {
        FInotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        FStop = ::eventfd(0, EFD_CLOEXEC);
        if (FInotify < 0 || FStop < 0) {
            return std::strerror(errno);
        }
        Rewatch();
        ReportFault();
        FThread = std::thread([this] { Run(); });
        return {};
    }

private:
    bool AddWatch(const fs::path& folder, uint32_t events = kFileEvents) {
        // IN_ONLYDIR is for the folders; files arrive as events of them.
        const int watch = ::inotify_add_watch(FInotify, folder.c_str(), events);
        if (watch < 0) {
            return false;
        }
        FFolders[watch] = folder;
        return true;
    }

    void RemoveWatch(const fs::path& folder) {
        for (auto watch = FFolders.begin(); watch != FFolders.end(); ++watch) {
            if (watch->second == folder) {
                ::inotify_rm_watch(FInotify, watch->first);
                FFolders.erase(watch);
                return;
            }
        }
    }

    // Watches the folder as it is now, from scratch, and reads it again.
    void Rewatch() {
        for (const auto& [watch, folder] : FFolders) {
            ::inotify_rm_watch(FInotify, watch);
        }
        FFolders.clear();
        FLook = LookAt(FFolder);
        if (AddWatch(FFolder, kFolderEvents)) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(FFolder, error)) {
                if (entry.is_directory(error)) {
                    AddWatch(entry.path());
                }
            }
        }
        FState.Rescan(FFolder, true);
    }

    // One line whenever the reason no song can be found changes.
    void ReportFault() {
        const std::string fault = TMediaFolder::FaultOf(FState);
        if (fault == FReported) {
            return;
        }
        if (fault.empty()) {
            std::shared_lock lock(FState.mutex);
            LogLine(FLog, "lyrabox-player: ", FFolder.string(), " holds ", FState.files.size(),
                    " song files again");
        } else {
            LogLine(FLog, "lyrabox-player: ", FFolder.string(), ": ", fault,
                    "; no song plays until it is put right");
        }
        FReported = fault;
    }

    void Run() {
        pollfd fds[2] = {{FInotify, POLLIN, 0}, {FStop, POLLIN, 0}};
        alignas(inotify_event) char buffer[64 * 1024];
        auto nextLook = std::chrono::steady_clock::now();
        while (true) {
            if (::poll(fds, 2, kRecheckMs) < 0 && errno != EINTR) {
                return;
            }
            if (fds[1].revents != 0) {
                return;
            }
            if (fds[0].revents != 0) {
                const ssize_t length = ::read(FInotify, buffer, sizeof buffer);
                for (ssize_t at = 0; at < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    OnEvent(*event);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            // The folder itself, now and then and whenever it went: another
            // folder (a disk mounted on it, pulled, the folder made again) or
            // one that became readable is watched and read afresh.
            if (FFolderGone || std::chrono::steady_clock::now() >= nextLook) {
                FFolderGone = false;
                nextLook = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRecheckMs);
                if (LookAt(FFolder) != FLook) {
                    Rewatch();
                }
                FState.Settle();
            }
            ReportFault();
        }
    }

    void OnEvent(const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            // Events were lost: read the folder again, once.
            FState.Rescan(FFolder, true);
            return;
        }
        auto folder = FFolders.find(event.wd);
        if (folder == FFolders.end()) {
            return;
        }
        const bool topLevel = folder->second == FFolder;
        if (event.len == 0) {
            if (topLevel &&
                (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))) {
                FFolderGone = true;
            }
            if (event.mask & IN_IGNORED) {
                FFolders.erase(event.wd);
            }
            return;
        }
        const fs::path path = folder->second / event.name;
        if (event.mask & IN_ISDIR) {
            if (!topLevel) {
                return;  // only one level of sub-folders holds songs
            }
            if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
                // Files may have arrived before the watch: read what is there.
                AddWatch(path);
                FState.AddFilesOf(path);
            } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
                // A folder moved away keeps its watch: its files are no longer songs.
                RemoveWatch(path);
                FState.RemoveUnder(path);
            }
            return;
        }
        if (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
            FState.Add(path);  // complete: closed after writing, or moved in whole
        } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
            FState.Remove(path);
        }
    }

    TState& FState;
    const fs::path FFolder;
    std::ostream& FLog;
    int FInotify = -1;
    int FStop = -1;
    std::map<int, fs::path> FFolders;  // by watch descriptor; the thread's own
    TFolderLook FLook;
    bool FFolderGone = false;
    std::string FReported;
    std::thread FThread;
};

TMediaFolder::TMediaFolder() : FState(std::make_unique<TState>()) {}
TMediaFolder::TMediaFolder(TMediaFolder&&) noexcept = default;
TMediaFolder::~TMediaFolder() = default;

TMediaFolder TMediaFolder::Scan(const fs::path& folder) {
    TMediaFolder media;
    media.FState->Rescan(folder, false);
    return media;
}

TMediaFolder TMediaFolder::ScanAndWatch(const fs::path& folder, std::ostream& log) {
    TMediaFolder media;
    auto watch = std::make_unique<TWatch>(*media.FState, folder, log);
    if (const std::string failure = watch->Start(); !failure.empty()) {
        LogLine(log, "lyrabox-player: ", folder.string(), " cannot be watched (", failure,
                "); it is read once, new files need a restart");
        media.FState->Rescan(folder, false);
    } else {
        media.FWatch = std::move(watch);
    }
    return media;
}

std::string TMediaFolder::FaultOf(const TState& state) {
    std::shared_lock lock(state.mutex);
    if (!state.folderFault.empty()) {
        return state.folderFault;
    }
    return state.files.empty() ? "The song folder holds no songs" : "";
}

std::string TMediaFolder::Fault() const {
    return FaultOf(*FState);
}

std::optional<TSongFile> TMediaFolder::FindSong(int songId) const {
    return FState->Choose(songId);
}

std::optional<fs::path> TMediaFolder::Find(int songId) const {
    std::optional<TSongFile> song = FindSong(songId);
    return song ? std::optional(song->file) : std::nullopt;
}

std::vector<int> TMediaFolder::SongIds() const {
    std::shared_lock lock(FState->mutex);
    std::vector<int> ids;
    ids.reserve(FState->files.size());
    for (const auto& [id, files] : FState->files) {
        ids.push_back(id);
    }
    return ids;
}

size_t TMediaFolder::Size() const {
    std::shared_lock lock(FState->mutex);
    return FState->files.size();
}
