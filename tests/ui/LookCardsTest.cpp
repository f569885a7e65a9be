/*
 * Builds the inspector's look cards over a real editor, works their widgets as a user would, and
 * checks the project, the undo steps and the status text that result. Most tests create a
 * CardBench, take a context for one inspector mode from it and let a controls class fill a section
 * card. After a change to the project they call refresh before reading the widgets, unless the
 * card is meant to update by itself. Visibility checks need the card shown first, since a child of
 * a hidden widget doesn't count as visible. The last test uses the whole inspector view to compare
 * both modes.
 */
#include "ui/inspector/EditorInspectorView.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/look/BackgroundControls.h"
#include "ui/inspector/look/BackgroundImageChoices.h"
#include "ui/inspector/look/CanvasFrameControls.h"
#include "ui/inspector/look/DepthControls.h"
#include "ui/inspector/look/LookCardTexts.h"
#include "ui/inspector/look/PreviewControls.h"
#include "ui/inspector/look/QuickLookControls.h"
#include "ui/inspector/rows/InspectorColorWell.h"
#include "ui/inspector/rows/InspectorPickerRow.h"
#include "ui/inspector/rows/InspectorSectionCard.h"

#include "FakeFilePanel.h"
#include "MemoryDefaults.h"
#include "ToolFixtures.h"
#include "UiTestSupport.h"
#include "support/QtPrinters.h"

#include "model/BackgroundImageHistory.h"
#include "ui/tools/DeferredDoubleSliderRow.h"
#include "ui/tools/DeferredFloatSliderRow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using editor_fixtures::waitFor;
using tool_fixtures::ToolEditor;

// One card built alone over a real editor, with the shared background actions, a colour
// chooser that answers `nextColor` and a status line kept in `status`.
struct CardBench {
    // The order of the members matters: the bindings and the image actions refer to the editor and
    // the defaults, so these are built first and destroyed last. The lambdas capture the bench
    // itself, so it must stay where it is and outlive the cards made from it.
    ToolEditor t;
    FakeFilePanel files;
    testing::MemoryDefaults defaults;
    InspectorBindings bindings{*t.editor};
    std::optional<QString> status;
    BackgroundImageChoices images{*t.editor, defaults, [this](const QString& s) { status = s; }};
    // Empty means that the user cancelled the colour chooser.
    std::optional<QColor> nextColor;
    int colorAsks = 0;
    QTemporaryDir dir;

    // Both modes get the same image actions and the same status line, so what one card does can be
    // seen from the other. The context points into the bench.
    InspectorCardContext context(InspectorMode mode) {
        InspectorCardContext c{
            *t.editor, bindings, files, mode, [this](const QString& s) { status = s; }, [] {}};
        // Ignores the colour it is offered and counts the question, so a test can tell a cancelled
        // chooser from one that didn't open.
        c.chooseColor = [this](const QColor&, QWidget*) {
            ++colorAsks;
            return nextColor;
        };
        c.backgroundImages = &images;
        return c;
    }
    // Writes a real file, in the format that the name's extension asks for, and returns its path.
    // The files go away with the bench's temporary directory.
    QString picture(const QString& name) {
        const QString path = dir.filePath(name);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(path);
        return path;
    }
    // Goes through the editor as any other change to the project does. Tests that count undo steps
    // read the count after this call, so that it doesn't enter into their difference.
    void setBackground(BackgroundType type) {
        RecordingProject p = t.editor->project();
        p.style.backgroundType = type;
        t.editor->changeProject([&](RecordingProject& d) { d = p; });
    }
};

