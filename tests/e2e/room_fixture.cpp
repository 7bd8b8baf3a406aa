/*
 * Runs the real console against a room player and a MariaDB server, so tests can drive a guest's
 * session from standby to logout. SetUp resets both databases, starts the room, points the
 * check-in code's remote entry at the room's port, lays out the program folder, then starts the
 * console and waits for its guest driver to connect and show standby. Tests act through guest and
 * poll with waitUntil, which pumps events, reads both processes' output and fails as soon as the
 * console ends. The database helpers drop the admin connections before stopping the server and
 * reconnect only after a successful start. Freezing sends SIGSTOP, and TearDown thaws before
 * killing anything, so a failing test never leaves the server stopped for the next one.
 */
#include "room_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <iostream>

#include "link/timclient.h"
#include "link/tmessagedata.h"
#include "link/utf16.h"
#include "programfolder.h"

namespace e2e {

namespace {

// One minute covers each of the two start phases: the guest driver connecting, and the console
// reaching standby.
constexpr int kConsoleStartMs = 60000;
// A command no room knows: the room reports it and answers with its failure
// marker, and the console never sends it.
const QString kMarker = QStringLiteral("E2E#");

QString SettingIni() {
    return QStringLiteral(LYRABOX_E2E_SETTING_INI);
}

// Allows three minutes. A timeout and a nonzero exit are both recorded as a non-fatal failure with
// the script's merged output, and the function returns false so the caller can decide whether to
// go on.
bool RunServerScript(const QStringList& arguments) {
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(LYRABOX_MARIADB_SCRIPT), arguments);
    if (!script.waitForFinished(180000) || script.exitCode() != 0) {
        ADD_FAILURE() << "mariadb-server.sh " << arguments.join(' ').toStdString() << ": "
                      << script.readAll().toStdString();
        return false;
    }
    return true;
}

}  // namespace

void RoomTest::SetUp() {
    // Errors from the guest driver become non-fatal failures, so a test keeps running and reports
    // every broken step.
    guest.onError = [](const std::string& what) { ADD_FAILURE() << what; };
    ASSERT_TRUE(folder.isValid());
    PrepareDatabases();
    ASSERT_TRUE(room.start(roomName(), SettingIni())) << room.output().toStdString();
    // This needs room.port(), so the room has to be started first. The console starts only after
    // this, so at check-in it reads the room's real address.
    songs->exec(QStringLiteral("UPDATE authentification.remote SET port = %1, ip_address = "
                               "'127.0.0.1' WHERE kode = '%2'")
                    .arg(room.port())
                    .arg(checkInCode()));
    PrepareProgramFolder();
    StartConsole();
}

void RoomTest::TearDown() {
    // Thawing runs before the kills. A server left under SIGSTOP would otherwise hang every later
    // test that uses the same database directory.
    thawDatabase();
    console.kill();
    room.kill();
    if (HasFailure()) {
        std::cerr << "--- console output ---\n"
                  << console.output().toStdString() << "--- room player output ---\n"
                  << room.output().toStdString() << "--- console log ---\n"
                  << logFiles().join(QStringLiteral("\n")).toStdString();
    }
}

void RoomTest::ConnectAdmin() {
    songs = std::make_unique<testsupport::AdminDb>(QStringLiteral("e2e_lagu"),
                                                   QStringLiteral(LYRABOX_E2E_DB_SOCKET));
    transaksi = std::make_unique<testsupport::AdminDb>(QStringLiteral("e2e_transaksi"),
                                                       QStringLiteral(LYRABOX_E2E_DB_SOCKET));
}

void RoomTest::PrepareDatabases() {
    ConnectAdmin();
    // ROOM 01's booking started a minute ago and runs two hours; nothing queued.
    songs->exec(QStringLiteral(
        "UPDATE room SET status = 1, players = 1, jam = NOW() - INTERVAL 1 MINUTE, durasi = 120, "
        "user = 'GUEST DEMO' WHERE namaroom = 'ROOM 01';\n"
        "UPDATE room SET status = 0, players = 0, jam = NULL, durasi = 0, user = '' "
        "WHERE namaroom = 'ROOM 02';\n"
        "DELETE FROM playlist"));
    // Marks the room as checked in on the transaction side, matching the running booking just
    // written to the songs database.
    transaksi->exec(
        QStringLiteral("UPDATE kamar SET statuschekin = 1 WHERE namakamar = 'ROOM 01'"));
}

