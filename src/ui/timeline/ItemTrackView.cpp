/*
 * Implements one timeline row that can show any of four item types, picked at construction by its
 * track kind. The differences between the types sit in the ItemTraits specialisations; entryFor()
 * combines one of them with an item to produce the block's look, callbacks and menu, and
 * blockEntries() does so for the list that matches the kind. The row also owns a button whose menu
 * adds new items of its kind. Changes go to the editor, whose project and selection signals bring
 * the row back to refresh(). Most callbacks work on a copy of the item taken when the entry was
 * built.
 */
#include "ui/timeline/ItemTrackView.h"

#include "editor/EditorVM.h"
#include "model/EffectSegment.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/timeline/TimelineBlockLabels.h"
#include "ui/timeline/TimelineSeek.h"

#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace quillorbit {

namespace {

// What differs between the four kinds of items, by item type.
template <class Item>
struct ItemTraits;

// Every specialisation offers the same static members, because entryFor() uses them by name: the
// block and selection kinds, look(), select(), update(), remove(), removeTitle() and changes(). A
// new item type that lacks one fails to compile.
template <>
struct ItemTraits<TitleCardSegment> {
    static constexpr BlockKind block = BlockKind::titleCard;
    static constexpr TimelineSelection::Kind selection = TimelineSelection::Kind::titleCard;
    static BlockLook look(const TitleCardSegment& card) {
        // The values are matched by position to the fields of BlockLook: colour, opacity, white
        // outline, text, symbol, white text. Reordering that struct would silently swap the two
        // strings or the two flags here.
        return {TimelineColor::orange,
                0.26,
                false,
                TimelineBlockLabels::titleCardLabel(card),
                QStringLiteral("text.rectangle"),
                false};
    }
    static void select(EditorVM& e, const QUuid& id) { e.selectTitleCard(id); }
    static void update(EditorVM& e, const TitleCardSegment& card) { e.updateTitleCard(card); }
    static void remove(EditorVM& e, const QUuid& id) { e.removeTitleCard(id); }
    static QString removeTitle() { return QStringLiteral("Remove"); }
    // Supplies the type-specific part of the context menu as pairs of a title and a function that
    // modifies an item in place. The functions touch only the item they are given; entryFor()
    // hands them a copy and sends the result to the editor.
    static QList<std::pair<QString, std::function<void(TitleCardSegment&)>>> changes() {
        QList<std::pair<QString, std::function<void(TitleCardSegment&)>>> list;
        for (TitleCardStyle style : kAllTitleCardStyles) {
            // The style is captured by value, since the function runs long after the loop variable
            // is gone.
            list.append({TimelineBlockLabels::titleOf(style),
                         [style](TitleCardSegment& card) { card.style = style; }});
        }
        return list;
    }
};

template <>
struct ItemTraits<CameraLayoutSegment> {
    static constexpr BlockKind block = BlockKind::cameraLayout;
    static constexpr TimelineSelection::Kind selection = TimelineSelection::Kind::cameraLayout;
    // Text and symbol both follow the layout's mode, so choosing another mode from the menu
    // changes both at the next refresh.
    static BlockLook look(const CameraLayoutSegment& layout) {
        return {TimelineColor::purple,
                0.28,
                false,
                TimelineBlockLabels::titleOf(layout.mode),
                TimelineBlockLabels::symbolOf(layout.mode),
                false};
    }
    static void select(EditorVM& e, const QUuid& id) { e.selectCameraLayout(id); }
    static void update(EditorVM& e, const CameraLayoutSegment& layout) {
        e.updateCameraLayout(layout);
    }
    static void remove(EditorVM& e, const QUuid& id) { e.removeCameraLayout(id); }
    static QString removeTitle() { return QStringLiteral("Remove"); }
    static QList<std::pair<QString, std::function<void(CameraLayoutSegment&)>>> changes() {
        QList<std::pair<QString, std::function<void(CameraLayoutSegment&)>>> list;
        for (CameraLayoutMode mode : kAllCameraLayoutModes) {
            list.append({TimelineBlockLabels::titleOf(mode),
                         [mode](CameraLayoutSegment& layout) { layout.mode = mode; }});
        }
        return list;
    }
};

// The block's context menu and the row's add menu both list the presets in this order.
constexpr EffectSegmentPreset kAllPresets[] = {
    EffectSegmentPreset::quiet, EffectSegmentPreset::focus, EffectSegmentPreset::voiceOnly,
    EffectSegmentPreset::screenOnly, EffectSegmentPreset::inherit};

template <>
struct ItemTraits<EffectSegment> {
    static constexpr BlockKind block = BlockKind::effectSegment;
    static constexpr TimelineSelection::Kind selection = TimelineSelection::Kind::effectSegment;
    // The text is the segment's stored name, not a title derived from a preset, and the symbol is
    // the same for every segment.
    static BlockLook look(const EffectSegment& segment) {
        return {TimelineColor::indigo,
                0.28,
                false,
                segment.name,
                QStringLiteral("slider.horizontal.3"),
                false};
    }
    // Selecting a segment also switches the editor to the effects tool; the other three types
    // change only the selection here.
    static void select(EditorVM& e, const QUuid& id) {
        e.selectEffectSegment(id);
        e.setSelectedTool(EditorTool::effects);
    }
    static void update(EditorVM& e, const EffectSegment& segment) {
        e.updateEffectSegment(segment);
    }
    static void remove(EditorVM& e, const QUuid& id) { e.removeEffectSegment(id); }
    static QString removeTitle() { return QStringLiteral("Remove Segment"); }
    static QList<std::pair<QString, std::function<void(EffectSegment&)>>> changes() {
        QList<std::pair<QString, std::function<void(EffectSegment&)>>> list;
        for (EffectSegmentPreset preset : kAllPresets) {
            list.append({TimelineBlockLabels::titleOf(preset),
                         [preset](EffectSegment& segment) { applyPreset(preset, segment); }});
        }
        return list;
    }
};

template <>
struct ItemTraits<OverlayElement> {
    static constexpr BlockKind block = BlockKind::overlay;
    static constexpr TimelineSelection::Kind selection = TimelineSelection::Kind::overlay;
    static BlockLook look(const OverlayElement& overlay) {
        return {TimelineColor::teal,
                0.26,
                false,
                TimelineBlockLabels::overlayLabel(overlay),
                TimelineBlockLabels::symbolOf(overlay.type),
                false};
    }
    static void select(EditorVM& e, const QUuid& id) { e.selectOverlay(id); }
    static void update(EditorVM& e, const OverlayElement& overlay) { e.updateOverlay(overlay); }
    static void remove(EditorVM& e, const QUuid& id) { e.removeOverlay(id); }
    static QString removeTitle() { return QStringLiteral("Remove Effect"); }
    // Each entry replaces the type alone, so the overlay's times and other fields carry over to
    // the new type.
    static QList<std::pair<QString, std::function<void(OverlayElement&)>>> changes() {
        QList<std::pair<QString, std::function<void(OverlayElement&)>>> list;
        for (OverlayType type : kAllOverlayTypes) {
            list.append({TimelineBlockLabels::titleOf(type),
                         [type](OverlayElement& overlay) { overlay.type = type; }});
        }
        return list;
    }
};

}  // namespace

