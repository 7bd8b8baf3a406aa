// The room player's answers as the console applies them: each reply status
// and what it changes, against a scripted room player on loopback and the
// test suite's songs database (the statuses that redraw the playlist or the
// now-playing labels read it).
#include <gtest/gtest.h>

#include "link/tstreamstorage.h"
#include "support/console_fixture.h"
#include "support/player_rows.h"
#include "support/qt_printers.h"

namespace {

using Answer = testsupport::ScriptedRoomPlayer::Answer;

// Each test scripts how the room player answers, has the console send one command with Kirim, and
// then checks what that answer changed on the console and in the skin.
class KirimReplyTest : public testsupport::ConsoleFixture {
protected:
    // Playlist rows in the test suite's songs database for the fixture's room; tests whose status
    // redraws the playlist or the song labels add entries here first.
    PlayerRows rows{roomName()};

    // The room player answers text to the next command; the console sends one.
    void reply(const QString& text) {
        room.answerNext(Answer::Reply(text));
        // Every reply goes out behind the same command, so any change a test sees comes from the
        // scripted answer alone.
        console().Kirim(QStringLiteral("33#"));
        // Checked after every reply, including those that fail, so each case also shows that the
        // exchange is torn down.
        expectCleanedUp();
    }

    // Whatever the answer, the exchange leaves no connection and no reply fields.
    void expectCleanedUp() {
        EXPECT_EQ(console().LBMain->count(), 0);
        EXPECT_EQ(console().LBDetails->count(), 0);
        EXPECT_FALSE(console().IMCClient->IsConnected());
    }

    QString lastMemoLine() {
        // Memo1 records each raw reply on its own line; tests compare the last line with the exact
        // text the room player sent, which is empty for an empty answer.
        return console().Memo1->toPlainText().split(QLatin1Char('\n')).last();
    }

    // A song playing at position of length, with the progress timer running.
    void playing(int song, int position, int length) {
        Tfplayer& c = console();
        c.onplay = song;
        c.ProgBar->setMaximum(length);
        c.ProgBar->setPositionRight(position);
        c.Timer1->start();
    }

    // A failed exchange shows up three ways, as a log entry, a visible error dialog and a disabled
    // window, so a clean exchange must show none of them.
    void expectNoFailure() {
        EXPECT_TRUE(logEntries().isEmpty()) << logEntries().join('\n');
        EXPECT_EQ(console().ErrorDialog(), nullptr);
        EXPECT_TRUE(console().isEnabled());
    }
};

TEST_F(KirimReplyTest, EachCommandIsOneRequestWithOnlyCommandSynchronous) {
    // The expected request holds only the Command field set to Synchronous, written with
    // TStreamStorage; every request's bytes must equal it exactly.
    TStreamStorage expected;
    expected.WriteUTF8String(u"Command", "Synchronous");
    const std::vector<uint8_t>& bytes = expected.Storage().Bytes();
    const QByteArray expectedBytes(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));

    // Commands with an empty field, brackets, letters and an address check that the text sent is
    // exactly the text given.
    const QStringList commands = {"27#50", "0##", "0#(", "0#)", "GO#", "26#127.0.0.1"};
    for (const QString& command : commands) {
        console().Kirim(command);
        expectCleanedUp();
    }
    EXPECT_EQ(sent(), commands);
    // No connection is reused: six commands make six connections.
    EXPECT_EQ(room.connections(), commands.size()) << "one connection per command";
    for (const auto& request : room.requests()) {
        EXPECT_EQ(request.names, QStringList{"Command"}) << request.command;
        EXPECT_EQ(request.commandValue, "Synchronous");
        EXPECT_EQ(request.storage, expectedBytes) << request.command;
    }
    expectNoFailure();
}

