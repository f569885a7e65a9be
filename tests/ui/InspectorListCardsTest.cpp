/*
 * Drives the inspector's list cards for overlays, title cards, chapters and speaker notes through
 * their real widgets, then checks what the editor's project holds afterwards. Each test builds a
 * CardHarness, which supplies the editor, the card, the status messages and a file panel, and
 * creates one set of controls in it. Control flows from a click, key or drag into the editor,
 * while rows and captions catch up with the project only when refresh() runs, so tests call it
 * before they read the row order or repainted values. Items are looked up by identifier because
 * edits can reorder or remove them. Undo counts are taken before an edit and compared after it,
 * since some edits make a step and others do not.
 */
#include "ui/inspector/rows/ChapterRow.h"
#include "ui/inspector/rows/InspectorColorWell.h"
#include "ui/inspector/rows/InspectorGrowingText.h"
#include "ui/inspector/rows/InspectorTimeField.h"
#include "ui/inspector/rows/OverlayRow.h"
#include "ui/inspector/rows/TitleCardRow.h"
#include "ui/inspector/story/ChapterListView.h"
#include "ui/inspector/story/ChapterNotesControls.h"
#include "ui/inspector/story/InspectorMarkTexts.h"
#include "ui/inspector/story/TitleCardControls.h"
#include "ui/inspector/story/VisualMarkControls.h"
#include "ui/tools/DeferredFloatSliderRow.h"