ItemTrackView::ItemTrackView(ItemTrackKind kind, EditorVM& editor, QWidget* parent)
    : TimelineTrackRow(editor, kHeight, parent), kind_(kind) {
    // Creates addButton_, which resizeEvent() uses without a null check, so it has to exist before
    // the row receives its first resize.
    buildAddMenu();
    for (auto changed : {&EditorVM::projectChanged, &EditorVM::selectedTimelineItemChanged}) {
        connect(&editor, changed, this, &ItemTrackView::refresh);
    }
    refresh();
}

QString ItemTrackView::label() const {
    switch (kind_) {
        case ItemTrackKind::titleCards:
            return QStringLiteral("Cards");
        case ItemTrackKind::cameraLayouts:
            return QStringLiteral("Layouts");
        case ItemTrackKind::effectSegments:
            return QStringLiteral("Segments");
        case ItemTrackKind::overlays:
            return QStringLiteral("Effects");
    }
    // Reached only if kind_ holds a value outside the four cases; the row then has an empty label.
    return {};
}

QString ItemTrackView::symbol() const {
    switch (kind_) {
        case ItemTrackKind::titleCards:
            return QStringLiteral("sparkles.tv");
        case ItemTrackKind::cameraLayouts:
            return QStringLiteral("rectangle.split.2x1");
        case ItemTrackKind::effectSegments:
            return QStringLiteral("slider.horizontal.3");
        case ItemTrackKind::overlays:
            return QStringLiteral("rectangle.on.rectangle");
    }
    return {};
}

