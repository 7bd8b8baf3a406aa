// The standby screen: its artwork, the keypad typing into the check-in field,
// and START, which checks the room in (or closes the console on the exit code).
#include <QCoreApplication>
#include <QPixmap>
#include <algorithm>

#include "app/umodule.h"
#include "console/skinhost.h"
#include "console/uplayer.h"

void Tfplayer::LoadStandbyArtwork() {
    const QString folder = module_.PullPath + QStringLiteral("tools/gambar/");
    const QPixmap artwork(folder + QStringLiteral("standby.png"));
    if (artwork.isNull()) {
        // The check-in still works on the plain panel.
        qWarning("standby screen: cannot read %s", qPrintable(folder + "standby.png"));
        return;
    }
    hotstart->setPicture(artwork);
    for (const QString& spot : hotstart->hotSpotNames()) {
        const QString stem = folder + QStringLiteral("standby_") + spot;
        hotstart->addHotSpot(spot, hotstart->hotSpotRect(spot),
                             QPixmap(stem + QStringLiteral("_hover.png")),
                             QPixmap(stem + QStringLiteral("_pressed.png")));
    }
}

void Tfplayer::AdvSmoothTouchKeyBoard1BeforeKeyClick() {
    edtscan->setFocus();
}

// An unknown code gets no answer: the standby screen stays as it is, but
// wrong codes in a row pause the check-in. A check-in that failed (the
// database out of reach, say) says so in a notice, or the guest would take a
// good code for a wrong one.
void Tfplayer::AdvSmoothButton5Click() {
    if (CheckInPaused()) {
        ShowCheckInPause();
        return;
    }
    const QString code = edtscan->text();
    const bool done = Silent([this, &code] {
        if (!module_.ExitCode.isEmpty() && code == module_.ExitCode) {
            // Closing the application closes this window, which says goodbye
            // to the room player.
            QCoreApplication::quit();
            return;
        }
        RoomLookup room;
        if (!LookUpRoom(code, room)) {
            CountWrongCode(code);
            return;
        }
        if (!RoomServedHere(room)) {
            CountWrongCode(code);
            return;
        }
        wrongCodes_ = 0;
        // Another room runs the refresh here, and the booking may start inside it.
        TakeRoom(room);
        const BookingRecord record = ReadBookingRecord();
        sjam = record.jam;
        suser = record.user;
        lblUserNow->setText(record.user);
        MainSkinNew->SetVariable(QStringLiteral("_root.isitextdurasi.text"), ClockText(0));
        // When the booking already started above, the status rule sends nothing more.
        Sys_StatusChange();
        Sys_PlayersChange();
    });
    if (!done) {
        LblStandbyNotice->showNotice(CheckInFailedNotice());
    }
}

bool Tfplayer::RoomServedHere(const RoomLookup& room) {
    if (module_.RoomName.isEmpty()) {
        return true;
    }
    // Read before the room is taken: taking it may start its booking.
    const QString name = BookingRecordOf(room.idroom).namaroom.trimmed();
    if (name.compare(module_.RoomName, Qt::CaseInsensitive) == 0) {
        return true;
    }
    qWarning("lyrabox: a check-in code of room %d (\"%s\") refused: this tablet serves \"%s\"",
             room.idroom, qPrintable(name), qPrintable(module_.RoomName));
    platform_.ShowMessage(OtherRoomMessage(module_.RoomName));
    return false;
}

bool Tfplayer::CheckInPaused() {
    if (!checkInPausedUntil_.isValid()) {
        return false;
    }
    const QDateTime now = Now();
    // A clock set back while paused must not lengthen the pause.
    const QDateTime latest = now.addSecs(kLongestPauseSeconds);
    if (checkInPausedUntil_ > latest) {
        checkInPausedUntil_ = latest;
    }
    return now < checkInPausedUntil_;
}

void Tfplayer::CountWrongCode(const QString& code) {
    // START on an empty field guesses nothing.
    if (code.isEmpty()) {
        return;
    }
    ++wrongCodes_;
    if (wrongCodes_ < kWrongCodesBeforePause) {
        return;
    }
    // 30, 60, 120, ... seconds; the shift stops long before it could overflow.
    const int doublings = std::min(wrongCodes_ - kWrongCodesBeforePause, 8);
    const int seconds = std::min(kFirstPauseSeconds << doublings, kLongestPauseSeconds);
    checkInPausedUntil_ = Now().addSecs(seconds);
    qWarning("lyrabox: %d wrong check-in codes in a row; the check-in waits %d s", wrongCodes_,
             seconds);
    ShowCheckInPause();
    TmrCheckInPause->start();
}

void Tfplayer::ShowCheckInPause() {
    const qint64 left = (Now().msecsTo(checkInPausedUntil_) + 999) / 1000;
    LblStandbyNotice->showNotice(CheckInPausedNotice(std::max<qint64>(left, 1)));
}

void Tfplayer::TmrCheckInPauseTimer() {
    if (CheckInPaused()) {
        ShowCheckInPause();
        return;
    }
    TmrCheckInPause->stop();
    LblStandbyNotice->hide();
}
