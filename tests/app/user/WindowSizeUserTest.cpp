// The main window's size limits as a user meets them: its minimum is what it shows, so a window
// made as small as the window manager lets it be still shows the whole of the open editor, and
// back on the home screen it shrinks to the home screen's minimum again.

#include "UserSession.h"

#include "app/MainWindow.h"
#include "support/ShownPart.h"
#include "ui/editorwindow/EditorToolbar.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/home/DeferredEditorHost.h"
#include "ui/home/HomeDashboard.h"
#include "ui/home/HomeView.h"
#include "ui/inspector/EditorInspectorView.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <string>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// Asks the window manager for a 600 × 400 window, as a user dragging its corner inwards does,
// and returns the size the window takes, once it is `expected` and what it shows has been laid
// out at `contentSize` (or ten seconds have passed).
QSize shrinkAsFarAsAllowed(UserSession& session, MainWindow& window, QSize expected,
                           const QWidget& content, QSize contentSize) {
    session.xdotool({"windowsize", QString::number(window.winId()), "600", "400"});
    UserSession::waitFor([&] { return window.size() == expected && content.size() == contentSize; },
                         std::chrono::seconds(10));
    return window.size();
}

std::string sizeText(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// Waits until the window manager is told `minimum` as the window's smallest size.
::testing::AssertionResult windowManagerIsTold(const QWidget& window, QSize minimum) {
    if (UserSession::waitFor(
            [&] { return UserSession::windowManagerMinimum(window) == minimum; })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the window manager is told " << sizeText(UserSession::windowManagerMinimum(window))
           << ", not " << sizeText(minimum);
}

void saveScreenshot(UserSession& session, QWidget& window, const QString& name) {
    const QString shot = QStringLiteral(QO_BINARY_DIR "/test-output/%1.png").arg(name);
    QDir().mkpath(QFileInfo(shot).path());
    EXPECT_TRUE(session.screenshot(&window).save(shot));
    std::printf("screenshot: %s\n", qPrintable(shot));
}

TEST(WindowSizeUser, TheWindowsMinimumIsWhatItShowsTheEditorsOrTheHomeScreens) {
    UserSession session([](UserSession& s) { s.storeCountingRecording("Counting"); });
    MainWindow& window = session.window();
    HomeView& home = session.home();
    // The home screen's minimum with the menu bar above it.
    const QSize homeMinimum = HomeView::kMinimumSize + QSize(0, home.y());
    EXPECT_TRUE(windowManagerIsTold(window, homeMinimum));

    // With a recording open, the editor's own minimum below the menu bar and the editor's
    // "Close Editor" row.
    EditorWindow& editor = session.openRecording("Counting");
    const QSize editorMinimum(EditorWindow::kMinimumWidth,
                              EditorWindow::kMinimumHeight + editor.mapTo(&window, QPoint()).y());
    EXPECT_TRUE(windowManagerIsTold(window, editorMinimum));
    const QSize editorSize(EditorWindow::kMinimumWidth, EditorWindow::kMinimumHeight);
    EXPECT_EQ(shrinkAsFarAsAllowed(session, window, editorMinimum, editor, editorSize),
              editorMinimum);
    EXPECT_EQ(editor.size(), editorSize);
    std::printf("editor open: the window manager's minimum %s, the window %s, the editor %s\n",
                sizeText(UserSession::windowManagerMinimum(window)).c_str(),
                sizeText(window.size()).c_str(), sizeText(editor.size()).c_str());
    // Every control of the editor shows whole (those in a part that scrolls once scrolled to),
    // the inspector and the toolbar's right end among them, and the window on the screen.
    const QStringList cut = controlsCutEvenWhenScrolledTo(window);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    for (QWidget* control :
         {static_cast<QWidget*>(editor.inspector()), static_cast<QWidget*>(editor.toolbar()),
          static_cast<QWidget*>(editor.toolbar()->smartFinishButton()),
          static_cast<QWidget*>(editor.toolbar()->exportButton()),
          static_cast<QWidget*>(editor.toolbar()->moreActionsButton()),
          static_cast<QWidget*>(home.editorHost()->closeButton())}) {
        SCOPED_TRACE(control->metaObject()->className());
        EXPECT_TRUE(control->isVisible());
        EXPECT_EQ(shownPart(*control, window),
                  QRegion(QRect(control->mapTo(&window, QPoint()), control->size())));
    }
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));
    saveScreenshot(session, window, QStringLiteral("editor-window-smallest-user"));

    // Back on the home screen the home screen's minimum holds again.
    session.click(home.editorHost()->closeButton());
    ASSERT_TRUE(
        UserSession::waitFor([&] { return home.content() == HomeView::Content::dashboard; }));
    EXPECT_TRUE(windowManagerIsTold(window, homeMinimum));
    EXPECT_EQ(shrinkAsFarAsAllowed(session, window, homeMinimum, home, HomeView::kMinimumSize),
              homeMinimum);
    std::printf("home screen: the window manager's minimum %s, the window %s, the home screen %s\n",
                sizeText(UserSession::windowManagerMinimum(window)).c_str(),
                sizeText(window.size()).c_str(), sizeText(home.size()).c_str());
    const QStringList homeCut = controlsCutEvenWhenScrolledTo(window);
    EXPECT_TRUE(homeCut.isEmpty()) << homeCut.join(QLatin1Char('\n')).toStdString();
    saveScreenshot(session, window, QStringLiteral("home-window-smallest-user"));
}

}  // namespace
