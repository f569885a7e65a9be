#include "model/InUseLock.h"
#include "model/JsonFile.h"
#include "model/JsonReader.h"
#include "model/ProjectLibrary.h"
#include "model/RecordingRecovery.h"
#include "model/RecordingStartSettings.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace quillorbit;

namespace {

class RecordingRecoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedXdg_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data")));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", savedXdg_); }

    // A media folder named `name` holding the given files (a movie "raw_video.mov" of 4 KiB).
    QString mediaFolder(const QString& name, const QStringList& files = {"raw_video.mov"}) {
        const QString folder = ProjectLibrary::recordingsFolder() + "/" + name;
        EXPECT_TRUE(QDir().mkpath(folder));
        for (const QString& file : files) {
            QFile f(folder + "/" + file);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            EXPECT_TRUE(f.resize(4096));
        }
        return folder;
    }

    // Reads every movie as 12.5 s of 1280 × 720, except those of folders named in `unreadable`.
    RecordingRecovery::MovieProbe probe(QStringList unreadable = {}) {
        return [unreadable](const QString& path) -> std::optional<RecordingRecovery::Movie> {
            for (const QString& name : unreadable) {
                if (path.contains(name)) {
                    return std::nullopt;
                }
            }
            return RecordingRecovery::Movie{12.5, Size{1280, 720}};
        };
    }

    static QList<QUuid> idsOf(const QList<RecordingRecovery::Recovered>& recovered) {
        QList<QUuid> ids;
        for (const RecordingRecovery::Recovered& r : recovered) {
            ids.append(r.id);
        }
        return ids;
    }

    QTemporaryDir home_;
    QByteArray savedXdg_;
};