// The render mode belongs to the editor and not to the project, so choosing one must leave the
// undo history and the modification time alone.
TEST(LookCardsTest, PreviewModeIsAnEditorSettingOnly) {
    CardBench b;
    InspectorSectionCard card("Preview");
    InspectorCardContext context = b.context(InspectorMode::advanced);
    auto controls = PreviewControls::make(card, context);
    // make returns the controls through a base pointer; the cast gives the test the concrete
    // class's widgets.
    auto* preview = static_cast<PreviewControls*>(controls.get());
    QComboBox* combo = preview->mode->combo();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ((QStringList{combo->itemText(0), combo->itemText(1), combo->itemText(2)}),
              (QStringList{"Quality", "Performance", "Power"}));
    EXPECT_EQ(combo->currentText(), "Performance");
    // The note may be any label on the card, so all of them are searched for its text.
    bool noted = false;
    for (const QLabel* label : card.findChildren<QLabel*>()) {
        noted = noted || label->text() == LookCardTexts::previewNote();
    }
    EXPECT_TRUE(noted);
    EXPECT_TRUE(LookCardTexts::previewNote().startsWith("Performance disables"));

    const QDateTime modified = b.t.editor->project().modifiedAt;
    const qsizetype steps = b.t.undoSteps();
    // Emits the signal that a user's choice sends. Setting the current index from code would not
    // send it. Entry 2 is "Power".
    combo->activated(2);  // a user's choice
    EXPECT_EQ(b.t.editor->previewRenderMode(), PreviewRenderMode::powerSaving);
    EXPECT_EQ(b.t.undoSteps(), steps);
    EXPECT_EQ(b.t.editor->project().modifiedAt, modified);

    // A change from elsewhere is shown at once.
    b.t.editor->setPreviewRenderMode(PreviewRenderMode::quality);
    // No refresh was called: the combo follows the editor by itself.
    EXPECT_EQ(combo->currentText(), "Quality");
}

// The bench is shared by both modes, so the second round starts from the gradient that the first
// one left behind.
TEST(LookCardsTest, BackgroundRowsFollowTheTypeInBothCards) {
    CardBench b;
    struct Shown {
        BackgroundType type;
        bool color, gradient, image;
    };
    // One line for each type: a solid background shows the colour well, a gradient its two wells
    // and the angle, an image its buttons.
    const Shown table[] = {{BackgroundType::solid, true, false, false},
                           {BackgroundType::gradient, false, true, false},
                           {BackgroundType::image, false, false, true}};
    for (InspectorMode mode : {InspectorMode::smart, InspectorMode::advanced}) {
        InspectorSectionCard card(mode == InspectorMode::smart ? "Background" : "Look");
        InspectorCardContext context = b.context(mode);
        auto controls = BackgroundControls::make(card, context);
        auto* c = static_cast<BackgroundControls*>(controls.get());
        // Without this isVisible would be false for every row, whatever the type.
        card.show();
        EXPECT_EQ(c->typePicker()->findChild<QLabel*>()->text(),
                  mode == InspectorMode::smart ? "Type" : "Background");
        for (const Shown& s : table) {
            SCOPED_TRACE(static_cast<int>(s.type));
            b.setBackground(s.type);
            c->refresh();
            // The picker's entries are in the order of the enum's values, so a type's number is
            // also its index.
            EXPECT_EQ(c->typePicker()->combo()->currentIndex(), static_cast<int>(s.type));
            EXPECT_EQ(c->colorWell()->isVisible(), s.color);
            EXPECT_EQ(c->startWell()->isVisible(), s.gradient);
            EXPECT_EQ(c->endWell()->isVisible(), s.gradient);
            EXPECT_EQ(c->angleRow()->isVisible(), s.gradient);
            EXPECT_EQ(c->imageButtons()->isVisible(), s.image);
            EXPECT_FALSE(c->fileName()->isVisible());  // no picture chosen yet
        }
        // A choice in the picker is one undo step.
        const qsizetype steps = b.t.undoSteps();
        // Entry 1 is the gradient. The table ended on the image type, so this is a real change and
        // must leave a step.
        c->typePicker()->combo()->activated(1);
        EXPECT_EQ(b.t.editor->project().style.backgroundType, BackgroundType::gradient);
        EXPECT_EQ(b.t.undoSteps(), steps + 1);
    }
}

