// The desk's HTTP side over a real socket on loopback: the session cookie, the
// guards against cross-site changes, the roles and the checks of every field.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <thread>

#include "desk/deskhttp.h"
#include "desk/library.h"
#include "desk/roomprobe.h"
#include "desk_fixture.h"
#include "link/timclistener.h"
#include "support/qt_printers.h"

namespace {

using desktest::DeskFixture;

// A failed request, or a body that is not a JSON object, gives an empty object, so the lookups
// that follow yield empty values instead of failing.
QJsonObject Json(const httplib::Result& result) {
    return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object()
                  : QJsonObject{};
}

// Runs a DeskHttpServer over the fixture's desk on a free loopback port in its own thread, and
// talks to it with one client that carries the session and page token stored by LogInAs.
class DeskHttpTest : public DeskFixture {
protected:
    void SetUp() override {
        // The base SetUp must run first: the server is built on the desk it creates.
        DeskFixture::SetUp();
        // Library() is virtual and is called here rather than in a constructor, so a subclass's
        // override takes effect.
        server = std::make_unique<DeskHttpServer>(*desk, QStringLiteral(LYRABOX_DESK_WEB_ROOT),
                                                  Library());
        // Port 0 lets the system choose a free port; Bind returns the chosen one, which the client
        // and Origin() then use.
        port = server->Bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        // Run blocks until Stop, hence its own thread.
        thread = std::thread([this] { server->Run(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
    }
    // The song library the routes drive; none by default.
    virtual DeskLibrary* Library() { return nullptr; }
    void TearDown() override {
        // The order matters: stop and join the serving thread, destroy the server, and only then
        // let the base TearDown destroy the desk the server was built on.
        server->Stop();
        thread.join();
        server.reset();
        DeskFixture::TearDown();
    }

    // Logs in as a new account of the role, its password changed; keeps the
    // cookie and the page token for the requests that follow.
    void LogInAs(const QString& role) {
        const QString name = role + "-user";
        // The account is made through the service directly. Its one-time password opens only the
        // password change, so the password is changed before the login over HTTP.
        const QString once = desk->CreateAccount(staff, name, role);
        const LoginResult login = desk->Login(name, once);
        desk->ChangePassword(login.session.account, once, "a long new password");
        const auto result = Post(
            "/api/login",
            R"({"name":")" + name.toStdString() + R"(","password":"a long new password"})", {});
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200) << result->body;
        const std::string cookie = result->get_header_value("Set-Cookie");
        EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
        EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
        // Only the "name=value" part before the first ';' is sent back as the Cookie header.
        session = cookie.substr(0, cookie.find(';'));
        token = Json(result).value("csrf").toString().toStdString();
    }

    httplib::Headers Own() const {
        // These are the three things a change must carry: the session cookie, the page token from
        // login, and an Origin equal to the server's own address.
        return {{"Cookie", session}, {"X-Desk-Token", token}, {"Origin", Origin()}};
    }
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port); }

    httplib::Result Post(const std::string& path, const std::string& body,
                         const httplib::Headers& headers, const char* type = "application/json") {
        // JSON is the default content type because form bodies are refused.
        return client->Post(path, headers, body, type);
    }
    httplib::Result Get(const std::string& path) {
        // Reads send only the cookie, with no token or Origin.
        return client->Get(path, {{"Cookie", session}});
    }

    std::unique_ptr<DeskHttpServer> server;
    int port = 0;
    std::thread thread;
    std::unique_ptr<httplib::Client> client;
    std::string session;
    std::string token;
};

TEST_F(DeskHttpTest, AWrongPasswordIsRefusedWithAClearMessage) {
    desk->CreateAdmin("boss");
    // The admin is created with no password shown here; any wrong one must give 401 and set no
    // cookie.
    const auto result = Post("/api/login", R"({"name":"boss","password":"nope"})", {});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 401);
    EXPECT_EQ(Json(result).value("error").toString(), "login_failed");
    EXPECT_EQ(Json(result).value("message").toString(), "Wrong name or password");
    EXPECT_TRUE(result->get_header_value("Set-Cookie").empty());
}

TEST_F(DeskHttpTest, EveryChangeNeedsTheSessionsTokenOurOriginAndJson) {
    LogInAs("desk");
    struct Case {
        const char* what;
        httplib::Headers headers;
        const char* type;
        int status;
    };
    // Each case breaks one guard. The one accepted case has to stay last: it writes a booking, and
    // the count check would then fail for every case after it.
    const Case cases[] = {
        {"no page token", {{"Cookie", session}, {"Origin", Origin()}}, "application/json", 403},
        {"another token",
         {{"Cookie", session}, {"X-Desk-Token", std::string(64, 'a')}},
         "application/json",
         403},
        {"another site",
         {{"Cookie", session}, {"X-Desk-Token", token}, {"Origin", "http://evil.example"}},
         "application/json",
         403},
        {"a cross-site fetch",
         {{"Cookie", session}, {"X-Desk-Token", token}, {"Sec-Fetch-Site", "cross-site"}},
         "application/json",
         403},
        {"a form", Own(), "application/x-www-form-urlencoded", 403},
        {"no session", {{"X-Desk-Token", token}}, "application/json", 401},
        {"all in order", Own(), "application/json", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result =
            Post("/api/rooms/2/checkin", R"({"guest":"ANI","minutes":60})", c.headers, c.type);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status) << result->body;
        // A refusal must write nothing; only the accepted request leaves exactly one booking.
        EXPECT_EQ(transaksi.scalar("SELECT COUNT(*) FROM desk_booking").toInt(),
                  c.status == 200 ? 1 : 0);
    }
}

