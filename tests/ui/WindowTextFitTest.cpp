#include "ui/home/HomeDashboard.h"
#include "ui/home/RecordingCard.h"
#include "ui/inspector/EditorInspectorView.h"

#include "EditorWindowHarness.h"
#include "HomeHarness.h"
#include "LayoutFaults.h"
#include "UiTestSupport.h"

#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace quillorbit {
namespace {

// The sizes a window is seen at: the smallest it allows and a full-HD screen.
struct WindowSize {
    const char* name;
    QSize size;
};

// Brings the window to `size` and returns its layout faults; a picture of it goes with them.
QStringList faultsAt(QWidget& window, const QSize& size, const QString& picture,
                     const QList<testing::LayoutFaults::SharedEdge>& shared = {}) {
    window.resize(size);
    EXPECT_TRUE(testing::spinUntil([&] { return window.size() == size; }, 5000));
    testing::settle();
    testing::renderToPng(window, picture);
    return testing::LayoutFaults::of(window, shared);
}

// What a card's bottom row draws badly at the card's present width: a feature badge left out,
// a badge's text that is neither whole nor its start with an ellipsis, or wider than its
// capsule, shortened badges of different widths, the date not whole, and anything drawn over
// something else or outside the card's content.
QStringList bottomRowFaults(const RecordingCard& card) {
    QStringList faults;
    const RecordingCard::BottomRow row = card.bottomRow();
    const QStringList badges = card.featureBadges();
    const QString date = card.dateText();
    const QString where = QStringLiteral("card \"%1\" %2 px wide, %3: ")
                              .arg(card.project().title)
                              .arg(card.width())
                              .arg(date);
    const QRectF content = QRectF(card.rect()).adjusted(12, 12, -12, -12);
    if (row.badges.size() != badges.size()) {
        faults << where + QStringLiteral("%1 of %2 badges shown")
                              .arg(row.badges.size())
                              .arg(badges.size());
    }
    const QFontMetricsF badgeMetrics(RecordingCard::badgeFont());
    std::optional<double> shortenedWidth;
    QList<QRectF> drawn;
    for (qsizetype i = 0; i < row.badges.size() && i < badges.size(); ++i) {
        const auto& [capsule, text] = row.badges[i];
        const bool whole = text == badges[i];
        const bool shortened = text.size() > 1 && text.endsWith(QChar(0x2026)) &&
                               badges[i].startsWith(text.chopped(1));
        if (!whole && !shortened) {
            faults << where + QStringLiteral("badge \"%1\" shows \"%2\"").arg(badges[i], text);
        }
        if (shortened && shortenedWidth && std::abs(*shortenedWidth - capsule.width()) > 0.01) {
            faults << where + QStringLiteral("shortened badges %1 and %2 px wide")
                                  .arg(*shortenedWidth)
                                  .arg(capsule.width());
        }
        if (shortened) {
            shortenedWidth = capsule.width();
        }
        if (badgeMetrics.horizontalAdvance(text) + 14 > capsule.width() + 0.01) {
            faults << where + QStringLiteral("badge \"%1\" needs %2 px, has %3")
                                  .arg(text)
                                  .arg(badgeMetrics.horizontalAdvance(text) + 14)
                                  .arg(capsule.width());
        }
        drawn << capsule;
    }
    if (row.date.width() < QFontMetricsF(RecordingCard::dateFont()).horizontalAdvance(date)) {
        faults << where + QStringLiteral("the date is cut to %1 px").arg(row.date.width());
    }
    drawn << row.date;
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        if (!content.contains(drawn[i])) {
            faults << where + QStringLiteral(
                                  "item %1 (%2,%3 %4x%5) reaches out of the card's "
                                  "content (%6,%7 %8x%9)")
                                  .arg(i)
                                  .arg(drawn[i].x())
                                  .arg(drawn[i].y())
                                  .arg(drawn[i].width())
                                  .arg(drawn[i].height())
                                  .arg(content.x())
                                  .arg(content.y())
                                  .arg(content.width())
                                  .arg(content.height());
        }
        for (qsizetype j = i + 1; j < drawn.size(); ++j) {
            if (drawn[i].intersects(drawn[j])) {
                faults << where + QStringLiteral("items %1 and %2 overlap").arg(i).arg(j);
            }
        }
    }
    return faults;
}

