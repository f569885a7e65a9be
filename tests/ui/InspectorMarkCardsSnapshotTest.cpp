// Pictures of the watermark, title card, overlay, chapter, audio, utility, share and output
// cards filled from a fixture project, in both modes; every control must lie inside its card.
#include "ui/inspector/EditorInspectorView.h"
#include "ui/inspector/rows/InspectorSectionCard.h"

#include "FakeFilePanel.h"
#include "ToolFixtures.h"
#include "support/QtPrinters.h"

#include <QScrollArea>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

// Gives the cards enough content to show their rows and fields, since an empty project would show
// mostly captions and test little of the layout.
void fill(RecordingProject& p) {
    p.micAudioFileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/microphone.m4a"));
    p.style.watermarkEnabled = true;
    p.style.watermarkText = QStringLiteral("quillorbit.dev");
    p.style.backgroundMusicURL = QUrl::fromLocalFile(QStringLiteral("/tmp/Calm Morning.mp3"));
    p.style.backgroundMusicDuckingEnabled = true;
    // One text and one blur overlay cover both forms of the row, because the text field is shown
    // for text and hidden for blur.
    p.overlayElements = QList<OverlayElement>{
        {QUuid::createUuid(), OverlayType::text, 1, 4, Rect(0.28, 0.74, 0.44, 0.12),
         QStringLiteral("Click Save to keep your work"), 0.75f},
        {QUuid::createUuid(),
         OverlayType::blur,
         2.5,
         5.5,
         Rect(0.32, 0.34, 0.36, 0.18),
         {},
         0.75f}};
    p.titleCardSegments = QList<TitleCardSegment>{
        {QUuid::createUuid(), 0, 2.4, TitleCardKind::intro, TitleCardStyle::cinematic,
         QStringLiteral("Getting started"), QStringLiteral("A two-minute tour"),
         CodableColor{0.23, 0.51, 0.96, 1}, 0.72f},
        {QUuid::createUuid(),
         5,
         7,
         TitleCardKind::section,
         TitleCardStyle::lowerThird,
         QStringLiteral("Key point"),
         {},
         CodableColor{0.95, 0.45, 0.2, 0.8},
         0.5f}};
    p.chapterMarkers = QList<ChapterMarker>{{QUuid::createUuid(), 0, QStringLiteral("Intro")},
                                            {QUuid::createUuid(), 3.5, QStringLiteral("Setup")},
                                            {QUuid::createUuid(), 8, QStringLiteral("Wrap-up")}};
    p.speakerNotes = QStringLiteral("Mention the keyboard shortcut.\nPause after the demo.");
    SharePageSettings share;
    share.titleOverride = QStringLiteral("Getting started");
    share.creatorName = QStringLiteral("Ana Ruiz");
    share.description = QStringLiteral("A short tour of the first steps.");
    share.callToActionLabel = QStringLiteral("Try it");
    share.callToActionURL = QStringLiteral("https://example.com");
    p.sharePageSettings = share;
}

// Every visible widget of the card lies within the card's width.
void expectInside(InspectorSectionCard* card) {
    // findChildren searches all levels, so controls nested inside rows are checked as well as the
    // card's direct children.
    for (QWidget* w : card->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the widget would show if the card did, so fields hidden on
        // purpose are left out. Widgets without width take no space and have no edge to check.
        if (!w->isVisibleTo(card) || w->width() == 0) {
            continue;
        }
        // A widget's own geometry is relative to its direct parent, so its origin is mapped to the
        // card before it is compared with the card's width.
        const QRect r(w->mapTo(card, QPoint(0, 0)), w->size());
        EXPECT_LE(r.right(), card->width())
            << card->title().toStdString() << " " << w->metaObject()->className();
        EXPECT_GE(r.left(), 0) << card->title().toStdString();
    }
}

TEST(InspectorMarkCardsSnapshotTest, FilledCardsFitTheColumn) {
    tool_fixtures::ToolEditor t(fill);
    FakeFilePanel files;
    EditorInspectorView view(*t.editor, files);
    // The width is the one the inspector really uses, while the great height gives the long column
    // of cards room to lie open.
    view.resize(EditorInspectorView::kWidth, 6000);
    view.show();
    struct Shot {
        InspectorMode mode;
        const char* title;
        const char* file;
    };
    // The titles are used to look up the cards and must match them exactly. "Share Page" and
    // "Output" occur in both modes, so the mode is part of the file name to keep one picture from
    // replacing the other.
    const Shot shots[] = {
        {InspectorMode::advanced, "Visual Marks", "advanced-visual-marks"},
        {InspectorMode::advanced, "Chapters & Notes", "advanced-chapters-notes"},
        {InspectorMode::advanced, "Title Cards & Brand", "advanced-title-cards-brand"},
        {InspectorMode::advanced, "Audio", "advanced-audio"},
        {InspectorMode::advanced, "Utilities", "advanced-utilities"},
        {InspectorMode::advanced, "Share Page", "advanced-share-page"},
        {InspectorMode::advanced, "Output", "advanced-output"},
        {InspectorMode::smart, "Story & Brand", "smart-story-brand"},
        {InspectorMode::smart, "Cleanup", "smart-cleanup"},
        {InspectorMode::smart, "Share Page", "smart-share-page"},
        {InspectorMode::smart, "Output", "smart-output"},
    };
    for (const Shot& s : shots) {
        // The mode is set before the lookup because the set of cards depends on it, and the card
        // is looked up again in each round instead of being kept across a change of mode.
        view.setMode(s.mode);
        InspectorSectionCard* card = view.card(QString::fromUtf8(s.title));
        // Stops the test when a title finds no card, as the pointer is dereferenced next.
        ASSERT_NE(card, nullptr) << s.title;
        const QImage image = tool_fixtures::snapshot(
            *card, QStringLiteral("inspector-%1").arg(QLatin1String(s.file)));
        EXPECT_FALSE(image.isNull());
        // A card without content would pass the check of its edges with nothing to measure, so it
        // has to hold at least one item.
        EXPECT_GT(card->content()->count(), 0) << s.title;
        expectInside(card);
        // The card fits the column beside the scroll bar: nothing is cut off at the right.
        EXPECT_LE(card->width(), view.scrollArea()->viewport()->width()) << s.title;
    }
}

}  // namespace
}  // namespace quillorbit
