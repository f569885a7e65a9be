/*
 * Tests the editor's inspector column against a real editor model, with a fake standing in for
 * file dialogs. Each test builds a ToolEditor first and the view on top of it, changes the model
 * or the view, and reads back card titles, mode, scroll position or status text. Card changes that
 * follow the model arrive through the event loop, so the tests let events run before they look.
 * The wheel and selection tests show the view on screen, because focus, visibility and scrolling
 * depend on it.
 */
#include "ui/inspector/EditorInspectorView.h"
#include "ui/inspector/rows/InspectorSectionCard.h"

#include "FakeFilePanel.h"
#include "ToolFixtures.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using tool_fixtures::ToolEditor;

// Spins the event loop instead of sleeping, so timers and animations go on while the test waits.
// The wait may overrun a little, since the time is only checked between passes.
void waitMs(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Lets queued work run without a fixed delay. The second pass picks up whatever the first one
// leaves in the queue.
void turn() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(EditorInspectorViewTest, NewPanelAndCardOrder) {
    ToolEditor t;
    FakeFilePanel files;
    EditorInspectorView view(*t.editor, files);
    view.resize(EditorInspectorView::kWidth, 900);
    // Pins the constant itself: a change of kWidth has to be made here too.
    EXPECT_EQ(view.width(), 320);
    EXPECT_EQ(view.mode(), InspectorMode::smart);
    EXPECT_FALSE(view.statusMessage().has_value());
    // The view is not shown in this test, so isVisible() would be false for its children in any
    // case. isHidden() tells whether the label itself was hidden.
    EXPECT_TRUE(view.statusLabel()->isHidden());
    EXPECT_FALSE(view.isFeatureStatusExpanded());
    EXPECT_TRUE(view.importButton()->isEnabled());
    EXPECT_EQ(view.importButton()->toolTip(), "Import settings");
    EXPECT_EQ(view.exportButton()->toolTip(), "Export settings");
    EXPECT_EQ(view.saveButton()->toolTip(), "Save project");

    // The card list below holds only for a project without a webcam, so a fixture that turned it
    // on should stop the test here.
    ASSERT_FALSE(t.editor->project().webcamEnabled);
    EXPECT_EQ(view.visibleCardTitles(),
              (QStringList{"Quick Looks", "Background", "Essentials", "Story & Brand", "Focus",
                           "Cleanup", "Share Page", "Output"}));

    // Turning the webcam on shows its two cards between "Story & Brand" and "Focus" once the
    // refresh has run.
    InspectorBindings(*t.editor).setWebcamEnabled(true);
    turn();
    EXPECT_EQ(view.visibleCardTitles(),
              (QStringList{"Quick Looks", "Background", "Essentials", "Story & Brand", "Layouts",
                           "Camera Polish", "Focus", "Cleanup", "Share Page", "Output"}));

    // The group's state survives a trip through the other mode.
    view.setFeatureStatusExpanded(true);
    EXPECT_TRUE(view.visibleCardTitles().contains("Feature Status"));
    tool_fixtures::snapshot(view, "inspector-smart");
    view.setMode(InspectorMode::advanced);
    // The webcam is still on at this point, which is why the expected list is asked for with true.
    EXPECT_EQ(view.visibleCardTitles(),
              InspectorSections::cardTitles(InspectorMode::advanced, true));
    tool_fixtures::snapshot(view, "inspector-advanced");
    view.setMode(InspectorMode::smart);
    EXPECT_TRUE(view.isFeatureStatusExpanded());
    // Index 2 is the third place: the expanded group comes back after two other cards, not at the
    // end.
    EXPECT_EQ(view.visibleCardTitles().at(2), "Feature Status");

    InspectorBindings(*t.editor).setWebcamEnabled(false);
    turn();
    EXPECT_FALSE(view.visibleCardTitles().contains("Layouts"));
}

// Counts the windows shown while it watches: widgets that open on screen on their own.
class WindowShows : public QObject {
  public:
    // A filter on the application object sees the events of every widget in this thread, including
    // ones created later that the test has no pointer to.
    WindowShows() { qApp->installEventFilter(this); }
    ~WindowShows() override { qApp->removeEventFilter(this); }
    QStringList shown;
    bool eventFilter(QObject* object, QEvent* event) override {
        // The type check has to come before the cast, as plain QObjects pass through here too.
        // isWindow() is true for a widget without a parent, so a row shown before it joins its
        // card is caught.
        if (event->type() == QEvent::Show && object->isWidgetType() &&
            static_cast<QWidget*>(object)->isWindow()) {
            shown << QString::fromLatin1(object->metaObject()->className());
        }
        // False passes the event on, so watching does not change what the widgets do.
        return false;
    }
};

TEST(EditorInspectorViewTest, BuildingTheCardsOpensNoWindowOfItsOwn) {
    // Every sound row group is shown, in both modes: the rows are made before they join their
    // card, and must not open as windows of their own meanwhile.
    ToolEditor t([](RecordingProject& p) {
        p.style.clickSoundEnabled = true;
        p.style.keyboardSoundEnabled = true;
        p.showKeyboardShortcuts = true;
    });
    FakeFilePanel files;
    // Has to exist before the view, since the constructor is part of what is being watched.
    WindowShows windows;
    EditorInspectorView view(*t.editor, files);
    view.setMode(InspectorMode::advanced);
    turn();
    // The view is never shown here, so even its own class name must be missing. Comparing the list
    // rather than its size names the offending class when the check fails.
    EXPECT_EQ(windows.shown, QStringList());
}

// The whole project as JSON text, so that one comparison notices a change in any field it stores.
QByteArray document(const EditorVM& editor) {
    return QJsonDocument(editor.project().toJson()).toJson();
}

// The wheel over a drop-down or a slider of the column scrolls the column and leaves the project
// as it was; once the control has the keyboard focus the wheel is its own.
TEST(EditorInspectorViewTest, TheWheelScrollsTheColumnUnlessTheControlHasTheFocus) {
    ToolEditor t;
    FakeFilePanel files;
    EditorInspectorView view(*t.editor, files);
    // Low enough for the cards to overflow, which gives the scroll bar a range to move in.
    view.resize(EditorInspectorView::kWidth, 600);
    view.show();
    view.activateWindow();
    // A widget only gets the keyboard focus in an active window, and the last part of the test
    // needs that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    turn();
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    const auto wheel = [](QWidget* w, int steps) {
        const QPointF at = QRectF(w->rect()).center();
        // One wheel notch is 120 units and a negative value turns downwards, so steps = 1 sends
        // -120 and steps = -1 sends +120. The event goes straight to the control; if the control
        // ignores it, Qt offers it to the parents, which is how it reaches the column.
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &e);
    };
    // The first shown control of each kind, in the column's scrolled page.
    const auto first = [&](auto isKind) -> QWidget* {
        for (QWidget* w : view.scrollArea()->widget()->findChildren<QWidget*>()) {
            if (isKind(w) && w->isVisible() && w->isEnabled()) {
                return w;
            }
        }
        return nullptr;
    };
    const struct {
        const char* kind;
        QWidget* control;
    } cases[] = {
        {"drop-down", first([](QWidget* w) {  // the background's type
             auto* c = qobject_cast<QComboBox*>(w);
             return c != nullptr && c->findText(QStringLiteral("Gradient")) >= 0;
         })},
        {"slider", first([](QWidget* w) {
             // A scroll bar is a QAbstractSlider as well, so it has to be ruled out by name.
             return qobject_cast<QAbstractSlider*>(w) != nullptr &&
                    qobject_cast<QScrollBar*>(w) == nullptr;
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_NE(c.control, nullptr);
        // WheelFocus is several bits (0xF) that include those of StrongFocus (0xB). Comparing the
        // masked value with the full set lets StrongFocus pass, while a plain non-zero test would
        // reject it.
        EXPECT_NE(c.control->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
        bar->setValue(0);
        view.scrollArea()->ensureWidgetVisible(c.control);
        const int scrolled = bar->value();
        // There must be room left below, or the column could not move further and the check after
        // the wheel would fail for the wrong reason.
        ASSERT_LT(scrolled, bar->maximum());
        const QByteArray before = document(*t.editor);
        // Counted besides the document, because an undo step may be pushed without any value
        // changing.
        const qsizetype steps = t.undoSteps();
        wheel(c.control, 1);
        turn();
        EXPECT_GT(bar->value(), scrolled);
        EXPECT_EQ(document(*t.editor), before);
        EXPECT_EQ(t.undoSteps(), steps);
        EXPECT_FALSE(c.control->hasFocus());
    }

    // Focused, the drop-down takes the wheel (one way or the other, whichever it can go).
    QWidget* dropDown = cases[0].control;
    view.scrollArea()->ensureWidgetVisible(dropDown);
    dropDown->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(dropDown->hasFocus());
    const QByteArray before = document(*t.editor);
    const int scrolled = bar->value();
    const int index = static_cast<QComboBox*>(dropDown)->currentIndex();
    // At index 0 the wheel turns down to the next entry, otherwise up to the previous one, so the
    // turn never runs against the end it starts from.
    wheel(dropDown, index == 0 ? 1 : -1);
    turn();
    EXPECT_NE(static_cast<QComboBox*>(dropDown)->currentIndex(), index);
    EXPECT_NE(document(*t.editor), before);
    EXPECT_EQ(bar->value(), scrolled);
}

TEST(EditorInspectorViewTest, StatusLineKeepsTwoLines) {
    QFont font;
    const QString shortText = "Settings exported.";
    EXPECT_EQ(EditorInspectorView::twoLines(shortText, font, 288), shortText);

    QString longText;
    for (int i = 0; i < 40; ++i) {
        longText += QStringLiteral("Import failed: word%1 ").arg(i);
    }
    const QString cut = EditorInspectorView::twoLines(longText, font, 288);
    const QStringList lines = cut.split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QFontMetrics metrics(font);
    for (const QString& line : lines) {
        // Measured with the same font and the same 288 pixels that were given to twoLines().
        EXPECT_LE(metrics.horizontalAdvance(line), 288) << line.toStdString();
    }
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    EXPECT_TRUE(lines[0].startsWith("Import failed: word0"));

    // A new message replaces the old one and the line stays.
    ToolEditor t;
    FakeFilePanel files;
    EditorInspectorView view(*t.editor, files);
    view.setStatusMessage(longText);
    EXPECT_FALSE(view.statusLabel()->isHidden());
    // One line break means two lines: the label gets the shortened text.
    EXPECT_EQ(view.statusLabel()->text().count('\n'), 1);
    view.saveButton()->click();
    EXPECT_EQ(view.statusMessage(), std::optional<QString>("Project saved."));
    EXPECT_EQ(view.statusLabel()->text(), "Project saved.");
}

TEST(EditorInspectorViewTest, FollowsTheTimelineSelection) {
    ToolEditor t;
    FakeFilePanel files;
    EditorInspectorView view(*t.editor, files);
    view.resize(EditorInspectorView::kWidth, 260);
    view.show();
    const double d = t.editor->duration();
    // The times below are fractions of the duration, so an empty or very short recording would
    // make them meaningless.
    ASSERT_GT(d, 1.0);
    t.editor->setSpeed(0.1 * d, 0.3 * d, 2);
    QUuid speed;
    // setSpeed() is not asked for an id here, so the new action is found by its type.
    for (const EditAction& a : t.editor->project().editActions) {
        if (a.type == EditAction::EditType::speedChange) {
            speed = a.id;
        }
    }
    ASSERT_FALSE(speed.isNull());

    // Starts from an empty selection, so that selecting the action below is a change whatever
    // setSpeed() left selected.
    t.editor->clearTimelineSelection();
    view.setMode(InspectorMode::advanced);
    t.editor->selectEditAction(speed);
    EXPECT_EQ(view.mode(), InspectorMode::smart);
    EXPECT_EQ(t.editor->selectedTool(), EditorTool::speed);

    // Deselecting leaves mode and tool as they are.
    t.editor->clearTimelineSelection();
    EXPECT_EQ(view.mode(), InspectorMode::smart);
    EXPECT_EQ(t.editor->selectedTool(), EditorTool::speed);

    // An action no longer in the project: timeline tool, advanced, "Preview" at the top.
    t.editor->selectEditAction(QUuid::createUuid());
    EXPECT_EQ(view.mode(), InspectorMode::advanced);
    EXPECT_EQ(t.editor->selectedTool(), EditorTool::timeline);

    // A zoom scrolls "Cursor" to the top after one turn and the short animation.
    t.editor->addZoomSegment(0.5 * d);
    EXPECT_EQ(t.editor->selectedTool(), EditorTool::zoom);
    // Waits at most 40 times 20 ms, or 800 ms, for the scrolling to begin. The fixed wait after
    // the loop then lets the animation come to rest.
    for (int i = 0; i < 40 && view.scrollArea()->verticalScrollBar()->value() == 0; ++i) {
        waitMs(20);
    }
    waitMs(300);
    const InspectorSectionCard* cursor = view.card("Cursor");
    ASSERT_NE(cursor, nullptr);
    // Taken relative to the scrolled page, so the value does not depend on how far the column has
    // already moved.
    const int top = cursor->mapTo(view.scrollArea()->widget(), QPoint(0, 0)).y();
    // A card near the end cannot reach the top, as the bar stops at its maximum; the smaller of
    // the two is the right resting place.
    EXPECT_EQ(view.scrollArea()->verticalScrollBar()->value(),
              std::min(top, view.scrollArea()->verticalScrollBar()->maximum()));
    EXPECT_GT(view.scrollArea()->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace quillorbit