TEST_F(RecordingRecoveryTest, AMovieWithoutADocumentBecomesANewRecordingWithItsSideFiles) {
    const QUuid id = QUuid::createUuid();
    const QString folder = mediaFolder(json::uuidText(id), {"raw_video.mov", "key_events.json",
                                                            "mic_audio.m4a", "cursor_data.json"});

    ::testing::internal::CaptureStdout();
    const QList<RecordingProject> listed = ProjectLibrary::loadRecordingProjects(false, probe());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Recovered interrupted recording " + json::uuidText(id).toStdString() + "\n");

    ASSERT_EQ(listed.size(), 1);
    const RecordingProject& p = listed.at(0);
    EXPECT_EQ(p.id, id);
    EXPECT_EQ(p.title, "New Recording");
    EXPECT_EQ(p.duration, MediaTime::fromSeconds(12.5));
    EXPECT_EQ(p.sourceRect, Rect(0, 0, 1280, 720));
    EXPECT_EQ(p.videoFileURL, QUrl::fromLocalFile(folder + "/raw_video.mov"));
    EXPECT_EQ(p.cursorDataFileURL, QUrl::fromLocalFile(folder + "/cursor_data.json"));
    EXPECT_EQ(p.keyEventsFileURL, QUrl::fromLocalFile(folder + "/key_events.json"));
    EXPECT_EQ(p.micAudioFileURL, QUrl::fromLocalFile(folder + "/mic_audio.m4a"));
    EXPECT_EQ(p.webcamFileURL, std::nullopt);
    EXPECT_TRUE(p.showKeyboardShortcuts);
    EXPECT_FALSE(p.webcamEnabled);
    // Dated by the movie's last change, in whole seconds.
    const QDateTime changed = QFileInfo(folder + "/raw_video.mov").lastModified();
    EXPECT_EQ(p.createdAt.toSecsSinceEpoch(), changed.toSecsSinceEpoch());
    EXPECT_EQ(p.createdAt.time().msec(), 0);
    // Saved as its document: a second load recovers nothing and lists the same project.
    EXPECT_TRUE(QFileInfo::exists(ProjectLibrary::documentPath(id)));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ProjectLibrary::loadRecordingProjects(false, probe()).size(), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// What the interrupted recording knew comes back: the system audio from the movie's sound
// track, the area, display, notes and Desktop-icon choice from the settings it started with.
TEST_F(RecordingRecoveryTest, TheRecoveredProjectKeepsTheMoviesSoundAndTheStartSettings) {
    RecordingStartSettings started;
    started.sourceRect = Rect(100, 50, 800, 600);
    started.cropRect = Rect(100, 50, 800, 600);
    started.displayID = 42;
    started.speakerNotes = QStringLiteral("Intro, then the demo");
    started.hideDesktopIcons = true;
    struct Case {
        const char* name;
        bool hasAudio;
        std::optional<QByteArray> settingsFile;  // none: no file
        // What the project shows of the settings, or nothing when it shows the defaults.
        std::optional<RecordingStartSettings> expected;
    };
    // Settings a project document could not hold: white space after them makes the file one
    // byte larger than the largest document.
    QByteArray oversized = QJsonDocument(started.toJson()).toJson();
    oversized.append(QByteArray(RecordingProject::kMaxFileBytes + 1 - oversized.size(), ' '));
    const Case cases[] = {
        {"sound and settings", true, QJsonDocument(started.toJson()).toJson(), started},
        {"settings larger than a project document", true, oversized, std::nullopt},
        {"no sound, no settings", false, std::nullopt, std::nullopt},
        {"settings that cannot be read", true, QByteArray("{\"sourceRect\": 3}"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUuid id = QUuid::createUuid();
        const QString folder = mediaFolder(json::uuidText(id));
        if (c.settingsFile) {
            QFile f(RecordingStartSettings::filePath(folder));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.settingsFile);
        }
        const bool hasAudio = c.hasAudio;
        ::testing::internal::CaptureStdout();
        const QList<RecordingRecovery::Recovered> recovered = RecordingRecovery::recoverInterrupted(
            [hasAudio](const QString&) -> std::optional<RecordingRecovery::Movie> {
                return RecordingRecovery::Movie{12.5, Size{1280, 720}, hasAudio};
            });
        const QString printed = QString::fromStdString(::testing::internal::GetCapturedStdout());
        ASSERT_EQ(idsOf(recovered), QList<QUuid>{id});
        const bool unreadable = c.settingsFile && !c.expected;
        EXPECT_EQ(printed.contains("Settings of recording " + json::uuidText(id) +
                                   " could not be read: "),
                  unreadable)
            << printed.toStdString();
        EXPECT_EQ(recovered.first().unreadableSettings.has_value(), unreadable);
        EXPECT_EQ(recovered.first().notesKeptIn, "");

        const RecordingProject p = RecordingProject::readFile(ProjectLibrary::documentPath(id));
        EXPECT_EQ(p.systemAudioEnabled, c.hasAudio);
        EXPECT_EQ(p.systemAudioFileURL,
                  c.hasAudio ? std::optional(p.videoFileURL) : std::optional<QUrl>());
        const RecordingStartSettings shown = c.expected.value_or(
            RecordingStartSettings{Rect(0, 0, 1280, 720), 0, std::nullopt, std::nullopt, false});
        EXPECT_EQ(p.sourceRect, shown.sourceRect);
        EXPECT_EQ(p.cropRect, shown.cropRect);
        EXPECT_EQ(p.displayID, shown.displayID);
        EXPECT_EQ(p.speakerNotes, shown.speakerNotes);
        EXPECT_EQ(p.hideDesktopIcons, shown.hideDesktopIcons);
        // The document supersedes the settings file; settings it could not read may hold the
        // only copy of the notes, and stay as they are.
        QFile kept(RecordingStartSettings::filePath(folder));
        EXPECT_EQ(kept.exists(), unreadable);
        if (unreadable) {
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_TRUE(kept.readAll() == *c.settingsFile);
        }
    }
}

// Notes the document cannot hold, whether the settings held them (with a little room left) or
// they were too long even for the settings: the recording comes back without them, and they are
// kept in a plain text file in its folder, which is said once; it keeps the rest.
TEST_F(RecordingRecoveryTest, NotesThatDoNotFitTheDocumentAreKeptInAFileAndTheRecordingComesBack) {
    RecordingStartSettings started;
    started.sourceRect = Rect(100, 50, 800, 600);
    started.displayID = 42;
    started.hideDesktopIcons = true;
    started.speakerNotes = QString();
    const qsizetype room = RecordingStartSettings::kMaxFileBytes -
                           QJsonDocument(started.toJson()).toJson(QJsonDocument::Compact).size();
    for (const qsizetype length : {room, qsizetype(RecordingStartSettings::kMaxFileBytes)}) {
        SCOPED_TRACE(length);
        const QString notes(length, QLatin1Char('n'));
        started.speakerNotes = notes;
        const QUuid id = QUuid::createUuid();
        const QString folder = mediaFolder(json::uuidText(id));
        if (length == room) {
            const QByteArray settings =
                QJsonDocument(started.toJson()).toJson(QJsonDocument::Compact);
            ASSERT_EQ(settings.size(), RecordingStartSettings::kMaxFileBytes);
            QFile f(RecordingStartSettings::filePath(folder));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(settings), settings.size());
        } else {
            ASSERT_TRUE(started.writeFile(folder));  // the notes left out of the settings
        }
        ASSERT_TRUE(RecordingStartSettings::readFile(folder).has_value());

        ::testing::internal::CaptureStdout();
        const QList<RecordingRecovery::Recovered> recovered =
            RecordingRecovery::recoverInterrupted(probe());
        const QString printed = QString::fromStdString(::testing::internal::GetCapturedStdout());
        ASSERT_EQ(idsOf(recovered), QList<QUuid>{id}) << printed.toStdString();
        EXPECT_EQ(recovered.first().notesKeptIn, "speaker_notes.txt");
        EXPECT_FALSE(recovered.first().unreadableSettings.has_value());
        EXPECT_EQ(printed.count("The speaker notes of recording " + json::uuidText(id) +
                                " do not fit in its project; they are kept in "
                                "speaker_notes.txt."),
                  1)
            << printed.toStdString();
        QFile kept(folder + "/speaker_notes.txt");
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(kept.readAll()) == notes);

        const ProjectLibrary::Listing listing = ProjectLibrary::listRecordings(false);
        ASSERT_EQ(listing.projects.size(), 1);
        EXPECT_TRUE(listing.unreadable.isEmpty());
        const RecordingProject& p = listing.projects.first();
        EXPECT_EQ(p.id, id);
        EXPECT_EQ(p.speakerNotes, std::nullopt);
        EXPECT_EQ(p.sourceRect, started.sourceRect);
        EXPECT_EQ(p.displayID, 42u);
        EXPECT_TRUE(p.hideDesktopIcons);
        EXPECT_FALSE(QFileInfo::exists(RecordingStartSettings::filePath(folder)));
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QFile::remove(ProjectLibrary::documentPath(id)));
    }
}

