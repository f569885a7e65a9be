/*
 * Exercises the recordings library against real files: what it lists, what it reports as
 * unreadable and how it deletes. The fixture points XDG_DATA_HOME at a temporary folder, so paths
 * the library works out land there; addProject then writes a media folder and its JSON document,
 * and the tests call ProjectLibrary and look at the disk afterwards. Deletion is made to fail in
 * three ways: by permission bits met without root's privileges, by a remover passed in that
 * refuses one entry, and by folders swapped for links. Permissions must be changed after the files
 * exist and restored before the checks and the clean-up.
 */
#include "model/AppBrand.h"
#include "model/JsonReader.h"
#include "model/ProjectLibrary.h"
#include "platform/base/Error.h"

#include "support/QtPrinters.h"
#include "support/UnprivilegedRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QTemporaryDir>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <system_error>

using namespace quillorbit;

namespace {

// What deleting the recording `id` does as a user without root's privileges: "deleted", or
// the error's case and message.
QString deletedAsAUser(const QUuid& id) {
    // The error is turned into text inside the callable, so success and failure both leave `run`
    // as a plain string that the caller can compare.
    return UnprivilegedRun::run([&] {
        try {
            ProjectLibrary::deleteRecordingProject(id);
            return QStringLiteral("deleted");
        } catch (const Error& e) {
            // Gives for example "removeFailed: “x.json” couldn’t be removed: …", so one comparison
            // covers both the error's case and its whole message.
            return e.caseName() + ": " + e.userMessage();
        }
    });
}

// GoogleTest builds a new fixture object for each test, so each has its own home_ and starts with
// an empty library. Nothing carries over from one test to the next.
class ProjectLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Read before it is overwritten: the environment belongs to the whole process and outlives
        // this fixture, so TearDown needs the earlier value.
        savedXdg_ = qgetenv("XDG_DATA_HOME");
        // The "data" folder is only named here, not created. The first-use test relies on its
        // absence to show that the library itself creates the folders.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data")));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", savedXdg_); }

    // Built by hand from home_ instead of being asked of ProjectLibrary, so that comparing it with
    // the library's paths really tests them.
    QString recordings() const { return home_.filePath("data/QuillOrbit/Recordings"); }

    // A project whose movie has `movieBytes` bytes (none when negative), written as
    // `fileName` (default "<ID>.json"), padded with trailing spaces to `documentBytes`.
    RecordingProject addProject(int secondsAfterEpoch, qint64 movieBytes = 4096,
                                QString fileName = {}, qint64 documentBytes = 0) {
        // The identifier is random, so a test may call this repeatedly, even with the same time,
        // and get separate recordings.
        RecordingProject p;
        p.id = QUuid::createUuid();
        // The argument is an offset, so a larger number means a newer recording. Listings come
        // newest first, which puts "Recording 2" before "Recording 1".
        p.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + secondsAfterEpoch, Qt::UTC);
        p.modifiedAt = p.createdAt;
        p.title = QStringLiteral("Recording %1").arg(secondsAfterEpoch);
        // mkpath also creates missing parents, so a test may add a project before anything else
        // has made the recordings folder.
        const QString media = ProjectLibrary::mediaFolderPath(p.id);
        EXPECT_TRUE(QDir().mkpath(media));
        // Both addresses are recorded in the document, but at most the movie is written below. A
        // test that needs cursor_data.json on disk creates it itself.
        p.videoFileURL = QUrl::fromLocalFile(media + "/raw_video.mov");
        p.cursorDataFileURL = QUrl::fromLocalFile(media + "/cursor_data.json");
        p.duration = MediaTime::fromSeconds(10);
        p.sourceRect = Rect(0, 0, 1920, 1080);
        // A size of 0 would still create an empty movie; only a negative size leaves the file out.
        // Resizing sets the length without any content having to be written.
        if (movieBytes >= 0) {
            QFile movie(p.videoFileURL.toLocalFile());
            EXPECT_TRUE(movie.open(QIODevice::WriteOnly));
            EXPECT_TRUE(movie.resize(movieBytes));
        }
        QByteArray json = QJsonDocument(p.toJson()).toJson(QJsonDocument::Compact);
        // White space after a JSON value has no meaning, so the padding changes the file's size
        // and nothing else. The count is a difference: a 600-byte document padded to 1000 gets 400
        // spaces, which is why the document must not be longer than the goal.
        if (documentBytes > 0) {
            EXPECT_LE(json.size(), documentBytes);
            json.append(QByteArray(documentBytes - json.size(), ' '));
        }
        // Another file name affects the document alone; the media folder keeps the name made from
        // the identifier.
        writeRaw(fileName.isEmpty() ? json::uuidText(p.id) + ".json" : fileName, json);
        return p;
    }
    // Returns nothing because ASSERT_TRUE can only be used in a void function; addProject returns
    // a value and so has to use EXPECT. WriteOnly truncates, so writing to an existing name
    // replaces the whole document. The file is flushed and closed when `f` goes out of scope.
    void writeRaw(const QString& name, const QByteArray& bytes) {
        QFile f(recordings() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Keeps the order of the list, so comparing the titles checks the sorting along with the
    // selection.
    static QStringList titles(const QList<RecordingProject>& projects) {
        QStringList out;
        for (const auto& p : projects) {
            out.append(p.title);
        }
        return out;
    }

    // Deletes its folder and what is in it on destruction. That needs folders it can list and
    // write to, so tests that take permissions away give them back.
    QTemporaryDir home_;
    QByteArray savedXdg_;
};

}  // namespace

