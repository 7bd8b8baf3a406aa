// The import against the real MariaDB on the desk's account, with real media
// files: the dry run's table, the songs written and found by the console's
// search, the files laid out by id, and an import cut off and resumed.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "library_fixture.h"
#include "support/qt_printers.h"

namespace librarytest {
namespace {

using State = TImportEntry::State;

// Parse throws std::invalid_argument on a pattern it cannot read, so a mistyped pattern here ends
// the test with an exception rather than a wrong table.
TNamePattern Pattern(const char* text) {
    return TNamePattern::Parse(QString::fromUtf8(text));
}

// "state|title|artist|seconds|file name(s)|reason" of a line, with the file
// names relative to root.
QString Summary(const TImportEntry& entry, const QString& root) {
    // Paths are made relative to the import root so that the expected table does not depend on
    // where the temporary folder was made.
    auto relative = [&](const QString& path) { return QDir(root).relativeFilePath(path); };
    QString files = relative(entry.source);
    // Only a CD+G line carries a companion, its MP3, and it is joined as "western/Karaoke Crew -
    // Duet Night.cdg + western/Karaoke Crew - Duet Night.mp3".
    if (!entry.companion.isEmpty()) {
        files += QStringLiteral(" + ") + relative(entry.companion);
    }
    // The six fields always come in this order; an empty reason still leaves a trailing '|', as
    // every pending line in the expected table shows.
    return QStringList{StateName(entry.state),         entry.title, entry.artist,
                       QString::number(entry.seconds), files,       entry.reason}
        .join(u'|');
}

// Yields 0 when stat fails, so two missing files compare equal; equal inodes on one file system
// mean a hard link, one file under two names.
ino_t InodeOf(const QString& file) {
    struct stat status {};
    return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_ino : 0;
}

class LibraryImportTest : public LibraryFixture {
protected:
    // One folder per pattern, with what a supplier's delivery holds.
    QList<TImportSource> Delivery() {
        // The media are made once for the program, so each Put here copies an existing file rather
        // than running ffmpeg again.
        const TMedia& media = Media();
        // "Artist - Title", with sub-folders taking the same pattern
        Put(media.plainMp3, QStringLiteral("western/Zeta Band - Morning Light.mp3"));
        // The two blanks in the name come back as "Night Drive" with one blank in both the dry run
        // and the search.
        Put(media.videoMp4, QStringLiteral("western/video/Aria Stone - Night  Drive.mp4"));
        // The name fails "Artist - Title", so title and artist come from the MP3's tags, which
        // equal those of the Ogg in tagged/ and make this line a duplicate within the import.
        Put(media.taggedMp3, QStringLiteral("western/track01.mp3"));  // no match: the tags
        Put(media.plainMp3, QStringLiteral("western/track02.mp3"));   // no match, no tags
        // 3000 bytes of 'x' are no media, so the probe marks the file unreadable and the reason
        // carries the probe's fault text.
        Write(QStringLiteral("western/Broken Band - Broken Song.mp3"), QByteArray(3000, 'x'));
        // Lower case and without accents, yet the expected table calls it a duplicate of the demo
        // catalogue's "ÉTÉ ÉTERNEL".
        Put(media.plainMp3, QStringLiteral("western/celine moon - ete eternel.mp3"));
        Put(media.plainMp3, QStringLiteral("western/Karaoke Crew - Duet Night.mp3"));
        // A CDG with an MP3 of the same base name beside it becomes a single line with the MP3 as
        // its companion.
        Write(QStringLiteral("western/Karaoke Crew - Duet Night.cdg"), QByteArray(2400, '\0'));
        // No MP3 shares this base name, so the CDG becomes an unreadable line of its own.
        Write(QStringLiteral("western/Lonely - Graphics.cdg"), QByteArray(2400, '\0'));
        // Neither this JPEG nor the SRT below has a line in the expected table: files of these
        // kinds are left out of the import.
        Write(QStringLiteral("western/cover.jpg"), QByteArray(10, 'j'));
        Write(QStringLiteral("western/Zeta Band - Morning Light.srt"), QByteArray(10, 's'));
        // A title of 151 characters, one over the limit of 150, makes the line bad while still
        // showing the title and artist it read.
        Put(media.plainMp3,
            QStringLiteral("western/Long - ") + QString(151, u'a') + QStringLiteral(".mp3"));
        // the same song twice in one delivery
        Put(media.plainMp3, QStringLiteral("western/video/ZETA BAND - Morning Light.mp3"));
        // the other patterns
        Put(media.plainMp3, QStringLiteral("reversed/Sunset Road - Lumen Duo.mp3"));
        // The name matches, so the expected line takes "Paper Boats" and "Kilo Echo" from it and
        // not the Ogg's own tags.
        Put(media.taggedOgg, QStringLiteral("numbered/00123 - Kilo Echo - Paper Boats.ogg"));
        // Without the leading ID the name fails its pattern, and the untagged MP3 has nothing to
        // fall back on, so the line is bad.
        Put(media.plainMp3, QStringLiteral("numbered/Kilo Echo - No Number.mp3"));
        // Named groups artist and title pick the parts out of the bracketed name.
        Put(media.plainMp3, QStringLiteral("bracketed/[Vera Lind] Glass Harbour.mp3"));
        // Under "Tags" the name is ignored and the Ogg's stream tags give the title and artist.
        Put(media.taggedOgg, QStringLiteral("tagged/anything at all.ogg"));
        // The lines come back sorted by file path, whatever the order of these sources.
        return {{Root(QStringLiteral("western")), Pattern("Artist - Title")},
                {Root(QStringLiteral("reversed")), Pattern("Title - Artist")},
                {Root(QStringLiteral("numbered")), Pattern("ID - Artist - Title")},
                {Root(QStringLiteral("bracketed")),
                 Pattern("regex:\\[(?<artist>[^]]+)\\] (?<title>.+)")},
                {Root(QStringLiteral("tagged")), Pattern("Tags")}};
    }

