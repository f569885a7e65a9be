// The library's texts, the loader of playable recordings and the cards.

#include "HomeHarness.h"
#include "UiTestSupport.h"
#include "platform/base/BackgroundPool.h"
#include "ui/home/HomeDashboard.h"
#include "ui/home/LibraryTexts.h"
#include "ui/home/RecentRecordingLoader.h"
#include "ui/home/RecordingCard.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// Checks the library's short texts, the loader that keeps playable recordings, and the cards that
// show them. Pure functions run over tables of cases; the loader takes its listing and its
// duration probe as callables, so it works here on hand-made lists as well as on a harness folder
// of real fixtures. A card makes its picture on a worker thread, so the card tests wait before
// they look at it. Recordings are stored only once a harness exists, because its constructor
// points the data folder at its own directory.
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

// Each row gives a project and the exact badges in order. The first has microphone, camera,
// captions and keys, four candidates, so the fourth, Keys, is cut. In the fourth row system audio
// alone is enough for Audio. Raw stands in when nothing else applies.
TEST(LibraryTexts, FeatureBadgesFollowTheFilesInOrderAndKeepThree) {
    struct Case {
        RecordingProject project;
        QStringList badges;
    };
    // An assigned but empty list of title cards has to count as no cards, so this project ends as
    // Raw and not as Cards.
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
    // 3725 s is 62 * 60 + 5. Minutes run on past 59 and do not turn into hours.
    p.duration = MediaTime::fromSeconds(3725);
    EXPECT_EQ(LibraryTexts::durationText(p), "62:05");
    // Fractions are cut and not rounded, so 59.99 stays at 59 s. Negative and non-finite input
    // gives zero. 1e300 does not fit an integer and is held at the largest signed 64-bit value,
    // 9223372036854775807 s, which is 153722867280912930 minutes and 7 seconds; converting such a
    // double without a bound is undefined in C++.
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
    // The title goes into the question as it is: the ampersand is not doubled and the angle
    // brackets are not escaped.
    EXPECT_EQ(LibraryTexts::deleteQuestion("Demo & <b>"),
              "This removes Demo & <b> and its local recording files.");
    // Notes made of spaces, tabs and line breaks alone count as none, while leading blanks before
    // real text do not hide it.
    EXPECT_FALSE(LibraryTexts::showsNotes(" \n\t \n"));
    EXPECT_TRUE(LibraryTexts::showsNotes("  intro"));
}

