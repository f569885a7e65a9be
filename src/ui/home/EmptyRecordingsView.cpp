/*
 * Stacks a symbol, a title, a wrapped explanation and a button in a column that a stretch at each
 * end keeps vertically centred; a click on the button is passed on as the startRecording signal,
 * which leaves the action to the owner.
 */
#include "ui/home/EmptyRecordingsView.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillorbit {

EmptyRecordingsView::EmptyRecordingsView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(14);
    layout->addStretch();
    auto* symbol = new QLabel;
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("video.badge.plus"), 42,
                                      Style::color(NamedColor::secondary)));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);

    // A nested layout lets title and explanation sit 4 pixels apart while the other parts keep the
    // outer spacing of 14.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("No recordings yet"));
    Style::apply(title, TextStyle::headline);
    title->setAlignment(Qt::AlignCenter);
    auto* detail =
        new QLabel(QStringLiteral("Start with a short clip, then use the editor to tune "
                                  "zooms, cursor, captions, and export."));
    Style::apply(detail, TextStyle::body, NamedColor::secondary);
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    // A fixed width, so the wrapped lines get the height they need.
    detail->setFixedWidth(420);
    // Measured only after text, style and word wrap are set, since these decide where the lines
    // break and so how tall the label must be.
    detail->setMinimumHeight(detail->heightForWidth(420));
    texts->addWidget(title, 0, Qt::AlignHCenter);
    texts->addWidget(detail, 0, Qt::AlignHCenter);
    layout->addLayout(texts);

    start_ = new QPushButton(Symbols::icon(QStringLiteral("record.circle")),
                             QStringLiteral("Start Recording"));
    start_->setDefault(true);
    connect(start_, &QPushButton::clicked, this, &EmptyRecordingsView::startRecording);
    layout->addWidget(start_, 0, Qt::AlignHCenter);
    layout->addStretch();
}

}  // namespace quillorbit
