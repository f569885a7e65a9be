/*
 * Paints the ruler's ticks and playhead and feeds pointer drags to the range selection. A project
 * change repaints the whole ruler, while a playhead change only goes to playhead_ with the new x.
 * Ticks, labels and playhead share one scale, the editor's duration over the widget's width, so
 * they line up. The editor is held through a QPointer and tested before use, since it may be gone
 * before the widget.
 */
#include "ui/timeline/TimelineRuler.h"

#include "editor/EditorVM.h"
#include "ui/common/BandedPaint.h"
#include "ui/common/Style.h"
#include "ui/timeline/TimelineColors.h"
#include "ui/timeline/TimelineTickPlanner.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillorbit {

TimelineRuler::TimelineRuler(EditorVM& editor, QWidget* parent)
    : QWidget(parent), editor_(&editor), selection_(editor) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&editor, &EditorVM::projectChanged, this, qOverload<>(&QWidget::update));
    connect(&editor, &EditorVM::playheadTimeChanged, this, [this] {
        if (editor_) {
            playhead_.moveTo(playheadX());
        }
    });
}

QFont TimelineRuler::labelFont() {
    QFont font = Style::font(TextStyle::caption);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return font;
}

// At 5 s of 20 s on a ruler 800 wide this is 200. The floor of 0.001 keeps an empty recording from
// dividing by zero.
double TimelineRuler::playheadX() const {
    return editor_ ? editor_->playheadTime() / std::max(editor_->duration(), 0.001) * width() : 0;
}

void TimelineRuler::paintEvent(QPaintEvent*) {
    if (!editor_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double duration = editor_->duration();
    const double scale = std::max(duration, 0.001);
    const double w = width();
    const double h = height();
    const QFont font = labelFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // The mark's 6, a gap of 4 and the label, centred as one block; the label therefore starts at
    // top + 10.
    const double stackHeight = 6 + 4 + metrics.height();
    const double top = (h - stackHeight) / 2;
    const QColor secondary = Style::color(NamedColor::secondary);
    QColor mark = secondary;
    mark.setAlphaF(0.28F);
    for (qint64 tick : TimelineTickPlanner::ticks(duration, w, kMinimumLabelSpacing)) {
        const double x = static_cast<double>(tick) / scale * w;
        const QString label = TimelineTickPlanner::label(tick);
        const std::optional<double> centre =
            TimelineTickPlanner::labelCentre(x, metrics.horizontalAdvance(label), w);
        // The last tick is the length rounded up and can lie outside: for 10.4 s on 520 points,
        // tick 11 falls at 550 and is left out, mark and all.
        if (!centre) {
            continue;
        }
        painter.fillRect(QRectF(x - 0.5, top, 1, 6), mark);
        painter.setPen(secondary);
        painter.drawText(QRectF(*centre - 27, top + 10, 54, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, label);
    }
    const double x = playheadX();
    // Reported before the finite test, so playhead_ hears of each paint, even one that draws no
    // line.
    playhead_.paintedAt(x);
    if (std::isfinite(x)) {
        const QColor red = TimelineColors::color(TimelineColor::red);
        BandedPaint::fillRect(painter, QRectF(x - 1, 0, 2, h), red);
        painter.setPen(Qt::NoPen);
        painter.setBrush(red);
        painter.drawEllipse(QPointF(x, h / 2), 6, 6);
    }
}

void TimelineRuler::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Ignored events go on to the parent widget, so other buttons still work there.
        event->ignore();
        return;
    }
    pressed_ = true;
    selection_.change(event->position().x(), width());
}

void TimelineRuler::mouseMoveEvent(QMouseEvent* event) {
    // Set by a left press only, so moves without one leave the selection alone.
    if (pressed_) {
        selection_.change(event->position().x(), width());
    }
}

void TimelineRuler::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button in mid-drag does not end the selection.
    if (event->button() != Qt::LeftButton || !pressed_) {
        return;
    }
    pressed_ = false;
    selection_.end();
}

}  // namespace quillorbit