// Merely listing an empty library has to create its folders. The first assertion shows that they
// were not there before the call.
TEST_F(ProjectLibraryTest, FirstUseCreatesPrivateFoldersAndListsNothing) {
    ASSERT_FALSE(QFileInfo::exists(home_.filePath("data")));
    EXPECT_TRUE(ProjectLibrary::loadRecordingProjects(false).isEmpty());
    for (const QString& folder : {home_.filePath("data/QuillOrbit"), recordings()}) {
        SCOPED_TRACE(folder.toStdString());
        ASSERT_TRUE(QFileInfo(folder).isDir());
        // The comparison is with the full set of permission bits: owner_all is 0700, so a single
        // bit for the group or for others would fail it.
        const auto perms =
            std::filesystem::status(QFile::encodeName(folder).toStdString()).permissions();
        EXPECT_EQ(perms, std::filesystem::perms::owner_all);
    }
    EXPECT_EQ(AppBrand::applicationSupportRoot(), home_.filePath("data/QuillOrbit"));
    const QUuid id = QUuid::createUuid();
    // Creates the folder as well as returning its path; the two checks below cover one each.
    const QString media = ProjectLibrary::createMediaFolder(id);
    EXPECT_EQ(media, recordings() + "/" + json::uuidText(id));
    EXPECT_EQ(std::filesystem::status(QFile::encodeName(media).toStdString()).permissions(),
              std::filesystem::perms::owner_all);

    // Something already at a named path, even a plain file, is left alone.
    QFile plain(home_.filePath("data/QuillOrbit/DesktopIconBackups"));
    // Opening for writing creates an empty file where a folder would be expected. The call below
    // must return the path without replacing the file.
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(AppBrand::applicationSupportDirectory("DesktopIconBackups"), plain.fileName());
    EXPECT_TRUE(QFileInfo(plain.fileName()).isFile());
}

// Walks both sides of each limit. A movie of 1025 bytes is listed, one of 1024 only when invalid
// recordings are asked for, and a missing one in neither case. A document of exactly kMaxFileBytes
// loads and one byte more does not, and the extension has to be lower case.
TEST_F(ProjectLibraryTest, ListingBoundaries) {
    ProjectLibrary::recordingsFolder();
    addProject(1, 1025);
    addProject(2, 1024);
    addProject(3, -1);
    addProject(4, 4096, {}, RecordingProject::kMaxFileBytes);
    addProject(5, 4096, {}, RecordingProject::kMaxFileBytes + 1);
    addProject(6, 4096, "upper.JSON");

    ::testing::internal::CaptureStdout();
    // Both listings run inside one capture, so a line printed by either would fail the check. The
    // recordings left out here are skipped silently.
    const QStringList listed = titles(ProjectLibrary::loadRecordingProjects(false));
    const QStringList withInvalid = titles(ProjectLibrary::loadRecordingProjects(true));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    // Recording 4 precedes Recording 1 because it is three seconds newer. Asking for invalid ones
    // adds only Recording 2, at its place by date.
    EXPECT_EQ(listed, (QStringList{"Recording 4", "Recording 1"}));
    EXPECT_EQ(withInvalid, (QStringList{"Recording 4", "Recording 2", "Recording 1"}));
}

