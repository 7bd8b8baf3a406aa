// The venue's CA in "setting.ini" ([PlayerKaraoke] and [Transaksi] SSLCA):
// encrypted sessions with a server its CA signed, or no session at all. Against
// two real private servers: the suite's plain one and one that serves TLS.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDriver>
#include <functional>
#include <memory>

#include "app/adocommand.h"
#include "app/dberror.h"
#include "app/umodule.h"
#include "support/journal_capture.h"
#include "support/qt_printers.h"
#include "support/test_paths.h"

#include <mysql.h>

namespace {

using testsupport::JournalCapture;
using testsupport::ProgramFolder;

const QString kTlsCa = QStringLiteral(LYRABOX_TEST_TLS_CA);
const QString kForeignCa = QStringLiteral(LYRABOX_TEST_TLS_FOREIGN_CA);

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

// The host of the suite's plain server and of the one with TLS.
QByteArray HostOf(const QString& settingIni) {
    for (const QByteArray& line : ReadFile(settingIni).split('\n')) {
        if (line.startsWith("ServerLaguHost=")) {
            return line.mid(int(qstrlen("ServerLaguHost="))).trimmed();
        }
    }
    ADD_FAILURE() << "no ServerLaguHost in " << settingIni.toStdString();
    return {};
}

QByteArray PlainHost() {
    return HostOf(testsupport::testSettingIni());
}

QByteArray TlsHost() {
    return HostOf(QStringLiteral(LYRABOX_TEST_TLS_SETTING_INI));
}

// A settings file for both servers' names on host, with the CA given to both
// sections (none when empty).
QByteArray Settings(const QByteArray& host, const QByteArray& songsCa,
                    const QByteArray& transaksiCa) {
    QByteArray ini = "[PlayerKaraoke]\nServerLaguHost=" + host + "\nDatabaseLagu=test_lagu\n";
    if (!songsCa.isEmpty()) {
        ini += "SSLCA=" + songsCa + "\n";
    }
    ini += "[Transaksi]\nServerTransaksi=" + host + "\nDatabaseTransaksi=test_transaksi\n";
    if (!transaksiCa.isEmpty()) {
        ini += "SSLCA=" + transaksiCa + "\n";
    }
    return ini;
}

// The client's own view of its session: the cipher of the client library's
// handle, empty for a plain session.
QString ClientCipher(TAdoConnection& connection) {
    const QVariant handle = connection.Database().driver()->handle();
    if (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0) {
        ADD_FAILURE() << "the driver's handle is " << handle.typeName();
        return {};
    }
    MYSQL* mysql = *static_cast<MYSQL* const*>(handle.constData());
    const char* cipher = mysql_get_ssl_cipher(mysql);
    return cipher ? QString::fromLatin1(cipher) : QString();
}

struct Route {
    const char* name;
    std::function<void(Tfmodule&)> connect;
    TAdoConnection Tfmodule::*connection;
    // One of the console's own statements on that connection, and a column of
    // its first row.
    TAdoCommand::Kind kind;
    const char* statement;
    const char* column;
};

const Route kRoutes[] = {
    {"songs", &Tfmodule::Connected, &Tfmodule::AdoConn, TAdoCommand::Kind::StoredProc,
     "ViewKategori;", "golongan"},
    {"authentication", &Tfmodule::ConnectedAuthen, &Tfmodule::AdoAuthen,
     TAdoCommand::Kind::StoredProc, "remote_room('1111');", "idroom"},
    {"transaction", &Tfmodule::ConnectedTransaksi, &Tfmodule::ADOTransaksi,
     TAdoCommand::Kind::Query, "select idkamar from kamar", "idkamar"},
};

TEST(TlsTest, WithTheVenuesCaEveryConnectionIsEncryptedAndTheConsolesStatementsRun) {
    ProgramFolder folder(ProgramFolder::Settings::None);
    // One section names the CA relative to the program folder, the other by
    // its full path.
    folder.writeFile("certs/venue-ca.pem", ReadFile(kTlsCa));
    folder.writeFile("setting.ini", Settings(TlsHost(), "certs/venue-ca.pem", kTlsCa.toUtf8()));
    JournalCapture journal;
    Tfmodule module;
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        TAdoConnection& connection = module.*route.connection;
        route.connect(module);
        // The statement first: a failed connect shows its reason there.
        TAdoCommand command{"command", &connection, route.kind};
        command.SetText(route.statement);
        ASSERT_NO_THROW(command.Open());
        ASSERT_FALSE(command.Eof());
        EXPECT_FALSE(command.FieldByName(route.column).AsString().isEmpty());
        ASSERT_TRUE(connection.Connected());
        EXPECT_FALSE(ClientCipher(connection).isEmpty());
    }
    EXPECT_EQ(journal.warnings(), QStringList());
}

