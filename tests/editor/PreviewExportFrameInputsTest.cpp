// The preview and the export draw the same frame at the same time: both fill the renderer's
// inputs from the render tracks, the preview through the editor, the export through its frame
// assembler.
#include "EditorFixtures.h"
#include "editor/PreviewFrameComposer.h"
#include "editor/VideoFrameReader.h"
#include "export/ExportFrameAssembler.h"
#include "export/ExportTracks.h"

#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace quillorbit {
namespace {

using namespace editor_fixtures;

// The recording's picture at any time: one colour per time, so a picture of the wrong time
// shows.
QImage pictureAt(double t) {
    QImage image(192, 108, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(static_cast<int>(t * 20) % 256, 90, 160));
    return image;
}

class PictureReader : public VideoFrameReader {
  public:
    QImage frameAt(double t) override { return pictureAt(t); }
};

// The editor's real composer, noting the inputs of every frame it prepares.
class NotingCompositor final : public PreviewCompositor {
  public:
    explicit NotingCompositor(std::map<double, VideoRenderer::FrameInputs>* noted)
        : noted_(noted) {}
    void setReaders(VideoFrameReader* source, VideoFrameReader* webcam) override {
        composer_.setReaders(source, webcam);
    }
    void clearCaches() override { composer_.clearCaches(); }
    Drawing prepare(double seconds, const PreviewFrameState& state) override {
        (*noted_)[seconds] = composer_.inputs(seconds, state);
        return [] { return std::optional<QImage>(pictureAt(0)); };
    }

  private:
    std::map<double, VideoRenderer::FrameInputs>* noted_;
    PreviewFrameComposer composer_;
};

void expectSameInputs(const VideoRenderer::FrameInputs& a, const VideoRenderer::FrameInputs& b) {
    EXPECT_EQ(a.sourceFrame, b.sourceFrame);
    EXPECT_EQ(a.timestamp, b.timestamp);
    EXPECT_EQ(a.zoomTransform, b.zoomTransform);
    EXPECT_EQ(a.zoomScale, b.zoomScale);
    EXPECT_EQ(a.motionBlurVelocity, b.motionBlurVelocity);
    EXPECT_EQ(a.cursorPosition, b.cursorPosition);
    EXPECT_EQ(a.cursorVisible, b.cursorVisible);
    EXPECT_EQ(a.cursorAlpha, b.cursorAlpha);
    EXPECT_EQ(a.cursorScale, b.cursorScale);
    EXPECT_EQ(a.isClicking, b.isClicking);
    EXPECT_EQ(a.clickAnimationProgress, b.clickAnimationProgress);
    EXPECT_EQ(a.webcamFrame.has_value(), b.webcamFrame.has_value());
    EXPECT_EQ(a.activeShortcuts, b.activeShortcuts);
    EXPECT_EQ(a.subtitleText, b.subtitleText);
    EXPECT_EQ(a.activeOverlays, b.activeOverlays);
    EXPECT_EQ(a.activeTitleCards, b.activeTitleCards);
    EXPECT_EQ(a.cameraLayoutMode, b.cameraLayoutMode);
    EXPECT_EQ(a.sourceIsOpaque, b.sourceIsOpaque);
}

TEST(PreviewExportFrameInputsTest, PreviewAndExportFillTheSameInputsAtTheSameTime) {
    ZoomSegment manual;
    manual.id = QUuid::createUuid();
    manual.startTime = 3;
    manual.endTime = 5;
    manual.zoomRect = Rect(200, 100, 960, 540);
    manual.source = ZoomSource::manual;
    const struct Case {
        const char* name;
        QList<ZoomSegment> zooms;  // none stored: automatic zooms at the presses (2 s, 6 s)
    } cases[] = {{"automatic zooms", {}}, {"a user-placed zoom", {manual}}};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = ProjectFolder::make();
        RecordingProject p = folder->project;
        // The editor reads a movie only where a file is.
        QFile(p.videoFileURL.toLocalFile()).open(QIODevice::WriteOnly);
        p.zoomSegments = c.zooms;
        p.subtitlesEnabled = true;
        p.showKeyboardShortcuts = true;
        KeyPressEvent shortcut = key(1.0);
        shortcut.modifiers = ModifierFlags(ModifierFlags::kMemberMask);
        KeyPressEvent::writeFile(p.keyEventsFileURL->toLocalFile(), {shortcut, key(4.0)});

        std::map<double, VideoRenderer::FrameInputs> preview;
        EditorServices services = folder->services();
        services.openFrameReader = [](const QString&, double) {
            return std::make_unique<PictureReader>();
        };
        services.makePreviewCompositor = [&preview] {
            return std::make_unique<NotingCompositor>(&preview);
        };
        const auto editor = openSynchronously(p, std::move(services));
        const double fps = previewFrameRate(editor->previewRenderMode());

        ExportProfile profile;
        profile.width = 1280;
        profile.height = 720;
        profile.fps = static_cast<qint64>(fps);
        const ExportFrameAssembler assembler(ExportTracks::prepare(p, profile, kDuration, nullptr));
        ASSERT_FALSE(assembler.tracks().zoomSegments.isEmpty());
        ASSERT_FALSE(assembler.tracks().smoothedCursor.isEmpty());

        // Frames on the preview's grid: a shortcut and a caption, a press in a zoom, a zoom
        // running, another press.
        bool sawShortcut = false;
        bool sawCaption = false;
        bool sawZoom = false;
        bool sawClick = false;
        for (const double frame : {24.0, 48.0, 84.0, 144.0}) {
            const double t = frame / fps;
            SCOPED_TRACE(t);
            ASSERT_TRUE(editor->getFrame(t));
            ASSERT_EQ(preview.count(t), 1u);
            const ExportFrameAssembler::Frame exported =
                assembler.assemble(t, t, pictureAt(t), std::nullopt);
            expectSameInputs(preview.at(t), exported.inputs);
            sawShortcut = sawShortcut || !exported.inputs.activeShortcuts.isEmpty();
            sawCaption = sawCaption || exported.inputs.subtitleText.has_value();
            sawZoom = sawZoom || exported.inputs.zoomScale > 1280.0 / 1920 * 1.2;
            sawClick = sawClick || exported.inputs.clickAnimationProgress.has_value();
        }
        // The frames compared show each track.
        EXPECT_TRUE(sawShortcut && sawCaption && sawZoom && sawClick);
    }
}

}  // namespace
}  // namespace quillorbit
