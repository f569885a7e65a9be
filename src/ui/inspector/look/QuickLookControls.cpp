/*
 * Draws a two-column grid of clickable tiles, one for each entry of the preset table. Each tile
 * takes its texts and symbol from the table through its look value, lets child labels show them
 * and paints only the background itself. A press applies the look through the editor and then
 * reports a status.
 */
#include "ui/inspector/look/QuickLookControls.h"

#include "editor/EditorVM.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/inspector/EditorInspectorView.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/look/LookCardTexts.h"
#include "ui/inspector/rows/InspectorSectionCard.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillorbit {

namespace {
// Used for the layout's margins and again for the text width in resizeEvent(); both must agree, or
// the description would be broken for the wrong width.
constexpr int kPadding = 10;
}

QuickLookTile::QuickLookTile(EditorLookPreset look, QWidget* parent)
    : QAbstractButton(parent), look_(look) {
    const EditorLookPresetTexts& texts = LookCardTexts::textsOf(look);
    setAccessibleName(QLatin1String(texts.title));
    setToolTip(QLatin1String(texts.subtitle));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(96);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(6);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(
        Symbols::pixmap(QLatin1String(texts.systemImage), 20, Style::color(NamedColor::text)));
    auto* title = new QLabel(QLatin1String(texts.title), this);
    title->setTextFormat(Qt::PlainText);
    Style::apply(title, TextStyle::subheadlineSemibold);
    subtitle_ = new QLabel(this);
    subtitle_->setTextFormat(Qt::PlainText);
    // The description's own width must not set the tile's minimum width, or a long line would keep
    // the grid from narrowing.
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    Style::apply(subtitle_, TextStyle::caption, NamedColor::secondary);
    for (QLabel* label : {symbol, title, subtitle_}) {
        // Mouse events pass through the labels to the tile, so its whole area acts as one button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label, 0, Qt::AlignLeft);
    }
    column->addStretch();
}

QString QuickLookTile::subtitleShown() const {
    return subtitle_->text();
}

// The description stays empty until the first resize, since its line breaks depend on the width.
// It is always cut from the full table text, not from the label, so a tile that grows again gets
// back words dropped earlier. A tile 180 wide leaves 180 - 2 * 10 = 160 for the text.
void QuickLookTile::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // The description wraps inside the tile and stops after its second line.
    const QString full = QLatin1String(LookCardTexts::textsOf(look_).subtitle);
    subtitle_->setText(
        EditorInspectorView::twoLines(full, subtitle_->font(), width() - 2 * kPadding));
}

void QuickLookTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Style::color(NamedColor::windowBackground);
    // The only feedback for a press: a factor of 108 divides the colour's brightness by 1.08.
    if (isDown()) {
        fill = fill.darker(108);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

std::unique_ptr<InspectorCardControls> QuickLookControls::make(InspectorSectionCard& card,
                                                               InspectorCardContext& context) {
    auto c = std::make_unique<QuickLookControls>();
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Equal stretch keeps both columns the same width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    int index = 0;
    for (const EditorLookPresetTexts& texts : kEditorLookPresetTexts) {
        auto* tile = new QuickLookTile(texts.look, &card);
        // The lambda copies just the look, which is enough to apply it and to find its title for
        // the status.
        const EditorLookPreset look = texts.look;
        QObject::connect(tile, &QAbstractButton::clicked, tile, [&context, look] {
            context.editor.applyLookPreset(look);
            context.status(LookCardTexts::lookApplied(look));
        });
        // Fills the grid row by row: index 5 lands in row 5 / 2 = 2, column 5 % 2 = 1.
        grid->addWidget(tile, index / 2, index % 2);
        c->tiles.append(tile);
        ++index;
    }
    card.content()->addLayout(grid);
    return c;
}

}  // namespace quillorbit