void ItemTrackView::buildAddMenu() {
    addButton_ = new QToolButton(this);
    addButton_->setAutoRaise(true);
    addButton_->setIcon(Symbols::icon(QStringLiteral("plus.circle")));
    addButton_->setIconSize(QSize(16, 16));
    addButton_->setFixedSize(28, 28);
    // The button has no action of its own: pressing it opens the menu at once.
    addButton_->setPopupMode(QToolButton::InstantPopup);
    addButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // QToolButton::setMenu() does not take ownership, so the menu gets the button as its parent
    // and is deleted with it.
    addMenu_ = new QMenu(addButton_);
    addButton_->setMenu(addMenu_);
    // An outro card always reaches the row's end: the menu stays above it.
    keepAboveBlocks(addButton_);
    // The local name hides the editor() method, hence the explicit this. The QPointer lets an
    // entry chosen after the editor is gone do nothing.
    QPointer<EditorVM> editor(this->editor());
    // Each entry reads the playhead when it is chosen.
    auto add = [this, editor](const QString& title, std::function<void(EditorVM&)> action) {
        // Passing this as the context ties the connection to the row's lifetime.
        addMenu_->addAction(TimelineBlockLabels::menuText(title), this, [editor, action] {
            if (editor) {
                action(*editor);
            }
        });
    };
    // What the editor is told differs by kind: title cards and overlays get the playhead as their
    // start, effect segments get a start and an end, and camera layouts get only the mode.
    switch (kind_) {
        case ItemTrackKind::titleCards:
            for (TitleCardKind kind : kAllTitleCardKinds) {
                add(TimelineBlockLabels::titleOf(kind),
                    [kind](EditorVM& e) { e.addTitleCard(kind, e.playheadTime()); });
            }
            break;
        case ItemTrackKind::cameraLayouts:
            for (CameraLayoutMode mode : kAllCameraLayoutModes) {
                add(TimelineBlockLabels::titleOf(mode),
                    [mode](EditorVM& e) { e.addCameraLayout(mode); });
            }
            break;
        case ItemTrackKind::effectSegments:
            for (EffectSegmentPreset preset : kAllPresets) {
                add(TimelineBlockLabels::titleOf(preset), [preset](EditorVM& e) {
                    const double start = e.playheadTime();
                    // A new segment lasts 5 seconds but is cut at the end of the project. In a
                    // project of 10 seconds, a playhead at 2 gives 2 to 7 and a playhead at 8
                    // gives 8 to 10.
                    e.addEffectSegment(start, std::min(start + 5, e.duration()), preset);
                });
            }
            break;
        case ItemTrackKind::overlays:
            for (OverlayType type : kAllOverlayTypes) {
                add(TimelineBlockLabels::titleOf(type),
                    [type](EditorVM& e) { e.addOverlay(type, e.playheadTime()); });
            }
            break;
    }
}

