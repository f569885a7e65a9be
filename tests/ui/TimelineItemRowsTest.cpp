#include "TimelineTestSupport.h"
#include "UiTestSupport.h"

#include "ui/timeline/ItemTrackView.h"
#include "ui/timeline/ShortcutTimelineTrackView.h"
#include "ui/timeline/TimelineBlockLabels.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>

#include "ui/common/Style.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillorbit {
namespace {

using namespace timeline_testing;

struct ItemRow {
    ItemTrackView view;
    ItemRow(ItemTrackKind kind, EditorVM& editor) : view(kind, editor) {
        view.resize(kWidth, view.height());
        view.show();
    }
    void choose(const QString& entry) {
        for (QAction* action : view.addMenu()->actions()) {
            if (action->text() == entry) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no add entry " << entry.toStdString();
    }
};

TEST(ItemTracks, AddMenusPlaceItemsAtThePlayheadOrTheRecordingsEnds) {
    TimelineFixture f;
    ItemRow cards(ItemTrackKind::titleCards, *f.editor);
    QStringList titles;
    for (QAction* action : cards.view.addMenu()->actions()) {
        titles << action->text();
    }
    EXPECT_EQ(titles, (QStringList{"Intro", "Section", "Outro"}));
    f.editor->setPlayheadTime(5);
    cards.choose("Intro");
    cards.choose("Outro");
    cards.choose("Section");
    const QList<TitleCardSegment> added = f.editor->titleCards();
    ASSERT_EQ(added.size(), 3);
    EXPECT_DOUBLE_EQ(added[0].startTime, 0);
    EXPECT_DOUBLE_EQ(added[1].startTime, 5);
    EXPECT_NEAR(added[2].startTime, 10 - 2.2, 1e-9);
    EXPECT_NEAR(added[2].endTime, 10, 1e-9);
    // The outro reaches under the add menu, which stays reachable above it.
    QWidget* addButton = cards.view.addMenu()->parentWidget();
    const QPointF menuCentre = addButton->geometry().center();
    EXPECT_TRUE(cards.view.block(added[2].id)->geometry().contains(menuCentre.toPoint()));
    EXPECT_EQ(&widgetAt(cards.view, menuCentre), addButton);
    // The last one added is selected and drawn so.
    EXPECT_TRUE(cards.view.block(added[1].id)->state().isSelected);
    EXPECT_FALSE(cards.view.block(added[0].id)->state().isSelected);

    ItemRow segments(ItemTrackKind::effectSegments, *f.editor);
    f.editor->setPlayheadTime(8);
    segments.choose("Quiet Section");
    ASSERT_EQ(f.editor->effectSegments().size(), 1);
    EXPECT_DOUBLE_EQ(f.editor->effectSegments()[0].startTime, 8);
    EXPECT_DOUBLE_EQ(f.editor->effectSegments()[0].endTime, 10);
    EXPECT_EQ(f.editor->effectSegments()[0].name, "Quiet Section");

    ItemRow overlays(ItemTrackKind::overlays, *f.editor);
    overlays.choose("Text");
    ASSERT_EQ(f.editor->overlays().size(), 1);
    EXPECT_DOUBLE_EQ(f.editor->overlays()[0].startTime, 8);
    EXPECT_DOUBLE_EQ(f.editor->overlays()[0].endTime, 10);

    // Without a webcam recording a layout is refused.
    ItemRow layouts(ItemTrackKind::cameraLayouts, *f.editor);
    const qsizetype steps = f.editor->undoStack().size();
    layouts.choose("Split");
    EXPECT_TRUE(f.editor->cameraLayouts().isEmpty());
    EXPECT_EQ(f.editor->undoStack().size(), steps);
    EXPECT_TRUE(layouts.view.blockIds().isEmpty());
}

TEST(ItemTracks, NoSegmentInAProjectWithoutLength) {
    TimelineFixture f(0);
    ItemRow segments(ItemTrackKind::effectSegments, *f.editor);
    segments.choose("Focus Section");
    EXPECT_TRUE(f.editor->effectSegments().isEmpty());
}

TEST(ItemTracks, ClicksSelectAndSeekAndASegmentOpensTheEffectsTool) {
    TimelineFixture f;
    ItemRow cards(ItemTrackKind::titleCards, *f.editor);
    ItemRow segments(ItemTrackKind::effectSegments, *f.editor);
    f.editor->addTitleCard(TitleCardKind::section, 2);
    const auto segment = f.editor->addEffectSegment(5, 8, EffectSegmentPreset::focus);
    ASSERT_TRUE(segment.has_value());
    f.editor->setPlayheadTime(0);

    timeline_testing::click(cards.view, {300, 18});
    EXPECT_EQ(f.editor->selectedTimelineItem()->kind, TimelineSelection::Kind::titleCard);
    EXPECT_DOUBLE_EQ(f.editor->playheadTime(), 2);
    EXPECT_EQ(f.editor->selectedTool(), EditorTool::timeline);

    timeline_testing::click(segments.view, {650, 18});
    EXPECT_EQ(f.editor->selectedTimelineItem(),
              (TimelineSelection{TimelineSelection::Kind::effectSegment, segment->id}));
    EXPECT_EQ(f.editor->selectedTool(), EditorTool::effects);
    EXPECT_DOUBLE_EQ(f.editor->playheadTime(), 5);
    EXPECT_TRUE(segments.view.block(segment->id)->state().isSelected);
}

TEST(ItemTracks, ADragIsOneUndoStepAndAMenuChoiceIsOneToo) {
    TimelineFixture f;
    ItemRow cards(ItemTrackKind::titleCards, *f.editor);
    f.editor->addTitleCard(TitleCardKind::section, 1);  // 1 to 3 s
    const TitleCardSegment original = f.editor->titleCards().first();
    const qsizetype steps = f.editor->undoStack().size();

    drag(cards.view, {200, 18}, {500, 18}, 12);
    EXPECT_NEAR(f.editor->titleCards().first().startTime, 4, 1e-9);
    EXPECT_NEAR(f.editor->titleCards().first().endTime, 6, 1e-9);
    EXPECT_EQ(f.editor->undoStack().size(), steps + 1);
    EXPECT_FALSE(f.editor->isTimelineItemInteractionActive());
    f.editor->undo();
    EXPECT_EQ(f.editor->titleCards().first(), original);

    // With Shift held (the row's extend mode) a drag moves one side only.
    cards.view.setExtendsWithShift(true);
    drag(cards.view, {200, 18}, {400, 18}, 5);
    EXPECT_NEAR(f.editor->titleCards().first().startTime, 1, 1e-9);
    EXPECT_NEAR(f.editor->titleCards().first().endTime, 5, 1e-9);
    cards.view.setExtendsWithShift(false);
    f.editor->undo();

    // A style chosen in the block's menu: stored at once, one undo step.
    EditableTimelineBlock* block = cards.view.block(original.id);
    ASSERT_NE(block, nullptr);
    QStringList entries;
    for (const auto& entry : block->menuEntries()) {
        entries << entry.title;
    }
    EXPECT_EQ(entries, (QStringList{"Cinematic", "Clean", "Gradient", "Lower Third", "Remove"}));
    EXPECT_TRUE(block->menuEntries().last().destructive);
    const qsizetype before = f.editor->undoStack().size();
    block->triggerMenuEntry(1);
    EXPECT_EQ(f.editor->titleCards().first().style, TitleCardStyle::clean);
    EXPECT_EQ(f.editor->undoStack().size(), before + 1);
    f.editor->undo();
    EXPECT_EQ(f.editor->titleCards().first().style, original.style);
    // Remove from the same menu: one more step, and the block goes.
    cards.view.block(original.id)->triggerMenuEntry(4);
    EXPECT_TRUE(f.editor->titleCards().isEmpty());
    EXPECT_EQ(cards.view.block(original.id), nullptr);
}

// A drag that ends where it began is one undo step, as any drag, and so is a menu choice of what
// the block already shows; a press and release without a move is no change and takes none.
TEST(ItemTracks, AGestureThatChangesNothingIsStillOneUndoStep) {
    TimelineFixture f;
    ItemRow cards(ItemTrackKind::titleCards, *f.editor);
    f.editor->addTitleCard(TitleCardKind::section, 1);  // 1 to 3 s, lower third
    const TitleCardSegment original = f.editor->titleCards().first();
    const qsizetype steps = f.editor->undoStack().size();

    // A click: no change, no step.
    QWidget& clicked = widgetAt(cards.view, {200, 18});
    mouse(cards.view, clicked, QEvent::MouseButtonPress, {200, 18});
    mouse(cards.view, clicked, QEvent::MouseButtonRelease, {200, 18});
    EXPECT_EQ(f.editor->undoStack().size(), steps);

    // Away by 1 s and back, one press.
    QWidget& block = widgetAt(cards.view, {200, 18});
    mouse(cards.view, block, QEvent::MouseButtonPress, {200, 18});
    for (const double x : {240.0, 300.0, 250.0, 200.0}) {
        mouse(cards.view, block, QEvent::MouseMove, {x, 18});
    }
    mouse(cards.view, block, QEvent::MouseButtonRelease, {200, 18});
    EXPECT_FALSE(f.editor->isTimelineItemInteractionActive());
    EXPECT_EQ(f.editor->titleCards().first(), original);
    EXPECT_EQ(f.editor->undoStack().size(), steps + 1);

    cards.view.block(original.id)->triggerMenuEntry(3);  // "Lower Third" again
    EXPECT_EQ(f.editor->titleCards().first(), original);
    EXPECT_EQ(f.editor->undoStack().size(), steps + 2);

    f.editor->undo();
    f.editor->undo();
    ASSERT_EQ(f.editor->titleCards().size(), 1);
    EXPECT_EQ(f.editor->titleCards().first(), original);
    f.editor->undo();  // the third undo takes back the card
    EXPECT_TRUE(f.editor->titleCards().isEmpty());
}

TEST(ItemTracks, ProjectTextIsShownAsPlainText) {
    TimelineFixture f;
    ItemRow cards(ItemTrackKind::titleCards, *f.editor);
    f.editor->addTitleCard(TitleCardKind::section, 1);
    TitleCardSegment card = f.editor->titleCards().first();
    const QString markup = QStringLiteral("<b>Big</b> &amp; <i>bold</i>");
    card.title = markup;
    f.editor->updateTitleCard(card);
    f.editor->clearTimelineSelection();  // no outline in the picture
    EditableTimelineBlock* block = cards.view.block(card.id);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->state().look.text, markup);
    // Painted literally: the orange symbol and text span the literal string's width, which
    // rich text ("Big & bold") would not reach.
    block->setState([&] {
        auto s = block->state();
        s.totalWidth = 6000;  // wide enough for the whole title
        return s;
    }());
    const QImage image = block->grab().toImage();
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 20; x < image.width() - 20; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && c.red() > 200 && c.green() < 170 && c.blue() < 90) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    const QFontMetricsF metrics(Style::font(TextStyle::caption2Semibold));
    ASSERT_GT(right, left);
    EXPECT_GT(right - left, metrics.horizontalAdvance(QStringLiteral("Big & bold")) + 30);
    EXPECT_GT(right - left, metrics.horizontalAdvance(markup) - 4);
    EXPECT_LT(right - left, metrics.horizontalAdvance(markup) + 16 + 4);  // with the symbol
    EXPECT_EQ(TimelineBlockLabels::menuText("Hide all ⌘&S"), "Hide all ⌘&&S");
}

