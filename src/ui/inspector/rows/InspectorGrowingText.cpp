/*
 * Keeps a plain text field exactly as tall as its wrapped lines. The height is fitted again after
 * each change of the text and each resize, since a new width wraps the lines anew.
 */
#include "ui/inspector/rows/InspectorGrowingText.h"

#include "ui/inspector/InspectorCardControls.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

#include <cmath>

namespace quillorbit {

InspectorGrowingText::InspectorGrowingText(int minimumHeight, QWidget* parent)
    : QPlainTextEdit(parent), minimumHeight_(minimumHeight) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        if (!signalsBlocked()) {
            emit edited(toPlainText());
        }
    });
    fitHeight();
}

void InspectorGrowingText::showText(const QString& text) {
    InspectorCardControls::quietly(this, [&](InspectorGrowingText*) {
        // Setting the same text again would move the cursor and clear the undo history.
        if (toPlainText() != text) {
            setPlainText(text);
            moveCursor(QTextCursor::End);
            // Called directly because the textChanged handler does not run while the field's
            // signals are blocked.
            fitHeight();
        }
    });
}

// Emitted on every loss of focus, whether or not the text changed.
void InspectorGrowingText::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    emit editingFinished();
}

void InspectorGrowingText::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void InspectorGrowingText::fitHeight() {
    // The plain layout counts lines; each wrapped line is one line of the font.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // A block without a layout, or not yet laid out into lines, still counts as one line.
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    }
    const int lineHeight = fontMetrics().lineSpacing();
    const QMargins margins = contentsMargins();
    // Three lines of 16 with a document margin of 4 and no contents margins give 48 + 8 = 56; one
    // line gives 24, which a minimum of 40 raises to 40.
    const int height = std::max(1, lines) * lineHeight +
                       static_cast<int>(std::ceil(2 * document()->documentMargin())) +
                       margins.top() + margins.bottom();
    const int fitted = std::max(minimumHeight_, height);
    // Setting the height causes a resize, which calls this again; the test ends that round. The
    // minimum is checked too, as the field may have the right height without being fixed to it.
    if (fitted != this->height() || minimumHeight() != fitted) {
        setFixedHeight(fitted);
    }
}

}  // namespace quillorbit
