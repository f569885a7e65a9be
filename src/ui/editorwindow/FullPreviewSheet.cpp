/*
 * Lays out a transport row above a black stage and ties both to the editor passed in. A new time
 * from the transport or a new render revision from the editor leads to a request for the frame at
 * the transport's time, while the play state reaches the preview by a separate path. The editor is
 * held by reference and must outlive the sheet.
 */
#include "ui/editorwindow/FullPreviewSheet.h"

#include "editor/EditorVM.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/editorwindow/TransportRow.h"
#include "ui/editorwindow/VideoPreviewView.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillorbit {

FullPreviewSheet::FullPreviewSheet(EditorVM& editor, PreviewFrameGate::Clock clock, QWidget* parent)
    : QDialog(parent), editor_(editor) {
    setWindowTitle(QStringLiteral("Preview"));
    setMinimumSize(1120, 720);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* controls = new QWidget(this);
    controls->setAutoFillBackground(true);
    QPalette palette = controls->palette();
    palette.setColor(QPalette::Window, Style::color(NamedColor::windowBackground));
    controls->setPalette(palette);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    transport_ = new TransportRow(editor_, 52, controls);
    row->addWidget(transport_, 1);
    close_ = new QToolButton(controls);
    close_->setIcon(Symbols::icon(QStringLiteral("xmark")));
    close_->setToolTip(QStringLiteral("Close preview"));
    close_->setAutoRaise(true);
    connect(close_, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close_);
    column->addWidget(controls);

    auto* stage = new QWidget(this);
    stage->setAutoFillBackground(true);
    QPalette black = stage->palette();
    black.setColor(QPalette::Window, Qt::black);
    stage->setPalette(black);
    auto* inset = new QVBoxLayout(stage);
    inset->setContentsMargins(18, 18, 18, 18);
    preview_ = new VideoPreviewView(editor_.previewSession(), std::move(clock), stage);
    inset->addWidget(preview_);
    column->addWidget(stage, 1);

    connect(transport_, &TransportRow::currentTimeChanged, this, &FullPreviewSheet::request);
    connect(&editor_, &EditorVM::renderRevisionChanged, this, &FullPreviewSheet::request);
    connect(&editor_, &EditorVM::isPlayingChanged, this,
            [this] { preview_->setPlaying(editor_.isPlaying()); });
    // The signal reports changes only, so a sheet made during playback needs the present state
    // copied once.
    preview_->setPlaying(editor_.isPlaying());
}

void FullPreviewSheet::request() {
    preview_->request(transport_->currentTime(), editor_.renderRevision());
}

// The playhead is read at each showing rather than at construction, so a sheet that is opened
// again starts where the editor is now.
void FullPreviewSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    transport_->setCurrentTime(editor_.playheadTime());
}

// Pausing is tied to hiding because the close button, Escape and closing the window all end in a
// hide event, so no single way out needs its own handling.
void FullPreviewSheet::hideEvent(QHideEvent* event) {
    editor_.pausePlayback();
    QDialog::hideEvent(event);
}

}  // namespace quillorbit
