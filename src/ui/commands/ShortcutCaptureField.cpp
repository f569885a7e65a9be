/*
 * Draws the prompt pill and turns key presses into calls of its two callbacks. Showing the field
 * queues a focus request, and once focused it handles presses in `event`, ahead of the usual
 * widget handling. The field keeps no state of its own and does not close itself; whoever set the
 * callbacks decides when recording ends.
 */
#include "ui/commands/ShortcutCaptureField.h"

#include "ui/common/Style.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace quillorbit {

ShortcutCaptureField::ShortcutCaptureField(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(132, 32);
}

bool ShortcutCaptureField::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // every press comes here as a key press, none as a shortcut
        return true;
    }
    // Presses are taken here because QWidget::event would use Tab and Backtab to move the focus.
    if (event->type() != QEvent::KeyPress) {
        return QWidget::event(event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    key->accept();
    if (key->key() == Qt::Key_Escape) {
        if (onCancel) {
            onCancel();
        }
        return true;
    }
    // A press that yields no shortcut is still consumed, and the field goes on waiting.
    if (const auto shortcut = KeyboardShortcut::from(*key); shortcut && onCapture) {
        onCapture(*shortcut);
    }
    return true;
}

void ShortcutCaptureField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor accent = Style::color(NamedColor::accent);
    QColor fill = accent;
    fill.setAlphaF(0.14f);
    QColor stroke = accent;
    stroke.setAlphaF(0.55f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.fillPath(path, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(path);
    QFont font = Style::font(TextStyle::caption);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(accent);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Press keys"));
}

void ShortcutCaptureField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus is requested from the event loop, after showing has finished; the field may have been
    // hidden again by then.
    QTimer::singleShot(0, this, [self = QPointer<ShortcutCaptureField>(this)] {
        if (self && self->isVisible()) {
            self->setFocus(Qt::OtherFocusReason);
        }
    });
}

}  // namespace quillorbit