    // SongRow later reads these back: idgolongan 2, hits 0, baru 1 and hd 1 in the written row.
    TImportChoices Choices() const {
        TImportChoices choices;
        choices.idgolongan = kGroup;
        choices.baru = true;
        choices.hd = true;
        choices.tanggalmasuk = QDate(2026, 12, 1);
        choices.startedBy = QStringLiteral("ratna");
        return choices;
    }

    // Reads the id of a demo song by its exact judul, since that id depends on the demo data
    // loaded into the catalogue.
    int DemoSongId(const char* title) {
        return songs
            .scalar(QStringLiteral("SELECT idlagu FROM lagu WHERE judul = '%1'")
                        .arg(QString::fromUtf8(title)))
            .toInt();
    }
};

TEST_F(LibraryImportTest, DryRunListsEveryFileAndWritesNothing) {
    const QList<TImportSource> sources = Delivery();
    // Counted first so that the test checks that nothing was added, whatever import records
    // already exist.
    const int importsBefore =
        songs.scalar(QStringLiteral("SELECT COUNT(*) FROM library_import")).toInt();
    const QList<TImportEntry> lines = Importer().DryRun(sources, Choices());

    QStringList table;
    for (const TImportEntry& line : lines) {
        table << Summary(line, Root());
    }
    // The catalogue duplicate's reason names the matching song's id, so the expected line is built
    // from it.
    const QString ete = QString::number(DemoSongId("ÉTÉ ÉTERNEL"));
    // In the order of the files' paths.
    const QStringList expected = {
        "pending|Glass Harbour|Vera Lind|1|bracketed/[Vera Lind] Glass Harbour.mp3|",
        "pending|Paper Boats|Kilo Echo|1|numbered/00123 - Kilo Echo - Paper Boats.ogg|",
        "bad|||1|numbered/Kilo Echo - No Number.mp3|the name does not match \"ID - Artist - "
        "Title\" and the file has no title and artist tags",
        "pending|Sunset Road|Lumen Duo|1|reversed/Sunset Road - Lumen Duo.mp3|",
        "pending|Tagged Title|Tagged Artist|1|tagged/anything at all.ogg|",
        "unreadable|||0|western/Broken Band - Broken Song.mp3|the file cannot be read as media: "
        "Invalid argument",
        "pending|Duet Night|Karaoke Crew|1|western/Karaoke Crew - Duet Night.cdg + "
        "western/Karaoke Crew - Duet Night.mp3|",
        "unreadable|||0|western/Lonely - Graphics.cdg|CD+G graphics without their MP3 beside them",
        "bad|" + QString(151, u'a') + "|Long|1|western/Long - " + QString(151, u'a') +
            ".mp3|the title is longer than 150 characters",
        "pending|Morning Light|Zeta Band|1|western/Zeta Band - Morning Light.mp3|",
        "duplicate|ete eternel|celine moon|1|western/celine moon - ete eternel.mp3|likely the "
        "same as song " +
            ete + " in the catalogue",
        // the tags, which the file in tagged/ has too
        "duplicate|Tagged Title|Tagged Artist|1|western/track01.mp3|likely the same as " +
            Root("tagged/anything at all.ogg") + " in this import",
        "bad|||1|western/track02.mp3|the name does not match \"Artist - Title\" and the file "
        "has no title and artist tags",
        "pending|Night Drive|Aria Stone|1|western/video/Aria Stone - Night  Drive.mp4|",
        "duplicate|Morning Light|ZETA BAND|1|western/video/ZETA BAND - Morning Light.mp3|likely "
        "the same as " +
            Root("western/Zeta Band - Morning Light.mp3") + " in this import",
    };
    // Joined into one string each, so a failure prints both whole tables side by side instead of
    // the first differing row.
    EXPECT_EQ(table.join(u'\n').toStdString(), expected.join(u'\n').toStdString());

    // A dry run writes neither songs, nor an import record, nor any file into the library.
    EXPECT_EQ(SongsAdded(), 0);
    EXPECT_EQ(songs.scalar(QStringLiteral("SELECT COUNT(*) FROM library_import")).toInt(),
              importsBefore);
    EXPECT_TRUE(QDir(library_.path()).isEmpty());
}

TEST_F(LibraryImportTest, BadSourcesAreLinesAndBadChoicesAreRefused) {
    // A temporary folder of its own, outside the fixture's import root.
    QTemporaryDir outside;
    Put(Media().plainMp3, QStringLiteral("ok/A - B.mp3"));
    // A folder that is refused still gives exactly one line, so three sources give three lines.
    const QList<TImportEntry> lines =
        Importer().DryRun({{outside.path(), Pattern("Artist - Title")},
                           {Root(QStringLiteral("missing")), Pattern("Artist - Title")},
                           // a link from inside the roots to outside them is outside
                           {Root(QStringLiteral("ok")), Pattern("Artist - Title")}},
                          Choices());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].state, State::Bad);
    // Only the start is compared, since the reason goes on past this text.
    EXPECT_TRUE(lines[0].reason.startsWith(
        QStringLiteral("the folder is outside the folders songs may be imported from")))
        << lines[0].reason.toStdString();
    EXPECT_EQ(lines[1].state, State::Bad);
    EXPECT_EQ(lines[1].reason, QStringLiteral("the folder does not exist"));
    EXPECT_EQ(lines[2].state, State::Add);

