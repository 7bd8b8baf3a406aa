/*
 * Imports song files from allowed folders into a library folder and a song catalogue, in two
 * parts. Plan walks the source folders, pairs CD+G graphics with their audio, reads the songs'
 * facts on several threads, and names each song and checks it for duplicates; DryRun returns that
 * plan as it is. Start records the plan in library_import and library_import_file in one
 * transaction and then calls Run, which writes each pending song and places its files row by row.
 * Because every row's state is saved as it moves, Resume can call Run again after a cut-off. Start
 * and Resume hold a server lock that lets only one import run per catalogue.
 */
#include "library/libraryimport.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "app/adoconnection.h"
#include "app/adotransaction.h"
#include "app/inifile.h"
#include "app/queryerror.h"
#include "library/mediaprobe.h"
#include "library/songfiles.h"

namespace fs = std::filesystem;
using State = TImportEntry::State;

namespace {

// The catalogue's columns hold this many characters.
constexpr int kNameColumnLength = 150;

// ---- Statements (every value bound) ---------------------------------------------

QSqlQuery Statement(TAdoConnection& connection, const QString& sql,
                    const QVariantList& values = {}) {
    // Every statement is prepared and takes its values positionally; it is returned forward-only,
    // before its first row.
    connection.EnsureOpen();
    QSqlQuery query(connection.Database());
    query.setForwardOnly(true);
    const auto started = std::chrono::steady_clock::now();
    bool ok = query.prepare(sql);
    for (const QVariant& value : values) {
        // A text left empty is stored as empty; a NULL is never meant by one.
        const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
        query.addBindValue(nullText ? QVariant(QStringLiteral("")) : value);
    }
    if (!ok || !query.exec()) {
        ThrowQueryError(query, connection, started);
    }
    return query;
}

struct TStateName {
    State state;
    const char* name;
};
// The text each State is stored as in library_import_file.state (Add is stored as 'pending');
// StateName and StateFromName both look it up here.
constexpr TStateName kStateNames[] = {
    {State::Add, "pending"},           {State::Written, "written"},     {State::Placed, "placed"},
    {State::Unreadable, "unreadable"}, {State::Duplicate, "duplicate"}, {State::Bad, "bad"},
};

State StateFromName(const QString& name) {
    for (const TStateName& known : kStateNames) {
        if (name == QLatin1String(known.name)) {
            return known.state;
        }
    }
    // A state text missing from the table throws instead of being guessed, so Run, Status and
    // Entries stop on such a row.
    throw std::runtime_error("unknown import state " + name.toStdString());
}

// ---- Reading the folders ------------------------------------------------------

QString PathText(const fs::path& path) {
    // PathText and PathOf convert between filesystem paths and QString using Qt's file-name
    // encoding in both directions.
    return QFile::decodeName(path.native().c_str());
}
fs::path PathOf(const QString& text) {
    return fs::path(QFile::encodeName(text).toStdString());
}

// The canonical form of a folder, or empty when it does not exist.
QString CanonicalFolder(const QString& folder) {
    // canonicalFilePath resolves links and . and .., so a source and a root given in different
    // forms compare as equal.
    return QFileInfo(folder).canonicalFilePath();
}

bool IsUnder(const QString& path, const QString& root) {
    // The root counts only as a whole folder: "/music/pop" is under "/music", but "/musicals" is
    // not; a root that already ends in '/', such as "/", is used as it is.
    return path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

// Why a source folder cannot be imported; empty when it can.
QString SourceFault(const QString& canonical, const QStringList& roots, const QString& library) {
    // The checks run in this order, so a missing folder is reported as missing before any rule
    // about roots applies.
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir()) {
        return QStringLiteral("the folder does not exist");
    }
    // The library, and any folder inside it, is refused, so an import never reads files back out
    // of the library.
    if (!library.isEmpty() && IsUnder(canonical, library)) {
        return QStringLiteral("the folder is the song library itself");
    }
    // Each root is made canonical too, so a root given through a link still matches; a root that
    // does not exist matches nothing, and an empty list refuses every folder.
    const bool allowed = std::any_of(roots.begin(), roots.end(), [&](const QString& root) {
        const QString canonicalRoot = CanonicalFolder(root);
        return !canonicalRoot.isEmpty() && IsUnder(canonical, canonicalRoot);
    });
    if (!allowed) {
        return roots.isEmpty()
                   ? QStringLiteral(
                         "no folder may be imported from: [Library] ImportRoots is empty")
                   : QStringLiteral(
                         "the folder is outside the folders songs may be imported from (%1)")
                         .arg(roots.join(QStringLiteral(", ")));
    }
    // Listing a folder needs read permission and opening the files in it needs execute permission,
    // so both are checked.
    if (!QFileInfo(canonical).isReadable() || !QFileInfo(canonical).isExecutable()) {
        return QStringLiteral("the folder cannot be read");
    }
    return {};
}

struct TFound {
    int source = 0;  // index of the source whose pattern applies
    size_t sourceDepth = 0;
};

// Every regular file under folder (not following links to folders, which may
// loop; leaving out the library), each for the deepest source that holds it;
// a sub-folder that cannot be read is one Unreadable line.
void Collect(const fs::path& folder, int source, size_t sourceDepth, const fs::path& library,
             std::map<fs::path, TFound>& found, QList<TImportEntry>& lines) {
    std::error_code error;
    // The error_code form turns an unreadable folder into one Unreadable line instead of an
    // exception, and the walk goes on with the other folders.
    fs::directory_iterator listing(folder, error);
    if (error) {
        lines.append({.source = PathText(folder),
                      .state = State::Unreadable,
                      .reason = QStringLiteral("the folder cannot be read: ") +
                                QString::fromStdString(error.message())});
        return;
    }
    for (const fs::directory_entry& entry : listing) {
        const QString name = PathText(entry.path().filename());
        // A hidden sub-folder is skipped as well, so nothing under it is collected.
        if (name.startsWith(u'.')) {
            continue;  // hidden files, and half-copied ones of other programs
        }
        std::error_code typeError;
        // is_symlink looks at the entry itself, so a link to a folder is neither walked nor
        // collected; a link to a file passes is_regular_file and is collected.
        if (entry.is_directory(typeError) && !entry.is_symlink(typeError)) {
            // library is canonical and these paths come from a canonical source, so a library
            // folder that sits inside a source is recognised and left out.
            if (entry.path() != library) {
                Collect(entry.path(), source, sourceDepth, library, found, lines);
            }
        } else if (entry.is_regular_file(typeError)) {
            auto known = found.find(entry.path());
            // The deepest source wins whatever the order: with sources "/srv/music" (depth 2) and
            // "/srv/music/pop" (depth 3), a file under pop takes pop's pattern; at equal depth the
            // first source to find the file keeps it.
            if (known == found.end() || known->second.sourceDepth < sourceDepth) {
                found[entry.path()] = {source, sourceDepth};
            }
        }
    }
}

QString FoldedKey(const QString& title, const QString& artist) {
    auto fold = [](const QString& text) {
        QString folded;
        // Normalization form D splits an accented letter into its base and a non-spacing mark, and
        // dropping the marks and folding case gives "Beyoncé" and "BEYONCE" the same key; the '\n'
        // between the two parts keeps title "ab" with artist "c" apart from "a" with "bc".
        for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
            if (c.category() != QChar::Mark_NonSpacing) {
                folded.append(c);
            }
        }
        return folded.toCaseFolded();
    };
    return fold(title) + u'\n' + fold(artist);
}

