/*
 * Tests the message box and the yes/cancel question of LinuxPlatform, shown over a console window
 * as large as the screen. They check that each keeps its text and buttons, returns the answer of
 * the button pressed, and is sized for touch. ShowMessage and ConfirmYesCancel block until the box
 * closes, so each test arms a single-shot timer before the call. The timer fires inside the box's
 * own event loop, writes what the box shows into a struct captured by reference, and clicks a
 * button so that the call returns. The fixture shows the console and makes it the platform's
 * dialog owner before any box appears, because the centring is measured against that window.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <functional>

#include "app/linuxplatform.h"

namespace {

// Filled in by the timer in InspectAndPress, so it is only meaningful once the blocking platform
// call has returned.
struct Seen {
    QString text;
    QStringList buttons;
    QList<QSize> buttonSizes;
    int textPixels = 0;
    QPoint centre;
};

// Once the platform's box is up: looks at it, then presses `press` on it.
void InspectAndPress(Seen& seen, const QString& press) {
    // The timer is armed before the blocking call, and 100 ms later the modal box is up, so
    // activeModalWidget returns it; `seen` outlives the callback because the caller is still
    // blocked in the platform call.
    QTimer::singleShot(100, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "no message box is up";
        seen.text = box->text();
        seen.textPixels =
            QFontInfo(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->font())
                .pixelSize();
        seen.centre = box->frameGeometry().center();
        QAbstractButton* pressed = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            // Mnemonic ampersands are removed so that a caption such as "&Yes" compares equal to
            // "Yes".
            seen.buttons << button->text().remove('&');
            seen.buttonSizes << button->size();
            if (button->text().remove('&') == press) {
                pressed = button;
            }
        }
        // If no caption matched, `pressed` is still null and the failure names the caption that
        // was looked for.
        ASSERT_NE(pressed, nullptr) << press.toStdString();
        pressed->click();
    });
}

class TouchMessageBoxTest : public ::testing::Test {
protected:
    TouchMessageBoxTest() {
        // The console window as large as the screen, as on the tablet.
        console.setGeometry(console.screen()->availableGeometry());
        console.show();
        // ExpectTouchSized measures the box's centre against this window, so it must be the owner
        // before any box is shown.
        platform.SetDialogOwner(&console);
    }

    void ExpectTouchSized(const Seen& seen) {
        EXPECT_GE(seen.textPixels, 24) << "read at arm's length";
        for (const QSize& size : seen.buttonSizes) {
            EXPECT_GE(size.height(), 60) << "a fingertip's height";
            EXPECT_GE(size.width(), 120) << "a thumb's width";
        }
        // The Manhattan distance allows a total offset of 4 px, so an offset of (3,1) passes and
        // (3,2) fails.
        EXPECT_LE((seen.centre - console.frameGeometry().center()).manhattanLength(), 4)
            << "centred over the console window: " << seen.centre.x() << "," << seen.centre.y();
    }

    QWidget console;
    LinuxPlatform platform;
};

TEST_F(TouchMessageBoxTest, TheQuestionKeepsItsTextButtonsAndAnswers) {
    // Each pair holds the caption to press and the value ConfirmYesCancel must return for it.
    for (const auto& [press, answer] : {std::pair{"Yes", true}, std::pair{"Cancel", false}}) {
        Seen seen;
        InspectAndPress(seen, press);
        EXPECT_EQ(platform.ConfirmYesCancel(QStringLiteral("Anda Ingin LogOut ?")), answer)
            << press;
        EXPECT_EQ(seen.text, "Anda Ingin LogOut ?");
        EXPECT_EQ(seen.buttons.size(), 2);
        EXPECT_TRUE(seen.buttons.contains("Yes") && seen.buttons.contains("Cancel"));
        ExpectTouchSized(seen);
    }
}

TEST_F(TouchMessageBoxTest, TheMessageKeepsItsTextAndOneOkButton) {
    Seen seen;
    InspectAndPress(seen, "OK");
    platform.ShowMessage(QStringLiteral("ROOM ANDA TIDAK CHECKIN"));
    EXPECT_EQ(seen.text, "ROOM ANDA TIDAK CHECKIN");
    EXPECT_EQ(seen.buttons, QStringList{"OK"});
    ExpectTouchSized(seen);
}

// What the box shows of a text, and where, while it is up.
struct Fit {
    QString text;
    QRect screen;
    QRect box;
    QList<QRect> buttons;
    bool buttonIcons = false;
    int textPixels = 0;
    // The label's height, and the height its text needs at its width.
    int labelHeight = 0;
    int neededHeight = 0;
    int labelRight = 0;
};

// The longest texts the console shows in its message box: the songs
// database's failure as the server words it, the version, the request form's
// thanks, and a text longer than any of them, without a space to break at.
TEST_F(TouchMessageBoxTest, ALongTextIsWrappedWholeWithinTheScreenAndItsButtonsReachable) {
    const QString serverFailure = QStringLiteral(
        "Can't connect to server on '127.0.0.1' (111 \"Connection refused\") QMYSQL: Unable "
        "to connect [MySQL][ODBC 5.1 Driver]Lost connection to server at 'handshake: reading "
        "initial communication packet', system error: 104");
    const QString endless = QString(600, QLatin1Char('W'));
    const QString manyLines =
        QStringList(40, QStringLiteral("Baris pesan yang panjang")).join('\n');
    // The server failure and the thanks are under 300 characters; the 600 W's and the 40 lines of
    // 24 characters (999 with the line breaks) are not, and the checks at the end relax for those.
    for (const QString& text : {serverFailure, endless, manyLines,
                                QStringLiteral("Thank you! Your song request has been sent.")}) {
        SCOPED_TRACE(text.left(40).toStdString());
        Fit fit;
        QTimer::singleShot(100, [&fit] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << "no message box is up";
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            fit.text = label->text();
            fit.screen = box->screen()->availableGeometry();
            fit.box = box->frameGeometry();
            fit.textPixels = QFontInfo(label->font()).pixelSize();
            fit.labelHeight = label->height();
            // A label that does not wrap returns a negative height-for-width, so its size hint
            // gives the height it needs instead.
            fit.neededHeight = label->heightForWidth(label->width());
            if (fit.neededHeight < 0) {
                fit.neededHeight = label->sizeHint().height();
            }
            // The label's right edge in box coordinates, compared below with the box's width.
            fit.labelRight = label->mapTo(box, QPoint(label->width(), 0)).x();
            for (QAbstractButton* button : box->buttons()) {
                // Button rectangles are taken in global coordinates so that they compare with the
                // box's frame geometry.
                fit.buttons << QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
                fit.buttonIcons = fit.buttonIcons || !button->icon().isNull();
            }
            // Only one OK button is expected, so the first button closes the box.
            box->buttons().first()->click();
        });
        platform.ShowMessage(text);
        EXPECT_TRUE(fit.screen.contains(fit.box)) << fit.box.x() << "," << fit.box.y() << " "
                                                  << fit.box.width() << "x" << fit.box.height();
        ASSERT_EQ(fit.buttons.size(), 1);
        EXPECT_TRUE(fit.box.contains(fit.buttons[0])) << "the OK button is within the box";
        EXPECT_FALSE(fit.buttonIcons) << "the caption only";
        EXPECT_GE(fit.labelHeight, fit.neededHeight) << "the whole text shows";
        EXPECT_LE(fit.labelRight, fit.box.width()) << "no line runs out of the box";
        // Long texts may be set in a smaller font, but never below 16 px; texts under 300
        // characters must keep 24 px and be shown unchanged.
        EXPECT_GE(fit.textPixels, text.size() < 300 ? 24 : 16);
        if (text.size() < 300) {
            EXPECT_EQ(fit.text, text);
        }
    }
}

}  // namespace
