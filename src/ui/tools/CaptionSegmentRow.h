#pragma once

#include "model/CaptionSegment.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace quillorbit {

// One caption of the caption sheet: start, end and text fields holding the row's own values,
// an apply button that hands them on, and a delete button. Editing the fields reaches nothing
// until the checkmark is pressed. A time field shows its value with two decimals; while nobody
// typed into it the value is kept with all its digits, and a typed text replaces it when it
// reads as a number of at least 0. Return in a time field commits that field and nothing else. The
// sheet makes rows only for the captions on screen, so a row can be opened on values typed earlier
// and not yet applied (see `show`).
class CaptionSegmentRow : public QWidget {
    Q_OBJECT

  public:
    CaptionSegmentRow(const CaptionSegment& segment,
                      std::function<void(const CaptionSegment&)> onApply,
                      std::function<void()> onDelete, QWidget* parent = nullptr);

    const QUuid& id() const { return segment_.id; }
    // Fills the fields from `segment` (the stored caption after an apply).
    void seed(const CaptionSegment& segment);
    // Fills the fields from `shown`, values typed for `stored` and not yet applied.
    void show(const CaptionSegment& stored, const CaptionSegment& shown);
    // The caption the fields were last filled from.
    const CaptionSegment& segment() const { return segment_; }
    // Takes times typed into the time fields and not yet committed, as leaving a field does.
    void commitTimes();
    // The caption the fields hold now.
    CaptionSegment edited() const;
    // Whether the fields differ from the caption they were last filled from, or a time field
    // holds typed text not yet committed.
    bool isEdited() const;
    // The height of a row `width` wide whose caption field holds `text`.
    int heightFor(int width, const QString& text) const;
    // The list sets a row's height from heightFor at the list's width; the row itself asks for
    // no more than one line, so a field fitted to an earlier, narrower width (a row made before
    // the sheet was laid out) does not make the list's row taller.
    QSize sizeHint() const override;

    QLineEdit* startField() const { return startField_; }
    QLineEdit* endField() const { return endField_; }
    QPlainTextEdit* textField() const { return textField_; }
    QToolButton* applyButton() const { return apply_; }
    QToolButton* deleteButton() const { return delete_; }

  signals:
    // The fields' values changed (typing in the caption field, a committed time).
    void fieldsChanged();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int textFieldHeight(int rowWidth, const QString& text) const;
    void commitTime(QLineEdit* field, double& value);
    void fitTextHeight();

    CaptionSegment segment_;
    double start_ = 0;
    double end_ = 0;
    QLineEdit* startField_ = nullptr;
    QLineEdit* endField_ = nullptr;
    QPlainTextEdit* textField_ = nullptr;
    QToolButton* apply_ = nullptr;
    QToolButton* delete_ = nullptr;
};

}  // namespace quillorbit