int CharacterCount(const QString& text) {
    // Counts code points, the way the server counts characters.
    return static_cast<int>(text.toUcs4().size());
}

// A text cut to what its column holds, counted in characters as the server
// counts them (a character beyond the basic plane is two of QString's units).
QString ColumnText(const QString& text, int characters) {
    // A 151-character title is cut to its first 150 code points; a character beyond the basic
    // plane counts once, although it takes two QString units.
    const QList<uint> codePoints = text.toUcs4();
    return codePoints.size() <= characters
               ? text
               : QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()),
                                   characters);
}

// ---- Laying the files out -------------------------------------------------------

// Brings source into the library under the hidden name part: a hard link
// where the file system allows it, else a copy; never a move. Returns why the
// source cannot be read, empty when it is staged; throws std::runtime_error
// when the library cannot take it (it is full, or not writable), which stops
// the import until that is put right.
QString Stage(const QString& source, const QString& part) {
    // The link or copy is made of a link's target, and a dangling link ends up here as unreadable.
    const QString original = QFileInfo(source).canonicalFilePath();  // a link's target
    if (original.isEmpty() || !QFileInfo(original).isReadable()) {
        return QStringLiteral("the file is gone or cannot be read");
    }
    // A part left by an earlier attempt that was cut off is removed first, because link() fails
    // when the new name exists and QFile::copy does not overwrite.
    QFile::remove(part);
    const QByteArray from = QFile::encodeName(original);
    const QByteArray to = QFile::encodeName(part);
    // A hard link shares the file's data, so it takes no space and leaves the original where it
    // is.
    if (::link(from.constData(), to.constData()) == 0) {
        return {};
    }
    const int reason = errno;
    // These errors mean only that a hard link cannot be made here (another file system, links
    // refused or unsupported, too many links), so a copy is tried; any other error belongs to the
    // library and stops the import.
    if (reason != EXDEV && reason != EPERM && reason != EMLINK && reason != EOPNOTSUPP) {
        throw std::runtime_error("cannot link " + original.toStdString() +
                                 " into the library: " + std::strerror(reason));
    }
    QFile copy(original);
    // The copy can fail on either side, so the original's readability decides the blame.
    if (!copy.copy(part)) {
        const QString why = copy.errorString();
        QFile::remove(part);
        // When the original has become unreadable the file gets an Unreadable line; otherwise the
        // library is at fault, and the import stops until that is put right.
        if (!QFileInfo(original).isReadable()) {
            return QStringLiteral("the file cannot be read: ") + why;
        }
        throw std::runtime_error("cannot copy " + original.toStdString() +
                                 " into the library: " + why.toStdString());
    }
    return {};
}

