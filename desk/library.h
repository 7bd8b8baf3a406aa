#pragma once

#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <memory>

#include "desk/deskservice.h"
#include "library/importrunner.h"

// The song library's import for the admin's pages: one dry run or import at a
// time, run in the background on a connection of its own (an import of
// thousands of files takes minutes and must not hold the desk's database
// thread), its progress read by the pages as often as they like. The import's
// record lives in the songs database, so a page closed or a desk restarted
// loses nothing: an unfinished import is resumed by its id.
//
// The request body of a dry run or an import:
//   {"sources": [{"folder": "/srv/lyrabox/incoming/x", "pattern": "Artist - Title"}, ...],
//    "group": 2, "hits": false, "new": true, "hd": false, "date": "2026-12-01",
//    "with_duplicates": false}
// "pattern" as lyrabox-library takes it; "date" may be left out (today).
class DeskLibrary {
public:
    DeskLibrary(const DeskSettings& settings, const DatabaseAccount& account, TLibraryPlaces places,
                int jobs = 2);

    // Refuse with DeskError: 400 field_invalid for a bad body, 409
    // import_running while a job runs.
    void DryRun(const StaffAccount& by, const QJsonObject& body);
    void Start(const StaffAccount& by, const QJsonObject& body);
    void Resume(const StaffAccount& by, qint64 importId);
    // Stops the job that runs after the file at hand.
    void Stop();

    const TLibraryPlaces& Places() const { return places_; }
    // Removes a song's files (<idlagu>.<ext>, every extension) from the
    // library folder; returns their names. Throws DeskError 500 library_file
    // naming a file that cannot be removed.
    QStringList RemoveFiles(int idlagu) const;
    // The library folder's song files by song id (<idlagu>.<ext>), and the
    // names of any other file in it (what no song can own). Files an import
    // is bringing in (hidden) are left out.
    struct TFiles {
        QMap<int, QStringList> byId;
        QStringList strays;
    };
    TFiles Files() const;
    // The folders an admin may pick: the import roots for an empty path, else
    // the folders right under path, which must lie under a root. Refuses with
    // DeskError 400 field_invalid a path outside the roots or no folder.
    // {"path", "parent" (empty at a root), "folders": [absolute paths]}
    QJsonObject Folders(const QString& path) const;

    // {"phase": "idle|running|finished|stopped|failed", "dry_run", "import_id",
    //  "reading", "done", "total", "error", "version", "runner", "lines": [...]
    //  (a finished dry run's, each {"state", "source", "companion", "title",
    //  "artist", "seconds", "reason", "idlagu"})}. "version" grows with every
    //  change of this program's runner, which "runner" names: answers that
    //  arrive out of order are put back in order by the pair.
    QJsonObject State() const;
    // Waits until no job runs, at most timeout; true when none runs.
    bool WaitIdle(std::chrono::milliseconds timeout) const { return runner_->WaitIdle(timeout); }

private:
    TLibraryPlaces places_;
    std::unique_ptr<TImportRunner> runner_;
    // Names this runner, whose versions start again with the program.
    const QString runnerName_;
};
