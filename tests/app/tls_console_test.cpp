// The console with the venue's CA set, on a server that serves no TLS: the
// statement the console runs fails, and its log and the journal say why.
#include <gtest/gtest.h>

#include "support/console_fixture.h"
#include "support/journal_capture.h"
#include "support/qt_printers.h"

namespace {

class TlsConsoleTest : public testsupport::ConsoleFixture {};

TEST_F(TlsConsoleTest, APlainSessionIsRefusedAndTheLogSaysSo) {
    module->SSLCALagu = QStringLiteral(LYRABOX_TEST_TLS_CA);
    module->AdoConn.Close();
    testsupport::JournalCapture journal;

    // The booking record is read on the songs connection.
    console().Sys_idroom->setValue(701);

    const QString reason = QStringLiteral(
                               "AdoConn: the session with %1 is not encrypted although SSLCA is "
                               "set; the connection is "
                               "refused")
                               .arg(module->ServerLaguHost);
    EXPECT_EQ(logEntries(), QStringList{"Syd_ID Room Chnage " + reason});
    EXPECT_EQ(journal.warnings(), QStringList{"lyrabox: " + reason});
    EXPECT_FALSE(module->AdoConn.Connected());
}

}  // namespace