TEST(BlockLabels, KindNamesTrimmedTextAndZoomTexts) {
    TitleCardSegment card;
    card.kind = TitleCardKind::outro;
    card.title = "   ";
    EXPECT_EQ(TimelineBlockLabels::titleCardLabel(card), "Outro");
    card.title = " Hi ";
    EXPECT_EQ(TimelineBlockLabels::titleCardLabel(card), " Hi ");
    OverlayElement overlay;
    overlay.type = OverlayType::text;
    overlay.text = " Note \n";
    EXPECT_EQ(TimelineBlockLabels::overlayLabel(overlay), "Note");
    overlay.text = " ";
    EXPECT_EQ(TimelineBlockLabels::overlayLabel(overlay), "Text");
    overlay.type = OverlayType::blur;
    overlay.text = "ignored";
    EXPECT_EQ(TimelineBlockLabels::overlayLabel(overlay), "Blur");
    ZoomSegment zoom;
    EXPECT_EQ(TimelineBlockLabels::zoomLabel(zoom), "Full");
    zoom.zoomRect = Rect(0, 0, 10, 10);
    EXPECT_EQ(TimelineBlockLabels::zoomLabel(zoom), "Zoom");
}

// The key-badge row over presses written to the project's key-events file.
struct KeysFixture {
    TimelineFixture f;
    QString file = f.folder->path("key_events.json");
    explicit KeysFixture(const QList<KeyPressEvent>& keys) {
        KeyPressEvent::writeFile(file, keys);
        f.editor = openSynchronously(f.folder->project, f.folder->services());
    }
};

