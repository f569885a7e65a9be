#pragma once

// One card's controls over a real editor on the fixture project, outside the panel: the card,
// its context (status lines and export requests recorded) and a window that can take the focus.

#include "ui/commands/EditorActionRegistry.h"
#include "ui/editorwindow/EditorActionSet.h"
#include "ui/editorwindow/EditorOperations.h"
#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/InspectorCardControls.h"
#include "ui/inspector/rows/InspectorSectionCard.h"

#include "FakeFilePanel.h"
#include "ToolFixtures.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace quillorbit::testing {

struct CardHarness {
    tool_fixtures::ToolEditor t;
    FakeFilePanel files;
    // The editor's actions, for the cards' action buttons.
    EditorOperations operations{*t.editor, files, nullptr};
    EditorActionRegistry actions;
    InspectorBindings bindings;
    QStringList statuses;
    int exportRequests = 0;
    std::function<void()> onExportRequest;
    InspectorCardContext context;
    // Outlive the window: a field losing the focus while the window closes still reaches them.
    std::vector<std::unique_ptr<InspectorCardControls>> controls;
    QWidget window;
    InspectorSectionCard* card;

    explicit CardHarness(const QString& title, InspectorMode mode = InspectorMode::advanced,
                         const std::function<void(RecordingProject&)>& configure = {})
        : t(configure),
          bindings(*t.editor),
          context{*t.editor,
                  bindings,
                  files,
                  mode,
                  [this](const QString& s) { statuses << s; },
                  [this] {
                      ++exportRequests;
                      if (onExportRequest) {
                          onExportRequest();
                      }
                  }},
          card(new InspectorSectionCard(title, &window)) {
        EditorActionSet::install(actions, operations, {});
        context.actions = &actions;
        auto* column = new QVBoxLayout(&window);
        column->addWidget(card);
        window.resize(320, 900);
    }

    EditorVM& editor() { return *t.editor; }
    // The controls of type T made into the card.
    template <class T>
    T& make() {
        auto made = std::make_unique<T>(*card, context);
        T& result = *made;
        controls.push_back(std::move(made));
        return result;
    }
    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last(); }

    // Shows the window and makes it active so fields can hold the focus.
    void showActive() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// Focuses `field` (the window must be active), types `text` key by key, and, with `finish`,
// leaves it with Return.
inline void typeInto(QWidget* field, const QString& text, bool finish = true) {
    field->setFocus();
    editor_fixtures::waitFor([&] { return field->hasFocus(); }, 2000);
    QTest::keyClicks(field, text);
    if (finish) {
        QTest::keyClick(field, Qt::Key_Return);
    }
}

}  // namespace quillorbit::testing
