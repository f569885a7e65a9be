#include "ui/editorwindow/EditorWarmUp.h"

#include "editor/EditorVM.h"
#include "model/RecordingProject.h"
#include "ui/common/CommandBus.h"
#include "ui/editorwindow/EditorWindow.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QPointer>

#include <memory>

namespace quillorbit {

namespace {

// The size the window is laid out at: that of a typical first editor.
constexpr QSize kWindowSize(1440, 900);
// Painting stops for the turn once this much time has gone by.
constexpr qint64 kPaintBudgetMs = 8;
// Each view paints into the same scratch picture; what falls outside it is clipped, which is
// enough for its painting code to run.
constexpr QSize kScratchSize(512, 512);
// The longest the window waits for its preview's drawing before it goes anyway.
constexpr qint64 kDrawingWaitMs = 5000;

struct WarmUpState {
    WarmUpState(SettingsStore& s, KeyboardShortcutManager& k) : settings(s), shortcuts(k) {}

    SettingsStore& settings;
    KeyboardShortcutManager& shortcuts;
    CommandBus bus;  // the window's own: no command of the application reaches it
    std::unique_ptr<EditorWindow> window;
    QList<QPointer<QWidget>> unpainted;
    QImage scratch;
    QElapsedTimer sinceMade;
};

std::unique_ptr<EditorWindow> makeWindow(WarmUpState& state) {
    RecordingProject project;
    project.title = QStringLiteral("Warm-up");
    project.duration = MediaTime::fromSeconds(60);
    EditorWindowServices services;
    services.fillPreviewServices = false;
    services.mediaLoading = EditorMediaLoading::synchronous;
    auto window = std::make_unique<EditorWindow>(project, state.settings, state.bus,
                                                 state.shortcuts, std::move(services));
    window->setAttribute(Qt::WA_DontShowOnScreen);
    return window;
}

}  // namespace

std::vector<UiWarmUp::Step> EditorWarmUp::steps(SettingsStore& settings,
                                                KeyboardShortcutManager& shortcuts) {
    auto state = std::make_shared<WarmUpState>(settings, shortcuts);
    return {
        [state] {
            state->window = makeWindow(*state);
            state->sinceMade.start();
            return true;
        },
        // The steps after the first have nothing to do when it failed (the warm-up drops a step
        // that throws).
        [state] {
            if (!state->window) {
                return true;
            }
            EditorWindow& window = *state->window;
            window.resize(kWindowSize);
            window.ensurePolished();
            window.layout()->activate();
            for (QWidget* view : window.findChildren<QWidget*>()) {
                if (view->isVisibleTo(&window) && !view->size().isEmpty()) {
                    state->unpainted.append(view);
                }
            }
            state->scratch = QImage(kScratchSize, QImage::Format_RGB32);
            return true;
        },
        // Each view is painted on its own, without its children, so that a turn can end between
        // any two of them.
        [state] {
            QElapsedTimer elapsed;
            elapsed.start();
            while (!state->unpainted.isEmpty() && elapsed.elapsed() < kPaintBudgetMs) {
                const QPointer<QWidget> view = state->unpainted.takeFirst();
                if (view) {
                    view->render(&state->scratch, QPoint(), QRegion(),
                                 QWidget::DrawWindowBackground);
                }
            }
            return state->unpainted.isEmpty();
        },
        // The preview's first frame is composed on the session's threads (the compositor's
        // first frame loads its own resources); the window goes once it is done, so that nothing
        // waits for it.
        [state] {
            if (state->window && !state->window->editor().previewSession().isIdle() &&
                state->sinceMade.elapsed() < kDrawingWaitMs) {
                return false;
            }
            state->window.reset();
            state->scratch = QImage();
            return true;
        },
    };
}

}  // namespace quillorbit
