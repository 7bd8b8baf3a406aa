// The playback progress: the console's own count between the room player's
// replies, the seek when the guest lets the bar go, and the now-playing labels
// read from the songs database.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "app/adoconnection.h"
#include "support/console_fixture.h"
#include "support/player_rows.h"
#include "support/qt_printers.h"

namespace {

using Answer = testsupport::ScriptedRoomPlayer::Answer;

// Minutes are never folded into hours and have no upper cap, so 3600 s reads "60:00" and 6000 s
// reads "100:00". Each part is zero-padded to at least two digits, so 5 s reads "00:05".
TEST(ElapsedTextTest, MinutesAndSecondsWithAtLeastTwoDigitsEach) {
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{0, "00:00"},  {5, "00:05"},   {59, "00:59"},   {60, "01:00"},   {65, "01:05"},
                 {75, "01:15"}, {599, "09:59"}, {3600, "60:00"}, {5999, "99:59"}, {6000, "100:00"}};
    // Each case streams its seconds so that a failed expectation names the input that produced it.
    for (const auto& c : cases) {
        EXPECT_EQ(Tfplayer::ElapsedText(c.seconds), c.text) << c.seconds;
    }
}

// The fixture puts the console into playback states by setting its fields directly, with no room
// player involved, and drives the progress tick by hand.
class ProgressTest : public testsupport::ConsoleFixture {
protected:
    // The playlist rows of this console's room. PlaylistView and the end-of-song tick read them to
    // redraw the list and fill the next-song label.
    PlayerRows rows{roomName()};

    // onplay is set before the bar moves because a bar moved while onplay is 0 snaps back to zero
    // (see TheBarSnapsBack…). An onplay of 0 is what the tests treat as nothing playing.
    void playing(int song, int position, int length) {
        console().onplay = song;
        console().ProgBar->setMaximum(length);
        console().ProgBar->setPositionRight(position);
    }
    int position() { return console().ProgBar->positionRight(); }
    // Calls the timer slot directly, so a test can take one one-second step without waiting on
    // Timer1's 1000 ms interval.
    void tick() { console().Timer1Timer(); }

    // A songs connection that cannot be opened: the database is out of reach.
    TAdoConnection unreachable{QStringLiteral("unreachable")};
    // Points the given command at a connection whose server port has no listener, so the next
    // query through that command fails. Callers put the command back on module->AdoConn
    // afterwards, because the fixture never undoes this itself.
    void cutTheDatabase(TAdoCommand& command) {
        unreachable.SetConnectionStringSource([] {
            return QStringLiteral(
                       "Driver={MySQL ODBC 5.1 Driver};Server=127.0.0.1:%1;Database=none;"
                       "User=none;Password=none;Option=3;")
                .arg(testsupport::ScriptedRoomPlayer::closedPort());
        });
        command.SetConnection(&unreachable);
    }
};

// One tick adds exactly one second: 64 becomes 65, the label reads "01:05" and the spin box 65.
// Mid-song the console counts on its own and sends nothing to the room player.
TEST_F(ProgressTest, EachTickCountsOneSecond) {
    playing(PlayerRows::kNowPlaying.id, 64, 240);
    tick();
    EXPECT_EQ(position(), 65);
    EXPECT_EQ(console().lblwmp->text(), "01:05");
    EXPECT_EQ(console().spnDurWmp->value(), 65);
    EXPECT_TRUE(sent().isEmpty());
}