    // A symbolic link inside the root: the folder is refused because the link leads outside it.
    ASSERT_TRUE(QFile::link(outside.path(), Root(QStringLiteral("escape"))));
    const QList<TImportEntry> escaped =
        Importer().DryRun({{Root(QStringLiteral("escape")), Pattern("Artist - Title")}}, Choices());
    ASSERT_EQ(escaped.size(), 1);
    EXPECT_EQ(escaped[0].state, State::Bad);

    TImportChoices noGroup = Choices();
    // No group has this id, so DryRun throws before reading any file instead of returning lines.
    noGroup.idgolongan = 999;
    EXPECT_THROW(
        Importer().DryRun({{Root(QStringLiteral("ok")), Pattern("Artist - Title")}}, noGroup),
        std::invalid_argument);
}

TEST_F(LibraryImportTest, ImportWritesSongsTheSearchFindsAndLaysOutTheFiles) {
    const QList<TImportSource> sources = Delivery();
    TLibraryImport import = Importer();
    // Start runs the whole import before it returns, since Status reports it finished right after,
    // and yields the import's id.
    const int importId = import.Start(sources, Choices());

    const TImportStatus status = import.Status(importId);
    EXPECT_TRUE(status.finished);
    // The 15 lines of the dry run table: 7 pending that are added, 3 duplicates, 2 unreadable and
    // 3 bad, 7 + 3 + 2 + 3 = 15.
    EXPECT_EQ(status.total, 15);
    EXPECT_EQ(status.added, 7);
    EXPECT_EQ(status.toAdd, 0);
    EXPECT_EQ(status.duplicates, 3);
    EXPECT_EQ(status.unreadable, 2);
    EXPECT_EQ(status.bad, 3);
    EXPECT_EQ(SongsAdded(), 7);
    EXPECT_TRUE(import.Unfinished().isEmpty());

    QHash<QString, TImportEntry> added;
    // Keyed by the source relative to the root so the checks below can pick songs by file name.
    for (const TImportEntry& entry : import.Entries(importId)) {
        if (entry.state == State::Placed) {
            added.insert(QDir(Root()).relativeFilePath(entry.source), entry);
        }
    }
    ASSERT_EQ(added.size(), 7);

    // The row with the import's group, flags and date, and the file's length.
    const TImportEntry morning =
        added.value(QStringLiteral("western/Zeta Band - Morning Light.mp3"));
    // Fields are judul, artis, durasi 1 from the probe, idgolongan kGroup, hits 0, baru and hd 1,
    // and the chosen tanggalmasuk.
    EXPECT_EQ(SongRow(morning.idlagu),
              QStringLiteral("Morning Light|Zeta Band|1|2|0|1|1|2026-12-01"));

    // The console's search finds it at once, in every list it belongs to.
    const QString found = QStringLiteral("Morning Light|Zeta Band|%1").arg(morning.idlagu);
    // An upper-case word finds the mixed-case title, and a later word of the title finds it too.
    EXPECT_TRUE(Search(QStringLiteral("MORNING")).contains(found));
    EXPECT_TRUE(Search(QStringLiteral("LIGHT")).contains(found));  // a word but the first
    // Modes 2 and 4 are the New and HD lists, which take the song since baru and hd are set; mode
    // 1, Hits, does not, since hits is 0.
    EXPECT_TRUE(Search(QStringLiteral("light"), kGroup, 2).contains(found));   // New
    EXPECT_TRUE(Search(QStringLiteral("light"), kGroup, 4).contains(found));   // HD
    EXPECT_FALSE(Search(QStringLiteral("light"), kGroup, 1).contains(found));  // not Hits
    const TImportEntry drive =
        added.value(QStringLiteral("western/video/Aria Stone - Night  Drive.mp4"));
    EXPECT_TRUE(Search(QStringLiteral("NIGHT DRIVE"))
                    .contains(QStringLiteral("Night Drive|Aria Stone|%1").arg(drive.idlagu)));

    // Each file under the song's id, hard-linked to the original, which stays.
    for (const TImportEntry& entry : added) {
        // Each file is named by the song's id and its lower-cased suffix in the library folder.
        const QString target =
            LibraryFile(entry.idlagu, "." + QFileInfo(entry.source).suffix().toLower());
        EXPECT_TRUE(QFileInfo::exists(entry.source)) << entry.source.toStdString();
        // Equal inodes show a hard link; the source must still exist, so the original is kept.
        EXPECT_EQ(InodeOf(target), InodeOf(entry.source)) << target.toStdString();
    }
    const TImportEntry duet = added.value(QStringLiteral("western/Karaoke Crew - Duet Night.cdg"));
    // The CD+G song's MP3 is laid out under the same id as its graphics.
    EXPECT_EQ(InodeOf(LibraryFile(duet.idlagu, ".mp3")), InodeOf(duet.companion));
    QStringList laidOut = QDir(library_.path()).entryList(QDir::Files | QDir::Hidden);
    // Hidden files are counted too, so any staged leftover would raise the count above 8.
    EXPECT_EQ(laidOut.size(), 8) << laidOut.join(u' ').toStdString();  // 7 songs, one with its MP3

    // Passed over: the duplicates and the unreadable and bad files wrote nothing.
    EXPECT_EQ(CountSongs(QStringLiteral("ete eternel"), QStringLiteral("celine moon")), 1);
    // Still 1 although the ZETA BAND copy was in the same delivery.
    EXPECT_EQ(CountSongs(QStringLiteral("Morning Light"), QStringLiteral("Zeta Band")), 1);
    EXPECT_EQ(CountSongs(QStringLiteral("Broken Song"), QStringLiteral("Broken Band")), 0);

    // A second import of the same folders finds everything there already.
    const QList<TImportEntry> again = import.DryRun(sources, Choices());
    // Every file added before now matches a song in the catalogue, so none is to be added again.
    EXPECT_EQ(std::count_if(again.begin(), again.end(),
                            [](const TImportEntry& entry) { return entry.state == State::Add; }),
              0);
}