TEST_F(DeskHttpTest, FieldsAreCheckedBeforeAnythingIsWritten) {
    LogInAs("desk");
    struct Case {
        const char* body;
        const char* message;
    };
    // Each body breaks one field, and the message names the field and its rule. A guest of only
    // blanks counts as missing, and minutes must be a whole number from 1 to 1440.
    const Case cases[] = {
        {R"({"guest":"","minutes":60})", "guest: required"},
        {R"({"guest":"   ","minutes":60})", "guest: required"},
        {R"({"minutes":60})", "guest: required"},
        {R"({"guest":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA","minutes":60})",
         "guest: at most 60 characters"},
        {R"({"guest":"ANI\nBUDI","minutes":60})", "guest: no line breaks or control characters"},
        {R"({"guest":"ANI\u0007","minutes":60})", "guest: no line breaks or control characters"},
        {R"({"guest":"ANI","minutes":-5})", "minutes: between 1 and 1440"},
        {R"({"guest":"ANI","minutes":0})", "minutes: between 1 and 1440"},
        {R"({"guest":"ANI","minutes":1441})", "minutes: between 1 and 1440"},
        {R"({"guest":"ANI","minutes":1.5})", "minutes: a whole number is needed"},
        {R"({"guest":"ANI","minutes":"sixty"})", "minutes: a whole number is needed"},
        {R"({"guest":"ANI"})", "minutes: a whole number is needed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto result = Post("/api/rooms/2/checkin", c.body, Own());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        EXPECT_EQ(Json(result).value("message").toString(), c.message);
    }
    // A body that is not JSON is reported as bad_json rather than as a field message.
    const auto broken = Post("/api/rooms/2/checkin", "{not json", Own());
    EXPECT_EQ(Json(broken).value("error").toString(), "bad_json");
    // After every refusal, nothing has been written to either database.
    EXPECT_EQ(transaksi.scalar("SELECT COUNT(*) FROM desk_booking").toInt(), 0);
    EXPECT_EQ(songs.scalar("SELECT status FROM room WHERE idroom = 2").toInt(), 0);

    // 60 characters exactly, quotes and backslashes stored as typed.
    const std::string guest = std::string(57, 'B') + "'\\\\\\\"";  // ' \\ \" in JSON
    const auto stored =
        Post("/api/rooms/2/checkin", R"({"guest":")" + guest + R"(","minutes":"45"})", Own());
    ASSERT_EQ(stored->status, 200) << stored->body;
    EXPECT_EQ(songs.scalar("SELECT user FROM room WHERE idroom = 2").toString(),
              QString::fromStdString(std::string(57, 'B') + "'\\\""));
}

TEST_F(DeskHttpTest, PricesAndRatesMustBeAmountsAboveZero) {
    LogInAs("admin");
    struct Case {
        const char* price;
        int status;
        const char* message;
    };
    // Prices may come as strings or numbers. A negative value, more than two decimals, too many
    // digits or text all share one message, while zero has its own.
    const Case cases[] = {
        {R"("-5")", 400, "price: an amount such as 150000 or 150000.50 is needed"},
        {"-5", 400, "price: an amount such as 150000 or 150000.50 is needed"},
        {R"("0")", 400, "price: must be more than 0"},
        {R"("12.345")", 400, "price: an amount such as 150000 or 150000.50 is needed"},
        {R"("99999999999")", 400, "price: an amount such as 150000 or 150000.50 is needed"},
        {R"("abc")", 400, "price: an amount such as 150000 or 150000.50 is needed"},
        {R"("18500.5")", 200, ""},
    };
    // Every case posts the same id TS001, and only the last one is accepted, so it is the only row
    // written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        const auto result = Post(
            "/api/menu/items",
            std::string(R"({"id":"TS001","category":1,"name":"ES","available":true,"price":)") +
                c.price + "}",
            Own());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status) << result->body;
        EXPECT_EQ(Json(result).value("message").toString(), c.message);
    }
    // The column keeps two decimals, so "18500.5" reads back as 18500.50.
    EXPECT_EQ(transaksi.rows("SELECT CAST(hargajual AS CHAR) FROM menu WHERE idmenu = 'TS001'"),
              QList<QStringList>{{"18500.50"}});
    EXPECT_EQ(Post("/api/rooms/2/rate", R"({"rate":"-1"})", Own())->status, 400);
    EXPECT_EQ(Post("/api/rooms/2/rate", R"({"rate":"95000"})", Own())->status, 200);
    EXPECT_EQ(
        transaksi.scalar("SELECT CAST(hourly_rate AS CHAR) FROM desk_room_rate WHERE idroom = 2")
            .toString(),
        "95000.00");
}

