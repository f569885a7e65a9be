#include "ui/inspector/EditorInspectorView.h"

#include "EditorWindowHarness.h"
#include "HomeHarness.h"
#include "LayoutFaults.h"
#include "UiTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

// The sizes a window is seen at: the smallest it allows and a full-HD screen.
struct WindowSize {
    const char* name;
    QSize size;
};

// Brings the window to `size` and returns its layout faults; a picture of it goes with them.
QStringList faultsAt(QWidget& window, const QSize& size, const QString& picture,
                     const QList<testing::LayoutFaults::SharedEdge>& shared = {}) {
    window.resize(size);
    EXPECT_TRUE(testing::spinUntil([&] { return window.size() == size; }, 5000));
    testing::settle();
    testing::renderToPng(window, picture);
    return testing::LayoutFaults::of(window, shared);
}

// The home window with cards of one to three badges, at its smallest size and at 1920x1080:
// every label's and button's text fits, and no two widgets of a layout overlap.
TEST(WindowTextFitTest, HomeWithCards) {
    testing::HomeHarness h;
    const QDateTime created(QDate(2026, 12, 28), QTime(10, 0), Qt::UTC);
    h.store(QStringLiteral("A recording with a title longer than its card"), created);
    h.store(QStringLiteral("Short"), created.addDays(-1));
    h.store(QStringLiteral("Third"), created.addDays(-2));
    HomeView& home = h.make();
    ASSERT_TRUE(h.waitForLoad());
    const WindowSize sizes[] = {{"smallest", QSize(800, 600)}, {"full-hd", QSize(1920, 1080)}};
    for (const WindowSize& s : sizes) {
        SCOPED_TRACE(s.name);
        const QStringList faults =
            faultsAt(home, s.size, QStringLiteral("home-%1").arg(QLatin1String(s.name)));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

// The editor window with every inspector card of both modes shown, at its smallest size and
// at 1920x1080.
TEST(WindowTextFitTest, EditorWithEveryInspectorCard) {
    testing::WindowHarness::Options options;
    options.configure = [](RecordingProject& p) {
        p.chapterMarkers = QList<ChapterMarker>{
            {QUuid::createUuid(), 1.5, QStringLiteral("Introduction to the recording")},
            {QUuid::createUuid(), 61.25, QStringLiteral("Second")}};
    };
    testing::WindowHarness h(options);
    EditorInspectorView* inspector = h.window->inspector();
    const WindowSize sizes[] = {
        {"smallest", QSize(EditorWindow::kMinimumWidth, EditorWindow::kMinimumHeight)},
        {"full-hd", QSize(1920, 1080)}};
    for (const InspectorMode mode : {InspectorMode::smart, InspectorMode::advanced}) {
        inspector->setMode(mode);
        inspector->setFeatureStatusExpanded(true);
        for (const WindowSize& s : sizes) {
            const QString name = QStringLiteral("editor-%1-%2")
                                     .arg(mode == InspectorMode::smart ? "smart" : "advanced",
                                          QLatin1String(s.name));
            SCOPED_TRACE(name.toStdString());
            // At 1040 wide the left column's 720 and the inspector's 320 leave no room for the
            // divider, which lies over the left column's last column of pixels, and over
            // nothing else.
            const QStringList faults =
                faultsAt(*h.window, s.size, name,
                         {{QStringLiteral("editorLeftColumn"), QStringLiteral("editorDivider")}});
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        }
    }
}

}  // namespace
}  // namespace quillorbit
