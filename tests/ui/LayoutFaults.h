/*
 * Walks the widgets below a window and returns a line of text for each drawing fault. Labels and
 * buttons go to a check of their own, and a widget with a layout, the window included, has its
 * laid-out widgets compared pair by pair. There is no state: the checks append to one list passed
 * along by reference. They measure current geometry, so the window must be shown and laid out
 * first; a hidden window yields an empty list.
 */
#pragma once

// What a window draws badly, found from its widgets: a visible label or button whose text does
// not fit its rectangle, and two visible widgets of one layout that overlap. Labels that elide
// by design (ElidedLabel) and buttons that show only their icon are not texts that must fit.

#include "ui/common/ElidedLabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QStringList>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quillorbit::testing {

class LayoutFaults {
  public:
    // Two widgets, by object name, that a window's smallest size lets share one column or one
    // row of pixels (however long): that much overlap of the two is not a fault, any more is.
    struct SharedEdge {
        // The two names match in either order. An empty name would match every widget without an
        // object name, so both widgets need one.
        QString first;
        QString second;
    };

    // Every fault of the visible widgets inside `top`, one line each.
    static QStringList of(const QWidget& top, const QList<SharedEdge>& shared = {}) {
        QStringList faults;
        const QList<QWidget*> widgets = top.findChildren<QWidget*>();
        for (QWidget* w : widgets) {
            // A child that is a window has a position of its own on the screen and is skipped, but
            // the widgets inside it are still in the list and get checked.
            if (!w->isVisible() || w->isWindow()) {
                continue;
            }
            if (auto* label = qobject_cast<QLabel*>(w)) {
                checkLabel(*label, faults);
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                checkButton(*button, faults);
            }
            // Separate from the checks above because a label or button can have a layout as well.
            if (w->layout() != nullptr) {
                checkOverlaps(*w, shared, faults);
            }
        }
        // findChildren leaves out `top` itself, so its own layout needs this extra step.
        if (top.layout() != nullptr) {
            checkOverlaps(top, shared, faults);
        }
        return faults;
    }

  private:
    // Builds a path for finding the widget: a QLabel "title" inside a widget "card" gives
    // "card/QLabel#title". Ancestors are put in front from the inside out, stopping before the
    // window.
    static QString name(const QWidget& w) {
        QString path = QString::fromLatin1(w.metaObject()->className());
        if (!w.objectName().isEmpty()) {
            path += QLatin1Char('#') + w.objectName();
        }
        for (const QWidget* p = w.parentWidget(); p != nullptr && !p->isWindow();
             p = p->parentWidget()) {
            if (!p->objectName().isEmpty() || qobject_cast<const QLabel*>(p) != nullptr) {
                path = p->objectName() + QStringLiteral("/") + path;
            }
        }
        return path;
    }

    static QString rectText(const QRect& r) {
        return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    static void checkLabel(const QLabel& label, QStringList& faults) {
        if (label.text().isEmpty() || qobject_cast<const ElidedLabel*>(&label) != nullptr) {
            return;
        }
        // A negative indent means Qt chooses one, so it counts as 0 here. Margin and indent come
        // off both sides: contents 100 wide with margin 2 and indent 5 leave 86.
        const QRect inside = label.contentsRect().adjusted(
            label.margin() + std::max(label.indent(), 0), label.margin(),
            -label.margin() - std::max(label.indent(), 0), -label.margin());
        // Wrapped text gives way in height, not width. heightForWidth already includes the
        // margins, so it is compared with the label's full height and not with `inside`.
        if (label.wordWrap()) {
            const int needed = label.heightForWidth(label.width());
            if (needed > label.height()) {
                faults << QStringLiteral("label \"%1\" (%2): wrapped it needs %3 px high, has %4")
                              .arg(label.text(), name(label))
                              .arg(needed)
                              .arg(label.height());
            }
            return;
        }
        int needed = 0;
        // Follows QLabel's own choice between rich and plain text. Measured as plain text, the
        // tags would count towards the width.
        if (label.textFormat() == Qt::RichText ||
            (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()))) {
            QTextDocument document;
            document.setDefaultFont(label.font());
            // A QTextDocument has a margin by default, which would be added to the width needed.
            document.setDocumentMargin(0);
            document.setHtml(label.text());
            needed = static_cast<int>(std::ceil(document.idealWidth()));
        } else {
            // The widest line decides; measuring the text in one piece would add up the widths of
            // its lines.
            for (const QString& line : label.text().split(QLatin1Char('\n'))) {
                needed = std::max(needed, label.fontMetrics().horizontalAdvance(line));
            }
        }
        if (needed > inside.width()) {
            faults << QStringLiteral("label \"%1\" (%2): needs %3 px wide, has %4")
                          .arg(label.text(), name(label))
                          .arg(needed)
                          .arg(inside.width());
        }
    }