// Renames a staged file into place, replacing whatever was there.
void Settle(const QString& part, const QString& target) {
    // The part and the target are both in the library folder, so rename replaces the target in one
    // step and a reader never sees half a file.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) !=
        0) {
        throw std::runtime_error("cannot put " + target.toStdString() +
                                 " in place: " + std::strerror(errno));
    }
}

// One import at a time on a catalogue: two at once could each add a song the
// other adds. A server-side lock of the session, so a program that dies
// releases it with its connection.
class TImportLock {
public:
    explicit TImportLock(TAdoConnection& songs) : songs_(songs) {
        // A wait of 0 takes the lock only when it is free; 0 (held by another session) and NULL
        // (an error) both fail the toInt check and throw.
        QSqlQuery got = Statement(songs_, QStringLiteral("SELECT GET_LOCK(%1, 0)").arg(kName));
        if (!got.next() || got.value(0).toInt() != 1) {
            throw std::runtime_error(
                "another import into this catalogue is running; start or resume this one when "
                "it has finished");
        }
    }
    ~TImportLock() {
        try {
            Statement(songs_, QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(kName));
        } catch (...) {
            // A session that is gone has released it.
        }
    }
    TImportLock(const TImportLock&) = delete;
    TImportLock& operator=(const TImportLock&) = delete;

    // This is SQL text spliced into the statement, not a bound value: the server builds the name
    // from the current database and cuts it to 64 characters, the longest name it takes, so
    // imports into different catalogues on one server do not block each other.
    static constexpr char kName[] = "LEFT(CONCAT('lyrabox_import.', DATABASE()), 64)";

private:
    TAdoConnection& songs_;
};

}  // namespace

QString StateName(TImportEntry::State state) {
    for (const TStateName& known : kStateNames) {
        if (known.state == state) {
            return QLatin1String(known.name);
        }
    }
    // Empty for a state that the table does not list.
    return {};
}

TLibraryPlaces LoadLibraryPlaces(const QString& settingsFile) {
    // Checked first so that an unreadable file is reported as such rather than as a missing Folder
    // setting.
    if (!QFileInfo(settingsFile).isReadable()) {
        throw std::runtime_error(settingsFile.toStdString() + ": the settings file cannot be read");
    }
    const TIniFile ini(settingsFile);
    TLibraryPlaces places;
    places.libraryFolder =
        ini.ReadString(QStringLiteral("Library"), QStringLiteral("Folder"), QString()).trimmed();
    // Folder must be absolute, so the library's place does not depend on the program's working
    // folder.
    if (places.libraryFolder.isEmpty() || !QDir::isAbsolutePath(places.libraryFolder)) {
        throw std::runtime_error(settingsFile.toStdString() +
                                 ": [Library] Folder must name the library's folder, absolute");
    }
    // ImportRoots is a colon-separated list; blank pieces are dropped, so "/srv/a: :/srv/b" gives
    // two roots.
    for (const QString& root :
         ini.ReadString(QStringLiteral("Library"), QStringLiteral("ImportRoots"), QString())
             .split(u':', Qt::SkipEmptyParts)) {
        if (!root.trimmed().isEmpty()) {
            places.importRoots << root.trimmed();
        }
    }
    return places;
}

// jobs below 1 are raised to 1, so at least one reader always runs.
TLibraryImport::TLibraryImport(TAdoConnection& songs, TLibraryPlaces places,
                               const TMediaProbe& probe, int jobs)
    : songs_(songs), places_(std::move(places)), probe_(probe), jobs_(std::max(1, jobs)) {}

