#include "app/touchmessagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QTimer>

namespace touchmessagebox {

namespace {

// The box keeps this far from the screen's edges.
constexpr int kScreenMargin = 16;
// A text too long for the screen at kTextPixelSize steps down to this size
// before it is cut.
constexpr int kSmallestTextPixelSize = 16;
constexpr int kTextPixelStep = 2;

QRect ScreenArea(const QWidget& box, const QWidget* over) {
    const QScreen* screen = over != nullptr ? over->screen() : box.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// Where the box goes: centred over the console window, else over the screen,
// and never beyond the screen's edges.
QPoint CentredTopLeft(const QWidget& box, const QWidget* over) {
    const QRect screen = ScreenArea(box, over);
    QRect area = screen;
    if (over != nullptr && over->isVisible()) {
        area = over->frameGeometry();
    }
    QPoint topLeft = area.center() - QPoint(box.width() / 2, box.height() / 2);
    if (!screen.isEmpty()) {
        topLeft.setX(qBound(screen.left(), topLeft.x(),
                            qMax(screen.left(), screen.right() + 1 - box.width())));
        topLeft.setY(qBound(screen.top(), topLeft.y(),
                            qMax(screen.top(), screen.bottom() + 1 - box.height())));
    }
    return topLeft;
}

QLabel* TextLabel(QMessageBox& box) {
    return box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
}

// The box's size with its text at pixels and at most textWidth wide.
QSize SizeWithText(QMessageBox& box, QLabel& label, int pixels, int textWidth) {
    label.setStyleSheet(QStringLiteral("QLabel { font-size: %1px; }").arg(pixels));
    label.ensurePolished();
    const QFontMetrics metrics(label.font());
    int widest = 0;
    for (const QString& line : label.text().split(QLatin1Char('\n'))) {
        widest = qMax(widest, metrics.horizontalAdvance(line));
    }
    // A little over the widest line: the label's own margins and rounding.
    label.setFixedWidth(
        qBound(2 * kMinimumButtonWidth, widest + 2 * metrics.averageCharWidth(), textWidth));
    box.layout()->invalidate();
    box.layout()->activate();
    const int width = box.layout()->totalMinimumSize().width();
    const int height = box.layout()->hasHeightForWidth() ? box.layout()->totalHeightForWidth(width)
                                                         : box.layout()->totalSizeHint().height();
    return {width, qMax(height, box.layout()->totalMinimumSize().height())};
}

// Wraps the text to the box and makes the box as large as the text needs,
// within the screen: a text too long for it is shown smaller, and at the
// smallest size cut with an ellipsis (the whole of it is in the log). The
// buttons stay inside the box, where a finger reaches them.
void FitText(QMessageBox& box, const QWidget* over) {
    QLabel* label = TextLabel(box);
    const QRect screen = ScreenArea(box, over).adjusted(kScreenMargin, kScreenMargin,
                                                        -kScreenMargin, -kScreenMargin);
    if (label == nullptr || box.layout() == nullptr || screen.isEmpty()) {
        return;
    }
    label->setWordWrap(true);
    // What the box takes around the label: margins, spacing, the icon column.
    label->setFixedWidth(2 * kMinimumButtonWidth);
    box.layout()->invalidate();
    box.layout()->activate();
    const int chrome = qMax(0, box.layout()->totalMinimumSize().width() - label->width());
    const int textWidth = qMax(2 * kMinimumButtonWidth, screen.width() - chrome);
    const QString whole = box.text();
    label->setText(whole);
    QSize size;
    for (int pixels = kTextPixelSize; pixels >= kSmallestTextPixelSize; pixels -= kTextPixelStep) {
        size = SizeWithText(box, *label, pixels, textWidth);
        if (size.height() <= screen.height()) {
            break;
        }
    }
    // Still too tall at the smallest size: cut, keeping as much as fits.
    for (qsizetype keep = whole.size(); size.height() > screen.height() && keep > 1;) {
        keep = keep * 9 / 10;
        label->setText(whole.left(keep) + QChar(0x2026));
        size = SizeWithText(box, *label, kSmallestTextPixelSize, textWidth);
    }
    box.setFixedSize(size.boundedTo(screen.size()));
}

// QMessageBox sizes itself again on some events after it is shown (by its own
// limits, with the label's wrapping its own): each time, the fitted size and
// wrapping are put back at once, until the box closes.
class KeepFitted final : public QObject {
public:
    KeepFitted(QMessageBox& box, const QWidget* over) : QObject(&box), box_(box), over_(over) {
        box.installEventFilter(this);
    }

    void Refit() {
        FitText(box_, over_);
        fitted_ = box_.size();
        if (const QLabel* label = TextLabel(box_)) {
            labelWidth_ = label->width();
        }
        box_.move(CentredTopLeft(box_, over_));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &box_ && event->type() == QEvent::Resize && fitted_.isValid() &&
            box_.size() != fitted_ && !restoring_) {
            restoring_ = true;
            if (QLabel* label = TextLabel(box_)) {
                label->setWordWrap(true);
                label->setFixedWidth(labelWidth_);
            }
            box_.setFixedSize(fitted_);
            box_.move(CentredTopLeft(box_, over_));
            restoring_ = false;
        }
        return false;
    }

private:
    QMessageBox& box_;
    const QWidget* over_;
    QSize fitted_;
    int labelWidth_ = 0;
    bool restoring_ = false;
};

}  // namespace

void Prepare(QMessageBox& box, QWidget* over) {
    // A window of its own, on top of the console: the kiosk's X server has no
    // window manager to stack or place it, so the box does both itself.
    box.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    box.setWindowModality(Qt::ApplicationModal);
    // Painted by the box itself: a frameless dialog without a window manager
    // shows whatever it paints and nothing else.
    box.setAttribute(Qt::WA_StyledBackground);
    box.setStyleSheet(
        QStringLiteral("QMessageBox { background: #1e1e28; border: 2px solid #d01010; }"
                       "QLabel { color: white; font-size: %1px; }"
                       "QPushButton { color: white; background: #3a3a48; font-size: %1px;"
                       " border: 2px solid #8a8a9a; border-radius: 8px;"
                       " min-height: %2px; min-width: %3px; padding: 0 16px; }"
                       "QPushButton:pressed { background: #d01010; }")
            .arg(kTextPixelSize)
            .arg(kMinimumButtonHeight)
            .arg(kMinimumButtonWidth));
    for (QAbstractButton* button : box.buttons()) {
        button->setMinimumSize(kMinimumButtonWidth, kMinimumButtonHeight);
        // The caption only: a style may give standard buttons the icons of a
        // desktop theme that the kiosk does not have.
        button->setIcon(QIcon());
    }
    box.ensurePolished();
    box.adjustSize();
    FitText(box, over);
    box.move(CentredTopLeft(box, over));
}

int Exec(QMessageBox& box, QWidget* over) {
    Prepare(box, over);
    // Once mapped, on top of everything, and placed again: QMessageBox sizes
    // and centres itself when shown, after ours.
    auto* keepFitted = new KeepFitted(box, over);
    QTimer::singleShot(0, &box, [&box, keepFitted] {
        keepFitted->Refit();
        box.raise();
        box.activateWindow();
    });
    return box.exec();
}

}  // namespace touchmessagebox
