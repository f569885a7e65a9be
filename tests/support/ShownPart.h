#pragma once

// What of a window's controls the user can see: each control's rectangle clipped by every
// widget it lies in (a scroll area's view among them) and less every widget stacked above it.
// For tests that check that no button, field or text of a window is cut off or covered, as it
// is or once the part of the window that scrolls is scrolled to it.

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace quillorbit::testing {

// The part of `widget` that shows, in `window`'s coordinates. A widget stacked above it that
// the pointer passes through (a paint overlay that marks a playhead or a selection over rows)
// hides nothing: what is under it shows through it and takes the clicks.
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
                       !sibling->isWindow() &&
                       !sibling->testAttribute(Qt::WA_TransparentForMouseEvents)) {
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
// not their inner parts), in creation order.
inline QList<QWidget*> shownControls(const QWidget& window) {
    QList<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow() || !isControl(*widget)) {
            continue;
        }
        bool inner = false;
        for (const QWidget* up = widget->parentWidget(); up != &window && up != nullptr;
             up = up->parentWidget()) {
            inner = inner || isControl(*up);
        }
        if (!inner) {
            controls.append(widget);
        }
    }
    return controls;
}

// `widget` as its class and text with the part of it that shows, for a failure message.
inline QString describeShown(const QWidget& widget, const QRect& whole, const QRegion& part) {
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        text = button->text();
    } else if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        text = label->text();
    } else if (const auto* box = qobject_cast<const QComboBox*>(&widget)) {
        text = box->currentText();
    }
    const auto rectText = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    return QStringLiteral("%1 \"%2\" at %3 shows %4")
        .arg(QString::fromLatin1(widget.metaObject()->className()), text, rectText(whole),
             part.isEmpty() ? QStringLiteral("nothing") : rectText(part.boundingRect()));
}

// The shown controls of `window` that are not shown whole, each as its class and text with the
// part that shows; empty when every control shows whole.
inline QStringList partlyHiddenControls(const QWidget& window) {
    QStringList hidden;
    for (const QWidget* widget : shownControls(window)) {
        const QRect whole(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        const QRegion part = shownPart(*widget, window);
        if (part != QRegion(whole)) {
            hidden << describeShown(*widget, whole, part);
        }
    }
    return hidden;
}

// As partlyHiddenControls, for a window with parts that scroll: a control in a scroll area is
// whole when the area, scrolled to it, shows all of it (all of its width and as much of its
// height as the area's view holds, when it is higher), and the view itself shows whole in the
// window; any other control must show whole as it is. The scroll areas are put back where they
// were.
inline QStringList controlsCutEvenWhenScrolledTo(QWidget& window) {
    QStringList cut;
    for (QWidget* widget : shownControls(window)) {
        QScrollArea* area = nullptr;
        for (QWidget* up = widget->parentWidget(); up != &window && up != nullptr && !area;
             up = up->parentWidget()) {
            area = qobject_cast<QScrollArea*>(up);
            if (area && (!area->widget() || !area->widget()->isAncestorOf(widget))) {
                area = nullptr;
            }
        }
        QRect room = window.rect();
        int wasX = 0;
        int wasY = 0;
        if (area) {
            wasX = area->horizontalScrollBar()->value();
            wasY = area->verticalScrollBar()->value();
            area->ensureWidgetVisible(widget, 0, 0);
            QWidget* view = area->viewport();
            room = QRect(view->mapTo(&window, QPoint(0, 0)), view->size());
            if (shownPart(*view, window) != QRegion(room)) {
                room = QRect();  // the view itself is cut: nothing in it counts as shown whole
            }
        }
        const QRect whole(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        const QRegion part = shownPart(*widget, window);
        const bool fits = whole.left() >= room.left() && whole.right() <= room.right() &&
                          (whole.height() > room.height() ||
                           (whole.top() >= room.top() && whole.bottom() <= room.bottom()));
        if (!fits || part != QRegion(whole & room)) {
            cut << describeShown(*widget, whole, part);
        }
        if (area) {
            area->horizontalScrollBar()->setValue(wasX);
            area->verticalScrollBar()->setValue(wasY);
        }
    }
    return cut;
}

}  // namespace quillorbit::testing
