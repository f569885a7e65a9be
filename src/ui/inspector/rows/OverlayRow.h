#pragma once

#include "model/OverlayElement.h"
#include "ui/inspector/rows/InspectorKeyedRows.h"
#include "ui/inspector/rows/InspectorTypingStep.h"

#include <functional>
#include <optional>

class QComboBox;
class QToolButton;

namespace quillorbit {

class DeferredDoubleSliderRow;
class DeferredFloatSliderRow;
class EditorVM;
class InspectorGrowingText;
class InspectorTimeField;

// The editor row of one overlay: type, times, the text of a text overlay, the rectangle and the
// strength. Every field reads the overlay with the row's identifier from the project (the copy
// the row was made with when it is gone) and writes a changed copy through
// EditorVM::updateOverlay, which repairs it. The text is written on every keystroke, one undo
// step per text commit; the other fields take none.
class OverlayRow : public InspectorItemRow {
  public:
    OverlayRow(EditorVM& editor, const OverlayElement& overlay, QWidget* parent = nullptr);
    void refresh() override;

    QComboBox* typePicker() const { return type_; }
    QToolButton* removeButton() const { return remove_; }
    InspectorTimeField* startField() const { return start_; }
    InspectorTimeField* endField() const { return end_; }
    // Hidden unless the overlay is a text overlay.
    InspectorGrowingText* textField() const { return text_; }
    DeferredDoubleSliderRow* xRow() const { return x_; }
    DeferredDoubleSliderRow* yRow() const { return y_; }
    DeferredDoubleSliderRow* widthRow() const { return w_; }
    DeferredDoubleSliderRow* heightRow() const { return h_; }
    DeferredFloatSliderRow* strengthRow() const { return strength_; }

  private:
    OverlayElement current() const;
    void write(const std::function<void(OverlayElement&)>& change);
    using RectPart = double& (*)(Rect&);
    DeferredDoubleSliderRow* rectRow(const QString& label, RectPart part, QWidget* parent);

    EditorVM& editor_;
    OverlayElement captured_;
    // What the row shows; a refresh with the same item changes nothing.
    std::optional<OverlayElement> shown_;
    InspectorTypingStep typing_;
    QComboBox* type_ = nullptr;
    QToolButton* remove_ = nullptr;
    InspectorTimeField* start_ = nullptr;
    InspectorTimeField* end_ = nullptr;
    InspectorGrowingText* text_ = nullptr;
    DeferredDoubleSliderRow* x_ = nullptr;
    DeferredDoubleSliderRow* y_ = nullptr;
    DeferredDoubleSliderRow* w_ = nullptr;
    DeferredDoubleSliderRow* h_ = nullptr;
    DeferredFloatSliderRow* strength_ = nullptr;
};

}  // namespace quillorbit
