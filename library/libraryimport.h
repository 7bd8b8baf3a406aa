#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "library/namepattern.h"

class TAdoConnection;
class TMediaProbe;

// Importing folders of song files into the catalogue: a dry run that reads
// every file and says what would become of it, and the import itself, which
// writes the songs (their lagu rows, whose triggers keep the search's word
// tables in step) and lays their files out in the library folder as
// <idlagu>.<ext>. An import's state lives in the songs database
// (library_import, library_import_file), so one cut off part-way is resumed
// without doubling a song.

// Where the library lives and what may be imported from ([Library] of the
// desk's settings, see LoadLibraryPlaces).
struct TLibraryPlaces {
    QString libraryFolder;    // the songs' files, <idlagu>.<ext>
    QStringList importRoots;  // folders (with everything under them) an admin may import
};

// Reads [Library] Folder and ImportRoots (folders separated by ":") from a
// settings file. Throws std::runtime_error naming the file when it cannot be
// read or names no library folder.
TLibraryPlaces LoadLibraryPlaces(const QString& settingsFile);

// A folder to import, with everything under it, and how its file names read.
// A file under two of an import's folders goes by the deeper one's pattern.
struct TImportSource {
    QString folder;
    TNamePattern pattern;
};

// What the admin picks for every song of one import.
struct TImportChoices {
    int idgolongan = 0;
    bool hits = false;
    bool baru = false;
    bool hd = false;
    QDate tanggalmasuk = QDate::currentDate();
    // Likely duplicates are listed; with this they are added all the same
    // (another singer's version, another supplier's video).
    bool withDuplicates = false;
    QString startedBy;  // the account that started it, for the record
};

// One line of a dry run or of an import's record.
struct TImportEntry {
    enum class State {
        Add,         // would be added (dry run); to add (import)
        Written,     // the song is in the catalogue, its file not yet in place
        Placed,      // the song and its file are in place
        Unreadable,  // the file (or folder) cannot be read: reason says why
        Duplicate,   // likely the same as a song already there: idlagu is that song
        Bad,         // bad input: reason says what
    };

    QString source{};     // the song file (for CD+G the graphics), or a folder
    QString companion{};  // the MP3 of a CD+G song
    QString title{};
    QString artist{};
    int seconds = 0;
    State state = State::Add;
    QString reason{};
    int idlagu = 0;  // the song written, or the song it is likely a duplicate of
};

QString StateName(TImportEntry::State state);

struct TImportProgress {
    int importId = 0;
    bool reading = false;  // still reading the files (done and total count them)
    int done = 0;          // files gone through
    int total = 0;         // files to go through
    TImportEntry last{};   // the file just gone through
};
// Called as each file is gone through; returning false stops the import
// there (it stays resumable). An exception it throws leaves the import as
// it stands, as a cut-off would.
using TImportProgressFn = std::function<bool(const TImportProgress&)>;

// An import's record, as a progress page shows it.
struct TImportStatus {
    int importId = 0;
    bool finished = false;
    QString sources;
    int total = 0;
    int toAdd = 0;  // still to be added
    int added = 0;
    int unreadable = 0;
    int duplicates = 0;
    int bad = 0;
};

// Runs on the thread of its connection (Qt's connections belong to the thread
// that made them) and blocks it while it reads and writes; a program with
// pages runs it on a thread of its own and shows Status(), which any other
// connection can read while it runs.
class TLibraryImport {
public:
    // songs: the songs database; probe reads the files (jobs of them at once).
    TLibraryImport(TAdoConnection& songs, TLibraryPlaces places, const TMediaProbe& probe,
                   int jobs = 2);

    // Reads every file of the sources and says what would become of it.
    // Writes nothing. Throws std::invalid_argument for choices that cannot be
    // imported at all (a song group that does not exist); a source folder
    // that is missing, unreadable or outside the import roots is a Bad line.
    QList<TImportEntry> DryRun(const QList<TImportSource>& sources, const TImportChoices& choices,
                               const TImportProgressFn& progress = {});

    // Reads the files as DryRun does, records the import and everything it
    // found, and writes the songs. Returns the import's id. One import runs
    // at a time on a catalogue: Start and Resume throw std::runtime_error
    // while another one runs (from this or another program).
    int Start(const QList<TImportSource>& sources, const TImportChoices& choices,
              const TImportProgressFn& progress = {});
    // Goes on with an import that did not finish: songs already written are
    // not written again. Throws std::invalid_argument for an unknown import.
    void Resume(int importId, const TImportProgressFn& progress = {});

    // Imports not finished, oldest first.
    QList<int> Unfinished();
    TImportStatus Status(int importId);
    // Every line of an import's record, in its order.
    QList<TImportEntry> Entries(int importId);

private:
    QList<TImportEntry> Plan(const QList<TImportSource>& sources, const TImportChoices& choices,
                             const TImportProgressFn& progress);
    void Run(int importId, const TImportProgressFn& progress);

    TAdoConnection& songs_;
    TLibraryPlaces places_;
    const TMediaProbe& probe_;
    int jobs_;
};