TEST_F(DeskHttpTest, EachRoleReachesItsOwnPagesOnly) {
    LogInAs("kitchen");
    // A kitchen account sees station orders but not the board, check-ins or the audit. An unknown
    // station is a 400 and an unknown path a 404.
    EXPECT_EQ(Get("/api/orders?station=bar")->status, 200);
    EXPECT_EQ(Get("/api/board")->status, 403);
    EXPECT_EQ(Post("/api/rooms/2/checkin", R"({"guest":"ANI","minutes":60})", Own())->status, 403);
    EXPECT_EQ(Get("/api/orders?station=cellar")->status, 400);
    EXPECT_EQ(Get("/api/audit")->status, 403);
    EXPECT_EQ(Get("/api/nothing")->status, 404);

    // A one-time password opens nothing but the change of password.
    const QString once = desk->CreateAccount(staff, "fresh", "desk");
    // LogInAs is not used here because it changes the password first; this login replaces the
    // kitchen session and token.
    const auto login =
        Post("/api/login", R"({"name":"fresh","password":")" + once.toStdString() + R"("})", {});
    session = login->get_header_value("Set-Cookie")
                  .substr(0, login->get_header_value("Set-Cookie").find(';'));
    token = Json(login).value("csrf").toString().toStdString();
    // With the one-time password the session exists, but the board answers
    // password_change_required while /api/session still answers.
    EXPECT_EQ(Json(Get("/api/board")).value("error").toString(), "password_change_required");
    EXPECT_EQ(Get("/api/session")->status, 200);
    const auto changed =
        Post("/api/password",
             R"({"old":")" + once.toStdString() + R"(","new":"my own long password"})", Own());
    EXPECT_EQ(changed->status, 200) << changed->body;
    EXPECT_EQ(Get("/api/board")->status, 200);
}

TEST_F(DeskHttpTest, TheBoardShowsWhetherEachRoomPlayerAnswers) {
    // ROOM 02's player answers the link check; ROOM 01's port is shut.
    TIMCListener player;
    player.Listen("127.0.0.1:0");
    std::thread serving([&] {
        // Every message the player receives gets the same reply.
        player.Serve([](IMessageData&) {
            auto reply = TMessageData::Create();
            reply->SetID(u"38#");
            reply->Data().WriteUTF8String(u"String", "1#50;40;0;0");
            return reply;
        });
    });
    // The second listener binds a port and closes it at once, giving room 1 a port with nothing
    // listening.
    TIMCListener closed;
    closed.Listen("127.0.0.1:0");
    const int closedPort = closed.Port();
    closed.Stop();
    auth.exec(QStringLiteral("UPDATE remote SET port = %1 WHERE idroom = 2;\n"
                             "UPDATE remote SET port = %2 WHERE idroom = 1")
                  .arg(player.Port())
                  .arg(closedPort));
    {
        // The probe is scoped so it is destroyed before the player stops; ProbeAll checks every
        // room once.
        RoomProbe probe(*desk, std::chrono::hours(1), 1000);
        probe.ProbeAll();
    }
    player.Stop();
    serving.join();
    // PutDemoBack restores only room 2's code row, so room 1's port is put back by hand.
    auth.exec("UPDATE remote SET port = 5001 WHERE idroom = 1");

    LogInAs("desk");
    const QJsonObject board = Json(Get("/api/board"));
    QStringList answers;
    for (const QJsonValue& room : board.value("rooms").toArray()) {
        answers << room.toObject().value("name").toString() + "=" +
                       (room.toObject().value("player_answers").toBool() ? "yes" : "no");
    }
    // Rooms are listed by name, and each flag reflects the one probe run above.
    EXPECT_EQ(answers, QStringList({"ROOM 01=no", "ROOM 02=yes"}));
}