TEST(TlsTest, WithoutACaTheConnectionsAreAsBefore) {
    for (const QByteArray& host : {PlainHost(), TlsHost()}) {
        SCOPED_TRACE(host.toStdString());
        ProgramFolder folder(ProgramFolder::Settings::None);
        folder.writeFile("setting.ini", Settings(host, {}, {}));
        Tfmodule module;
        EXPECT_FALSE(module.SongsConnectionString().contains("SSLCA"));
        for (const Route& route : kRoutes) {
            SCOPED_TRACE(route.name);
            TAdoCommand command{"command", &(module.*route.connection), route.kind};
            command.SetText(route.statement);
            route.connect(module);
            ASSERT_NO_THROW(command.Open());
            EXPECT_FALSE(command.Eof());
        }
    }
}

// Every way a connection with SSLCA can miss its encrypted session: it is not
// opened, the connect routine stays silent as for any failed connect, and the
// statement behind it fails with the reason (the line the console's log gets).
TEST(TlsTest, AConnectionThatCannotBeEncryptedAsTheVenueAsksIsRefused) {
    struct Case {
        const char* name;
        QByteArray host;
        // The CA to write into the program folder as "ca.pem", or the path to
        // name when caContent is null.
        QByteArray caContent;
        QByteArray caPath;
        QString reason;   // in the statement's failure
        bool journalled;  // a line in the journal, naming the connection
    };
    const Case cases[] = {
        {"a server without TLS", PlainHost(), ReadFile(kTlsCa), "ca.pem",
         "is not encrypted although SSLCA is set", true},
        {"a server whose certificate another CA signed", TlsHost(), ReadFile(kForeignCa), "ca.pem",
         "(SSLCA): TLS/SSL error", true},
        {"a CA file that is not there",
         TlsHost(),
         {},
         "no-such-ca.pem",
         "no-such-ca.pem\" (SSLCA) cannot be read",
         true},
        {"a CA file that holds no certificate", TlsHost(), "not a certificate\n", "ca.pem",
         "(SSLCA): TLS/SSL error", true},
        {"a CA path with a \";\"",
         TlsHost(),
         {},
         "ca;1.pem",
         "ca;1.pem\" (SSLCA) has a \";\" or a run of blanks in its path",
         true},
        {"a CA path with two blanks in a row",
         TlsHost(),
         {},
         "venue  ca.pem",
         "or a run of blanks in its path",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder(ProgramFolder::Settings::None);
        if (!c.caContent.isNull()) {
            folder.writeFile(QString::fromUtf8(c.caPath), c.caContent);
        } else if (!c.caPath.startsWith("no-such")) {
            folder.writeFile(QString::fromUtf8(c.caPath), ReadFile(kTlsCa));
        }
        folder.writeFile("setting.ini", Settings(c.host, c.caPath, c.caPath));
        JournalCapture journal;
        Tfmodule module;
        for (const Route& route : kRoutes) {
            SCOPED_TRACE(route.name);
            TAdoConnection& connection = module.*route.connection;
            EXPECT_NO_THROW(route.connect(module));
            EXPECT_FALSE(connection.Connected());

            TAdoCommand command{"command", &connection, route.kind};
            command.SetText(route.statement);
            try {
                command.Open();
                ADD_FAILURE() << "the statement ran on a session the venue does not allow";
            } catch (const EDatabaseError& error) {
                EXPECT_TRUE(QString(error.what()).contains(c.reason)) << error.what();
            }
            EXPECT_FALSE(connection.Connected());
        }
        if (c.journalled) {
            // One line per connection the routines tried, each naming it.
            const QStringList lines = journal.warnings();
            ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
            for (const char* name : {"AdoConn:", "AdoAuthen:", "ADOTransaksi:"}) {
                EXPECT_EQ(lines.filter(name).size(), 1) << name;
            }
            EXPECT_TRUE(lines.filter(c.reason).size() == 3) << lines.join('\n').toStdString();
        }
    }
}

TEST(TlsTest, TheCaGoesIntoTheConnectionStringsOfItsOwnSection) {
    ProgramFolder folder(ProgramFolder::Settings::None);
    folder.writeFile("setting.ini",
                     "[PlayerKaraoke]\nServerLaguHost=10.20.0.5\nSSLCA= certs/venue ca.pem \n"
                     "[Transaksi]\nServerTransaksi=10.20.0.9\nSSLCA=/etc/lyrabox/odd;{name}.pem\n");
    const Tfmodule module;
    EXPECT_EQ(module.SSLCALagu, "certs/venue ca.pem");
    EXPECT_EQ(module.SSLCATransaksi, "/etc/lyrabox/odd;{name}.pem");
    const QString songs = ";Option=3;SSLCA=" + module.PullPath + "certs/venue ca.pem;";
    EXPECT_TRUE(module.SongsConnectionString().endsWith(songs)) << module.SongsConnectionString();
    EXPECT_TRUE(module.AuthenConnectionString().endsWith(songs));
    EXPECT_TRUE(module.TransaksiConnectionString().endsWith(
        ";Option=3;SSLCA={/etc/lyrabox/odd;{name}}.pem};"))
        << module.TransaksiConnectionString();
}

}  // namespace
