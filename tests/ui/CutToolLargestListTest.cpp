#include "editor/EditActionRules.h"
#include "ui/tools/CutListView.h"
#include "ui/tools/CutSelection.h"
#include "ui/tools/CutTool.h"

#include "EventLoopWatch.h"
#include "ToolFixtures.h"
#include "UiTestSupport.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using namespace tool_fixtures;

// Each step over the longest cut list may keep the event loop at most this long: the list makes
// rows for the cuts on screen only, where a row per cut took minutes.
constexpr std::chrono::seconds kLongestCutStep{20};

// The longest cut list a project document admits: one-second cuts at whole seconds inside the
// fixture's ten seconds, in time order, as many as fit in the document's limit.
QList<EditAction> largestCutList(RecordingProject project) {
    const QDateTime made = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const auto make = [&](qsizetype i, qsizetype count) {
        const auto start = static_cast<double>(i * 9 / count);
        return EditAction{QUuid::createUuid(),
                          EditAction::EditType::cut,
                          start,
                          start + 1,
                          std::nullopt,
                          EditActionRules::cutDescription(start, start + 1),
                          made};
    };
    project.editActions = QList<EditAction>{make(0, 1)};
    const qsizetype one = project.fileBytes()->size();
    project.editActions.append(make(1, 2));
    const qsizetype each = project.fileBytes()->size() - one;
    const qsizetype count = (RecordingProject::kMaxFileBytes - (one - each)) / each;
    QList<EditAction> cuts;
    cuts.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        cuts.append(make(i, count));
    }
    return cuts;
}

TEST(CutToolLargestListTest, OpensScrollsDeletesAndClosesWithoutBlockingTheEventLoop) {
    // Counted on the document as the editor holds it (opening adds to the stored one).
    const QList<EditAction> cuts = largestCutList(ToolEditor().editor->project());
    ToolEditor t([&](RecordingProject& p) { p.editActions = cuts; });
    // The document holds the list, and one cut more would not fit.
    RecordingProject document = t.editor->project();
    ASSERT_TRUE(document.fileBytes().has_value());
    document.editActions.append(cuts.last());
    ASSERT_FALSE(document.fileBytes().has_value());
    const QList<EditAction> stored = t.editor->editActions();
    ASSERT_EQ(stored.size(), cuts.size());
    ASSERT_GT(stored.size(), 10000);
    std::printf("The largest cut list: %lld cuts\n", static_cast<long long>(stored.size()));

    testing::EventLoopWatch watch(kLongestCutStep);
    watch.step("Opening the cut tool");
    CutTool tool(*t.editor);
    tool.resize(532, 480);
    tool.show();
    ASSERT_TRUE(testing::spinUntil([&] { return tool.isVisible(); }));
    EXPECT_FALSE(tool.cutsSection()->isHidden());
    EXPECT_EQ(tool.listedCuts().size(), stored.size());
    // The rows on screen, not one per cut.
    EXPECT_LT(tool.cutsList()->openRows().size(), 50);
    EXPECT_LT(tool.findChildren<QToolButton*>().size(), 50);
    QWidget* first = tool.row(stored[0].id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("range"))->text(),
              CutSelection::rangeText(stored[0].startTime, stored[0].endTime));
    // A few rows high: the list scrolls inside the panel.
    EXPECT_LT(tool.cutsList()->height(), tool.height());

    watch.step("Scrolling the cut list to its last cut");
    QScrollBar* bar = tool.cutsList()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(testing::spinUntil([&] {
        return tool.cutsList()->openRow(stored.last().id) != nullptr &&
               tool.cutsList()->openRow(stored[0].id) == nullptr;
    }));
    EXPECT_LT(tool.cutsList()->openRows().size(), 50);
    QWidget* last = tool.cutsList()->openRow(stored.last().id);
    EXPECT_TRUE(last->isVisibleTo(&tool));
    EXPECT_EQ(last->findChild<QLabel*>(QStringLiteral("range"))->text(),
              CutSelection::rangeText(stored.last().startTime, stored.last().endTime));

    watch.step("Deleting the last cut through its row");
    auto* trash = last->findChild<QToolButton*>();
    ASSERT_NE(trash, nullptr);
    EXPECT_EQ(trash->accessibleName(), QStringLiteral("Delete cut"));
    trash->click();
    ASSERT_EQ(t.editor->editActions().size(), stored.size() - 1);
    EXPECT_EQ(t.editor->editActions().constLast().id, stored[stored.size() - 2].id);
    EXPECT_EQ(tool.listedCuts().size(), stored.size() - 1);
    EXPECT_EQ(tool.row(stored.last().id), nullptr);
    const EditAction& kept = stored[stored.size() - 2];
    QWidget* before = tool.row(kept.id);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->findChild<QLabel*>(QStringLiteral("range"))->text(),
              CutSelection::rangeText(kept.startTime, kept.endTime));
    EXPECT_LT(tool.cutsList()->openRows().size(), 50);

    watch.step("Scrolling the cut list back to its first cut");
    bar->setValue(0);
    ASSERT_TRUE(testing::spinUntil([&] {
        return tool.cutsList()->openRow(stored[0].id) != nullptr &&
               tool.cutsList()->openRow(kept.id) == nullptr;
    }));

    watch.step("Closing the cut tool");
    tool.close();
    ASSERT_TRUE(testing::spinUntil([&] { return !tool.isVisible(); }));
    watch.step("The test after the tool closed");
}

}  // namespace
}  // namespace quillorbit
