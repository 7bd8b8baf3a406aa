/*
 * Builds Tfplayer consoles in a temporary program folder with a fake platform, and checks what
 * construction leaves behind: the window's shape, its panels and timers, the skin, and the
 * in-memory log. Settings are written to setting.ini before the Tfmodule is made, so the module
 * and the console built on it see them. A folder without the copied tools lacks the loading
 * picture, and creation then stops at its first step. The log tests follow the log's whole life:
 * numbering, saving at destruction, and removing old run logs when a console starts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <memory>

#include "app/umodule.h"
#include "console/skinhost.h"
#include "console/uplayer.h"
#include "support/fakeplatform.h"
#include "support/qt_printers.h"
#include "support/test_paths.h"

namespace {

using testsupport::FakePlatform;
using testsupport::ProgramFolder;

// The first line of the log text is its "MemLog" header. Each entry after it matches kLogLine.
QStringList LogLines(const Tfplayer& player) {
    return player.MemLog->toPlainText().split('\n');
}

// An entry starts with "*", an hh:mm:ss time, a space and "=>", then the entry's own text.
const QRegularExpression kLogLine(R"(^\*\d\d:\d\d:\d\d =>)");

class ConsoleCreationTest : public ::testing::Test {
protected:
    ProgramFolder folder;
    FakePlatform platform;

    // Writes MonitorPerintah under [PlayerKaraoke] and then creates a fresh module, so each case's
    // console reads only its own setting.
    std::unique_ptr<Tfmodule> moduleWithMonitor(const char* monitor) {
        folder.writeFile("setting.ini",
                         QByteArray("[PlayerKaraoke]\nMonitorPerintah=") + monitor + "\n");
        return std::make_unique<Tfmodule>();
    }
};

// copyTools provides the loading picture and the skin. Without them the console stops early, as
// WithoutTheLoadingPicture… shows.
TEST_F(ConsoleCreationTest, StartsDisabledUnderTheLoadingPanelWithTheSkinLoaded) {
    folder.copyTools();
    auto module = moduleWithMonitor("0");
    Tfplayer player(*module, platform);

    EXPECT_EQ(player.windowTitle(), "player");
    EXPECT_TRUE(player.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(player.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(player.isEnabled());
    EXPECT_EQ(player.size(), QSize(1280, 768));
    EXPECT_TRUE(player.MainSkinNew->SkinLoaded());
    EXPECT_EQ(player.MainSkinNew->Movie(), module->PullPath + "tools/gambar/main.qml");
    EXPECT_TRUE(player.Image1->isRunning());
    EXPECT_GT(player.Image1->frameCount(), 1) << "the loading picture is animated";
    EXPECT_NE(player.IMCClient, nullptr);

    EXPECT_FALSE(player.AdvPanel1->isHidden());
    EXPECT_FALSE(player.pnlStanby->isHidden());
    for (QWidget* hidden :
         {player.PanelOrder, player.PanelViewOrder, player.PnlVerify, player.Panel_Request}) {
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    }
    for (QWidget* full : {player.pnlStanby, player.PanelOrder, player.Panel_Request}) {
        EXPECT_EQ(full->geometry(), QRect(0, 0, 1280, 768)) << full->objectName().toStdString();
    }
    EXPECT_EQ(player.AdvPanel1->geometry(), QRect(485, 260, 344, 223));

    // Of these timers only TimerPreparation runs at creation, and only tmrsearching has a 50 ms
    // interval; each of the others is at 1000 ms.
    const struct {
        QTimer* timer;
        int interval;
        bool running;
    } timers[] = {{player.TimerPreparation, 1000, true},
                  {player.TmrHandle, 1000, false},
                  {player.Tmrbattery, 1000, false},
                  {player.Timer1, 1000, false},
                  {player.tmrsearching, 50, false}};
    for (const auto& t : timers) {
        EXPECT_EQ(t.timer->interval(), t.interval) << t.timer->objectName().toStdString();
        EXPECT_EQ(t.timer->isActive(), t.running) << t.timer->objectName().toStdString();
    }
    EXPECT_EQ(player.kondisi, "0");
    EXPECT_EQ(player.CekAkses, 0);
    EXPECT_EQ(player.pilihplay, 0);

    // A normal creation logs exactly one entry, "Form Create", under the header. The log widget
    // itself stays hidden.
    const QStringList lines = LogLines(player);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "MemLog");
    EXPECT_TRUE(kLogLine.match(lines[1]).hasMatch()) << lines[1];
    EXPECT_TRUE(lines[1].endsWith(" =>Form Create"));
    EXPECT_TRUE(player.MemLog->isHidden());
}

// Only "1" and "0x1" give the 1068-pixel height, so a hexadecimal value counts here. "0", "2" and
// "on" all keep 768.
TEST_F(ConsoleCreationTest, TheDiagnosticStripFollowsTheMonitorSetting) {
    folder.copyTools();
    const struct {
        const char* monitor;
        int height;
    } cases[] = {{"1", 1068}, {"0x1", 1068}, {"0", 768}, {"2", 768}, {"on", 768}};
    for (const auto& c : cases) {
        auto module = moduleWithMonitor(c.monitor);
        Tfplayer player(*module, platform);
        EXPECT_EQ(player.height(), c.height) << c.monitor;
    }
}

// Without copyTools, loading.gif is missing. Creation logs a "Cannot open" entry naming that path
// and stops there: the console stays enabled at its design height of 1068, with no skin and no
// message client.
TEST_F(ConsoleCreationTest, WithoutTheLoadingPictureCreationStopsAtItsFirstStep) {
    auto module = moduleWithMonitor("0");
    Tfplayer player(*module, platform);
    const QStringList lines = LogLines(player);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].endsWith(" =>Form Create"));
    EXPECT_TRUE(lines[2].contains(" =>Form Create Cannot open")) << lines[2];
    EXPECT_TRUE(lines[2].contains("tools/gambar/loading.gif")) << lines[2];
    EXPECT_TRUE(player.isEnabled());
    EXPECT_EQ(player.height(), 1068) << "the design height stays";
    EXPECT_TRUE(player.MainSkinNew->Movie().isEmpty());
    EXPECT_EQ(player.IMCClient, nullptr) << "no message client: every send fails and is logged";
}

// The number starts at the folder's file count plus one and steps up while that name is taken. For
// example, {Log 1, Log 3} gives 3, which is taken, so 4. {notes.txt} gives 2, because any file
// counts.
TEST(ConsoleLogTest, TheSavedLogTakesTheNextFreeNumber) {
    ProgramFolder folder;
    const struct {
        QStringList existing;
        QString expected;
    } cases[] = {
        {{}, "Log 1.txt"},
        {{"Log 1.txt", "Log 2.txt"}, "Log 3.txt"},
        {{"Log 1.txt", "Log 3.txt"}, "Log 4.txt"},  // two files, but "Log 3.txt" is taken
        {{"notes.txt"}, "Log 2.txt"},
        {{"Log 2.txt", "Log 3.txt"}, "Log 4.txt"},
    };
    // Each case gets its own subfolder, so files from earlier cases do not count.
    int round = 0;
    for (const auto& c : cases) {
        const QString dir = QStringLiteral("logs%1").arg(++round);
        QDir().mkpath(folder.path() + "/" + dir);
        for (const QString& name : c.existing) {
            folder.writeFile(dir + "/" + name, "old");
        }
        EXPECT_EQ(QFileInfo(Tfplayer::NextLogFileName(folder.path() + "/" + dir)).fileName(),
                  c.expected);
    }
    // A folder that does not exist counts as empty and gets "Log 1.txt".
    EXPECT_EQ(QFileInfo(Tfplayer::NextLogFileName(folder.path() + "/missing")).fileName(),
              "Log 1.txt");
}

// A kiosk that restarts the console must not wait for a tap: destruction
// asks nothing on screen.
TEST(ConsoleLogTest, DestructionSavesTheLogWithoutOverwritingOrAsking) {
    // With two files present the count gives 3, which is taken, so the log is saved as "Log
    // 4.txt". "Log 3.txt" must keep its content, and no message may be shown through the platform.
    ProgramFolder folder;
    folder.copyTools();
    folder.writeFile("log/Log 1.txt", "first");
    folder.writeFile("log/Log 3.txt", "third");
    FakePlatform platform;
    {
        // The inner scope destroys the player, then the module, before the saved file is read.
        Tfmodule module;
        Tfplayer player(module, platform);
        player.WriteLog("Kirim ", "Connection refused");
    }
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();

    QFile saved(folder.path() + "/log/Log 4.txt");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(saved.readAll()).trimmed().split('\n');
    // Four lines are expected: the header, the creation entry, the WriteLog entry (its two
    // arguments joined), and the destruction entry.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "MemLog");
    EXPECT_TRUE(lines[1].endsWith(" =>Form Create"));
    EXPECT_TRUE(lines[2].endsWith(" =>Kirim Connection refused"));
    EXPECT_TRUE(lines[3].endsWith(" =>Form Fplayer Destroy"));
    QFile third(folder.path() + "/log/Log 3.txt");
    ASSERT_TRUE(third.open(QIODevice::ReadOnly));
    EXPECT_EQ(third.readAll(), "third");
}

// The run logs name guests and rooms: a console that starts removes those
// older than the venue's days (30 unless set), and nothing else of the folder.
TEST(ConsoleLogTest, StartRemovesRunLogsOlderThanTheVenuesDays) {
    // With the default of 30 days, Log 1 (40 days) and Log 3 (31) go. With 10 days, Log 2 (20)
    // also goes. 0 behaves like the default, and 365 keeps every run log. notes.txt, at 400 days,
    // stays in every case because only run logs are removed.
    const struct {
        const char* setting;  // [PlayerKaraoke] lines
        QStringList kept;
    } cases[] = {
        {"", {"Log 2.txt", "Log 5.txt", "notes.txt"}},
        {"LogDays=10\n", {"Log 5.txt", "notes.txt"}},
        {"LogDays=0\n", {"Log 2.txt", "Log 5.txt", "notes.txt"}},  // reads as 30
        {"LogDays=365\n", {"Log 1.txt", "Log 2.txt", "Log 3.txt", "Log 5.txt", "notes.txt"}},
    };
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        const char* name;
        int daysOld;
    } files[] = {{"Log 1.txt", 40},
                 {"Log 2.txt", 20},
                 {"Log 3.txt", 31},
                 {"Log 5.txt", 0},
                 {"notes.txt", 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        ProgramFolder folder;
        folder.copyTools();
        folder.writeFile("setting.ini", QByteArray("[PlayerKaraoke]\n") + c.setting);
        // Each file's modification time is set back by its age after writing, because that time is
        // what decides whether a log is removed.
        for (const auto& f : files) {
            folder.writeFile(QStringLiteral("log/") + f.name, "old");
            QFile file(folder.path() + "/log/" + f.name);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(
                file.setFileTime(now.addDays(-f.daysOld), QFileDevice::FileModificationTime));
        }
        FakePlatform platform;
        Tfmodule module;
        Tfplayer player(module, platform);

        // Files still holding "old" are the survivors. Any other file in the folder is the log
        // this run created.
        QStringList old;
        int runLogs = 0;
        for (const QFileInfo& file : QDir(folder.path() + "/log").entryInfoList(QDir::Files)) {
            QFile log(file.filePath());
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            if (log.readAll() == "old") {
                old << file.fileName();
            } else {
                ++runLogs;
            }
        }
        old.sort();
        EXPECT_EQ(old, c.kept);
        EXPECT_EQ(runLogs, 1) << "this run's own log";
    }
}

}  // namespace
