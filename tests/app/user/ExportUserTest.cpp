// Exporting as a user does it: the sheet from the editor's Export button, a preset picked in
// its list, Export clicked twice in a row, the sheet closed and opened again, Export once more;
// a movie export whose sheet is closed with Escape while it runs, and one whose editor is closed
// after that. Each of the two closings is a suite of its own, run in a process of its own: each
// takes as long as the rest together.

#include "UserSession.h"

#include "app/MainWindow.h"
#include "export/ExportTemporaryFolder.h"
#include "export/ExportVM.h"
#include "export/HeldExportFiles.h"
#include "platform/MediaTestSupport.h"
#include "support/ShownPart.h"
#include "ui/editorwindow/EditorToolbar.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/editorwindow/ExportSheet.h"
#include "ui/home/HomeDashboard.h"
#include "ui/home/HomeView.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QPushButton* visibleButton(QWidget* parent, const QString& text) {
    for (auto* b : parent->findChildren<QPushButton*>()) {
        if (b->isVisible() && b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

// Opens the export sheet from the editor's Export button, picks "Web 720p" (second in the list:
// 1280 × 720 at 60 frames per second) and clicks Export; null when the sheet did not come.
ExportSheet* startWebMovieExport(UserSession& session, EditorWindow& editor) {
    session.click(visibleButton(&editor, QStringLiteral("Export")));
    if (!UserSession::waitFor(
            [&] { return editor.exportSheet() != nullptr && editor.exportSheet()->isVisible(); })) {
        return nullptr;
    }
    ExportSheet* sheet = editor.exportSheet();
    session.click(sheet->profilePicker());
    session.key(QStringLiteral("Home"));
    session.key(QStringLiteral("Down"));
    session.key(QStringLiteral("Return"));
    EXPECT_TRUE(UserSession::waitFor(
        [&] { return sheet->profilePicker()->currentText() == QLatin1String("Web 720p"); }));
    session.click(sheet->exportButton());
    return sheet;
}

}  // namespace

TEST(ExportUser, ExportsInARowAndAfterReopeningGiveAFileEach) {
    UserSession session([](UserSession& s) {
        s.storeCountingRecording("Counting", CountingMovie{QSize(320, 180), 30, 1.0});
    });
    EditorWindow& editor = session.openRecording("Counting");
    QPushButton* exportButton = visibleButton(&editor, QStringLiteral("Export"));
    ASSERT_TRUE(exportButton);
    session.click(exportButton);
    ASSERT_TRUE(UserSession::waitFor(
        [&] { return editor.exportSheet() != nullptr && editor.exportSheet()->isVisible(); }));
    ExportSheet& sheet = *editor.exportSheet();

    // "4K Custom", last in the list: Return and the keypad's Enter in its number fields take the
    // value typed and start no export.
    session.click(sheet.profilePicker());
    session.key(QStringLiteral("End"));
    session.key(QStringLiteral("Return"));
    ASSERT_TRUE(UserSession::waitFor([&] { return sheet.widthField()->isVisible(); }));
    const struct {
        QSpinBox* field;
        const char* value;
        const char* key;
    } fieldKeys[] = {{sheet.widthField(), "1280", "KP_Enter"},
                     {sheet.heightField(), "720", "Return"},
                     {sheet.widthField(), "1920", "shift+KP_Enter"}};
    for (const auto& f : fieldKeys) {
        SCOPED_TRACE(f.key);
        session.click(f.field);
        session.key(QStringLiteral("ctrl+a"));
        session.type(QString::fromLatin1(f.value));
        session.key(QString::fromLatin1(f.key));
        EXPECT_TRUE(UserSession::waitFor([&] {
            return f.field->value() == QString::fromLatin1(f.value).toInt();
        })) << f.field->value();
    }
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(sheet.isBusy());
    EXPECT_TRUE(sheet.statusMessage().isEmpty()) << sheet.statusMessage().toStdString();
    EXPECT_FALSE(sheet.lastOutputURL());

    // The GIF preset, second to last in the list.
    session.click(sheet.profilePicker());
    session.key(QStringLiteral("End"));
    session.key(QStringLiteral("Up"));
    session.key(QStringLiteral("Return"));
    ASSERT_TRUE(UserSession::waitFor(
        [&] { return sheet.formatPicker()->currentText() == QLatin1String("GIF"); }));
    EXPECT_TRUE(sheet.gifCaption()->isVisible());
    EXPECT_FALSE(sheet.codecPicker()->isVisible());
    UserSession::settle(200);
    const QString shot = QStringLiteral(QO_BINARY_DIR "/test-output/export-sheet-gif-user.png");
    QDir().mkpath(QFileInfo(shot).path());
    EXPECT_TRUE(session.screenshot(&sheet).save(shot));
    std::printf("screenshot: %s\n", qPrintable(shot));

    // Export twice, then close the sheet, open it again and export once more.
    QStringList written;
    QList<QByteArray> bytes;
    const auto exportOnce = [&](ExportSheet& sheet) {
        ASSERT_TRUE(UserSession::waitFor([&] { return sheet.exportButton()->isEnabled(); }));
        session.click(sheet.exportButton());
        ASSERT_TRUE(UserSession::waitFor(
            [&] {
                return !sheet.isBusy() &&
                       sheet.statusMessage().startsWith(QLatin1String("Export completed: "));
            },
            std::chrono::minutes(3)))
            << sheet.statusMessage().toStdString();
        ASSERT_TRUE(sheet.lastOutputURL());
        written << sheet.lastOutputURL()->toLocalFile();
        bytes << contents(written.last());
        EXPECT_TRUE(written.last().endsWith(QLatin1String(".gif"))) << written.last().toStdString();
        EXPECT_TRUE(bytes.last().startsWith("GIF8"));
    };
    exportOnce(sheet);
    // The outcome and Reveal Export show under the form in a sheet of the same size, and every
    // control of the sheet shows whole on the screen, those of the form once scrolled to.
    EXPECT_TRUE(UserSession::waitFor([&] {
        return controlsCutEvenWhenScrolledTo(sheet).isEmpty();
    })) << controlsCutEvenWhenScrolledTo(sheet).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sheet.size(), QSize(540, 660));
    EXPECT_TRUE(sheet.screen()->availableGeometry().contains(sheet.frameGeometry()));
    const QString done = QStringLiteral(QO_BINARY_DIR "/test-output/export-sheet-done-user.png");
    EXPECT_TRUE(session.screenshot(&sheet).save(done));
    std::printf("screenshot: %s\n", qPrintable(done));
    exportOnce(sheet);
    session.click(sheet.cancelButton());
    ASSERT_TRUE(UserSession::waitFor([&] { return editor.exportSheet() == nullptr; }));
    session.click(exportButton);
    ASSERT_TRUE(UserSession::waitFor(
        [&] { return editor.exportSheet() != nullptr && editor.exportSheet()->isVisible(); }));
    EXPECT_EQ(editor.exportSheet()->formatPicker()->currentText(), QLatin1String("GIF"));
    exportOnce(*editor.exportSheet());

    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(QStringList(written).removeDuplicates(), 0) << written.join(' ').toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(contents(written[i]), bytes[i]) << written[i].toStdString();
    }
}