// At 238 of 240 the first tick reaches 239 ("03:59"). The second tick passes the end: it resets
// the bar, the time and both labels to zero and "No Song", and sets bacaDurasiwmp to 1 without
// sending. Only the third tick asks the room player.
TEST_F(ProgressTest, AtTheSongsEndTheCountStartsOverAndTheNextTickAsks) {
    rows.addEntry(1, PlayerRows::kNext, "K1");
    playing(PlayerRows::kNowPlaying.id, 238, 240);
    console().Lblnowplay->setText("LAGU MALAM - SENJA BAND");
    tick();
    EXPECT_EQ(position(), 239);
    EXPECT_EQ(console().lblwmp->text(), "03:59");
    tick();
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(console().lblwmp->text(), "00:00");
    EXPECT_EQ(console().spnDurWmp->value(), 0);
    EXPECT_EQ(console().Lblnowplay->text(), "No Song");
    EXPECT_EQ(console().lblnextsong->text(), "No Song");
    EXPECT_EQ(console().bacaDurasiwmp, 1);
    EXPECT_TRUE(sent().isEmpty());

    // The room player tells the new song's length and position.
    room.answerCode("33", Answer::Reply("7#10#200"));
    // With bacaDurasiwmp at 1 the tick sends "33#", sleeps 150 ms through the platform and redraws
    // the playlist. It refills both labels from the catalogue and takes the reply "7#10#200": the
    // position 10 plus this tick's second gives 11 ("00:11"), and 200 becomes the bar's maximum.
    tick();
    EXPECT_EQ(sent(), QStringList{"33#"});
    EXPECT_EQ(platform.sleeps, QList<int>{150});
    EXPECT_EQ(console().lvPlaylistnNew->count(), 1) << "the playlist was redrawn";
    EXPECT_EQ(console().Lblnowplay->text(), "LAGU MALAM - SENJA BAND");
    EXPECT_EQ(console().lblnextsong->text(), "HUJAN TERAKHIR - DUA MUSIM");
    EXPECT_EQ(position(), 11) << "the reply's position, one second on";
    EXPECT_EQ(console().ProgBar->maximum(), 200);
    EXPECT_EQ(console().lblwmp->text(), "00:11");
    // Once bacaDurasiwmp is back at 0, later ticks count locally again instead of sending "33#"
    // every second.
    EXPECT_EQ(console().bacaDurasiwmp, 0) << "a progress reply with a length ends the questions";
    EXPECT_TRUE(logEntries().isEmpty()) << logEntries().join('\n');
}

// Paused or not, a bar with no song under it does not count.
TEST_F(ProgressTest, WithNothingPlayingTheBarStaysAtZero) {
    // An onplay of 0 keeps the bar at zero whatever bpause says. Three ticks per case make sure it
    // does not merely lag by one tick.
    for (const bool paused : {false, true}) {
        playing(0, 0, 240);
        console().bpause = paused;
        for (int i = 0; i < 3; ++i) {
            tick();
        }
        EXPECT_EQ(position(), 0) << paused;
        EXPECT_EQ(console().lblwmp->text(), "00:00") << paused;
        EXPECT_EQ(console().spnDurWmp->value(), 0) << paused;
    }
    EXPECT_TRUE(sent().isEmpty());
}

// No tick is involved here: just moving the thumb while onplay is 0 resets the position, the time
// label and the spin box at once.
TEST_F(ProgressTest, TheBarSnapsBackWheneverItMovesWithNothingPlaying) {
    console().lblwmp->setText("01:00");
    console().ProgBar->setPositionRight(60);
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(console().lblwmp->text(), "00:00");
    EXPECT_EQ(console().spnDurWmp->value(), 0);

    // The same move is kept once onplay names a song, because playing() sets onplay before the
    // position.
    playing(PlayerRows::kNowPlaying.id, 60, 240);
    EXPECT_EQ(position(), 60) << "a playing song's bar moves freely";
}

// A release sends "34#" with the bar's position, capped at the length minus five. On a 240 bar,
// 239 and 240 both send 235, while 235, 100 and 0 go out unchanged. The bar then stands at the
// value that was sent.
TEST_F(ProgressTest, ReleasingTheBarSeeksButNeverIntoTheLastFiveSeconds) {
    const struct {
        int position;
        const char* sent;
        int after;
    } cases[] = {{239, "34#235", 235},
                 {240, "34#235", 235},
                 {235, "34#235", 235},
                 {100, "34#100", 100},
                 {0, "34#0", 0}};
    for (const auto& c : cases) {
        // The records are cleared for each case, so sent() holds only that release's single
        // message.
        clearRecords();
        playing(812, c.position, 240);
        console().ProgBarMouseUp();
        EXPECT_EQ(sent(), QStringList{c.sent}) << c.position;
        EXPECT_EQ(position(), c.after) << c.position;
    }
}