// The home window with cards of one to three feature badges, at its smallest size, at the width
// that makes its cards their narrowest (three columns of the smallest card width) and at
// 1920x1080: every label's and button's text fits, no two widgets of a layout overlap, and at the
// narrowest each card shows every badge and its whole date, in locales whose short dates are
// among the widest.
TEST(WindowTextFitTest, HomeWithCards) {
    testing::HomeHarness h;
    const QDateTime created(QDate(2026, 12, 28), QTime(10, 0), Qt::UTC);
    const struct {
        const char* title;
        std::function<void(RecordingProject&)> features;
    } stored[] = {
        {"A recording with a title longer than its card",
         [](RecordingProject& p) {
             p.systemAudioEnabled = true;
             p.webcamFileURL = QUrl::fromLocalFile(QStringLiteral("/nowhere/webcam.mov"));
             p.captionsFileURL = QUrl::fromLocalFile(QStringLiteral("/nowhere/captions.json"));
         }},
        {"Two",
         [](RecordingProject& p) {
             p.systemAudioEnabled = true;
             p.keyEventsFileURL = QUrl::fromLocalFile(QStringLiteral("/nowhere/keys.json"));
         }},
        {"One", [](RecordingProject&) {}},
    };
    for (const auto& s : stored) {
        testing::StoredRecording r = h.store(QString::fromUtf8(s.title), created);
        s.features(r.project);
        r.project.writeFile(ProjectLibrary::documentPath(r.project.id));
    }
    HomeView& home = h.make();
    ASSERT_TRUE(h.waitForLoad());
    ASSERT_EQ(home.dashboard()->cards().size(), 3);
    for (const WindowSize& s : {WindowSize{"smallest", HomeView::kMinimumSize},
                                WindowSize{"full-hd", QSize(1920, 1080)}}) {
        SCOPED_TRACE(s.name);
        const QStringList faults =
            faultsAt(home, s.size, QStringLiteral("home-%1").arg(QLatin1String(s.name)));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }

    // The narrowest cards: the home screen widened until three columns fit.
    const int narrowest = home.dashboard()->cards().first()->minimumSizeHint().width();
    bool found = false;
    for (int width = HomeView::kMinimumSize.width(); width < 900 && !found; width += 2) {
        home.resize(width, HomeView::kMinimumSize.height());
        testing::spinUntil([&] { return home.width() == width; });
        testing::settle();
        found = home.dashboard()->columnCount() == 3;
    }
    ASSERT_TRUE(found) << "three columns never fit";
    for (RecordingCard* card : home.dashboard()->cards()) {
        ASSERT_EQ(card->width(), narrowest) << card->project().title.toStdString();
    }
    const QStringList pageFaults = testing::LayoutFaults::of(home);
    EXPECT_TRUE(pageFaults.isEmpty()) << pageFaults.join(QLatin1Char('\n')).toStdString();
    const QLocale before;
    for (const char* name : {"C", "en_US", "en_GB", "de_DE", "fr_FR", "hu_HU", "fi_FI", "sv_SE",
                             "nl_NL", "ru_RU", "ja_JP", "zh_CN"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        QStringList faults;
        for (const RecordingCard* card : home.dashboard()->cards()) {
            faults << bottomRowFaults(*card);
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        testing::renderToPng(home, QStringLiteral("home-narrowest-cards-%1").arg(name));
    }
    QLocale::setDefault(before);
}

// The editor window with every inspector card of both modes shown, at its smallest size and
// at 1920x1080.
TEST(WindowTextFitTest, EditorWithEveryInspectorCard) {
    testing::WindowHarness::Options options;
    options.configure = [](RecordingProject& p) {
        p.chapterMarkers = QList<ChapterMarker>{
            {QUuid::createUuid(), 1.5, QStringLiteral("Introduction to the recording")},
            {QUuid::createUuid(), 61.25, QStringLiteral("Second")}};
    };
    testing::WindowHarness h(options);
    EditorInspectorView* inspector = h.window->inspector();
    const WindowSize sizes[] = {
        {"smallest", QSize(EditorWindow::kMinimumWidth, EditorWindow::kMinimumHeight)},
        {"full-hd", QSize(1920, 1080)}};
    for (const InspectorMode mode : {InspectorMode::smart, InspectorMode::advanced}) {
        inspector->setMode(mode);
        inspector->setFeatureStatusExpanded(true);
        for (const WindowSize& s : sizes) {
            const QString name = QStringLiteral("editor-%1-%2")
                                     .arg(mode == InspectorMode::smart ? "smart" : "advanced",
                                          QLatin1String(s.name));
            SCOPED_TRACE(name.toStdString());
            // At 1040 wide the left column's 720 and the inspector's 320 leave no room for the
            // divider, which lies over the left column's last column of pixels, and over
            // nothing else.
            const QStringList faults =
                faultsAt(*h.window, s.size, name,
                         {{QStringLiteral("editorLeftColumn"), QStringLiteral("editorDivider")}});
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        }
    }
}

}  // namespace
}  // namespace quillorbit