// Escape closes the sheet of a running movie export: the export goes on, the movie appears whole
// in the export folder, and the editor's status line says so.
TEST(ExportUserSheetClosing, ClosingTheSheetDuringAMovieExportKeepsTheMovie) {
    UserSession session([](UserSession& s) {
        s.storeCountingRecording("Counting", CountingMovie{QSize(320, 180), 30, 6.0});
    });
    EditorWindow& editor = session.openRecording("Counting");
    ExportSheet* sheet = startWebMovieExport(session, editor);
    ASSERT_TRUE(sheet);
    // About a tenth of the way, as the sheet's percentage shows it.
    ASSERT_TRUE(UserSession::waitFor(
        [&] { return sheet->progressLabel()->text().chopped(1).toInt() >= 10; },
        std::chrono::minutes(2)))
        << sheet->progressLabel()->text().toStdString();
    session.key(QStringLiteral("Escape"));
    ASSERT_TRUE(UserSession::waitFor([&] { return editor.exportSheet() == nullptr; }));
    EXPECT_TRUE(editor.exportVM().isExporting());  // closed while the export ran

    const QString completed = QStringLiteral("Export completed: ");
    ASSERT_TRUE(
        UserSession::waitFor([&] { return editor.toolbar()->statusText().startsWith(completed); },
                             std::chrono::minutes(4)))
        << editor.toolbar()->statusText().toStdString();
    const QString movie = QDir(ExportVM::defaultExportFolder())
                              .filePath(editor.toolbar()->statusText().mid(completed.size()));
    ASSERT_TRUE(QFileInfo::exists(movie)) << movie.toStdString();
    const QJsonObject probe = ffprobe(movie);
    const QJsonObject video = streamOfType(probe, QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 1280);
    EXPECT_EQ(video.value(QStringLiteral("nb_frames")).toString(), QStringLiteral("360"));
    EXPECT_NEAR(probe.value(QStringLiteral("format"))
                    .toObject()
                    .value(QStringLiteral("duration"))
                    .toString()
                    .toDouble(),
                6.0, 0.1);
}

