// The application's wheel guard over plain controls: in a scroll area a drop-down, a number
// field or a slider passes the wheel to the area unless it has the focus; a scroll bar and a
// control outside any scroll area keep the wheel.
#include "ui/common/WheelFocusGuard.h"

#include "UiTestSupport.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace quillorbit;

namespace {

void wheelDown(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

}  // namespace

TEST(WheelFocusGuardTest, ControlsInAScrollAreaTakeTheWheelOnlyWithTheFocus) {
    WheelFocusGuard::install();
    WheelFocusGuard::install();  // once is enough; a second call adds nothing
    ASSERT_TRUE(WheelFocusGuard::isInstalled());

    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* area = new QScrollArea(&window);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* combo = new QComboBox(page);
    combo->addItems({"Solid", "Gradient", "Image"});
    auto* spin = new QSpinBox(page);
    auto* slider = new QSlider(Qt::Horizontal, page);
    spin->setValue(50);
    slider->setValue(50);
    column->addWidget(combo);
    column->addWidget(spin);
    column->addWidget(slider);
    column->addSpacing(2000);
    area->setWidget(page);
    area->setWidgetResizable(true);
    outer->addWidget(area);
    auto* outside = new QSpinBox(&window);
    outer->addWidget(outside);
    window.resize(300, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QScrollBar* bar = area->verticalScrollBar();
    const struct {
        const char* name;
        QWidget* control;
        std::function<int()> value;
    } cases[] = {
        {"drop-down", combo, [&] { return combo->currentIndex(); }},
        {"number field", spin, [&] { return spin->value(); }},
        {"slider", slider, [&] { return slider->value(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->focusPolicy(), Qt::StrongFocus);  // the wheel gives no focus
        bar->setValue(0);
        const int value = c.value();
        wheelDown(c.control);
        EXPECT_EQ(c.value(), value);
        EXPECT_GT(bar->value(), 0);

        c.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.control->hasFocus());
        bar->setValue(0);
        wheelDown(c.control);
        EXPECT_NE(c.value(), value);
        EXPECT_EQ(bar->value(), 0);
    }

    // Outside a scroll area a control keeps the wheel; a scroll bar always does.
    combo->setFocus();
    outside->setValue(5);
    wheelDown(outside);
    EXPECT_EQ(outside->value(), 4);
    bar->setValue(0);
    wheelDown(bar);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(WheelFocusGuard::wheelPage(outside), nullptr);
    EXPECT_EQ(WheelFocusGuard::wheelPage(bar), nullptr);
    EXPECT_EQ(WheelFocusGuard::wheelPage(spin), area->viewport());
}