#include "CardWindowHarness.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillorbit {
namespace {

using testing::CardHarness;
using testing::typeInto;
using tool_fixtures::dragTo;

// Commits a time field as leaving it would.
void commit(InspectorTimeField* field, const QString& text) {
    // QLineEdit emits editingFinished for Return or a loss of focus, not for setText, so the
    // signal is sent by hand. Keyboard focus stays where it was, which lets a test commit one
    // field while another is being edited.
    field->setText(text);
    emit field->editingFinished();
}

// Every call makes a new identifier, so a test has to keep the returned element in order to find
// it in the project later.
OverlayElement overlay(OverlayType type, double start, double end, Rect rect,
                       const QString& text = {}) {
    return {QUuid::createUuid(), type, start, end, rect, text, 0.75f};
}

// The item with `id` in `list`, if any.
template <class T>
std::optional<T> byId(const QList<T>& list, const QUuid& id) {
    // The result is a copy, so it stays valid when the list passed in was a temporary or the
    // editor changes its own. It also shows the item only as it was at the time of the call.
    // Callers that dereference it at once rely on the item being there.
    const auto it =
        std::find_if(list.cbegin(), list.cend(), [&](const T& item) { return item.id == id; });
    return it == list.cend() ? std::nullopt : std::optional<T>(*it);
}

TEST(VisualMarkControlsTest, AddButtonsAndTheTextFieldOfTextOverlays) {
    CardHarness h(QStringLiteral("Visual Marks"));
    VisualMarkControls& c = h.make<VisualMarkControls>();
    EXPECT_FALSE(c.emptyCaption()->isHidden());
    EXPECT_TRUE(c.rowOrder().isEmpty());

    // New overlays start at the playhead, which is why the first one is expected to have a start
    // time of 2.
    h.editor().setPlayheadTime(2);
    c.addButtons()[3]->click();  // Text
    c.addButtons()[0]->click();  // Blur
    // The clicks change the project at once, but the caption and the rows are read only after this
    // refresh.
    c.refresh();
    EXPECT_TRUE(c.emptyCaption()->isHidden());
    const QList<OverlayElement> overlays = h.editor().overlays();
    ASSERT_EQ(overlays.size(), 2);
    // Text was clicked before blur and rows follow the project's order, so index 0 is the text
    // overlay and index 1 the blur one from here on.
    EXPECT_EQ(c.rowOrder(), (QList<QUuid>{overlays[0].id, overlays[1].id}));
    EXPECT_EQ(overlays[0].startTime, 2);
    OverlayRow* text = c.row(overlays[0].id);
    OverlayRow* blur = c.row(overlays[1].id);
    EXPECT_FALSE(text->textField()->isHidden());
    EXPECT_EQ(text->textField()->toPlainText(), "Callout");
    EXPECT_TRUE(blur->textField()->isHidden());
    EXPECT_TRUE(h.statuses.isEmpty());

    // Switching the type to blur hides the field; the text stays and shows again for text.
    text->typePicker()->setCurrentIndex(0);
    // QComboBox emits activated only for a choice made by the user, so setting the index alone
    // would not reach the code that stores the type.
    emit text->typePicker()->activated(0);
    c.refresh();
    EXPECT_TRUE(text->textField()->isHidden());
    // The text is read from the project, not from the hidden field, to show that the change of
    // type did not erase it.
    EXPECT_EQ(byId(h.editor().overlays(), overlays[0].id)->text, "Callout");
    text->typePicker()->setCurrentIndex(3);
    emit text->typePicker()->activated(3);
    c.refresh();
    EXPECT_FALSE(text->textField()->isHidden());

    // Adding is undoable; the remove button removes by identifier.
    blur->removeButton()->click();
    c.refresh();
    EXPECT_EQ(c.rowOrder(), QList<QUuid>{overlays[0].id});
    // Undo takes back the removal, the latest step, so the blur overlay returns and there are two
    // rows again.
    h.editor().undo();
    c.refresh();
    EXPECT_EQ(c.rowOrder().size(), 2);
}

TEST(VisualMarkControlsTest, RowWritesAreRepairedAndShownWithTwoDecimals) {
    const OverlayElement a = overlay(OverlayType::blur, 1, 3, Rect(0.7, 0.1, 0.2, 0.2));
    const OverlayElement b = overlay(OverlayType::highlight, 4, 6, Rect(0.3, 0.3, 0.4, 0.4));
    CardHarness h(QStringLiteral("Visual Marks"), InspectorMode::advanced,
                  [&](RecordingProject& p) {
                      p.overlayElements = QList<OverlayElement>{a, b};
                  });
    VisualMarkControls& c = h.make<VisualMarkControls>();
    OverlayRow* row = c.row(a.id);
    ASSERT_NE(row, nullptr);
    // Counted after the set-up and before the first edit, so the comparison near the end covers
    // the slider drags and the time edits together.
    const qsizetype steps = h.t.undoSteps();
    EXPECT_EQ(row->xRow()->valueText(), "0.70");

    // A wider box is pushed back inside the frame, and the X row reads the moved origin.
    dragTo(row->widthRow(), 0, 1, 0.5);
    c.refresh();
    EXPECT_DOUBLE_EQ(byId(h.editor().overlays(), a.id)->rect.size.width, 0.5);
    // With x at 0.7 a width of 0.5 would reach 1.2, so the origin moves to 1 - 0.5 = 0.5 and the
    // width is kept.
    EXPECT_DOUBLE_EQ(byId(h.editor().overlays(), a.id)->rect.origin.x, 0.5);
    EXPECT_EQ(row->xRow()->valueText(), "0.50");
    EXPECT_EQ(row->widthRow()->valueText(), "0.50");
    // A drag to 0 still leaves a height of 0.05, so the box cannot collapse to nothing.
    dragTo(row->heightRow(), 0, 1, 0);
    EXPECT_DOUBLE_EQ(byId(h.editor().overlays(), a.id)->rect.size.height, 0.05);

    struct TimeCase {
        bool start;
        const char* typed;
        double storedStart;
        double storedEnd;
    };
    // The cases build on each other, so their order matters. From 1 to 3, typing 1.1 as the end
    // gives 1 + 0.2 = 1.2. Typing 25 as the start is cut to the clip's 10 seconds, and the end,
    // which would need 10.2, stops at 10. Typing -4 then takes the start to 0 and leaves the end
    // at 10.
    const TimeCase times[] = {
        {false, "1.1", 1, 1.2},  // end raised to start + 0.2
        {false, "abc", 1, 1.2},  // not a number: unchanged
        {true, "25", 10, 10},    // start beyond the duration, end capped there
        {true, "-4", 0, 10},
    };
    for (const TimeCase& t : times) {
        InspectorTimeField* field = t.start ? row->startField() : row->endField();
        commit(field, QString::fromLatin1(t.typed));
        const OverlayElement stored = *byId(h.editor().overlays(), a.id);
        EXPECT_DOUBLE_EQ(stored.startTime, t.storedStart) << t.typed;
        EXPECT_DOUBLE_EQ(stored.endTime, t.storedEnd) << t.typed;
        // No refresh has run yet, so the commit itself must write the stored value back into the
        // field. After "abc" the field shows the text for 1.2 again.
        EXPECT_EQ(field->text(),
                  InspectorMarkTexts::timeText(t.start ? stored.startTime : stored.endTime));
    }
    // The other overlay and the order are untouched; none of these edits is an undo step.
    c.refresh();
    EXPECT_EQ(*byId(h.editor().overlays(), b.id), b);
    EXPECT_EQ(c.rowOrder(), (QList<QUuid>{a.id, b.id}));
    EXPECT_EQ(c.row(b.id)->xRow()->valueText(), "0.30");
    EXPECT_EQ(h.t.undoSteps(), steps);

    // A write for an overlay that left the project changes nothing.
    h.editor().removeOverlay(a.id);
    // There is no refresh between the removal and this drag, so the row still exists and writes
    // with an identifier that the project no longer holds. The write must not bring the overlay
    // back.
    dragTo(row->widthRow(), 0, 1, 0.9);
    EXPECT_FALSE(byId(h.editor().overlays(), a.id).has_value());
}

TEST(VisualMarkControlsTest, OverlayTextIsWrittenPerKeyAndUndoneAsOneStep) {
    const OverlayElement a = overlay(OverlayType::text, 1, 3, Rect(0.2, 0.2, 0.4, 0.1), "Hi");
    CardHarness h(QStringLiteral("Visual Marks"), InspectorMode::advanced,
                  [&](RecordingProject& p) { p.overlayElements = QList<OverlayElement>{a}; });
    VisualMarkControls& c = h.make<VisualMarkControls>();
    // Typing and clearFocus depend on real keyboard focus, so the window has to be shown and
    // active first.
    h.showActive();
    InspectorGrowingText* field = c.row(a.id)->textField();
    const qsizetype steps = h.t.undoSteps();
    typeInto(field, QStringLiteral(" there"), false);
    EXPECT_EQ(byId(h.editor().overlays(), a.id)->text, "Hi there");
    // Six keys were typed but only one step was added, because the keys of one visit to the field
    // are joined together.
    EXPECT_EQ(h.t.undoSteps(), steps + 1);
    field->clearFocus();  // the commit
    // The loss of focus closed the first step, so this single key opens a second one and the two
    // undo calls below take the edits back separately.
    typeInto(field, QStringLiteral("!"), false);
    EXPECT_EQ(h.t.undoSteps(), steps + 2);
    h.editor().undo();
    EXPECT_EQ(byId(h.editor().overlays(), a.id)->text, "Hi there");
    h.editor().undo();
    EXPECT_EQ(byId(h.editor().overlays(), a.id)->text, "Hi");
}

TitleCardSegment titleCard(double start, double end, const QString& title) {
    // The values are matched by position, so a change to the member order of TitleCardSegment has
    // to be followed here. The identifier is new on each call.
    return {
        QUuid::createUuid(), start, end, TitleCardKind::section, TitleCardStyle::clean, title, {},
        {1, 0, 0, 1},        0.5f};
}

TEST(TitleCardControlsTest, RowsKeepIdentityAndFocusWhenTheListIsResorted) {
    const TitleCardSegment one = titleCard(1, 3, QStringLiteral("One"));
    // The empty title means that everything later found in this card's field was typed by the
    // test.
    const TitleCardSegment two = titleCard(5, 7, QString());
    CardHarness h(QStringLiteral("Title Cards & Brand"), InspectorMode::advanced,
                  [&](RecordingProject& p) {
                      p.titleCardSegments = QList<TitleCardSegment>{one, two};
                  });
    TitleCardControls& c = h.make<TitleCardControls>();
    h.showActive();
    // The pointers are compared again after the re-sort. Equal pointers show that the row widgets
    // were moved and not rebuilt, since a rebuilt row would lose the focus and the half-typed
    // title.
    TitleCardRow* first = c.row(one.id);
    TitleCardRow* second = c.row(two.id);
    EXPECT_TRUE(c.emptyCaption()->isHidden());

    // While typing, the title keeps its spaces ("Intro video" is not run together).
    typeInto(second->titleField(), QStringLiteral(" Intro "), false);
    EXPECT_EQ(byId(h.editor().titleCards(), two.id)->title, " Intro ");
    typeInto(second->titleField(), QStringLiteral("video "), false);
    EXPECT_EQ(byId(h.editor().titleCards(), two.id)->title, " Intro video ");

    // Moving the second card first re-sorts the list; its row and the focus stay.
    commit(second->startField(), QStringLiteral("0.5"));
    c.refresh();
    // A start of 0.5 lies before the first card's start of 1, so the two cards swap places.
    EXPECT_EQ(c.rowOrder(), (QList<QUuid>{two.id, one.id}));
    EXPECT_EQ(c.row(two.id), second);
    EXPECT_EQ(c.row(one.id), first);
    EXPECT_TRUE(second->titleField()->hasFocus());
    EXPECT_EQ(second->titleField()->text(), " Intro video ");
    EXPECT_EQ(first->titleField()->text(), "One");

    // Leaving the field trims the stored title.
    QTest::keyClick(second->titleField(), Qt::Key_Return);
    // Trimming has to wait for the commit. If it ran on each key, the space after "Intro" would be
    // gone before "video" was typed.
    EXPECT_EQ(byId(h.editor().titleCards(), two.id)->title, "Intro video");
}

TEST(TitleCardControlsTest, FieldEditsReapplyTheCardsClamps) {
    const TitleCardSegment card = titleCard(1, 3, QStringLiteral("One"));
    CardHarness h(
        QStringLiteral("Title Cards & Brand"), InspectorMode::advanced,
        [&](RecordingProject& p) { p.titleCardSegments = QList<TitleCardSegment>{card}; });
    // An imported backdrop outside 0.1...0.95, set after the editor's own repair on open.
    RecordingProject p = h.editor().project();
    (*p.titleCardSegments)[0].backgroundOpacity = 0.05f;
    // The project is replaced as a whole and without clamping, so 0.05 is still stored and shown
    // until an edit of the card repairs it.
    h.editor().changeProject([&](RecordingProject& d) { d = p; });
    TitleCardControls& c = h.make<TitleCardControls>();
    TitleCardRow* row = c.row(card.id);
    EXPECT_EQ(row->backdropRow()->valueText(), "0.05");
    const qsizetype steps = h.t.undoSteps();

    struct Case {
        bool start;
        const char* typed;
        double storedStart;
        double storedEnd;
    };
    // Each case starts from the times left by the one before. Typing 20 gives a start of 10 - 0.4
    // = 9.6 and pushes the end from 1.4 to 10 to keep the gap. Typing 0 then moves the start back
    // while the end stays at 10.
    const Case cases[] = {
        {false, "1.1", 1, 1.4},  // end at least start + 0.4
        {true, "20", 9.6, 10},   // start at most D - 0.4
        {true, "x1", 9.6, 10},   // ignored
        {true, "0", 0, 10},
    };
    for (const Case& t : cases) {
        commit(t.start ? row->startField() : row->endField(), QString::fromLatin1(t.typed));
        EXPECT_DOUBLE_EQ(byId(h.editor().titleCards(), card.id)->startTime, t.storedStart)
            << t.typed;
        EXPECT_DOUBLE_EQ(byId(h.editor().titleCards(), card.id)->endTime, t.storedEnd) << t.typed;
    }
    // Only times were edited, yet the backdrop rose from 0.05 to 0.1, so every clamp of the card
    // runs on an edit of one field. The slider's text follows after the refresh.
    EXPECT_FLOAT_EQ(byId(h.editor().titleCards(), card.id)->backgroundOpacity, 0.1f);
    c.refresh();
    EXPECT_EQ(row->backdropRow()->valueText(), "0.10");

    row->accentWell()->pick(QColor::fromRgbF(0, 0.5f, 1, 0.25f));
    const CodableColor accent = byId(h.editor().titleCards(), card.id)->accentColor;
    // As a 16-bit component 0.5 becomes 32768 / 65535, about 0.500008, so an exact comparison
    // would fail while 1e-4 leaves enough room.
    EXPECT_NEAR(accent.g, 0.5, 1e-4);  // a picked colour has 16-bit components
    EXPECT_NEAR(accent.a, 0.25, 1e-4);
    EXPECT_EQ(h.t.undoSteps(), steps);

    // Removing the last card leaves an empty list and brings the caption back.
    row->removeButton()->click();
    c.refresh();
    EXPECT_TRUE(c.rowOrder().isEmpty());
    EXPECT_FALSE(c.emptyCaption()->isHidden());
    // The optional must stay set and hold an empty list. An unset value would be a different state
    // of the project, and the next line dereferences it.
    ASSERT_TRUE(h.editor().project().titleCardSegments.has_value());
    EXPECT_TRUE(h.editor().project().titleCardSegments->isEmpty());
}

TEST(TitleCardControlsTest, AddCardMenuAndAutoCards) {
    CardHarness h(QStringLiteral("Title Cards & Brand"));
    TitleCardControls& c = h.make<TitleCardControls>();
    EXPECT_FALSE(c.emptyCaption()->isHidden());
    QStringList items;
    // The order of the entries matters as well as their names, because the test triggers the
    // middle one by index below.
    for (QAction* a : c.addCardButton()->menu()->actions()) {
        items << a->text();
    }
    EXPECT_EQ(items, (QStringList{"Intro", "Section", "Outro"}));

    h.editor().setPlayheadTime(3);
    c.addCardButton()->menu()->actions()[1]->trigger();
    c.refresh();
    // Stops the test if no card was added, since constFirst() on an empty list is not allowed.
    ASSERT_EQ(h.editor().titleCards().size(), 1);
    const TitleCardSegment section = h.editor().titleCards().constFirst();
    EXPECT_EQ(section.kind, TitleCardKind::section);
    EXPECT_EQ(section.startTime, 3);
    EXPECT_EQ(c.rowOrder(), QList<QUuid>{section.id});
    EXPECT_TRUE(h.statuses.isEmpty());

    // The section card stays; an intro and an outro are made for the 10-second clip.
    c.autoCardsButton()->click();
    // The three cards are the existing section card plus the new intro and outro, so the count
    // covers the cards now in the list and not only the added ones.
    EXPECT_EQ(h.lastStatus(), "Prepared 3 story cards.");
    c.refresh();
    EXPECT_EQ(c.rowOrder().size(), 3);
    // Finding a row under the old identifier shows that the section card was kept and not replaced
    // by a similar one.
    EXPECT_NE(c.row(section.id), nullptr);
}

TEST(ChapterNotesControlsTest, GenerateIsOneUndoStepAndAddNumbersMarkers) {
    CardHarness h(QStringLiteral("Chapters & Notes"));
    ChapterNotesControls& c = h.make<ChapterNotesControls>();
    EXPECT_FALSE(c.emptyCaption()->isHidden());
    // The playhead does not move between the clicks, so all three markers get the time 4. Equal
    // times are allowed and each marker keeps a row of its own.
    h.editor().setPlayheadTime(4);
    const qsizetype steps = h.t.undoSteps();
    for (int i = 0; i < 3; ++i) {
        c.addButton()->click();
    }
    c.refresh();
    QStringList titles;
    for (const ChapterMarker& m : *h.editor().project().chapterMarkers) {
        titles << m.title;
        EXPECT_EQ(m.time, 4);
    }
    EXPECT_EQ(titles, (QStringList{"Chapter 1", "Chapter 2", "Chapter 3"}));
    EXPECT_EQ(c.rowOrder().size(), 3);
    EXPECT_EQ(h.t.undoSteps(), steps + 3);  // one step per chapter added
    EXPECT_TRUE(h.statuses.isEmpty());

    // A copy of the whole list, identifiers included, so the comparison after the undo proves that
    // the same markers came back and not merely equal titles.
    const QList<ChapterMarker> handMade = *h.editor().project().chapterMarkers;
    c.generateButton()->click();
    const QList<ChapterMarker> generated = *h.editor().project().chapterMarkers;
    EXPECT_NE(generated, handMade);
    EXPECT_EQ(h.lastStatus(),
              InspectorMarkTexts::chaptersGenerated(static_cast<int>(generated.size())));
    // Replacing the three markers by the generated ones counts as a single step, whatever their
    // number, so one undo restores the old list.
    EXPECT_EQ(h.t.undoSteps(), steps + 4);
    h.editor().undo();
    EXPECT_EQ(*h.editor().project().chapterMarkers, handMade);
}

TEST(ChapterNotesControlsTest, RowEditsClampTrimAndIgnoreJunk) {
    const ChapterMarker marker{QUuid::createUuid(), 2, QStringLiteral("Start")};
    CardHarness h(QStringLiteral("Chapters & Notes"), InspectorMode::advanced,
                  [&](RecordingProject& p) { p.chapterMarkers = QList<ChapterMarker>{marker}; });
    ChapterNotesControls& c = h.make<ChapterNotesControls>();
    h.showActive();
    ChapterRow* row = c.row(marker.id);
    // Reads the project anew on each call, so every check sees the marker as the latest edit left
    // it.
    const auto stored = [&] { return h.editor().project().chapterMarkers->constFirst(); };
    // The cases run in order on one marker. -3 is raised to 0 and 99 is cut to the clip's 10
    // seconds, while "abc" is ignored and so leaves the 10 from the case before it.
    const std::pair<const char*, double> times[] = {
        {"-3", 0}, {"99", 10}, {"abc", 10}, {"2.5", 2.5}};
    for (const auto& [typed, expected] : times) {
        commit(row->timeField(), QString::fromLatin1(typed));
        EXPECT_DOUBLE_EQ(stored().time, expected) << typed;
    }
    // Typing adds to what the field holds, so "Start" is removed first to make the typed text the
    // whole title.
    row->titleField()->clear();
    typeInto(row->titleField(), QStringLiteral(" Intro video "), false);
    EXPECT_EQ(stored().title, " Intro video ");
    QTest::keyClick(row->titleField(), Qt::Key_Return);
    EXPECT_EQ(stored().title, "Intro video");

    row->removeButton()->click();
    EXPECT_TRUE(h.editor().project().chapterMarkers->isEmpty());
    EXPECT_TRUE(row->removeButton()->toolTip().isEmpty());
}

// At the inspector's narrowest card width a chapter row is one line: "Time" 66 wide, "Title"
// taking the rest, the trash button, 8 apart, all inside the row; and the list draws nothing
// of its own under its rows (a title painted there showed through the gaps and under the
// trash button).
TEST(ChapterNotesControlsTest, RowsAreOneLineOfThreeControlsWithNothingDrawnUnderThem) {
    QList<ChapterMarker> markers;
    // The titles are longer than their fields, so a title painted by the list itself would spread
    // into the gaps and under the trash button, where the pixel count below finds it.
    for (int i = 0; i < 3; ++i) {
        markers.append({QUuid::createUuid(), 61.5 * i,
                        QStringLiteral("Chapter %1 with a title longer than its field").arg(i)});
    }
    CardHarness h(QStringLiteral("Chapters & Notes"), InspectorMode::advanced,
                  [&](RecordingProject& p) { p.chapterMarkers = markers; });
    ChapterNotesControls& c = h.make<ChapterNotesControls>();
    h.showActive();
    constexpr int kNarrowestCard = 288;
    // The card's width follows the window's, so the window is changed by the difference between
    // the two. With a window of 400 and a card of 380, for example, it becomes 400 - 380 + 288 =
    // 308.
    h.window.resize(h.window.width() - h.card->width() + kNarrowestCard, h.window.height());
    QTRY_COMPARE(h.card->width(), kNarrowestCard);
    // Laying out one level can post a new layout request for another, so the queue is emptied
    // several times before any geometry is read.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    ChapterListView* list = c.list();
    const QList<ChapterRow*> rows = list->openRows();
    ASSERT_EQ(rows.size(), 3);
    for (ChapterRow* row : rows) {
        SCOPED_TRACE(row->titleField()->text().toStdString());
        const QRect time = row->timeField()->geometry();
        const QRect title = row->titleField()->geometry();
        const QRect trash = row->removeButton()->geometry();
        EXPECT_EQ(time.width(), 66);
        EXPECT_EQ(time.left(), 0);
        // QRect::right() is left + width - 1, hence the extra - 1. A time field 66 wide at 0 has
        // its right edge at 65, so a title starting at 74 gives 74 - 65 - 1 = 8.
        EXPECT_EQ(title.left() - time.right() - 1, 8);
        EXPECT_EQ(trash.left() - title.right() - 1, 8);
        EXPECT_EQ(trash.right(), row->width() - 1);
        EXPECT_GE(trash.width(), row->removeButton()->sizeHint().width());
        // Centred in the row's height, to the pixel a difference of parity leaves.
        for (const QRect& r : {time, title, trash}) {
            EXPECT_GE(r.top(), 0);
            EXPECT_LE(r.bottom(), row->height() - 1);
            // Compares the space above with the space below. A control 24 high in a row of 33 can
            // sit at 4 with 5 below it, so a difference of 1 still counts as centred.
            EXPECT_LE(std::abs(r.top() - (row->height() - 1 - r.bottom())), 1)
                << r.top() << " above, " << row->height() - 1 - r.bottom() << " below";
        }
        EXPECT_LE(row->geometry().right(), list->viewport()->width() - 1);
    }
    tool_fixtures::snapshot(*h.card, QStringLiteral("chapters-card-narrowest"));

    // The list alone, its rows hidden: every row's area is one plain colour.
    for (ChapterRow* row : rows) {
        row->hide();
    }
    // QWidget::grab also draws visible child widgets, so without hiding the rows the picture would
    // show them and not the list's own painting.
    const QImage under = list->viewport()->grab().toImage();
    for (ChapterRow* row : rows) {
        row->show();
    }
    for (ChapterRow* row : rows) {
        // A row may reach past the viewport, and QImage::pixel is only valid inside the image, so
        // the area is cut to the picture first.
        const QRect area = row->geometry() & under.rect();
        // The corner pixel serves as the plain colour. If something were painted on the corner
        // itself, the background around it would differ from it, and the count would still not be
        // 0.
        const QRgb plain = under.pixel(area.topLeft());
        int drawn = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                drawn += under.pixel(x, y) != plain;
            }
        }
        EXPECT_EQ(drawn, 0) << "pixels drawn under the row of "
                            << row->titleField()->text().toStdString();
    }
}

