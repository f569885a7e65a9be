#include "ui/inspector/EditorInspectorView.h"
#include "ui/inspector/look/QuickLookControls.h"
#include "ui/inspector/rows/InspectorSectionCard.h"

#include "FakeFilePanel.h"
#include "MemoryDefaults.h"
#include "ToolFixtures.h"
#include "support/QtPrinters.h"

#include "editor/VideoFrameReader.h"
#include "model/EditorLookPreset.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

// A recorded screen: a light desktop with two windows.
class ScreenReader : public VideoFrameReader {
  public:
    QImage frameAt(double) override {
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(236, 238, 242));
        QPainter p(&image);
        p.fillRect(QRect(160, 140, 980, 640), QColor(255, 255, 255));
        p.fillRect(QRect(160, 140, 980, 48), QColor(52, 120, 246));
        p.fillRect(QRect(980, 420, 760, 520), QColor(40, 44, 52));
        p.fillRect(QRect(980, 420, 760, 48), QColor(90, 96, 110));
        return image;
    }
};

int distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

QColor colourOf(const CodableColor& c) {
    return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g),
                            static_cast<float>(c.b));
}

// Every Quick Look pressed in the panel restyles the preview frame: the recording stays in the
// middle, the canvas corner shows the look's background. The frames are kept as pictures.
TEST(QuickLookPreviewTest, EachLookRestylesThePreviewFrame) {
    const auto folder =
        editor_fixtures::ProjectFolder::make(editor_fixtures::FolderLayout::recordings);
    // The editor opens a reader only for a movie file that exists; the pictures come from the
    // reader below.
    QFile(folder->project.videoFileURL.toLocalFile()).open(QIODevice::WriteOnly);
    EditorServices services = folder->services();
    services.openFrameReader = [](const QString&, double) {
        return std::unique_ptr<VideoFrameReader>(std::make_unique<ScreenReader>());
    };
    auto editor = editor_fixtures::openSynchronously(folder->project, std::move(services));
    editor->setPreviewRenderMode(PreviewRenderMode::quality);
    FakeFilePanel files;
    testing::MemoryDefaults defaults;
    EditorInspectorView view(*editor, files, nullptr, &defaults);
    view.resize(EditorInspectorView::kWidth, 1000);
    view.show();
    InspectorSectionCard* card = view.card("Quick Looks");
    ASSERT_NE(card, nullptr);
    const QList<QuickLookTile*> tiles = card->findChildren<QuickLookTile*>();
    ASSERT_EQ(tiles.size(), 9);

    const QString shots = QStringLiteral(QO_BINARY_DIR "/ui-snapshots");
    QDir().mkpath(shots);
    QSet<QRgb> corners;
    for (QuickLookTile* tile : tiles) {
        const QString name = enumName(namesOf(tile->look()), tile->look());
        SCOPED_TRACE(name.toStdString());
        tile->click();
        const auto frame = editor->getFrame(2.0);
        ASSERT_TRUE(frame);
        frame->save(shots + QStringLiteral("/preview-look-%1.png").arg(name));
        const StylePreset& style = editor->project().style;
        const QColor corner = frame->pixelColor(2, 2);
        corners.insert(corner.rgb());
        if (style.padding < 8) {
            // The recording reaches (nearly) to the edge: no background to look at.
        } else if (style.backgroundType == BackgroundType::solid) {
            EXPECT_LT(distance(corner, colourOf(style.backgroundColor)), 12);
        } else if (style.backgroundType == BackgroundType::gradient) {
            const QColor a = colourOf(style.backgroundGradientColors.value(0));
            const QColor b = colourOf(style.backgroundGradientColors.value(1));
            EXPECT_LT(std::min(distance(corner, a), distance(corner, b)), distance(a, b) + 12);
        }
        // The middle of the canvas is the recording's desktop or one of its windows.
        const QColor middle = frame->pixelColor(frame->width() / 2, frame->height() / 2);
        EXPECT_TRUE(distance(middle, QColor(236, 238, 242)) < 24 ||
                    distance(middle, QColor(255, 255, 255)) < 24 ||
                    distance(middle, QColor(40, 44, 52)) < 24)
            << middle.name().toStdString();
    }
    // The looks do not all share one background.
    EXPECT_GT(corners.size(), 3);
}

}  // namespace
}  // namespace quillorbit
