#include "EditorFixtures.h"
#include "support/HeldBackgroundPool.h"

#include "editor/CaptionDocument.h"
#include "platform/base/BackgroundPool.h"
#include "platform/media/AudioFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>

namespace quillorbit {
namespace {

using namespace editor_fixtures;

QByteArray contentOrEmpty(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<CaptionSegment> captionsIn(const QString& path) {
    return CaptionDocument::fromJsonBytes(contentOrEmpty(path));
}

// The document as it is saved.
QByteArray encoded(const RecordingProject& project) {
    return QJsonDocument(project.toJson()).toJson();
}

// The three caption files of the media folder, each by name with its bytes or as missing.
QByteArray captionFilesOf(const ProjectFolder& folder) {
    QByteArray all;
    for (const char* name : {"captions.json", "captions.srt", "captions.vtt"}) {
        const QString path = folder.path(name);
        all += name + (QFileInfo::exists(path) ? ":" + contentOrEmpty(path) : " missing") + "\n";
    }
    return all;
}

struct CaptionsFixture : ::testing::Test {
    std::unique_ptr<ProjectFolder> folder = ProjectFolder::make(FolderLayout::recordings);
    std::unique_ptr<EditorVM> editor = openSynchronously(folder->project, folder->services());

    QString status() const { return editor->captionStatusMessage().value_or(QString()); }
};

TEST_F(CaptionsFixture, EveryChangeRewritesTheThreeFilesAndSavesTheDocument) {
    ASSERT_EQ(editor->captionSegments().size(), 2);
    editor->addCaptionSegment(9.8);
    EXPECT_EQ(status(), "Captions updated.");
    const CaptionSegment added = editor->captionSegments().last();
    EXPECT_EQ(added.text, "New caption");
    EXPECT_DOUBLE_EQ(added.start, 9.8);
    EXPECT_DOUBLE_EQ(added.end, 10.3);  // at least 0.5 s, past the end
    EXPECT_EQ(editor->undoStack().size(), 1);

    const QString json = folder->path("captions.json");
    EXPECT_EQ(captionsIn(json), editor->captionSegments());
    EXPECT_TRUE(
        contentOrEmpty(folder->path("captions.srt")).contains("00:00:09,800 --> 00:00:10,300"));
    EXPECT_TRUE(contentOrEmpty(folder->path("captions.vtt")).startsWith("WEBVTT\n\n"));
    const RecordingProject saved = RecordingProject::readFile(folder->documentPath());
    EXPECT_EQ(saved.captionsFileURL, QUrl::fromLocalFile(json));
    EXPECT_EQ(saved.subtitlesEnabled, true);

    // Update: clamped, trimmed, an undo step; an unknown id changes nothing.
    CaptionSegment changed = editor->captionSegments().first();
    changed.start = 12;
    changed.end = 13;
    changed.text = "  Moved \n";
    const qint64 revision = editor->renderRevision();
    editor->updateCaptionSegment(changed);
    EXPECT_EQ(editor->undoStack().size(), 2);
    EXPECT_GT(editor->renderRevision(), revision);
    const auto moved = editor->captionSegments().last();  // sorted by start
    EXPECT_EQ(moved.id, changed.id);
    EXPECT_EQ(moved.start, 10);
    EXPECT_EQ(moved.end, 10);
    EXPECT_EQ(moved.text, "Moved");
    editor->updateCaptionSegment({QUuid::createUuid(), 1, 2, "x"});
    EXPECT_EQ(editor->captionSegments().size(), 3);

    // Remove everything: empty files, subtitles off, the URL kept.
    const QList<CaptionSegment> all = editor->captionSegments();
    for (const auto& c : all) {
        editor->removeCaptionSegment(c.id);
    }
    EXPECT_EQ(editor->undoStack().size(), 5);
    EXPECT_EQ(status(), "Captions removed.");
    EXPECT_EQ(contentOrEmpty(json), "[]");
    EXPECT_EQ(contentOrEmpty(folder->path("captions.srt")), "");
    EXPECT_EQ(contentOrEmpty(folder->path("captions.vtt")), "WEBVTT\n");
    EXPECT_EQ(editor->project().subtitlesEnabled, false);
    EXPECT_EQ(editor->project().captionsFileURL, QUrl::fromLocalFile(json));
    editor->removeCaptionSegment(QUuid::createUuid());
    EXPECT_EQ(editor->undoStack().size(), 5);

    // Undo brings the last caption back, with its files.
    const QByteArray emptied = contentOrEmpty(json);
    editor->undo();
    EXPECT_EQ(editor->project().subtitlesEnabled, true);
    ASSERT_EQ(editor->captionSegments().size(), 1);
    EXPECT_EQ(captionsIn(json), editor->captionSegments());
    editor->redo();
    EXPECT_TRUE(editor->captionSegments().isEmpty());
    EXPECT_EQ(contentOrEmpty(json), emptied);
}

// An apply whose caption comes out as stored (an untouched row, a text that trims to the same,
// an end raised to the same minimum length) takes no undo step, so the next Undo takes back the
// last real change; the caption files are written all the same and the status says so. Before
// each apply the files carry a mark and the status another message, which the write replaces.
TEST_F(CaptionsFixture,
       AnApplyThatLeavesTheCaptionAsStoredTakesNoStepAndUndoTakesBackTheLastChange) {
    const CaptionSegment hello = editor->captionSegments().first();
    ASSERT_EQ(hello.text, "Hello");
    const QList<CaptionSegment> original = editor->captionSegments();
    // The last real change: the last caption shortened to the minimum length.
    CaptionSegment shortest = editor->captionSegments().last();
    shortest.end = shortest.start + 0.2;
    editor->updateCaptionSegment(shortest);
    const qsizetype steps = editor->undoStack().size();
    ASSERT_EQ(steps, 1);
    const QList<CaptionSegment> changed = editor->captionSegments();
    ASSERT_NE(changed, original);

    const struct {
        const char* name;
        CaptionSegment apply;
    } unchanged[] = {
        {"as stored", hello},
        {"text with spaces and a line break", {hello.id, hello.start, hello.end, " Hello \n"}},
        {"end below the minimum length",
         {shortest.id, shortest.start, shortest.start, shortest.text}},
    };
    for (const auto& c : unchanged) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"captions.json", "captions.srt", "captions.vtt"}) {
            JsonFile::write(folder->path(name), "mark");
        }
        editor->exportCaptions(folder->dir.filePath("out.json"));
        ASSERT_EQ(status(), "Captions exported.");
        const qint64 revision = editor->renderRevision();