// At the inspector's width the gradient's Angle row shows its whole value, three digits too.
TEST(LookCardsTest, AngleRowShowsItsWholeValue) {
    CardBench b;
    b.setBackground(BackgroundType::gradient);
    InspectorSectionCard card("Background");
    InspectorCardContext context = b.context(InspectorMode::smart);
    auto controls = BackgroundControls::make(card, context);
    auto* c = static_cast<BackgroundControls*>(controls.get());
    // The card gets 32 pixels less than the inspector's width. At a wider size a clipped value
    // would go unnoticed.
    card.resize(EditorInspectorView::kWidth - 32, card.sizeHint().height());
    card.show();
    // 360 gives "360.00deg", the longest text here, and must not wrap round to 0.
    for (const double angle : {0.0, 360.0, 138.0}) {
        RecordingProject p = b.t.editor->project();
        p.style.backgroundGradientAngle = angle;
        b.t.editor->changeProject([&](RecordingProject& d) { d = p; });
        c->refresh();
        const QString text = c->angleRow()->valueText();
        EXPECT_EQ(text, QString::number(angle, 'f', 2) + "deg");
        testing::renderToPng(card, "inspector-background-angle");
        // The row has several labels; the one whose text equals the value is the one to measure.
        QLabel* value = nullptr;
        for (QLabel* label : c->angleRow()->findChildren<QLabel*>()) {
            value = label->text() == text ? label : value;
        }
        // Fatal, because the pointer is used right below.
        ASSERT_NE(value, nullptr);
        // The label has at least the room that the text needs in its own font, so no digit is cut
        // off.
        EXPECT_GE(value->contentsRect().width(), value->fontMetrics().horizontalAdvance(text))
            << text.toStdString();
        // The label's geometry is in its parent's coordinates. Moving it by the parent's place in
        // the card makes it comparable with the card's rectangle.
        EXPECT_TRUE(card.rect().contains(
            value->geometry().translated(value->parentWidget()->mapTo(&card, QPoint()))));
    }
}

TEST(LookCardsTest, ColourWellsWriteOnceAndShowGradientFallbacks) {
    CardBench b;
    b.setBackground(BackgroundType::gradient);
    // The fallbacks below are those of an empty list, so the test makes sure of that first.
    ASSERT_TRUE(b.t.editor->project().style.backgroundGradientColors.isEmpty());
    InspectorSectionCard card("Look");
    InspectorCardContext context = b.context(InspectorMode::advanced);
    auto controls = BackgroundControls::make(card, context);
    auto* c = static_cast<BackgroundControls*>(controls.get());
    EXPECT_EQ(c->startWell()->shownColor(), QColor::fromRgbF(0.12f, 0.13f, 0.15f));
    EXPECT_EQ(c->endWell()->shownColor(), QColor::fromRgbF(0.25f, 0.29f, 0.35f));

    // Cancelled: nothing written, no step.
    const qsizetype steps = b.t.undoSteps();
    b.nextColor = std::nullopt;
    c->endWell()->swatch()->click();
    // The chooser did open, so the unchanged project is due to the cancel and not to a click that
    // was lost.
    EXPECT_EQ(b.colorAsks, 1);
    EXPECT_EQ(b.t.undoSteps(), steps);
    EXPECT_TRUE(b.t.editor->project().style.backgroundGradientColors.isEmpty());

    // Chosen with opacity: stored as picked, the list filled up to the end colour.
    b.nextColor = QColor::fromRgbF(0.9f, 0.1f, 0.2f, 0.5f);
    c->endWell()->swatch()->click();
    EXPECT_EQ(b.t.undoSteps(), steps + 1);
    const QList<CodableColor>& colors = b.t.editor->project().style.backgroundGradientColors;
    // The end colour is at index 1, so picking it alone also has to put a start colour at index 0.
    ASSERT_EQ(colors.size(), 2);
    EXPECT_NEAR(colors[1].a, 0.5, 1e-4);
    EXPECT_NEAR(colors[1].r, 0.9, 1e-4);
    c->refresh();
    // The start well now shows the colour that was filled in, which differs from the 0.12, 0.13,
    // 0.15 shown for an empty list.
    EXPECT_EQ(c->startWell()->shownColor(), QColor::fromRgbF(0.15f, 0.17f, 0.20f));
    EXPECT_EQ(c->endWell()->shownColor(), *b.nextColor);
}