// Three kinds of bad entry sit between two good ones: JSON that breaks off, a value of the wrong
// type, and a folder with a document's name. Each costs one printed line and none stops the
// listing.
TEST_F(ProjectLibraryTest, MalformedDocumentPrintsALineAndTheOthersLoad) {
    ProjectLibrary::recordingsFolder();
    addProject(1);
    writeRaw("broken.json", "{\"id\": ");
    writeRaw("wrong.json", "{\"id\": 5}");
    ASSERT_TRUE(QDir().mkdir(recordings() + "/folder.json"));
    addProject(2);

    ::testing::internal::CaptureStdout();
    const QStringList listed = titles(ProjectLibrary::loadRecordingProjects(false));
    const QString out = QString::fromStdString(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(listed, (QStringList{"Recording 2", "Recording 1"}));

    QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    // The order of entries in a folder is not fixed, so the lines are sorted; "broken", "folder"
    // and "wrong" then have known positions.
    lines.sort();
    // Has to be an assertion that stops the test, since the lines are indexed up to 2 just below.
    ASSERT_EQ(lines.size(), 3) << out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Failed to load project broken.json: ")) << out.toStdString();
    EXPECT_TRUE(lines[1].startsWith("Failed to load project folder.json: ")) << out.toStdString();
    EXPECT_TRUE(lines[2].startsWith("Failed to load project wrong.json: ")) << out.toStdString();
    // Longer than the bare prefix, so a reason really follows the file name.
    EXPECT_GT(lines[2].size(), QStringLiteral("Failed to load project wrong.json: ").size());
}

// Listing has to sort stably: recordings with the same date stay in the order in which the folder
// gives them. Six recordings share two dates, three each, created alternately.
TEST_F(ProjectLibraryTest, EqualDatesKeepTheListingOrder) {
    ProjectLibrary::recordingsFolder();
    QMap<QString, int> ageOf;
    for (int i = 0; i < 6; ++i) {
        const int age = i % 2 == 0 ? 100 : 50;
        // Keyed by file name so that the directory entries read below can be matched to their
        // dates without opening the documents.
        ageOf[json::uuidText(addProject(age).id) + ".json"] = age;
    }
    // The folder's own order, as the file system gives it.
    QStringList order;
    for (const auto& entry :
         std::filesystem::directory_iterator(QFile::encodeName(recordings()).toStdString())) {
        const QString name = QString::fromStdString(entry.path().filename().string());
        // The media folders lie in the same folder as the documents; the extension filters them
        // out.
        if (name.endsWith(".json")) {
            order.append(name);
        }
    }
    // Does a stable sort by hand, newer date first. If the folder gives a(50), b(100), c(50),
    // d(100), the expected order is b, d, a, c.
    QStringList expected;
    for (int age : {100, 50}) {
        for (const QString& name : order) {
            if (ageOf.value(name) == age) {
                expected.append(name);
            }
        }
    }
    QStringList got;
    for (const auto& p : ProjectLibrary::loadRecordingProjects(false)) {
        got.append(json::uuidText(p.id) + ".json");
    }
    EXPECT_EQ(got, expected);
}

// Deleting a recording that is already gone is not an error, and neither is deleting one whose
// media folder has disappeared. The second recording shows that a deletion leaves its neighbours
// alone.
TEST_F(ProjectLibraryTest, DeletionTwice) {
    const RecordingProject p = addProject(1);
    const RecordingProject other = addProject(2);
    // Adds a second file beside the movie, so the media folder can only go if everything in it
    // does.
    QFile side(ProjectLibrary::mediaFolderPath(p.id) + "/cursor_data.json");
    ASSERT_TRUE(side.open(QIODevice::WriteOnly));
    side.close();

    ProjectLibrary::deleteRecordingProject(p.id);
    EXPECT_FALSE(QFileInfo::exists(ProjectLibrary::mediaFolderPath(p.id)));
    EXPECT_FALSE(QFileInfo::exists(ProjectLibrary::documentPath(p.id)));
    EXPECT_NO_THROW(ProjectLibrary::deleteRecordingProject(p.id));
    EXPECT_EQ(titles(ProjectLibrary::loadRecordingProjects(true)), QStringList{other.title});

    // Media folder already gone: the document still goes.
    QDir(ProjectLibrary::mediaFolderPath(other.id)).removeRecursively();
    ProjectLibrary::deleteRecordingProject(other.id);
    EXPECT_FALSE(QFileInfo::exists(ProjectLibrary::documentPath(other.id)));
}

// What would stop the deletion is found before anything goes: the recording stays whole and
// the message names what could not be removed. An empty folder in the document's place goes.
TEST_F(ProjectLibraryTest, DeletionIsWholeOrNothing) {
    // `removed` selects the half of the loop body that applies: the deletion succeeds, or it is
    // refused with nothing touched.
    struct Case {
        const char* name;
        bool documentFolderHasFiles;
        bool removed;
    };
    for (const Case& c : {Case{"document is an empty folder", false, true},
                          Case{"document is a folder with files", true, false}}) {
        SCOPED_TRACE(c.name);
        const RecordingProject p = addProject(1);
        const QString document = ProjectLibrary::documentPath(p.id);
        const QString media = ProjectLibrary::mediaFolderPath(p.id);
        // The file must go first, because a folder cannot be created under a name that a file
        // holds.
        ASSERT_TRUE(QFile::remove(document));
        ASSERT_TRUE(QDir().mkpath(document));
        if (c.documentFolderHasFiles) {
            // An empty file is enough: what counts is that the folder has an entry, which is what
            // the refusal is about.
            QFile inside(document + "/notes.txt");
            ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        }

        if (c.removed) {
            EXPECT_NO_THROW(ProjectLibrary::deleteRecordingProject(p.id));
            EXPECT_FALSE(QFileInfo::exists(document));
            EXPECT_FALSE(QFileInfo::exists(media));
            continue;
        }
        // A try block is used because both the case and the message are checked. ADD_FAILURE
        // records a failure without throwing, so it does not end up in the handler.
        try {
            ProjectLibrary::deleteRecordingProject(p.id);
            ADD_FAILURE() << "deleted";
        } catch (const Error& e) {
            EXPECT_EQ(e.caseName(), "removeFailed");
            EXPECT_EQ(e.userMessage(), "“" + json::uuidText(p.id) +
                                           ".json” couldn’t be removed: it is a folder with "
                                           "files in it. Nothing was deleted.");
        }
        // The movie is the evidence for the order of work: had the media been removed before the
        // document was examined, it would be missing here.
        EXPECT_TRUE(QFileInfo::exists(p.videoFileURL.toLocalFile())) << "the media went first";
        EXPECT_TRUE(QFileInfo::exists(document + "/notes.txt"));
    }
}

// A document in the shape of a folder that cannot be listed may hold files: the deletion is
// refused before the media goes. As a user without root's privileges meets it.
TEST_F(ProjectLibraryTest, ADocumentFolderThatCannotBeListedRefusesTheDeletionBeforeAnythingGoes) {
    // Sets up a folder with the document's name, as a document that is a folder is what the
    // deletion has to look into.
    const RecordingProject p = addProject(1);
    const QString document = ProjectLibrary::documentPath(p.id);
    ASSERT_TRUE(QFile::remove(document));
    ASSERT_TRUE(QDir().mkpath(document));
    UnprivilegedRun::handOver(home_.path());
    // 0300 lets the owner enter the folder and change it but not read its list of names, so it
    // cannot be told whether the folder is empty. The mode is set last, after the folder has been
    // handed over.
    ASSERT_EQ(::chmod(QFile::encodeName(document).constData(), 0300), 0);

    // Root is not held back by these permission bits, so the call has to be made without root's
    // privileges to meet the refusal.
    const QString said = deletedAsAUser(p.id);
    EXPECT_EQ(said, "removeFailed: “" + json::uuidText(p.id) +
                        ".json” couldn’t be removed: what it holds can’t be listed: Permission "
                        "denied. Nothing was deleted.");
    EXPECT_TRUE(QFileInfo::exists(p.videoFileURL.toLocalFile())) << "the media went first";
    // Gives reading back so that the temporary home can be emptied when the fixture is destroyed.
    ASSERT_EQ(::chmod(QFile::encodeName(document).constData(), 0755), 0);
}

// Whatever would stop the deletion anywhere in the recording's files is found before anything
// goes: the recording stays whole and the message names the folder in the way. As a user
// without root's privileges meets it, for root may remove anything anywhere.
TEST_F(ProjectLibraryTest, AFolderInTheWayDeepInTheMediaRefusesTheDeletionBeforeAnythingGoes) {
    // One obstacle per case: a folder, the mode it gets, and the message expected when the
    // deletion meets it.
    struct Case {
        const char* name;
        const char* folder;  // in the media folder; empty: the media folder itself
        mode_t mode;
        bool othersFile;  // notes/b.txt belongs to root
        QString message;  // after "“"
    };
    const QString nothing = " Nothing was deleted.";
    // Removing a name needs write and enter permission on its folder. 0555 lacks writing; 0600
    // lets the names be read but not reached; 0300 hides the names; 01777 is sticky, so only the
    // owner of the file or of the folder may remove it. The message names the file that cannot go,
    // except where the folder's contents cannot be listed; then it names the folder.
    const Case cases[] = {
        {"a read-only folder with a file in it", "notes/deep", 0555, false,
         "notes/deep/a.txt” couldn’t be removed: its folder “notes/deep” is read-only." + nothing},
        {"a folder that cannot be entered", "notes", 0600, false,
         "notes/b.txt” couldn’t be removed: its folder “notes” can’t be entered." + nothing},
        {"a read-only media folder", "", 0555, false,
         "cursor_data.json” couldn’t be removed: its folder “%1” is read-only." + nothing},
        {"a folder that cannot be listed", "notes", 0300, false,
         "notes” couldn’t be removed: what it holds can’t be listed: Permission denied." + nothing},
        {"another user's file in a sticky folder", "notes", 01777, true,
         "notes/b.txt” couldn’t be removed: it belongs to another user, and its folder “notes” "
         "lets only its owner remove it." +
             nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.othersFile && ::geteuid() != 0) {
            continue;  // giving a file to another user needs root
        }
        const RecordingProject p = addProject(1);
        const QString media = ProjectLibrary::mediaFolderPath(p.id);
        ASSERT_TRUE(QDir().mkpath(media + "/notes/deep"));
        // This full list is checked after the refusal. The loop below starts from the second entry
        // because addProject has already written the movie, and opening it for writing would cut
        // it to nothing.
        QStringList files{"raw_video.mov", "cursor_data.json", "notes/b.txt", "notes/deep/a.txt"};
        for (const QString& file : files.mid(1)) {
            QFile f(media + "/" + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // Comes after the whole tree is built and before single owners and modes are set, so those
        // settings have the last word.
        UnprivilegedRun::handOver(home_.path());
        if (c.othersFile) {
            // Both have to belong to root. In a sticky folder the owner of the folder may remove
            // any entry, so changing the file alone would leave the user able to delete it.
            for (const char* theirs : {"notes", "notes/b.txt"}) {
                ASSERT_EQ(::lchown(QFile::encodeName(media + "/" + theirs).constData(), 0, 0), 0);
            }
        }
        // An empty name means the media folder itself. Its mode can only be changed now, since no
        // files could be created in it once it is read-only.
        const QString folder = QString(c.folder).isEmpty() ? media : media + "/" + c.folder;
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);

        const QString said = deletedAsAUser(p.id);
        // Only the media folder case contains "%1": that folder has no path relative to itself, so
        // it is called by the identifier. The other messages pass through unchanged. The copy is
        // needed because replace alters the string it is called on.
        EXPECT_EQ(said, "removeFailed: “" + QString(c.message).replace("%1", json::uuidText(p.id)));
        // Restored before the checks, because a file inside a folder that cannot be entered would
        // seem not to exist.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        for (const QString& file : files) {
            EXPECT_TRUE(QFileInfo::exists(media + "/" + file)) << file.toStdString();
        }
        EXPECT_TRUE(QFileInfo::exists(ProjectLibrary::documentPath(p.id)));
        // A refused deletion leaves no trace: no note is written, so the library does not show the
        // recording as partly deleted.
        EXPECT_FALSE(QFileInfo::exists(RecordingDeletion::notePath(p.id)));
        EXPECT_TRUE(ProjectLibrary::listRecordings(false).unreadable.isEmpty());
        // Once the folder is out of the way, the deletion goes through.
        ProjectLibrary::deleteRecordingProject(p.id);
        EXPECT_FALSE(QFileInfo::exists(media));
        EXPECT_FALSE(QFileInfo::exists(ProjectLibrary::documentPath(p.id)));
    }
}

// A removal the system refuses after others went (here a remover that fails at one file) leaves
// the document and a note of what was there: the library lists the recording as a card that
// says what is gone, never drops it, and a second deletion removes the rest.
TEST_F(ProjectLibraryTest, ADeletionThatStopsPartWayLeavesACardSayingWhatIsGone) {
    const RecordingProject p = addProject(1);
    const RecordingProject other = addProject(2);
    const QString media = ProjectLibrary::mediaFolderPath(p.id);
    // With the movie from addProject this makes five files, one of them in a subfolder. The
    // deletion gets rid of four before it reports the fifth.
    ASSERT_TRUE(QDir().mkpath(media + "/sub"));
    for (const char* file : {"cursor_data.json", "mic_audio.m4a", "key_events.json", "sub/x.txt"}) {
        QFile f(media + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString stuck = media + "/sub/x.txt";
    // Stands in for the system's refusal: it reports an error for one path without touching it and
    // passes the rest to the real remover. The condition compares full paths, so a file of the
    // same name elsewhere would not match.
    const auto failAtStuck = [&](const RecordingDeletion::Entry& entry) {
        return entry.path == stuck ? std::make_error_code(std::errc::permission_denied)
                                   : RecordingDeletion::removeEntry(entry);
    };
    try {
        ProjectLibrary::deleteRecordingProject(p.id, failAtStuck);
        ADD_FAILURE() << "deleted";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "removeFailed");
        // The file is named by its path within the media folder, and the reason is the text of the
        // error code that the remover returned.
        EXPECT_EQ(e.userMessage(),
                  "“sub/x.txt” couldn’t be removed: Permission denied. Some of the recording’s "
                  "files are gone already; its card in the library says which.");
    }
    // The document has to outlast the media, because without it the library would have nothing
    // left to list the recording by.
    ASSERT_FALSE(QFileInfo::exists(p.videoFileURL.toLocalFile()));
    ASSERT_TRUE(QFileInfo::exists(stuck));
    ASSERT_TRUE(QFileInfo::exists(ProjectLibrary::documentPath(p.id)));

    // Asking for invalid recordings makes no difference here: in both cases the recording appears
    // as a card and not among the projects.
    for (const bool includeInvalid : {false, true}) {
        const ProjectLibrary::Listing listing = ProjectLibrary::listRecordings(includeInvalid);
        EXPECT_EQ(titles(listing.projects), QStringList{other.title});
        ASSERT_EQ(listing.unreadable.size(), 1);
        const ProjectLibrary::UnreadableDocument& card = listing.unreadable.first();
        EXPECT_EQ(card.id, p.id);
        EXPECT_EQ(card.path, ProjectLibrary::documentPath(p.id));
        // Four files are gone: cursor_data.json, key_events.json, mic_audio.m4a and raw_video.mov.
        // The first three are named in alphabetical order and the remaining one is counted.
        EXPECT_EQ(card.reason,
                  "Deleting this recording stopped part way. Gone: cursor_data.json, "
                  "key_events.json, mic_audio.m4a and 1 more. Delete it again to remove the "
                  "rest.");
    }

    // Runs with the default remover, so nothing fails this time; the card, the document and the
    // note must all disappear.
    ProjectLibrary::deleteRecordingProject(p.id);
    EXPECT_FALSE(QFileInfo::exists(media));
    EXPECT_FALSE(QFileInfo::exists(ProjectLibrary::documentPath(p.id)));
    EXPECT_FALSE(QFileInfo::exists(RecordingDeletion::notePath(p.id)));
    const ProjectLibrary::Listing after = ProjectLibrary::listRecordings(false);
    EXPECT_EQ(titles(after.projects), QStringList{other.title});
    EXPECT_TRUE(after.unreadable.isEmpty());
}

// When the media folder is a link, the link is what gets deleted. The file in the folder it leads
// to must survive.
TEST_F(ProjectLibraryTest, DeletionNeverFollowsALinkedMediaFolder) {
    const RecordingProject p = addProject(1);
    QTemporaryDir elsewhere;
    QFile precious(elsewhere.filePath("precious.txt"));
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.close();
    const QString media = ProjectLibrary::mediaFolderPath(p.id);
    // The real folder is cleared away first, since a link cannot be created under a name in use.
    ASSERT_TRUE(QDir(media).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), media));

    ProjectLibrary::deleteRecordingProject(p.id);
    // Asks about the link itself. QFileInfo::exists follows links and would answer for the target
    // instead.
    EXPECT_FALSE(QFileInfo(media).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(precious.fileName()));
}

