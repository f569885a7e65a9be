// The library as a user meets it: a recording opens in the editor from its card and the
// editor closes back to the library; a recording whose document cannot be read is a card that
// says so and can still be deleted.

#include "UserSession.h"

#include "app/MainWindow.h"
#include "model/ProjectLibrary.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/editorwindow/VideoPreviewView.h"
#include "ui/home/DeferredEditorHost.h"
#include "ui/home/HomeView.h"
#include "ui/home/RecordingCard.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillorbit;
using namespace quillorbit::testing;

TEST(LibraryUser, ACardOpensTheEditorOnItsFirstFrameAndCloseEditorReturns) {
    // The set-up lambda stores the recording, and the card is then opened by the same name.
    UserSession session([](UserSession& s) { s.storeCountingRecording("Counting"); });
    // The window manager frames the window.
    EXPECT_NE(session.window().frameGeometry(), session.window().geometry());

    session.openRecording("Counting");
    auto* preview = session.find<VideoPreviewView>();
    ASSERT_TRUE(preview);
    // Kept outside the lambda so that the failure message can print the last frame read. The frame
    // number comes from the colour of the preview's centre pixel, and polling allows for a picture
    // that is not drawn yet.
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

TEST(LibraryUser, ADocumentTooLargeToReadIsACardThatSaysWhyAndCanBeDeleted) {
    // Filled in by the set-up lambda and read again after it, for the paths that must be gone at
    // the end.
    UserRecording big;
    UserSession session([&](UserSession& s) {
        s.storeCountingRecording("Readable");
        big = s.storeCountingRecording("Grown");
        QFile document(ProjectLibrary::documentPath(big.project.id));
        ASSERT_TRUE(document.open(QIODevice::Append));
        // Appending the whole limit takes any non-empty document past it: one of 2,000 bytes ends
        // up 2,000 over. The file is closed when the lambda ends, which writes out what is still
        // buffered.
        document.write(QByteArray(RecordingProject::kMaxFileBytes, ' '));
    });
    const QString document = ProjectLibrary::documentPath(big.project.id);
    RecordingCard* card = nullptr;
    ASSERT_TRUE(UserSession::waitFor([&] {
        for (RecordingCard* c : session.window().findChildren<RecordingCard*>()) {
            if (c->isVisible() && c->unreadableReason()) {
                card = c;
            }
        }
        return card != nullptr;
    })) << "no card for the document that cannot be read";
    EXPECT_EQ(*card->unreadableReason(), "The file “" + QFileInfo(document).fileName() +
                                             "” is too large to be a project document.");

    // A click opens no editor.
    session.click(card);
    // There is no event to wait for when nothing should happen, so an editor gets this long to
    // appear before its absence is checked.
    UserSession::settle(300);
    EXPECT_EQ(session.find<EditorWindow>(), nullptr);
    EXPECT_EQ(session.home().content(), HomeView::Content::dashboard);

    // Its menu deletes it, after the question. The menu runs its own event loop, so it is
    // answered from a timer that waits for it.
    QStringList entries;
    bool chosen = false;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        QMenu* menu = session.find<QMenu>();
        if (!menu || chosen) {
            return;
        }
        // Set before the click below, so that a further tick cannot answer the menu a second time.
        chosen = true;
        chooser.stop();
        QAction* remove = nullptr;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                entries << action->text();
            }
            if (action->text() == "Delete") {
                remove = action;
            }
        }
        if (remove) {
            session.click(menu, menu->actionGeometry(remove).center());
        } else {
            // Without a Delete entry the menu still has to close, or its event loop would keep
            // running; the comparison of entries below then reports the failure.
            menu->close();
        }
    });
    // Started before the click that opens the menu, because the menu's own loop may hold up the
    // lines after that click.
    chooser.start(50);
    session.click(card, {-1, -1}, 3);
    ASSERT_TRUE(UserSession::waitFor([&] { return chosen; })) << "no menu";
    EXPECT_EQ(entries, QStringList({"Reveal Files", "Delete"}));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(
        UserSession::waitFor([&] { return (box = session.find<QMessageBox>()) != nullptr; }));
    QAbstractButton* confirm = nullptr;
    // Found by its text, so the order of the buttons in the box does not matter.
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == "Delete") {
            confirm = b;
        }
    }
    ASSERT_TRUE(confirm);
    session.click(confirm);
    EXPECT_TRUE(UserSession::waitFor([&] {
        // Two recordings were stored, so one remaining card means that only the deleted one went.
        // Hidden cards count too, so the wait lasts until the old card object is destroyed.
        return !QFileInfo::exists(document) && !QFileInfo::exists(big.folder) &&
               session.window().findChildren<RecordingCard*>().size() == 1;
    })) << "the recording was not deleted";
}