QList<TImportEntry> TLibraryImport::DryRun(const QList<TImportSource>& sources,
                                           const TImportChoices& choices,
                                           const TImportProgressFn& progress) {
    return Plan(sources, choices, progress);
}

QList<TImportEntry> TLibraryImport::Plan(const QList<TImportSource>& sources,
                                         const TImportChoices& choices,
                                         const TImportProgressFn& progress) {
    // The group is checked first, so a wrong group fails before any folder is read.
    if (!Statement(songs_, QStringLiteral("SELECT 1 FROM golongan WHERE idgolongan = ?"),
                   {choices.idgolongan})
             .next()) {
        throw std::invalid_argument(QStringLiteral("the song group %1 does not exist")
                                        .arg(choices.idgolongan)
                                        .toStdString());
    }
    if (sources.isEmpty()) {
        throw std::invalid_argument("no folder to import");
    }

    // The files, each under the deepest source that holds it.
    QList<TImportEntry> lines;
    std::map<fs::path, TFound> found;
    const QString library = CanonicalFolder(places_.libraryFolder);
    for (int index = 0; index < sources.size(); ++index) {
        // A source that fails its checks becomes a Bad line naming the folder as given, and the
        // other sources are still read.
        const QString canonical = CanonicalFolder(sources[index].folder);
        const QString fault = SourceFault(canonical, places_.importRoots, library);
        if (!fault.isEmpty()) {
            lines.append({.source = sources[index].folder, .state = State::Bad, .reason = fault});
            continue;
        }
        // Depth is the number of '/' in the canonical path: "/srv/music" has 2 and
        // "/srv/music/pop" has 3.
        const size_t depth = static_cast<size_t>(canonical.count(u'/'));
        Collect(PathOf(canonical), index, depth, PathOf(library), found, lines);
    }

    // Songs: files with a song's extension; a CD+G file takes the MP3 of its
    // name beside it, which is then no song of its own.
    struct TSong {
        TImportEntry entry;
        int source = 0;
    };
    std::vector<TSong> songs;
    std::map<fs::path, fs::path> mp3ByName;  // folder/stem -> the MP3 of that name
    for (const auto& [path, file] : found) {
        if (songfiles::ExtensionOf(PathText(path)) == QLatin1String(songfiles::kCdgAudio)) {
            // Keyed by folder and name without extension: "/a/Song" with the kCdgAudio extension
            // is filed under "/a/Song".
            mp3ByName.emplace(path.parent_path() / path.stem(), path);
        }
    }
    std::map<fs::path, fs::path> cdgAudio;  // the MP3 for each CD+G file
    std::set<fs::path> pairedAudio;
    for (const auto& [path, file] : found) {
        if (songfiles::ExtensionOf(PathText(path)) == QLatin1String(songfiles::kCdg)) {
            // A CD+G file pairs with the audio of the same folder and name, and pairedAudio keeps
            // that audio from counting as a song of its own.
            auto audio = mp3ByName.find(path.parent_path() / path.stem());
            if (audio != mp3ByName.end()) {
                cdgAudio[path] = audio->second;
                pairedAudio.insert(audio->second);
            }
        }
    }
    for (const auto& [path, file] : found) {
        // RankOf gives nothing for a file that is not a song, and such files are left out.
        if (!songfiles::RankOf(PathText(path)) || pairedAudio.count(path) != 0) {
            continue;  // pictures, lyrics, subtitles; the sound of a CD+G pair
        }
        TSong song{{.source = PathText(path)}, file.source};
        if (songfiles::ExtensionOf(song.entry.source) == QLatin1String(songfiles::kCdg)) {
            auto audio = cdgAudio.find(path);
            if (audio == cdgAudio.end()) {
                // A CD+G file without its audio is marked now and is not read.
                song.entry.state = State::Unreadable;
                song.entry.reason = QStringLiteral("CD+G graphics without their MP3 beside them");
            } else {
                song.entry.companion = PathText(audio->second);
            }
        }
        songs.push_back(song);
    }

    // Reading the files, jobs_ at once.
    std::vector<TMediaFacts> facts(songs.size());
    // facts has one slot per song and next hands out each index once, so every slot is written by
    // a single thread and needs no lock.
    std::atomic<size_t> next{0};
    int done = 0;  // counted under reporting
    std::atomic<bool> stop{false};
    std::mutex reporting;
    std::exception_ptr failure;
    auto work = [&] {
        // A reader stops taking indices when they run out or when stop is set by any reader.
        for (size_t i = next++; i < songs.size() && !stop; i = next++) {
            const TImportEntry& entry = songs[i].entry;
            if (entry.state == State::Add) {
                try {
                    // A CD+G pair is read through its audio file.
                    facts[i] =
                        probe_.Probe(entry.companion.isEmpty() ? entry.source : entry.companion);
                } catch (const std::exception& error) {
                    // A probe that throws becomes that file's fault instead of ending the reading.
                    facts[i].fault = QString::fromUtf8(error.what());
                }
            }
            if (progress) {
                // Counted under the lock, so that two readers finishing at once
                // never report the higher count first and leave the lower.
                std::lock_guard lock(reporting);
                const int count = ++done;
                try {
                    // A false return or an exception from progress sets stop for every reader; the
                    // exception is kept and rethrown only after all threads have joined, so it
                    // never escapes a thread.
                    if (!stop && !progress({.reading = true,
                                            .done = count,
                                            .total = static_cast<int>(songs.size()),
                                            .last = entry})) {
                        stop = true;
                    }
                } catch (...) {
                    failure = std::current_exception();
                    stop = true;
                }
            }
        }
    };
    std::vector<std::thread> workers;
    // min(jobs_, songs) - 1 extra threads join this one: with jobs_ 2 and 10 songs, one extra
    // thread runs; with no songs, none runs and work returns at once.
    for (int i = 1; i < std::min<int>(jobs_, static_cast<int>(songs.size())); ++i) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread& worker : workers) {
        worker.join();
    }
    // The exception from progress takes precedence over the stop it caused.
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (stop) {
        // A stop ends Plan with an exception, so Start never records half a plan.
        throw std::runtime_error("the reading of the files was stopped");
    }

    // Names, lengths and duplicates.
    QHash<QString, QString> inThisImport;  // folded title and artist -> first file
    for (size_t i = 0; i < songs.size(); ++i) {
        TImportEntry& entry = songs[i].entry;
        // Lines decided before the reading, such as CD+G without audio, pass through unchanged.
        if (entry.state != State::Add) {
            lines.append(entry);
            continue;
        }
        if (!facts[i].readable) {
            entry.state = State::Unreadable;
            entry.reason = facts[i].fault;
            lines.append(entry);
            continue;
        }
        entry.seconds = facts[i].seconds;
        // The pattern of the source under which the file was collected.
        const TNamePattern& pattern = sources[songs[i].source].pattern;
        const QString name = PathText(PathOf(entry.source).stem());
        // The name pattern is tried first, and the file's tags only when the name does not match.
        if (auto names = pattern.Match(name)) {
            entry.title = names->title;
            entry.artist = names->artist;
        } else {
            entry.title = CatalogueText(facts[i].title);
            entry.artist = CatalogueText(facts[i].artist);
            if (entry.title.isEmpty() || entry.artist.isEmpty()) {
                entry.state = State::Bad;
                entry.reason =
                    pattern.kind() == TNamePattern::Kind::Tags
                        ? QStringLiteral("the file has no title and artist tags")
                        : QStringLiteral(
                              "the name does not match \"%1\" and the file has no title and "
                              "artist tags")
                              .arg(pattern.Text());
                lines.append(entry);
                continue;
            }
        }
        // The first name that is too long gives the reason, since the check needs the line still
        // in Add.
        for (const auto& [what, text] : {std::pair{QStringLiteral("title"), entry.title},
                                         std::pair{QStringLiteral("artist"), entry.artist}}) {
            if (entry.state == State::Add && CharacterCount(text) > kNameColumnLength) {
                entry.state = State::Bad;
                entry.reason = QStringLiteral("the %1 is longer than %2 characters")
                                   .arg(what)
                                   .arg(kNameColumnLength);
            }
        }
        // The catalogue's match is found by its own collation; within this import FoldedKey
        // imitates it, and the earliest matching song's id is kept in idlagu.
        if (entry.state == State::Add) {
            // The catalogue's collation ignores case and accents.
            QSqlQuery same = Statement(songs_,
                                       QStringLiteral("SELECT idlagu FROM lagu WHERE judul = ? AND "
                                                      "artis = ? ORDER BY idlagu LIMIT 1"),
                                       {entry.title, entry.artist});
            const QString key = FoldedKey(entry.title, entry.artist);
            if (same.next()) {
                entry.state = State::Duplicate;
                entry.idlagu = same.value(0).toInt();
                entry.reason =
                    QStringLiteral("likely the same as song %1 in the catalogue").arg(entry.idlagu);
            } else if (inThisImport.contains(key)) {
                entry.state = State::Duplicate;
                entry.reason = QStringLiteral("likely the same as %1 in this import")
                                   .arg(inThisImport.value(key));
            } else {
                // The first file of each key is the one that later duplicates name.
                inThisImport.insert(key, entry.source);
            }
        }
        lines.append(entry);
    }
    // Lines from faulty sources and unreadable folders come first, then songs in path order; Start
    // numbers the rows in this order.
    return lines;
}

