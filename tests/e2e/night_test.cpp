// A night in ROOM 01 as a guest spends it, on the real program.
#include <QDir>
#include <QRegularExpression>
#include <algorithm>

#include "room_fixture.h"

namespace e2e {
namespace {

// Adds nothing to RoomTest. Each test here starts with the console on its standby screen and no
// guest checked in.
class NightTest : public RoomTest {};

TEST_F(NightTest, TheStandbyScreenCoversTheSkinUntilCheckIn) {
    // A refusal text comes back instead of a tap, because the standby screen still covers the
    // skin.
    const QString refused = guest.refusal({{"op", "skinTap"}, {"command", "volplus"}});
    EXPECT_TRUE(refused.contains(QStringLiteral("covered"))) << refused.toStdString();
    catchUpWithTheRoom();
    // sent() leaves out the marker, so an empty list proves that the refused volume tap never
    // reached the room player.
    EXPECT_EQ(sent(), QStringList{});
}

TEST_F(NightTest, CheckInToARunningBookingStartsTheRoom) {
    typeCodeAndStart(checkInCode());
    // The check-in gets a 30-second limit. It must reach the booking in the database and the room
    // player before the standby screen goes.
    ASSERT_TRUE(waitUntil([this] { return inRoom(); }, 30000));

    EXPECT_EQ(guest.text(QStringLiteral("Sys_Room")), roomName());
    EXPECT_EQ(guest.text(QStringLiteral("edtscan")), checkInCode());
    // The room player hears that the room is active and where the tablet is.
    ASSERT_TRUE(waitUntil([this] { return sent().contains(QStringLiteral("GO#")); }));
    const QStringList commands = sent();
    const qsizetype go = commands.indexOf(QStringLiteral("GO#"));
    // The wait above made indexOf non-negative. This check makes sure a command follows GO# before
    // commands[go + 1] is read, which would otherwise read past the end.
    ASSERT_LT(go + 1, commands.size()) << commands.join(' ').toStdString();
    EXPECT_TRUE(commands[go + 1].startsWith(QStringLiteral("26#")))
        << commands.join(' ').toStdString();
    // Its settings reach the skin; the booking clock runs.
    EXPECT_TRUE(
        waitUntil([this] { return guest.skinVariable(QStringLiteral("isimusic")) == "60"; }));
    EXPECT_TRUE(waitUntil([this] {
        // PrepareDatabases started the booking a minute before setup. The elapsed clock therefore
        // reads 00:01:xx at first, and the pattern accepts up to 00:09:59 for slow runs while
        // rejecting 00:00:xx.
        static const QRegularExpression clock(QStringLiteral("^00:0[1-9]:\\d\\d$"));
        return clock.match(guest.skinVariable(QStringLiteral("isitextdurasi"))).hasMatch();
    })) << guest.skinVariable(QStringLiteral("isitextdurasi")).toStdString();
    // This is the user name PrepareDatabases writes into ROOM 01's booking.
    EXPECT_EQ(guest.text(QStringLiteral("lblUserNow")), QStringLiteral("GUEST DEMO"));
}

// Checked in to ROOM 01's running booking.
class GuestTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        // A fatal assertion only returns from RoomTest::SetUp, so this check keeps checkIn from
        // driving a console that never reached standby.
        if (!HasFatalFailure()) {
            checkIn();
        }
    }

    // Returns the playlist as the skin shows it, whereas playlistSongs reads the database.
    QStringList playlistRows() { return guest.rows(QStringLiteral("lvPlaylistnNew")); }

    // Searches the title and waits for its row in the song list.
    int find(const QString& title) {
        // Clearing first makes the typed title replace the previous search instead of extending
        // it.
        guest.skinTap(QStringLiteral("clear"));
        typeSearch(title);
        // The list follows the typing on the console's next tick: wait until
        // every row it shows matches.
        int row = -1;
        EXPECT_TRUE(waitUntil([&] {
            const QStringList rows = guest.rows(QStringLiteral("AdvSonglist"));
            // Every word must appear in every row. A list still showing earlier results fails: for
            // "CINTA SEJATI", each row needs both "CINTA" and "SEJATI".
            const QStringList words = title.split(QLatin1Char(' '));
            const bool filtered =
                !rows.isEmpty() && std::all_of(rows.begin(), rows.end(), [&](const QString& r) {
                    return std::all_of(words.begin(), words.end(),
                                       [&](const QString& word) { return r.contains(word); });
                });
            // row is assigned in the same poll that saw the filtered list, so it indexes the rows
            // that were checked. songRow gives -1 while the title is absent.
            return filtered && (row = songRow(title)) >= 0;
        })) << "no row for "
            << title.toStdString() << " after typing; the list shows "
            << guest.rows(QStringLiteral("AdvSonglist")).mid(0, 5).join(" | ").toStdString();
        // Returns -1 after a timeout, which is why every caller asserts row >= 0.
        return row;
    }
};

