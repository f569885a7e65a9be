/*
 * Builds the chapter and speaker-notes widgets and keeps them in step with the project. The
 * handlers of the buttons and the notes field write to the editor or the status line and leave the
 * widgets alone. Data comes back through refresh(), which feeds the project's markers to the list
 * model, then updates the caption, open rows and notes. The export and notes handlers also use
 * this object, so it has to live as long as they can fire.
 */
#include "ui/inspector/story/ChapterNotesControls.h"

#include "editor/EditorVM.h"
#include "platform/base/ExceptionBoundary.h"
#include "ui/common/FilePanel.h"
#include "ui/common/Style.h"
#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/ChapterRow.h"
#include "ui/inspector/rows/InspectorGrowingText.h"
#include "ui/inspector/rows/InspectorRowParts.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/story/ChapterListModel.h"
#include "ui/inspector/story/ChapterListView.h"
#include "ui/tools/ToolCommit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillorbit {

ChapterNotesControls::ChapterNotesControls(InspectorSectionCard& card,
                                           InspectorCardContext& context)
    : context_(context), typing_(context.editor) {
    EditorVM& editor = context.editor;
    generate_ = InspectorRowParts::button(QStringLiteral("Generate"),
                                          QStringLiteral("list.bullet.rectangle"), &card);
    QObject::connect(generate_, &QPushButton::clicked, &card, [&context] {
        context.status(InspectorMarkTexts::chaptersGenerated(generateChapters(context.editor)));
    });
    add_ = InspectorRowParts::button(QStringLiteral("Add"), QStringLiteral("plus"), &card);
    QObject::connect(add_, &QPushButton::clicked, &card,
                     [&editor] { editor.addChapter(editor.playheadTime()); });
    export_ = InspectorRowParts::button(QStringLiteral("Export"),
                                        QStringLiteral("square.and.arrow.up"), &card);
    QObject::connect(export_, &QPushButton::clicked, &card,
                     [this, &card] { exportChapters(&card); });
    card.content()->addLayout(InspectorRowParts::line({generate_, add_, export_, nullptr}));

    empty_ = InspectorRowParts::caption(
        QStringLiteral("Generate chapters from captions or add a marker at the playhead."), &card);
    card.content()->addWidget(empty_);
    // Rows are 6 apart, as the card's other item lists.
    int rowHeight = 0;
    {
        // A throwaway row with a default marker gives the height of all rows. ensurePolished()
        // comes before sizeHint() so that the style's font and sizes are counted; a hint of 30
        // gives a row height of 36. The block destroys the row before the list is made.
        ChapterRow measure(editor, ChapterMarker{}, &card);
        measure.ensurePolished();
        rowHeight = measure.sizeHint().height() + 6;
    }
    model_ = new ChapterListModel(&card);
    list_ = new ChapterListView(
        *model_, rowHeight,
        [&editor](const ChapterMarker& marker, QWidget* parent) {
            return new ChapterRow(editor, marker, parent);
        },
        &card);
    card.content()->addWidget(list_);

    auto* heading = new QLabel(QStringLiteral("Speaker Notes"), &card);
    Style::apply(heading, TextStyle::caption, NamedColor::secondary);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    card.content()->addWidget(heading);
    notes_ = new InspectorGrowingText(82, &card);
    QFont notesFont = notes_->font();
    notesFont.setPixelSize(12);  // the 12-point system font of the other platforms
    notes_->setFont(notesFont);
    // This handler and the next share typing_: keystrokes are written through it, and finish()
    // closes the step, so later typing starts a new undo step.
    QObject::connect(notes_, &InspectorGrowingText::edited, &card, [this](const QString& text) {
        context_.bindings.typeInto(typing_, [&](RecordingProject& p) { p.speakerNotes = text; });
    });
    QObject::connect(notes_, &InspectorGrowingText::editingFinished, &card,
                     [this] { typing_.finish(); });
    card.content()->addWidget(notes_);
    refresh();
}

std::unique_ptr<InspectorCardControls> ChapterNotesControls::make(InspectorSectionCard& card,
                                                                  InspectorCardContext& context) {
    return std::make_unique<ChapterNotesControls>(card, context);
}

// The step function takes a callable, so the count comes out through the captured local, which
// stays 0 if nothing is generated.
int ChapterNotesControls::generateChapters(EditorVM& editor) {
    int made = 0;
    ToolCommit::asOneStep(editor, [&] { made = editor.generateChaptersFromTranscript(); });
    return made;
}

// Const for this object only: the lookup can scroll the list.
ChapterRow* ChapterNotesControls::row(const QUuid& id) const {
    return list_->showRow(id);
}

const QList<QUuid>& ChapterNotesControls::rowOrder() const {
    return model_->order();
}

// Without a chosen path nothing is written and the status line keeps its text.
void ChapterNotesControls::exportChapters(QWidget* parent) {
    const std::optional<QString> path = context_.files.saveFile(
        parent, QString(), FileKind::plainText(), QStringLiteral("chapters.txt"));
    if (!path) {
        return;
    }
    // This runs inside a Qt slot, which no exception may leave, so whatever the export throws
    // becomes a status sentence. The success text is set only after the export has returned.
    try {
        context_.editor.exportChapters(*path);
        context_.status(InspectorMarkTexts::chaptersExported());
    } catch (...) {
        context_.status(
            InspectorMarkTexts::chapterExportFailed(errorMessage(std::current_exception())));
    }
}

// The model is synced first, so that rowCount() and openRows() describe the new markers. A project
// without a marker list counts as an empty one, and either the caption or the list is shown, not
// both.
void ChapterNotesControls::refresh() {
    const std::optional<QList<ChapterMarker>>& markers = context_.editor.project().chapterMarkers;
    model_->sync(markers.value_or(QList<ChapterMarker>()));
    const bool empty = model_->rowCount() == 0;
    empty_->setVisible(empty);
    list_->setVisible(!empty);
    for (ChapterRow* r : list_->openRows()) {
        r->refresh();
    }
    // Unset and empty notes look the same here, though clearing the field by typing stores an
    // empty string, not an unset value.
    notes_->showText(context_.editor.project().speakerNotes.value_or(QString()));
}

}  // namespace quillorbit