void RoomTest::PrepareProgramFolder() {
    guestdriver::LayOutProgramFolder(folder.path(), SettingIni());
}

void RoomTest::StartConsole() {
    ASSERT_TRUE(console.start(folder.path(), guest.port()));
    const QDeadlineTimer deadline(kConsoleStartMs);
    // Polls in 200 ms slices. Between slices it checks that the console still runs, so a console
    // that ends early is reported with its output instead of the wait running out the full minute.
    while (!guest.accept(200)) {
        QCoreApplication::processEvents();
        ASSERT_TRUE(console.running()) << "the console ended: " << console.output().toStdString();
        ASSERT_FALSE(deadline.hasExpired()) << "the console's guest driver never connected";
    }
    ASSERT_TRUE(waitUntil([this] { return onStandby(); }, kConsoleStartMs))
        << "the console did not reach its standby screen";
}

bool RoomTest::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QCoreApplication::processEvents();
        // Both output() calls run every round and their results are discarded, so each process's
        // output is already read when a failure prints it.
        console.output();
        room.output();
        if (!console.running()) {
            ADD_FAILURE() << "the console ended with " << console.exitCode();
            return false;
        }
        if (condition()) {
            return true;
        }
        // A fatal failure elsewhere, such as inside a caller's lambda, ends the wait at once
        // instead of at the deadline.
        if (deadline.hasExpired() || ::testing::Test::HasFatalFailure()) {
            return false;
        }
        QThread::msleep(50);
    }
}

// Standby and inRoom both need AdvPanel1 hidden. While it is visible, neither holds, so waits on
// either keep polling.
bool RoomTest::onStandby() {
    return guest.visible(QStringLiteral("pnlStanby")) &&
           !guest.visible(QStringLiteral("AdvPanel1"));
}

bool RoomTest::inRoom() {
    return !guest.visible(QStringLiteral("pnlStanby")) &&
           !guest.visible(QStringLiteral("AdvPanel1"));
}

void RoomTest::typeCodeAndStart(const QString& code) {
    // What the last guest typed stays in the field until erased.
    const QString keypad = QStringLiteral("AdvSmoothTouchKeyBoard1");
    // Taps Back once for each character the field shows. For example, a leftover six-character
    // code takes six taps before the new code is typed.
    for (int i = guest.text(QStringLiteral("edtscan")).size(); i > 0; --i) {
        guest.tapKey(keypad, QStringLiteral("Back"));
    }
    ASSERT_TRUE(waitUntil([&] { return guest.text(QStringLiteral("edtscan")).isEmpty(); }));
    guest.typeOn(keypad, code);
    ASSERT_TRUE(waitUntil([&] { return guest.text(QStringLiteral("edtscan")) == code; }))
        << "the standby field shows " << guest.text(QStringLiteral("edtscan")).toStdString();
    guest.tap(QStringLiteral("AdvSmoothButton5"));
}

void RoomTest::checkIn() {
    typeCodeAndStart(checkInCode());
    ASSERT_TRUE(waitUntil([this] { return inRoom(); }, 30000)) << "the check-in did not finish";
}

// Each character becomes one skin tap: a space is sent as "space" and any other character
// lower-cased. For example, "MY LOVE" sends m, y, space, l, o, v, e.
void RoomTest::typeSearch(const QString& text) {
    for (const QChar c : text) {
        guest.skinTap(c == QLatin1Char(' ') ? QStringLiteral("space") : QString(c.toLower()));
    }
}

QStringList RoomTest::sent() {
    QStringList commands = room.received();
    // removeAll drops every marker from earlier catch-ups, not just the latest one.
    commands.removeAll(kMarker);
    return commands;
}