// onplay is cleared only after the bar was placed at 100, the way a song ends while the thumb is
// held. The release then sends nothing and resets the bar, the label and the spin box to zero.
TEST_F(ProgressTest, ReleasingTheBarWithNothingPlayingSendsNothing) {
    // The song ended under the finger: the bar still stands where it was.
    playing(812, 100, 240);
    console().lblwmp->setText("01:40");
    console().spnDurWmp->setValue(100);
    console().onplay = 0;
    console().ProgBarMouseUp();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(console().lblwmp->text(), "00:00");
    EXPECT_EQ(console().spnDurWmp->value(), 0);
}

// Real mouse events go through the slider. show() is needed first so that the bar has a width and
// thumb geometry. Dragging the thumb to the last pixel puts it at 240, and the release sends the
// capped 235.
TEST_F(ProgressTest, AFingerDraggingTheBarToItsEndSeeksFiveSecondsBefore) {
    console().show();
    playing(812, 20, 240);
    RangeSlider* bar = console().ProgBar;
    const QPoint from = bar->rightThumbCenter();
    const QPoint to(bar->width() - 1, from.y());
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(bar, to);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(sent(), QStringList{"34#235"});
    EXPECT_EQ(position(), 235);
}

// The interval is changed to 0 so that the timer is due at once and one processEvents pass runs
// Timer1Timer. It is then set back to 1000 so the console keeps its designed one-second tick.
TEST_F(ProgressTest, TheProgressTimerDrivesTheTick) {
    EXPECT_EQ(console().Timer1->interval(), 1000);
    playing(PlayerRows::kNowPlaying.id, 10, 240);
    // Due at once: the event loop runs the tick without waiting a second.
    console().Timer1->setInterval(0);
    console().Timer1->start();
    QCoreApplication::processEvents();
    console().Timer1->stop();
    console().Timer1->setInterval(1000);
    // EXPECT_GT is used rather than an exact value because only "at least one tick ran" is certain
    // from one processEvents pass.
    EXPECT_GT(position(), 10);
}

// With bacaDurasiwmp at 1 the tick sends "33#" and then fails on the playlist command's dead
// connection. The failure is caught inside the tick and logged as "Timer1Timer " plus a message,
// and Timer1 keeps running. The position stays at 50 because the tick stops before its one-second
// step.
TEST_F(ProgressTest, AFailingTickIsLoggedAndTheTimerRunsOn) {
    cutTheDatabase(console().ADOplaylistnew);
    playing(PlayerRows::kNowPlaying.id, 50, 240);
    console().bacaDurasiwmp = 1;
    console().Timer1->start();
    tick();
    // The connection is put back before the assertions, so a failing ASSERT below cannot leave
    // ADOplaylistnew on the dead connection.
    console().ADOplaylistnew.SetConnection(&module->AdoConn);
    EXPECT_EQ(sent(), QStringList{"33#"});
    const QStringList entries = logEntries();
    ASSERT_EQ(entries.size(), 1) << entries.join('\n');
    EXPECT_TRUE(entries[0].startsWith("Timer1Timer ")) << entries[0];
    EXPECT_GT(entries[0].size(), QString("Timer1Timer ").size());
    EXPECT_TRUE(console().Timer1->isActive());
    EXPECT_EQ(position(), 50) << "the tick ended at its failure";
}

// ---- Now playing and next song ------------------------------------------------