TEST(RecentRecordingLoader, KeepsOnlyPositiveFiniteDurationsInOrder) {
    QList<RecordingProject> listed;
    // The position in this array becomes the project's title, so the expected titles 0 and 6 name
    // the entries 2.0 and 0.5. Infinity passes a plain "greater than zero" test and needs the
    // finite check to be dropped; NaN fails every comparison.
    const std::optional<double> durations[] = {
        2.0, 0.0, std::nullopt, -1.0, std::numeric_limits<double>::infinity(), std::nan(""), 0.5};
    QHash<QString, std::optional<double>> byPath;
    for (int i = 0; i < int(std::size(durations)); ++i) {
        RecordingProject p;
        p.title = QString::number(i);
        p.videoFileURL = QUrl::fromLocalFile(QStringLiteral("/movies/%1.mov").arg(i));
        // Keyed by the local path, which is what the loader must hand to the probe. With any other
        // form of the URL the lookup would give an empty optional and the project would be dropped
        // as unreadable.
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
    // The probe sets the flag while it reads the first of three projects. The loader has to notice
    // before the second, so one probe runs and the exception replaces a list that would hold one
    // project of three.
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
        // The flag is still set from the first half, so this also shows that the listing's own
        // error comes out and not the cancellation.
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
    // A fixed base time with whole days added. The recordings are stored out of order, so the
    // expected order can only come from their creation dates.
    const QDateTime t0 = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    h.store("Older", t0);
    h.store("Newest", t0.addDays(2));
    // A negative size makes `store` write the document alone, with no movie beside it.
    h.store("Empty movie", t0.addDays(3), /*movieBytes=*/-1);
    // Zero means "generate a movie" to `store`, so an empty file is made by writing ten bytes and
    // cutting them off afterwards.
    QFile(h.store("Zero-length", t0.addDays(4), 10).moviePath).resize(0);
    h.store("Tiny", t0.addDays(5), 600);
    h.store("Not a movie", t0.addDays(6), 4096);
    const StoredRecording big = h.store("Oversized document", t0.addDays(7));
    {
        QFile doc(ProjectLibrary::documentPath(big.project.id));
        ASSERT_TRUE(doc.open(QIODevice::Append));
        // Trailing spaces are legal JSON, so the document still parses and its size is the only
        // ground for refusing it: the limit plus whatever was there before.
        doc.write(QByteArray(RecordingProject::kMaxFileBytes, ' '));
    }
    const StoredRecording gone = h.store("Deleted movie", t0.addDays(8));
    QFile::remove(gone.moviePath);
    h.store("Middle", t0.addDays(1));

    const HomeServices s = h.services();
    std::atomic<bool> cancelled = false;
    QStringList titles;
    // The listing already leaves out the oversized document; the duration probe then drops the
    // entries whose movie is absent, empty or not a movie.
    for (const RecordingProject& p : RecentRecordingLoader::loadPlayableProjects(
             [&] { return s.listProjects().projects; }, s.movieDuration, cancelled)) {
        titles << p.title;
    }
    EXPECT_EQ(titles, QStringList({"Newest", "Middle", "Older"}));

    // An empty folder gives an empty list.
    HomeHarness empty;
    // The second harness has moved the data folder to its own directory, so this listing sees none
    // of the recordings above. From here on, listing through the first harness would read the
    // empty folder too.
    const HomeServices e = empty.services();
    EXPECT_TRUE(RecentRecordingLoader::loadPlayableProjects(
                    [&] { return e.listProjects().projects; }, e.movieDuration, cancelled)
                    .isEmpty());
}

// A document the reader refuses is a card that says why; it opens no editor, and its files can
// still be revealed and deleted.
TEST(RecordingCard, ADocumentThatCannotBeReadIsACardThatSaysWhy) {
    HomeHarness h;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    h.store("Readable", now);
    // Dated a minute before the readable one, yet its card is expected first below: the refused
    // document leads the list.
    const StoredRecording big = h.store("Oversized", now.addSecs(-60));
    const QString document = ProjectLibrary::documentPath(big.project.id);
    {
        QFile doc(document);
        ASSERT_TRUE(doc.open(QIODevice::Append));
        doc.write(QByteArray(RecordingProject::kMaxFileBytes, ' '));
    }
    const QString name = QFileInfo(document).fileName();
    HomeView& home = h.make();
    ASSERT_TRUE(h.waitForLoad());

    const QList<RecordingCard*> cards = home.dashboard()->cards();
    ASSERT_EQ(cards.size(), 2);
    RecordingCard* card = cards[0];
    EXPECT_EQ(card->unreadableReason(),
              "The file “" + name + "” is too large to be a project document.");
    // The id is known although the content was refused; the deletion further down goes by it.
    EXPECT_EQ(card->project().id, big.project.id);
    EXPECT_FALSE(cards[1]->unreadableReason().has_value());
    // The refused document gets a card on the dashboard but stays out of the home screen's list of
    // projects.
    EXPECT_EQ(h.cardTitles(), QStringList{"Readable"}) << "the readable projects are unchanged";
    const QString shots = QStringLiteral(QO_BINARY_DIR "/ui-snapshots");
    QDir().mkpath(shots);
    ASSERT_TRUE(home.dashboard()->grab().save(shots + "/library-unreadable-card.png"));
    // The reason is painted where the picture would be, in the secondary text colour.
    const QImage shot = card->grab().toImage();
    int inked = 0;
    // Counts dark pixels inside the picture area, from 60 pixels below its top so that the warning
    // sign is not taken for text. Lightness runs from 0 to 255; more than 100 pixels under 150
    // mean that a reason was drawn.
    for (int y = 12 + 60; y < 12 + RecordingCard::kThumbnailHeight; ++y) {
        for (int x = 12; x < shot.width() - 12; ++x) {
            inked += shot.pixelColor(x, y).lightness() < 150 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 100) << "no text under the warning sign";

    // A click opens nothing.
    QTest::mouseClick(card, Qt::LeftButton);
    // An opening that was only queued by the click gets its chance to run before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(home.content(), HomeView::Content::dashboard);
    EXPECT_FALSE(home.selectedProject().has_value());
    EXPECT_TRUE(h.editors.events.isEmpty());

    // The menu offers Reveal Files and Delete; a readable card's offers Open first.
    const auto entries = [](RecordingCard& c, QMenu& menu) {
        c.buildContextMenu(menu);
        QMap<QString, QAction*> byText;
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator()) {
                byText.insert(action->text(), action);
            }
        }
        return byText;
    };
    QMenu readableMenu;
    EXPECT_EQ(entries(*cards[1], readableMenu).keys(),
              QStringList({"Delete", "Open", "Reveal Files"}));
    QMenu menu;
    const QMap<QString, QAction*> actions = entries(*card, menu);
    ASSERT_EQ(actions.keys(), QStringList({"Delete", "Reveal Files"}));
    actions["Reveal Files"]->trigger();
    // With no readable project there is no movie path to go by, so the document itself is
    // revealed.
    EXPECT_EQ(h.revealed, QList<QUrl>{QUrl::fromLocalFile(document)});
    EXPECT_EQ(home.statusMessage(), "Revealed " + name + ".");

    actions["Delete"]->trigger();
    QMessageBox* box = home.deleteConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->informativeText(), "This removes " + name + " and its local recording files.");
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == "Delete") {
            b->click();
        }
    }
    // A confirmed deletion ends in a new load, and only after that are the files and the cards
    // looked at.
    ASSERT_TRUE(h.waitForLoad());
    EXPECT_FALSE(QFileInfo::exists(document));
    EXPECT_FALSE(QFileInfo::exists(big.moviePath));
    ASSERT_EQ(home.dashboard()->cards().size(), 1);
    EXPECT_EQ(home.dashboard()->cards()[0]->project().title, "Readable");
}