// Can be instantiated only in this file, where the traits are visible. The callbacks capture their
// data by value, because the item reference and the entry itself may be gone by the time a user
// acts.
template <class Item>
TimelineTrackRow::BlockEntry ItemTrackView::entryFor(const Item& item) const {
    using Traits = ItemTraits<Item>;
    EditorVM& e = *editor();
    QPointer<EditorVM> editor(&e);
    BlockEntry entry;
    entry.id = item.id;
    entry.kind = Traits::block;
    entry.span = {item.startTime, item.endTime};
    entry.look = Traits::look(item);
    entry.isSelected = e.selectedTimelineItem() == TimelineSelection{Traits::selection, item.id};
    entry.duration = e.duration();
    // Fills the whole callback struct, so it has to precede the two assignments below, which
    // replace onSelect and onUpdate and leave the begin and end callbacks in place.
    entry.callbacks = bracketCallbacks();
    entry.callbacks.onSelect = [editor, item] {
        if (editor) {
            Traits::select(*editor, item.id);
            seekTimeline(*editor, item.startTime);
        }
    };
    // The editor's update functions take a whole item, so this sends the captured copy with both
    // times replaced. The span holds absolute times, not offsets, so repeated calls during one
    // drag do not add up. Fields other than the times go back as they were when the entry was
    // built.
    entry.callbacks.onUpdate = [editor, item](BlockSpan span) {
        if (editor) {
            Item changed = item;
            changed.startTime = span.start;
            changed.endTime = span.end;
            Traits::update(*editor, changed);
        }
    };
    entry.onRemove = [editor, id = item.id] {
        if (editor) {
            Traits::remove(*editor, id);
        }
    };
    for (const auto& [title, change] : Traits::changes()) {
        // The init-capture makes a plain copy of the function; before C++20 a lambda cannot
        // capture a structured binding by name.
        entry.menu.append({title, false, false, [this, item, change = change] {
                               Item changed = item;
                               change(changed);
                               // A menu choice is a single step outside any drag, so no begin and
                               // end callbacks surround it; it goes through commitDiscrete()
                               // instead. The reference capture is fine only if the function is
                               // run before the call returns, since changed is a local.
                               commitDiscrete([&](EditorVM& ed) { Traits::update(ed, changed); });
                           }});
    }
    // Placed last, after a divider and marked as destructive. It runs the same function as the
    // delete button.
    entry.menu.append({Traits::removeTitle(), true, true, entry.onRemove});
    return entry;
}

QList<TimelineTrackRow::BlockEntry> ItemTrackView::blockEntries() const {
    const EditorVM& e = *editor();
    QList<BlockEntry> entries;
    // The four lists have different element types. The generic lambda lets each case pick the
    // matching entryFor() instantiation, and the entries keep the order of the editor's list.
    auto addAll = [&](const auto& items) {
        for (const auto& item : items) {
            entries.append(entryFor(item));
        }
    };
    switch (kind_) {
        case ItemTrackKind::titleCards:
            addAll(e.titleCards());
            break;
        case ItemTrackKind::cameraLayouts:
            addAll(e.cameraLayouts());
            break;
        case ItemTrackKind::effectSegments:
            addAll(e.effectSegments());
            break;
        case ItemTrackKind::overlays:
            addAll(e.overlays());
            break;
    }
    return entries;
}

// Icon and label are part of the background, so blocks lying over them cover them.
void ItemTrackView::paintBelowBlocks(QPainter& painter) const {
    paintBackground(painter, Style::color(NamedColor::underPageBackground));
    const QColor secondary = Style::color(NamedColor::secondary);
    const QPixmap icon = Symbols::pixmap(symbol(), 12, secondary);
    double x = 8;
    if (!icon.isNull()) {
        painter.drawPixmap(QPointF(x, (height() - 12) / 2.0), icon);
        // With an icon the label starts at 8 + 12 + 4 = 24; without one it moves up to 8.
        x += 12 + 4;
    }
    painter.setFont(Style::font(TextStyle::caption2Semibold));
    painter.setPen(secondary);
    // The 44 units kept free on the right hold the add button (28), its margin (8) and a gap of 8.
    // On a row 300 wide the label area ends at 256 and the button starts at 264. The lower bound
    // keeps the width from going negative on a very narrow row.
    painter.drawText(QRectF(x, 0, std::max(width() - x - 44, 0.0), height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label());
}

void ItemTrackView::paintAboveBlocks(QPainter& painter) const {
    paintPlayhead(painter, TimelineColors::color(TimelineColor::accent, 0.8));
}

void ItemTrackView::resizeEvent(QResizeEvent* event) {
    // The button is placed by hand, so it must be moved on every resize to stay 8 units from the
    // right edge and vertically centred.
    addButton_->move(width() - 8 - addButton_->width(), (height() - addButton_->height()) / 2);
    TimelineTrackRow::resizeEvent(event);
}

}  // namespace quillorbit
