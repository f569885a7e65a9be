/*
 * Draws a level as a rounded bar over a faint track and keeps the accessible description in step
 * with it. The level set last is the only state; painting reads it, and SetupTexts turns it into
 * both the spoken value and the bar's width.
 */
#include "ui/home/MicrophoneLevelMeter.h"

#include "ui/common/Style.h"
#include "ui/home/SetupTexts.h"

#include <QPainter>

namespace quillorbit {

MicrophoneLevelMeter::MicrophoneLevelMeter(QWidget* parent) : QWidget(parent) {
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Microphone level"));
    // Set here as well because setLevel(0) on a new meter returns early and would leave the
    // description empty.
    setAccessibleDescription(SetupTexts::meterAccessibleValue(0));
}

void MicrophoneLevelMeter::setLevel(float level) {
    if (level == level_) {
        return;
    }
    level_ = level;
    setAccessibleDescription(SetupTexts::meterAccessibleValue(level));
    update();
}

void MicrophoneLevelMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double h = height();
    QColor track = Style::color(NamedColor::secondary);
    track.setAlphaF(0.18f);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(0, 0, width(), h), h / 2, h / 2);
    painter.setBrush(Style::color(NamedColor::accent));
    // Drawn after the track so that it lies on top; the radius of half the height makes the ends
    // round.
    painter.drawRoundedRect(QRectF(0, 0, SetupTexts::meterFillWidth(level_, width()), h), h / 2,
                            h / 2);
}

}  // namespace quillorbit
