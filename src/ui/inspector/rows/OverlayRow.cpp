/*
 * Edits one overlay of the project through a panel of controls. Each control reads through
 * current(), which finds the overlay by its id, and writes through write(), which changes one
 * field of a fresh copy and hands the whole copy to the editor. Typed text also passes through the
 * typing step, so that a run of keystrokes shares one undo step. refresh() compares the overlay
 * with the one last shown and skips the controls when they are equal.
 */
#include "ui/inspector/rows/OverlayRow.h"

#include "editor/EditorVM.h"
#include "ui/inspector/InspectorCardControls.h"
#include "ui/inspector/rows/InspectorGrowingText.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/rows/InspectorTimeField.h"
#include "ui/inspector/rows/InspectorValueRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillorbit {

OverlayRow::OverlayRow(EditorVM& editor, const OverlayElement& overlay, QWidget* parent)
    : InspectorItemRow(parent), editor_(editor), captured_(overlay), typing_(editor) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* panel = InspectorRowParts::rowPanel(this);
    outer->addWidget(panel);
    // The cast is unchecked and relies on rowPanel() giving its panel a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(panel->layout());

    type_ = InspectorRowParts::picker(InspectorMarkTexts::overlayTypes(), panel);
    // `activated` fires for a choice by the user only, so showing a stored type in refresh() does
    // not write it back.
    connect(type_, &QComboBox::activated, this, [this] {
        const auto type = InspectorRowParts::choice<OverlayType>(type_);
        write([type](OverlayElement& o) { o.type = type; });
    });
    remove_ = InspectorRowParts::removeButton(QStringLiteral("trash"),
                                              QStringLiteral("Remove overlay"), panel);
    connect(remove_, &QToolButton::clicked, this, [this] { editor_.removeOverlay(captured_.id); });
    column->addLayout(InspectorRowParts::line(
        {InspectorRowParts::label(QStringLiteral("Type"), panel), type_, nullptr, remove_}));

    start_ = new InspectorTimeField(
        [this] { return current().startTime; },
        [this](double v) { write([v](OverlayElement& o) { o.startTime = v; }); }, panel);
    end_ = new InspectorTimeField(
        [this] { return current().endTime; },
        [this](double v) { write([v](OverlayElement& o) { o.endTime = v; }); }, panel);
    column->addLayout(InspectorTimeField::startEndLine(start_, end_, panel));

    text_ = new InspectorGrowingText(28, panel);
    text_->setPlaceholderText(QStringLiteral("Text"));
    connect(text_, &InspectorGrowingText::edited, this, [this](const QString& text) {
        // Two writes are nested here: the outer one decides whether an undo step opens, the inner
        // one stores the text in the overlay.
        typing_.write([&] { write([&](OverlayElement& o) { o.text = text; }); });
    });
    connect(text_, &InspectorGrowingText::editingFinished, this, [this] { typing_.finish(); });
    column->addWidget(text_);

    // Each part function returns a reference into the rectangle it is given, so the same function
    // serves for reading and for writing.
    x_ = rectRow(
        QStringLiteral("X"), [](Rect& r) -> double& { return r.origin.x; }, panel);
    y_ = rectRow(
        QStringLiteral("Y"), [](Rect& r) -> double& { return r.origin.y; }, panel);
    w_ = rectRow(
        QStringLiteral("W"), [](Rect& r) -> double& { return r.size.width; }, panel);
    h_ = rectRow(
        QStringLiteral("H"), [](Rect& r) -> double& { return r.size.height; }, panel);
    for (QWidget* row : {x_, y_, w_, h_}) {
        column->addWidget(row);
    }
    strength_ = InspectorValueRow::ofFloat(
        QStringLiteral("Strength"), [this] { return current().intensity; },
        [this](float v) { write([v](OverlayElement& o) { o.intensity = v; }); }, 0.0f, 1.0f,
        QString(), panel);
    column->addWidget(strength_);
    refresh();
}

// Reading applies `part` to a local copy and returns the number by value; writing applies it to
// the overlay's own rectangle. Setting W to 0.25 thus changes the width and keeps X, Y and H as
// stored.
DeferredDoubleSliderRow* OverlayRow::rectRow(const QString& label, RectPart part, QWidget* parent) {
    // Two decimals: these fractions of the frame all lie between 0 and 1.
    return InspectorValueRow::ofDouble(
        label,
        [this, part] {
            Rect r = current().rect;
            return part(r);
        },
        [this, part](double v) { write([&](OverlayElement& o) { part(o.rect) = v; }); }, 0.0, 1.0,
        QString(), parent);
}

// Returns a copy, so changing it does not touch the project. If the project has no overlay list,
// or none with this id, the overlay given to the constructor stands in, and the controls still
// have something to show.
OverlayElement OverlayRow::current() const {
    const std::optional<QList<OverlayElement>>& list = editor_.project().overlayElements;
    if (list) {
        const auto it = std::find_if(list->cbegin(), list->cend(),
                                     [&](const OverlayElement& o) { return o.id == captured_.id; });
        if (it != list->cend()) {
            return *it;
        }
    }
    return captured_;
}

void OverlayRow::write(const std::function<void(OverlayElement&)>& change) {
    // Starts from the stored overlay and not from `captured_` or `shown_`, so a field changed
    // elsewhere since the last refresh is not overwritten with an old value.
    OverlayElement overlay = current();
    change(overlay);
    editor_.updateOverlay(overlay);
    // Shown again on the next refresh, also when the repaired item did not change.
    shown_.reset();
}

void OverlayRow::refresh() {
    const OverlayElement overlay = current();
    // An empty `shown_` equals no overlay, so the first refresh, and the first after each write(),
    // goes through all the controls.
    if (shown_ == overlay) {
        return;
    }
    shown_ = overlay;
    InspectorRowParts::showChoice(type_, overlay.type);
    start_->refresh();
    end_->refresh();
    text_->setVisible(overlay.type == OverlayType::text);
    // The text is set even while its field is hidden, so it is already there when the type changes
    // to text.
    text_->showText(overlay.text);
    for (DeferredDoubleSliderRow* row : {x_, y_, w_, h_}) {
        row->refresh();
    }
    strength_->refresh();
}

}  // namespace quillorbit
