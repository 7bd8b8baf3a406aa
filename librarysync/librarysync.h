#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

// The playback PC's copy of the song library, kept in step with the server's
// (TLibraryShare, served by lyrabox-desk) in the player's media folder:
// - what is missing or changed is downloaded into a hidden name beside it
//   (".<name>.part"), checked against the manifest's SHA-256 and only then
//   renamed into place, so the media folder never sees half a file;
// - a download cut off (the network, the server, the player stopping) goes
//   on from where it stopped at the next pass;
// - a file the player has open (the song playing) is never replaced: the new
//   one waits checked as ".<name>.next" and takes its place once the song is
//   over;
// - a file the server no longer has goes only after a grace period, and only
//   one this copy brought: files put in the folder by hand are left alone;
// - downloads may be held to a rate (bytesPerSecond).
// What the copy knows is kept in ".librarysync.json" in the media folder.

struct TLibrarySyncOptions {
    QString server;  // http://HOST:PORT of the library's server
    QString folder;  // the media folder
    std::chrono::milliseconds removeAfter = std::chrono::hours(24);
    // The most bytes a second a download takes, so that a large library
    // arriving in the evening leaves the venue's network to the rooms;
    // 0: as fast as the network goes.
    qint64 bytesPerSecond = 0;
    // Whether a file is in use (playing). Default: open in this process.
    std::function<bool(const QString& path)> inUse;
};

struct TLibraryPassReport {
    bool reached = false;  // the manifest was read
    QString error;         // why not, or the last download's failure
    int files = 0;         // files the server offers
    int fetched = 0;       // files brought in this pass
    int resumed = 0;       // of them, downloads that went on from a part
    qint64 bytes = 0;      // bytes received in this pass
    int waiting = 0;       // new files waiting for their song to end
    int swapped = 0;       // waiting files put in place this pass
    int removed = 0;
    int failed = 0;
    bool stopped = false;  // Stop() cut the pass short
};

class TLibrarySync {
public:
    explicit TLibrarySync(TLibrarySyncOptions options);

    // One pass: reads the manifest and brings the folder in step. Blocks.
    TLibraryPassReport Pass();
    // The pass's journal line.
    static QString JournalLine(const TLibraryPassReport& report);

    // Cuts a running pass short (the download under way stays as a part).
    // Safe from any thread.
    void Stop() { stop_ = true; }
    // Called with the bytes received so far in the file being downloaded.
    void OnProgress(std::function<void(const QString& name, qint64 received)> progress) {
        progress_ = std::move(progress);
    }

private:
    TLibrarySyncOptions options_;
    std::atomic<bool> stop_{false};
    std::function<void(const QString&, qint64)> progress_;
};

// Whether this process has the file open (the player's mpv reading it).
bool OpenByThisProcess(const QString& path);

// A pass every `every` on a thread of its own, one journal line each, until
// the object goes.
class TLibrarySyncThread {
public:
    TLibrarySyncThread(TLibrarySyncOptions options, std::chrono::milliseconds every,
                       std::ostream& log);
    ~TLibrarySyncThread();
    TLibrarySyncThread(const TLibrarySyncThread&) = delete;
    TLibrarySyncThread& operator=(const TLibrarySyncThread&) = delete;

private:
    TLibrarySync sync_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread thread_;
};