TEST_F(LibraryImportTest, AFileGoesByTheDeepestFolderThatHoldsIt) {
    Put(Media().plainMp3, QStringLiteral("outer/Zeta Band - Morning Light.mp3"));
    Put(Media().plainMp3, QStringLiteral("outer/inner/deeper/Night Drive - Aria Stone.mp3"));
    const TImportSource outer{Root(QStringLiteral("outer")), Pattern("Artist - Title")};
    const TImportSource inner{Root(QStringLiteral("outer/inner")), Pattern("Title - Artist")};
    // Both orders of the sources give the same lines: the file in outer/inner/deeper takes inner's
    // "Title - Artist", the pattern of the deepest source holding it.
    for (const QList<TImportSource>& sources :
         {QList<TImportSource>{outer, inner}, QList<TImportSource>{inner, outer}}) {
        QStringList names;
        for (const TImportEntry& line : Importer().DryRun(sources, Choices())) {
            names << StateName(line.state) + u'|' + line.title + u'|' + line.artist;
        }
        EXPECT_EQ(names, (QStringList{"pending|Morning Light|Zeta Band",
                                      "pending|Night Drive|Aria Stone"}));
    }
}

TEST_F(LibraryImportTest, TheLibraryItselfIsNeverImported) {
    TLibraryImport import = Importer();
    Put(Media().plainMp3, QStringLiteral("incoming/Zeta Band - Morning Light.mp3"));
    import.Start({{ Root(QStringLiteral("incoming")), Pattern("Artist - Title") }}, Choices());
    // One song is in the catalogue before the library is moved inside the root.
    ASSERT_EQ(SongsAdded(), 1);
    // A library inside the import roots: it is left out of a folder that
    // holds it, and refused as a folder of its own.
    TLibraryPlaces places = Places();
    // The fixture's places except for the library folder, which now lies under the import root.
    places.libraryFolder = Root(QStringLiteral("library"));
    TLibraryImport inside(Songs(), places, *probe_);
    // Named like a laid-out song; scanning it would add a second line to the whole-root run below.
    Put(Media().plainMp3, QStringLiteral("library/1.mp3"));
    const QList<TImportEntry> whole = inside.DryRun({{Root(), Pattern("Tags")}}, Choices());
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(whole[0].source, Root(QStringLiteral("incoming/Zeta Band - Morning Light.mp3")));
    // The library as a source yields one bad line for the folder itself.
    const QList<TImportEntry> library =
        inside.DryRun({{Root(QStringLiteral("library")), Pattern("Tags")}}, Choices());
    ASSERT_EQ(library.size(), 1);
    EXPECT_EQ(library[0].state, State::Bad);
    EXPECT_EQ(library[0].reason, QStringLiteral("the folder is the song library itself"));
}