// The settings file is bounded as the document it feeds: notes that would make it larger are
// left out of it, and it says so, and kept in the notes file instead; notes that fit are kept
// in it.
TEST_F(RecordingRecoveryTest, TheSettingsFileIsNeverLargerThanADocument) {
    for (const qsizetype notes : {qsizetype(1000), qsizetype(RecordingProject::kMaxFileBytes)}) {
        SCOPED_TRACE(notes);
        const bool fits = notes < RecordingProject::kMaxFileBytes;
        RecordingStartSettings started;
        started.sourceRect = Rect(0, 0, 1920, 1080);
        started.speakerNotes = QString(notes, QLatin1Char('n'));
        const QString folder = mediaFolder(QUuid::createUuid().toString(QUuid::WithoutBraces));
        EXPECT_EQ(started.writeFile(folder), !fits);
        EXPECT_LE(QFileInfo(RecordingStartSettings::filePath(folder)).size(),
                  RecordingStartSettings::kMaxFileBytes);
        const std::optional<RecordingStartSettings> read = RecordingStartSettings::readFile(folder);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->speakerNotes, fits ? started.speakerNotes : std::nullopt);
        EXPECT_EQ(read->sourceRect, started.sourceRect);
        QFile notesFile(RecordingStartSettings::notesFilePath(folder));
        EXPECT_EQ(notesFile.exists(), !fits);
        if (!fits) {
            ASSERT_TRUE(notesFile.open(QIODevice::ReadOnly));
            EXPECT_TRUE(QString::fromUtf8(notesFile.readAll()) == started.speakerNotes);
        }
    }
}

TEST_F(RecordingRecoveryTest, OnlyAnInterruptedRecordingIsRecovered) {
    QTemporaryDir elsewhere;
    const QString running = json::uuidText(QUuid::createUuid());
    mediaFolder(running);
    std::optional<InUseLock> recordingNow;
    recordingNow.emplace(
        RecordingRecovery::lockPath(ProjectLibrary::recordingsFolder() + "/" + running));
    ASSERT_TRUE(recordingNow->isHolding());
    const QString unreadable = json::uuidText(QUuid::createUuid());
    mediaFolder(unreadable);
    mediaFolder(json::uuidText(QUuid::createUuid()), {"cursor_data.json"});  // no movie
    mediaFolder(json::uuidText(QUuid::createUuid()).toLower());
    mediaFolder("not-an-identifier");
    // A media folder that is a link to a folder outside.
    ASSERT_TRUE(QFile(elsewhere.filePath("raw_video.mov")).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(elsewhere.path(), ProjectLibrary::recordingsFolder() + "/" +
                                                  json::uuidText(QUuid::createUuid())));
    // A movie that is a link.
    const QString linkedMovie = json::uuidText(QUuid::createUuid());
    mediaFolder(linkedMovie, {});
    ASSERT_TRUE(
        QFile::link(elsewhere.filePath("raw_video.mov"),
                    ProjectLibrary::recordingsFolder() + "/" + linkedMovie + "/raw_video.mov"));

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(RecordingRecovery::recoverInterrupted(probe({unreadable})).isEmpty());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(QDir(ProjectLibrary::recordingsFolder()).entryList({"*.json"}), QStringList());

    // Once the running recording lets go of its folder, it counts as interrupted.
    recordingNow.reset();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(idsOf(RecordingRecovery::recoverInterrupted(probe({unreadable}))),
              QList<QUuid>{QUuid::fromString(running)});
    ::testing::internal::GetCapturedStdout();
}

}  // namespace