        editor->updateCaptionSegment(c.apply);
        EXPECT_EQ(editor->undoStack().size(), steps);
        EXPECT_EQ(editor->captionSegments(), changed);
        EXPECT_EQ(captionsIn(folder->path("captions.json")), changed);
        EXPECT_FALSE(contentOrEmpty(folder->path("captions.srt")).contains("mark"));
        EXPECT_TRUE(contentOrEmpty(folder->path("captions.vtt")).startsWith("WEBVTT\n\n"));
        EXPECT_EQ(status(), "Captions updated.");
        EXPECT_GT(editor->renderRevision(), revision);
    }

    // One Undo takes back the shortening, with its files.
    editor->undo();
    EXPECT_EQ(editor->undoStack().size(), steps - 1);
    EXPECT_EQ(editor->captionSegments(), original);
    EXPECT_EQ(captionsIn(folder->path("captions.json")), original);

    // Storing shows hidden captions again: then the apply is a step, and Undo hides them again.
    editor->changeProject([](RecordingProject& p) { p.subtitlesEnabled = false; });
    ASSERT_EQ(editor->project().subtitlesEnabled, false);
    const qsizetype hiddenSteps = editor->undoStack().size();
    editor->updateCaptionSegment(hello);
    EXPECT_EQ(editor->project().subtitlesEnabled, true);
    EXPECT_EQ(editor->undoStack().size(), hiddenSteps + 1);
    editor->undo();
    EXPECT_EQ(editor->project().subtitlesEnabled, false);
}

