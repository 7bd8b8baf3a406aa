/*
 * Runs a TLibraryImport job on one worker thread and keeps a snapshot of its progress for other
 * threads to read. DryRun, Start and Resume each wrap one call in a job and hand it to Launch,
 * which refuses while a job runs, resets the snapshot and starts the thread. The thread builds its
 * own connection, probe and import, copies each progress step into the snapshot, and ends by
 * setting the final phase and waking WaitIdle. A single mutex guards both the snapshot and the
 * stop flag.
 */
#include "library/importrunner.h"

#include <atomic>
#include <stdexcept>

#include "app/adoconnection.h"
#include "library/mediaprobe.h"

TImportRunner::TImportRunner(QString connectionString, TLibraryPlaces places,
                             std::chrono::milliseconds probeLimit, int jobs)
    : connectionString_(std::move(connectionString)),
      places_(std::move(places)),
      probeLimit_(probeLimit),
      jobs_(jobs) {}

TImportRunner::~TImportRunner() {
    // Stop only sets the flag; the job sees it at its next progress call, and the join then waits
    // for it to return.
    Stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TImportRunner::DryRun(const QList<TImportSource>& sources, const TImportChoices& choices) {
    Launch(true, 0,
           [this, sources, choices](TLibraryImport& import, const TImportProgressFn& progress) {
               QList<TImportEntry> lines = import.DryRun(sources, choices, progress);
               std::lock_guard lock(mutex_);
               snapshot_.lines = std::move(lines);
           });
}

void TImportRunner::Start(const QList<TImportSource>& sources, const TImportChoices& choices) {
    Launch(false, 0,
           [this, sources, choices](TLibraryImport& import, const TImportProgressFn& progress) {
               const int importId = import.Start(sources, choices, progress);
               std::lock_guard lock(mutex_);
               snapshot_.importId = importId;
           });
}

void TImportRunner::Resume(int importId) {
    Launch(false, importId, [importId](TLibraryImport& import, const TImportProgressFn& progress) {
        import.Resume(importId, progress);
    });
}

void TImportRunner::Stop() {
    std::lock_guard lock(mutex_);
    stop_ = true;
}

TImportRunner::TSnapshot TImportRunner::Snapshot() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

bool TImportRunner::WaitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return snapshot_.phase != Phase::Running; });
}

void TImportRunner::Launch(bool dryRun, int importId, TJob job) {
    std::lock_guard lock(mutex_);
    if (snapshot_.phase == Phase::Running) {
        throw std::logic_error("an import or dry run is running already");
    }
    if (thread_.joinable()) {
        // Joining under the lock does not block for long: the thread took the lock last to leave
        // Running and needs it no more.
        thread_.join();  // finished: its last act was to leave Running
    }
    stop_ = false;
    // version carries on from the previous job, so a page that saw the old job still notices the
    // new start.
    snapshot_ = TSnapshot{.phase = Phase::Running,
                          .dryRun = dryRun,
                          .importId = importId,
                          .reading = true,
                          .version = snapshot_.version + 1};
    thread_ = std::thread([this, job = std::move(job)] {
        auto progress = [this](const TImportProgress& step) {
            std::lock_guard lock(mutex_);
            // Steps of the reading carry no import id, so the id Launch set, or one reported
            // earlier, is kept. The callback's return value, !stop_, tells the job whether to go
            // on.
            snapshot_.importId = step.importId != 0 ? step.importId : snapshot_.importId;
            snapshot_.reading = step.reading;
            snapshot_.done = step.done;
            snapshot_.total = step.total;
            ++snapshot_.version;
            return !stop_;
        };
        Phase end = Phase::Finished;
        QString error;
        try {
            // The connection lives and dies on this thread, as Qt's must.
            static std::atomic<int> serial{0};
            // serial makes each job's connection name unique across all runners.
            TAdoConnection songs(QStringLiteral("LibraryImport%1").arg(++serial));
            songs.SetConnectionString(connectionString_);
            const TMediaProbe probe(probeLimit_);
            TLibraryImport import(songs, places_, probe, jobs_);
            job(import, progress);
        } catch (const std::exception& failure) {
            end = Phase::Failed;
            error = QString::fromStdString(failure.what());
        }
        {
            std::lock_guard lock(mutex_);
            // A stop that cut the work short ends as Stopped: stopped after 3 of 10 files, done is
            // 3 and total 10; a stop asked for after the last file leaves Finished.
            if (end == Phase::Finished && stop_ &&
                (snapshot_.reading || snapshot_.done < snapshot_.total)) {
                end = Phase::Stopped;
            }
            // Plan turns a stop during the reading into an exception, and that one is shown as
            // Stopped without an error.
            if (end == Phase::Failed && stop_ && snapshot_.reading) {
                end = Phase::Stopped;  // the reading was stopped
                error.clear();
            }
            snapshot_.phase = end;
            snapshot_.error = error;
            ++snapshot_.version;
        }
        changed_.notify_all();
    });
}