// Text typed into a chapter's field and left there while the wheel scrolls the row out of the
// list is stored as leaving the field stores it (the same marker, the same undo steps), and
// shows again when the row comes back.
TEST(ChapterNotesControlsTest, ARowScrolledAwayKeepsWhatWasTypedInIt) {
    // More chapters than the list shows, half a second apart.
    QList<ChapterMarker> markers;
    // Twice the number of rows shown at once, so the first row can be scrolled fully out of view.
    for (int i = 0; i < 2 * ChapterListView::kShownRows; ++i) {
        markers.append({QUuid::createUuid(), i * 0.5, QStringLiteral("Chapter %1").arg(i + 1)});
    }
    const QUuid first = markers[0].id;
    // Each case edits one field and also checks that the other one kept its value. The time 0.95
    // lies past the second chapter's 0.5 and before the third's 1, so the marker has to be found
    // by identifier and not by position.
    const struct {
        const char* name;
        QLineEdit* (*field)(const ChapterRow&);
        QString typed;
        std::function<void(const ChapterMarker&)> expect;
    } cases[] = {
        {"time", [](const ChapterRow& r) -> QLineEdit* { return r.timeField(); },
         QStringLiteral("0.95"),
         [](const ChapterMarker& m) {
             EXPECT_DOUBLE_EQ(m.time, 0.95);
             EXPECT_EQ(m.title, QStringLiteral("Chapter 1"));
         }},
        {"title", [](const ChapterRow& r) -> QLineEdit* { return r.titleField(); },
         QStringLiteral(" Welcome and agenda "),
         [](const ChapterMarker& m) {
             EXPECT_DOUBLE_EQ(m.time, 0);
             EXPECT_EQ(m.title, QStringLiteral("Welcome and agenda"));
         }},
    };
    // One wheel notch is 120 units and a negative y delta scrolls down, so a positive count moves
    // towards the end of the list and a negative one back to the top.
    const auto wheel = [](QWidget* w, int notches) {
        const QPointF at = QRectF(w->rect()).center();
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &e);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Typed into the first chapter's field, then left by Return or by scrolling the row
        // away: what each stores and the undo steps each takes.
        std::optional<ChapterMarker> stored[2];
        // Both arrays are indexed by scrollAway: 0 holds the run ended by Return and 1 the run
        // ended by scrolling.
        qsizetype steps[2] = {};
        for (const bool scrollAway : {false, true}) {
            // Each run gets a fresh editor with the same markers, so neither edits nor undo steps
            // carry over and the two results can be compared directly.
            CardHarness h(QStringLiteral("Chapters & Notes"), InspectorMode::advanced,
                          [&](RecordingProject& p) { p.chapterMarkers = markers; });
            // The refresh connected below is queued, so it runs from the event loop after the
            // handler that changed the project has returned, and not in the middle of a row's own
            // signal.
            ChapterNotesControls& controls = h.make<ChapterNotesControls>();
            // As the inspector does after every change of the project.
            QObject::connect(
                &h.editor(), &EditorVM::projectChanged, h.card, [&controls] { controls.refresh(); },
                Qt::QueuedConnection);
            h.showActive();
            ChapterListView* list = controls.list();
            ChapterRow* row = list->openRow(first);
            ASSERT_NE(row, nullptr);
            QLineEdit* field = c.field(*row);
            const qsizetype before = h.t.undoSteps();
            field->setFocus();
            ASSERT_TRUE(editor_fixtures::waitFor([&] { return field->hasFocus(); }, 2000));
            // Selects the whole text so that the typed characters replace it.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, c.typed);
            if (scrollAway) {
                // Each attempt sends one more notch until the list has closed the first row. From
                // then on row and field must not be used, so the code below asks the list for the
                // row again.
                ASSERT_TRUE(editor_fixtures::waitFor([&] {
                    wheel(list->viewport(), 1);
                    return list->openRow(first) == nullptr;
                }));
            } else {
                QTest::keyClick(field, Qt::Key_Return);
            }
            const ChapterMarker marker = *byId(*h.editor().project().chapterMarkers, first);
            c.expect(marker);
            stored[scrollAway] = marker;
            steps[scrollAway] = h.t.undoSteps() - before;
            if (scrollAway) {
                ASSERT_TRUE(editor_fixtures::waitFor([&] {
                    wheel(list->viewport(), -1);
                    return list->openRow(first) != nullptr;
                }));
                const ChapterRow* back = list->openRow(first);
                // The expected text is made from the stored time in the field's own locale,
                // because the decimal sign can differ between locales.
                EXPECT_EQ(back->timeField()->text(),
                          InspectorMarkTexts::timeText(marker.time, back->timeField()->locale()));
                EXPECT_EQ(back->titleField()->text(), marker.title);
            }
        }
        ASSERT_TRUE(stored[0] && stored[1]);
        EXPECT_DOUBLE_EQ(stored[1]->time, stored[0]->time);
        EXPECT_EQ(stored[1]->title, stored[0]->title);
        // Leaving by scrolling must cost exactly as many undo steps as Return, so neither a lost
        // commit nor a second one goes unnoticed.
        EXPECT_EQ(steps[1], steps[0]);
    }
}

