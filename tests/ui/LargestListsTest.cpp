#include "ui/inspector/rows/ChapterRow.h"
#include "ui/inspector/rows/InspectorTimeField.h"
#include "ui/inspector/story/ChapterListView.h"
#include "ui/inspector/story/ChapterNotesControls.h"

#include "CardWindowHarness.h"
#include "EventLoopWatch.h"
#include "InspectorCardHarness.h"
#include "UiTestSupport.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

// Each step over one of the longest lists may keep the event loop at most this long: the lists
// make rows for the items on screen only, where a row per item took minutes.
constexpr std::chrono::seconds kLongestListStep{20};

// The longest chapter list a project document admits: one-letter titles at whole seconds
// inside the fixture's ten seconds, in time order, as many as fit in the document's limit.
QList<ChapterMarker> largestChapterList(RecordingProject project) {
    const auto make = [](qsizetype i, qsizetype count) {
        return ChapterMarker{QUuid::createUuid(), static_cast<double>(i * 10 / count),
                             QString(QChar(u'a' + static_cast<char16_t>(i % 26)))};
    };
    project.chapterMarkers = QList<ChapterMarker>{make(0, 1)};
    const qsizetype one = project.fileBytes()->size();
    project.chapterMarkers->append(make(1, 2));
    const qsizetype each = project.fileBytes()->size() - one;
    const qsizetype count = (RecordingProject::kMaxFileBytes - (one - each)) / each;
    QList<ChapterMarker> markers;
    markers.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        markers.append(make(i, count));
    }
    return markers;
}

TEST(ChapterListLargestTest, OpensScrollsRemovesAndClosesWithoutBlockingTheEventLoop) {
    // Counted on the document as the editor holds it (opening adds to the stored one).
    const QList<ChapterMarker> markers =
        largestChapterList(tool_fixtures::ToolEditor().editor->project());
    testing::CardHarness h(QStringLiteral("Chapters & Notes"), InspectorMode::advanced,
                           [&](RecordingProject& p) { p.chapterMarkers = markers; });
    // The document holds the list, and one chapter more would not fit.
    RecordingProject document = h.editor().project();
    ASSERT_TRUE(document.fileBytes().has_value());
    document.chapterMarkers->append(markers.last());
    ASSERT_FALSE(document.fileBytes().has_value());
    const QList<ChapterMarker> stored = *h.editor().project().chapterMarkers;
    ASSERT_EQ(stored.size(), markers.size());
    ASSERT_GT(stored.size(), 50000);

    testing::EventLoopWatch watch(kLongestListStep);
    watch.step("Opening the chapters card");
    ChapterNotesControls& c = h.make<ChapterNotesControls>();
    h.showActive();
    EXPECT_TRUE(c.emptyCaption()->isHidden());
    EXPECT_EQ(c.rowOrder().size(), stored.size());
    ChapterRow* first = c.row(stored[0].id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->titleField()->text(), stored[0].title);

    EXPECT_LT(c.list()->openRows().size(), 50);  // the rows on screen, not one per chapter
    card_harness::snapCard(*h.card, QStringLiteral("chapters-longest"));

    watch.step("Scrolling the chapters card to its last chapter");
    QScrollBar* bar = c.list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(testing::spinUntil([&] {
        return c.list()->openRow(stored.last().id) != nullptr &&
               c.list()->openRow(stored[0].id) == nullptr;
    }));
    EXPECT_LT(c.list()->openRows().size(), 50);
    ChapterRow* last = c.list()->openRow(stored.last().id);
    EXPECT_EQ(last->titleField()->text(), stored.last().title);

    watch.step("Removing the last chapter");
    last->removeButton()->click();
    c.refresh();
    EXPECT_EQ(c.rowOrder().size(), stored.size() - 1);
    const ChapterMarker& kept = stored[stored.size() - 2];
    EXPECT_EQ(h.editor().project().chapterMarkers->constLast().id, kept.id);
    ChapterRow* before = c.row(kept.id);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->titleField()->text(), kept.title);

    watch.step("Scrolling the chapters card back to its first chapter");
    bar->setValue(0);
    ASSERT_TRUE(testing::spinUntil([&] { return c.list()->openRow(stored[0].id) != nullptr; }));

    watch.step("Closing the chapters card");
    h.window.close();
    ASSERT_TRUE(testing::spinUntil([&] { return !h.window.isVisible(); }));
    watch.step("The test after the card closed");
}

}  // namespace
}  // namespace quillorbit