TEST_F(GuestTest, SearchesAddsThreeSongsReordersAndPlays) {
    const QString first = songId(QStringLiteral("MY LOVE"));
    const QString second = songId(QStringLiteral("CINTA SEJATI"));
    const QString third = songId(QStringLiteral("DON'T STOP"));
    room.forget();

    // The first song goes in with its row's own button and starts at once,
    // since nothing plays; the room player takes it off the playlist.
    int row = find(QStringLiteral("MY LOVE"));
    ASSERT_GE(row, 0);
    // typeSearch taps lower-case keys, yet the field shows the title in upper case.
    EXPECT_EQ(guest.text(QStringLiteral("edtcari")), QStringLiteral("MY LOVE"));
    // The row's own button adds the song and starts it at once, because nothing is playing yet.
    guest.tapRowButton(QStringLiteral("AdvSonglist"), row);
    ASSERT_TRUE(waitUntil([&] {
        return guest.text(QStringLiteral("Lblnowplay")).contains("MY LOVE");
    })) << guest.text(QStringLiteral("Lblnowplay")).toStdString();

    // The next two: tap the row, then the skin's save button.
    for (const QString& title : {QStringLiteral("CINTA SEJATI"), QStringLiteral("DON'T STOP")}) {
        row = find(title);
        ASSERT_GE(row, 0);
        // Tapping the row only selects it; the skin's saveplaylist button adds the selected song
        // to the playlist.
        guest.tapRow(QStringLiteral("AdvSonglist"), row);
        guest.skinTap(QStringLiteral("saveplaylist"));
        ASSERT_TRUE(waitUntil([&] { return playlistRows().join('\n').contains(title); }));
    }
    // The first song is missing because it went straight to playing; the other two follow in the
    // order they were added.
    EXPECT_EQ(playlistSongs(), (QStringList{second, third}));
    // One "20#" for each of the three songs added, the first included, even though it left the
    // playlist at once.
    EXPECT_TRUE(waitUntil([&] { return sent().count(QStringLiteral("20#")) == 3; }))
        << sent().join(' ').toStdString();
    EXPECT_EQ(guest.text(QStringLiteral("lblCountPlaylist")), QStringLiteral("2"));

    // The last one up, before the other.
    guest.tapRow(QStringLiteral("lvPlaylistnNew"), 1);
    guest.skinTap(QStringLiteral("up"));
    ASSERT_TRUE(waitUntil([&] {
        return playlistSongs() == QStringList{third, second};
    })) << playlistSongs().join(' ').toStdString();
    // The skin's list, the database and the next-song label must all follow the new order.
    EXPECT_TRUE(waitUntil([&] { return playlistRows().value(0).contains("DON'T STOP"); }));
    EXPECT_TRUE(waitUntil([&] {
        return guest.text(QStringLiteral("lblnextsong")).contains("DON'T STOP");
    })) << guest.text(QStringLiteral("lblnextsong")).toStdString();

    // Played from the playlist: it leaves the playlist and plays at once.
    room.forget();
    guest.tapRow(QStringLiteral("lvPlaylistnNew"), 0);
    guest.skinTap(QStringLiteral("play"));
    // The play-from-playlist command carries the chosen song's id, here DON'T STOP's.
    ASSERT_TRUE(waitUntil([&] { return sent().contains(QStringLiteral("37#") + third); }))
        << sent().join(' ').toStdString();
    EXPECT_TRUE(
        waitUntil([&] { return guest.text(QStringLiteral("Lblnowplay")).contains("DON'T STOP"); }));
    // Only CINTA SEJATI is left, because the played song leaves the playlist.
    EXPECT_EQ(playlistSongs(), QStringList{second});
    EXPECT_TRUE(waitUntil([&] { return playlistRows().size() == 1; }));
    // The bar counts the new song's seconds.
    EXPECT_TRUE(waitUntil([&] {
        const QString elapsed = guest.text(QStringLiteral("lblwmp"));
        // Comparing the strings works because both sides are zero-padded mm:ss of the same width.
        // A time within 00:02 to 00:30 shows the clock restarted for the new song.
        return elapsed >= QStringLiteral("00:02") && elapsed <= QStringLiteral("00:30");
    })) << guest.text(QStringLiteral("lblwmp")).toStdString();
}