int TLibraryImport::Start(const QList<TImportSource>& sources, const TImportChoices& choices,
                          const TImportProgressFn& progress) {
    // The lock is taken before planning, so no other import can add a song between the duplicate
    // check and the writing.
    const TImportLock lock(songs_);
    const QList<TImportEntry> lines = Plan(sources, choices, progress);
    QStringList sourceLines;
    for (const TImportSource& source : sources) {
        // Each source is stored as its pattern's text and its folder separated by a tab, one
        // source per line.
        sourceLines << source.pattern.Text() + u'\t' + source.folder;
    }

    // The import and everything it found, at once: cut off before the commit,
    // nothing of it is left.
    TAdoTransaction transaction(songs_);
    // Inside the transaction, so a cut-off before Commit leaves neither the import nor any of its
    // rows.
    Statement(
        songs_,
        QStringLiteral(
            "INSERT INTO library_import (sources, idgolongan, hits, baru, hd, "
            "tanggalmasuk, with_duplicates, started_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {sourceLines.join(u'\n'), choices.idgolongan, int{choices.hits}, int{choices.baru},
         int{choices.hd}, choices.tanggalmasuk, int{choices.withDuplicates}, choices.startedBy});
    // LAST_INSERT_ID belongs to this session, so it is the id of the row just inserted.
    QSqlQuery last = Statement(songs_, QStringLiteral("SELECT LAST_INSERT_ID()"));
    last.next();
    const int id = last.value(0).toInt();
    // Rows go in batches: 450 lines make statements of 200, 200 and 50 rows, numbered seq 1 to
    // 450.
    constexpr qsizetype kRowsPerStatement = 200;
    for (qsizetype first = 0; first < lines.size(); first += kRowsPerStatement) {
        const qsizetype end = std::min(lines.size(), first + kRowsPerStatement);
        QString sql = QStringLiteral(
            "INSERT INTO library_import_file (import_id, seq, source, companion, judul, artis, "
            "durasi, state, reason, idlagu) VALUES ");
        QVariantList values;
        for (qsizetype i = first; i < end; ++i) {
            const TImportEntry& line = lines[i];
            State state = line.state;
            // With duplicates allowed, a duplicate is stored as pending so Run adds it anyway; its
            // reason still names the likely match.
            if (state == State::Duplicate && choices.withDuplicates) {
                state = State::Add;
            }
            sql += (i == first ? QString() : QStringLiteral(", ")) +
                   QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            values << id << static_cast<int>(i + 1) << line.source << line.companion
                   << ColumnText(line.title, kNameColumnLength)
                   << ColumnText(line.artist, kNameColumnLength) << line.seconds << StateName(state)
                   << ColumnText(line.reason, 1000)
                   << (line.idlagu > 0 ? QVariant(line.idlagu)
                                       : QVariant(QMetaType(QMetaType::Int)));
        }
        Statement(songs_, sql, values);
    }
    // Committed before Run, so a cut-off during Run leaves a plan that Resume can finish.
    transaction.Commit();
    // Run goes on under the same lock.
    Run(id, progress);
    return id;
}

