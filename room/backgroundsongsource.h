#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "room/songqueue.h"
#include "room/songsource.h"

// A song source whose every call to the database runs on a thread of its own,
// so that the thread answering the consoles waits for it a bounded time at
// most, whatever the database does (unreachable, or accepting and never
// answering):
// - FirstEntries and Remove wait at most kWaitMs for a fresh answer; past it,
//   or while the database is known to be away, the playlist reads as empty
//   and nothing leaves it (Unavailable is true);
// - PeekNext answers at once from the entries last read ahead, which Reread
//   asks to read again; Generation tells when they have been;
// - Describe waits at most kWaitMs, else the song plays with a guessed length.
// While the database does not answer, the thread tries again after
// kFirstRetryMs, doubling up to kLastRetryMs, and removals that did not reach
// it are tried again with it: an entry that has started never plays twice.
class TBackgroundSongSource final : public ISongSource {
public:
    // Makes the source that reaches the database, on the source's thread (a
    // database connection belongs to the thread that made it); it writes its
    // failures to the log it is given.
    using TFactory = std::function<std::unique_ptr<ISongSource>(std::ostream& log)>;

    // Entries read ahead: the room looks at no more than its pass-over limit.
    static constexpr int kReadAhead = 5;
    // Well within the console's reply limit (5 s), with room for a second
    // wait in the same command (a song ending as a command comes).
    static constexpr int kWaitMs = 1500;
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLastRetryMs = 5000;

    TBackgroundSongSource(TFactory make, std::ostream& log);
    ~TBackgroundSongSource() override;
    TBackgroundSongSource(const TBackgroundSongSource&) = delete;
    TBackgroundSongSource& operator=(const TBackgroundSongSource&) = delete;

    std::vector<TPlaylistEntry> FirstEntries(int count) override;
    bool Remove(int64_t key) override;
    std::optional<TSong> PeekNext(const TPlayable& playable = {}, int count = 1) override;
    TSong Describe(int songId) override;
    void Reread() override;
    uint64_t Generation() const override;
    bool Unavailable() const override;

private:
    using TClock = std::chrono::steady_clock;
    struct TDescribeJob {
        int songId = 0;
        std::optional<TSong> song;
    };
    struct TRemoval {
        int64_t key = 0;
        // Set once the database has it: whether an entry was removed.
        std::optional<bool> removed;
    };

    void Work();
    bool HasWork() const;
    // Waits on lock at most kWaitMs for done; false (and the source counts as
    // away) when it does not come.
    bool WaitFor(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);
    bool Hidden(int64_t key) const;
    TSong Guess(int songId);

    TFactory FMake;
    std::ostream& FLog;
    TSongQueue FGuessedLengths;

    mutable std::mutex FMutex;
    std::condition_variable FWake;  // the worker: there is work
    std::condition_variable FDone;  // the room: work was done
    bool FStop = false;
    // Reads asked for, the last asked for when a read began, the last that a
    // successful read covers, and the last that a failed attempt covers.
    uint64_t FReadsWanted = 0;
    uint64_t FReadsBegun = 0;
    uint64_t FReadsDone = 0;
    uint64_t FReadsFailed = 0;
    std::vector<TPlaylistEntry> FEntries;
    uint64_t FGeneration = 0;
    bool FUnavailable = false;
    // The database did not answer: the next attempt is at FRetryAt.
    bool FFailing = false;
    TClock::time_point FRetryAt;
    int FRetryMs = kFirstRetryMs;
    std::deque<std::shared_ptr<TDescribeJob>> FDescribes;
    // Entries that have started and are still to leave the database's playlist.
    std::vector<std::shared_ptr<TRemoval>> FRemovals;

    std::thread FThread;
};