TEST_F(LibraryImportTest, DuplicatesAreAddedWhenChosen) {
    // Named like the demo catalogue's song, which the dry run table shows is taken for a
    // duplicate.
    Put(Media().plainMp3, QStringLiteral("dup/celine moon - ete eternel.mp3"));
    TImportChoices choices = Choices();
    // With this choice the duplicate is added, so the title and artist appear twice in the
    // catalogue.
    choices.withDuplicates = true;
    TLibraryImport import = Importer();
    const int importId =
        import.Start({{Root(QStringLiteral("dup")), Pattern("Artist - Title")}}, choices);
    EXPECT_EQ(import.Status(importId).added, 1);
    EXPECT_EQ(CountSongs(QStringLiteral("ete eternel"), QStringLiteral("celine moon")), 2);
}

TEST_F(LibraryImportTest, FilesGoIntoALibraryOnAnotherFileSystemAsCopies) {
    // /dev/shm serves as a second file system; where it cannot be written to, the test is skipped.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable() == false) {
        GTEST_SKIP() << "no /dev/shm";
    }
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/lyrabox-library-XXXXXX"));
    ASSERT_TRUE(elsewhere.isValid());
    const QString source =
        Put(Media().plainMp3, QStringLiteral("copy/Zeta Band - Morning Light.mp3"));
    TLibraryPlaces places = Places();
    places.libraryFolder = elsewhere.path();
    // The import is built on the same songs connection and probe as the fixture's, with only the
    // library folder changed.
    TLibraryImport import(Songs(), places, *probe_);
    const int importId =
        import.Start({{Root(QStringLiteral("copy")), Pattern("Artist - Title")}}, Choices());
    const QList<TImportEntry> entries = import.Entries(importId);
    ASSERT_EQ(entries.size(), 1);
    ASSERT_EQ(entries[0].state, State::Placed) << entries[0].reason.toStdString();
    // Laid out under the song's id directly in the other library folder.
    const QString copy = elsewhere.filePath(QString::number(entries[0].idlagu) + ".mp3");
    QFile original(source), copied(copy);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
    // A hard link cannot cross file systems, so the contents are compared; the source stays.
    EXPECT_EQ(copied.readAll(), original.readAll());
    EXPECT_TRUE(QFileInfo::exists(source));
}

