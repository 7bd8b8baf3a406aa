// The import on a thread of its own, as a program with pages runs it: started,
// watched through its snapshot, refused while busy, stopped, and its failures
// reported rather than thrown.
#include "library/importrunner.h"

#include "library_fixture.h"
#include "support/qt_printers.h"
#include "support/test_paths.h"

namespace librarytest {
namespace {

using Phase = TImportRunner::Phase;
// Upper bound for every WaitIdle here; a job still running after two minutes fails the ASSERT
// instead of hanging the test.
constexpr std::chrono::seconds kPatience{120};

class LibraryRunnerTest : public LibraryFixture {
protected:
    // Builds the runner's connection string from the test settings' host and database and the
    // fixture's account.
    TImportRunner NewRunner() {
        const DeskSettings settings = DeskSettings::Load(testsupport::testSettingIni());
        return TImportRunner(QStringLiteral("Server=%1;Database=%2;User=%3;Password=%4;Option=3;")
                                 .arg(settings.songsHost, settings.songsDatabase, Account().user,
                                      Account().password),
                             Places());
    }
    // Writes two plain MP3s whose names follow Artist - Title and returns that folder as the only
    // source; each call writes the files again.
    QList<TImportSource> Folder() {
        Put(Media().plainMp3, QStringLiteral("run/Zeta Band - Morning Light.mp3"));
        Put(Media().plainMp3, QStringLiteral("run/Aria Stone - Night Drive.mp3"));
        return {
            {Root(QStringLiteral("run")), TNamePattern::Parse(QStringLiteral("Artist - Title"))}};
    }
    static TImportChoices Choices() {
        TImportChoices choices;
        choices.idgolongan = kGroup;
        return choices;
    }
};

TEST_F(LibraryRunnerTest, DryRunThenImportOnItsOwnThread) {
    TImportRunner runner = NewRunner();
    EXPECT_EQ(runner.Snapshot().phase, Phase::Idle);
    const QList<TImportSource> sources = Folder();

    runner.DryRun(sources, Choices());
    // ASSERT, so the snapshot is read only once the job has ended.
    ASSERT_TRUE(runner.WaitIdle(kPatience));
    TImportRunner::TSnapshot dry = runner.Snapshot();
    EXPECT_EQ(dry.phase, Phase::Finished) << dry.error.toStdString();
    EXPECT_TRUE(dry.dryRun);
    EXPECT_EQ(dry.done, 2);
    EXPECT_EQ(dry.total, 2);
    // A dry run keeps one line per file in its snapshot and adds nothing to the catalogue.
    ASSERT_EQ(dry.lines.size(), 2);
    EXPECT_EQ(dry.lines[1].title, QStringLiteral("Morning Light"));
    EXPECT_EQ(SongsAdded(), 0);

    runner.Start(sources, Choices());
    ASSERT_TRUE(runner.WaitIdle(kPatience));
    const TImportRunner::TSnapshot run = runner.Snapshot();
    EXPECT_EQ(run.phase, Phase::Finished) << run.error.toStdString();
    EXPECT_FALSE(run.dryRun);
    EXPECT_FALSE(run.reading);
    EXPECT_GT(run.importId, 0);
    EXPECT_EQ(run.done, 2);
    // version grows with every change, so a page can tell a fresh snapshot from one it has already
    // shown.
    EXPECT_GT(run.version, dry.version);
    // A real import leaves no lines in its snapshot; its songs are in the catalogue instead.
    EXPECT_TRUE(run.lines.isEmpty());
    EXPECT_EQ(SongsAdded(), 2);
    // Search finds the title given in upper case.
    EXPECT_EQ(Search(QStringLiteral("NIGHT DRIVE")).size(), 1);
}

TEST_F(LibraryRunnerTest, BusyWhileItRunsAndStoppedOnRequest) {
    TImportRunner runner = NewRunner();
    const QList<TImportSource> sources = Folder();
    // The job's first look at the catalogue waits behind this lock.
    songs.exec(QStringLiteral("LOCK TABLES golongan WRITE"));
    runner.DryRun(sources, Choices());
    EXPECT_EQ(runner.Snapshot().phase, Phase::Running);
    // While a job runs, Start and Resume throw rather than queue a second job.
    EXPECT_THROW(runner.Start(sources, Choices()), std::logic_error);
    EXPECT_THROW(runner.Resume(1), std::logic_error);
    // Stop is asked while the job still waits, and only then is the lock let go, so the job ends
    // as Stopped with no lines kept.
    runner.Stop();
    songs.exec(QStringLiteral("UNLOCK TABLES"));
    ASSERT_TRUE(runner.WaitIdle(kPatience));
    const TImportRunner::TSnapshot stopped = runner.Snapshot();
    EXPECT_EQ(stopped.phase, Phase::Stopped) << stopped.error.toStdString();
    EXPECT_TRUE(stopped.lines.isEmpty());

    // A new job may start once it has stopped.
    runner.Start(sources, Choices());
    ASSERT_TRUE(runner.WaitIdle(kPatience));
    EXPECT_EQ(runner.Snapshot().phase, Phase::Finished);
    EXPECT_EQ(SongsAdded(), 2);
}

TEST_F(LibraryRunnerTest, FailuresAreReportedAndTheImportResumed) {
    TImportRunner runner = NewRunner();
    const QList<TImportSource> sources = Folder();
    // Another program's import holds the catalogue.
    songs.scalar(QStringLiteral("SELECT GET_LOCK('lyrabox_import.test_lagu', 0)"));
    runner.Start(sources, Choices());
    ASSERT_TRUE(runner.WaitIdle(kPatience));
    EXPECT_EQ(runner.Snapshot().phase, Phase::Failed);
    EXPECT_TRUE(runner.Snapshot().error.startsWith(QStringLiteral("another import")))
        << runner.Snapshot().error.toStdString();
    songs.scalar(QStringLiteral("SELECT RELEASE_LOCK('lyrabox_import.test_lagu')"));

    // An unknown import id is likewise a failure in the snapshot, not an exception.
    runner.Resume(4711);
    ASSERT_TRUE(runner.WaitIdle(kPatience));
    EXPECT_EQ(runner.Snapshot().phase, Phase::Failed);
    EXPECT_EQ(runner.Snapshot().error, QStringLiteral("there is no import 4711"));

    // An import cut off after its first song (by another program) is resumed here.
    TLibraryImport import = Importer();
    // Runs the import on this thread; the callback says whether to go on: true while reading and
    // while done is 0, false once done reaches 1, so exactly one song is added.
    const int importId = import.Start(sources, Choices(), [](const TImportProgress& progress) {
        return progress.reading || progress.done < 1;
    });
    ASSERT_EQ(SongsAdded(), 1);
    runner.Resume(importId);
    ASSERT_TRUE(runner.WaitIdle(kPatience));
    const TImportRunner::TSnapshot resumed = runner.Snapshot();
    EXPECT_EQ(resumed.phase, Phase::Finished) << resumed.error.toStdString();
    EXPECT_EQ(resumed.importId, importId);
    // done counts only the song this resume added, not the one added before it.
    EXPECT_EQ(resumed.done, 1);
    EXPECT_EQ(SongsAdded(), 2);
    EXPECT_TRUE(import.Status(importId).finished);
}

}  // namespace
}  // namespace librarytest
