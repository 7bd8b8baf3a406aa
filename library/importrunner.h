#pragma once

#include <QList>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "library/libraryimport.h"

// Runs one dry run or import at a time on a thread of its own, with its own
// connection to the songs database, for a program that must stay responsive
// meanwhile (the desk's pages): the caller starts a job and returns at once,
// and reads its progress from Snapshot() whenever it likes. The import's own
// record in the database outlives the program; a job cut off by a restart is
// resumed with Resume().
class TImportRunner {
public:
    enum class Phase {
        Idle,      // nothing has run yet
        Running,   // reading the files, or writing the songs
        Finished,  // done: a dry run's lines are in the snapshot
        Stopped,   // stopped on request; an import can be resumed
        Failed,    // error says why; an import can be resumed once put right
    };

    struct TSnapshot {
        Phase phase = Phase::Idle;
        bool dryRun = false;
        int importId = 0;      // the import (0 for a dry run, and before it is recorded)
        bool reading = false;  // still reading the files
        int done = 0;
        int total = 0;
        QString error{};
        QList<TImportEntry> lines{};  // a finished dry run's table
        // Counts every change, so a page asks for more only when it moved.
        qint64 version = 0;
    };

    // connectionString: as TAdoConnection takes it, for the songs database.
    TImportRunner(QString connectionString, TLibraryPlaces places,
                  std::chrono::milliseconds probeLimit = std::chrono::seconds(30), int jobs = 2);
    // Stops a job that runs (after the file at hand) and waits for it.
    ~TImportRunner();
    TImportRunner(const TImportRunner&) = delete;
    TImportRunner& operator=(const TImportRunner&) = delete;

    // Each throws std::logic_error while a job runs.
    void DryRun(const QList<TImportSource>& sources, const TImportChoices& choices);
    void Start(const QList<TImportSource>& sources, const TImportChoices& choices);
    void Resume(int importId);
    // Asks the job that runs to stop after the file at hand.
    void Stop();

    TSnapshot Snapshot() const;
    // Waits until no job runs, at most timeout; true when none runs.
    bool WaitIdle(std::chrono::milliseconds timeout) const;

private:
    using TJob = std::function<void(TLibraryImport&, const TImportProgressFn&)>;
    void Launch(bool dryRun, int importId, TJob job);

    QString connectionString_;
    TLibraryPlaces places_;
    std::chrono::milliseconds probeLimit_;
    int jobs_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    TSnapshot snapshot_;
    bool stop_ = false;
    std::thread thread_;
};
