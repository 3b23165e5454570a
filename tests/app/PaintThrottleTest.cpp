// The main window's paints after changes: at most one per interval, with
// what the widgets hold at its end.
#include "platform/ui/PaintThrottle.h"
#include "platform/ManualScheduler.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace scada;

namespace {
struct PaintLog : QObject {
    QLabel *label = nullptr;
    QStringList shown; // the label's text at each of its paints
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            shown << label->text();
        return false;
    }
};
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
} // namespace

TEST(PaintThrottle, ChangesWithinAnIntervalArePaintedOnceAtItsEnd)
{
    ManualScheduler timers;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(QStringLiteral("0000"));
    layout->addWidget(label);
    window.resize(200, 80);
    auto *throttle = new PaintThrottle(&window, timers, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    timers.advance(100);
    settle();

    PaintLog log;
    log.label = label;
    label->installEventFilter(&log);
    // what the window is about to show is made ready first (the recorder
    // commits), once per paint that goes through
    QStringList before;
    throttle->beforePaint = [&] { before << label->text(); };
    // the first change after a quiet interval is painted at once
    label->setText(QStringLiteral("0001"));
    settle();
    EXPECT_EQ(log.shown, QStringList{"0001"});
    // the changes that follow within the interval wait for its end
    for (int i = 2; i <= 9; ++i) {
        label->setText(QStringLiteral("000%1").arg(i));
        settle();
        timers.advance(10);
    }
    EXPECT_EQ(log.shown.size(), 1);
    EXPECT_TRUE(throttle->Holding());
    timers.advance(100);
    settle();
    EXPECT_EQ(log.shown, QStringList({"0001", "0009"}));
    EXPECT_EQ(before, log.shown);
    EXPECT_FALSE(throttle->Holding());
    // nothing changed: nothing is painted
    timers.advance(1000);
    settle();
    EXPECT_EQ(log.shown.size(), 2);
}