// Turning the shadow off hides its rows but leaves their numbers in the project, so turning it on
// again brings back the same shadow.
TEST(LookCardsTest, DepthRowsHideWithTheirEffectAndKeepValues) {
    CardBench b;
    InspectorSectionCard card("Depth");
    InspectorCardContext context = b.context(InspectorMode::advanced);
    auto controls = DepthControls::make(card, context);
    auto* d = static_cast<DepthControls*>(controls.get());
    card.show();
    ASSERT_TRUE(d->shadow->isChecked());
    // Moves the radius to a value of its own first, so that the check after hiding and showing
    // can't pass on a default.
    tool_fixtures::dragTo(d->radius, 0, 80, 60);
    EXPECT_NEAR(b.t.editor->project().style.shadowRadius, 60, 0.5);

    const qsizetype steps = b.t.undoSteps();
    // A click changes the project at once as a single step; refresh then brings the rows into line
    // with it.
    d->shadow->click();
    d->refresh();
    EXPECT_FALSE(b.t.editor->project().style.shadowEnabled);
    EXPECT_EQ(b.t.undoSteps(), steps + 1);
    for (QWidget* row : std::initializer_list<QWidget*>{d->radius, d->offsetY, d->opacity}) {
        EXPECT_FALSE(row->isVisible());
    }
    // The blur is not part of the shadow, so its row stays.
    EXPECT_TRUE(d->blur->isVisible());
    d->shadow->click();
    d->refresh();
    EXPECT_TRUE(d->radius->isVisible());
    // The 60 set before the shadow was turned off is still there.
    EXPECT_EQ(d->radius->valueText(), "60px");

    // After an undo the toggle shows the stored value although it has the focus.
    d->shadow->setFocus();
    // Takes back the last click, which turned the shadow on, so the stored value is off again.
    b.t.editor->undo();
    d->refresh();
    EXPECT_FALSE(d->shadow->isChecked());
}

// Turns the menu into plain texts, with a dash for a separator, so that a single comparison covers
// the entries, their order and where the separator sits.
QStringList menuEntries(QToolButton* history) {
    QStringList names;
    for (QAction* a : history->menu()->actions()) {
        names << (a->isSeparator() ? QStringLiteral("—") : a->text());
    }
    return names;
}

// Follows one history through its life: empty, filled by two choices, reordered by a restore,
// shortened by a vanished file and cleared. Each part builds on the state that the one before it
// left.
TEST(LookCardsTest, ImageHistoryApplyVanishedFileAndClear) {
    CardBench b;
    InspectorSectionCard card("Background");
    card.resize(288, 400);  // the card's width in the panel
    InspectorCardContext context = b.context(InspectorMode::smart);
    auto controls = BackgroundControls::make(card, context);
    auto* c = static_cast<BackgroundControls*>(controls.get());
    card.show();
    const QString first = b.picture("first.png");
    const QString second = b.picture("second.png");

    // Choosing a picture while solid switches to an image and names the file.
    b.setBackground(BackgroundType::image);
    // The type is an image but none has been chosen yet, so there is no history to offer.
    c->refresh();
    EXPECT_FALSE(c->historyButton()->isVisible());
    b.setBackground(BackgroundType::solid);
    const qsizetype steps = b.t.undoSteps();
    // The type and the picture change together in one undo step, and the text passed in becomes
    // the status.
    b.images.apply(QUrl::fromLocalFile(first), "Background image selected.");
    c->refresh();
    EXPECT_EQ(b.status, QString("Background image selected."));
    EXPECT_EQ(b.t.undoSteps(), steps + 1);
    EXPECT_EQ(c->typePicker()->combo()->currentText(), "Image");
    // Layout requests are posted events. Sending them now lays out the card before the file name's
    // text and visibility are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(c->fileName()->text(), "first.png");
    EXPECT_TRUE(c->fileName()->isVisible());
    // A cancelled panel changes nothing and says nothing.
    b.status.reset();
    b.files.answer = std::nullopt;
    c->chooseImageButton()->click();
    EXPECT_FALSE(b.status.has_value());
    EXPECT_EQ(b.t.editor->project().style.backgroundImageURL, QUrl::fromLocalFile(first));
    b.files.answer = second;
    c->chooseImageButton()->click();
    EXPECT_EQ(b.status, QString("Background image selected."));
    // value(0) gives a default entry when no panel was opened, so the check fails instead of
    // reading out of range.
    EXPECT_EQ(b.files.openedKinds.value(0).mimeType, "image/png");
    // The newest picture comes first.
    EXPECT_EQ(menuEntries(c->historyButton()),
              (QStringList{"second.png", "first.png", "—", "Clear History"}));
    EXPECT_TRUE(c->historyButton()->isVisible());

    // Restoring from the history puts the file first, once.
    c->historyButton()->menu()->actions().at(1)->trigger();
    EXPECT_EQ(b.status, QString("Background restored from history."));
    EXPECT_EQ(b.t.editor->project().style.backgroundImageURL, QUrl::fromLocalFile(first));
    // The restored file has moved to the front and isn't listed a second time.
    EXPECT_EQ(menuEntries(c->historyButton()),
              (QStringList{"first.png", "second.png", "—", "Clear History"}));

    // A file deleted after the menu was built: refused, the style stays, the entry goes.
    ASSERT_TRUE(QFile::remove(second));
    // A copy of the whole style, so a change to any part of it would show, not just one to the
    // picture.
    const StylePreset before = b.t.editor->project().style;
    // Entry 1 is now "second.png", whose file is gone while the menu still names it.
    c->historyButton()->menu()->actions().at(1)->trigger();
    EXPECT_EQ(b.status, QString("Background image could not be loaded."));
    EXPECT_EQ(b.t.editor->project().style, before);
    EXPECT_EQ(menuEntries(c->historyButton()), (QStringList{"first.png", "—", "Clear History"}));

    // Clearing forgets the list only.
    c->historyButton()->menu()->actions().last()->trigger();
    EXPECT_EQ(b.status, QString("Background history cleared."));
    EXPECT_FALSE(c->historyButton()->isVisible());
    // The key itself is removed from the defaults, not stored with an empty list.
    EXPECT_FALSE(b.defaults.values.contains(BackgroundImageHistory::defaultsKey()));
    EXPECT_EQ(b.t.editor->project().style.backgroundImageURL, QUrl::fromLocalFile(first));
    EXPECT_TRUE(QFile::exists(first));
}

