#pragma once

// One card's controls built on their own over a real editor of a fixture project, with the
// status line, the caption-editor request and the file panel recorded.

#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorSectionCard.h"

#include "FakeFilePanel.h"
#include "ToolFixtures.h"

#include <QAbstractButton>
#include <QProcess>

#include <optional>

namespace quillorbit::card_harness {

using tool_fixtures::ToolEditor;

template <class Controls>
struct CardHarness {
    ToolEditor t;
    FakeFilePanel files;
    InspectorBindings bindings;
    std::optional<QString> status;
    int captionEditorRequests = 0;
    InspectorCardContext context;
    InspectorSectionCard card;
    Controls controls;

    CardHarness(const QString& title, InspectorMode mode,
                const std::function<void(RecordingProject&)>& configure = {})
        : t(configure),
          bindings(*t.editor),
          context{*t.editor,
                  bindings,
                  files,
                  mode,
                  [this](const QString& message) { status = message; },
                  [] {},
                  {},
                  nullptr,
                  [this] { ++captionEditorRequests; }},
          card(title),
          controls(card, context) {
        card.resize(288, 1400);
    }

    EditorVM& editor() { return *t.editor; }
    const StylePreset& style() { return t.editor->project().style; }
    // Applies the project's state to the rows, as the panel does after every change.
    Controls& refreshed() {
        controls.refresh();
        return controls;
    }
};

// Opening a project with captions switches its subtitles on; this sets them afterwards.
inline void setSubtitles(EditorVM& editor, std::optional<bool> enabled) {
    RecordingProject p = editor.project();
    p.subtitlesEnabled = enabled;
    editor.changeProject([&](RecordingProject& d) { d = p; });
}

// Shown within its card: it would be visible whenever its card is.
inline bool shown(const QWidget* w) {
    const QWidget* card = w;
    while (card != nullptr && dynamic_cast<const InspectorSectionCard*>(card) == nullptr) {
        card = card->parentWidget();
    }
    return card != nullptr && w->isVisibleTo(card);
}

// A picture of a card at its own height (288 wide, the inspector's column less its insets).
inline void snapCard(QWidget& card, const QString& name) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    card.resize(288,
                card.heightForWidth(288) > 0 ? card.heightForWidth(288) : card.sizeHint().height());
    tool_fixtures::snapshot(card, name);
}

// A spoken sentence as a WAV file, made by espeak-ng.
inline void speak(const QString& path, const QString& text) {
    QProcess espeak;
    espeak.start("espeak-ng", {"-w", path, text});
    ASSERT_TRUE(espeak.waitForFinished(30000)) << "espeak-ng did not run";
    ASSERT_EQ(espeak.exitCode(), 0);
}

inline void click(QAbstractButton* button) {
    ASSERT_TRUE(button->isEnabled());
    button->click();
}

}  // namespace quillorbit::card_harness