TEST_F(KirimReplyTest, VolumeChangesTheVolumeAndNothingElse) {
    playing(PlayerRows::kNowPlaying.id, 30, 240);
    // Set beforehand so the check below shows that a volume reply leaves the condition alone.
    console().kondisi = "0";
    reply("9#75");
    EXPECT_EQ(console().VolPlayer, 75);
    EXPECT_EQ(skinWrites(), (QList<QPair<QString, QString>>{{"_root.isimusic.text", "75"}}));
    EXPECT_EQ(console().ProgBar->positionRight(), 30);
    EXPECT_EQ(console().ProgBar->maximum(), 240);
    EXPECT_TRUE(console().Timer1->isActive());
    EXPECT_EQ(console().onplay, PlayerRows::kNowPlaying.id);
    EXPECT_EQ(console().kondisi, "0");
    // One after a reply that came; the empty-answer test shows it drops to zero when the answer is
    // empty, which makes the next command wait.
    EXPECT_EQ(console().perintahSucces, 1);
    EXPECT_EQ(lastMemoLine(), "9#75");
    expectNoFailure();
}

// Statuses that write one skin variable from their first field, and statuses
// the console ignores.
TEST_F(KirimReplyTest, DisplayStatusesWriteTheirFieldUnchanged) {
    // Each reply's first field is written as text: "08" keeps its zero and "-2" its sign. Statuses
    // 6 and 12, a status with letters or a leading space, and a reply with no separator write
    // nothing.
    const struct {
        const char* reply;
        QList<QPair<QString, QString>> writes;
    } cases[] = {
        {"2#7", {{"_root.isimic.text", "7"}}},
        {"3#-2", {{"_root.isikey.text", "-2"}}},
        {"10#08", {{"_root.isimic.text", "08"}}},
        {"6#1", {}},
        {"12#5", {}},
        {"9x#1", {}},
        {" 9#1", {}},
        {"OK", {}},
    };
    for (const auto& c : cases) {
        clearRecords();
        // Reset for every case, so a reply that touched the volume, such as " 9#1" read as status
        // 9, would show here.
        console().VolPlayer = 33;
        reply(c.reply);
        EXPECT_EQ(skinWrites(), c.writes) << c.reply;
        EXPECT_EQ(console().VolPlayer, 33) << c.reply;
        EXPECT_EQ(lastMemoLine(), c.reply);
    }
    expectNoFailure();
}

// The fields after "1#" are split by semicolons into volume, microphone and condition: "60;5;1"
// gives 60, 5 and "1".
TEST_F(KirimReplyTest, RoomSettingsSetVolumeMicrophoneAndCondition) {
    reply("1#60;5;1");
    EXPECT_EQ(console().VolPlayer, 60);
    EXPECT_EQ(skinVariable("_root.isimusic.text"), QString("60"));
    EXPECT_EQ(skinVariable("_root.isimic.text"), QString("5"));
    EXPECT_EQ(console().kondisi, "1");
    expectNoFailure();
}

TEST_F(KirimReplyTest, RoomSettingsWithoutTheConditionFailAfterShowingWhatCame) {
    // Started first so the test can show that the failure stops the progress timer.
    console().Timer1->start();
    // Only two of the three fields: volume and microphone are applied before the missing condition
    // fails the exchange.
    reply("1#60;5");
    EXPECT_EQ(skinVariable("_root.isimusic.text"), QString("60"));
    EXPECT_EQ(skinVariable("_root.isimic.text"), QString("5"));
    EXPECT_EQ(console().VolPlayer, 60);
    EXPECT_EQ(console().kondisi, "9") << "set before the details were read";
    ASSERT_EQ(logEntries().size(), 1);
    EXPECT_TRUE(logEntries()[0].startsWith("Kirim ")) << logEntries()[0];
    EXPECT_GT(logEntries()[0].size(), QString("Kirim ").size()) << "with the failure's message";
    ASSERT_NE(console().ErrorDialog(), nullptr);
    EXPECT_TRUE(console().ErrorDialog()->isVisible());
    EXPECT_FALSE(console().isEnabled());
    EXPECT_FALSE(console().Timer1->isActive());
}