// The song library's routes on a library of temporary folders: incoming/ may
// be imported from, outside/ may not.
class DeskLibraryHttpTest : public DeskHttpTest {
protected:
    // The folders and the library must exist before the base SetUp, because that is when the
    // server calls Library().
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(Path("library")));
        ASSERT_TRUE(QDir().mkpath(Path("incoming/supplier/batch 1")));
        ASSERT_TRUE(QDir().mkpath(Path("outside")));
        library = std::make_unique<DeskLibrary>(
            Settings(), Account(), TLibraryPlaces{Path("library"), {Path("incoming")}});
        // COALESCE yields 1 on an empty lagu table. The group query has none, so golongan must
        // already hold a row, as it does with group 1.
        firstNew = songs.scalar("SELECT COALESCE(MAX(idlagu), 0) + 1 FROM lagu").toInt();
        firstNewGroup = songs.scalar("SELECT MAX(idgolongan) + 1 FROM golongan").toInt();
        // The base SetUp also resets the demo rows; it runs after firstNew and firstNewGroup are
        // recorded.
        DeskHttpTest::SetUp();
    }
    void TearDown() override {
        // The server and desk go first, then the library they drive. After that, only rows at or
        // past the ids recorded in SetUp are deleted, along with the TEST playlists and every
        // import record.
        DeskHttpTest::TearDown();
        library.reset();
        songs.exec(QStringLiteral("DELETE FROM library_import_file; DELETE FROM library_import"));
        songs.exec(QStringLiteral("DELETE FROM playlist WHERE namaroom LIKE 'TEST %';\n"
                                  "DELETE FROM lagu WHERE idlagu >= %1;\n"
                                  "DELETE FROM golongan WHERE idgolongan >= %2")
                       .arg(firstNew)
                       .arg(firstNewGroup));
    }
    // A song of the test's own; returns its id.
    int NewSong(const QString& title, const QString& artist) {
        // The new song goes into group 1; its id is read as the largest id right after the insert.
        songs.exec(QStringLiteral("INSERT INTO lagu (judul, artis, idgolongan, tanggalmasuk) "
                                  "VALUES ('%1', '%2', 1, '2026-12-01')")
                       .arg(title, artist));
        return songs.scalar("SELECT MAX(idlagu) FROM lagu").toInt();
    }
    // The song ids the console's search finds for these title words.
    QStringList ConsoleFinds(const QString& titleWords) {
        QString pattern = titleWords;
        // Blanks become '%' for the procedure's pattern, so "Kopi Dangdut" searches as
        // "Kopi%Dangdut".
        pattern.replace(u' ', u'%');
        QStringList ids;
        for (const QStringList& row : songs.rows(
                 QStringLiteral("CALL CariJudulArtis(1, 0, 0, 0, '%1', '', 0, 15)").arg(pattern))) {
            for (const QString& cell : row) {
                // Only cells whose number is at least firstNew are kept, so the library's existing
                // songs and non-numeric cells (toInt gives 0) are ignored.
                if (cell.toInt() >= firstNew) {
                    ids << cell;
                }
            }
        }
        return ids;
    }
    QString AuditOf(const QString& action) {
        // Joins the action's rows in id order as "subject: detail" separated by " | "; with no
        // rows the result is NULL, which reads as an empty string.
        return transaksi
            .scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(subject, ': ', detail) ORDER BY id "
                                   "SEPARATOR ' | ') FROM desk_audit WHERE action = '%1'")
                        .arg(action))
            .toString();
    }
    DeskLibrary* Library() override { return library.get(); }
    QString Path(const QString& relative) const { return folder.filePath(relative); }

    // An empty progress callback selects the Get overload that takes query parameters and headers.
    static httplib::Progress Progress() { return {}; }

    QTemporaryDir folder;
    std::unique_ptr<DeskLibrary> library;
    int firstNew = 0;
    int firstNewGroup = 0;
};

TEST_F(DeskHttpTest, TheLibraryIsTheAdminsAndSaysSoWhenItIsNotSetUp) {
    LogInAs("desk");
    // The role check comes first: a desk account gets 403 even though no library is set up.
    EXPECT_EQ(Get("/api/library")->status, 403);
    EXPECT_EQ(Post("/api/library/dry-run", "{}", Own())->status, 403);
    LogInAs("admin");
    // For an admin, every library route, the stop included, answers 503 library_off when Library()
    // returns none.
    for (const char* path : {"/api/library", "/api/library/import", "/api/library/folders"}) {
        const auto result = Get(path);
        EXPECT_EQ(result->status, 503) << path;
        EXPECT_EQ(Json(result).value("error").toString(), "library_off") << path;
    }
    EXPECT_EQ(Json(Post("/api/library/stop", "{}", Own())).value("error").toString(),
              "library_off");
}

