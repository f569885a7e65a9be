// The editor window at its smallest and at a large size, with each tool, the actions menu open
// and the full preview, over a real movie: every toolbar control lies inside the window, the
// tool panel keeps its cap and the preview shows the movie. The pictures are written to
// <build>/ui-snapshots for people to look at.
#include "EditorWindowHarness.h"

#include "editor/EditorVM.h"
#include "editor/PreviewFrameReader.h"
#include "ui/editorwindow/EditorActionsMenu.h"
#include "ui/editorwindow/EditorToolbar.h"
#include "ui/editorwindow/FullPreviewSheet.h"
#include "ui/editorwindow/PreviewArea.h"
#include "ui/editorwindow/ToolPanelArea.h"
#include "ui/editorwindow/VideoPreviewView.h"

#include <QAbstractButton>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// Whether `w` lies wholly inside `window`.
bool inside(QWidget* w, QWidget* window) {
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    return window->rect().contains(r);
}

// How much of the picture is not black.
double litShare(const QImage& image) {
    const QImage small = image.scaled(64, 36).convertToFormat(QImage::Format_RGB32);
    int lit = 0;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            lit += qGray(small.pixel(x, y)) > 24;
        }
    }
    return double(lit) / (small.width() * small.height());
}

}  // namespace

TEST(EditorWindowSnapshotTest, SmallestAndLargeSizesWithEachToolMenuAndFullPreview) {
    WindowHarness::Options options;
    options.configure = [](RecordingProject& p) {
        QProcess::execute(
            QStringLiteral("ffmpeg"),
            {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30:d=10",
             "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-pix_fmt", "yuv420p",
             p.videoFileURL.toLocalFile()});
        p.title = QStringLiteral("Product walkthrough");
    };
    options.services = [](EditorServices& s) { s.openFrameReader = PreviewFrameReader::factory(); };
    options.realPreview = true;
    WindowHarness h(options);
    ASSERT_TRUE(QFileInfo::exists(h.folder->project.videoFileURL.toLocalFile()));
    h.editor().seek(4.2);
    h.editor().setSelectedRangeStart(2.0);
    h.editor().setSelectedRangeEnd(5.0);

    const QSize sizes[] = {{1040, 680}, {1600, 1000}};
    const EditorTool tools[] = {EditorTool::timeline, EditorTool::cut, EditorTool::effects,
                                EditorTool::speed, EditorTool::zoom};
    for (const QSize& size : sizes) {
        const QString prefix =
            QStringLiteral("editor-window-%1x%2").arg(size.width()).arg(size.height());
        h.window->resize(size);
        for (EditorTool tool : tools) {
            SCOPED_TRACE(prefix.toStdString() + " " + toString(tool).toStdString());
            h.editor().setSelectedTool(tool);
            settle();
            VideoPreviewView* preview = h.window->previewArea()->preview();
            ASSERT_NE(preview, nullptr);
            ASSERT_TRUE(waitFor(
                [&] {
                    return !preview->gate().pendingTime() && preview->imageIsExact() &&
                           preview->imageTime() == h.editor().playheadTime();
                },
                30000));  // a full-size frame under the sanitizers, beside seven other tests
            settle();
            EXPECT_EQ(h.window->size(), size);
            EditorToolbar* toolbar = h.window->toolbar();
            for (QWidget* control :
                 {toolbar->toolPicker(), static_cast<QWidget*>(toolbar->moreActionsButton()),
                  static_cast<QWidget*>(toolbar->smartFinishButton()),
                  static_cast<QWidget*>(toolbar->exportButton()),
                  static_cast<QWidget*>(toolbar->iconButton("Undo"))}) {
                EXPECT_TRUE(inside(control, h.window.get())) << control->metaObject()->className();
            }
            EXPECT_LE(h.window->toolPanel()->height(), ToolPanelArea::kMaximumHeight);
            const QImage picture = renderToPng(*h.window, prefix + "-" + toString(tool));
            EXPECT_GT(litShare(preview->image()), 0.5);
            const QPoint middle = preview->mapTo(h.window.get(), preview->rect().center());
            EXPECT_GT(qGray(picture.pixel(middle * h.window->devicePixelRatio())), 24);
            EXPECT_EQ(picture.size(), size * h.window->devicePixelRatio());
        }
        h.editor().setSelectedTool(EditorTool::timeline);
        settle();

        // The actions menu, drawn where it opens under its button.
        EditorActionsMenu* menu = h.window->toolbar()->actionsMenu();
        QToolButton* more = h.window->toolbar()->moreActionsButton();
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
        ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
        QImage composed = h.window->grab().toImage();
        {
            QPainter painter(&composed);
            painter.drawPixmap(h.window->mapFromGlobal(menu->pos()), menu->grab());
        }
        EXPECT_TRUE(menu->action("Cut Selection")->isEnabled());
        composed.save(QStringLiteral(QO_BINARY_DIR "/ui-snapshots/") + prefix + "-menu.png");
        menu->hide();

        h.window->showFullPreview();
        ASSERT_NE(h.window->fullPreview(), nullptr);
        h.window->fullPreview()->resize(size.expandedTo(h.window->fullPreview()->minimumSize()));
        settle();
        VideoPreviewView* full = h.window->fullPreview()->preview();
        ASSERT_TRUE(waitFor([&] {
            return full->framesShown() > 0 && !full->gate().pendingTime() && full->imageIsExact();
        }));
        settle();
        renderToPng(*h.window->fullPreview(), prefix + "-full-preview");
        EXPECT_GT(litShare(full->image()), 0.5);
        h.window->fullPreview()->reject();
        ASSERT_TRUE(waitFor([&] { return h.window->fullPreview() == nullptr; }));
    }

    // Playing: two pictures of the window half a second of playback apart show other frames.
    h.window->resize(sizes[0]);
    settle();
    VideoPreviewView* preview = h.window->previewArea()->preview();
    h.editor().seek(1.0);
    h.editor().startPlayback();
    // The pictures' own times: a stand-in answers a later request with the picture on screen.
    ASSERT_TRUE(waitFor([&] { return preview->pictureTime() > 1.05; }, 20000));
    const double firstTime = *preview->pictureTime();
    const QImage first = preview->image();
    renderToPng(*h.window, QStringLiteral("editor-window-playing-1"));
    ASSERT_TRUE(waitFor([&] { return preview->pictureTime() >= firstTime + 0.5; }, 20000));
    renderToPng(*h.window, QStringLiteral("editor-window-playing-2"));
    h.editor().pausePlayback();
    EXPECT_NE(preview->image(), first);
}