TEST(ChapterNotesControlsTest, ExportWritesTheFileOrReportsTheFailure) {
    QTemporaryDir dir;
    // The markers are deliberately out of time order, and 5.9 has a fraction, so the export has to
    // sort them and drop part seconds.
    const QList<ChapterMarker> markers{{QUuid::createUuid(), 65, QStringLiteral("Middle")},
                                       {QUuid::createUuid(), 5.9, QStringLiteral("Intro")},
                                       {QUuid::createUuid(), 3725, QStringLiteral("Late")}};
    CardHarness h(QStringLiteral("Chapters & Notes"));
    // Times past the short fixture's end, set directly: the file's hour form needs them.
    RecordingProject p = h.editor().project();
    p.chapterMarkers = markers;
    h.editor().changeProject([&](RecordingProject& d) { d = p; });
    ChapterNotesControls& c = h.make<ChapterNotesControls>();

    h.files.answer = std::nullopt;  // cancelled: nothing written, no status
    c.exportButton()->click();
    EXPECT_TRUE(h.statuses.isEmpty());
    EXPECT_EQ(h.files.savedKind, FileKind::plainText());
    EXPECT_EQ(h.files.suggestedName, "chapters.txt");

    h.files.answer = dir.filePath(QStringLiteral("chapters.txt"));
    c.exportButton()->click();
    EXPECT_EQ(h.lastStatus(), "Chapters exported.");
    QFile file(*h.files.answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 5.9 is cut to 0:05 and not rounded to 0:06. 3725 is 3600 + 2 * 60 + 5 and so gives 1:02:05,
    // while times below an hour have no hour part. The last line has no line break after it.
    EXPECT_EQ(file.readAll(), QByteArray("0:05 Intro\n1:05 Middle\n1:02:05 Late"));

    // The folder does not exist, so the file cannot be opened for writing.
    h.files.answer = dir.filePath(QStringLiteral("missing/folder/chapters.txt"));
    c.exportButton()->click();
    EXPECT_TRUE(h.lastStatus().startsWith("Chapter export failed: "))
        << h.lastStatus().toStdString();
    // Something must follow the prefix, so the message also gives a reason.
    EXPECT_GT(h.lastStatus().size(), QStringLiteral("Chapter export failed: ").size());
    // Sorting is done for the file only: the project keeps its markers in their original order.
    EXPECT_EQ(*h.editor().project().chapterMarkers, markers);
}

TEST(ChapterNotesControlsTest, SpeakerNotesWritePerKeyAndEmptyToAnEmptyText) {
    CardHarness h(QStringLiteral("Chapters & Notes"));
    ChapterNotesControls& c = h.make<ChapterNotesControls>();
    h.showActive();
    ASSERT_FALSE(h.editor().project().speakerNotes.has_value());
    const qsizetype steps = h.t.undoSteps();
    const qint64 revision = h.editor().renderRevision();
    typeInto(c.notesEditor(), QStringLiteral("ab"), false);
    EXPECT_EQ(h.editor().project().speakerNotes, QString("ab"));
    // A lower bound is used because a key may raise the revision more than once.
    EXPECT_GE(h.editor().renderRevision(), revision + 2);  // every key marks the project modified
    QTest::keyClick(c.notesEditor(), Qt::Key_Backspace);
    QTest::keyClick(c.notesEditor(), Qt::Key_Backspace);
    // Deleting the last character leaves an empty text and does not return the notes to the unset
    // state they started in.
    ASSERT_TRUE(h.editor().project().speakerNotes.has_value());
    EXPECT_EQ(*h.editor().project().speakerNotes, QString(""));
    // Two typed keys and two deletions make one step, because the editor kept the focus
    // throughout.
    EXPECT_EQ(h.t.undoSteps(), steps + 1);
    EXPECT_GE(c.notesEditor()->height(), 82);
}

}  // namespace
}  // namespace quillorbit
