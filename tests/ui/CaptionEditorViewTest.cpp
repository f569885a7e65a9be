#include "editor/CaptionDocument.h"
#include "ui/tools/CaptionEditorTexts.h"
#include "ui/tools/CaptionEditorView.h"
#include "ui/tools/CaptionListView.h"
#include "ui/tools/CaptionSegmentRow.h"

#include "EventLoopWatch.h"
#include "FakeFilePanel.h"
#include "ToolFixtures.h"
#include "UiTestSupport.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

using namespace tool_fixtures;

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Types `text` over the whole of `field` as a user does, key by key (the field then counts as
// typed into).
void typeOver(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
}

TEST(CaptionEditorTextsTest, StatusTextsKindsAndTimes) {
    EXPECT_EQ(CaptionEditorTexts::countText(1), QStringLiteral("1 caption segments"));
    EXPECT_EQ(CaptionEditorTexts::cleanedText(0), QStringLiteral("No filler words found."));
    EXPECT_EQ(CaptionEditorTexts::cleanedText(1), QStringLiteral("Cleaned 1 filler word."));
    EXPECT_EQ(CaptionEditorTexts::cleanedText(4), QStringLiteral("Cleaned 4 filler words."));
    EXPECT_EQ(CaptionEditorTexts::importingText("a.srt"), QStringLiteral("Importing a.srt..."));
    EXPECT_EQ(CaptionEditorTexts::exportFileName(CaptionEditorTexts::ExportFormat::vtt),
              QStringLiteral("captions.vtt"));
    EXPECT_EQ(CaptionEditorTexts::importKinds(),
              (QList<FileKind>{FileKind::json(), FileKind::plainText(), FileKind::subRip(),
                               FileKind::webVtt()}));
    EXPECT_EQ(CaptionEditorTexts::parseTime(QStringLiteral("-1")), std::nullopt);
    EXPECT_EQ(CaptionEditorTexts::parseTime(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(CaptionEditorTexts::parseTime(QStringLiteral("nan")), std::nullopt);
    EXPECT_EQ(CaptionEditorTexts::parseTime(QStringLiteral("2.5")), std::optional(2.5));
    EXPECT_EQ(CaptionEditorTexts::parseTime(QLocale().toString(1.25)), std::optional(1.25));
}

// Past 16 min 40 s a time has four digits before the decimal sign: the field shows them without
// grouping, in the user's locale, and reads back the same value.
TEST(CaptionEditorTextsTest, TimesPastAThousandSecondsAreShownAndReadWithoutGrouping) {
    const QLocale saved;
    const struct {
        QLocale locale;
        const char* shown;
    } cases[] = {{QLocale::c(), "1234.50"},
                 {QLocale(QLocale::English, QLocale::UnitedStates), "1234.50"},
                 {QLocale(QLocale::German, QLocale::Germany), "1234,50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        EXPECT_EQ(CaptionEditorTexts::timeText(1234.5), QLatin1String(c.shown));
        EXPECT_EQ(CaptionEditorTexts::parseTime(QLatin1String(c.shown)), std::optional(1234.5));
        EXPECT_EQ(CaptionEditorTexts::parseTime(CaptionEditorTexts::timeText(86399.99)),
                  std::optional(86399.99));
    }
    QLocale::setDefault(saved);
}

struct SheetFixture : ::testing::Test {
    ToolEditor t;  // "Hello" 0.5-1.5 and "World" 2-3 on a 10 s clip
    FakeFilePanel panels;
    CaptionEditorView sheet{*t.editor, panels};

    QString media(const QString& name) const { return t.folder->path(name); }
};

TEST_F(SheetFixture, RowsApplyClampedAndReseededOneUndoStepEach) {
    ASSERT_EQ(sheet.rows().size(), 2);
    EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("2 caption segments"));
    EXPECT_EQ(sheet.size(), QSize(760, 560));
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    snapshot(sheet, QStringLiteral("caption-editor-filled"));

    CaptionSegmentRow* hello = sheet.rows()[0];
    // Letters or a negative time leave the field's value.
    typeOver(hello->startField(), QStringLiteral("soon"));
    emit hello->startField()->editingFinished();
    EXPECT_EQ(hello->startField()->text(), CaptionEditorTexts::timeText(0.5));
    typeOver(hello->startField(), QStringLiteral("-2"));
    emit hello->startField()->editingFinished();
    EXPECT_EQ(hello->edited().start, 0.5);
    EXPECT_EQ(t.undoSteps(), 0);  // nothing reaches the editor before the checkmark

    // An end below start + 0.2 is stored as start + 0.2, and the row shows what was stored.
    typeOver(hello->startField(), CaptionEditorTexts::timeText(1.0));
    typeOver(hello->endField(), CaptionEditorTexts::timeText(0.3));
    hello->textField()->setPlainText(QStringLiteral("  Hello there  "));
    hello->applyButton()->click();
    EXPECT_EQ(t.undoSteps(), 1);
    const CaptionSegment stored = t.editor->captionSegments()[0];
    EXPECT_DOUBLE_EQ(stored.start, 1.0);
    EXPECT_DOUBLE_EQ(stored.end, 1.2);
    EXPECT_EQ(stored.text, QStringLiteral("Hello there"));
    EXPECT_EQ(hello->endField()->text(), CaptionEditorTexts::timeText(1.2));
    EXPECT_EQ(hello->textField()->toPlainText(), QStringLiteral("Hello there"));
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Captions updated."));

    // A blank text removes the caption and its row.
    CaptionSegmentRow* world = sheet.rows()[1];
    world->textField()->setPlainText(QStringLiteral("   "));
    world->applyButton()->click();
    EXPECT_EQ(t.undoSteps(), 2);
    EXPECT_EQ(t.editor->captionSegments().size(), 1);
    EXPECT_EQ(sheet.rows().size(), 1);

    t.editor->setPlayheadTime(4);
    sheet.addButton()->click();
    EXPECT_EQ(t.undoSteps(), 3);
    ASSERT_EQ(sheet.rows().size(), 2);
    EXPECT_EQ(sheet.rows()[1]->textField()->toPlainText(), QStringLiteral("New caption"));
    sheet.rows()[1]->deleteButton()->click();
    EXPECT_EQ(t.undoSteps(), 4);
    EXPECT_EQ(sheet.rows().size(), 1);

    // The toggle: one step, stored in the project.
    EXPECT_TRUE(sheet.showCaptionsToggle()->isChecked());
    sheet.showCaptionsToggle()->click();
    EXPECT_EQ(t.editor->project().subtitlesEnabled, std::optional(false));
    EXPECT_EQ(t.undoSteps(), 5);
    t.editor->undo();
    EXPECT_EQ(t.editor->project().subtitlesEnabled, std::optional(true));
    EXPECT_TRUE(sheet.showCaptionsToggle()->isChecked());
}

// The time fields show two decimals; Apply stores a time nobody typed as the caption's own, to
// the last digit, so a text edit neither rounds the times nor moves the caption past a neighbour
// that starts between the rounded and the true start. A typed time is stored as typed.
TEST(CaptionEditorApplyTest, UntypedTimesKeepEveryDigitAndTypedOnesAreStoredAsTyped) {
    const CaptionSegment neighbour =
        editor_fixtures::caption(4.6110, 4.7, QStringLiteral("Before"));
    const CaptionSegment edited =
        editor_fixtures::caption(4.6133, 4.8137, QStringLiteral("Edited"));
    ToolEditor t([&](RecordingProject& p) {
        editor_fixtures::writeCaptions(p.captionsFileURL->toLocalFile(), {neighbour, edited});
    });
    ASSERT_EQ(t.editor->captionSegments(), (QList<CaptionSegment>{neighbour, edited}));
    FakeFilePanel panels;
    CaptionEditorView sheet(*t.editor, panels);
    ASSERT_EQ(sheet.rows().size(), 2);
    CaptionSegmentRow* row = sheet.rows()[1];
    ASSERT_EQ(row->id(), edited.id);
    EXPECT_EQ(row->startField()->text(), CaptionEditorTexts::timeText(4.61));

    row->textField()->setPlainText(QStringLiteral("Edited again"));
    row->applyButton()->click();
    EXPECT_EQ(t.editor->captionSegments(),
              (QList<CaptionSegment>{neighbour,
                                     {edited.id, 4.6133, 4.8137, QStringLiteral("Edited again")}}));
    ASSERT_EQ(sheet.rows().size(), 2);
    EXPECT_EQ(sheet.rows()[1]->id(), edited.id);  // the row stays where it was
    EXPECT_EQ(sheet.rows()[1]->textField()->toPlainText(), QStringLiteral("Edited again"));

    // An apply of the row as it is takes no step.
    const qsizetype steps = t.undoSteps();
    sheet.rows()[1]->applyButton()->click();
    EXPECT_EQ(t.undoSteps(), steps);

    // A start retyped as it is shown is stored as typed, although the text did not change: the
    // caption now starts before the neighbour's 4.611 and goes first; the end nobody typed
    // keeps its digits.
    row = sheet.rows()[1];
    typeOver(row->startField(), CaptionEditorTexts::timeText(4.61));
    EXPECT_EQ(row->startField()->text(), CaptionEditorTexts::timeText(4.6133));
    row->applyButton()->click();
    EXPECT_EQ(t.undoSteps(), steps + 1);
    EXPECT_EQ(t.editor->captionSegments(),
              (QList<CaptionSegment>{{edited.id, 4.61, 4.8137, QStringLiteral("Edited again")},
                                     neighbour}));

    // Another typed start is stored as typed.
    ASSERT_EQ(sheet.rows()[0]->id(), edited.id);
    row = sheet.rows()[0];
    typeOver(row->startField(), CaptionEditorTexts::timeText(4.6));
    row->applyButton()->click();
    EXPECT_EQ(t.editor->captionSegments(),
              (QList<CaptionSegment>{{edited.id, 4.6, 4.8137, QStringLiteral("Edited again")},
                                     neighbour}));
}

// Return or the keypad's Enter (which comes with the keypad modifier), with or without other
// modifiers, in a time field commits that field and nothing else, as the window system delivers
// them to the sheet: no caption is added (the header's "Add"), nothing is applied, no step is
// taken.
TEST_F(SheetFixture, ReturnOrEnterInATimeFieldCommitsOnlyThatField) {
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const QByteArray captionsFile = readFile(media(QStringLiteral("captions.json")));
    const struct {
        const char* name;
        QLineEdit* (CaptionSegmentRow::*field)() const;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double typed;
        double CaptionSegment::*value;
    } cases[] = {
        {"start, Return", &CaptionSegmentRow::startField, Qt::Key_Return, Qt::NoModifier, 0.25,
         &CaptionSegment::start},
        {"end, keypad Enter", &CaptionSegmentRow::endField, Qt::Key_Enter, Qt::KeypadModifier, 1.75,
         &CaptionSegment::end},
        {"start, Shift+Return", &CaptionSegmentRow::startField, Qt::Key_Return, Qt::ShiftModifier,
         0.3, &CaptionSegment::start},
        {"end, Ctrl+keypad Enter", &CaptionSegmentRow::endField, Qt::Key_Enter,
         Qt::KeypadModifier | Qt::ControlModifier, 1.7, &CaptionSegment::end},
        {"start, Alt+keypad Enter", &CaptionSegmentRow::startField, Qt::Key_Enter,
         Qt::KeypadModifier | Qt::AltModifier, 0.35, &CaptionSegment::start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptionSegmentRow* row = sheet.rows()[0];
        QLineEdit* field = (row->*c.field)();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        typeOver(field, CaptionEditorTexts::timeText(c.typed));
        QTest::keyClick(sheet.windowHandle(), c.key, c.modifiers);
        EXPECT_EQ(row->edited().*c.value, c.typed);  // committed in the row
        EXPECT_FALSE(field->isModified());
        EXPECT_EQ(t.editor->captionSegments().size(), 2);
        EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("2 caption segments"));
        EXPECT_EQ(t.undoSteps(), 0);
        EXPECT_EQ(readFile(media(QStringLiteral("captions.json"))), captionsFile);
        EXPECT_TRUE(sheet.isVisible());
    }
}

// A row is as high as its caption needs at the list's width, with its fields at its top: a row
// made while the list was still narrow once kept the height of a wrapped caption.
TEST_F(SheetFixture, RowsAreAsHighAsTheirCaptionsWithTheFieldsAtTheTop) {
    const QString longText = QStringLiteral(
        "a caption long enough to wrap onto a second line "
        "of the text field in a sheet of this width");
    // Captions of one line in the sheet that would wrap in a narrow one, and a long caption.
    const QStringList texts{QStringLiteral("the first caption, one line here"),
                            QStringLiteral("the second caption, one line too"), longText};
    t.editor->addCaptionSegment(5);
    for (int i = 0; i < 3; ++i) {
        CaptionSegment segment = t.editor->captionSegments()[i];
        segment.text = texts[i];
        t.editor->updateCaptionSegment(segment);
        ASSERT_EQ(t.editor->captionSegments()[i].text, texts[i]);
    }
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_TRUE(testing::spinUntil([&] { return sheet.rows().size() == 3; }));
    const auto cell = [&](int i) {
        return sheet.list()->visualRect(sheet.list()->model()->index(i, 0));
    };
    QList<int> heights;
    for (int i = 0; i < 3; ++i) {
        CaptionSegmentRow* row = sheet.rows()[i];
        SCOPED_TRACE(row->textField()->toPlainText().toStdString());
        EXPECT_EQ(row->geometry(), cell(i).adjusted(16, 0, -16, 0));
        EXPECT_EQ(row->textField()->y(), row->startField()->y());
        EXPECT_EQ(row->textField()->geometry().bottom() + 4, row->height() - 1);
        heights.append(cell(i).height());
    }
    EXPECT_EQ(heights[0], heights[1]);  // one line each
    EXPECT_GT(heights[2], heights[1]);  // the long caption wraps

    // Typing the long text into the first row makes it as high as the long caption's, and the
    // row below moves down with it.
    sheet.rows()[0]->textField()->setPlainText(longText);
    EXPECT_TRUE(testing::spinUntil([&] {
        return cell(0).height() == heights[2] && sheet.rows()[0]->height() == heights[2] &&
               sheet.rows()[1]->y() == cell(1).top() && cell(1).top() == cell(0).bottom() + 1;
    })) << "row "
        << sheet.rows()[0]->height() << " px in a cell of " << cell(0).height()
        << " px; the long caption's is " << heights[2] << " px";
}

TEST_F(SheetFixture, ImportRefusesOversizeAndUndecodableFilesAndShowsTheNewestStatus) {
    const QList<CaptionSegment> before = t.editor->captionSegments();
    panels.answer = std::nullopt;  // cancelled: nothing changes
    sheet.importCaptions();
    EXPECT_FALSE(sheet.isImportingCaptions());
    EXPECT_EQ(panels.openedKinds, CaptionEditorTexts::importKinds());

    const QString big = media(QStringLiteral("big.srt"));
    writeFile(big, QByteArray(12 * 1024 * 1024, 'a'));
    panels.answer = big;
    sheet.importCaptions();
    EXPECT_TRUE(sheet.isImportingCaptions());
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Importing big.srt..."));
    EXPECT_FALSE(sheet.importAction()->isEnabled());
    EXPECT_EQ(sheet.importButton()->text(), QStringLiteral("Importing"));
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet.isImportingCaptions(); }));
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Import failed: Caption file is too large. "
                                                 "Choose a file under 10 MB."));
    EXPECT_EQ(t.editor->captionSegments(), before);

    const QString text = media(QStringLiteral("notes.txt"));
    writeFile(text, "just some words");
    panels.answer = text;
    sheet.importCaptions();
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet.isImportingCaptions(); }));
    EXPECT_TRUE(sheet.statusText().startsWith(QStringLiteral("Import failed: ")));
    EXPECT_GT(sheet.statusText().size(), QStringLiteral("Import failed: ").size());
    EXPECT_EQ(t.editor->captionSegments(), before);

    const QString srt = media(QStringLiteral("talk.srt"));
    writeFile(srt,
              "1\n00:00:01,000 --> 00:00:02,500\nFirst line\n\n"
              "2\n00:00:03,000 --> 00:00:04,000\nSecond line\n\n"
              "3\n00:00:05,000 --> 00:00:06,000\nThird line\n");
    panels.answer = srt;
    const qsizetype steps = t.undoSteps();
    sheet.importCaptions();
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet.isImportingCaptions(); }));
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Imported talk.srt."));
    EXPECT_EQ(t.undoSteps(), steps + 1);
    ASSERT_EQ(sheet.rows().size(), 3);
    EXPECT_EQ(sheet.rows()[2]->textField()->toPlainText(), QStringLiteral("Third line"));

    // A later editor status replaces the sheet's own.
    sheet.rows()[0]->applyButton()->click();
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Captions updated."));

    // A file without a cue is refused, and the captions and their files stay as they were.
    const QString none = media(QStringLiteral("none.vtt"));
    writeFile(none, "WEBVTT\n\nJust words, no cue.\n");
    panels.answer = none;
    const QByteArray json = readFile(media(QStringLiteral("captions.json")));
    const QByteArray vtt = readFile(media(QStringLiteral("captions.vtt")));
    sheet.importCaptions();
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet.isImportingCaptions(); }));
    EXPECT_EQ(
        sheet.statusText(),
        QStringLiteral("Import failed: No captions could be read from \u201Cnone.vtt\u201D."));
    EXPECT_EQ(sheet.rows().size(), 3);
    EXPECT_EQ(t.undoSteps(), steps + 1);  // the import; the apply above left the caption as it was
    EXPECT_EQ(readFile(media(QStringLiteral("captions.json"))), json);
    EXPECT_EQ(readFile(media(QStringLiteral("captions.vtt"))), vtt);
}