    static void checkButton(const QAbstractButton& button, QStringList& faults) {
        if (button.text().isEmpty()) {
            return;
        }
        if (const auto* tool = qobject_cast<const QToolButton*>(&button);
            tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
            return;
        }
        // The button's own measure of its text, icon and frame.
        const QSize needed = button.sizeHint();
        // Only the width is compared. A button lower than its size hint is not reported.
        if (needed.width() > button.width()) {
            faults << QStringLiteral("button \"%1\" (%2): needs %3 px wide, has %4")
                          .arg(button.text(), name(button))
                          .arg(needed.width())
                          .arg(button.width());
        }
    }

    // Gathers the visible widgets of a layout and its nested layouts, but does not enter the
    // widgets themselves. All of them therefore share one parent and their geometries can be
    // compared directly. Spacers are neither widget nor layout and fall through.
    static void collect(const QLayout& layout, QList<QWidget*>& into) {
        for (int i = 0; i < layout.count(); ++i) {
            QLayoutItem* item = layout.itemAt(i);
            if (QWidget* w = item->widget()) {
                if (w->isVisible() && !w->isWindow()) {
                    into << w;
                }
            } else if (const QLayout* inner = item->layout()) {
                collect(*inner, into);
            }
        }
    }

    static bool mayShareAnEdge(const QWidget& a, const QWidget& b, const QRect& overlap,
                               const QList<SharedEdge>& shared) {
        // An overlap of 1x40 or 40x1 may be allowed, one of 2x2 never is. A thin overlap still has
        // to be a listed pair; with an empty list it remains a fault.
        if (overlap.width() > 1 && overlap.height() > 1) {
            return false;
        }
        return std::any_of(shared.begin(), shared.end(), [&](const SharedEdge& edge) {
            return (a.objectName() == edge.first && b.objectName() == edge.second) ||
                   (a.objectName() == edge.second && b.objectName() == edge.first);
        });
    }

    static void checkOverlaps(const QWidget& parent, const QList<SharedEdge>& edges,
                              QStringList& faults) {
        QList<QWidget*> laidOut;
        collect(*parent.layout(), laidOut);
        for (qsizetype i = 0; i < laidOut.size(); ++i) {
            // Starting at i + 1 takes each pair once and never compares a widget with itself.
            for (qsizetype j = i + 1; j < laidOut.size(); ++j) {
                // Neighbours that merely touch do not intersect: a widget at x 0, 100 wide, ends
                // at pixel 99, so one beginning at 100 is fine and one beginning at 99 overlaps by
                // 1.
                const QRect shared = laidOut[i]->geometry() & laidOut[j]->geometry();
                if (shared.width() > 0 && shared.height() > 0 &&
                    !mayShareAnEdge(*laidOut[i], *laidOut[j], shared, edges)) {
                    faults << QStringLiteral("%1 %2 and %3 %4 overlap by %5x%6 px")
                                  .arg(name(*laidOut[i]), rectText(laidOut[i]->geometry()),
                                       name(*laidOut[j]), rectText(laidOut[j]->geometry()))
                                  .arg(shared.width())
                                  .arg(shared.height());
                }
            }
        }
    }
};

}  // namespace quillorbit::testing