KeyPressEvent shortcutPress(double t, const QString& text) {
    KeyPressEvent e = key(t);
    e.displayString = text;
    return e;
}

// Every badge clear of the "Keys" label, of the count at the right end and of its neighbours,
// and every recorded press either in a badge or in the count.
void expectReadable(const ShortcutTimelineTrackView& row, qsizetype recorded) {
    const auto badges = row.badges();
    const QString count = "+" + QString::number(row.hiddenCount());
    const double end =
        row.width() - 8 -
        (row.hiddenCount() > 0
             ? QFontMetricsF(Style::font(TextStyle::caption2Semibold)).horizontalAdvance(count)
             : 0);
    qsizetype counted = 0;
    double previousRight = row.labelRect().right();
    for (const auto& badge : badges) {
        EXPECT_GT(badge.rect.left(), previousRight) << badge.text.toStdString();
        EXPECT_LT(badge.rect.right(), end) << badge.text.toStdString();
        previousRight = badge.rect.right();
        counted += badge.count;
        EXPECT_EQ(badge.text, badge.count == 1 ? badge.event.displayString
                                               : badge.event.displayString + " +" +
                                                     QString::number(badge.count - 1));
    }
    EXPECT_EQ(counted + row.hiddenCount(), recorded);
}

TEST(KeyBadgeTrack, SamplesBadgesAndCountsTheRest) {
    QList<KeyPressEvent> keys;
    for (int i = 0; i < 40; ++i) {
        keys.append(shortcutPress(i * 0.25, QStringLiteral("a")));
    }
    KeysFixture k(keys);
    ShortcutTimelineTrackView row(*k.f.editor);
    row.resize(280, row.height());  // 10 buckets of a second each
    EXPECT_EQ(row.hiddenCount(), 30);
    expectReadable(row, keys.size());
    // Away from the label and the count a badge sits at its time.
    const auto badges = row.badges();
    const auto middle = std::find_if(badges.cbegin(), badges.cend(),
                                     [](const auto& b) { return b.event.timestamp == 5; });
    ASSERT_NE(middle, badges.cend());
    EXPECT_EQ(middle->count, 1);
    EXPECT_DOUBLE_EQ(middle->rect.center().x(), 140);
    // Too narrow for a badge beside the label: everything sampled is one badge after it.
    row.resize(30, row.height());
    ASSERT_EQ(row.badges().size(), 1);
    EXPECT_GE(row.badges().first().rect.left(), row.labelRect().right());
    EXPECT_EQ(row.badges().first().count + row.hiddenCount(), keys.size());
}