TEST_F(DeskLibraryHttpTest, TheFolderChooserStaysUnderTheImportRoots) {
    // The link sits inside an import root but points outside it.
    ASSERT_TRUE(QFile::link(Path("outside"), Path("incoming/supplier/away")));
    LogInAs("admin");
    struct Case {
        QString path;
        int status;
        QString parent;
        QStringList folders;  // or the refusal's message
    };
    const QString root = Path("incoming");
    // An empty path lists the roots, and a root's parent is empty. Names come sorted, the link
    // included. Listing through the link or through "..", an absolute path elsewhere, a missing
    // folder or a relative name are all refused.
    const Case cases[] = {
        {"", 200, "", {root}},
        {root, 200, "", {root + "/supplier"}},
        {root + "/supplier",
         200,
         root,
         // the link shows, but it leads outside
         {root + "/supplier/away", root + "/supplier/batch 1"}},
        {root + "/supplier/batch 1", 200, root + "/supplier", {}},
        {root + "/supplier/away", 400, "", {"outside the folders songs may be imported from"}},
        {root + "/../outside", 400, "", {"outside the folders songs may be imported from"}},
        {"/etc", 400, "", {"outside the folders songs may be imported from"}},
        {root + "/nothing", 400, "", {"no such folder"}},
        {"incoming", 400, "", {"no such folder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        httplib::Params params{{"path", c.path.toStdString()}};
        const auto result = client->Get("/api/library/folders", params,
                                        httplib::Headers{{"Cookie", session}}, Progress());
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, c.status) << result->body;
        const QJsonObject answer = Json(result);
        if (c.status != 200) {
            // For refusals the first entry of folders holds text the message must contain.
            EXPECT_TRUE(answer.value("message").toString().contains(c.folders.first()))
                << result->body;
            continue;
        }
        EXPECT_EQ(answer.value("parent").toString(), c.parent);
        QStringList folders;
        for (const QJsonValue& f : answer.value("folders").toArray()) {
            folders << f.toString();
        }
        EXPECT_EQ(folders, c.folders);
    }
    const QJsonObject overview = Json(Get("/api/library"));
    EXPECT_EQ(overview.value("folder").toString(), Path("library"));
    EXPECT_EQ(overview.value("roots").toArray(), QJsonArray{root});
    EXPECT_EQ(overview.value("groups").toArray().first().toObject(),
              (QJsonObject{{"id", 1}, {"name", "INDONESIA"}, {"order", 1}}));
}

TEST_F(DeskLibraryHttpTest, AnImportCutOffBeforeARestartIsListedAndResumedOnce) {
    // What a desk stopped part-way leaves: the import's record with one song
    // written and one still to add.
    const QString source = Path("incoming/supplier/batch 1/Zeta Band - Morning Light.mp3");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4000, 'm'));
    file.close();
    // The import is written directly: the sources field holds the pattern and folder separated by
    // a tab, one file is pending and one is unreadable.
    songs.exec(QStringLiteral(
                   "INSERT INTO library_import (id, sources, idgolongan, hits, baru, hd, "
                   "tanggalmasuk, started_by) VALUES (7, 'Artist - Title\t%1', 2, 1, 0, 0, "
                   "'2026-12-01', 'ratna');\n"
                   "INSERT INTO library_import_file (import_id, seq, source, companion, judul, "
                   "artis, durasi, state) VALUES (7, 1, '%2', '', 'Morning Light', 'Zeta Band', "
                   "61, 'pending'), (7, 2, '/gone.mp3', '', 'Gone', 'Gone', 0, 'unreadable')")
                   .arg(Path("incoming/supplier/batch 1"), source));
    LogInAs("admin");
    QJsonArray unfinished = Json(Get("/api/library")).value("unfinished").toArray();
    ASSERT_EQ(unfinished.size(), 1);
    // to_add counts only the pending file and total counts both; started_at is set by the
    // database, so it is copied from the answer itself.
    EXPECT_EQ(unfinished.first().toObject(),
              (QJsonObject{{"import_id", 7},
                           {"sources",
                            QJsonArray{QJsonObject{{"pattern", "Artist - Title"},
                                                   {"folder", Path("incoming/supplier/batch 1")}}}},
                           {"started_by", "ratna"},
                           {"started_at", unfinished.first().toObject().value("started_at")},
                           {"total", 2},
                           {"to_add", 1},
                           {"added", 0}}));

    const auto resumed = Post("/api/library/imports/7/resume", "{}", Own());
    ASSERT_EQ(resumed->status, 200) << resumed->body;
    // The import runs in the background, so each check waits up to 60 seconds for the library to
    // go idle.
    ASSERT_TRUE(library->WaitIdle(std::chrono::seconds(60)));
    const QJsonObject state = Json(Get("/api/library/import"));
    EXPECT_EQ(state.value("phase").toString(), "finished") << state.value("error").toString();
    EXPECT_EQ(state.value("import_id").toInt(), 7);

    const QList<QStringList> added = songs.rows(
        QStringLiteral("SELECT idlagu, judul, artis, idgolongan, hits FROM lagu WHERE idlagu >= %1")
            .arg(firstNew));
    ASSERT_EQ(added.size(), 1);
    // The pending file becomes one song in group 2 with hits set, copied into the library under
    // its new id while the source file stays.
    EXPECT_EQ(added.first().mid(1), QStringList({"Morning Light", "Zeta Band", "2", "1"}));
    EXPECT_TRUE(QFile::exists(Path("library/" + added.first().first() + ".mp3")));
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_TRUE(Json(Get("/api/library")).value("unfinished").toArray().isEmpty());
    EXPECT_EQ(transaksi
                  .scalar("SELECT CONCAT(account, ' ', subject) FROM desk_audit WHERE "
                          "action = 'library_resume'")
                  .toString(),
              "admin-user import 7");

    // A second resume of the finished import adds nothing.
    ASSERT_EQ(Post("/api/library/imports/7/resume", "{}", Own())->status, 200);
    ASSERT_TRUE(library->WaitIdle(std::chrono::seconds(60)));
    // The second resume still answers 200, but the song count stays at one.
    EXPECT_EQ(
        songs.scalar(QStringLiteral("SELECT COUNT(*) FROM lagu WHERE idlagu >= %1").arg(firstNew))
            .toInt(),
        1);
}

