/*
 * Shows a number of seconds as text and turns typed text back into one. Each commit runs parse,
 * write, read again and show, so the field ends on what `read_` returns and not on what was typed.
 */
#include "ui/inspector/rows/InspectorTimeField.h"

#include "ui/inspector/InspectorCardControls.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/story/InspectorMarkTexts.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quillorbit {

// `read` is called right here, so what it reads from must already exist.
InspectorTimeField::InspectorTimeField(std::function<double()> read,
                                       std::function<void(double)> write, QWidget* parent)
    : QLineEdit(parent), read_(std::move(read)), write_(std::move(write)) {
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::editingFinished, this, &InspectorTimeField::commit);
    show(read_());
}

QHBoxLayout* InspectorTimeField::startEndLine(InspectorTimeField* start, InspectorTimeField* end,
                                              QWidget* parent) {
    return InspectorRowParts::line({InspectorRowParts::label(QStringLiteral("Start"), parent),
                                    start, InspectorRowParts::label(QStringLiteral("End"), parent),
                                    end});
}

void InspectorTimeField::refresh() {
    InspectorCardControls::quietly(this, [this](InspectorTimeField*) { show(read_()); });
}

void InspectorTimeField::commitTyped() {
    // Qt sets this flag on user edits and clears it in setText(), so a value shown by the program
    // does not count as typed.
    if (isModified()) {
        commit();
    }
}

void InspectorTimeField::commit() {
    if (const std::optional<double> seconds = InspectorMarkTexts::parseTime(text(), locale())) {
        write_(*seconds);
    }
    show(read_());
    // show() skips setText() when the text already matches, which would leave the flag set and let
    // commitTyped() write the same value again.
    setModified(false);
}

// This name hides QWidget::show() for callers that use this class's type.
void InspectorTimeField::show(double seconds) {
    const QSignalBlocker blocker(this);
    const QString shown = InspectorMarkTexts::timeText(seconds, locale());
    // Setting equal text would still move the cursor to the end and drop the selection.
    if (text() != shown) {
        setText(shown);
    }
}

}  // namespace quillorbit