TEST(RecordingCard, ShowsTheFirstPictureOrKeepsThePlaceholder) {
    HomeHarness h;
    const StoredRecording r = h.store("Picture", QDateTime::currentDateTimeUtc());
    const HomeServices s = h.services();
    RecordingCard card(r.project, s.thumbnail);
    // The generated movie lasts one second. The minutes have no leading zero here, unlike in
    // `elapsedTime`.
    EXPECT_EQ(card.durationText(), "0:01");
    card.resize(300, card.sizeHint().height());
    card.show();
    ASSERT_TRUE(spinUntil([&] { return !card.isLoadingThumbnail(); }, 20000));
    ASSERT_FALSE(card.thumbnail().isNull());
    EXPECT_LE(card.thumbnail().width(), 520);
    EXPECT_LE(card.thumbnail().height(), 300);

    // The movie removed after the listing: the placeholder stays.
    QFile::remove(r.moviePath);
    // The same project once its movie is gone: loading has to end without a picture and not go on
    // for ever.
    RecordingCard missing(r.project, s.thumbnail);
    missing.show();
    ASSERT_TRUE(spinUntil([&] { return !missing.isLoadingThumbnail(); }, 20000));
    EXPECT_TRUE(missing.thumbnail().isNull());
    // The placeholder's grey is painted where the picture would be.
    const QImage shot = missing.grab().toImage();
    // Samples 20 pixels below the top of the picture area, in the middle of the width. A lightness
    // under 240 tells the grey from a white card.
    const QColor middle = shot.pixelColor(shot.width() / 2, 12 + 20);
    EXPECT_LT(middle.lightness(), 240);
}

// The widest a badge's text may be where they do not all fit: the narrower texts keep their
// width while they fit an even share of what is left, the wider share the rest alike.
TEST(RecordingCard, BadgesThatDoNotFitShareTheRoomAlike) {
    // Infinity means no limit, so that every text is shown whole.
    const double whole = std::numeric_limits<double>::infinity();
    const struct {
        QList<double> widths;
        double room;
        double limit;
    } cases[] = {
        {{30, 40, 50}, 120, whole},  // exactly enough
        {{30, 40, 50}, 200, whole},
        {{30, 40, 50}, 110, 40},   // the widest gives up 10
        {{50, 30, 40}, 99, 34.5},  // the two wider share what the narrowest leaves
        {{30, 40, 50}, 60, 20},    // each an even third
        {{40}, 25, 25},
        {{}, 10, whole},
        {{30, 40}, -4, 0},  // no room at all
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RecordingCard::badgeTextLimit(c.widths, c.room), c.limit)
            << c.widths.size() << " texts in " << c.room;
    }
}