// A movie export whose sheet, then editor, is closed while it runs: it goes on, the home window's
// status line shows its progress and then that it completed, and the movie is whole.
TEST(ExportUserEditorClosing, ClosingTheEditorDuringAMovieExportDeliversTheMovie) {
    UserSession session([](UserSession& s) {
        s.storeCountingRecording("Counting", CountingMovie{QSize(320, 180), 30, 6.0});
    });
    EditorWindow& editor = session.openRecording("Counting");
    ExportSheet* sheet = startWebMovieExport(session, editor);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(
        UserSession::waitFor([&] { return sheet->progressLabel()->text().chopped(1).toInt() >= 5; },
                             std::chrono::minutes(2)))
        << sheet->progressLabel()->text().toStdString();
    session.key(QStringLiteral("Escape"));
    ASSERT_TRUE(UserSession::waitFor([&] { return editor.exportSheet() == nullptr; }));
    ASSERT_TRUE(UserSession::waitFor([&] {
        return editor.toolbar()->statusText().startsWith(QStringLiteral("Exporting… "));
    })) << editor.toolbar()->statusText().toStdString();

    session.click(session.button(QStringLiteral("Close Editor")));
    HomeView& home = session.home();
    ASSERT_TRUE(
        UserSession::waitFor([&] { return home.content() == HomeView::Content::dashboard; }));
    const auto status = [&] { return home.dashboard()->statusText(); };
    QStringList seen;
    const QString completed = QStringLiteral("Export completed: ");
    ASSERT_TRUE(UserSession::waitFor(
        [&] {
            if (seen.isEmpty() || seen.last() != status()) {
                seen << status();
            }
            return status().startsWith(completed);
        },
        std::chrono::minutes(4)))
        << status().toStdString();
    EXPECT_TRUE(seen.first().startsWith(QStringLiteral("Exporting… ")))
        << seen.join(" | ").toStdString();
    EXPECT_TRUE(home.dashboard()->isVisible());
    UserSession::settle(200);  // the status line laid out for its new text
    const QString shot = QStringLiteral(QO_BINARY_DIR "/test-output/export-after-editor-user.png");
    QDir().mkpath(QFileInfo(shot).path());
    EXPECT_TRUE(session.screenshot(&session.window()).save(shot));
    std::printf("screenshot: %s\n", qPrintable(shot));

    const QString movie =
        QDir(ExportVM::defaultExportFolder()).filePath(status().mid(completed.size()));
    ASSERT_TRUE(QFileInfo::exists(movie)) << movie.toStdString();
    const QJsonObject probe = ffprobe(movie);
    const QJsonObject video = streamOfType(probe, QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 1280);
    EXPECT_EQ(video.value(QStringLiteral("nb_frames")).toString(), QStringLiteral("360"));
    // Only the movie is left in the export folder.
    EXPECT_EQ(QDir(ExportVM::defaultExportFolder())
                  .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(movie).fileName()});
}

TEST(ExportUser, StartingTheProgramClearsWhatKilledExportsLeft) {
    // An export killed in an earlier run and one still running in another instance, both into
    // the default export folder and the export's private folder in this session's temporary
    // folder; beside that folder, another program's files named as the export names its own.
    std::unique_ptr<HeldExportFiles> killed;
    std::unique_ptr<HeldExportFiles> running;
    QStringList others;
    UserSession session([&](UserSession& s) {
        const QString shared = s.folder().filePath("tmp");
        ASSERT_TRUE(QDir().mkpath(shared));
        qputenv("TMPDIR", QFile::encodeName(shared));
        const QString temporary =
            ExportTemporaryFolder::prepare(ExportTemporaryFolder::defaultPath());
        const QString exports = ExportVM::defaultExportFolder();
        ASSERT_TRUE(QDir().mkpath(exports));
        killed = std::make_unique<HeldExportFiles>(exports, temporary);
        running = std::make_unique<HeldExportFiles>(exports, temporary);
        killed->killNow();
        for (const QString& name : killed->paths()) {
            others.append(QDir(shared).filePath(QFileInfo(name).fileName()));
            QFile other(others.last());
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        }
    });
    ASSERT_TRUE(killed && running);
    ASSERT_EQ(killed->paths().size(), 3);
    ASSERT_EQ(running->paths().size(), 3);
    const auto anyLeft = [&] {
        for (const QString& path : killed->paths()) {
            if (QFileInfo::exists(path) || QFileInfo::exists(path + ".lock")) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(UserSession::waitFor([&] { return !anyLeft(); }));
    for (const QString& path : running->paths() + others) {
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
}