TEST_F(SheetFixture, CuttingFillerPausesShowsOnlyTheWordCount) {
    sheet.rows()[0]->textField()->setPlainText(QStringLiteral("um hello uh"));
    sheet.rows()[0]->applyButton()->click();
    sheet.rows()[1]->textField()->setPlainText(QStringLiteral("um uh"));
    sheet.rows()[1]->applyButton()->click();
    const qsizetype steps = t.undoSteps();
    sheet.cleanFillerWords(true);
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Cleaned 4 filler words."));
    EXPECT_EQ(t.undoSteps(), steps + 1);
    ASSERT_EQ(sheet.rows().size(), 1);
    EXPECT_EQ(sheet.rows()[0]->textField()->toPlainText(), QStringLiteral("hello"));
    EXPECT_EQ(t.editor->editActions().size(), 1);  // the emptied caption's pause is cut
}

TEST_F(SheetFixture, ExportWritesTheFormatOfTheChosenExtension) {
    const QString srt = media(QStringLiteral("out.srt"));
    panels.answer = srt;
    sheet.exportCaptions(CaptionEditorTexts::ExportFormat::srt);
    EXPECT_EQ(panels.savedKind, FileKind::subRip());
    EXPECT_EQ(panels.suggestedName, QStringLiteral("captions.srt"));
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Exported out.srt."));
    const QByteArray written = readFile(srt);
    EXPECT_TRUE(written.startsWith("1\n00:00:00,500 --> 00:00:01,500\nHello"))
        << written.constData();

    // The extension typed decides: a JSON export saved as .vtt is WebVTT.
    const QString vtt = media(QStringLiteral("typed.vtt"));
    panels.answer = vtt;
    sheet.exportCaptions(CaptionEditorTexts::ExportFormat::json);
    EXPECT_TRUE(readFile(vtt).startsWith("WEBVTT"));

    panels.answer = media(QStringLiteral("missing-folder/out.json"));
    sheet.exportCaptions(CaptionEditorTexts::ExportFormat::json);
    EXPECT_TRUE(sheet.statusText().startsWith(QStringLiteral("Export failed: ")));
}

