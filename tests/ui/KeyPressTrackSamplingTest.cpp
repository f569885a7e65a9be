// The "Keys" row and its sampler at the most key presses a recording may hold.
#include "TimelineTestSupport.h"

#include "ui/timeline/ShortcutTimelineTrackView.h"
#include "ui/timeline/TimelineEventSampler.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

namespace quillorbit {
namespace {

using namespace timeline_testing;

constexpr double kHour = 3600;
constexpr double kSpacing = ShortcutTimelineTrackView::kBadgeSpacing;

// The row's widths at 1x and 8x zoom in a panel 1400 points wide (at 8x a scroll bar takes
// some of the visible width).
constexpr int kWidthAtOne = 1400;
constexpr int kWidthAtEight = 11088;

// A press known by its place in the list it was made for.
KeyPressEvent numbered(qsizetype n, double t) {
    KeyPressEvent e;
    e.id = QUuid(static_cast<uint>(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    e.timestamp = t;
    return e;
}

QList<QUuid> ids(const QList<KeyPressEvent>& events) {
    QList<QUuid> result;
    result.reserve(events.size());
    for (const KeyPressEvent& e : events) {
        result.append(e.id);
    }
    return result;
}

// By time, a time that is not a number last, the list's order among equal times.
QList<KeyPressEvent> inTimeOrder(const QList<KeyPressEvent>& events) {
    std::vector<std::tuple<double, bool, qsizetype>> order;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const double t = events[i].timestamp;
        order.emplace_back(std::isnan(t) ? std::numeric_limits<double>::infinity() : t,
                           std::isnan(t), i);
    }
    std::sort(order.begin(), order.end());
    QList<KeyPressEvent> sorted;
    for (const auto& [t, isNan, i] : order) {
        sorted.append(events[i]);
    }
    return sorted;
}

// The row's rule in its plainest form: every press in time order; when there are more than
// buckets, the first of each bucket in that order.
QList<KeyPressEvent> firstOfEachBucket(const QList<KeyPressEvent>& inOrder, double duration,
                                       qsizetype buckets) {
    if (inOrder.size() <= buckets) {
        return inOrder;
    }
    QList<KeyPressEvent> shown;
    qsizetype last = -1;
    for (const KeyPressEvent& e : inOrder) {
        const double ratio =
            std::isnan(e.timestamp) ? 1 : std::clamp(e.timestamp / duration, 0.0, 1.0);
        const auto bucket =
            std::min(static_cast<qsizetype>(ratio * static_cast<double>(buckets)), buckets - 1);
        if (bucket != last) {
            shown.append(e);
            last = bucket;
        }
    }
    return shown;
}

TEST(TimelineEventSamplerAtTheLimit, KeepsTheEarliestPressOfEachBucketAtEveryWidth) {
    // The most presses a recording holds, over an hour and a little before and after it, every
    // time twice (the list's order decides between the two), shuffled.
    std::vector<qsizetype> places(static_cast<size_t>(KeyPressEvent::kMaxEvents));
    std::iota(places.begin(), places.end(), qsizetype{0});
    std::shuffle(places.begin(), places.end(), std::mt19937(7));
    QList<KeyPressEvent> presses;
    for (const qsizetype i : places) {
        const auto pair = static_cast<double>(i / 2);
        presses.append(numbered(i, pair * 0.0724 - 20));
    }
    const QList<KeyPressEvent> ordered = inTimeOrder(presses);
    for (const double width : {1.0, double(kWidthAtOne), double(kWidthAtEight),
                               double(KeyPressEvent::kMaxEvents) * kSpacing}) {
        SCOPED_TRACE(width);
        const qsizetype buckets = TimelineEventSampler::bucketCount(width, kSpacing);
        const QList<KeyPressEvent> shown =
            TimelineEventSampler::sampleKeyEvents(presses, kHour, width, kSpacing);
        EXPECT_LE(shown.size(), buckets);
        EXPECT_TRUE(ids(shown) == ids(firstOfEachBucket(ordered, kHour, buckets)))
            << shown.size() << " shown";
    }
}

TEST(TimelineEventSamplerAtTheLimit, TimesThatAreNotNumbersComeLast) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<KeyPressEvent> presses{numbered(0, nan), numbered(1, 2), numbered(2, nan),
                                       numbered(3, 1)};
    struct Case {
        double width;  // 28 points a bucket, over 4 s
        QList<qsizetype> shown;
    };
    for (const Case& c : {Case{1000, {3, 1, 0, 2}}, Case{84, {3, 1, 0}}, Case{28, {3}}}) {
        SCOPED_TRACE(c.width);
        QList<QUuid> expected;
        for (const qsizetype n : c.shown) {
            expected.append(numbered(n, 0).id);
        }
        EXPECT_EQ(ids(TimelineEventSampler::sampleKeyEvents(presses, 4, c.width, kSpacing)),
                  expected);
    }
}

// An editor over `count` presses spread evenly over an hour (typing with a shortcut now and
// then), read from the project's key-events file.
struct HourOfKeys {
    TimelineFixture f{kHour};

