#include "ui/editorwindow/EditorActionsMenu.h"

#include "editor/EditorVM.h"
#include "ui/common/Symbols.h"
#include "ui/editorwindow/EditorOperations.h"

namespace quillorbit {

EditorActionsMenu::EditorActionsMenu(EditorVM& editor, EditorOperations& operations,
                                     std::function<double()> currentTime, QWidget* parent)
    : QMenu(parent),
      editor_(editor),
      operations_(operations),
      currentTime_(std::move(currentTime)) {
    auto& ops = operations_;
    const auto time = [this] { return currentTime_ ? currentTime_() : editor_.playheadTime(); };
    add(this, QStringLiteral("Smart Finish"), QStringLiteral("wand.and.stars"),
        [&ops] { ops.smartFinish(); });
    addSeparator();
    add(this, QStringLiteral("Add Zoom"), QStringLiteral("plus.magnifyingglass"),
        [&ops, time] { ops.addZoom(time()); });
    rangeRows_ = {
        add(this, QStringLiteral("Cut Selection"), QStringLiteral("scissors"),
            [&ops] { ops.cutSelectedRange(); }),
        add(this, QStringLiteral("Hide Cursor in Selection"), QStringLiteral("cursorarrow.slash"),
            [&ops] { ops.hideCursorInSelectedRange(); }),
        add(this, QStringLiteral("Quiet Segment"), QStringLiteral("speaker.slash"),
            [&ops] { ops.addQuietSegmentInSelectedRange(); }),
    };
    add(this, QStringLiteral("Speed Up Typing"), QStringLiteral("keyboard.badge.ellipsis"),
        [&ops] { ops.speedUpTyping(); });
    captions_ = add(this, QStringLiteral("Generate Captions"), QStringLiteral("captions.bubble"),
                    [&ops] { ops.generateCaptions(); });
    add(this, QStringLiteral("Edit Transcript"), QStringLiteral("text.bubble"),
        [this] { emit captionEditorRequested(); });
    add(this, QStringLiteral("Add Music"), QStringLiteral("music.note"),
        [&ops] { ops.selectBackgroundMusic(); });
    removeMusic_ = add(this, QStringLiteral("Remove Music"), QStringLiteral("speaker.slash"),
                       [&ops] { ops.removeMusic(); });
    QMenu* overlays = addMenu(Symbols::icon(QStringLiteral("rectangle.on.rectangle")),
                              QStringLiteral("Add Overlay"));
    const std::pair<const char*, OverlayType> overlayRows[] = {
        {"Blur", OverlayType::blur},
        {"Highlight", OverlayType::highlight},
        {"Spotlight", OverlayType::spotlight},
        {"Text Callout", OverlayType::text},
    };
    for (const auto& [title, type] : overlayRows) {
        add(overlays, QString::fromLatin1(title), QString(),
            [&ops, time, type = type] { ops.addOverlay(type, time()); });
    }
    add(this, QStringLiteral("Copy Current Frame"), QStringLiteral("photo.on.rectangle"),
        [&ops] { ops.copyCurrentFrame(); });
    add(this, QStringLiteral("Save Current Frame"), QStringLiteral("photo"),
        [&ops] { ops.saveThumbnail(); });
    add(this, QStringLiteral("Extract Raw Assets"), QStringLiteral("shippingbox"),
        [&ops] { ops.exportRawAssets(); });
    addSeparator();
    add(this, QStringLiteral("Save Project"), QStringLiteral("tray.and.arrow.down"),
        [&ops] { ops.saveProject(); });
    add(this, QStringLiteral("Export"), QStringLiteral("square.and.arrow.up"),
        [this] { emit exportRequested(); });

    connect(this, &QMenu::aboutToShow, this, &EditorActionsMenu::refresh);
    for (auto signal : {&EditorVM::selectedRangeStartChanged, &EditorVM::selectedRangeEndChanged,
                        &EditorVM::isGeneratingCaptionsChanged, &EditorVM::projectChanged}) {
        connect(&editor_, signal, this, &EditorActionsMenu::refresh);
    }
    refresh();
}

QAction* EditorActionsMenu::add(QMenu* menu, const QString& title, const QString& symbol,
                                std::function<void()> run) {
    QAction* action =
        symbol.isEmpty() ? menu->addAction(title) : menu->addAction(Symbols::icon(symbol), title);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return action;
}

void EditorActionsMenu::refresh() {
    const bool hasRange = operations_.selectedRange().has_value();
    for (QAction* row : rangeRows_) {
        row->setEnabled(hasRange);
    }
    captions_->setEnabled(editor_.canGenerateCaptions() && !editor_.isGeneratingCaptions());
    removeMusic_->setVisible(editor_.project().style.backgroundMusicURL.has_value());
}

QAction* EditorActionsMenu::action(const QString& title) const {
    for (QAction* row : findChildren<QAction*>()) {
        if (row->text() == title) {
            return row;
        }
    }
    return nullptr;
}

QStringList EditorActionsMenu::visibleTitles() const {
    QStringList titles;
    for (QAction* row : actions()) {
        if (row->isSeparator() || !row->isVisible()) {
            continue;
        }
        titles << row->text();
        if (QMenu* sub = row->menu()) {
            for (QAction* item : sub->actions()) {
                titles << item->text();
            }
        }
    }
    return titles;
}

}  // namespace quillorbit