TEST(KeyBadgeTrack, DenseTypingMergesBadgesThatWouldOverlap) {
    // Typing from the first second on, three presses a second with shortcuts among them, seen
    // at the timeline's widths from 1× to 2.4×.
    QList<KeyPressEvent> keys;
    const QStringList texts{"h", "e", "l", "l", "o",  "⌘⇧K",   "⌃←", "w",
                            "o", "r", "l", "d", "⌘S", "Space", "⌫"};
    for (int i = 0; i < 27; ++i) {
        keys.append(shortcutPress(i / 3.0, texts[i % texts.size()]));
    }
    KeysFixture k(keys);
    ShortcutTimelineTrackView row(*k.f.editor);
    for (const int width : {200, 2160, 900}) {
        SCOPED_TRACE(width);
        row.resize(width, row.height());
        expectReadable(row, keys.size());
    }
    // At 1× the presses are 30 points apart, closer than most badges are wide.
    const auto badges = row.badges();
    EXPECT_TRUE(
        std::any_of(badges.cbegin(), badges.cend(), [](const auto& b) { return b.count > 1; }));
    testing::renderToPng(row, "timeline-keys-dense");
    // Presses far apart keep a badge each, at their times.
    KeysFixture sparse({shortcutPress(2, "⌘C"), shortcutPress(5, "⌘V"), shortcutPress(8, "a")});
    ShortcutTimelineTrackView spread(*sparse.f.editor);
    spread.resize(kWidth, spread.height());
    expectReadable(spread, 3);
    ASSERT_EQ(spread.badges().size(), 3);
    EXPECT_DOUBLE_EQ(spread.badges()[1].rect.center().x(), 500);
    EXPECT_EQ(spread.badges()[1].text, "⌘V");
    // The first press of the recording is pushed off the label, not drawn over it.
    KeysFixture first({shortcutPress(0, "⌘⇧K")});
    ShortcutTimelineTrackView opening(*first.f.editor);
    opening.resize(kWidth, opening.height());
    expectReadable(opening, 1);
}