TEST(CaptionEditorEmptyTest, EmptyStateCleanAndToggle) {
    ToolEditor t([](RecordingProject& p) {
        p.captionsFileURL.reset();
        p.subtitlesEnabled.reset();
    });
    FakeFilePanel panels;
    CaptionEditorView sheet(*t.editor, panels);
    EXPECT_TRUE(sheet.showsEmptyState());
    EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("0 caption segments"));
    EXPECT_FALSE(sheet.generateButton()->isEnabled());  // the movie does not exist
    EXPECT_TRUE(sheet.importButton()->isEnabled());
    EXPECT_FALSE(sheet.showCaptionsToggle()->isChecked());
    snapshot(sheet, QStringLiteral("caption-editor-empty"));

    sheet.cleanFillerWords(false);
    EXPECT_EQ(sheet.statusText(), QStringLiteral("No filler words found."));
    sheet.showCaptionsToggle()->click();
    EXPECT_EQ(t.editor->project().subtitlesEnabled, std::optional(true));
    EXPECT_EQ(t.undoSteps(), 1);
}

// The longest caption list the caption list file admits: one-letter captions at whole seconds,
// as many as fit in the file's limit.
QList<CaptionSegment> largestCaptionList() {
    const auto make = [](qsizetype i) {
        const double start = static_cast<double>(i % 9);
        return caption(start, start + 1, QString(QChar(u'a' + static_cast<char16_t>(i % 26))));
    };
    const qsizetype one = CaptionDocument::jsonBytes({make(0)}).size();
    const qsizetype each = CaptionDocument::jsonBytes({make(0), make(1)}).size() - one;
    const qsizetype count = (CaptionSegment::kMaxListFileBytes - (one - each)) / each;
    QList<CaptionSegment> captions;
    captions.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        captions.append(make(i));
    }
    return captions;
}

