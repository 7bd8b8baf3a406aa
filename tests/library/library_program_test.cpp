// lyrabox-library as the server's administrator runs it: the desk's settings
// with [Library], the desk's account file, real files and the real database.
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include "library_fixture.h"
#include "support/qt_printers.h"
#include "support/test_paths.h"

namespace librarytest {
namespace {

// Runs the built lyrabox-library as a separate process against a settings file this fixture writes
// into its own temporary folder, so each test sees the exit status and both output streams as an
// administrator would.
class LibraryProgramTest : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        // The account file is written first because the settings below name its path in [Desk]
        // AccountFile; it holds the fixture's user and password as User= and Password= lines.
        QFile account(config_.filePath(QStringLiteral("desk-account")));
        ASSERT_TRUE(account.open(QIODevice::WriteOnly));
        account.write(QStringLiteral("User=%1\nPassword=%2\n")
                          .arg(Account().user, Account().password)
                          .toUtf8());
        // The settings start as a byte copy of the shared test settings, with three sections
        // appended after it.
        QFile test(testsupport::testSettingIni());
        ASSERT_TRUE(test.open(QIODevice::ReadOnly));
        QFile settings(Settings());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(test.readAll());
        // The leading newline keeps [Desk] on a line of its own even when the copied file does not
        // end in one; ImportRoots is the fixture's Root(), under which every folder the tests pass
        // lies.
        settings.write(
            QStringLiteral("\n[Desk]\nAccountFile=%1\n[Library]\nFolder=%2\nImportRoots=%3\n")
                .arg(account.fileName(), library_.path(), Root())
                .toUtf8());
    }

    QString Settings() const { return config_.filePath(QStringLiteral("desk.ini")); }

    // status stays -1 unless the program exited normally, so a crash is never read as an exit
    // code.
    struct TResult {
        int status = -1;
        QString out;
        QString err;
    };
    // Prepends --settings with this fixture's desk.ini to every call, so callers pass only the
    // command and its options; the two-minute wait is an EXPECT, so a hung program fails the test
    // yet a result is still returned.
    TResult Library(const QStringList& arguments) {
        QProcess program;
        program.start(QStringLiteral(LYRABOX_LIBRARY_PROGRAM),
                      QStringList{QStringLiteral("--settings"), Settings()} + arguments);
        EXPECT_TRUE(program.waitForFinished(120000));
        return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                QString::fromUtf8(program.readAllStandardOutput()),
                QString::fromUtf8(program.readAllStandardError())};
    }

    QTemporaryDir config_;
};

TEST_F(LibraryProgramTest, DryRunThenImport) {
    const QString song = Put(Media().plainMp3, QStringLiteral("cli/Zeta Band - Morning Light.mp3"));
    Put(Media().taggedMp3, QStringLiteral("cli/tags/whatever.mp3"));

    // Passed unchanged to the dry run and to both imports; the date comes back as the last field
    // of SongRow.
    const QStringList choices = {QStringLiteral("--group"), QString::number(kGroup),
                                 QStringLiteral("--hits"), QStringLiteral("--date"),
                                 QStringLiteral("2026-12-05")};
    // --pattern applies to the folder after it: cli is read with no pattern, cli/tags with Tags.
    // The tagged file lies under both folders yet is counted once, as the 2/2 below shows.
    const QStringList sources = {Root(QStringLiteral("cli")), QStringLiteral("--pattern"),
                                 QStringLiteral("Tags"), Root(QStringLiteral("cli/tags"))};
    TResult dry = Library(QStringList{QStringLiteral("dry-run")} + choices + sources);
    EXPECT_EQ(dry.status, 0) << dry.err.toStdString();
    // One tab-separated line per file on stdout: state, a count, title, artist, path, then an
    // empty last field; the tagged file's title and artist come through the Tags pattern, not from
    // its name.
    EXPECT_EQ(dry.out, QStringLiteral("pending\t1\tMorning Light\tZeta Band\t%1\t\n"
                                      "pending\t1\tTagged Title\tTagged Artist\t%2\t\n")
                           .arg(song, Root(QStringLiteral("cli/tags/whatever.mp3"))));
    // Progress goes to stderr, keeping stdout to results alone.
    EXPECT_TRUE(dry.err.contains(QStringLiteral("reading files 2/2 (100%)")))
        << dry.err.toStdString();
    EXPECT_EQ(SongsAdded(), 0);

    TResult run = Library(QStringList{QStringLiteral("import")} + choices + sources);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(
        run.out.contains(QStringLiteral(" finished: 2 added, 0 to add, 0 likely "
                                        "duplicates, 0 unreadable, 0 bad, of 2")))
        << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("importing songs 2/2 (100%)")))
        << run.err.toStdString();
    const int id =
        songs.scalar(QStringLiteral("SELECT idlagu FROM lagu WHERE judul = 'Morning Light'"))
            .toInt();
    EXPECT_EQ(SongRow(id), QStringLiteral("Morning Light|Zeta Band|1|2|1|0|0|2026-12-05"));
    EXPECT_TRUE(QFile::exists(LibraryFile(id, QStringLiteral(".mp3"))));

    // With no id, status speaks only on stderr when nothing is left unfinished.
    TResult status = Library({QStringLiteral("status")});
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.err, QStringLiteral("no import is unfinished\n"));

    // A second import of the same files: both passed over as duplicates,
    // which its status lists.
    run = Library(QStringList{QStringLiteral("import")} + choices + sources);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // The second import is the newest row of library_import, so its id is the largest.
    const QString importId =
        songs.scalar(QStringLiteral("SELECT MAX(id) FROM library_import")).toString();
    status = Library({QStringLiteral("status"), importId});
    EXPECT_EQ(status.status, 0) << status.err.toStdString();
    // Empty lines are dropped; the three left are the summary and one line for each of the two
    // files.
    const QStringList lines = status.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << status.out.toStdString();
    EXPECT_EQ(lines[0],
              QStringLiteral("import %1 finished: 0 added, 0 to add, 2 likely duplicates, "
                             "0 unreadable, 0 bad, of 2")
                  .arg(importId));
    // Only the first file's line is checked: it names by id the catalogue song it likely
    // duplicates.
    EXPECT_EQ(lines[1],
              QStringLiteral("duplicate\t1\tMorning Light\tZeta Band\t%1\tlikely the same "
                             "as song %2 in the catalogue")
                  .arg(song)
                  .arg(id));
}

// Usage mistakes exit with 2, a group or import that does not exist exits with 1, and each message
// starts with the program's name.
TEST_F(LibraryProgramTest, UsageAndFailures) {
    struct TCase {
        QStringList arguments;
        int status;
        const char* message;
    };
    const QList<TCase> cases = {
        {{}, 2, "say dry-run, import, resume or status"},
        {{"import", Root()}, 2, "import needs --group ID and at least one folder"},
        {{"dry-run", "--group", "x", Root()}, 2, "--group needs a positive number, not \"x\""},
        {{"dry-run", "--group", "2", "--pattern", "Artist_Title", Root()},
         2,
         "the name pattern \"Artist_Title\" is none of"},
        {{"dry-run", "--group", "2", "--date", "5.12.2026", Root()}, 2, "--date needs a date"},
        {{"dry-run", "--group", "999", Root()}, 1, "the song group 999 does not exist"},
        {{"resume", "4711"}, 1, "there is no import 4711"},
    };
    for (const TCase& c : cases) {
        const TResult result = Library(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("lyrabox-library: ") +
                                          QString::fromUtf8(c.message)))
            << result.err.toStdString();
    }
}

}  // namespace
}  // namespace librarytest