TEST_F(KirimReplyTest, AFieldThatIsNotANumberFailsTheExchange) {
    // An empty volume, letters for the volume, a non-number third field in status 7 and a
    // non-number song in status 11 each fail once.
    for (const char* text : {"9#", "9#abc", "7#12#x", "11#x;240;95;7"}) {
        reply(text);
    }
    const QStringList entries = logEntries();
    ASSERT_EQ(entries.size(), 4) << entries.join('\n');
    for (const QString& entry : entries) {
        EXPECT_TRUE(entry.startsWith("Kirim ")) << entry;
    }
    ASSERT_NE(console().ErrorDialog(), nullptr) << "one dialog, raised by each failure";
    EXPECT_TRUE(console().ErrorDialog()->isVisible());
}

TEST_F(KirimReplyTest, NewSongWithItsLengthRestartsTheBar) {
    // One playlist entry, so a count of one below proves the redraw.
    rows.addEntry(1, PlayerRows::kNext, "K1");
    playing(PlayerRows::kNext.id, 100, 1000);
    console().bacaDurasiwmp = 1;
    // Status 5 carries the length and then the song: here 240 seconds and song 812. A nonzero
    // length resets the bar to 0 of 240 and clears bacaDurasiwmp.
    reply("5#240#812");
    EXPECT_EQ(console().ProgBar->maximum(), 240);
    EXPECT_EQ(console().ProgBar->minimum(), 0);
    EXPECT_EQ(console().ProgBar->positionRight(), 0);
    EXPECT_EQ(console().SpinEdit1->value(), 240);
    // A song starts in its own key: no shift.
    EXPECT_EQ(skinVariable("_root.isikey.text"), QString("0"));
    EXPECT_EQ(console().bacaDurasiwmp, 0);
    EXPECT_EQ(console().onplay, 812);
    EXPECT_EQ(console().lvPlaylistnNew->count(), 1) << "the playlist was redrawn";
    expectNoFailure();
}

TEST_F(KirimReplyTest, NewSongWhileIdleIsNamedAndCounted) {
    // Nothing plays; the guest's first song starts.
    rows.addEntry(1, PlayerRows::kNext, "K1");
    console().onplay = 0;
    console().Timer1->stop();
    // Both labels are filled from the songs database, the next one from the playlist entry added
    // above.
    reply(QStringLiteral("5#240#%1").arg(PlayerRows::kNowPlaying.id));
    EXPECT_EQ(console().Lblnowplay->text(), "LAGU MALAM - SENJA BAND");
    EXPECT_EQ(console().lblnextsong->text(), "HUJAN TERAKHIR - DUA MUSIM");
    EXPECT_TRUE(console().Timer1->isActive()) << "the bar follows the new song";
    EXPECT_EQ(console().ProgBar->positionRight(), 0);
    expectNoFailure();
}

TEST_F(KirimReplyTest, NewSongWithoutItsLengthAsksAgainOnTheNextTick) {
    console().onplay = PlayerRows::kNext.id;
    console().ProgBar->setMaximum(500);
    console().ProgBar->setPositionRight(100);
    // A length of zero leaves the bar as it was and sets bacaDurasiwmp to 1 so the next tick asks
    // again; the song number is still taken.
    reply("5#0#812");
    EXPECT_EQ(console().ProgBar->maximum(), 500);
    EXPECT_EQ(console().ProgBar->positionRight(), 100);
    EXPECT_EQ(console().bacaDurasiwmp, 1);
    EXPECT_TRUE(console().Timer1->isActive());
    EXPECT_EQ(console().onplay, 812);
    // Without a length the key is not written, unlike the reset to 0 when the length is known.
    EXPECT_FALSE(skinVariable("_root.isikey.text"));
    expectNoFailure();
}

TEST_F(KirimReplyTest, NoSongStopsTheProgress) {
    playing(PlayerRows::kNowPlaying.id, 100, 240);
    console().lblwmp->setText("01:40");
    console().spnDurWmp->setValue(100);
    // Song number zero means nothing plays: the timer stops and the position, counter and time
    // label go to zero, while the bar keeps its maximum.
    reply("5#240#0");
    EXPECT_FALSE(console().Timer1->isActive());
    EXPECT_EQ(console().ProgBar->positionRight(), 0);
    EXPECT_EQ(console().ProgBar->maximum(), 240);
    EXPECT_EQ(console().lblwmp->text(), "00:00");
    EXPECT_EQ(console().spnDurWmp->value(), 0);
    EXPECT_EQ(console().onplay, 0);
    expectNoFailure();
}

