/*
 * Runs every database call of the room's song source on a worker thread, so callers wait on it
 * only a bounded time. Callers queue describe jobs and removals and count read requests under
 * FMutex, wake the worker through FWake, and wait on FDone in WaitFor. The worker takes a batch,
 * runs it unlocked, then publishes entries, removal results and failure state under the lock.
 * Removals stay in FRemovals until the database confirms them, so Hidden keeps their entries out
 * of every answer meanwhile. A failed batch sets FFailing and FUnavailable and schedules a retry;
 * only a batch that reaches the database clears them.
 */
#include "room/backgroundsongsource.h"

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "room/logline.h"

// The thread starts in the initialiser list; FThread is declared last, so every member Work reads
// is already constructed when it runs.
TBackgroundSongSource::TBackgroundSongSource(TFactory make, std::ostream& log)
    : FMake(std::move(make)), FLog(log), FThread([this] { Work(); }) {}

TBackgroundSongSource::~TBackgroundSongSource() {
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    // FWake lets the worker leave its wait; FDone releases any caller blocked in WaitFor, whose
    // predicate checks FStop.
    FWake.notify_all();
    FDone.notify_all();
    FThread.join();
}

bool TBackgroundSongSource::HasWork() const {
    if (FStop || !FDescribes.empty()) {
        return true;
    }
    // While failing, pending reads and removals wait for FRetryAt; only describes and a stop are
    // taken at once.
    if (FFailing) {
        return TClock::now() >= FRetryAt;
    }
    return FReadsWanted > FReadsBegun || !FRemovals.empty();
}

void TBackgroundSongSource::Work() {
    // The source's own failures pass through here: the first of a spell in
    // which the database does not answer reaches the log, not one per retry.
    std::ostringstream sourceLog;
    const std::unique_ptr<ISongSource> source = FMake(sourceLog);
    std::unique_lock lock(FMutex);
    while (!FStop) {
        if (!HasWork()) {
            if (FFailing) {
                FWake.wait_until(lock, FRetryAt);
            } else {
                FWake.wait(lock);
            }
            continue;
        }
        // Describes are taken whole: a job whose call fails is dropped, and its caller stops
        // waiting on FFailing instead.
        const std::deque<std::shared_ptr<TDescribeJob>> describes = std::move(FDescribes);
        FDescribes.clear();
        // Removals are copied, not taken: each stays in FRemovals, hiding its entry, until a batch
        // that reaches the database records its result.
        const std::vector<std::shared_ptr<TRemoval>> removals = FRemovals;
        // A retry reads too, so that the room learns the database is back.
        const bool read = FFailing || FReadsWanted > FReadsBegun;
        // The ticket covers every read asked for so far, so one read answers all FirstEntries
        // calls waiting at the time.
        const uint64_t ticket = FReadsWanted;
        FReadsBegun = ticket;
        const bool wasFailing = FFailing;
        lock.unlock();

        bool reached = true;
        for (const std::shared_ptr<TDescribeJob>& job : describes) {
            TSong song = source->Describe(job->songId);
            if (source->Reached()) {
                job->song = std::move(song);
            } else {
                reached = false;
            }
        }
        // Removals first, so that a read never brings back an entry that has
        // started.
        std::vector<std::pair<std::shared_ptr<TRemoval>, bool>> removed;
        for (const std::shared_ptr<TRemoval>& removal : removals) {
            // Once the database has failed in this batch, the remaining removals are left for the
            // next attempt.
            if (!reached) {
                break;
            }
            const bool gone = source->Remove(removal->key);
            if (source->Reached()) {
                removed.emplace_back(removal, gone);
            } else {
                reached = false;
            }
        }
        std::vector<TPlaylistEntry> entries;
        if (read && reached) {
            entries = source->FirstEntries(kReadAhead);
            reached = source->Reached();
        }
        const std::string failures = sourceLog.str();
        sourceLog.str({});

        lock.lock();
        for (auto& [removal, gone] : removed) {
            removal->removed = gone;
            std::erase(FRemovals, removal);
        }
        if (reached) {
            if (read) {
                FEntries = std::move(entries);
                FReadsDone = ticket;
                ++FGeneration;
            }
            FFailing = false;
            FUnavailable = false;
            FRetryMs = kFirstRetryMs;
            // What the source says while it answers (a song the catalogue
            // lacks) is the staff's to read.
            FLog << failures << std::flush;
            if (wasFailing) {
                LogLine(FLog, program_invocation_short_name, ": the song list can be read again");
            }
        } else {
            FReadsFailed = ticket;
            FUnavailable = true;
            FFailing = true;
            // The wait used is the one before doubling: 1000, 2000, 4000, then 5000 ms for every
            // later failure.
            FRetryAt = TClock::now() + std::chrono::milliseconds(FRetryMs);
            if (!wasFailing) {
                FLog << failures << std::flush;
                LogLine(FLog, program_invocation_short_name,
                        ": the song list cannot be read; trying again every ", kFirstRetryMs / 1000,
                        " to ", kLastRetryMs / 1000, " s");
            }
            FRetryMs = std::min(FRetryMs * 2, kLastRetryMs);
        }
        FDone.notify_all();
    }
}