// A folder of the recording that becomes a link to another folder while the deletion runs (here
// when the deletion reaches its first file) is removed as a link: nothing where it leads goes,
// and a deletion again removes whatever of the recording is left.
TEST_F(ProjectLibraryTest, DeletionNeverReachesThroughAFolderThatBecomesALinkMidway) {
    struct Case {
        const char* name;
        const char* swapped;  // in the recordings folder: "<ID>" the media folder, "<ID>/sub"
        bool stopsPartWay;    // the folder moved aside stays in the media folder
    };
    for (const Case& c : {Case{"a folder in the media folder", "<ID>/sub", true},
                          Case{"the media folder itself", "<ID>", false}}) {
        SCOPED_TRACE(c.name);
        const RecordingProject p = addProject(1);
        const QString id = json::uuidText(p.id);
        const QString media = ProjectLibrary::mediaFolderPath(p.id);
        QTemporaryDir outside;
        // The outside folder holds the same names as the recording. A removal that went through
        // the link by path would therefore hit a matching file there, and the final loop would
        // notice.
        const QStringList files{"a", "x", "sub/a", "sub/x"};
        ASSERT_TRUE(QDir().mkpath(media + "/sub"));
        ASSERT_TRUE(QDir().mkpath(outside.filePath("sub")));
        for (const QString& file : files) {
            for (const QString& top : {media, outside.path()}) {
                QFile f(top + "/" + file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
        }
        const QString swapped = recordings() + "/" + QString(c.swapped).replace("<ID>", id);
        bool swappedOnce = false;
        const auto swapAtFirstFile = [&](const RecordingDeletion::Entry& entry) {
            // The swap happens at the worst moment: the entry has been chosen but not yet removed.
            // The flag keeps it to a single time, and the removal then goes on with the entry it
            // was given.
            if (!swappedOnce && entry.path == media + "/a") {
                swappedOnce = true;
                // "held" is placed beside the swapped folder. For "<ID>/sub" that is inside the
                // media folder, which then cannot be removed as it is not empty; for "<ID>" it is
                // in the recordings folder, out of the deletion's way.
                const QString aside = QFileInfo(swapped).path() + "/held";
                EXPECT_EQ(::rename(QFile::encodeName(swapped).constData(),
                                   QFile::encodeName(aside).constData()),
                          0);
                EXPECT_TRUE(QFile::link(outside.path(), swapped));
            }
            return RecordingDeletion::removeEntry(entry);
        };
        try {
            ProjectLibrary::deleteRecordingProject(p.id, swapAtFirstFile);
            // Reaching this line is right only when the media folder itself was swapped; the other
            // case has to throw.
            EXPECT_FALSE(c.stopsPartWay) << "deleted";
        } catch (const Error& e) {
            EXPECT_TRUE(c.stopsPartWay) << e.userMessage().toStdString();
            EXPECT_EQ(e.userMessage(),
                      "“" + id +
                          "” couldn’t be removed: Directory not empty. Some of the recording’s "
                          "files are gone already; its card in the library says which.");
            // The moved folder is now an ordinary part of the media folder, so a second deletion
            // finds it and takes it along.
            ProjectLibrary::deleteRecordingProject(p.id);
        }
        EXPECT_TRUE(swappedOnce);
        EXPECT_FALSE(QFileInfo::exists(media));
        // Needed beside the line above: exists follows links and is false for a dangling one, so a
        // leftover link might go unnoticed.
        EXPECT_FALSE(QFileInfo(media).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(ProjectLibrary::documentPath(p.id)));
        for (const QString& file : files) {
            EXPECT_TRUE(QFileInfo::exists(outside.filePath(file))) << file.toStdString();
        }
        // When the media folder itself was swapped, its files are left in "held" beside the
        // documents and belong to no recording, so the test removes them.
        QDir(recordings() + "/held").removeRecursively();
    }
}

// A name that is not UTF-8 (Latin-1 bytes here) is removed by the bytes the file system gave,
// counted as gone only once it is, and shown with a replacement character in what is said.
TEST_F(ProjectLibraryTest, ANameThatIsNotUtf8IsDeletedAndShownReadably) {
    // The byte e9 starts a longer sequence in UTF-8, and a full stop cannot continue one, so the
    // name is not valid text. U+FFFD takes its place when it is shown.
    const QByteArray latin1 = "caf\xe9.txt";
    const QString shown = QStringLiteral("caf\uFFFD.txt");
    struct Case {
        const char* name;
        QByteArray stuck;  // the removal that fails the first time
        QString message;   // after "“"
        QString gone;      // what the card says is gone
    };
    const QString partWay =
        " Some of the recording’s files are gone already; its card in the "
        "library says which.";
    // Either the ordinary file or the badly named one refuses to go. In the first case the card
    // lists the other two files as gone, the odd name in its readable form.
    const Case cases[] = {
        {"another file fails", "zz.txt",
         "zz.txt” couldn’t be removed: Permission denied." + partWay, shown + ", raw_video.mov"},
        {"the name fails", latin1, shown + "” couldn’t be removed: Permission denied." + partWay,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingProject p = addProject(1);
        const QByteArray media = QFile::encodeName(ProjectLibrary::mediaFolderPath(p.id));
        for (const QByteArray& file : {latin1, QByteArray("zz.txt")}) {
            // Uses the system call because the name has to reach the file system byte for byte; a
            // QString could not carry the invalid byte there and back.
            const int fd =
                ::open((media + "/" + file).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0) << file.toStdString();
            ::close(fd);
        }
        const auto failAtStuck = [&](const RecordingDeletion::Entry& entry) {
            // Compares bytes with bytes. The readable form would not do, as different invalid
            // names can look the same once replaced.
            return entry.name == c.stuck ? std::make_error_code(std::errc::permission_denied)
                                         : RecordingDeletion::removeEntry(entry);
        };
        try {
            ProjectLibrary::deleteRecordingProject(p.id, failAtStuck);
            ADD_FAILURE() << "deleted";
        } catch (const Error& e) {
            EXPECT_EQ(e.userMessage(), "“" + c.message);
        }
        struct stat st {};
        // The file must still exist exactly when its own removal was the one that failed, so two
        // truth values are compared. The raw bytes are used again to find it.
        EXPECT_EQ(::lstat((media + "/" + latin1).constData(), &st) == 0, c.stuck == latin1);
        const QList<ProjectLibrary::UnreadableDocument> cards =
            ProjectLibrary::listRecordings(false).unreadable;
        // An empty `gone` means that no card is expected, so nothing may be claimed as gone.
        if (c.gone.isEmpty()) {
            EXPECT_TRUE(cards.isEmpty());
        } else {
            ASSERT_EQ(cards.size(), 1);
            EXPECT_EQ(cards.first().reason, "Deleting this recording stopped part way. Gone: " +
                                                c.gone + ". Delete it again to remove the rest.");
        }

        ProjectLibrary::deleteRecordingProject(p.id);
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(media)));
        EXPECT_FALSE(QFileInfo::exists(ProjectLibrary::documentPath(p.id)));
        EXPECT_FALSE(QFileInfo::exists(RecordingDeletion::notePath(p.id)));
    }
}

// A document counts only if it is a real file whose identifier agrees with its name. Both
// offenders are reported in a line each, and the good recording is listed once although its
// content is there twice.
TEST_F(ProjectLibraryTest, ADocumentUnderAnotherNameOrBehindALinkIsSkippedWithALine) {
    const RecordingProject own = addProject(1);
    // A copy of `own` stored under the name of another project, whose media folder exists.
    const RecordingProject other = addProject(2);
    const QString otherName = json::uuidText(other.id) + ".json";
    // QFile::copy does not overwrite, so the document in the way has to be removed first.
    ASSERT_TRUE(QFile::remove(recordings() + "/" + otherName));
    ASSERT_TRUE(QFile::copy(ProjectLibrary::documentPath(own.id), recordings() + "/" + otherName));
    // A document that is a link to a document outside the recordings folder.
    QTemporaryDir elsewhere;
    const RecordingProject linked = addProject(3);
    const QString linkedName = json::uuidText(linked.id) + ".json";
    // The document itself stays valid and keeps its name; only the link in its place makes the
    // library refuse it.
    ASSERT_TRUE(QFile::rename(recordings() + "/" + linkedName, elsewhere.filePath(linkedName)));
    ASSERT_TRUE(QFile::link(elsewhere.filePath(linkedName), recordings() + "/" + linkedName));

    ::testing::internal::CaptureStdout();
    const QList<RecordingProject> listed = ProjectLibrary::loadRecordingProjects(false);
    const QString out = QString::fromStdString(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(titles(listed), QStringList{own.title});
    QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    lines.sort();
    QStringList expected{"Failed to load project " + otherName + ": The document’s identifier " +
                             json::uuidText(own.id) + " doesn’t match its file name.",
                         "Failed to load project " + linkedName + ": The file “" + linkedName +
                             "” couldn’t be opened: it is a symbolic link."};
    // The identifiers are random, so which message comes first changes from run to run. Sorting
    // both lists the same way makes them comparable.
    expected.sort();
    EXPECT_EQ(lines, expected);

    // Deleting the listed project removes its own document and media folder only.
    ProjectLibrary::deleteRecordingProject(listed.at(0).id);
    EXPECT_FALSE(QFileInfo::exists(ProjectLibrary::documentPath(own.id)));
    EXPECT_FALSE(QFileInfo::exists(ProjectLibrary::mediaFolderPath(own.id)));
    // The copy contains the deleted recording's identifier but carries another name. It stays,
    // since deletion goes by the name made from the identifier and not by what documents say.
    EXPECT_TRUE(QFileInfo::exists(recordings() + "/" + otherName));
    EXPECT_TRUE(QFileInfo::exists(other.videoFileURL.toLocalFile()));
}

// Sets up three documents that fail for different reasons: too large, broken JSON and an
// identifier that differs from the name. Each has to come back with its identifier, path, date and
// reason.
TEST_F(ProjectLibraryTest, ADocumentTheReaderRefusesIsListedWithTheReadersReason) {
    ProjectLibrary::recordingsFolder();
    const RecordingProject kept = addProject(1);
    const RecordingProject large = addProject(2, 4096, {}, RecordingProject::kMaxFileBytes + 1);
    const RecordingProject malformed = addProject(3);
    writeRaw(json::uuidText(malformed.id) + ".json", "{\"id\": ");
    const RecordingProject misnamed = addProject(4);
    ASSERT_TRUE(QFile::remove(ProjectLibrary::documentPath(misnamed.id)));
    ASSERT_TRUE(QFile::copy(ProjectLibrary::documentPath(kept.id),
                            ProjectLibrary::documentPath(misnamed.id)));
    // Not a project's name: printed and skipped, as before.
    writeRaw("notes.json", "{");

    ::testing::internal::CaptureStdout();
    const ProjectLibrary::Listing listing = ProjectLibrary::listRecordings(false);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(titles(listing.projects), QStringList{kept.title});

    // The reason is the reader's own.
    const auto readerRefusal = [](const QUuid& id) {
        // Gives the message with which the reader refuses a document, or an empty string if it
        // accepts it.
        try {
            RecordingProject::readFile(ProjectLibrary::documentPath(id));
        } catch (const Error& e) {
            return e.userMessage();
        }
        return QString();
    };
    // Keyed by identifier because the order of unreadable documents is not part of what is tested.
    QMap<QUuid, QString> listed;
    for (const ProjectLibrary::UnreadableDocument& document : listing.unreadable) {
        EXPECT_EQ(document.path, ProjectLibrary::documentPath(document.id));
        EXPECT_TRUE(document.modifiedAt.isValid());
        listed.insert(document.id, document.reason);
    }
    const QString tooLarge =
        "The file “" + json::uuidText(large.id) + ".json” is too large to be a project document.";
    // Checks the wording against the reader as well, so the same text in the listing is known to
    // come from there.
    EXPECT_EQ(readerRefusal(large.id), tooLarge);
    QMap<QUuid, QString> expected{
        {large.id, tooLarge},
        {malformed.id, readerRefusal(malformed.id)},
        {misnamed.id,
         "The document’s identifier " + json::uuidText(kept.id) + " doesn’t match its file name."},
    };
    // An empty text would mean that the reader accepted the broken document, and the comparison
    // below would then prove nothing.
    EXPECT_FALSE(expected[malformed.id].isEmpty());
    // The maps must match exactly, so this also shows that notes.json, whose name is no
    // identifier, gets no entry.
    EXPECT_EQ(listed, expected);
    // The plain listing of projects is unchanged.
    EXPECT_EQ(titles(ProjectLibrary::loadRecordingProjects(false)), QStringList{kept.title});
}