// Each tap waits for the skin to show the room's answer before the next tap, so the commands
// arrive in the table's order. Volume starts at 60 and moves by 10; the key starts at 0 and moves
// by 1.
TEST_F(GuestTest, VolumeAndKeyFollowTheRoomPlayer) {
    // Each tap, and what the room player answers into the skin.
    struct Tap {
        const char* command;
        const char* field;
        const char* shown;
    };
    const Tap taps[] = {
        {"volplus", "isimusic", "70"},  {"volplus", "isimusic", "80"},
        {"volminus", "isimusic", "70"}, {"keyplus", "isikey", "1"},
        {"keyplus", "isikey", "2"},     {"keyminus", "isikey", "1"},
    };
    room.forget();
    for (const Tap& tap : taps) {
        guest.skinTap(QString::fromLatin1(tap.command));
        ASSERT_TRUE(waitUntil([&] {
            return guest.skinVariable(QString::fromLatin1(tap.field)) == QLatin1String(tap.shown);
        })) << tap.command
            << " did not show " << tap.shown;
    }
    // Volume commands carry the new level, while key commands carry none: each keyplus sends "13#"
    // and the keyminus sends "11#". The filter ignores any other command sent meanwhile.
    const QStringList expected{"27#70", "27#80", "27#70", "13#", "13#", "11#"};
    EXPECT_TRUE(waitUntil([&] {
        return sent().filter(QRegularExpression(QStringLiteral("^(27|11|13)#"))) == expected;
    })) << sent().join(' ').toStdString();
}

TEST_F(GuestTest, CallsForServiceAndOrdersFoodAndDrinks) {
    guest.skinTap(QStringLiteral("call"));
    // The skin shows "1" once the call is placed and "2" when its indication ends. The stored call
    // is of type 1 and not yet done.
    ASSERT_TRUE(waitUntil([&] { return guest.skinVariable(QStringLiteral("anima_txt")) == "1"; }));
    EXPECT_EQ(
        transaksi->rows(QStringLiteral("SELECT namaroom, jenis, selesai FROM panggilan "
                                       "WHERE namaroom = 'ROOM 01' ORDER BY id DESC LIMIT 1")),
        (QList<QStringList>{{"ROOM 01", "1", "0"}}));
    EXPECT_TRUE(waitUntil([&] { return guest.skinVariable(QStringLiteral("anima_txt")) == "2"; }));

    // Counting first means the check later needs exactly one new order header, whatever earlier
    // runs left in the table.
    const int ordersBefore =
        transaksi->scalar(QStringLiteral("SELECT COUNT(*) FROM torder_room")).toInt();
    guest.skinTap(QStringLiteral("emenu"));
    ASSERT_TRUE(waitUntil([&] { return guest.visible(QStringLiteral("PanelOrder")); }));
    const auto orderItem = [&](const QString& category, const QString& menu, int qty,
                               const QString& note) {
        const int categoryRow = guest.rowContaining(QStringLiteral("AdvCategory"), category);
        // An ASSERT inside this lambda returns only from the lambda. The caller goes on, and the
        // count of AdvOrder rows below catches a missed item.
        ASSERT_GE(categoryRow, 0) << category.toStdString();
        guest.tapRow(QStringLiteral("AdvCategory"), categoryRow);
        int itemRow = -1;
        ASSERT_TRUE(waitUntil(
            [&] { return (itemRow = guest.rowContaining(QStringLiteral("AdvItem"), menu)) >= 0; }));
        guest.tapRowButton(QStringLiteral("AdvItem"), itemRow);
        ASSERT_TRUE(waitUntil([&] { return guest.visible(QStringLiteral("PanelViewOrder")); }));
        // The quantity starts at 1, so an order of 3 takes two taps.
        for (int i = 1; i < qty; ++i) {
            guest.tap(QStringLiteral("BtPlusOrder"));
        }
        // An empty note types nothing, and the wait then expects an empty Catatan.
        guest.typeOn(QStringLiteral("AdvSmoothTouchKeyBoard2"), note);
        ASSERT_TRUE(waitUntil([&] { return guest.text(QStringLiteral("Catatan")) == note; }))
            << guest.text(QStringLiteral("Catatan")).toStdString();
        guest.tap(QStringLiteral("addOrder"));
        ASSERT_TRUE(waitUntil([&] { return !guest.visible(QStringLiteral("PanelViewOrder")); }));
    };
    orderItem(QStringLiteral("MINUMAN"), QStringLiteral("ES TEH MANIS"), 3,
              QStringLiteral("LESS ICE"));
    orderItem(QStringLiteral("MAKANAN"), QStringLiteral("NASI GORENG SPESIAL"), 1, QString());
    ASSERT_EQ(guest.rows(QStringLiteral("AdvOrder")).size(), 2);

    guest.tap(QStringLiteral("PanelOrder/AdvSmoothButton3"));
    ASSERT_TRUE(waitUntil([&] { return guest.visible(QStringLiteral("PnlVerify")); }));
    // The console shows its own four-character code, and the guest must type it back to confirm
    // the order.
    const QString code = guest.text(QStringLiteral("LblVerify"));
    ASSERT_EQ(code.size(), 4);
    guest.typeOn(QStringLiteral("AdvSmoothTouchKeyBoard2"), code);
    ASSERT_TRUE(waitUntil([&] { return guest.text(QStringLiteral("AeVeryfy")) == code; }));
    guest.tap(QStringLiteral("AdvOK"));
    ASSERT_TRUE(waitUntil([&] { return !guest.visible(QStringLiteral("PanelOrder")); }));

    // Both items go under a single order header.
    EXPECT_EQ(transaksi->scalar(QStringLiteral("SELECT COUNT(*) FROM torder_room")).toInt(),
              ordersBefore + 1);
    // The detail rows come in the order the items were added. ROOM 01 has idroom 1, and the item
    // without a note is stored with an empty note.
    EXPECT_EQ(transaksi->rows(
                  QStringLiteral("SELECT h.idroom, r.idmenu, r.qty, r.catatan FROM torder_room h "
                                 "JOIN torderroom_rinci r ON r.co = h.co "
                                 "WHERE h.co = (SELECT MAX(co) FROM torder_room) ORDER BY r.id")),
              (QList<QStringList>{{"1", "MN001", "3", "LESS ICE"}, {"1", "MK001", "1", ""}}));
}

