// The catalogue search: the command text built from the search input, the two
// stages of the debounce, the rows of the song list, and the skin's keys.
#include <gtest/gtest.h>

#include <QTest>

#include "songs_fixture.h"
#include "support/qt_printers.h"

namespace {

using songstest::SongsFixture;

// Index of cbtitsing that aims the search at titles, while kArtist (0) aims it at artists: a title
// keyword fills the first quoted pattern of the command text and an artist keyword fills the
// second.
constexpr int kTitle = 1;
constexpr int kArtist = 0;

class SearchTest : public SongsFixture {
protected:
    // The search input as the guest leaves it, then one tick: the first stage.
    void firstStage(const QString& keyword, int target = kTitle, int group = 0, int category = 0,
                    int mode = 0) {
        Tfplayer& c = console();
        c.cbtitsing->setCurrentIndex(target);
        c.cbMode->setCurrentIndex(mode);
        c.pSiGol = group;
        c.pSiKat = category;
        c.edtcari->setText(keyword);
        // RestartSearch arms the search, so the single tick that follows runs the first stage for
        // this keyword. Without it, the tick would find an idle search, as the last check of the
        // typing test shows.
        c.RestartSearch();
        tick();
    }

    // Each row's notes read <html>TITLE<IND x="350">ARTIST</html>. Dropping <html> and cutting at
    // <IND leaves the title as displayed, already shortened when it was over 30 characters.
    QStringList titlesShown() {
        QStringList titles;
        for (int i = 0; i < console().AdvSonglist->count(); ++i) {
            QString notes = console().AdvSonglist->item(i).notes;
            notes.remove(QStringLiteral("<html>"));
            titles << notes.section(QStringLiteral("<IND"), 0, 0);
        }
        return titles;
    }
};

TEST_F(SearchTest, TheCommandTextCarriesClassFiltersAndPatternsAsTheServerReceivesIt) {
    // The first argument is 2 for the keywords here that are made only of letters and digits, and
    // 1 for the rest, which covers the empty, spaced, signed and accented ones. Group, category
    // and mode follow as the next three.
    const struct {
        QString keyword;
        int target, group, category, mode;
        QString text;
    } cases[] = {
        {"", kTitle, 0, 0, 0, "CariJudulArtis(1,0,0,0,'','',0,15);"},
        {"MY LOVE", kTitle, 0, 0, 0, "CariJudulArtis(1,0,0,0,'MY%LOVE','',0,15);"},
        {"CINTA", kTitle, 0, 0, 0, "CariJudulArtis(2,0,0,0,'CINTA','',0,15);"},
        {"CINTA", kArtist, 7, 3, 4, "CariJudulArtis(2,7,3,4,'','CINTA',0,15);"},
        {"A1B2", kArtist, 0, 0, 1, "CariJudulArtis(2,0,0,1,'','A1B2',0,15);"},
        {"50%", kTitle, 0, 0, 0, "CariJudulArtis(1,0,0,0,'50\\%','',0,15);"},
        {"AC\\DC", kArtist, 0, 0, 0, "CariJudulArtis(1,0,0,0,'','ACDC',0,15);"},
        {"DON'T", kTitle, 0, 0, 0, "CariJudulArtis(1,0,0,0,'DON''T','',0,15);"},
        {"100% \\ 'A'", kTitle, 0, 0, 0, "CariJudulArtis(1,0,0,0,'100\\%%%''A''','',0,15);"},
        {" ", kTitle, 13, 0, 3, "CariJudulArtis(1,13,0,3,'%','',0,15);"},
        {"ÉTÉ", kTitle, 0, 0, 2, "CariJudulArtis(1,0,0,2,'ÉTÉ','',0,15);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword.toStdString());
        firstStage(c.keyword, c.target, c.group, c.category, c.mode);
        EXPECT_EQ(console().Edit2->text(), c.text);
        const QStringList calls = statements("CALL CariJudulArtis");
        ASSERT_FALSE(calls.isEmpty());
        EXPECT_EQ(calls.last(), recorded({"CALL " + c.text})[0]);
    }
    // No case in the table may write to the log, not even the one made of a single space.
    EXPECT_TRUE(logEntries().isEmpty()) << logEntries().join('\n').toStdString();
}

TEST_F(SearchTest, TypedSignsMatchThemselvesAndABackslashIsDropped) {
    addSong("QZSIGN 50% DEAL", "QZ BAND");
    addSong("QZSIGN 500 MILES", "QZ BAND");
    addSong("QZSIGN DON'T GO", "QZ BAND");
    const struct {
        QString keyword;
        QStringList titles;
    } cases[] = {
        {"QZSIGN 50%", {"QZSIGN 50% DEAL"}},
        {"QZSIGN DON'T", {"QZSIGN DON'T GO"}},
        {"QZSIGN\\ DON'T\\", {"QZSIGN DON'T GO"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword.toStdString());
        firstStage(c.keyword);
        // The 50% search must not also list QZSIGN 500 MILES, which it would if % stayed a
        // wildcard. Backslashes are dropped before matching, so the third case finds the same row
        // as the second.
        EXPECT_EQ(titlesShown(), c.titles);
    }
}

TEST_F(SearchTest, ARowShowsTitleAndArtistCutTo30WithTheSongIdAndTheFirstRowIsSelected) {
    // 6 + 25 makes 31 characters, one past the limit. The row shows the first 29 plus an ellipsis,
    // 30 in all, while the 30-character artist fits and is shown whole.
    const QString title = "QZROW " + QString(25, 'T');  // 31 characters
    const QString artist = QString(30, 'A');
    const int id = addSong(title, artist);
    // Zeroed so that the check after the search proves that selecting the first row set it.
    console().IdlaguSelect = 0;

    firstStage("QZROW");

    ASSERT_EQ(console().AdvSonglist->count(), 1);
    const SmoothListItem row = console().AdvSonglist->item(0);
    EXPECT_EQ(row.notes,
              "<html>" + title.left(29) + QChar(0x2026) + "<IND x=\"350\">" + artist + "</html>");
    EXPECT_EQ(row.tag, id);
    EXPECT_EQ(row.hint, QString::number(id));
    EXPECT_TRUE(row.enabled);
    EXPECT_EQ(console().AdvSonglist->selectedIndex(), 0);
    EXPECT_EQ(console().IdlaguSelect, id) << "the selected row is the song for play";
    EXPECT_FALSE(console().module().AdoConn.Connected())
        << "every stage disconnects, so the next use connects again";
}

TEST_F(SearchTest, FastTypingRepeatsOnlyTheFirstStageAndTheSecondFollowsTenTicksAfterTheLastKey) {
    for (int i = 1; i <= 20; ++i) {
        addSong(QStringLiteral("QZSTAGE %1").arg(i, 2, 10, QLatin1Char('0')), "QZ BAND");
    }
    console().cbtitsing->setCurrentIndex(kTitle);
    // clear sends 35# and waits 50 ms. Each key after it is mirrored as 0# plus the key, while the
    // search text collects it in capitals.
    skinCommand("clear");
    skinCommand("q");
    tick();
    skinCommand("z");  // two keys within one tick: one first stage for both
    skinCommand("s");
    tick();
    skinCommand("t");
    tick();
    skinCommand("a");
    tick();
    // After the fourth first stage (QZSTA), only 15 of the 20 matching songs are listed.
    EXPECT_EQ(console().AdvSonglist->count(), 15);
    // A row is chosen while the second stage is still pending, to show that appending the rest
    // keeps the choice.
    console().AdvSonglist->setSelectedIndex(3);
    console().AdvSonglistItemClick(3);

    // The tick after a plus these eight make nine. The tenth, below, runs the second stage, which
    // asks with 15,700 instead of 0,15 for the same pattern.
    tick(8);
    EXPECT_EQ(statements("CALL CariJudulArtis").size(), 4) << "nine ticks: no second stage yet";
    tick();

    // There are four first stages for five keys, because z and s shared a tick, followed by one
    // second stage.
    EXPECT_EQ(statements("CALL CariJudulArtis"),
              recorded({"CALL CariJudulArtis(2,0,0,0,'Q','',0,15);",
                        "CALL CariJudulArtis(2,0,0,0,'QZS','',0,15);",
                        "CALL CariJudulArtis(2,0,0,0,'QZST','',0,15);",
                        "CALL CariJudulArtis(2,0,0,0,'QZSTA','',0,15);",
                        "CALL CariJudulArtis(2,0,0,0,'QZSTA','',15,700);"}));
    EXPECT_EQ(console().AdvSonglist->count(), 20) << "the second stage appends";
    EXPECT_EQ(console().AdvSonglist->selectedIndex(), 3)
        << "the row chosen after the first stage stays chosen";
    EXPECT_EQ(console().IdlaguSelect, console().AdvSonglist->item(3).tag)
        << "and is the song that \"saveplaylist\" adds";
    EXPECT_FALSE(console().tmrsearching->isActive());
    EXPECT_EQ(sent(), QStringList({"35#", "0#q", "0#z", "0#s", "0#t", "0#a"}));

    // With the timer stopped, further ticks add no call.
    tick(12);
    EXPECT_EQ(statements("CALL CariJudulArtis").size(), 5) << "an idle search runs nothing";
}

TEST_F(SearchTest, ASmallOrEmptyResultStillRunsTheSecondStageAndEmptySelectsNothing) {
    addSong("QZFEW ONE", "QZ BAND");
    addSong("QZFEW TWO", "QZ BAND");
    const struct {
        QString keyword;
        int rows;
        int selected;
    } cases[] = {{"QZFEW", 2, 0}, {"QZNOSUCHSONG", 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword.toStdString());
        firstStage(c.keyword);
        // firstStage's own tick plus these nine make the ten after which the second stage runs,
        // even when there are fewer than 15 rows or none.
        tick(9);
        EXPECT_EQ(statements("CALL CariJudulArtis").last(),
                  recorded({"CALL CariJudulArtis(2,0,0,0,'" + c.keyword + "','',15,700);"})[0]);
        EXPECT_EQ(console().AdvSonglist->count(), c.rows);
        // -1 means that with no rows, nothing is selected.
        EXPECT_EQ(console().AdvSonglist->selectedIndex(), c.selected);
    }
}

// An empty list alone would read as "no such song": the guest is told that
// the search failed, without a box to answer.
TEST_F(SearchTest, AFailedStageEmptiesTheListSaysSoAndLeavesTheConnectionClosed) {
    addSong("QZFAIL ONE", "QZ BAND");
    firstStage("QZFAIL");
    ASSERT_EQ(console().AdvSonglist->count(), 1);
    EXPECT_TRUE(console().lblNotice->isHidden());

    // From here the songs server is out of reach, so the next stage fails while the keyword still
    // differs.
    loseSongsServer();
    firstStage("QZFAILED");

    EXPECT_EQ(console().AdvSonglist->count(), 0);
    EXPECT_FALSE(console().lblNotice->isHidden());
    EXPECT_EQ(console().lblNotice->text(), Tfplayer::SearchFailedNotice());
    // The command text was still built. The failure shows in lblNotice rather than in the log.
    EXPECT_EQ(console().Edit2->text(), "CariJudulArtis(2,0,0,0,'QZFAILED','',0,15);");
    EXPECT_FALSE(console().module().AdoConn.Connected());
    EXPECT_TRUE(logEntries().isEmpty()) << logEntries().join('\n').toStdString();
}

TEST_F(SearchTest, ChangesRestartTheSearchButChoicesSetFromCodeDoNot) {
    Tfplayer& c = console();
    // This is the quiet starting point: an empty search text, a stopped timer, and keytime at a
    // value a restart would reset to 0.
    c.edtcari->setText(QString());
    c.tmrsearching->stop();
    c.keytime = 7;

    // Set from code, these index changes emit no activated signal, so neither the timer nor
    // keytime moves.
    c.cbMode->setCurrentIndex(2);
    c.cbtitsing->setCurrentIndex(0);
    c.edtcari->setText(QString());  // already empty: no change
    EXPECT_FALSE(c.tmrsearching->isActive());
    EXPECT_EQ(c.keytime, 7);

    // activated is what a user's choice emits. The edit restarts on any change of its text, which
    // is why setting the same empty text above did nothing.
    const std::function<void()> changes[] = {
        [&] { emit c.cbMode->activated(3); },
        [&] { emit c.cbtitsing->activated(1); },
        [&] { c.edtcari->setText(QStringLiteral("x")); },
    };
    for (const auto& change : changes) {
        c.tmrsearching->stop();
        c.keytime = 7;
        change();
        EXPECT_TRUE(c.tmrsearching->isActive());
        EXPECT_EQ(c.keytime, 0);
    }
    // The lowercase x set above reads back in capitals.
    EXPECT_EQ(c.edtcari->text(), "X") << "the search text is held in capitals";
}

TEST_F(SearchTest, TargetAndListModeCommandsRestartTheSearchAndTellTheRoomPlayer) {
    const struct {
        const char* command;
        const char* message;
        int targetBefore, target;  // cbtitsing
        int mode;                  // cbMode afterwards (2 before)
        int group;                 // pSiGol afterwards (5 before)
    } cases[] = {
        {"tittle", "29#1", 0, 1, 2, 5},   {"singer", "29#0", 1, 0, 2, 5},
        {"songlist", "40#0", 1, 1, 0, 0}, {"top", "40#1", 1, 1, 1, 0},
        {"popular", "40#3", 1, 1, 3, 0},
    };
    Tfplayer& c = console();
    // Each command starts from mode 2, group 5, category 4, a stopped timer and keytime 7, so that
    // what the command changes stands out against them.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.command);
        c.cbMode->setCurrentIndex(2);
        c.cbtitsing->setCurrentIndex(k.targetBefore);
        c.pSiGol = 5;
        c.pSiKat = 4;
        c.keytime = 7;
        c.tmrsearching->stop();
        clearRecords();

        // tittle and singer only switch the target and keep the group. songlist, top and popular
        // set the mode and reset the group to 0, and only they write ALL to the skin's category
        // label.
        skinCommand(k.command);

        EXPECT_EQ(sent(), QStringList({k.message}));
        EXPECT_EQ(c.cbtitsing->currentIndex(), k.target);
        EXPECT_EQ(c.cbMode->currentIndex(), k.mode);
        EXPECT_EQ(c.pSiGol, k.group);
        EXPECT_EQ(c.pSiKat, 4) << "the category filter stays";
        EXPECT_EQ(c.keytime, 0);
        EXPECT_TRUE(c.tmrsearching->isActive());
        EXPECT_EQ(skinVariable("_root.txt_kategori.text"),
                  k.group == 0 ? std::optional<QString>("ALL") : std::nullopt);
    }
}

TEST_F(SearchTest, EveryCharacterKeyTypesIntoTheSearchAndIsMirroredToTheRoomPlayer) {
    const QString keys = "qwertyuiopasdfghjklzxcvbnm1234567890!@#%$&*().,-'^:;";
    for (const QChar key : keys) {
        SCOPED_TRACE(QString(key).toStdString());
        console().edtcari->setText(QString());
        clearRecords();
        skinCommand(QString(key));
        // The key is mirrored as typed after 0#, while the search text holds it in capitals. For
        // digits and signs the two are the same.
        EXPECT_EQ(console().edtcari->text(), QString(key).toUpper());
        EXPECT_EQ(sent(), QStringList({"0#" + QString(key)}));
    }
}

TEST_F(SearchTest, SpaceBackspaceAndClearEditTheSearchAndAlwaysSend) {
    const struct {
        const char* command;
        const char* text;  // edtcari afterwards
        const char* message;
    } steps[] = {
        {"clear", "", "35#"},      {"k", "K", "0#k"},           {"space", "K ", "0#SP"},
        {"o", "K O", "0#o"},       {"backspace", "K ", "0#BC"}, {"backspace", "K", "0#BC"},
        {"backspace", "", "0#BC"}, {"backspace", "", "0#BC"},  // nothing left: sent anyway
        {"a", "A", "0#a"},         {"clear", "", "35#"},
    };
    // Each step starts with nothing recorded, so sent() shows just that step's message. A
    // backspace on empty text still sends 0#BC.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        clearRecords();
        skinCommand(step.command);
        EXPECT_EQ(console().edtcari->text(), step.text);
        EXPECT_EQ(sent(), QStringList({step.message}));
    }
    EXPECT_EQ(platform.sleeps, QList<int>({50, 50})) << "each clear waits 50 ms";
}

// The search text holds as much as the longest title or artist: keys past it
// are dropped on the console and on the room player's copy alike, and the
// longest text, even made of signs the pattern escapes, is searched whole.
TEST_F(SearchTest, TheSearchTextStopsAtTheLongestTitleAndIsSearchedWhole) {
    // The catalogue's titles and artists hold up to 150 characters.
    constexpr int kLongest = 150;
    Tfplayer& c = console();
    c.edtcari->setText(QString());
    // 160 typed keys is ten past the limit: the edit keeps the first 150, in capitals.
    QTest::keyClicks(c.edtcari, QString(kLongest + 10, QLatin1Char('a')));
    EXPECT_EQ(c.edtcari->text(), QString(kLongest, QLatin1Char('A')));

    // One below the limit, so the first key fills it. Every key after that is dropped and not
    // sent, until a backspace makes room.
    c.edtcari->setText(QString(kLongest - 1, QLatin1Char('A')));
    const struct {
        const char* command;
        int length;  // of edtcari afterwards
        QStringList sent;
    } steps[] = {
        {"k", kLongest, {"0#k"}},      {"o", kLongest, {}},
        {"space", kLongest, {}},       {"backspace", kLongest - 1, {"0#BC"}},
        {"space", kLongest, {"0#SP"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        clearRecords();
        skinCommand(step.command);
        EXPECT_EQ(c.edtcari->text().size(), step.length);
        EXPECT_EQ(sent(), step.sent);
    }

    // Each of the 150 % signs becomes \% in the pattern, making it 300 characters long, yet the
    // stage must still run with no notice and no log entry.
    const QString longest(kLongest, QLatin1Char('%'));
    firstStage(longest);
    EXPECT_TRUE(c.lblNotice->isHidden()) << c.lblNotice->text().toStdString();
    EXPECT_EQ(c.Edit2->text(),
              "CariJudulArtis(1,0,0,0,'" + Tfplayer::SearchPattern(longest) + "','',0,15);");
    EXPECT_TRUE(logEntries().isEmpty()) << logEntries().join('\n').toStdString();
}

}  // namespace
