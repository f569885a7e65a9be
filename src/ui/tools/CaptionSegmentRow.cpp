/*
 * Holds one caption's fields and keeps three things apart: the stored caption in `segment_`, the
 * exact times in `start_` and `end_`, and the text on screen. Typed times reach the exact values
 * only through `commitTime`, while the caption text is read straight from its field. `edited` puts
 * the current values together, and the apply button hands them to `onApply`. The text field's
 * height follows its text and the row's width, by the same calculation that `heightFor` offers for
 * rows without a widget.
 */
#include "ui/tools/CaptionSegmentRow.h"

#include "ui/common/Symbols.h"
#include "ui/tools/CaptionEditorTexts.h"
#include "ui/tools/ToolWidgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace quillorbit {

CaptionSegmentRow::CaptionSegmentRow(const CaptionSegment& segment,
                                     std::function<void(const CaptionSegment&)> onApply,
                                     std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), segment_(segment) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    startField_ = new QLineEdit(this);
    startField_->setPlaceholderText(QStringLiteral("Start"));
    endField_ = new QLineEdit(this);
    endField_->setPlaceholderText(QStringLiteral("End"));
    for (QLineEdit* field : {startField_, endField_}) {
        field->setFixedWidth(86);
        row->addWidget(field, 0, Qt::AlignTop);
    }
    textField_ = new QPlainTextEdit(this);
    textField_->setPlaceholderText(QStringLiteral("Caption"));
    // Tab leaves the field instead of typing a tab character into the caption.
    textField_->setTabChangesFocus(true);
    textField_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row->addWidget(textField_, 1);
    apply_ = new QToolButton(this);
    apply_->setIcon(Symbols::icon(QStringLiteral("checkmark")));
    apply_->setToolTip(QStringLiteral("Apply caption edit"));
    row->addWidget(apply_, 0, Qt::AlignTop);
    delete_ = ToolWidgets::trashButton(QStringLiteral("Delete caption"), this);
    row->addWidget(delete_, 0, Qt::AlignTop);

    // `editingFinished` comes on Return and again on loss of focus; the second finds the field
    // unmodified and does nothing.
    connect(startField_, &QLineEdit::editingFinished, this,
            [this] { commitTime(startField_, start_); });
    connect(endField_, &QLineEdit::editingFinished, this, [this] { commitTime(endField_, end_); });
    connect(textField_->document(), &QTextDocument::contentsChanged, this, [this] {
        fitTextHeight();
        emit fieldsChanged();
    });
    connect(apply_, &QToolButton::clicked, this, [this, onApply = std::move(onApply)] {
        // A time typed but not yet committed counts too.
        commitTimes();
        onApply(edited());
    });
    connect(delete_, &QToolButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });
    // Comes last because filling the fields also measures the text height, which needs both
    // buttons and the layout.
    seed(segment);
}

void CaptionSegmentRow::seed(const CaptionSegment& segment) {
    show(segment, segment);
}

// `segment_` takes the stored caption even when the fields show a draft, so `isEdited` stays true
// for a reopened draft. The times are set before the text because a changed text emits
// `fieldsChanged`, and a listener calling `edited` then gets the new times.
void CaptionSegmentRow::show(const CaptionSegment& stored, const CaptionSegment& shown) {
    segment_ = stored;
    start_ = shown.start;
    end_ = shown.end;
    startField_->setText(CaptionEditorTexts::timeText(start_));
    endField_->setText(CaptionEditorTexts::timeText(end_));
    // Setting the same text again would reset the cursor and the undo history.
    if (textField_->toPlainText() != shown.text) {
        textField_->setPlainText(shown.text);
    }
    fitTextHeight();
}

void CaptionSegmentRow::commitTimes() {
    commitTime(startField_, start_);
    commitTime(endField_, end_);
}

// Times typed but not committed are missing here; call `commitTimes` first if they should count.
CaptionSegment CaptionSegmentRow::edited() const {
    return {segment_.id, start_, end_, textField_->toPlainText()};
}

// Compares exact values, not the shown text: an untouched 48.6133 shown as 48.61 is no edit. Text
// still being typed is caught by the modified flags, which `setText` clears.
bool CaptionSegmentRow::isEdited() const {
    return !(edited() == segment_) || startField_->isModified() || endField_->isModified();
}

void CaptionSegmentRow::commitTime(QLineEdit* field, double& value) {
    // The field shows two decimals of a value that may have more: a field nobody typed into
    // keeps the value as it is, to the last digit. A typed text is read, also when it reads as
    // the text shown ("48.61" typed over 48.6133 stores 48.61).
    if (!field->isModified()) {
        return;
    }
    const double before = value;
    if (const auto parsed = CaptionEditorTexts::parseTime(field->text())) {
        value = *parsed;
    }
    // Runs also when the text could not be read, which puts the last good value back in the field.
    // It clears the modified flag too, so the same text is not committed twice.
    field->setText(CaptionEditorTexts::timeText(value));
    if (value != before) {
        emit fieldsChanged();
    }
}

void CaptionSegmentRow::keyPressEvent(QKeyEvent* event) {
    // A time field commits on Return and passes the key on; it stops here, so it reaches
    // neither the list nor a button of the sheet.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

int CaptionSegmentRow::textFieldHeight(int rowWidth, const QString& text) const {
    // The field grows downwards with its text, one to four lines, in the width the row leaves
    // it beside the time fields and the buttons.
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    // Five widgets leave four gaps, so the fields and gaps alone take 86 + 86 + 4 * 10 = 212. The
    // buttons count by size hint, which is there before the row is laid out.
    const int beside = margins.left() + margins.right() + startField_->width() +
                       endField_->width() + apply_->sizeHint().width() +
                       delete_->sizeHint().width() + 4 * spacing;
    const QFontMetrics metrics(textField_->font());
    // The floor of 80 keeps the wrapping width positive while the row is still very narrow.
    const int width = std::max(rowWidth - beside - 2 * textField_->frameWidth(), 80);
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, width - 8, 10000), Qt::TextWordWrap, text);
    // With a line spacing of 16, wrapped text 48 high makes 3 lines and a field of 3 * 16 + 12 =
    // 60; six lines are cut to 4, giving 76. Empty text still gets one line.
    const int lines = std::clamp(bounds.height() / std::max(metrics.lineSpacing(), 1), 1, 4);
    return lines * metrics.lineSpacing() + 12;
}

int CaptionSegmentRow::heightFor(int width, const QString& text) const {
    const QMargins margins = layout()->contentsMargins();
    // The time fields and buttons set the least height, so a one-line caption does not clip them.
    const int fixed = std::max({startField_->sizeHint().height(), apply_->sizeHint().height(),
                                delete_->sizeHint().height()});
    return std::max(fixed, textFieldHeight(width, text)) + margins.top() + margins.bottom();
}

QSize CaptionSegmentRow::sizeHint() const {
    return {QWidget::sizeHint().width(), heightFor(width(), QString())};
}

void CaptionSegmentRow::fitTextHeight() {
    const int height = textFieldHeight(width(), textField_->toPlainText());
    // Setting a fixed height triggers a new layout, so it is done only when the height really
    // changes.
    if (textField_->minimumHeight() != height || textField_->maximumHeight() != height) {
        textField_->setFixedHeight(height);
    }
}

void CaptionSegmentRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Another width wraps the text differently, so the height has to be worked out again.
    fitTextHeight();
}

}  // namespace quillorbit