TEST_F(LibraryImportTest, AnImportCutOffIsResumedWithoutDoubles) {
    const QList<TImportSource> sources = Delivery();
    TLibraryImport import = Importer();
    // Cut off after the third song written.
    int written = 0;
    // Returning false stops the import; every call while reading carries on, and the third placed
    // song stops it.
    const int importId = import.Start(sources, Choices(), [&](const TImportProgress& progress) {
        if (progress.reading) {
            return true;
        }
        written += progress.last.state == State::Placed ? 1 : 0;
        return written < 3;
    });
    // Exactly three rows: the stop comes right after the third song's file is in place.
    EXPECT_EQ(SongsAdded(), 3);
    EXPECT_EQ(import.Unfinished(), QList<int>{importId});
    TImportStatus status = import.Status(importId);
    EXPECT_FALSE(status.finished);
    EXPECT_EQ(status.added, 3);
    // The 7 songs to add less the 3 written leave 4.
    EXPECT_EQ(status.toAdd, 4);

    // A cut-off after a song's row was written but before its file was in
    // place: the row is there, the file is not (or only staged).
    const QList<TImportEntry> entries = import.Entries(importId);
    // A song without a companion has one file, so removing it is enough to undo its placing.
    const auto placed = std::find_if(entries.begin(), entries.end(), [](const TImportEntry& entry) {
        return entry.state == State::Placed && entry.companion.isEmpty();
    });
    ASSERT_NE(placed, entries.end());
    const QString target = LibraryFile(placed->idlagu, "." + QFileInfo(placed->source).suffix());
    ASSERT_TRUE(QFile::remove(target));
    // The row stays but its record goes back to 'written', as if the import had stopped before the
    // file was placed.
    songs.exec(QStringLiteral("UPDATE library_import_file SET state = 'written' WHERE idlagu = %1")
                   .arg(placed->idlagu));

    // A new import object, as after a restart.
    TLibraryImport resumed = Importer();
    // A new object knows the import only from its records in the database.
    resumed.Resume(importId);
    status = resumed.Status(importId);
    EXPECT_TRUE(status.finished);
    // Seven in all and not eight: the song whose record was reset gets its file again but no
    // second row.
    EXPECT_EQ(status.added, 7);
    EXPECT_EQ(SongsAdded(), 7);
    // The removed file is back as a hard link to its source.
    EXPECT_EQ(InodeOf(target), InodeOf(placed->source));
    EXPECT_TRUE(resumed.Unfinished().isEmpty());
    // No placed song appears twice in the catalogue.
    for (const TImportEntry& entry : resumed.Entries(importId)) {
        if (entry.state == State::Placed) {
            EXPECT_EQ(CountSongs(entry.title, entry.artist), 1) << entry.title.toStdString();
        }
    }
    // Resuming a finished import does nothing.
    resumed.Resume(importId);
    // Still 7 songs after resuming the finished import a second time.
    EXPECT_EQ(SongsAdded(), 7);
    // An id with no import record throws.
    EXPECT_THROW(resumed.Resume(importId + 1000), std::invalid_argument);
}

