/*
 * Checks MarqueeBar only through grabbed frames of a 400x20 bar, sampling pixel row 10. While
 * running, a red block must appear and move over a white track. After stop, the frame must stay
 * unchanged, and after start it must change again.
 */
#include "widgets/marqueebar.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

QImage frame(MarqueeBar& bar) {
    return bar.grab().toImage();
}

TEST(MarqueeBar, SweepsARedBlockOverAWhiteTrackWhileRunning) {
    MarqueeBar bar;
    bar.resize(400, 20);
    bar.show();
    EXPECT_TRUE(bar.isRunning());
    // The block enters from the side: it moves, and soon shows whole.
    const QImage before = frame(bar);
    int white = 0;
    int red = 0;
    // Overwrites white and red on each call, so after the wait they hold the counts of the last
    // frame checked; reddish means red above 180 with green and blue below 90.
    const auto count = [&](const QImage& image) {
        white = 0;
        red = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel(image.pixel(x, 10));
            white += pixel == QColor(Qt::white);
            red += pixel.red() > 180 && pixel.green() < 90 && pixel.blue() < 90;
        }
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage now = frame(bar);
            count(now);
            return now != before && red > 20;
        },
        5000))
        << "the block did not move across: " << red << " red pixels";
    // Taken from the final frame of the wait, where the block covers only part of the row.
    EXPECT_GT(white, 100);
}

TEST(MarqueeBar, StandsStillWhenStoppedAndMovesAgainWhenStarted) {
    MarqueeBar bar;
    bar.resize(400, 20);
    bar.show();
    // Moving first: the wait below then spans frames it would have drawn.
    const QImage first = frame(bar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame(bar) != first; }, 5000));
    bar.stop();
    EXPECT_FALSE(bar.isRunning());
    const QImage stopped = frame(bar);
    // Long enough for a still-running bar to have drawn a different frame.
    QTest::qWait(200);
    EXPECT_EQ(frame(bar), stopped);
    bar.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame(bar) != stopped; }, 5000));
}

}  // namespace
