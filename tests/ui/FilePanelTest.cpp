// Where the file panels open and what they offer first, through the real Qt dialogs.
#include "ui/common/FilePanelFolders.h"
#include "ui/common/QtFilePanel.h"
#include "ui/tools/CaptionEditorTexts.h"

#include "MemoryDefaults.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

// A home of its own, with the desktop's Videos, Pictures and Documents folders (no Music).
class FilePanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = {qgetenv("HOME"), qgetenv("XDG_CONFIG_HOME")};
        qputenv("HOME", QFile::encodeName(home_.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(".config")));
        for (const char* folder : {"Videos", "Pictures", "Documents", "elsewhere"}) {
            QDir(home_.path()).mkpath(QString::fromLatin1(folder));
        }
    }
    void TearDown() override {
        qputenv("HOME", saved_.first);
        qputenv("XDG_CONFIG_HOME", saved_.second);
    }
    QString path(const QString& name) const { return home_.filePath(name); }
    QString file(const QString& name) const {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return QFileInfo(f).absoluteFilePath();
    }

    QTemporaryDir home_;
    std::pair<QByteArray, QByteArray> saved_;
};

// What the next file dialog showed when it came up: its folder and its filters.
struct Seen {
    QString folder;
    QString filter;
    QStringList filters;
};

// Answers the next file dialog once it is on screen: picks `pick`, or cancels without one.
void answerNextDialog(Seen& seen, std::optional<QString> pick) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, &seen, pick] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog == nullptr || !dialog->isVisible()) {
                continue;
            }
            timer->stop();
            timer->deleteLater();
            seen = {QDir::cleanPath(dialog->directory().absolutePath()),
                    dialog->selectedNameFilter(), dialog->nameFilters()};
            if (pick) {
                dialog->selectFile(*pick);
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                dialog->reject();
            }
            return;
        }
    });
    timer->start();
}

TEST_F(FilePanelTest, KindsOfFileTheirDesktopFolderAndTheLastOneUsed) {
    using Kind = FilePanelFolders::Kind;
    struct Case {
        QList<FileKind> kinds;
        Kind kind;
    };
    const QList<Case> cases{
        {CaptionEditorTexts::importKinds(), Kind::captions},
        {{FileKind::subRip()}, Kind::captions},
        {{FileKind::json()}, Kind::documents},
        {{FileKind::plainText()}, Kind::documents},
        {{FileKind::png(), {"image/jpeg", "jpg"}}, Kind::pictures},
        {{FileKind::anyAudio(), FileKind::anyVideo()}, Kind::music},
        {{{"video/mp4", "mp4"}}, Kind::movies},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilePanelFolders::kindOf(c.kinds), c.kind)
            << c.kinds.first().mimeType.toStdString();
    }

    testing::MemoryDefaults defaults;
    FilePanelFolders folders(defaults);
    EXPECT_EQ(folders.startFolder(Kind::movies), path("Videos"));
    EXPECT_EQ(folders.startFolder(Kind::pictures), path("Pictures"));
    EXPECT_EQ(folders.startFolder(Kind::captions), path("Documents"));
    EXPECT_EQ(folders.startFolder(Kind::music), QDir::homePath());  // no Music folder
    folders.remember(Kind::captions, file("elsewhere/talk.srt"));
    folders.remember(Kind::folders, path("elsewhere"));
    EXPECT_EQ(folders.startFolder(Kind::captions), path("elsewhere"));
    EXPECT_EQ(folders.startFolder(Kind::folders), path("elsewhere"));
    EXPECT_EQ(folders.startFolder(Kind::documents), path("Documents"));  // a kind of its own
    // A remembered folder that is gone gives way to the desktop's.
    ASSERT_TRUE(QDir(path("elsewhere")).removeRecursively());
    EXPECT_EQ(folders.startFolder(Kind::captions), path("Documents"));
}

TEST_F(FilePanelTest, PanelsOpenWhereTheirKindWasLastUsedAndOfferEveryAcceptedType) {
    auto defaults = std::make_shared<testing::MemoryDefaults>();
    QtFilePanel panel(defaults);

    // Caption import: the desktop's Documents folder, every accepted type offered first.
    Seen seen;
    const QString srt = file("elsewhere/talk.srt");
    answerNextDialog(seen, srt);
    EXPECT_EQ(panel.openFile(nullptr, "Import Captions", CaptionEditorTexts::importKinds()), srt);
    EXPECT_EQ(seen.folder, path("Documents"));
    EXPECT_TRUE(seen.filter.startsWith("All supported files (")) << seen.filter.toStdString();
    for (const char* pattern : {"*.json", "*.txt", "*.srt", "*.vtt"}) {
        EXPECT_TRUE(seen.filter.contains(QLatin1String(pattern))) << pattern;
    }
    EXPECT_EQ(seen.filters.size(), 5);

    // The next caption panel opens where the last one was confirmed; a cancelled one of another
    // kind changes nothing.
    answerNextDialog(seen, std::nullopt);
    EXPECT_EQ(panel.saveFile(nullptr, "Export Captions", FileKind::webVtt(), "captions.vtt"),
              std::nullopt);
    EXPECT_EQ(seen.folder, path("elsewhere"));
    answerNextDialog(seen, std::nullopt);
    EXPECT_EQ(panel.openFile(nullptr, QString(), {FileKind::png(), {"image/jpeg", "jpg"}}),
              std::nullopt);
    EXPECT_EQ(seen.folder, path("Pictures"));
    EXPECT_TRUE(seen.filter.contains("*.png") && seen.filter.contains("*.jpg"));
    answerNextDialog(seen, std::nullopt);
    EXPECT_EQ(panel.openFile(nullptr, QString(), {FileKind::json()}), std::nullopt);
    EXPECT_EQ(seen.folder, path("Documents"));
    EXPECT_EQ(seen.filters.size(), 1);

    // An export's Save As: the desktop's Videos folder, then the folder last saved in.
    std::optional<QString> chosen;
    bool answered = false;
    SavePanelRequest request{"Talk.mp4", QString(), {"MPEG-4 movie (*.mp4)"}, "mp4"};
    const auto saveAs = [&](std::optional<QString> pick) {
        answered = false;
        answerNextDialog(seen, pick);
        panel.chooseSaveLocation(nullptr, request, [&](std::optional<QString> path) {
            chosen = path;
            answered = true;
        });
        return testing::spinUntil([&] { return answered; });
    };
    ASSERT_TRUE(saveAs(path("elsewhere/Talk.mp4")));
    EXPECT_EQ(seen.folder, path("Videos"));
    EXPECT_EQ(chosen, path("elsewhere/Talk.mp4"));
    ASSERT_TRUE(saveAs(std::nullopt));
    EXPECT_EQ(seen.folder, path("elsewhere"));
    EXPECT_EQ(chosen, std::nullopt);
}

}  // namespace
}  // namespace quillorbit