TEST_F(LibraryImportTest, OneImportAtATime) {
    Put(Media().plainMp3, QStringLiteral("one/A Band - First.mp3"));
    const QList<TImportSource> sources = {{Root(QStringLiteral("one")), Pattern("Artist - Title")}};
    // Another program's import holds the catalogue.
    ASSERT_EQ(
        songs.scalar(QStringLiteral("SELECT GET_LOCK('lyrabox_import.test_lagu', 0)")).toInt(), 1);
    // The lock is taken on the admin connection, a session other than the importer's; GET_LOCK
    // with a zero timeout returns 1 only when taken at once.
    TLibraryImport import = Importer();
    // Start refuses to begin while another session holds the lock.
    EXPECT_THROW(import.Start(sources, Choices()), std::runtime_error);
    // The dry run still gives its one line while the lock is held.
    EXPECT_EQ(import.DryRun(sources, Choices()).size(), 1);  // a dry run writes nothing: it may
    EXPECT_EQ(SongsAdded(), 0);
    // Freed here, so Start below can take the lock.
    songs.scalar(QStringLiteral("SELECT RELEASE_LOCK('lyrabox_import.test_lagu')"));
    const int importId = import.Start(sources, Choices());
    EXPECT_EQ(import.Status(importId).added, 1);
    // and it lets go once done
    EXPECT_EQ(
        songs.scalar(QStringLiteral("SELECT IS_FREE_LOCK('lyrabox_import.test_lagu')")).toInt(), 1);
}

