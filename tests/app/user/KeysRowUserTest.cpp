// The Keys row as a user meets it in the editor: dense typing reads as badges that neither
// overlap nor cover the row's label.

#include "UserSession.h"

#include "model/KeyPressEvent.h"
#include "model/ProjectLibrary.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/timeline/ShortcutTimelineTrackView.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace quillorbit;
using namespace quillorbit::testing;

TEST(KeysRowUser, DenseTypingShowsBadgesClearOfEachOtherAndOfTheLabel) {
    UserSession session([](UserSession& s) {
        UserRecording r = s.storeCountingRecording("Typing");
        // Twelve presses a second from the first frame on, words and shortcuts: closer than the
        // wider badges are wide at the editor's timeline width.
        const QStringList texts{"h", "e", "l", "l", "o", "\u2318\u21e7K",
                                "w", "o", "r", "l", "d", "\u2318S"};
        QList<KeyPressEvent> keys;
        for (int i = 0; i < 48; ++i) {
            KeyPressEvent e;
            e.id = QUuid::createUuid();
            e.timestamp = i / 12.0;
            e.keyCode = static_cast<quint16>(4 + i % 20);
            e.characters = texts[i % texts.size()];
            e.displayString = texts[i % texts.size()];
            keys.append(e);
        }
        const QString path = r.folder + QStringLiteral("/key_events.json");
        KeyPressEvent::writeFile(path, keys);
        r.project.keyEventsFileURL = QUrl::fromLocalFile(path);
        r.project.writeFile(ProjectLibrary::documentPath(r.project.id));
    });
    session.openRecording("Typing");
    ShortcutTimelineTrackView* row = nullptr;
    ASSERT_TRUE(UserSession::waitFor([&] {
        row = session.find<ShortcutTimelineTrackView>();
        return row && !row->badges().isEmpty();
    }));
    UserSession::settle(300);

    const QImage shot = session.screenshot(row);
    const QString folder = QStringLiteral(QO_BINARY_DIR "/ui-snapshots");
    QDir().mkpath(folder);
    shot.save(folder + QStringLiteral("/user-keys-row-dense.png"));

    qsizetype shown = 0;
    double previousRight = row->labelRect().right();
    for (const auto& badge : row->badges()) {
        EXPECT_GT(badge.rect.left(), previousRight) << badge.text.toStdString();
        previousRight = badge.rect.right();
        shown += badge.count;
    }
    EXPECT_EQ(shown + row->hiddenCount(), 48);
}