TEST_F(KirimReplyTest, ProgressTakesTheNewLengthBeforeTheBar) {
    // Status 7 carries position then length. The length is applied first and the position is then
    // held within it: 300 against an old 100 survives because the new maximum is 400, while 300 of
    // 240 becomes 240. The label is minutes and seconds, so 95 shows as 01:35.
    const struct {
        int maximumBefore;
        const char* reply;
        int position;
        int maximum;
        const char* label;
    } cases[] = {
        {1000, "7#95#240", 95, 240, "01:35"},
        {100, "7#300#400", 300, 400, "05:00"},   // beyond the length known before
        {1000, "7#300#240", 240, 240, "04:00"},  // beyond its own length
        {1000, "7#0#180", 0, 180, "00:00"},
    };
    for (const auto& c : cases) {
        console().onplay = PlayerRows::kNowPlaying.id;
        console().ProgBar->setMaximum(c.maximumBefore);
        // A position of one before each reply, so the zero case proves a write.
        console().ProgBar->setPositionRight(1);
        reply(c.reply);
        EXPECT_EQ(console().ProgBar->positionRight(), c.position) << c.reply;
        EXPECT_EQ(console().ProgBar->maximum(), c.maximum) << c.reply;
        EXPECT_EQ(console().spnDurWmp->value(), c.position) << c.reply;
        EXPECT_EQ(console().lblwmp->text(), c.label) << c.reply;
    }
    expectNoFailure();
}

TEST_F(KirimReplyTest, ResumeMovesTheBarRestartsTheTimerAndRefreshesTheLabels) {
    console().onplay = PlayerRows::kNowPlaying.id;
    console().ProgBar->setMaximum(240);
    console().bpause = true;
    console().Lblnowplay->setText("Pause");
    console().lblnextsong->setText("Pause");
    // Status 8 with the progress timer stopped resumes: the bar moves to 95, the timer starts and
    // bpause clears even though it was set.
    reply("8#95");
    EXPECT_EQ(console().ProgBar->positionRight(), 95);
    EXPECT_TRUE(console().Timer1->isActive());
    EXPECT_FALSE(console().bpause);
    EXPECT_EQ(console().Lblnowplay->text(), "LAGU MALAM - SENJA BAND");
    EXPECT_EQ(console().lblnextsong->text(), "No Song") << "the playlist is empty";
    expectNoFailure();
}

// The room player's position wins over the console's own count.
TEST_F(KirimReplyTest, PauseStopsTheRunningTimerAtTheRoomsPosition) {
    playing(PlayerRows::kNowPlaying.id, 40, 240);
    console().bpause = true;
    console().Lblnowplay->setText("Pause");
    // The same reply as in the resume test, but with the timer running it pauses instead: the
    // timer stops, the bar takes 95 and bpause stays set.
    reply("8#95");
    EXPECT_FALSE(console().Timer1->isActive());
    EXPECT_EQ(console().ProgBar->positionRight(), 95);
    EXPECT_EQ(console().spnDurWmp->value(), 95);
    EXPECT_EQ(console().lblwmp->text(), "01:35");
    EXPECT_TRUE(console().bpause);
    EXPECT_EQ(console().Lblnowplay->text(), "Pause");
    expectNoFailure();
}

TEST_F(KirimReplyTest, FullPlaybackStateTakesSongLengthElapsedAndMicrophone) {
    rows.addEntry(1, PlayerRows::kNext, "K1");
    console().PlaylistView(0);
    console().bacaDurasiwmp = 1;
    // Status 11 fields are song, length, elapsed and microphone, separated by semicolons; the
    // known length clears bacaDurasiwmp.
    reply("11#812;240;95;7");
    EXPECT_EQ(console().onplay, 812);
    EXPECT_EQ(console().ProgBar->maximum(), 240);
    EXPECT_EQ(console().ProgBar->positionRight(), 95);
    EXPECT_EQ(skinVariable("_root.isimic.text"), QString("7"));
    EXPECT_EQ(console().bacaDurasiwmp, 0);
    EXPECT_TRUE(console().Timer1->isActive());
    EXPECT_EQ(console().Lblnowplay->text(), "LAGU MALAM - SENJA BAND");
    EXPECT_EQ(console().lblnextsong->text(), "HUJAN TERAKHIR - DUA MUSIM");
    expectNoFailure();
}