TEST_F(DeskLibraryHttpTest, AnImportIsCheckedBeforeItStartsAndOneRunsAtATime) {
    LogInAs("admin");
    const auto bad =
        Post("/api/library/import",
             R"({"sources":[{"folder":"incoming","pattern":"Artist - Title"}],"group":2})", Own());
    EXPECT_EQ(bad->status, 400);
    // A relative folder is refused before any job starts: the phase stays idle and no library
    // audit row is written.
    EXPECT_EQ(Json(bad).value("message").toString(), "sources: each folder as an absolute path");
    EXPECT_EQ(Json(Get("/api/library/import")).value("phase").toString(), "idle");
    EXPECT_EQ(
        transaksi.scalar("SELECT COUNT(*) FROM desk_audit WHERE action LIKE 'library%'").toInt(),
        0);

    // The dry run waits behind this lock: a second job is refused meanwhile.
    const std::string body = R"({"sources":[{"folder":")" + Path("incoming").toStdString() +
                             R"(","pattern":"Artist - Title"}],"group":2})";
    // This connection's write lock on golongan holds the dry run in the background, so it is still
    // running when the import below is posted.
    songs.exec(QStringLiteral("LOCK TABLES golongan WRITE"));
    ASSERT_EQ(Post("/api/library/dry-run", body, Own())->status, 200);
    const auto second = Post("/api/library/import", body, Own());
    EXPECT_EQ(second->status, 409);
    EXPECT_EQ(Json(second).value("error").toString(), "import_running");
    songs.exec(QStringLiteral("UNLOCK TABLES"));
    ASSERT_TRUE(library->WaitIdle(std::chrono::seconds(60)));
    EXPECT_EQ(Json(Get("/api/library/import")).value("phase").toString(), "finished");
    // The run finished, yet neither the dry run nor the refused import left a library audit row.
    EXPECT_EQ(
        transaksi.scalar("SELECT COUNT(*) FROM desk_audit WHERE action LIKE 'library%'").toInt(),
        0);
}

TEST_F(DeskLibraryHttpTest, AnImportStoppedWhileItReadsWritesNothingAndIsAudited) {
    QFile file(Path("incoming/supplier/batch 1/Zeta Band - Morning Light.mp3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4000, 'm'));
    file.close();
    LogInAs("admin");
    const std::string body = R"({"sources":[{"folder":")" + Path("incoming").toStdString() +
                             R"(","pattern":"Artist - Title"}],"group":2})";
    // The import waits behind this lock: the stop comes while it reads.
    songs.exec(QStringLiteral("LOCK TABLES golongan WRITE"));
    ASSERT_EQ(Post("/api/library/import", body, Own())->status, 200);
    ASSERT_EQ(Post("/api/library/stop", "{}", Own())->status, 200);
    songs.exec(QStringLiteral("UNLOCK TABLES"));
    ASSERT_TRUE(library->WaitIdle(std::chrono::seconds(60)));
    EXPECT_EQ(Json(Get("/api/library/import")).value("phase").toString(), "stopped");
    // A stop during reading leaves no import record and no new song.
    EXPECT_EQ(songs.scalar("SELECT COUNT(*) FROM library_import").toInt(), 0);
    EXPECT_EQ(
        songs.scalar(QStringLiteral("SELECT COUNT(*) FROM lagu WHERE idlagu >= %1").arg(firstNew))
            .toInt(),
        0);
    // One stop row with subject "import" and an empty detail; the second stop adds no row, so the
    // joined text is unchanged.
    EXPECT_EQ(AuditOf("library_stop"), "import: ");
    // A stop with nothing running is no change.
    ASSERT_EQ(Post("/api/library/stop", "{}", Own())->status, 200);
    EXPECT_EQ(AuditOf("library_stop"), "import: ");
}

TEST_F(DeskLibraryHttpTest, ASongEditedIsWhatTheConsolesFindAtTheirNextSearch) {
    const int id = NewSong("Kopi Dangdut Pagi", "Rina Sari");
    LogInAs("admin");
    // The search words match across title and artist.
    const auto listed = Get("/api/library/songs?q=dangdut%20rina");
    ASSERT_EQ(listed->status, 200) << listed->body;
    const QJsonArray list =
        QJsonDocument::fromJson(QByteArray::fromStdString(listed->body)).array();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().toObject().value("id").toInt(), id);
    EXPECT_EQ(list.first().toObject().value("in_playlists").toInt(), 0);
    EXPECT_EQ(ConsoleFinds("Kopi Dangdut"), QStringList{QString::number(id)});

    const std::string path = "/api/library/songs/" + std::to_string(id);
    // A title of the column's full length beyond the basic plane is one
    // character each, not two.
    const QString longTitle = QString(150, u'x');
    // Each note character takes two UTF-16 units, so this QString has length 300 but 150
    // characters.
    QString emojiTitle;
    for (int i = 0; i < 150; ++i) {
        emojiTitle += QString::fromUcs4(U"\U0001F3B5", 1);
    }
    struct Case {
        QString field;
        QJsonValue value;
        int status;
        QString message;
    };
    const QJsonObject good{{"title", "Teh  Manis   Sore"},
                           {"artist", "Rina Sari"},
                           {"group", 2},
                           {"hits", true},
                           {"new", false},
                           {"hd", true}};
    // Both over-long titles are refused, and the plain 150-emoji title is accepted further down,
    // so the limit counts characters, not UTF-16 units. A group that does not exist is a 404.
    const Case refused[] = {
        {"title", "", 400, "title: required"},
        {"title", longTitle + "y", 400, "title: at most 150 characters"},
        {"title", emojiTitle + "y", 400, "title: at most 150 characters"},
        {"artist", "Rina\nSari", 400, "artist: no line breaks or control characters"},
        {"group", 99999, 404, "No such song group"},
        {"group", "two", 400, "group: a whole number is needed"},
        {"hits", "yes", 400, "hits: true or false"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message.toStdString());
        QJsonObject body = good;
        body.insert(c.field, c.value);
        const auto result =
            Post(path, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), Own());
        EXPECT_EQ(result->status, c.status) << result->body;
        EXPECT_EQ(Json(result).value("message").toString(), c.message);
    }
    // None of the refused edits changed the row.
    EXPECT_EQ(
        songs.rows(
            QStringLiteral("SELECT judul, idgolongan, hits FROM lagu WHERE idlagu = %1").arg(id)),
        (QList<QStringList>{{"Kopi Dangdut Pagi", "1", "0"}}));
    EXPECT_EQ(Post("/api/library/songs/999999999",
                   QJsonDocument(good).toJson(QJsonDocument::Compact).toStdString(), Own())
                  ->status,
              404);

    // The change: blanks made one as the search splits words.
    const auto changed =
        Post(path, QJsonDocument(good).toJson(QJsonDocument::Compact).toStdString(), Own());
    ASSERT_EQ(changed->status, 200) << changed->body;
    EXPECT_EQ(songs.rows(QStringLiteral("SELECT judul, artis, idgolongan, hits, baru, hd FROM lagu "
                                        "WHERE idlagu = %1")
                             .arg(id)),
              (QList<QStringList>{{"Teh Manis Sore", "Rina Sari", "2", "1", "0", "1"}}));
    // The collapsed title is what the console's search finds from now on, and the old title no
    // longer matches.
    EXPECT_EQ(ConsoleFinds("Teh Manis"), QStringList{QString::number(id)});
    EXPECT_TRUE(ConsoleFinds("Kopi Dangdut").isEmpty());
    // The audit records the before and after of the edit, with the flags listed in brackets.
    EXPECT_EQ(AuditOf("song_edit"),
              QStringLiteral("song %1: Kopi Dangdut Pagi / Rina Sari, group 1, [] -> Teh Manis "
                             "Sore / Rina Sari, group 2, [Hits,HD]")
                  .arg(id));

    QJsonObject full = good;
    full.insert("title", emojiTitle);
    ASSERT_EQ(
        Post(path, QJsonDocument(full).toJson(QJsonDocument::Compact).toStdString(), Own())->status,
        200);
    EXPECT_EQ(
        songs.scalar(QStringLiteral("SELECT judul FROM lagu WHERE idlagu = %1").arg(id)).toString(),
        emojiTitle);
}