void TLibraryImport::Resume(int importId, const TImportProgressFn& progress) {
    // Checked before the lock, so an id that does not exist is reported as such rather than as a
    // clash with another import.
    if (!Statement(songs_, QStringLiteral("SELECT 1 FROM library_import WHERE id = ?"), {importId})
             .next()) {
        throw std::invalid_argument(
            QStringLiteral("there is no import %1").arg(importId).toStdString());
    }
    const TImportLock lock(songs_);
    Run(importId, progress);
}

void TLibraryImport::Run(int importId, const TImportProgressFn& progress) {
    QSqlQuery import = Statement(songs_,
                                 QStringLiteral("SELECT idgolongan, hits, baru, hd, tanggalmasuk, "
                                                "state FROM library_import WHERE id = ?"),
                                 {importId});
    if (!import.next()) {
        throw std::invalid_argument(
            QStringLiteral("there is no import %1").arg(importId).toStdString());
    }
    // Kept in the order of the tail of the lagu insert's columns.
    const QVariantList songColumns = {import.value(0), import.value(1), import.value(2),
                                      import.value(3), import.value(4)};
    // An import already done is left as it is, and a Resume of it does nothing.
    if (import.value(5).toString() == QLatin1String("done")) {
        return;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(places_.libraryFolder)) {
        throw std::runtime_error("cannot make the library folder " +
                                 places_.libraryFolder.toStdString());
    }

    struct TRow {
        int seq;
        TImportEntry entry;
    };
    QList<TRow> rows;
    // Only pending and written rows still need work; every other state is final.
    QSqlQuery left =
        Statement(songs_,
                  QStringLiteral("SELECT seq, source, companion, judul, artis, durasi, "
                                 "state, idlagu FROM library_import_file WHERE import_id "
                                 "= ? AND state IN ('pending', 'written') ORDER BY seq"),
                  {importId});
    while (left.next()) {
        rows.append({left.value(0).toInt(),
                     {.source = left.value(1).toString(),
                      .companion = left.value(2).toString(),
                      .title = left.value(3).toString(),
                      .artist = left.value(4).toString(),
                      .seconds = left.value(5).toInt(),
                      .state = StateFromName(left.value(6).toString()),
                      .idlagu = left.value(7).toInt()}});
    }

    const QString library = QDir(places_.libraryFolder).absolutePath() + u'/';
    // A song's files: (staged name, name in the library, original) for the
    // song file and a CD+G song's MP3.
    struct TFile {
        QString part;
        QString target;
        QString source;
    };
    auto filesOf = [&](int seq, const TImportEntry& entry) {
        QList<TFile> files;
        for (const QString& source : {entry.source, entry.companion}) {
            if (source.isEmpty()) {
                continue;
            }
            const QString extension = songfiles::ExtensionOf(source);
            // The part's name depends only on the import and seq, so a file can be staged before
            // the song has an id: import 7, row 12 with extension e is staged as ".import-7-12"
            // followed by e and ".part", and placed as the song's id followed by e.
            files.append(
                {library +
                     QStringLiteral(".import-%1-%2%3.part").arg(importId).arg(seq).arg(extension),
                 library + QString::number(entry.idlagu) + extension, source});
        }
        return files;
    };
    // Saves a row's state, reason and song id; an idlagu of 0 is stored as NULL.
    auto setState = [&](int seq, const TImportEntry& entry) {
        Statement(songs_,
                  QStringLiteral("UPDATE library_import_file SET state = ?, reason = ?, idlagu = "
                                 "? WHERE import_id = ? AND seq = ?"),
                  {StateName(entry.state), ColumnText(entry.reason, 1000),
                   entry.idlagu > 0 ? QVariant(entry.idlagu) : QVariant(QMetaType(QMetaType::Int)),
                   importId, seq});
    };

    int done = 0;
    for (TRow& row : rows) {
        TImportEntry& entry = row.entry;
        QString fault;
        if (entry.state == State::Add) {
            // The files first, under hidden names; then the song and its
            // record in one transaction, so a cut-off leaves both or neither;
            // then the files under the song's id.
            for (const TFile& file : filesOf(row.seq, entry)) {
                // Staging stops at the first file that cannot be read.
                if (fault.isEmpty()) {
                    fault = Stage(file.source, file.part);
                }
            }
            if (!fault.isEmpty()) {
                // Every part of the song is removed, including those staged before the fault.
                for (const TFile& file : filesOf(row.seq, entry)) {
                    QFile::remove(file.part);
                }
                entry.state = State::Unreadable;
                entry.reason = fault;
            } else {
                // The song and its row's Written state commit together, so after a cut-off either
                // both exist, with the song's id in the row, or neither does.
                TAdoTransaction transaction(songs_);
                Statement(songs_,
                          QStringLiteral("INSERT INTO lagu (judul, artis, durasi, idgolongan, "
                                         "hits, baru, hd, tanggalmasuk) VALUES (?, ?, ?, ?, ?, ?, "
                                         "?, ?)"),
                          QVariantList{entry.title, entry.artist, entry.seconds} + songColumns);
                QSqlQuery last = Statement(songs_, QStringLiteral("SELECT LAST_INSERT_ID()"));
                last.next();
                entry.idlagu = last.value(0).toInt();
                entry.state = State::Written;
                setState(row.seq, entry);
                transaction.Commit();
            }
        }
        if (entry.state == State::Written) {
            // Again after a cut-off: a file already in place stays, a staged
            // one is put in place, a missing one is staged once more.
            for (const TFile& file : filesOf(row.seq, entry)) {
                // A target with no part left was placed by an earlier run; when both exist, the
                // part is the newer one and replaces the target.
                if (QFileInfo::exists(file.target) && !QFileInfo::exists(file.part)) {
                    continue;
                }
                // With neither the part nor the target present, the file is staged again from its
                // original.
                if (!QFileInfo::exists(file.part) && fault.isEmpty()) {
                    fault = Stage(file.source, file.part);
                }
                if (fault.isEmpty()) {
                    // Settle throws when it fails, which stops the import with the row still
                    // Written, so Resume tries it again.
                    Settle(file.part, file.target);
                }
            }
            if (fault.isEmpty()) {
                // A file of another song under this id (a removed song whose
                // id came round again) would play instead of this one.
                QStringList targets;
                for (const TFile& file : filesOf(row.seq, entry)) {
                    targets << file.target;
                }
                // Any song extension under this id that is not one of this song's files is
                // removed.
                for (const QString& extension : songfiles::Extensions()) {
                    const QString other = library + QString::number(entry.idlagu) + extension;
                    if (!targets.contains(other)) {
                        QFile::remove(other);
                    }
                }
                entry.state = State::Placed;
            } else {
                // Only when the original went away during a cut-off: the
                // song stays, and the report of songs without a file lists it.
                entry.reason = QStringLiteral(
                                   "the song was added, but its file is not in the "
                                   "library: ") +
                               fault;
                entry.state = State::Unreadable;
            }
        }
        // Each row's outcome is saved before the next one starts, so Resume continues after it.
        setState(row.seq, entry);
        ++done;
        // Asked to stop after the last file, it has nothing left to stop.
        if (progress &&
            !progress({.importId = importId,
                       .done = done,
                       .total = static_cast<int>(rows.size()),
                       .last = entry}) &&
            done < rows.size()) {
            // With 10 rows, a stop at row 4 returns here and leaves the import unfinished; a stop
            // at row 10 still goes on to mark the import done.
            return;
        }
    }
    // Reached only when every row has been handled, so later runs of this import return at once.
    Statement(songs_,
              QStringLiteral(
                  "UPDATE library_import SET state = 'done', finished_at = NOW() WHERE id = ?"),
              {importId});
}

