// The action registry on its own: enabled rules, a background run that disables its action
// until it reports, and the lookup of the window's keys.
#include "ui/commands/EditorActionRegistry.h"

#include "../editor/EditorFixtures.h"

#include "platform/base/Error.h"

#include <QPromise>

#include <gtest/gtest.h>

using namespace quillorbit;
using quillorbit::editor_fixtures::waitFor;

namespace {

// Ties a registry to a log of what it reports. The connection made in the constructor captures
// this, so an instance has to stay at the address where it was built for as long as its registry
// can emit.
struct Registry {
    EditorActionRegistry actions;
    QStringList statuses;
    QList<ActionSurface> reportedTo;  // the place of each status
    Registry() {
        // Both lists grow together on each signal, so index i of reportedTo is the place that
        // statuses[i] went to.
        QObject::connect(&actions, &EditorActionRegistry::statusReported,
                         [this](const QString& id, const QString& s, ActionSurface from) {
                             statuses << id + ": " + s;
                             reportedTo << from;
                         });
    }
};

}  // namespace

// The enabled rule and the run body capture locals by reference, so the test can change the rule's
// answer and count runs after the action has been added.
TEST(EditorActionRegistryTest, RunsOnlyEnabledActionsAndReportsTheirStatus) {
    Registry r;
    bool allowed = false;
    int runs = 0;
    r.actions.add({"a",
                   "A",
                   {},
                   {},
                   [&] { return allowed; },
                   [&](ActionSurface) {
                       ++runs;
                       return ActionRun::done(QStringLiteral("Ran."));
                   }});
    // With an empty rule the action counts as enabled, and done() without a text reports no
    // status. That is why the log at the end holds only the line of "a", although both actions
    // ran.
    r.actions.add({"quiet", "Quiet", {}, {}, {}, [&](ActionSurface) { return ActionRun::done(); }});
    EXPECT_FALSE(r.actions.trigger("a"));
    // An id that was never added is refused with false, just like a disabled action.
    EXPECT_FALSE(r.actions.trigger("missing"));
    EXPECT_EQ(runs, 0);
    // Nothing tells the registry about this flip. The next trigger succeeds because the rule is
    // asked again at that moment, not remembered from an earlier answer.
    allowed = true;
    EXPECT_TRUE(r.actions.trigger("a"));
    EXPECT_TRUE(r.actions.trigger("quiet"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(r.statuses, QStringList{"a: Ran."});
    EXPECT_EQ(r.actions.ids(), (QStringList{"a", "quiet"}));
}

TEST(EditorActionRegistryTest, BackgroundRunDisablesTheActionUntilItReports) {
    Registry r;
    QList<std::shared_ptr<QPromise<QString>>> promises;
    // Each run makes its own promise, since a promise can finish only once. The list keeps it
    // alive after the body returns: a QPromise destroyed unfinished cancels its future, and the
    // run would end early.
    r.actions.add({"copy", "Copy", {}, {}, {}, [&](ActionSurface) {
                       promises.append(std::make_shared<QPromise<QString>>());
                       promises.last()->start();
                       return ActionRun::later(QStringLiteral("Copying..."),
                                               promises.last()->future());
                   }});
    int changes = 0;
    QObject::connect(&r.actions, &EditorActionRegistry::stateChanged, [&] { ++changes; });

    ASSERT_TRUE(r.actions.trigger("copy"));
    EXPECT_TRUE(r.actions.isRunning("copy"));
    EXPECT_FALSE(r.actions.isEnabled("copy"));
    // The refused trigger never reaches the run body, so there is still one promise and no second
    // "Copying..." status.
    EXPECT_FALSE(r.actions.trigger("copy"));
    EXPECT_EQ(promises.size(), 1);
    EXPECT_EQ(r.statuses, QStringList{"copy: Copying..."});

    // The result has to be added before finish(), because a finished future takes no more results.
    // The registry may hear of the end only later, hence the wait before the checks.
    promises.last()->addResult(QStringLiteral("Copied."));
    promises.last()->finish();
    ASSERT_TRUE(waitFor([&] { return !r.actions.isRunning("copy"); }));
    EXPECT_TRUE(r.actions.isEnabled("copy"));
    EXPECT_EQ(r.statuses, (QStringList{"copy: Copying...", "copy: Copied."}));
    // One change when the run starts and one when it ends; the refused trigger in between adds
    // none.
    EXPECT_EQ(changes, 2);

    // A future that fails reports its failure's message.
    ASSERT_TRUE(r.actions.trigger("copy"));
    // The second trigger appended a new promise, so last() is the one still open. A failure must
    // also end the run, or the action would stay disabled.
    promises.last()->setException(
        std::make_exception_ptr(Error(QStringLiteral("copyFailed"), QStringLiteral("Disk full."))));
    promises.last()->finish();
    ASSERT_TRUE(waitFor([&] { return !r.actions.isRunning("copy"); }));
    // Only the id prefix and the message are checked, which leaves the wording around them free.
    EXPECT_TRUE(r.statuses.last().startsWith("copy: ") && r.statuses.last().contains("Disk full."))
        << r.statuses.last().toStdString();
}

// The place that started a run words it and gets its statuses, the late outcome included.
TEST(EditorActionRegistryTest, ARunIsWordedForAndReportedToThePlaceThatStartedIt) {
    Registry r;
    std::shared_ptr<QPromise<QString>> promise;
    // One action answers in two ways: at once for the window, through a future for any other
    // place.
    r.actions.add({"save", "Save", {}, {}, {}, [&](ActionSurface from) {
                       if (from == ActionSurface::window) {
                           return ActionRun::done(QStringLiteral("Saved in the window."));
                       }
                       promise = std::make_shared<QPromise<QString>>();
                       promise->start();
                       return ActionRun::later(QStringLiteral("Saving..."), promise->future());
                   }});
    ASSERT_TRUE(r.actions.trigger("save", ActionSurface::inspector));
    // The promise is set only in the branch for places other than the window, so this shows that
    // the inspector reached the body before the pointer is used.
    ASSERT_TRUE(promise);
    promise->addResult(QStringLiteral("Saved in the panel."));
    promise->finish();
    ASSERT_TRUE(waitFor([&] { return !r.actions.isRunning("save"); }));
    // No place is given here, and the run is worded and logged as the window's, which is the
    // default.
    ASSERT_TRUE(r.actions.trigger("save"));
    EXPECT_EQ(r.statuses, (QStringList{"save: Saving...", "save: Saved in the panel.",
                                       "save: Saved in the window."}));
    // Nobody names the place again when the promise finishes. The second inspector entry shows
    // that the registry kept it from the trigger.
    EXPECT_EQ(r.reportedTo,
              (QList<ActionSurface>{ActionSurface::inspector, ActionSurface::inspector,
                                    ActionSurface::window}));
}

// "left" and "trim" differ only by Shift, which tests that an exact binding wins before Shift is
// dropped: Shift+Left gives "trim", while Shift+F has no binding of its own and falls back to
// "full".
TEST(EditorActionRegistryTest, KeysFindTheirAction) {
    Registry r;
    r.actions.add({"full", "Full", {}, {QKeySequence(Qt::Key_F)}, {}, {}});
    r.actions.add({"left", "Left", {}, {QKeySequence(Qt::Key_Left)}, {}, {}});
    r.actions.add({"trim", "Trim", {}, {QKeySequence(Qt::ShiftModifier | Qt::Key_Left)}, {}, {}});
    // Two keys lead to one action whose rule always says no. The lookup still finds it, as it
    // ignores the rule; only triggering asks.
    r.actions.add({"del",
                   "Delete",
                   {},
                   {QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::Key_Delete)},
                   [] { return false; },
                   {}});
    // The Keypad row matters because some platforms, macOS among them, set that modifier on
    // ordinary arrow keys.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* action;
    } cases[] = {
        {Qt::Key_F, Qt::NoModifier, "full"},
        {Qt::Key_F, Qt::ShiftModifier, "full"},  // Shift dropped when nothing names it
        {Qt::Key_F, Qt::ControlModifier, ""},
        {Qt::Key_Left, Qt::NoModifier, "left"},
        {Qt::Key_Left, Qt::ShiftModifier, "trim"},
        {Qt::Key_Left, Qt::KeypadModifier, "left"},
        {Qt::Key_Delete, Qt::NoModifier, "del"},
        {Qt::Key_Backspace, Qt::NoModifier, "del"},
        {Qt::Key_G, Qt::NoModifier, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(r.actions.actionForKey(c.key, c.modifiers), QString::fromLatin1(c.action));
    }
    // "full" was added without a run body, and its key still counts as handled.
    EXPECT_TRUE(r.actions.triggerKey(Qt::Key_F, Qt::NoModifier));
    EXPECT_FALSE(r.actions.triggerKey(Qt::Key_Delete, Qt::NoModifier));  // disabled
    EXPECT_FALSE(r.actions.triggerKey(Qt::Key_G, Qt::NoModifier));
}
