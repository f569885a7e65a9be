// The library as a user meets it: a recording opens in the editor from its card and the
// editor closes back to the library.

#include "UserSession.h"

#include "app/MainWindow.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/editorwindow/VideoPreviewView.h"
#include "ui/home/DeferredEditorHost.h"
#include "ui/home/HomeView.h"

#include <gtest/gtest.h>

using namespace quillorbit;
using namespace quillorbit::testing;

TEST(LibraryUser, ACardOpensTheEditorOnItsFirstFrameAndCloseEditorReturns) {
    UserSession session([](UserSession& s) { s.storeCountingRecording("Counting"); });
    // The window manager frames the window.
    EXPECT_NE(session.window().frameGeometry(), session.window().geometry());

    session.openRecording("Counting");
    auto* preview = session.find<VideoPreviewView>();
    ASSERT_TRUE(preview);
    int shown = -1;
    EXPECT_TRUE(UserSession::waitFor([&] {
        const QImage screen = session.screenshot(preview);
        shown = UserSession::countingFrame(screen.pixelColor(screen.rect().center()));
        return shown == 0;
    })) << "the preview shows frame "
        << shown;

    QAbstractButton* close = session.button("Close Editor");
    ASSERT_TRUE(close);
    session.click(close);
    EXPECT_TRUE(UserSession::waitFor([&] { return session.find<EditorWindow>() == nullptr; }));
}