void RoomTest::catchUpWithTheRoom() {
    // Only new markers count. Markers from earlier calls are recorded in before, so they cannot
    // end the wait early.
    const auto markers = [&] { return room.received().count(kMarker); };
    const qsizetype before = markers();
    TIMCClient client;
    client.SetExecuteTimeout(5000);
    client.SetReplyLimit(5000);
    client.SetServerAddress("127.0.0.1:" + std::to_string(room.port()));
    TMessageData request;
    request.SetID(linkutf16::FromUtf8(kMarker.toStdString()));
    request.Data().WriteUTF8String(u"Command", "Synchronous");
    try {
        // The marker goes straight to the room over its own client, outside the console. Commands
        // the console sent earlier are expected in the room's report ahead of it.
        client.ExecuteRequest(request, 5000);
    } catch (const std::exception& error) {
        // FAIL returns only from this helper, and the caller goes on after it.
        FAIL() << "the room player did not take the marker: " << error.what();
    }
    // The console may have ended meanwhile: only the room's report matters.
    const QDeadlineTimer deadline(20000);
    while (markers() <= before) {
        ASSERT_FALSE(deadline.hasExpired()) << "the room did not report the marker\n"
                                            << room.output().toStdString();
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

bool RoomTest::searchDone(const QString& word) {
    // The console shows the statement it ran last (the field upper-cases what
    // is typed); the second stage's asks for the rows after the first stage's.
    const QString statement = guest.text(QStringLiteral("Edit2"));
    // For example, searchDone("my") needs 'my' in quotes anywhere in the statement, in any case,
    // together with the fixed ending of the second stage.
    return statement.contains(QLatin1Char('\'') + word + QLatin1Char('\''), Qt::CaseInsensitive) &&
           statement.endsWith(QStringLiteral(",15,700);"));
}

void RoomTest::answerDialog(const QString& button) {
    const QJsonObject shown = guest.dialog();
    guest.answer(button);
    // Waits up to two seconds for the shown dialog to change, so the next answer goes to a new
    // dialog. A timeout is ignored here.
    waitUntil([&] { return guest.dialog() != shown; }, 2000);
}

int RoomTest::songRow(const QString& title) {
    // The title must be followed directly by "<IND". This way, searching for "MY LOVE" does not
    // match a row for a longer title that begins with those words.
    return guest.rowContaining(QStringLiteral("AdvSonglist"),
                               QStringLiteral("<html>") + title + QStringLiteral("<IND"));
}

QStringList RoomTest::playlistSongs() {
    QStringList ids;
    for (const QStringList& row :
         songs->rows(QStringLiteral("SELECT idlagu FROM playlist WHERE namaroom = 'ROOM 01' "
                                    "ORDER BY idplaylist, id"))) {
        ids << row.first();
    }
    return ids;
}

QString RoomTest::songId(const QString& title) {
    return songs
        ->scalar(QStringLiteral("SELECT idlagu FROM lagu WHERE judul = '%1'")
                     .arg(QString(title).replace(QLatin1Char('\''), QStringLiteral("''"))))
        .toString();
}

void RoomTest::stopDatabase() {
    // The admin connections are closed before the server stops, so none of them is left pointing
    // at a dead server.
    songs.reset();
    transaksi.reset();
    RunServerScript({QStringLiteral("stop"), QStringLiteral(LYRABOX_E2E_DB_DIR)});
}

void RoomTest::startDatabase() {
    if (RunServerScript({QStringLiteral("start"), QStringLiteral(LYRABOX_E2E_DB_DIR), SettingIni(),
                         QStringLiteral("--account"), QStringLiteral(LYRABOX_DB_ACCOUNT_FILE)})) {
        // Reconnects only when the start succeeded. After a failed start, songs and transaksi stay
        // empty.
        ConnectAdmin();
    }
}

void RoomTest::restartDatabase() {
    stopDatabase();
    startDatabase();
}

void RoomTest::freezeDatabase() {
    QFile pidFile(QStringLiteral(LYRABOX_E2E_DB_DIR "/mysqld.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly)) << "the server's pid file";
    // The pid file holds the server's process id as text. Trimming removes the trailing newline
    // before conversion, and a value that does not parse gives 0, which the next assertion
    // rejects.
    const qint64 pid = QString::fromLatin1(pidFile.readAll()).trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    // Remembered so thawDatabase can resume the same process later, including from TearDown after
    // a failure.
    frozenServer_ = pid;
}

void RoomTest::thawDatabase() {
    // Zero means nothing is frozen, so calling this twice, or without a freeze, does nothing.
    if (frozenServer_ > 0) {
        ::kill(static_cast<pid_t>(frozenServer_), SIGCONT);
        frozenServer_ = 0;
    }
}

QStringList RoomTest::logFiles() const {
    QStringList texts;
    const QDir logs(folder.filePath(QStringLiteral("log")));
    // Only .txt files are read, in name order. A file that cannot be opened is skipped, so the
    // count reflects the readable logs only.
    for (const QString& name : logs.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            texts << QString::fromUtf8(file.readAll());
        }
    }
    return texts;
}

}  // namespace e2e