TEST(KeyBadgeTrack, HidingRewritesTheFileAndDeletesItWhenEmptied) {
    const QList<KeyPressEvent> keys{shortcutPress(1, "⌘S"), shortcutPress(2, "⌘C"),
                                    shortcutPress(3, "⌘S"), shortcutPress(4, "⇧⌘S"),
                                    shortcutPress(5, "⌘S")};
    KeysFixture k(keys);
    ShortcutTimelineTrackView row(*k.f.editor);
    row.resize(kWidth, row.height());
    row.show();
    const qsizetype steps = k.f.editor->undoStack().size();

    // A click on a badge hides that press.
    ASSERT_EQ(row.badges().size(), 5);
    timeline_testing::click(row, row.badges()[1].rect.center());
    EXPECT_EQ(KeyPressEvent::readFile(k.file).size(), 4);
    EXPECT_EQ(row.badges().size(), 4);

    // "Hide all ⌘S" leaves the other modifier set and the order of the rest.
    row.hideAllMatching("⌘S");
    QStringList left;
    for (const auto& e : KeyPressEvent::readFile(k.file)) {
        left << e.displayString;
    }
    EXPECT_EQ(left, QStringList{"⇧⌘S"});
    EXPECT_TRUE(row.statusText().isEmpty());

    // Hiding the last press deletes the file and the document's reference.
    row.hidePress(k.f.editor->recordedKeyEvents().first().id);
    EXPECT_FALSE(QFileInfo::exists(k.file));
    EXPECT_FALSE(k.f.editor->project().keyEventsFileURL.has_value());
    EXPECT_TRUE(row.badges().isEmpty());
    EXPECT_EQ(k.f.editor->undoStack().size(), steps + 3);  // one step per hiding
}

// A removal that cannot be kept changes nothing, and the row says why in the editor's own
// words: a key file that cannot be written, or a document that would grow past its limit (the
// presses move from a file named outside the media folder into one of the folder's own, whose
// longer name the document, full to its last byte, cannot take).
TEST(KeyBadgeTrack, ARefusedRemovalIsShownInTheRowWithItsReason) {
    const QList<KeyPressEvent> keys{shortcutPress(1, "a"), shortcutPress(2, "b")};
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath("k.json");
    struct Case {
        const char* name;
        std::function<void(TimelineFixture&)> prepare;
        QString reason;  // the row's text starts with it
    };
    const Case cases[] = {
        {"media folder gone",
         [&](TimelineFixture& f) {
             KeyPressEvent::writeFile(f.folder->path("key_events.json"), keys);
             f.editor = openSynchronously(f.folder->project, f.folder->services());
             QDir(f.folder->path(QString())).removeRecursively();
         },
         "Key presses could not be saved: "},
        {"document at its limit",
         [&](TimelineFixture& f) {
             KeyPressEvent::writeFile(outsideFile, keys);
             RecordingProject p = f.folder->project;
             p.keyEventsFileURL = QUrl::fromLocalFile(outsideFile);
             const auto savedSize = [](RecordingProject copy) {
                 copy.sanitizeForUse();
                 return qint64(QJsonDocument(copy.toJson()).toJson(QJsonDocument::Compact).size());
             };
             p.speakerNotes = QString();
             p.speakerNotes = QString(RecordingProject::kMaxFileBytes - savedSize(p), 'n');
             ASSERT_EQ(savedSize(p), RecordingProject::kMaxFileBytes);
             f.editor = openSynchronously(p, f.folder->services());
         },
         EditorVM::tooLargeChangeMessage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f;
        c.prepare(f);
        ASSERT_EQ(f.editor->recordedKeyEvents().size(), 2);
        ShortcutTimelineTrackView row(*f.editor);
        row.resize(kWidth, row.height());
        ::testing::internal::CaptureStdout();
        row.hidePress(f.editor->recordedKeyEvents().first().id);
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(row.statusText().startsWith(c.reason)) << row.statusText().toStdString();
        EXPECT_GT(row.statusText().size(),
                  QStringLiteral("Key presses could not be saved: ").size());
        EXPECT_EQ(f.editor->recordedKeyEvents().size(), 2);  // a refused removal changes nothing
    }
}

}  // namespace
}  // namespace quillorbit