TEST_F(DeskLibraryHttpTest, ARemovedSongLeavesEveryPlaylistAndTheLibraryFolder) {
    const int id = NewSong("Lagu Yang Dihapus", "Band Lama");
    const int other = NewSong("Lagu Yang Tinggal", "Band Lama");
    // The song to remove sits in two playlists, and another song shares one of them.
    songs.exec(QStringLiteral("INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) VALUES "
                              "(1, 'TEST A', 'K1', %1), (2, 'TEST A', 'K2', %2), "
                              "(1, 'TEST B', 'K3', %1)")
                   .arg(id)
                   .arg(other));
    const QString idText = QString::number(id);
    for (const QString& name :
         {idText + ".mp3", idText + ".cdg", idText + "0.mp3", QString::number(other) + ".mp4"}) {
        QFile file(Path("library/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    LogInAs("admin");
    const auto listed = Get("/api/library/songs?q=" + idText.toStdString());
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(listed->body))
                  .array()
                  .first()
                  .toObject()
                  .value("in_playlists")
                  .toInt(),
              2);

    const auto removed =
        Post("/api/library/songs/" + idText.toStdString() + "/remove", "{}", Own());
    ASSERT_EQ(removed->status, 200) << removed->body;
    // The answer counts the playlist rows dropped and lists the files deleted in name order.
    EXPECT_EQ(Json(removed),
              (QJsonObject{{"playlist_entries", 2},
                           {"files", QJsonArray{idText + ".cdg", idText + ".mp3"}}}));
    EXPECT_EQ(
        songs.scalar(QStringLiteral("SELECT COUNT(*) FROM lagu WHERE idlagu = %1").arg(id)).toInt(),
        0);
    EXPECT_EQ(songs.rows("SELECT namaroom, idlagu FROM playlist WHERE namaroom LIKE 'TEST %'"),
              (QList<QStringList>{{"TEST A", QString::number(other)}}));
    EXPECT_EQ(QDir(Path("library")).entryList(QDir::Files, QDir::Name),
              QStringList({idText + "0.mp3", QString::number(other) + ".mp4"}));
    EXPECT_TRUE(ConsoleFinds("Yang Dihapus").isEmpty());
    EXPECT_EQ(ConsoleFinds("Yang Tinggal"), QStringList{QString::number(other)});
    EXPECT_EQ(AuditOf("song_remove"),
              QStringLiteral("song %1: Lagu Yang Dihapus / Band Lama; 2 playlist entries removed")
                  .arg(id));
    // Removing the same song again finds nothing and gives 404.
    EXPECT_EQ(Post("/api/library/songs/" + idText.toStdString() + "/remove", "{}", Own())->status,
              404);
}

TEST_F(DeskLibraryHttpTest, SongGroupsAreAddedOrderedRenamedAndRemovedWhenEmpty) {
    LogInAs("admin");
    const auto added = Post("/api/library/groups", R"({"name":"KERONCONG","order":0})", Own());
    ASSERT_EQ(added->status, 200) << added->body;
    const int group = Json(added).value("id").toInt();
    // A new group takes the next id after the largest one recorded in SetUp.
    EXPECT_EQ(group, firstNewGroup);
    // The consoles' list of groups shows it first.
    EXPECT_EQ(songs.rows("CALL ViewKategori()").first(),
              (QStringList{"KERONCONG", QString::number(group)}));
    EXPECT_EQ(Post("/api/library/groups", R"({"name":"","order":0})", Own())->status, 400);
    EXPECT_EQ(Json(Post("/api/library/groups",
                        R"({"name":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA","order":0})", Own()))
                  .value("message")
                  .toString(),
              "name: at most 40 characters");
    EXPECT_EQ(Post("/api/library/groups/99999", R"({"name":"X","order":1})", Own())->status, 404);

    const std::string path = "/api/library/groups/" + std::to_string(group);
    ASSERT_EQ(Post(path, R"({"name":"KERONCONG ASLI","order":50})", Own())->status, 200);
    // After the edit to order 50, the group comes last.
    EXPECT_EQ(songs.rows("CALL ViewKategori()").last(),
              (QStringList{"KERONCONG ASLI", QString::number(group)}));

    // A group with songs stays until they are moved.
    const int song = NewSong("Bengawan", "Orkes");
    songs.exec(
        QStringLiteral("UPDATE lagu SET idgolongan = %1 WHERE idlagu = %2").arg(group).arg(song));
    // Removal is refused with 409 while any song still uses the group, and the message gives the
    // count.
    const auto inUse = Post(path + "/remove", "{}", Own());
    EXPECT_EQ(inUse->status, 409);
    EXPECT_EQ(Json(inUse).value("message").toString(),
              "1 songs are in this group: move them to another first");
    songs.exec(QStringLiteral("UPDATE lagu SET idgolongan = 1 WHERE idlagu = %1").arg(song));
    ASSERT_EQ(Post(path + "/remove", "{}", Own())->status, 200);
    EXPECT_EQ(
        songs
            .scalar(
                QStringLiteral("SELECT COUNT(*) FROM golongan WHERE idgolongan = %1").arg(group))
            .toInt(),
        0);
    // Each group action leaves one audit row; the last carries only the name.
    EXPECT_EQ(
        AuditOf("group_add") + " | " + AuditOf("group_edit") + " | " + AuditOf("group_remove"),
        QStringLiteral("group %1: KERONCONG, order 0 | group %1: KERONCONG ASLI, order 50 | "
                       "group %1: KERONCONG ASLI")
            .arg(group));
}

TEST_F(DeskLibraryHttpTest, ReportsOfPlaysAndOfSongsAndFilesThatMissEachOther) {
    const int hit = NewSong("Lagu Paling Laris", "Band Laris");
    const int quiet = NewSong("Lagu Sepi", "Band Sepi");
    // One song gets the highest play count. The other gets no plays and an old entry date, and it
    // is expected first among the never-played.
    songs.exec(QStringLiteral("UPDATE lagu SET jumlahputar = 1000000 WHERE idlagu = %1;\n"
                              "UPDATE lagu SET jumlahputar = 0, tanggalmasuk = '1990-01-01' "
                              "WHERE idlagu = %2")
                   .arg(hit)
                   .arg(quiet));
    // Files for the played song, one for an id with no song, one that is not a song file, and one
    // hidden partial import file.
    for (const QString& name : {QString::number(hit) + ".mp4", QString::number(hit) + ".cdg",
                                QStringLiteral("999999999.mp3"), QStringLiteral("notes.txt"),
                                QStringLiteral(".import-3-1.mp3.part")}) {
        QFile file(Path("library/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    LogInAs("admin");
    const auto result = Get("/api/library/report");
    ASSERT_EQ(result->status, 200) << result->body;
    const QJsonObject report = Json(result);
    const QJsonObject top = report.value("most_played").toArray().first().toObject();
    EXPECT_EQ(top.value("id").toInt(), hit);
    EXPECT_EQ(top.value("plays").toInt(), 1000000);
    const QJsonObject never = report.value("never_played").toObject();
    EXPECT_EQ(never.value("count").toInt(),
              songs.scalar("SELECT COUNT(*) FROM lagu WHERE jumlahputar = 0").toInt());
    EXPECT_EQ(never.value("songs").toArray().first().toObject().value("id").toInt(), quiet);
    // Every song but the one with files is without one.
    const QJsonObject withoutFile = report.value("without_file").toObject();
    // Only the played song has a file in the library, so every other song counts as without one.
    EXPECT_EQ(withoutFile.value("count").toInt(),
              songs.scalar("SELECT COUNT(*) FROM lagu").toInt() - 1);
    for (const QJsonValue& song : withoutFile.value("songs").toArray()) {
        EXPECT_NE(song.toObject().value("id").toInt(), hit);
    }
    // Only the unknown id's file and the text file are reported; the hidden partial import file is
    // left out.
    EXPECT_EQ(report.value("files_without_song").toObject(),
              (QJsonObject{{"count", 2}, {"files", QJsonArray{"999999999.mp3", "notes.txt"}}}));
}

}  // namespace
