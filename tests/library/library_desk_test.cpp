// The import as the desk's admin pages drive it: a JSON body checked field by
// field, the job in the background, its state as JSON, one job at a time.
#include "desk/library.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "desk/deskerror.h"
#include "library_fixture.h"
#include "support/qt_printers.h"
#include "support/test_paths.h"

namespace librarytest {
namespace {

// Bounds each WaitIdle. The job runs a real import against the database, so the limit is generous.
constexpr std::chrono::seconds kPatience{120};

class LibraryDeskTest : public LibraryFixture {
protected:
    // Each test gets a fresh DeskLibrary with the test settings, the desk account and the
    // fixture's folders, so no job state carries over between tests.
    DeskLibrary NewLibrary() {
        return DeskLibrary(DeskSettings::Load(testsupport::testSettingIni()), Account(), Places());
    }
    // A valid request for the folder: one source with the "Artist - Title" pattern, the fixture's
    // group, songs marked new, and a fixed entry date. The refusal test breaks it one field at a
    // time.
    QJsonObject Body(const QString& folder) {
        return QJsonObject{
            {"sources", QJsonArray{QJsonObject{{"folder", folder}, {"pattern", "Artist - Title"}}}},
            {"group", kGroup},
            {"new", true},
            {"date", "2026-12-03"}};
    }
    // Renders a DeskError as "status code message", e.g. "400 field_invalid group: a song group's
    // id". An action that throws nothing yields "(no refusal)", which matches no expected prefix.
    // Other exceptions are not caught here.
    static QString Refusal(const std::function<void()>& action) {
        try {
            action();
        } catch (const DeskError& error) {
            return QStringLiteral("%1 %2 %3")
                .arg(error.Status())
                .arg(error.Code(), QString::fromUtf8(error.what()));
        }
        return QStringLiteral("(no refusal)");
    }

    // This account's user name is what a real import records as started_by.
    StaffAccount admin{1, QStringLiteral("ratna"), QStringLiteral("admin"), false};
};

TEST_F(LibraryDeskTest, BadBodiesAreRefusedFieldByField) {
    DeskLibrary library = NewLibrary();
    const QJsonObject good = Body(Root());
    struct TCase {
        const char* field;
        QJsonValue value;
        const char* refusal;
    };
    const QList<TCase> cases = {
        {"sources", QJsonArray{}, "400 field_invalid sources: at least one folder"},
        {"sources", QJsonArray{QJsonObject{{"folder", "relative"}, {"pattern", "Tags"}}},
         "400 field_invalid sources: each folder as an absolute path"},
        {"sources", QJsonArray{QJsonObject{{"folder", "/srv"}, {"pattern", "Artist-Title"}}},
         "400 field_invalid pattern: the name pattern \"Artist-Title\" is none of"},
        {"group", "2", "400 field_invalid group: a song group's id"},
        {"group", 1.5, "400 field_invalid group: a song group's id"},
        {"new", 1, "400 field_invalid new: true or false"},
        {"date", "3.12.2026", "400 field_invalid date: a date as YYYY-MM-DD"},
    };
    // Each case overwrites one field of a copy of the good body and checks DryRun by prefix, since
    // some messages go on past it. On failure, the message shows what Start said to the same body.
    for (const TCase& c : cases) {
        QJsonObject body = good;
        body.insert(QString::fromUtf8(c.field), c.value);
        EXPECT_TRUE(
            Refusal([&] { library.DryRun(admin, body); }).startsWith(QString::fromUtf8(c.refusal)))
            << c.field << ": " << Refusal([&] { library.Start(admin, body); }).toStdString();
    }
    EXPECT_EQ(Refusal([&] { library.Resume(admin, 0); }),
              QStringLiteral("400 field_invalid import: an import's id"));
    // None of the refused calls may have started a job, so the phase is still idle.
    EXPECT_EQ(library.State().value("phase").toString(), QStringLiteral("idle"));
}

TEST_F(LibraryDeskTest, DryRunAndImportInTheBackground) {
    DeskLibrary library = NewLibrary();
    Put(Media().plainMp3, QStringLiteral("desk/Zeta Band - Morning Light.mp3"));
    // 3000 bytes of 'x' under an .mp3 name cannot be probed, and the job lists that file as
    // "unreadable".
    Write(QStringLiteral("desk/Broken Band - Broken Song.mp3"), QByteArray(3000, 'x'));
    const QJsonObject body = Body(Root(QStringLiteral("desk")));

    // The job's first look at the catalogue waits behind this lock: it runs.
    songs.exec(QStringLiteral("LOCK TABLES golongan WRITE"));
    // DryRun returns while the job is blocked on the lock. So the phase reads "running", and a
    // second Start is refused with 409 until the lock is released.
    library.DryRun(admin, body);
    EXPECT_EQ(library.State().value("phase").toString(), QStringLiteral("running"));
    EXPECT_EQ(Refusal([&] { library.Start(admin, body); }).left(18),
              QStringLiteral("409 import_running"));
    songs.exec(QStringLiteral("UNLOCK TABLES"));
    ASSERT_TRUE(library.WaitIdle(kPatience));

    QJsonObject state = library.State();
    EXPECT_EQ(state.value("phase").toString(), QStringLiteral("finished"))
        << state.value("error").toString().toStdString();
    EXPECT_TRUE(state.value("dry_run").toBool());
    const QJsonArray lines = state.value("lines").toArray();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toObject().value("state").toString(), QStringLiteral("unreadable"));
    // The dry run reports what it would add: the one-second generated tone, artist and title split
    // from the file name by the pattern, and idlagu 0 because no song was made. SongsAdded then
    // confirms that nothing was written.
    EXPECT_EQ(lines[1].toObject(),
              (QJsonObject{{"state", "pending"},
                           {"source", Root(QStringLiteral("desk/Zeta Band - Morning Light.mp3"))},
                           {"companion", ""},
                           {"title", "Morning Light"},
                           {"artist", "Zeta Band"},
                           {"seconds", 1},
                           {"reason", ""},
                           {"idlagu", 0}}));
    EXPECT_EQ(SongsAdded(), 0);

    // The same body, run for real, adds only the readable song and records the admin as
    // started_by.
    library.Start(admin, body);
    ASSERT_TRUE(library.WaitIdle(kPatience));
    state = library.State();
    EXPECT_EQ(state.value("phase").toString(), QStringLiteral("finished"));
    EXPECT_FALSE(state.value("dry_run").toBool());
    const int importId = state.value("import_id").toInt();
    EXPECT_GT(importId, 0);
    EXPECT_EQ(
        songs
            .scalar(
                QStringLiteral("SELECT started_by FROM library_import WHERE id = %1").arg(importId))
            .toString(),
        QStringLiteral("ratna"));
    EXPECT_EQ(SongsAdded(), 1);
    EXPECT_EQ(Search(QStringLiteral("MORNING LIGHT"), kGroup, 2).size(), 1);  // New
}

}  // namespace
}  // namespace librarytest