// Each step of the sheet over the longest list may keep the event loop at most this long: the
// sheet has rows for the captions on screen only, where a row per caption took minutes.
constexpr std::chrono::seconds kLongestStep{20};

TEST(CaptionEditorLargestListTest, OpensScrollsAndClosesWithoutBlockingTheEventLoop) {
    const QList<CaptionSegment> captions = largestCaptionList();
    const QByteArray json = CaptionDocument::jsonBytes(captions);
    ASSERT_LE(json.size(), CaptionSegment::kMaxListFileBytes);
    ASSERT_GT(json.size() + json.size() / captions.size(), CaptionSegment::kMaxListFileBytes);
    ToolEditor t([&](RecordingProject& p) { writeFile(p.captionsFileURL->toLocalFile(), json); });
    const QList<CaptionSegment> stored = t.editor->captionSegments();
    ASSERT_EQ(stored.size(), captions.size());
    FakeFilePanel panels;

    testing::EventLoopWatch watch(kLongestStep);
    watch.step("Opening the caption sheet");
    auto sheet = std::make_unique<CaptionEditorView>(*t.editor, panels);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    EXPECT_EQ(sheet->countLabel()->text(),
              QString::number(captions.size()) + QStringLiteral(" caption segments"));
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet->rows().isEmpty(); }));
    EXPECT_LT(sheet->rows().size(), 100);  // the rows on screen, not one per caption
    EXPECT_EQ(sheet->rows()[0]->id(), stored[0].id);
    EXPECT_EQ(sheet->rows()[0]->textField()->toPlainText(), stored[0].text);
    sheet->rows()[0]->textField()->setPlainText(QStringLiteral("typed, not applied"));
    snapshot(*sheet, QStringLiteral("caption-editor-longest"));

    watch.step("Scrolling the caption sheet to its end");
    QScrollBar* bar = sheet->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(testing::spinUntil(
        [&] { return !sheet->rows().isEmpty() && sheet->rows().last()->id() == stored.last().id; },
        60000));
    EXPECT_EQ(sheet->rows().last()->textField()->toPlainText(), stored.last().text);
    EXPECT_LT(sheet->rows().size(), 100);
    snapshot(*sheet, QStringLiteral("caption-editor-longest-end"));

    // Back at the top, the row shows what was typed into it before it scrolled away.
    watch.step("Scrolling the caption sheet back to its start");
    bar->setValue(0);
    ASSERT_TRUE(testing::spinUntil(
        [&] { return !sheet->rows().isEmpty() && sheet->rows()[0]->id() == stored[0].id; }, 60000));
    EXPECT_EQ(sheet->rows()[0]->textField()->toPlainText(), QStringLiteral("typed, not applied"));
    EXPECT_EQ(t.editor->captionSegments()[0].text, stored[0].text);

    watch.step("Closing the caption sheet");
    sheet->close();
    ASSERT_TRUE(testing::spinUntil([&] { return !sheet->isVisible(); }));
    sheet.reset();
    watch.step("The test after the sheet closed");
}

}  // namespace
}  // namespace quillorbit