    explicit HourOfKeys(qsizetype count) {
        const QStringList texts{"h", "e", "l", "o", "⌘⇧K", "w", "r", "d", "⌘S", "⌫"};
        QList<KeyPressEvent> keys;
        for (qsizetype i = 0; i < count; ++i) {
            KeyPressEvent e = key((static_cast<double>(i) + 0.5) * kHour / double(count));
            e.keyCode = static_cast<quint16>(i % texts.size());
            e.displayString = texts[i % texts.size()];
            keys.append(e);
        }
        KeyPressEvent::writeFile(f.folder->project.keyEventsFileURL->toLocalFile(), keys);
        f.editor = openSynchronously(f.folder->project, f.folder->services());
    }
};

// The badges stand, in order, for the presses the sampler picks from the editor's list as it is
// now, each for as many of them as it counts, beginning with its own; the rest are counted.
void expectBadgesOfTheCurrentList(const ShortcutTimelineTrackView& row, const EditorVM& editor) {
    const QList<KeyPressEvent> sample = TimelineEventSampler::sampleKeyEvents(
        editor.recordedKeyEvents(), editor.duration(), row.width(), kSpacing);
    qsizetype next = 0;
    for (const auto& badge : row.badges()) {
        ASSERT_LT(next, sample.size());
        EXPECT_EQ(badge.event.id, sample[next].id) << next;
        next += badge.count;
    }
    EXPECT_EQ(next, sample.size());
    EXPECT_EQ(row.hiddenCount(), editor.recordedKeyEvents().size() - sample.size());
}

QImage rendered(ShortcutTimelineTrackView& row, const QRect& part) {
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    row.render(&painter, part.topLeft(), QRegion(part));
    return image;
}

TEST(KeyPressTrackAtTheLimit, APaintOfPartOfTheRowDrawsWhatTheWholePaintDrawsThere) {
    HourOfKeys k(KeyPressEvent::kMaxEvents);
    ASSERT_EQ(k.f.editor->recordedKeyEvents().size(), KeyPressEvent::kMaxEvents);
    ShortcutTimelineTrackView row(*k.f.editor);
    for (const int width : {kWidthAtOne, kWidthAtEight}) {
        for (const bool deleteControls : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << width << (deleteControls ? " with" : " without") << " delete controls");
            row.resize(width, row.height());
            row.setShowsDeleteControls(deleteControls);
            expectBadgesOfTheCurrentList(row, *k.f.editor);
            const auto badges = row.badges();
            EXPECT_LE(badges.size(), TimelineEventSampler::bucketCount(width, kSpacing));
            ASSERT_GE(badges.size(), 3);
            const QImage whole = rendered(row, row.rect());
            const QRect badge = badges[badges.size() / 2].rect.toAlignedRect();
            // A playhead's strip on a badge's edge, a column past it that only its delete
            // button reaches, the columns a scrolled view shows from the middle of a badge on.
            const QList<QRect> parts{QRect(badge.right() - 1, 0, 3, row.height()),
                                     QRect(badge.right() + 6, 0, 1, row.height()),
                                     QRect(badge.center().x(), 0, 700, row.height())};
            for (const QRect& part : parts) {
                const QImage painted = rendered(row, part);
                const QRect checked = part & row.rect();
                int differing = 0;
                for (int y = checked.top(); y <= checked.bottom(); ++y) {
                    for (int x = checked.left(); x <= checked.right(); ++x) {
                        differing += painted.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
                    }
                }
                EXPECT_EQ(differing, 0) << "columns " << part.left() << "-" << part.right();
            }
        }
    }
}

TEST(KeyPressTrackAtTheLimit, TheBadgesFollowTheEditorsListAndWidth) {
    HourOfKeys k(2000);
    EditorVM& editor = *k.f.editor;
    ShortcutTimelineTrackView row(editor);
    row.resize(kWidthAtOne, row.height());
    expectBadgesOfTheCurrentList(row, editor);
    ASSERT_GT(row.badges().size(), 10);
    const QUuid hidden = row.badges()[10].event.id;
    // Whether the press hidden first has a badge of its own again is known at 1x only: zoomed
    // in, another bucket layout may merge it into a neighbour's badge.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::optional<bool> hiddenShown;
    };
    const Step steps[] = {
        {"a shown press hidden", [&] { row.hidePress(hidden); }, false},
        {"undone", [&] { editor.undo(); }, true},
        {"redone", [&] { editor.redo(); }, false},
        {"zoomed in", [&] { row.resize(kWidthAtEight, row.height()); }, std::nullopt},
        {"undone while zoomed in", [&] { editor.undo(); }, std::nullopt},
        {"zoomed out", [&] { row.resize(kWidthAtOne, row.height()); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        expectBadgesOfTheCurrentList(row, editor);
        const auto badges = row.badges();
        if (step.hiddenShown) {
            EXPECT_EQ(std::any_of(badges.cbegin(), badges.cend(),
                                  [&](const auto& b) { return b.event.id == hidden; }),
                      *step.hiddenShown);
        }
    }
}

}  // namespace
}  // namespace quillorbit
