#include "ui/common/BusyBar.h"

#include "UiTestSupport.h"

#include <QEvent>
#include <QImage>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// The segment glides and the bar repaints itself while its window is on screen; hidden with
// its window, it costs nothing.
TEST(BusyBar, GlidesWhileShownAndStopsWithItsWindow) {
    QWidget window;
    window.resize(200, 40);
    auto* bar = new BusyBar(&window);
    bar->setGeometry(10, 10, 120, 8);
    EXPECT_FALSE(bar->isAnimating());
    window.show();
    ASSERT_TRUE(bar->isAnimating());
    PaintCounter counter;
    bar->installEventFilter(&counter);
    const QImage before = bar->grab().toImage();
    const double from = bar->position();
    testing::spinFor(300);
    EXPECT_GE(counter.paints, 4);
    EXPECT_GT(std::abs(bar->position() - from), 0.01);
    EXPECT_NE(bar->grab().toImage(), before);
    EXPECT_GE(bar->position(), 0.0);
    EXPECT_LE(bar->position(), 1.0);

    window.hide();
    EXPECT_FALSE(bar->isAnimating());
    counter.paints = 0;
    testing::spinFor(150);
    EXPECT_EQ(counter.paints, 0);
}

}  // namespace
}  // namespace quillorbit
