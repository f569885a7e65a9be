/*
 * Edits one chapter marker in place, holding no working copy of it. Each write takes the marker as
 * current() finds it, changes one field and hands the whole marker to the editor, so an edit of
 * the title does not put back an old time. refresh() goes the other way and fills the fields from
 * the project, skipping the work while shown_ still matches.
 */
#include "ui/inspector/rows/ChapterRow.h"

#include "editor/EditorVM.h"
#include "ui/inspector/InspectorCardControls.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/rows/InspectorTimeField.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace quillorbit {

ChapterRow::ChapterRow(EditorVM& editor, const ChapterMarker& marker, QWidget* parent)
    : InspectorItemRow(parent), editor_(editor), captured_(marker) {
    time_ = new InspectorTimeField(
        [this] { return current().time; },
        [this](double v) { write([v](ChapterMarker& m) { m.time = v; }); }, this);
    time_->setFixedWidth(66);
    time_->setToolTip(QString());
    title_ = new QLineEdit(this);
    title_->setPlaceholderText(QStringLiteral("Title"));
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Untrimmed, so "Part " is stored as it stands on the way to "Part One". textEdited comes
        // from the user's typing only, so refresh() filling the field does not write back.
        write([&](ChapterMarker& m) { m.title = text; }, false);
    });
    connect(title_, &QLineEdit::editingFinished, this, &ChapterRow::finishTitle);
    remove_ = InspectorRowParts::removeButton(QStringLiteral("trash"), QString(), this);
    connect(remove_, &QToolButton::clicked, this, [this] { editor_.removeChapter(captured_.id); });
    QHBoxLayout* line = InspectorRowParts::line({time_, title_, remove_});
    line->setStretch(1, 1);
    setLayout(line);
    refresh();
}

void ChapterRow::finishTitle() {
    write([](ChapterMarker&) {});  // stores the title trimmed
    title_->setModified(false);
}

// The modified flag is set by typing and cleared by finishTitle() or setText(), so an untouched
// title causes no write.
void ChapterRow::commitTyped() {
    time_->commitTyped();
    if (title_->isModified()) {
        finishTitle();
    }
}

// captured_ is never updated: its id is the key of the search, its other values serve only once
// the marker is gone.
ChapterMarker ChapterRow::current() const {
    const std::optional<QList<ChapterMarker>>& list = editor_.project().chapterMarkers;
    if (list) {
        const auto it = std::find_if(list->cbegin(), list->cend(),
                                     [&](const ChapterMarker& m) { return m.id == captured_.id; });
        if (it != list->cend()) {
            return *it;
        }
    }
    return captured_;
}

void ChapterRow::write(const std::function<void(ChapterMarker&)>& change, bool trimTitle) {
    ChapterMarker marker = current();
    change(marker);
    editor_.updateChapter(marker, trimTitle);
    // Shown again on the next refresh, also when the repaired item did not change.
    shown_.reset();
}

void ChapterRow::refresh() {
    const ChapterMarker marker = current();
    // An empty shown_ equals no marker, so the first refresh and the one after a write always
    // reach the fields.
    if (shown_ == marker) {
        return;
    }
    shown_ = marker;
    time_->refresh();
    InspectorRowParts::showText(title_, marker.title);
}

}  // namespace quillorbit
