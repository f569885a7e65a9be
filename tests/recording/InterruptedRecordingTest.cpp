/*
 * Kills a separate recorder process in the middle of a recording and checks that the next library
 * load in this process brings the recording back. The fixture points the data, config and home
 * folders at a temporary folder, and the child inherits that environment, so both processes work
 * on the same library and Desktop. The test waits for the child's word that it is recording, kills
 * it, checks what is left on disk and then loads twice: the first load recovers the recording, the
 * second must find nothing to recover.
 */
#include "model/CursorRecording.h"
#include "model/JsonReader.h"
#include "model/KeyPressEvent.h"
#include "model/ProjectLibrary.h"
#include "model/RecordingStartSettings.h"
#include "recording/RecordingsLoader.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>

namespace quillorbit {
namespace {

// A private recordings folder and Desktop for the test and the recording process it starts.
class InterruptedRecordingTest : public ::testing::Test {
  protected:
    // The old values are saved before any is replaced, since TearDown runs even when an assertion
    // in here fails.
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
            saved_.append({name, qgetenv(name)});
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath("config")));
        qputenv("HOME", QFile::encodeName(home_.path()));
        ASSERT_TRUE(QDir().mkpath(desktop()));
        // This one visible item shows what happens to the Desktop: the recorder hides it as
        // .notes.txt and the recovery has to give it its plain name back.
        QFile note(desktop() + "/notes.txt");
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            qputenv(name, value);
        }
    }
    QString desktop() const { return home_.filePath("Desktop"); }
    // Without QDir::Hidden the list would omit names that start with a dot, and a hidden note
    // would look like a deleted one.
    QStringList desktopNames() const {
        return QDir(desktop()).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir home_;
    QList<std::pair<const char*, QByteArray>> saved_;
};

TEST_F(InterruptedRecordingTest, ARecordingKilledMidWayComesBackWhenTheLibraryLoads) {
    const QUuid id = QUuid::createUuid();
    QProcess recorder;
    recorder.setProgram(QStringLiteral(QO_INTERRUPTED_RECORDER));
    recorder.setArguments({json::uuidText(id)});
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start();
    ASSERT_TRUE(recorder.waitForStarted(30'000)) << recorder.errorString().toStdString();
    QByteArray out;
    // The line may arrive in pieces, so the output is gathered before it is searched. A child that
    // exits early also ends the loop, and the assertion below then shows what it printed.
    while (!out.contains("recording\n") && recorder.state() == QProcess::Running) {
        recorder.waitForReadyRead(60'000);
        out += recorder.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("recording\n")) << out.toStdString();
    // SIGKILL cannot be caught, so the recorder gets no chance to write its document or to bring
    // the Desktop items back.
    ASSERT_EQ(::kill(static_cast<pid_t>(recorder.processId()), SIGKILL), 0);
    ASSERT_TRUE(recorder.waitForFinished(30'000));

    // What the killed process left: a movie and side files, no document, hidden Desktop items.
    const QString media = ProjectLibrary::mediaFolderPath(id);
    ASSERT_TRUE(QFileInfo::exists(media + "/raw_video.mov"));
    ASSERT_FALSE(QFileInfo::exists(ProjectLibrary::documentPath(id)));
    ASSERT_EQ(desktopNames(), QStringList{".notes.txt"});

    ::testing::internal::CaptureStdout();
    const QList<RecordingProject> listed = RecordingsLoader::load(false);
    const QString printed = QString::fromStdString(::testing::internal::GetCapturedStdout());

    EXPECT_EQ(desktopNames(), QStringList{"notes.txt"});
    EXPECT_TRUE(printed.contains("Recovered interrupted recording " + json::uuidText(id)))
        << printed.toStdString();
    // Fatal on a mismatch, because at(0) below needs an element.
    ASSERT_EQ(listed.size(), 1);
    const RecordingProject& p = listed.at(0);
    EXPECT_EQ(p.id, id);
    EXPECT_EQ(p.title, "New Recording");
    EXPECT_EQ(p.videoFileURL, QUrl::fromLocalFile(media + "/raw_video.mov"));
    EXPECT_GE(p.duration.seconds(), 1.5);
    EXPECT_EQ(p.sourceRect, Rect(0, 0, 320, 240));
    EXPECT_FALSE(p.micAudioFileURL.has_value());
    // The movie's sound track is the system audio; the settings it started with are kept.
    EXPECT_EQ(p.systemAudioEnabled, true);
    EXPECT_EQ(p.systemAudioFileURL, p.videoFileURL);
    EXPECT_EQ(p.displayID, 7u);
    EXPECT_EQ(p.speakerNotes, QStringLiteral("Intro, then the demo"));
    EXPECT_TRUE(p.hideDesktopIcons);
    // The side files as of the last checkpoint are linked and read.
    EXPECT_FALSE(CursorRecording::readFile(p.cursorDataFileURL.toLocalFile()).frames.isEmpty());
    ASSERT_TRUE(p.keyEventsFileURL.has_value());
    EXPECT_FALSE(KeyPressEvent::readFile(p.keyEventsFileURL->toLocalFile()).isEmpty());
    EXPECT_TRUE(p.showKeyboardShortcuts);

    // The document is written: the next load lists it without recovering it again.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(RecordingsLoader::load(false).size(), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(QFileInfo::exists(ProjectLibrary::documentPath(id)));
    EXPECT_FALSE(QFileInfo::exists(RecordingStartSettings::filePath(media)))
        << "the document supersedes the settings";
}

}  // namespace
}  // namespace quillorbit
