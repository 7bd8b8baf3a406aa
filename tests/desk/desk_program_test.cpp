// The lyrabox-desk program as the server package runs it: create-admin prints
// the one-time password alone, and refuses clearly.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "desk_fixture.h"
#include "support/qt_printers.h"
#include "support/test_paths.h"

namespace {

using desktest::DeskFixture;

// Each test gets its own temporary folder with the settings files the program reads, while the
// inherited fixture supplies the databases, the in-process desk and the transaksi connection used
// to check the program's effect.
class DeskProgramTest : public DeskFixture {
protected:
    void SetUp() override {
        DeskFixture::SetUp();
        // Every path written below lives in this folder, so an invalid folder stops the test
        // before the program is run against files that are not there.
        ASSERT_TRUE(folder.isValid());
        const DatabaseAccount account = Account();
        // Both settings files point AccountFile at this file, so it must exist before either is
        // read.
        Write("account",
              QStringLiteral("User=%1\nPassword=%2\n").arg(account.user, account.password));
        const DeskSettings settings = Settings();
        Write("desk.ini", QStringLiteral("[Desk]\nListen=127.0.0.1:1\nAccountFile=%1/account\n"
                                         "[PlayerKaraoke]\nServerLaguHost=%2\nDatabaseLagu=%3\n"
                                         "[Transaksi]\nServerTransaksi=%4\nDatabaseTransaksi=%5\n")
                              .arg(folder.path(), settings.songsHost, settings.songsDatabase,
                                   settings.transaksiHost, settings.transaksiDatabase));
        Write("unreachable.ini", QStringLiteral("[Desk]\nAccountFile=%1/account\n"
                                                "[PlayerKaraoke]\nServerLaguHost=127.0.0.1:1\n"
                                                "[Transaksi]\nServerTransaksi=127.0.0.1:1\n")
                                     .arg(folder.path()));
    }

    // The ASSERT only leaves this helper; the QFile closes at the end of the scope, so the text is
    // on disk before the program starts.
    void Write(const QString& name, const QString& text) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    struct Run {
        int exitCode;
        QString out;
        QString err;
    };
    // A run that outlasts the 60 seconds is recorded as a failure, but whatever exit code and
    // output exist are still returned.
    Run Desk(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(LYRABOX_DESK_PROGRAM), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QTemporaryDir folder;
};

TEST_F(DeskProgramTest, CreateAdminPrintsTheOneTimePasswordAloneOnOneLine) {
    const Run run = Desk({"--settings", folder.filePath("desk.ini"), "create-admin", "boss"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The whole of stdout must be exactly 12 letters or digits and one newline, so any extra line
    // printed there fails.
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{12}\n$").match(run.out).hasMatch())
        << run.out.toStdString();
    // The newline is trimmed off before the printed text is used as the password, which proves it
    // is the real one-time password of a new admin.
    const LoginResult login = desk->Login("boss", run.out.trimmed());
    EXPECT_TRUE(login.session.account.mustChange);
    EXPECT_EQ(login.session.account.role, "admin");
}

TEST_F(DeskProgramTest, CreateAdminRefusesWithAClearMessage) {
    desk->CreateAdmin("boss");
    struct Case {
        QStringList arguments;
        const char* message;
    };
    // The four refusals are a name already taken, databases that cannot be reached, a settings
    // file never written, and a missing account name.
    const Case cases[] = {
        {{"--settings", folder.filePath("desk.ini"), "create-admin", "boss"},
         "An account named \"boss\" already exists"},
        {{"--settings", folder.filePath("unreachable.ini"), "create-admin", "other"},
         "the database cannot be reached"},
        {{"--settings", folder.filePath("missing.ini"), "create-admin", "other"},
         "the settings file cannot be read"},
        {{"--settings", folder.filePath("desk.ini"), "create-admin"}, "usage: lyrabox-desk"},
    };
    // Each case must exit non-zero, print nothing on stdout and name its reason on stderr.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Run run = Desk(c.arguments);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
    }
    // Only the account made directly at the start exists, so none of the refused runs added a row.
    EXPECT_EQ(transaksi.scalar("SELECT COUNT(*) FROM desk_account").toInt(), 1);
}

}  // namespace
