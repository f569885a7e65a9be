// The library's texts, the loader of playable recordings and the cards.

#include "HomeHarness.h"
#include "platform/base/BackgroundPool.h"
#include "ui/home/LibraryTexts.h"
#include "ui/home/RecentRecordingLoader.h"
#include "ui/home/RecordingCard.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

RecordingProject badgeProject(bool systemAudio, bool mic, bool webcam, bool captions, bool keys,
                              bool cards) {
    RecordingProject p;
    p.systemAudioEnabled = systemAudio;
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/nowhere/f"));
    if (mic)
        p.micAudioFileURL = file;
    if (webcam)
        p.webcamFileURL = file;
    if (captions)
        p.captionsFileURL = file;
    if (keys)
        p.keyEventsFileURL = file;
    if (cards)
        p.titleCardSegments = QList<TitleCardSegment>{TitleCardSegment{}};
    return p;
}

}  // namespace

TEST(LibraryTexts, FeatureBadgesFollowTheFilesInOrderAndKeepThree) {
    struct Case {
        RecordingProject project;
        QStringList badges;
    };
    RecordingProject emptyCards = badgeProject(false, false, false, false, false, false);
    emptyCards.titleCardSegments = QList<TitleCardSegment>{};
    const Case cases[] = {
        {badgeProject(false, true, true, true, true, false), {"Audio", "Camera", "Captions"}},
        {badgeProject(false, false, false, false, false, false), {"Raw"}},
        {badgeProject(false, false, false, false, false, true), {"Cards"}},
        {badgeProject(true, false, false, false, true, true), {"Audio", "Keys", "Cards"}},
        {emptyCards, {"Raw"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LibraryTexts::featureBadges(c.project), c.badges);
    }
}

TEST(LibraryTexts, DurationAndElapsedTimeTexts) {
    RecordingProject p;
    p.duration = MediaTime::fromSeconds(3725);
    EXPECT_EQ(LibraryTexts::durationText(p), "62:05");
    const std::pair<double, const char*> elapsed[] = {
        {0, "00:00"},
        {59, "00:59"},
        {59.99, "00:59"},
        {65, "01:05"},
        {3725, "62:05"},
        {6000, "100:00"},
        {-3, "00:00"},
        {std::nan(""), "00:00"},
        {std::numeric_limits<double>::infinity(), "00:00"},
        {1e300, "153722867280912930:07"},
    };
    for (const auto& [seconds, text] : elapsed) {
        EXPECT_EQ(LibraryTexts::elapsedTime(seconds), text) << seconds;
    }
}

TEST(LibraryTexts, DeleteQuestionAndNotes) {
    EXPECT_EQ(LibraryTexts::deleteQuestion("Demo & <b>"),
              "This removes Demo & <b> and its local recording files.");
    EXPECT_FALSE(LibraryTexts::showsNotes(" \n\t \n"));
    EXPECT_TRUE(LibraryTexts::showsNotes("  intro"));
}

TEST(RecentRecordingLoader, KeepsOnlyPositiveFiniteDurationsInOrder) {
    QList<RecordingProject> listed;
    const std::optional<double> durations[] = {
        2.0, 0.0, std::nullopt, -1.0, std::numeric_limits<double>::infinity(), std::nan(""), 0.5};
    QHash<QString, std::optional<double>> byPath;
    for (int i = 0; i < int(std::size(durations)); ++i) {
        RecordingProject p;
        p.title = QString::number(i);
        p.videoFileURL = QUrl::fromLocalFile(QStringLiteral("/movies/%1.mov").arg(i));
        byPath.insert(p.videoFileURL.toLocalFile(), durations[i]);
        listed << p;
    }
    std::atomic<bool> cancelled = false;
    const QList<RecordingProject> kept = RecentRecordingLoader::loadPlayableProjects(
        [&] { return listed; }, [&](const QString& path) { return byPath.value(path); }, cancelled);
    QStringList titles;
    for (const RecordingProject& p : kept)
        titles << p.title;
    EXPECT_EQ(titles, QStringList({"0", "6"}));
}

TEST(RecentRecordingLoader, CancelledBeforeTheSecondProjectThrowsInsteadOfAPartialList) {
    QList<RecordingProject> listed(3);
    for (RecordingProject& p : listed)
        p.videoFileURL = QUrl::fromLocalFile("/m.mov");
    std::atomic<bool> cancelled = false;
    int probes = 0;
    EXPECT_THROW(RecentRecordingLoader::loadPlayableProjects(
                     [&] { return listed; },
                     [&](const QString&) -> std::optional<double> {
                         ++probes;
                         cancelled = true;  // cancelled while the first duration is read
                         return 1.0;
                     },
                     cancelled),
                 RecordingLoadCancelled);
    EXPECT_EQ(probes, 1);
    // A listing error passes through unchanged.
    try {
        RecentRecordingLoader::loadPlayableProjects(
            []() -> QList<RecordingProject> { throw Error("listFailed", "No folder."); },
            [](const QString&) { return std::optional<double>(1.0); }, cancelled);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "listFailed");
    }
}

