#pragma once

// What of a window's controls the user can see: each control's rectangle clipped by every
// widget it lies in (a scroll area's view among them) and less every widget stacked above it.
// For tests that check that no button, field or text of a window is cut off or covered.

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QRegion>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace quillorbit::testing {

// The part of `widget` that shows, in `window`'s coordinates.
inline QRegion shownPart(const QWidget& widget, const QWidget& window) {
    QRegion part(QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size()));
    for (const QWidget* level = &widget; level != &window && level->parentWidget() != nullptr;
         level = level->parentWidget()) {
        const QWidget* parent = level->parentWidget();
        part &= QRect(parent->mapTo(&window, QPoint(0, 0)), parent->size());
        bool above = false;
        for (const QObject* child : parent->children()) {
            const auto* sibling = qobject_cast<const QWidget*>(child);
            if (sibling == level) {
                above = true;
            } else if (above && sibling != nullptr && sibling->isVisible() &&
                       !sibling->isWindow()) {
                part -= QRect(sibling->mapTo(&window, QPoint(0, 0)), sibling->size());
            }
        }
    }
    return part;
}

inline bool isControl(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return !label->text().isEmpty();
    }
    return qobject_cast<const QAbstractButton*>(&widget) ||
           qobject_cast<const QComboBox*>(&widget) ||
           qobject_cast<const QAbstractSpinBox*>(&widget) ||
           qobject_cast<const QProgressBar*>(&widget) ||
           (qobject_cast<const QAbstractSlider*>(&widget) &&
            !qobject_cast<const QScrollBar*>(&widget));
}

// The shown controls of `window` (buttons, pickers, fields, sliders, progress bars and texts,
// not their inner parts) that are not shown whole, each as its class and text with the part
// that shows; empty when every control shows whole.
inline QStringList partlyHiddenControls(const QWidget& window) {
    QStringList hidden;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow() || !isControl(*widget)) {
            continue;
        }
        bool inner = false;
        for (const QWidget* up = widget->parentWidget(); up != &window && up != nullptr;
             up = up->parentWidget()) {
            inner = inner || isControl(*up);
        }
        const QRect whole(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        const QRegion part = shownPart(*widget, window);
        if (inner || part == QRegion(whole)) {
            continue;
        }
        QString text;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            text = label->text();
        } else if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
            text = box->currentText();
        }
        const auto rectText = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height());
        };
        hidden << QStringLiteral("%1 \"%2\" at %3 shows %4")
                      .arg(QString::fromLatin1(widget->metaObject()->className()), text,
                           rectText(whole),
                           part.isEmpty() ? QStringLiteral("nothing")
                                          : rectText(part.boundingRect()));
    }
    return hidden;
}

}  // namespace quillorbit::testing