bool TBackgroundSongSource::WaitFor(std::unique_lock<std::mutex>& lock,
                                    const std::function<bool()>& done) {
    FWake.notify_all();
    // True only when done came within kWaitMs and no stop is under way; a stop counts as no
    // answer.
    if (FDone.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return FStop || done(); }) &&
        !FStop) {
        return true;
    }
    // The thread is still at an earlier call (a server that does not answer):
    // nothing more waits for it until it has answered.
    FUnavailable = true;
    return false;
}

bool TBackgroundSongSource::Hidden(int64_t key) const {
    // Callers hold FMutex, as FRemovals is shared with the worker.
    return std::any_of(FRemovals.begin(), FRemovals.end(),
                       [key](const auto& removal) { return removal->key == key; });
}

std::vector<TPlaylistEntry> TBackgroundSongSource::FirstEntries(int count) {
    std::unique_lock lock(FMutex);
    if (FUnavailable) {
        return {};
    }
    // Each call asks for a read of its own and waits for one that covers its ticket; a failed
    // attempt or the source already failing ends the wait with an empty list.
    const uint64_t ticket = ++FReadsWanted;
    if (!WaitFor(lock,
                 [&] { return FReadsDone >= ticket || FReadsFailed >= ticket || FFailing; }) ||
        FReadsDone < ticket) {
        return {};
    }
    std::vector<TPlaylistEntry> entries;
    for (const TPlaylistEntry& entry : FEntries) {
        if (static_cast<int>(entries.size()) < count && !Hidden(entry.key)) {
            entries.push_back(entry);
        }
    }
    return entries;
}

bool TBackgroundSongSource::Remove(int64_t key) {
    std::unique_lock lock(FMutex);
    auto removal = std::make_shared<TRemoval>(TRemoval{key, std::nullopt});
    FRemovals.push_back(removal);
    // It has started: the room never takes it again, whether or not the
    // database has it yet.
    std::erase_if(FEntries, [key](const TPlaylistEntry& entry) { return entry.key == key; });
    // While away, the removal stays queued and the worker sends it once the database answers; the
    // caller gets false at once.
    if (FUnavailable) {
        return false;
    }
    return WaitFor(lock, [&] { return removal->removed.has_value() || FFailing; }) &&
           removal->removed.value_or(false);
}

std::optional<TSong> TBackgroundSongSource::PeekNext(const TPlayable& playable, int count) {
    std::lock_guard lock(FMutex);
    int looked = 0;
    for (const TPlaylistEntry& entry : FEntries) {
        // A count of 0 or less still looks at one entry; an entry without a song counts as looked
        // at but is never returned.
        if (looked >= std::max(count, 1)) {
            break;
        }
        if (Hidden(entry.key)) {
            continue;
        }
        ++looked;
        if (entry.song && (!playable || playable(*entry.song))) {
            return entry.song;
        }
    }
    return std::nullopt;
}

TSong TBackgroundSongSource::Guess(int songId) {
    TSong guess = FGuessedLengths.Describe(songId);
    LogLine(FLog, program_invocation_short_name, ": song ", songId,
            " has no length from the catalogue; it plays for ", guess.lengthSeconds, " s");
    return guess;
}

TSong TBackgroundSongSource::Describe(int songId) {
    std::unique_lock lock(FMutex);
    // While away, no job is queued and the guessed length is used at once.
    if (!FUnavailable) {
        auto job = std::make_shared<TDescribeJob>(TDescribeJob{songId, std::nullopt});
        FDescribes.push_back(job);
        if (WaitFor(lock, [&] { return job->song.has_value() || FFailing; }) && job->song) {
            return *job->song;
        }
    }
    lock.unlock();
    return Guess(songId);
}

void TBackgroundSongSource::Reread() {
    {
        std::lock_guard lock(FMutex);
        // No wait here: the worker reads in the background, and Generation rises when it has.
        ++FReadsWanted;
    }
    FWake.notify_all();
}

uint64_t TBackgroundSongSource::Generation() const {
    std::lock_guard lock(FMutex);
    return FGeneration;
}

bool TBackgroundSongSource::Unavailable() const {
    std::lock_guard lock(FMutex);
    return FUnavailable;
}