// The real listing and media layer over the recordings folder: valid, zero-length, tiny,
// missing, unreadable and oversized fixtures; the newest first.
TEST(RecentRecordingLoader, RealFolderListsPlayableRecordingsNewestFirst) {
    HomeHarness h;
    const QDateTime t0 = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    h.store("Older", t0);
    h.store("Newest", t0.addDays(2));
    h.store("Empty movie", t0.addDays(3), /*movieBytes=*/-1);
    QFile(h.store("Zero-length", t0.addDays(4), 10).moviePath).resize(0);
    h.store("Tiny", t0.addDays(5), 600);
    h.store("Not a movie", t0.addDays(6), 4096);
    const StoredRecording big = h.store("Oversized document", t0.addDays(7));
    {
        QFile doc(ProjectLibrary::documentPath(big.project.id));
        ASSERT_TRUE(doc.open(QIODevice::Append));
        doc.write(QByteArray(ProjectLibrary::kMaxDocumentBytes, ' '));
    }
    const StoredRecording gone = h.store("Deleted movie", t0.addDays(8));
    QFile::remove(gone.moviePath);
    h.store("Middle", t0.addDays(1));

    const HomeServices s = h.services();
    std::atomic<bool> cancelled = false;
    QStringList titles;
    for (const RecordingProject& p :
         RecentRecordingLoader::loadPlayableProjects(s.listProjects, s.movieDuration, cancelled)) {
        titles << p.title;
    }
    EXPECT_EQ(titles, QStringList({"Newest", "Middle", "Older"}));

    // An empty folder gives an empty list.
    HomeHarness empty;
    const HomeServices e = empty.services();
    EXPECT_TRUE(
        RecentRecordingLoader::loadPlayableProjects(e.listProjects, e.movieDuration, cancelled)
            .isEmpty());
}

TEST(RecordingCard, ShowsTheFirstPictureOrKeepsThePlaceholder) {
    HomeHarness h;
    const StoredRecording r = h.store("Picture", QDateTime::currentDateTimeUtc());
    const HomeServices s = h.services();
    RecordingCard card(r.project, s.thumbnail);
    EXPECT_EQ(card.durationText(), "0:01");
    card.resize(300, card.sizeHint().height());
    card.show();
    ASSERT_TRUE(spinUntil([&] { return !card.isLoadingThumbnail(); }, 20000));
    ASSERT_FALSE(card.thumbnail().isNull());
    EXPECT_LE(card.thumbnail().width(), 520);
    EXPECT_LE(card.thumbnail().height(), 300);

    // The movie removed after the listing: the placeholder stays.
    QFile::remove(r.moviePath);
    RecordingCard missing(r.project, s.thumbnail);
    missing.show();
    ASSERT_TRUE(spinUntil([&] { return !missing.isLoadingThumbnail(); }, 20000));
    EXPECT_TRUE(missing.thumbnail().isNull());
    // The placeholder's grey is painted where the picture would be.
    const QImage shot = missing.grab().toImage();
    const QColor middle = shot.pixelColor(shot.width() / 2, 12 + 20);
    EXPECT_LT(middle.lightness(), 240);
}

TEST(RecordingCard, LeavingTheScreenAbandonsTheThumbnail) {
    RecordingProject p;
    p.title = "Slow";
    p.videoFileURL = QUrl::fromLocalFile(QCoreApplication::applicationFilePath());
    std::binary_semaphore gate{0};
    std::atomic<int> made = 0;
    std::atomic<bool> entered = false;
    RecordingCard card(p, [&](const QString&, const QSize&) {
        entered = true;
        gate.acquire();
        ++made;
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    });
    card.show();
    EXPECT_TRUE(card.isLoadingThumbnail());
    ASSERT_TRUE(waitUntil([&] { return entered.load(); }));
    card.hide();
    EXPECT_FALSE(card.isLoadingThumbnail());
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return made == 1; }));
    backgroundPool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(card.thumbnail().isNull());
}