TEST_F(KirimReplyTest, NothingPlaysStopsTheProgressAndClearsTheLabelsUnlessPaused) {
    rows.addEntry(1, PlayerRows::kNext, "K1");
    for (const bool paused : {false, true}) {
        playing(PlayerRows::kNowPlaying.id, 50, 240);
        console().bacaDurasiwmp = 1;
        console().bpause = paused;
        console().Lblnowplay->setText("Pause");
        console().lblnextsong->setText("Pause");
        // Cleared before each reply so a count of one proves that "0" redraws the playlist.
        console().lvPlaylistnNew->clear();
        // A bare "0" means nothing plays. The progress is zeroed in both passes; only the labels
        // depend on bpause.
        reply("0");
        EXPECT_EQ(console().lvPlaylistnNew->count(), 1) << "the playlist was redrawn";
        EXPECT_EQ(console().bacaDurasiwmp, 0);
        EXPECT_EQ(console().ProgBar->positionRight(), 0);
        EXPECT_EQ(console().spnDurWmp->value(), 0);
        EXPECT_EQ(console().lblwmp->text(), "00:00");
        EXPECT_FALSE(console().Timer1->isActive());
        if (paused) {
            // Only the redraw's own refresh of the song still playing.
            EXPECT_EQ(console().Lblnowplay->text(), "LAGU MALAM - SENJA BAND");
            EXPECT_EQ(console().lblnextsong->text(), "HUJAN TERAKHIR - DUA MUSIM");
        } else {
            EXPECT_EQ(console().Lblnowplay->text(), "No Song");
            EXPECT_EQ(console().lblnextsong->text(), "No Song");
        }
    }
    expectNoFailure();
}

TEST_F(KirimReplyTest, RestartAsksForTheProgressOnTheNextTick) {
    for (const bool running : {false, true}) {
        console().bacaDurasiwmp = 0;
        if (running) {
            console().Timer1->start();
        }
        // Status 4 starts the timer whether or not it already ran, and sets bacaDurasiwmp so the
        // next tick asks for progress.
        reply("4#");
        EXPECT_TRUE(console().Timer1->isActive());
        EXPECT_EQ(console().bacaDurasiwmp, 1);
        console().Timer1->stop();
    }
    expectNoFailure();
}

TEST_F(KirimReplyTest, AnEmptyAnswerMarksTheLinkLostAndTheNextCommandWaits) {
    room.answerNext(Answer::EmptyString());
    console().Kirim("27#50");
    expectCleanedUp();
    // An empty answer is not a failure: nothing is logged or shown, but perintahSucces drops to
    // zero.
    EXPECT_EQ(console().perintahSucces, 0);
    EXPECT_EQ(lastMemoLine(), "");
    EXPECT_TRUE(skinWrites().isEmpty());
    expectNoFailure();
    EXPECT_TRUE(console().AdvPanel1->isHidden()) << "only the next command waits";

    const int connections = room.connections();
    // With the link marked lost, this command opens no connection; the console instead shows
    // AdvPanel1, disables itself, sets preparationTimer to 99 and starts TimerPreparation.
    console().Kirim("27#60");
    EXPECT_EQ(room.connections(), connections) << "no connection while the link is lost";
    EXPECT_EQ(sent(), QStringList{"27#50"});
    EXPECT_FALSE(console().AdvPanel1->isHidden());
    EXPECT_FALSE(console().isEnabled());
    EXPECT_EQ(console().preparationTimer, 99);
    EXPECT_TRUE(console().TimerPreparation->isActive());
    EXPECT_TRUE(logEntries().isEmpty());
}

}  // namespace