TEST_F(GuestTest, LogsOutToTheStandbyScreenAndLeavesWithTheExitCode) {
    room.forget();
    guest.skinTap(QStringLiteral("logout"));
    ASSERT_TRUE(
        waitUntil([&] { return guest.dialogText() == QStringLiteral("Anda Ingin LogOut ?"); }));
    guest.answer(QStringLiteral("Yes"));
    ASSERT_TRUE(waitUntil([&] { return onStandby(); }));
    // Logging out sends GI# to the room player.
    EXPECT_TRUE(waitUntil([&] { return sent().contains(QStringLiteral("GI#")); }))
        << sent().join(' ').toStdString();
    // The run's log is on disk while the console runs, not only at its end.
    ASSERT_EQ(logFiles().size(), 1);
    // The log must already be on disk while the console still runs, starting with "MemLog", a
    // newline and "*".
    EXPECT_TRUE(logFiles().first().startsWith(QStringLiteral("MemLog\n*")))
        << logFiles().first().toStdString();

    // The exit code ends the program without waiting for a tap; the venue
    // reads in the journal where it left its log.
    room.forget();
    // Typed on the standby screen, this exit code ends the program without any further tap.
    typeCodeAndStart(QStringLiteral("583716"));
    ASSERT_TRUE(console.waitForExit(30000)) << "the console did not end by itself";
    EXPECT_TRUE(console.output().contains(QStringLiteral("the log is saved in ")))
        << console.output().toStdString();
    // The room player's own report of everything the console sent before it
    // ended.
    catchUpWithTheRoom();
    // Exactly one GI# comes from the logout, and ending the program from standby sends no second
    // one.
    EXPECT_EQ(sent(), QStringList({QStringLiteral("GI#")})) << "one goodbye";
    EXPECT_FALSE(console.crashed());
    EXPECT_EQ(console.exitCode(), 0);
    const QStringList logs = logFiles();
    ASSERT_EQ(logs.size(), 1);
    // There is still one log file, not a second one written at exit.
    EXPECT_TRUE(logs.first().startsWith(QStringLiteral("MemLog"))) << logs.first().toStdString();
}

}  // namespace
}  // namespace e2e