TEST_F(CaptionsFixture, AFailedWriteIsReportedAndLeavesTheDocumentAlone) {
    // A sibling that cannot be written is printed and reported; the captions themselves are
    // saved.
    ASSERT_TRUE(QDir(folder->path(QString())).mkdir("captions.srt"));
    QString reported;
    QObject::connect(editor.get(), &EditorVM::problemReported,
                     [&](const QString& message) { reported = message; });
    ::testing::internal::CaptureStdout();
    editor->addCaptionSegment(5);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(reported.toStdString() + "\n", printed);
    EXPECT_EQ(printed.rfind("Failed to save captions.srt: The file “captions.srt” couldn’t be "
                            "saved",
                            0),
              0u)
        << printed;
    EXPECT_EQ(status(), "Captions updated.");
    EXPECT_EQ(captionsIn(folder->path("captions.json")).size(), 3);
    EXPECT_TRUE(contentOrEmpty(folder->path("captions.vtt")).contains("00:00:05.000"));

    const RecordingProject before = editor->project();
    const QDateTime savedStamp = RecordingProject::readFile(folder->documentPath()).modifiedAt;
    QDir(folder->path(QString())).removeRecursively();  // the media folder is gone
    editor->addCaptionSegment(1);
    EXPECT_TRUE(
        status().startsWith("Caption save failed: The file “captions.json” couldn’t be "
                            "saved"))
        << status().toStdString();
    EXPECT_EQ(editor->captionSegments().size(), 4);  // the list as published stays
    EXPECT_EQ(editor->project().modifiedAt, before.modifiedAt);
    EXPECT_EQ(RecordingProject::readFile(folder->documentPath()).modifiedAt, savedStamp);
}