QList<int> TLibraryImport::Unfinished() {
    QList<int> ids;
    // The imports whose record still says 'running', oldest first.
    QSqlQuery query = Statement(
        songs_,
        QStringLiteral("SELECT id FROM library_import WHERE state = 'running' ORDER BY id"));
    while (query.next()) {
        ids << query.value(0).toInt();
    }
    return ids;
}

TImportStatus TLibraryImport::Status(int importId) {
    QSqlQuery import =
        Statement(songs_, QStringLiteral("SELECT state, sources FROM library_import WHERE id = ?"),
                  {importId});
    if (!import.next()) {
        throw std::invalid_argument(
            QStringLiteral("there is no import %1").arg(importId).toStdString());
    }
    TImportStatus status{.importId = importId,
                         .finished = import.value(0).toString() == QLatin1String("done"),
                         .sources = import.value(1).toString()};
    QSqlQuery counts =
        Statement(songs_,
                  QStringLiteral("SELECT state, COUNT(*) FROM library_import_file WHERE "
                                 "import_id = ? GROUP BY state"),
                  {importId});
    while (counts.next()) {
        const int count = counts.value(1).toInt();
        status.total += count;
        // Pending and written rows both count as still to add.
        switch (StateFromName(counts.value(0).toString())) {
            case State::Add:
            case State::Written:
                status.toAdd += count;
                break;
            case State::Placed:
                status.added += count;
                break;
            case State::Unreadable:
                status.unreadable += count;
                break;
            case State::Duplicate:
                status.duplicates += count;
                break;
            case State::Bad:
                status.bad += count;
                break;
        }
    }
    return status;
}

QList<TImportEntry> TLibraryImport::Entries(int importId) {
    QList<TImportEntry> entries;
    // Every row of the import in plan order, including its reason and song id.
    QSqlQuery query =
        Statement(songs_,
                  QStringLiteral("SELECT source, companion, judul, artis, durasi, state, "
                                 "reason, idlagu FROM library_import_file WHERE "
                                 "import_id = ? ORDER BY seq"),
                  {importId});
    while (query.next()) {
        entries.append({.source = query.value(0).toString(),
                        .companion = query.value(1).toString(),
                        .title = query.value(2).toString(),
                        .artist = query.value(3).toString(),
                        .seconds = query.value(4).toInt(),
                        .state = StateFromName(query.value(5).toString()),
                        .reason = query.value(6).toString(),
                        .idlagu = query.value(7).toInt()});
    }
    return entries;
}