// The bottom row at the smallest card width: the date is whole, in the short format of the
// locale at its widest (two-digit day and month), beside one to three badges, each of them
// shown, whole or shortened with an ellipsis; a badge never reaches into the date, and every
// badge's text fits its capsule.
TEST(RecordingCard, TheDateIsShownWholeBesideUpToThreeBadges) {
    const QStringList badgeSets[] = {{"Raw"}, {"Audio", "Camera"}, {"Audio", "Camera", "Captions"}};
    const QLocale locales[] = {QLocale::c(),
                               QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::English, QLocale::UnitedKingdom),
                               QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::Finnish, QLocale::Finland),
                               QLocale(QLocale::Hungarian, QLocale::Hungary)};
    RecordingProject project;
    project.title = QStringLiteral("Card");
    RecordingCard card(project, {});
    // The narrowest card the layout allows. If the row holds here, wider cards only have more
    // room.
    const int width = card.minimumSizeHint().width();
    constexpr double kPadding = 12;
    const double left = kPadding;
    const double right = width - kPadding;
    const QFontMetricsF dateMetrics(RecordingCard::dateFont());
    const QFontMetricsF badgeMetrics(RecordingCard::badgeFont());
    for (const QLocale& locale : locales) {
        for (const QDate day : {QDate(2026, 12, 28), QDate(2026, 10, 20)}) {
            const QString date = locale.toString(day, QLocale::ShortFormat);
            for (const QStringList& badges : badgeSets) {
                SCOPED_TRACE((locale.name() + " " + date + " " + badges.join(',')).toStdString());
                const RecordingCard::BottomRow row =
                    RecordingCard::bottomRow(badges, date, left, right, 0);
                EXPECT_GE(row.date.width(), dateMetrics.horizontalAdvance(date));
                EXPECT_LE(row.date.right(), right);
                ASSERT_EQ(row.badges.size(), badges.size());
                // The leftmost place the next badge may begin: the end of the previous one plus a
                // gap of 6.
                double at = left;
                for (qsizetype i = 0; i < badges.size(); ++i) {
                    const auto& [rect, text] = row.badges[i];
                    // Either the whole text or a true beginning of it followed by the ellipsis. An
                    // ellipsis alone is refused, since it would tell the user nothing.
                    EXPECT_TRUE(text == badges[i] ||
                                (text.endsWith(QChar(0x2026)) && text.size() > 1 &&
                                 badges[i].startsWith(text.chopped(1))))
                        << text.toStdString();
                    EXPECT_GE(rect.left(), at);
                    EXPECT_LE(rect.right() + 6, row.date.left()) << text.toStdString();
                    EXPECT_GE(rect.width(), badgeMetrics.horizontalAdvance(text) + 14);
                    at = rect.right() + 6;
                }
            }
        }
    }
    // A card of three badges and a long date, as it is drawn.
    project.captionsFileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/c.json"));
    project.webcamFileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/w.mov"));
    project.systemAudioEnabled = true;
    project.createdAt = QDateTime(QDate(2026, 12, 28), QTime(12, 0), Qt::UTC);
    RecordingCard three(project, {});
    three.resize(width, three.sizeHint().height());
    quillorbit::testing::renderToPng(three, QStringLiteral("recording-card-narrowest"));
}

TEST(RecordingCard, LeavingTheScreenAbandonsTheThumbnail) {
    RecordingProject p;
    p.title = "Slow";
    // The running test program, a file sure to exist. Its content does not matter, as the picture
    // comes from the function below.
    p.videoFileURL = QUrl::fromLocalFile(QCoreApplication::applicationFilePath());
    // Declared before the card, like the two flags, because the worker uses all three by
    // reference.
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
    // The worker must be inside the function before the card is hidden. Hidden earlier, the card
    // might drop the work before it began, and `made` would not reach 1.
    ASSERT_TRUE(waitUntil([&] { return entered.load(); }));
    card.hide();
    EXPECT_FALSE(card.isLoadingThumbnail());
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return made == 1; }));
    // `made` is raised before the image is returned. Only when the worker has ended and its queued
    // events have run has a late picture had its chance to arrive, and only then does an empty
    // thumbnail prove anything.
    backgroundPool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(card.thumbnail().isNull());
}