TEST_F(LibraryImportTest, AStaleFileUnderANewSongsIdGoes) {
    // A removed song's files left behind, under the id the next song gets.
    const int next =
        songs
            .scalar(QStringLiteral("SELECT AUTO_INCREMENT FROM information_schema.TABLES "
                                   "WHERE TABLE_SCHEMA = 'test_lagu' AND TABLE_NAME = "
                                   "'lagu'"))
            .toInt();
    // Both files sit under the id the next song will get, as a removed song's leftovers would.
    const QString staleVideo = LibraryFile(next, QStringLiteral(".mp4"));
    const QString staleSound = LibraryFile(next, QStringLiteral(".mp3"));
    // Each stale file holds other bytes, so its inode differs from any source.
    for (const QString& stale : {staleVideo, staleSound}) {
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old song");
    }
    const QString source =
        Put(Media().plainMp3, QStringLiteral("new/Zeta Band - Morning Light.mp3"));
    TLibraryImport import = Importer();
    const int importId =
        import.Start({{Root(QStringLiteral("new")), Pattern("Artist - Title")}}, Choices());
    // The imported song did get the id the stale files use.
    ASSERT_EQ(import.Entries(importId).value(0).idlagu, next);
    // The new song has no video, so the stale MP4 is gone, while the stale MP3 is replaced by a
    // hard link to the source.
    EXPECT_FALSE(QFileInfo::exists(staleVideo));
    EXPECT_EQ(InodeOf(staleSound), InodeOf(source));
}

TEST_F(LibraryImportTest, ATitleOfTheColumnsFullLengthIsKeptWhole) {
    // 150 characters, five of them beyond the basic plane (two UTF-16 units each).
    const QString title = QString(145, u'A') + QString::fromUtf8("\xF0\x9F\x8E\xA4").repeated(5);
    ASSERT_EQ(title.size(), 155);
    Put(Media().plainMp3, QStringLiteral("long/x.mp3"));
    QProcess ffmpeg;
    // ffmpeg copies the streams unchanged into tagged.mp3 and writes the long title and an artist
    // into its tags.
    ffmpeg.start(QStringLiteral(LYRABOX_FFMPEG),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                  QStringLiteral("-i"), Root(QStringLiteral("long/x.mp3")), QStringLiteral("-c"),
                  QStringLiteral("copy"), QStringLiteral("-metadata"),
                  QStringLiteral("title=") + title, QStringLiteral("-metadata"),
                  QStringLiteral("artist=Mic Drop"), Root(QStringLiteral("long/tagged.mp3"))});
    // Up to 60 seconds for ffmpeg, and it must exit with code 0.
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    // Only the tagged copy is left, so the import has one line.
    ASSERT_TRUE(QFile::remove(Root(QStringLiteral("long/x.mp3"))));
    TLibraryImport import = Importer();
    const int importId = import.Start({{Root(QStringLiteral("long")), Pattern("Tags")}}, Choices());
    const QList<TImportEntry> entries = import.Entries(importId);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].state, State::Placed) << entries[0].reason.toStdString();
    // The title is kept whole: counting its 155 UTF-16 units against 150 would have made the line
    // bad.
    EXPECT_EQ(entries[0].title, title);
    EXPECT_EQ(SongRow(entries[0].idlagu), title + QStringLiteral("|Mic Drop|1|2|0|1|1|2026-12-01"));
}

TEST_F(LibraryImportTest, AFileGoneBeforeItsTurnIsPassedOver) {
    Put(Media().plainMp3, QStringLiteral("gone/A Band - First.mp3"));
    const QString second = Put(Media().plainMp3, QStringLiteral("gone/A Band - Second.mp3"));
    Put(Media().plainMp3, QStringLiteral("gone/A Band - Third.mp3"));
    TLibraryImport import = Importer();
    const int importId = import.Start({{Root(QStringLiteral("gone")), Pattern("Artist - Title")}},
                                      Choices(), [&](const TImportProgress& progress) {
                                          if (!progress.reading && progress.done == 1) {
                                              QFile::remove(second);
                                          }
                                          return true;
                                      });
    const TImportStatus status = import.Status(importId);
    EXPECT_TRUE(status.finished);
    // Two added and the removed file unreadable; the library holds the two songs' files only.
    EXPECT_EQ(status.added, 2);
    EXPECT_EQ(status.unreadable, 1);
    EXPECT_EQ(CountSongs(QStringLiteral("Second"), QStringLiteral("A Band")), 0);
    EXPECT_EQ(QDir(library_.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

}  // namespace
}  // namespace librarytest