// A finder that the test supplies replaces the search for the desktop's wallpaper, so the result
// doesn't depend on the machine.
TEST(LookCardsTest, DesktopPictureThroughTheFinder) {
    CardBench b;
    const QString wallpaper = b.picture("wall.png");
    // A default QSize is invalid, so a valid one afterwards shows that the finder was called with
    // a real screen size.
    QSize asked;
    b.images.setWallpaperFinder([&](QSize screen) -> std::optional<QString> {
        asked = screen;
        return wallpaper;
    });
    b.images.useDesktop();
    // The answer comes later, so the test waits for the status, which is set whether a picture was
    // found or not.
    ASSERT_TRUE(waitFor([&] { return b.status.has_value(); }));
    EXPECT_EQ(b.status, QString("Using desktop wallpaper as background."));
    EXPECT_TRUE(asked.isValid());
    EXPECT_EQ(b.t.editor->project().style.backgroundImageURL, QUrl::fromLocalFile(wallpaper));

    // Without this the second wait would end at once on the first message.
    b.status.reset();
    b.images.setWallpaperFinder([](QSize) { return std::nullopt; });
    b.images.useDesktop();
    ASSERT_TRUE(waitFor([&] { return b.status.has_value(); }));
    EXPECT_EQ(b.status, QString("No desktop wallpaper image was found."));
}

