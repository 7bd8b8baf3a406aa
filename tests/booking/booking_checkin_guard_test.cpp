// What keeps a guest on the standby screen from entering where they should
// not: the venue's exit code, the tablet bound to its room, and the pause
// after wrong codes in a row.
#include <gtest/gtest.h>

#include "app/umodule.h"
#include "booking_fixture.h"
#include "support/qt_printers.h"

namespace {

using testsupport::BookingFixture;

class CheckInGuardTest : public BookingFixture {
protected:
    void SetUp() override {
        BookingFixture::SetUp();
        startUp();
        addRoom(own);
        addRoom(other);
        addRoom(idle);
    }

    bool noticeShown() { return !console().LblStandbyNotice->isHidden(); }
    QString notice() { return console().LblStandbyNotice->text(); }
    // The pause's own timer ticks after the test moved the console's clock on.
    void after(int seconds) {
        now = now.addSecs(seconds);
        console().TmrCheckInPauseTimer();
    }

    const Room own{.id = 731,
                   .code = QStringLiteral("7311"),
                   .name = QStringLiteral("ROOM 31"),
                   .user = QStringLiteral("BUDI")};
    const Room other{.id = 732,
                     .code = QStringLiteral("7322"),
                     .name = QStringLiteral("ROOM 32"),
                     .user = QStringLiteral("SARI")};
    // A room not booked: its code checks in and changes nothing more.
    const Room idle{.id = 733,
                    .code = QStringLiteral("7333"),
                    .name = QStringLiteral("ROOM 33"),
                    .status = 0,
                    .players = 0};
};

TEST_F(CheckInGuardTest, TheVenuesExitCodeEndsTheApplicationAndNothingElse) {
    module->ExitCode = QStringLiteral("90817263");
    for (const QString code : {"908172630", "90817263 ", " 90817263", "583716", ""}) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_FALSE(startQuitsTheApplication(code));
        checkIn(idle.code);  // a right code: no pause in between
    }
    const int idroom = console().Sys_idroom->value();
    clearRecords();

    EXPECT_TRUE(startQuitsTheApplication(QStringLiteral("90817263")));
    EXPECT_EQ(console().Sys_idroom->value(), idroom);
    EXPECT_EQ(sent(), QStringList());
    EXPECT_EQ(logEntries(), QStringList());
}

// A tablet bound to its room takes that room's code, its name written in any
// case, and refuses another room's with a message box; nothing of the other
// room is taken and nothing reaches a room player.
TEST_F(CheckInGuardTest, ATabletBoundToItsRoomRefusesAnotherRoomsCode) {
    Tfplayer& c = console();
    for (const QString bound : {"ROOM 31", "room 31"}) {
        SCOPED_TRACE(bound.toStdString());
        module->RoomName = bound;
        c.edtscan->clear();
        c.Sys_idroom->setValue(0);
        c.pnlStanby->show();
        c.AdvPanel1->hide();
        clearRecords();
        platform.messages.clear();
        const QString userBefore = c.lblUserNow->text();

        checkIn(other.code);

        EXPECT_EQ(platform.messages, QStringList{"KODE INI BUKAN UNTUK " + bound});
        EXPECT_EQ(c.Sys_idroom->value(), 0);
        EXPECT_EQ(c.Sys_Room->text(), QString());
        EXPECT_EQ(c.lblUserNow->text(), userBefore);
        EXPECT_TRUE(standbyShown());
        EXPECT_EQ(sent(), QStringList());
        EXPECT_EQ(logEntries(), QStringList());

        checkIn(own.code);

        EXPECT_EQ(platform.messages.size(), 1);
        EXPECT_EQ(c.Sys_idroom->value(), own.id);
        EXPECT_EQ(sent(), (QStringList{"GO#", "26#127.0.0.1"}));
        EXPECT_FALSE(standbyShown());
        c.TmrHandle->stop();
        c.TimerPreparation->stop();
        c.setEnabled(true);
    }

    // Unbound, any room's code checks in.
    module->RoomName.clear();
    c.edtscan->clear();
    c.Sys_idroom->setValue(0);
    c.pnlStanby->show();
    c.AdvPanel1->hide();
    clearRecords();
    checkIn(other.code);
    EXPECT_EQ(c.Sys_idroom->value(), other.id);
    EXPECT_EQ(platform.messages.size(), 1);
}

// Wrong codes in a row pause the check-in: from the third, START is refused
// for a time that doubles with each further wrong code up to ten minutes, and
// the standby screen counts it down. A right code after a pause starts afresh.
TEST_F(CheckInGuardTest, WrongCodesInARowPauseTheCheckInLongerEachTime) {
    Tfplayer& c = console();
    checkIn(QStringLiteral("1"));
    checkIn(QStringLiteral("2"));
    EXPECT_FALSE(noticeShown()) << "a wrong code itself gets no answer";

    // The pause does not hold the window's thread: START returns at once.
    platform.sleeps.clear();
    checkIn(QStringLiteral("3"));
    EXPECT_TRUE(platform.sleeps.isEmpty());
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(notice(), "Kode Salah, Coba Lagi Dalam 30 Detik");
    EXPECT_TRUE(c.TmrCheckInPause->isActive());

    // Meanwhile even the right code is refused, and the notice stays.
    after(10);
    EXPECT_EQ(notice(), "Kode Salah, Coba Lagi Dalam 20 Detik");
    checkIn(own.code);
    EXPECT_EQ(c.Sys_idroom->value(), 0);
    EXPECT_EQ(sent(), QStringList());
    after(19);
    EXPECT_EQ(notice(), "Kode Salah, Coba Lagi Dalam 1 Detik");
    EXPECT_TRUE(noticeShown());
    after(1);
    EXPECT_FALSE(noticeShown());
    EXPECT_FALSE(c.TmrCheckInPause->isActive());

    // Each further wrong code pauses twice as long, up to ten minutes.
    for (const int seconds : {60, 120, 240, 480, 600, 600}) {
        SCOPED_TRACE(seconds);
        checkIn(QStringLiteral("9999"));
        EXPECT_EQ(notice(), QStringLiteral("Kode Salah, Coba Lagi Dalam %1 Detik").arg(seconds));
        after(seconds - 1);
        EXPECT_TRUE(noticeShown());
        after(1);
        EXPECT_FALSE(noticeShown());
    }

    // After the pause the right code checks in, and wrong codes count afresh.
    checkIn(own.code);
    EXPECT_EQ(c.Sys_idroom->value(), own.id);
    EXPECT_EQ(sent(), (QStringList{"GO#", "26#127.0.0.1"}));
    c.Sys_idroom->setValue(0);
    c.pnlStanby->show();
    c.AdvPanel1->hide();
    checkIn(QStringLiteral("1"));
    checkIn(QStringLiteral("2"));
    EXPECT_FALSE(noticeShown());
    EXPECT_EQ(logEntries(), QStringList());
}

// Codes of another room count as wrong on a bound tablet; START on an empty
// field guesses nothing and does not count.
TEST_F(CheckInGuardTest, WhatCountsAsAWrongCode) {
    module->RoomName = own.name;
    for (int i = 0; i < 5; ++i) {
        checkIn(QString());
    }
    EXPECT_FALSE(noticeShown());
    checkIn(other.code);
    checkIn(other.code);
    EXPECT_FALSE(noticeShown());
    checkIn(other.code);
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(platform.messages.size(), 3);
    EXPECT_EQ(console().Sys_idroom->value(), 0);
}

}  // namespace