TEST_F(CaptionsFixture, SideFilesNamedOutsideTheMediaFolderAreNeverTouched) {
    // A document that names caption and key files elsewhere, and a link in the media folder
    // pointing out of it.
    QTemporaryDir elsewhere;
    const QString foreignCaptions = elsewhere.filePath("captions.json");
    const QString foreignKeys = elsewhere.filePath("key_events.json");
    const QString foreignLinkTarget = elsewhere.filePath("precious.txt");
    writeCaptions(foreignCaptions, {caption(1, 2, "Theirs")});
    KeyPressEvent::writeFile(foreignKeys, {key(1.0), key(2.0)});
    JsonFile::write(foreignLinkTarget, "precious");
    ASSERT_TRUE(QFile::link(foreignLinkTarget, folder->path("captions.srt")));
    const QByteArray captionsBefore = contentOrEmpty(foreignCaptions);
    const QByteArray keysBefore = contentOrEmpty(foreignKeys);

    RecordingProject p = folder->project;
    p.captionsFileURL = QUrl::fromLocalFile(foreignCaptions);
    p.keyEventsFileURL = QUrl::fromLocalFile(foreignKeys);
    editor = openSynchronously(p, folder->services());
    ASSERT_EQ(editor->captionSegments().size(), 1);  // reading from there is fine
    ASSERT_EQ(editor->recordedKeyEvents().size(), 2);

    editor->addCaptionSegment(4);
    EXPECT_EQ(status(), "Captions updated.");
    EXPECT_EQ(editor->project().captionsFileURL,
              QUrl::fromLocalFile(folder->path("captions.json")));
    EXPECT_EQ(captionsIn(folder->path("captions.json")).size(), 2);
    EXPECT_FALSE(QFileInfo(folder->path("captions.srt")).isSymLink());
    EXPECT_EQ(contentOrEmpty(foreignLinkTarget), "precious");

    editor->removeKeyEvent(editor->recordedKeyEvents().first().id);
    EXPECT_EQ(editor->project().keyEventsFileURL,
              QUrl::fromLocalFile(folder->path("key_events.json")));
    EXPECT_EQ(KeyPressEvent::readFile(folder->path("key_events.json")).size(), 1);
    editor->removeKeyEvent(editor->recordedKeyEvents().first().id);  // empties the list
    EXPECT_FALSE(editor->project().keyEventsFileURL.has_value());

    // Emptied while the document still names the foreign file: nothing is deleted anywhere.
    KeyPressEvent::writeFile(folder->path("key_events.json"), {key(3.0)});
    editor = openSynchronously(p, folder->services());
    EXPECT_EQ(editor->removeKeyEvents("a"), 2);
    EXPECT_FALSE(editor->project().keyEventsFileURL.has_value());
    EXPECT_EQ(KeyPressEvent::readFile(folder->path("key_events.json")).size(), 1);

    EXPECT_EQ(contentOrEmpty(foreignCaptions), captionsBefore);
    EXPECT_EQ(contentOrEmpty(foreignKeys), keysBefore);
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(CaptionsFixture, ImportReplacesTheCaptionsClampedAndExportWritesByExtension) {
    const QString srt = folder->dir.filePath("import.srt");
    JsonFile::write(srt,
                    "1\n00:00:08,000 --> 00:00:14,000\nLate\n\n"
                    "2\n00:00:01,000 --> 00:00:02,000\nEarly\n");
    const QByteArray documentBefore = encoded(editor->project());
    const QByteArray filesBefore = captionFilesOf(*folder);
    const QList<CaptionSegment> captionsBefore = editor->captionSegments();
    auto done = editor->importCaptionsAsync(srt);
    ASSERT_TRUE(waitFor([&] { return done.isFinished(); }));
    EXPECT_EQ(status(), "Captions imported.");
    ASSERT_EQ(editor->captionSegments().size(), 2);
    EXPECT_EQ(editor->captionSegments()[0].text, "Early");
    EXPECT_EQ(editor->captionSegments()[1].end, 10);  // clamped into the recording
    EXPECT_EQ(editor->undoStack().size(), 1);

    // One undo step puts the document, the captions and their three files back; redo the
    // import.
    const QByteArray documentAfter = encoded(editor->project());
    const QByteArray filesAfter = captionFilesOf(*folder);
    editor->undo();
    EXPECT_EQ(encoded(editor->project()), documentBefore);
    EXPECT_EQ(captionFilesOf(*folder), filesBefore);
    EXPECT_EQ(editor->captionSegments(), captionsBefore);
    editor->redo();
    EXPECT_EQ(encoded(editor->project()), documentAfter);
    EXPECT_EQ(captionFilesOf(*folder), filesAfter);
    EXPECT_EQ(editor->captionSegments()[0].text, "Early");

    // A failed import changes nothing and sets no message.
    editor->exportCaptions(folder->dir.filePath("out.SRT"));
    EXPECT_EQ(status(), "Captions exported.");
    auto failed = editor->importCaptionsAsync(folder->dir.filePath("missing.vtt"));
    ASSERT_TRUE(waitFor([&] { return failed.isFinished(); }));
    QString failure;
    failed.onFailed([&](const Error& e) { failure = e.caseName(); }).waitForFinished();
    EXPECT_EQ(failure, "readFailed");
    EXPECT_EQ(status(), "Captions exported.");
    EXPECT_EQ(editor->captionSegments().size(), 2);
    EXPECT_EQ(editor->undoStack().size(), 1);

    EXPECT_TRUE(contentOrEmpty(folder->dir.filePath("out.SRT")).startsWith("1\n00:00:01,000 --> "));
    for (const CaptionSegment& c : editor->captionSegments()) {
        editor->removeCaptionSegment(c.id);
    }
    editor->exportCaptions(folder->dir.filePath("out.txt"));
    EXPECT_EQ(contentOrEmpty(folder->dir.filePath("out.txt")), "[\n]\n");
    editor->exportCaptions(folder->dir.filePath("out.vtt"));
    EXPECT_EQ(contentOrEmpty(folder->dir.filePath("out.vtt")), "WEBVTT\n");
    EXPECT_THROW(editor->exportCaptions(folder->dir.filePath("no/such/out.json")), Error);
}

// An import writes its files in the background; an editor closed meanwhile takes nothing more
// from it: the caller's future is cancelled and the document stays as the editor saved it.
TEST_F(CaptionsFixture, AnEditorClosedDuringAnImportTakesNothingFromIt) {
    editor->addCaptionSegment(5);
    const QByteArray saved = contentOrEmpty(folder->documentPath());
    ASSERT_FALSE(saved.isEmpty());
    const QString srt = folder->dir.filePath("import.srt");
    JsonFile::write(srt, "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    QFuture<void> pending = editor->importCaptionsAsync(srt);
    editor.reset();
    ASSERT_TRUE(waitFor([&] { return pending.isFinished(); }));
    EXPECT_TRUE(pending.isCanceled());
    backgroundPool().waitForDone();
    EXPECT_EQ(contentOrEmpty(folder->documentPath()), saved);
}

// An import the editor no longer waits for writes nothing: neither when the editor is closed
// (destroyed) nor when its background work is cancelled (the window's closing, the editor still
// there). The import is held in the background pool's queue until then; afterwards the caption
// files and the saved document are byte for byte as they were.
TEST_F(CaptionsFixture, AnImportTheEditorNoLongerWaitsForWritesNothing) {
    const QString srt = folder->dir.filePath("import.srt");
    JsonFile::write(srt, "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "cancelled");
        editor = openSynchronously(folder->project, folder->services());
        editor->addCaptionSegment(5);  // the document and the three files are on disk
        const QByteArray document = contentOrEmpty(folder->documentPath());
        const QByteArray files = captionFilesOf(*folder);
        const QList<CaptionSegment> captions = editor->captionSegments();
        QFuture<void> pending;
        {
            testing::HeldBackgroundPool held;
            ASSERT_TRUE(held.holds());
            pending = editor->importCaptionsAsync(srt);
            if (closed) {
                editor.reset();
            } else {
                editor->cancelBackgroundWork();
            }
        }
        ASSERT_TRUE(waitFor([&] { return pending.isFinished(); }, 30000));
        EXPECT_TRUE(pending.isCanceled());
        backgroundPool().waitForDone();
        EXPECT_EQ(contentOrEmpty(folder->documentPath()), document);
        EXPECT_EQ(captionFilesOf(*folder), files);
        if (editor) {
            EXPECT_EQ(editor->captionSegments(), captions);
            EXPECT_EQ(editor->undoStack().size(), 1);
        }
    }
}

// An import that yields no caption, whose list would make a file over the limit the editor and
// the export read back, or whose path names no file or too large a one is refused before
// anything changes, with a message that says which. Each control character of a cue's text takes
// six bytes in the list ("\u0001"), so a SubRip file far within the import limit can make a list
// over it. A pipe is refused without being opened (its opening would wait for a writer).
TEST_F(CaptionsFixture, ARefusedImportChangesNothing) {
    editor->addCaptionSegment(5);  // the three files are on disk
    const QByteArray document = encoded(editor->project());
    const QByteArray files = captionFilesOf(*folder);
    const QList<CaptionSegment> captions = editor->captionSegments();
    const QString message = status();
    QByteArray noise(20 * 1024, Qt::Uninitialized);
    QRandomGenerator random(39);
    for (char& byte : noise) {
        byte = static_cast<char>(random.bounded(256));
    }
    const QByteArray dense = "1\n00:00:01,000 --> 00:00:02,000\n" +
                             QByteArray(CaptionSegment::kMaxListFileBytes / 6 + 1, '\x01') + "\n";
    ASSERT_LT(dense.size(), CaptionDocument::kMaxImportBytes);
    const auto noCaptions = [](const char* name) {
        return QStringLiteral("No captions could be read from \u201C") + name +
               QStringLiteral("\u201D.");
    };
    // What stands at the path: a file with the content, a folder, a named pipe, or the item
    // already there.
    enum class Item { file, folder, pipe, existing };
    const struct {
        const char* name;
        Item item;
        QByteArray content;
        QString failure;
    } imports[] = {
        {"garbage.srt", Item::file, noise, noCaptions("garbage.srt")},
        {"notes.vtt", Item::file, "Just some words,\nand no cue at all.\n",
         noCaptions("notes.vtt")},
        {"empty.srt", Item::file, "", noCaptions("empty.srt")},
        {"object.json", Item::file, "{\"start\": 1}", noCaptions("object.json")},
        {"dense.srt", Item::file, dense,
         "There are too many captions: their list would be larger than 10 MB."},
        {"big.srt", Item::file, QByteArray(CaptionDocument::kMaxImportBytes + 1, ' '),
         "Caption file is too large. Choose a file under 10 MB."},
        {"Clips.srt", Item::folder, {}, "\u201CClips.srt\u201D is a folder, not a caption file."},
        {"feed.vtt", Item::pipe, {}, "\u201Cfeed.vtt\u201D is a named pipe, not a caption file."},
        {"/dev/zero", Item::existing, {}, "\u201Czero\u201D is a device, not a caption file."},
    };
    for (const auto& file : imports) {
        SCOPED_TRACE(file.name);
        const QString path = QDir(folder->dir.path()).filePath(file.name);
        switch (file.item) {
            case Item::file:
                JsonFile::write(path, file.content);
                break;
            case Item::folder:
                ASSERT_TRUE(QDir().mkdir(path));
                break;
            case Item::pipe:
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                break;
            case Item::existing:
                ASSERT_TRUE(QFileInfo::exists(path));
                break;
        }
        auto refused = editor->importCaptionsAsync(path);
        ASSERT_TRUE(waitFor([&] { return refused.isFinished(); }));
        QString failure;
        refused.onFailed([&](const Error& e) { failure = e.userMessage(); }).waitForFinished();
        EXPECT_EQ(failure, file.failure);
        EXPECT_EQ(encoded(editor->project()), document);
        EXPECT_EQ(captionFilesOf(*folder), files);
        EXPECT_EQ(editor->captionSegments(), captions);
        EXPECT_EQ(editor->undoStack().size(), 1);
        EXPECT_EQ(status(), message);
    }
}

TEST_F(CaptionsFixture, FillerCleaningCutsEmptiedCaptionsOnce) {
    auto cut = [](double s, double e) {
        EditAction a;
        a.id = QUuid::createUuid();
        a.type = EditAction::EditType::cut;
        a.startTime = s;
        a.endTime = e;
        a.description = "Cut";
        return a;
    };
    RecordingProject p = folder->project;
    p.editActions = {cut(6, 7), cut(3.02, 3.98)};
    writeCaptions(folder->path("captions.json"), {caption(1, 2, "Um, so we, uh, start here."),
                                                  caption(3, 4, "Um, uh."), caption(5, 5.1, "Er")});
    editor = openSynchronously(p, folder->services());

    EXPECT_EQ(editor->cleanFillerWordsFromCaptions(true), 5);
    EXPECT_EQ(status(), "Removed 5 filler words and cut 2 pauses.");
    ASSERT_EQ(editor->captionSegments().size(), 1);
    EXPECT_EQ(editor->captionSegments()[0].text, "so we, start here.");
    const auto& actions = editor->editActions();
    ASSERT_EQ(actions.size(), 3);  // the cut near 3...4 replaced, not doubled
    EXPECT_EQ(actions[0].startTime, 3);
    EXPECT_EQ(actions[0].endTime, 4);
    EXPECT_EQ(actions[0].description, "Cut filler pause");
    EXPECT_EQ(actions[1].startTime, 5);
    EXPECT_DOUBLE_EQ(actions[1].endTime, 5.2);
    EXPECT_EQ(actions[2].startTime, 6);
    EXPECT_EQ(editor->project().editActions.size(), actions.size());
    EXPECT_EQ(editor->undoStack().size(), 1);

    EXPECT_EQ(editor->cleanFillerWordsFromCaptions(true), 0);
    EXPECT_EQ(status(), "No filler words found.");
    EXPECT_EQ(editor->undoStack().size(), 1);

    editor->undo();  // the cuts go, the words come back
    EXPECT_EQ(editor->editActions().size(), 2);
    EXPECT_EQ(editor->captionSegments().size(), 3);
}

TEST_F(CaptionsFixture, FillerCleaningWithoutCutsAndTheOtherMessages) {
    writeCaptions(folder->path("captions.json"),
                  {caption(1, 2, "uh"), caption(3, 4, "It works, you know")});
    editor = openSynchronously(folder->project, folder->services());
    EXPECT_EQ(editor->cleanFillerWordsFromCaptions(false), 2);
    EXPECT_EQ(status(), "Removed 2 filler words.");
    ASSERT_EQ(editor->captionSegments().size(), 1);  // the emptied one dropped by the persist
    EXPECT_TRUE(editor->editActions().isEmpty());

    writeCaptions(folder->path("captions.json"), {caption(1, 2, "um, fine")});
    editor = openSynchronously(folder->project, folder->services());
    EXPECT_EQ(editor->cleanFillerWordsFromCaptions(true), 1);
    EXPECT_EQ(status(), "Removed 1 filler word and cut 0 pauses.");

    writeCaptions(folder->path("captions.json"), {});
    editor = openSynchronously(folder->project, folder->services());
    EXPECT_EQ(editor->cleanFillerWordsFromCaptions(true), 0);
    EXPECT_EQ(status(), "No captions to clean.");
}

// A recogniser whose single report the test sends.
class FakeRecognizer : public SpeechRecognizer {
  public:
    ResultHandler handler;
    void recognize(const QString&, ResultHandler h) override { handler = std::move(h); }
};

// A transcriber over fake recognisers, one made for each transcription.
struct FakeTranscription {
    QList<std::shared_ptr<FakeRecognizer>> made;

    std::unique_ptr<TranscriptionEngine> engine() {
        TranscriptionEngine::Services s;
        s.hasUsageDescription = [] { return true; };
        s.authorizationStatus = [] { return SpeechAuthorizationStatus::authorized; };
        s.requestAuthorization = [] { return SpeechAuthorizationStatus::authorized; };
        s.recognizerForLocale = [this](const QLocale&) {
            made.append(std::make_shared<FakeRecognizer>());
            return made.last();
        };
        s.defaultRecognizer = [] { return nullptr; };
        return std::make_unique<TranscriptionEngine>(std::move(s));
    }
};

SpeechRecognitionResult words(std::initializer_list<SpeechWordSegment> segments) {
    SpeechRecognitionResult r;
    r.isFinal = true;
    r.bestTranscription.segments = segments;
    return r;
}

TEST_F(CaptionsFixture, GenerationIsGuardedByItsToken) {
    JsonFile::write(folder->path("raw_video.mov"), "movie");
    FakeTranscription fake;
    EditorServices services = folder->services();
    services.transcriptionEngine = fake.engine();
    editor = openSynchronously(folder->project, std::move(services));

    editor->generateCaptions();
    EXPECT_TRUE(editor->isGeneratingCaptions());
    editor->generateCaptions();  // one runs: nothing
    ASSERT_EQ(fake.made.size(), 1);

    // The editor closes; the late result is dropped and a new generation may start.
    editor->cancelBackgroundWork();
    EXPECT_FALSE(editor->isGeneratingCaptions());
    fake.made[0]->handler(words({{"late", 1, 0.5}}), nullptr);
    spin(100);
    EXPECT_EQ(editor->captionSegments().size(), 2);
    EXPECT_EQ(editor->captionStatusMessage(), std::nullopt);

    editor->generateCaptions();
    ASSERT_EQ(fake.made.size(), 2);  // its own recogniser
    fake.made[1]->handler(words({{"hello", 1, 0.4}, {"there", 1.5, 0.4}}), nullptr);
    ASSERT_TRUE(waitFor([&] { return !editor->isGeneratingCaptions(); }));
    EXPECT_EQ(status(), "Captions generated.");
    ASSERT_EQ(editor->captionSegments().size(), 1);
    EXPECT_EQ(editor->captionSegments()[0].text, "hello there");
    EXPECT_EQ(captionsIn(folder->path("captions.json")), editor->captionSegments());
    EXPECT_EQ(editor->project().subtitlesEnabled, true);
    EXPECT_EQ(editor->undoStack().size(), 1);  // the generation is one step

    // Failures.
    const std::pair<std::exception_ptr, QString> failures[] = {
        {std::make_exception_ptr(Error("noSpeechDetected", "No speech detected")),
         "No speech detected."},
        {std::make_exception_ptr(Error("decodeFailed", "The audio couldn’t be read.")),
         "Caption generation failed: The audio couldn’t be read."},
    };
    for (const auto& [error, message] : failures) {
        editor->generateCaptions();
        fake.made.last()->handler(std::nullopt, error);
        ASSERT_TRUE(waitFor([&] { return !editor->isGeneratingCaptions(); }));
        EXPECT_EQ(status(), message);
    }

    // A recogniser that goes away without a word: the transcription is cancelled.
    editor->generateCaptions();
    fake.made.last()->handler = nullptr;
    ASSERT_TRUE(waitFor([&] { return !editor->isGeneratingCaptions(); }));
    EXPECT_EQ(status(), "Caption generation cancelled.");
    EXPECT_EQ(editor->captionSegments().size(), 1);
}

TEST_F(CaptionsFixture, GenerationNeedsItsAudioFile) {
    FakeTranscription fake;
    EditorServices services = folder->services();
    services.transcriptionEngine = fake.engine();
    RecordingProject p = folder->project;
    JsonFile::write(folder->path("raw_video.mov"), "movie");
    p.micAudioFileURL = QUrl::fromLocalFile(folder->path("missing_mic.m4a"));
    editor = openSynchronously(p, std::move(services));
    editor->addCaptionSegment(1);
    editor->generateCaptions();
    EXPECT_FALSE(editor->isGeneratingCaptions());
    EXPECT_TRUE(fake.made.isEmpty());
    EXPECT_EQ(status(), "Captions updated.");
}

TEST_F(CaptionsFixture, TranscribesRealSpeech) {
    const QString wav = folder->path("mic_audio.wav");
    QProcess espeak;
    espeak.start("espeak-ng", {"-w", wav,
                               "Hello world. This is a test of the speech recognition "
                               "system. We record the screen and edit the video."});
    ASSERT_TRUE(espeak.waitForFinished(30000)) << "espeak-ng did not run";
    ASSERT_EQ(espeak.exitCode(), 0);
    const PcmBuffer audio = AudioFile::readAll(wav);
    const double length = double(audio.frameCount()) / audio.sampleRate;
    RecordingProject p = folder->project;
    p.micAudioFileURL = QUrl::fromLocalFile(wav);
    p.duration = MediaTime::fromSeconds(length);
    editor = openSynchronously(p, folder->services());

    editor->generateCaptions();  // the system's recogniser
    ASSERT_TRUE(editor->isGeneratingCaptions());
    ASSERT_TRUE(waitFor([&] { return !editor->isGeneratingCaptions(); }, 180000));
    ASSERT_EQ(status(), "Captions generated.");
    const auto& captions = editor->captionSegments();
    ASSERT_GE(captions.size(), 1);
    double previousEnd = 0;
    for (const CaptionSegment& c : captions) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_FALSE(c.text.trimmed().isEmpty());
        EXPECT_GE(c.start, previousEnd - 1e-9);
        EXPECT_GT(c.end, c.start);
        EXPECT_LE(c.end, length + 0.5);
        previousEnd = c.end;
    }
    EXPECT_GT(captions.last().end, length / 2);  // the words spread over the speech
    EXPECT_EQ(captionsIn(folder->path("captions.json")), captions);
    EXPECT_EQ(RecordingProject::readFile(folder->documentPath()).subtitlesEnabled, true);
}

}  // namespace
}  // namespace quillorbit