// Each tile is pressed, pressed again, undone and pressed twice more. This shows that a look can
// be repeated without drifting and taken back completely.
TEST(LookCardsTest, QuickLooksTextsGridAndSteps) {
    CardBench b;
    InspectorSectionCard card("Quick Looks");
    card.resize(288, 700);
    InspectorCardContext context = b.context(InspectorMode::smart);
    auto controls = QuickLookControls::make(card, context);
    auto* q = static_cast<QuickLookControls*>(controls.get());
    card.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // In the order of the tiles on the card; the loop below compares the two by index.
    const std::pair<EditorLookPreset, const char*> expected[] = {
        {EditorLookPreset::studio, "Applied Studio look."},
        {EditorLookPreset::productDemo, "Applied Product look."},
        {EditorLookPreset::creator, "Applied Creator look."},
        {EditorLookPreset::course, "Applied Course look."},
        {EditorLookPreset::minimal, "Applied Minimal look."},
        {EditorLookPreset::social, "Applied Social look."},
        {EditorLookPreset::crispLight, "Applied Crisp look."},
        {EditorLookPreset::graphite, "Applied Graphite look."},
        {EditorLookPreset::oceanGlass, "Applied Ocean look."},
    };
    // Fatal, since the loop indexes the tiles up to 8.
    ASSERT_EQ(q->tiles.size(), 9);
    auto* grid = card.findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    for (int i = 0; i < 9; ++i) {
        QuickLookTile* tile = q->tiles[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(tile->look(), expected[i].first);
        int row = 0, column = 0, rs = 0, cs = 0;
        // Fills in the tile's cell. The tiles run row by row in two columns: tile 5 is in row 2,
        // column 1, and the last one, tile 8, is alone in row 4.
        grid->getItemPosition(grid->indexOf(tile), &row, &column, &rs, &cs);
        EXPECT_EQ(row, i / 2);
        EXPECT_EQ(column, i % 2);
        EXPECT_GE(tile->height(), 96);
        EXPECT_FALSE(tile->subtitleShown().isEmpty());
        // One line break at most, so the subtitle takes up no more than two lines.
        EXPECT_LE(tile->subtitleShown().count('\n'), 1);
        // From the second tile on this is the look before it, because the loop leaves each one
        // applied.
        const StylePreset before = b.t.editor->project().style;
        const qsizetype steps = b.t.undoSteps();
        tile->click();
        EXPECT_EQ(b.status, QString(expected[i].second));
        // The look's own steps (its write, and the automatic zooms it regenerates) take it
        // back.
        const qsizetype taken = b.t.undoSteps() - steps;
        EXPECT_GE(taken, 1);
        tile->click();
        EXPECT_EQ(b.t.undoSteps() - steps, 2 * taken);  // the same again on a second press
        // Undoes both presses. If one took 2 steps, this makes 4 undos, after which the style must
        // equal the one saved before the first press.
        for (qsizetype undo = 0; undo < 2 * taken; ++undo) {
            b.t.editor->undo();
        }
        EXPECT_EQ(b.t.editor->project().style, before);
        tile->click();
        // The same look twice gives the same style and the same text.
        const StylePreset once = b.t.editor->project().style;
        tile->click();
        EXPECT_EQ(b.t.editor->project().style, once);
        EXPECT_EQ(b.status, QString(expected[i].second));
    }
}

// Chooses the picture once through the view's shared image actions, then reads the card of each
// mode. Smart mode has the background rows on "Background" and advanced mode on "Look".
TEST(LookCardsTest, BothModesShowTheSameImageAndHistory) {
    ToolEditor t;
    FakeFilePanel files;
    testing::MemoryDefaults defaults;
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.png");
    // Its pixels don't matter here, only that a loadable file of this name exists.
    QImage(6, 6, QImage::Format_RGB32).save(path);
    EditorInspectorView view(*t.editor, files, nullptr, &defaults);
    view.resize(EditorInspectorView::kWidth, 900);
    view.show();
    files.answer = path;
    view.backgroundImages().chooseImage(files, &view);
    EXPECT_EQ(view.statusMessage(), QString("Background image selected."));
    QStringList shown;
    for (InspectorMode mode : {InspectorMode::smart, InspectorMode::advanced}) {
        view.setMode(mode);
        InspectorSectionCard* card =
            view.card(mode == InspectorMode::smart ? "Background" : "Look");
        ASSERT_NE(card, nullptr);
        // Found by its text, as the view doesn't hand out the controls inside its cards.
        const QLabel* name = nullptr;
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            if (label->text() == "shared.png") {
                name = label;
            }
        }
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->isVisible());
        QToolButton* history = nullptr;
        // The button is told from the card's other tool buttons by its accessible name.
        for (QToolButton* button : card->findChildren<QToolButton*>()) {
            if (button->accessibleName() == "History") {
                history = button;
            }
        }
        ASSERT_NE(history, nullptr);
        EXPECT_TRUE(history->isVisible());
        shown << menuEntries(history).join(",");
    }
    // The first check compares the modes with each other, the second pins down the text, so two
    // menus that are wrong in the same way would still fail.
    EXPECT_EQ(shown.at(0), shown.at(1));
    EXPECT_EQ(shown.at(0), "shared.png,—,Clear History");
}

}  // namespace
}  // namespace quillorbit