TEST_F(ProgressTest, NowPlayingComesFromTheCatalogueAndNextFromThePlaylistsFirstRow) {
    // Two rows are added so the test can show that the next-song label takes the first row, not
    // the second.
    rows.addEntry(1, PlayerRows::kNext, "K1");
    rows.addEntry(2, PlayerRows::kLong, "K2");
    console().PlaylistView(0);
    console().OnTextPlay(PlayerRows::kNowPlaying.id);
    // The now-playing label comes from the SelectLaguView procedure, called with the song id that
    // was passed in.
    EXPECT_EQ(console().SpCall.StatementText(), "CALL SelectLaguView(812)");
    EXPECT_EQ(console().Lblnowplay->text(), "LAGU MALAM - SENJA BAND");
    EXPECT_EQ(console().lblnextsong->text(), "HUJAN TERAKHIR - DUA MUSIM");

    // The first row shows the playlist's shortened texts.
    rows.clearPlaylist();
    // With only the long-titled row left, the next-song label shows the playlist's shortened
    // texts. Each part is cut and ends with the ellipsis character U+2026.
    rows.addEntry(1, PlayerRows::kLong, "K2");
    console().PlaylistView(0);
    console().OnTextPlay(PlayerRows::kNext.id);
    EXPECT_EQ(console().Lblnowplay->text(), "HUJAN TERAKHIR - DUA MUSIM");
    EXPECT_EQ(console().lblnextsong->text(),
              QString("SEPANJANG JALA") + QChar(0x2026) + " - ORKES MELAYU N" + QChar(0x2026))
        << console().lblnextsong->text();
    EXPECT_TRUE(logEntries().isEmpty()) << logEntries().join('\n');
}

// An empty playlist overwrites a next-song title that was already on screen with "No Song".
TEST_F(ProgressTest, WithAnEmptyPlaylistTheNextSongIsNoSong) {
    console().PlaylistView(0);
    console().lblnextsong->setText("HUJAN TERAKHIR - DUA MUSIM");
    console().OnTextPlay(PlayerRows::kNowPlaying.id);
    EXPECT_EQ(console().Lblnowplay->text(), "LAGU MALAM - SENJA BAND");
    EXPECT_EQ(console().lblnextsong->text(), "No Song");
}

// OnTextPlay(0) sets both labels to "No Song" without querying SpCall. The cut database is
// therefore never touched, and nothing is logged.
TEST_F(ProgressTest, NoSongNeedsNoDatabase) {
    cutTheDatabase(console().SpCall);
    console().Lblnowplay->setText("LAGU MALAM - SENJA BAND");
    console().lblnextsong->setText("HUJAN TERAKHIR - DUA MUSIM");
    console().OnTextPlay(0);
    console().SpCall.SetConnection(&module->AdoConn);
    EXPECT_EQ(console().Lblnowplay->text(), "No Song");
    EXPECT_EQ(console().lblnextsong->text(), "No Song");
    EXPECT_TRUE(logEntries().isEmpty());
}

// Two failures are tested: an unknown song id, then an unreachable database. Each logs one
// "OntextPlay " entry with a message, and neither changes the labels, so they still read "Pause".
TEST_F(ProgressTest, ANowPlayingFailureIsLoggedAndTheLabelsStay) {
    console().Lblnowplay->setText("Pause");
    console().lblnextsong->setText("Pause");
    console().OnTextPlay(999999);  // no such song
    cutTheDatabase(console().SpCall);
    console().OnTextPlay(PlayerRows::kNowPlaying.id);
    console().SpCall.SetConnection(&module->AdoConn);
    const QStringList entries = logEntries();
    ASSERT_EQ(entries.size(), 2) << entries.join('\n');
    for (const QString& entry : entries) {
        EXPECT_TRUE(entry.startsWith("OntextPlay ")) << entry;
        EXPECT_GT(entry.size(), QString("OntextPlay ").size()) << entry;
    }
    EXPECT_EQ(console().Lblnowplay->text(), "Pause");
    EXPECT_EQ(console().lblnextsong->text(), "Pause");
}

}  // namespace
