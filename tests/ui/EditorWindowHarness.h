#pragma once

// An editor window over a fixture project in a recordings-style folder, with the application's
// settings, command bus and shortcut manager, fake file panels and pasteboard, and the export
// sheet's test services.

#include "export/ExportVM.h"
#include "ui/commands/KeyboardShortcutManager.h"
#include "ui/common/CommandBus.h"
#include "ui/common/SettingsStore.h"
#include "ui/editorwindow/EditorKeyFilter.h"
#include "ui/editorwindow/EditorWindow.h"

#include "../editor/EditorFixtures.h"
#include "../editor/NumberedPreviewCompositor.h"
#include "ExportSheetTestSupport.h"
#include "FakeFilePanel.h"
#include "MemoryDefaults.h"
#include "UiTestSupport.h"

#include <QSemaphore>
#include <QTest>

namespace quillorbit::testing {

using namespace editor_fixtures;

// Holds the editor's background media load until released: the cursor mapping asks it for the
// display's bounds and waits.
class HeldLoad : public DisplayBoundsProvider {
  public:
    std::optional<Rect> displayBounds(quint32) const override {
        gate_.acquire();
        gate_.release();
        return std::nullopt;
    }
    void release() { gate_.release(); }

  private:
    mutable QSemaphore gate_;
};

// Brings pending layouts and the events they cause up to date.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

struct WindowHarness {
    struct Options {
        std::function<void(RecordingProject&)> configure;
        EditorMediaLoading loading = EditorMediaLoading::synchronous;
        std::function<void(EditorServices&)> services;
        bool show = true;
        std::shared_ptr<HeldLoad> held;
        // The preview composes real frames instead of the cheap numbered stand-ins.
        bool realPreview = false;
        // Where an export running at shutdown goes on; none: it stops with the window.
        ExportKeeper* exportKeeper = nullptr;
        // Makes the window's export controller; none: the window's default.
        std::function<std::unique_ptr<ExportVM>()> makeExportController;

        // The load runs in the background and waits for `held` to be released.
        static Options loadingInBackground(std::shared_ptr<HeldLoad> held) {
            Options o;
            o.loading = EditorMediaLoading::background;
            o.configure = [](RecordingProject& p) { p.displayID = 7; };
            o.services = [held](EditorServices& s) { s.displays = held; };
            o.held = held;
            return o;
        }
        // The document's file cannot be written.
        static Options unwritableDocument() {
            Options o;
            o.services = [](EditorServices& s) {
                s.documentPath = [](const QUuid&) {
                    return QStringLiteral("/proc/quillorbit/doc.json");
                };
            };
            return o;
        }
        static Options hidden() {
            Options o;
            o.show = false;
            return o;
        }
    };

    std::unique_ptr<ProjectFolder> folder = ProjectFolder::make(FolderLayout::recordings);
    MemoryDefaults defaults;
    SettingsStore settings{defaults};
    CommandBus bus;
    KeyboardShortcutManager shortcuts{settings, bus};
    std::shared_ptr<FakeFilePanel> panel = std::make_shared<FakeFilePanel>();
    std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
    SheetEnvironment sheet;
    QStringList posted;
    std::shared_ptr<HeldLoad> held;
    std::unique_ptr<EditorWindow> window;

    WindowHarness() : WindowHarness(Options{}) {}
    explicit WindowHarness(const Options& options) {
        QObject::connect(&bus, &CommandBus::posted,
                         [this](const QString& name, const QVariantMap&) { posted << name; });
        held = options.held;
        if (options.configure) {
            options.configure(folder->project);
        }
        EditorWindowServices services;
        services.fillPreviewServices = false;
        services.editor = folder->services();
        services.editor.pasteboard = pasteboard;
        if (!options.realPreview) {
            services.editor.makePreviewCompositor = NumberedPreviewCompositor::factory();
        }
        if (options.services) {
            options.services(services.editor);
        }
        services.mediaLoading = options.loading;
        services.exportSheetServices = [this] { return sheet.services(); };
        services.filePanel = panel;
        services.exportKeeper = options.exportKeeper;
        services.makeExportController = options.makeExportController;
        window = std::make_unique<EditorWindow>(folder->project, settings, bus, shortcuts,
                                                std::move(services));
        window->resize(EditorWindow::kMinimumWidth, EditorWindow::kMinimumHeight);
        if (options.show) {
            show();
        }
    }
    ~WindowHarness() {
        if (held) {
            held->release();  // a load still waiting ends before the window goes
        }
        if (window) {
            window->shutdown();
        }
        window.reset();
    }

    void show() {
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    EditorVM& editor() { return window->editor(); }
    std::optional<QString> status() const { return window->statusMessage(); }
    QString documentPath() const { return folder->documentPath(); }

    // A key press addressed to the window, through the editor's filter only; whether the
    // filter used it.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return window->keyFilter().eventFilter(window->windowHandle(), &event);
    }
};

}  // namespace quillorbit::testing
