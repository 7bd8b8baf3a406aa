/*
 * Tests what Tfmodule does at construction, with no server involved. It reads setting.ini from the
 * current directory into its host, database, volume, room, exit-code and log fields. It takes the
 * database account from buildconfig or from an account file. It builds the songs, authentication
 * and transaction connection strings without opening any connection. Each test creates a
 * ProgramFolder before the module, because both the settings and PullPath follow the current
 * directory. JournalCapture collects the warnings the module writes for bad settings or account
 * files.
 */
#include "app/umodule.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/buildconfig.h"
#include "support/journal_capture.h"
#include "support/qt_printers.h"
#include "support/test_paths.h"

namespace {

using testsupport::ProgramFolder;

// Every connection string starts with this prefix and continues with the server of its section.
const QString kDriver = "Driver={MySQL ODBC 5.1 Driver};Server=";

TEST(TfmoduleTest, ReadsEverySettingAndBuildsTheThreeConnectionStrings) {
    ProgramFolder folder(ProgramFolder::Settings::None);
    folder.writeFile("setting.ini",
                     "[PlayerKaraoke]\n"
                     "ServerLaguHost=10.20.0.5\n"
                     "ServerLaguBackup=10.20.0.6\n"
                     "DatabaseLagu=lagu_venue\n"
                     "VolMaster=80\n"
                     "VolAwal=$20\n"
                     "MonitorPerintah=1\n"
                     "IntervalPromo=0x10\n"
                     "Room= ROOM 07 \n"
                     "ExitCode=90817263\n"
                     "LogDays=14\n"
                     "[Transaksi]\n"
                     "ServerTransaksi=10.20.0.9\n"
                     "DatabaseTransaksi=pos\n");
    const Tfmodule module;
    EXPECT_EQ(module.PullPath, QDir::currentPath() + "/");
    EXPECT_EQ(module.ServerLaguHost, "10.20.0.5");
    EXPECT_EQ(module.ServerLaguBackup, "10.20.0.6");
    EXPECT_EQ(module.DatabaseLagu, "lagu_venue");
    EXPECT_EQ(module.iVolMas, 80);
    // "$20" is read as hexadecimal and gives 32, just as "0x10" gives 16 for intervalpromo.
    EXPECT_EQ(module.iVolAwal, 32);
    EXPECT_EQ(module.monitor, 1);
    EXPECT_EQ(module.intervalpromo, 16);
    // The blanks around " ROOM 07 " are trimmed.
    EXPECT_EQ(module.RoomName, "ROOM 07");
    EXPECT_EQ(module.ExitCode, "90817263");
    EXPECT_EQ(module.LogDays, 14);
    EXPECT_EQ(module.ServerTransaksi, "10.20.0.9");
    EXPECT_EQ(module.DatabaseTransaksi, "pos");

    const QString user = buildconfig::kDatabaseUser;
    const QString password = buildconfig::kDatabasePassword;
    // The authentication string uses the songs host with the fixed database "authentification",
    // while the transaction string takes the host and database of [Transaksi].
    EXPECT_EQ(module.SongsConnectionString(), kDriver + "10.20.0.5;Database=lagu_venue;User=" +
                                                  user + ";Password=" + password + ";Option=3;");
    EXPECT_EQ(module.AuthenConnectionString(),
              kDriver + "10.20.0.5;Database=authentification;User=" + user +
                  ";Password=" + password + ";Option=3;");
    EXPECT_EQ(module.TransaksiConnectionString(), kDriver + "10.20.0.9;Database=pos;User=" + user +
                                                      ";Password=" + password + ";Option=3;");
}

TEST(TfmoduleTest, TheBuiltInAccountFillsAllFourAccountFields) {
    ProgramFolder folder(ProgramFolder::Settings::None);
    const Tfmodule module;
    // Only the lengths of the built-in user and password are checked here, together with the
    // transaction account repeating the songs account.
    EXPECT_EQ(module.UserDBLagu.size(), 16);
    EXPECT_EQ(module.PassDBLagu.size(), 37);
    EXPECT_EQ(module.UserTransaksi, module.UserDBLagu);
    EXPECT_EQ(module.PassTransaksi, module.PassDBLagu);
}

// The venue's own account in a file wins over the built-in one; a file that
// holds no usable account leaves the built-in one and the journal says why.
TEST(TfmoduleTest, TheVenuesAccountFileWinsOverTheBuiltInAccount) {
    const QString builtInUser = buildconfig::kDatabaseUser;
    const QString builtInPassword = buildconfig::kDatabasePassword;
    const struct {
        const char* content;  // nullptr: no file
        QFile::Permissions permissions;
        QString user, password;
        const char* warning;  // a text of the one warning, or nullptr for none
    } cases[] = {
        {nullptr, {}, builtInUser, builtInPassword, nullptr},
        {"User=venue_console\nPassword=S3cret=With-Equals\n", QFile::ReadOwner | QFile::ReadGroup,
         "venue_console", "S3cret=With-Equals", nullptr},
        {"# the venue's account\r\nPassword=pw2\r\nUser=second\r\n", QFile::ReadOwner, "second",
         "pw2", nullptr},
        {"User=venue_console\nPassword=pw\n", QFile::ReadOwner | QFile::ReadOther, "venue_console",
         "pw", "readable by every account"},
        {"User=venue_console\n", QFile::ReadOwner, builtInUser, builtInPassword, "built-in"},
        {"User=venue;console\nPassword=pw\n", QFile::ReadOwner, builtInUser, builtInPassword,
         "built-in"},
        {"", QFile::ReadOwner, builtInUser, builtInPassword, "built-in"},
    };
    // The cases are: no file; a password with "=" in it, kept whole after the first "="; CRLF
    // lines with a "#" line and keys in either order; a file readable by every account, used but
    // warned about; a missing Password; a ";" in the user; and an empty file. The last three fall
    // back to the built-in account.
    for (const auto& c : cases) {
        ProgramFolder folder(ProgramFolder::Settings::None);
        const QString accountFile = folder.path() + "/account";
        if (c.content != nullptr) {
            folder.writeFile("account", c.content);
            // The permissions are set after the file is written, so the module reads the file with
            // exactly these bits.
            QFile::setPermissions(accountFile, c.permissions);
        }
        testsupport::JournalCapture journal;
        const Tfmodule module(accountFile);
        const QString what = c.content == nullptr ? QString("no file") : QString(c.content);
        EXPECT_EQ(module.UserDBLagu, c.user) << what;
        EXPECT_EQ(module.UserTransaksi, c.user) << what;
        EXPECT_EQ(module.PassDBLagu, c.password) << what;
        EXPECT_EQ(module.PassTransaksi, c.password) << what;
        EXPECT_TRUE(module.SongsConnectionString().contains(";User=" + c.user +
                                                            ";Password=" + c.password + ";"))
            << what;
        // Only warnings that name this account file count, so warnings about settings cannot make
        // a case pass or fail.
        const QStringList warnings = journal.warnings().filter(accountFile);
        if (c.warning == nullptr) {
            EXPECT_TRUE(warnings.isEmpty()) << what << ": " << warnings.join('|');
        } else {
            ASSERT_EQ(warnings.size(), 1) << what;
            EXPECT_TRUE(warnings[0].contains(c.warning)) << warnings[0];
        }
    }
}

TEST(TfmoduleTest, WithoutSettingsFileEveryKeyTakesItsDefault) {
    ProgramFolder folder(ProgramFolder::Settings::None);
    const Tfmodule module;
    const QString host = buildconfig::kDefaultHost;
    EXPECT_EQ(module.ServerLaguHost, host);
    EXPECT_EQ(module.ServerLaguBackup, host);
    EXPECT_EQ(module.ServerTransaksi, host);
    EXPECT_TRUE(module.DatabaseLagu.isEmpty());
    EXPECT_TRUE(module.DatabaseTransaksi.isEmpty());
    EXPECT_EQ(module.monitor, 0);
    EXPECT_EQ(module.iVolMas, 0);
    // With no DatabaseLagu, the string still carries the key with an empty value.
    EXPECT_TRUE(module.SongsConnectionString().contains(";Database=;"));
    // Any room's code checks in, nothing typed closes the console, logs stay 30 days.
    EXPECT_TRUE(module.RoomName.isEmpty());
    EXPECT_TRUE(module.ExitCode.isEmpty());
    EXPECT_EQ(module.LogDays, 30);
}

TEST(TfmoduleTest, NonNumericIntegersReadAsZero) {
    const struct {
        const char* value;
        int monitor;
    } cases[] = {{"1", 1}, {"0x1", 1}, {"$1", 1}, {"yes", 0}, {"1st", 0}, {"", 0}, {"2", 2}};
    for (const auto& c : cases) {
        ProgramFolder folder(ProgramFolder::Settings::None);
        folder.writeFile("setting.ini",
                         QByteArray("[PlayerKaraoke]\nMonitorPerintah=") + c.value + "\n");
        // A fresh module is built after each file is written, since the settings are read only in
        // the constructor.
        EXPECT_EQ(Tfmodule().monitor, c.monitor) << c.value;
    }
}

TEST(TfmoduleTest, SettingsComeFromTheWorkingDirectoryNotTheProgramsFolder) {
    ProgramFolder elsewhere(ProgramFolder::Settings::None);
    // Lower-case section and key names are still read into DatabaseLagu, so names are matched
    // regardless of case.
    elsewhere.writeFile("setting.ini", "[playerkaraoke]\ndatabaselagu=from_here\n");
    const Tfmodule module;
    EXPECT_EQ(module.DatabaseLagu, "from_here");
    // PullPath follows the current directory, which is the ProgramFolder's path while that folder
    // exists.
    EXPECT_EQ(module.PullPath, elsewhere.path() + "/");
}

// A venue that writes "; comment" after a value keeps the comment in the value
// and reaches no server: the journal must say which setting is wrong.
TEST(TfmoduleTest, AHostOrDatabaseNameWithABlankOrASemicolonIsReportedToTheJournal) {
    const struct {
        const char* line;  // in its section
        const char* section;
        const char* reported;  // the key the warning names, or nullptr for none
    } cases[] = {
        {"ServerLaguHost=10.20.0.5        ; songs and authentication server", "PlayerKaraoke",
         "ServerLaguHost"},
        {"ServerLaguBackup=10.20.0.6;backup", "PlayerKaraoke", "ServerLaguBackup"},
        {"DatabaseLagu=lagu               ; songs database name", "PlayerKaraoke", "DatabaseLagu"},
        {"ServerTransaksi=10.20.0.5 10.20.0.6", "Transaksi", "ServerTransaksi"},
        {"DatabaseTransaksi=trans\taksi", "Transaksi", "DatabaseTransaksi"},
        {"ServerLaguHost=10.20.0.5:3307", "PlayerKaraoke", nullptr},
        {"DatabaseTransaksi=transaksi", "Transaksi", nullptr},
        {"MonitorPerintah=0 ; not a name", "PlayerKaraoke", nullptr},
    };
    for (const auto& c : cases) {
        ProgramFolder folder(ProgramFolder::Settings::None);
        folder.writeFile("setting.ini", QByteArray("[") + c.section + "]\n" + c.line + "\n");
        testsupport::JournalCapture journal;
        const Tfmodule module;
        // Only warnings naming setting.ini are kept.
        const QStringList warnings = journal.warnings().filter("setting.ini");
        if (c.reported == nullptr) {
            EXPECT_TRUE(warnings.isEmpty()) << c.line << ": " << warnings.join('|').toStdString();
            continue;
        }
        ASSERT_EQ(warnings.size(), 1) << c.line;
        // A warning must name the section and the key as "[section] key=", along with the reason.
        EXPECT_TRUE(warnings[0].contains(QStringLiteral("[%1] %2=").arg(c.section, c.reported)))
            << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].contains("blank or a \";\"")) << warnings[0].toStdString();
    }
}

// Construction reads the settings but opens no connection, and leaves AdoConn without a connection
// string even though SongsConnectionString can already build one.
TEST(TfmoduleTest, NothingIsOpenedAtCreation) {
    ProgramFolder folder;
    const Tfmodule module;
    EXPECT_FALSE(module.AdoConn.Connected());
    EXPECT_FALSE(module.AdoAuthen.Connected());
    EXPECT_FALSE(module.ADOTransaksi.Connected());
    EXPECT_TRUE(module.AdoConn.ConnectionString().isEmpty());
}

}  // namespace
