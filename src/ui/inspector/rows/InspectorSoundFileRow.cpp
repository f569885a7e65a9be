/*
 * Lays out a choose button, a file name and a remove button, and forwards the two clicks to the
 * caller's functions. The row keeps no file: a click changes nothing on screen until the caller
 * passes the new state to setFile().
 */
#include "ui/inspector/rows/InspectorSoundFileRow.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace quillorbit {

InspectorSoundFileRow::InspectorSoundFileRow(const QString& title, std::function<void()> choose,
                                             std::function<void()> clear, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    choose_ = new QPushButton(Symbols::icon(QStringLiteral("waveform")), title, this);
    // Called without a check, as is `clear` below, so both functions must be non-empty.
    connect(choose_, &QPushButton::clicked, this, [choose = std::move(choose)] { choose(); });
    name_ = new QLabel(this);
    name_->setTextFormat(Qt::PlainText);
    Style::apply(name_, TextStyle::caption, NamedColor::secondary);
    // Ignoring the label's width hint keeps a long file name from widening the row; the label
    // takes what the buttons leave.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    remove_ = new QToolButton(this);
    remove_->setAutoRaise(true);
    remove_->setIcon(Symbols::icon(QStringLiteral("xmark.circle")));
    remove_->setToolTip(QStringLiteral("Remove custom sound"));
    connect(remove_, &QToolButton::clicked, this, [clear = std::move(clear)] { clear(); });
    row->addWidget(choose_);
    row->addWidget(name_, 1);
    row->addWidget(remove_);
    setFile(std::nullopt);
}

void InspectorSoundFileRow::setFile(const std::optional<QUrl>& file) {
    const bool shown = file.has_value();
    name_->setVisible(shown);
    remove_->setVisible(shown);
    // Only the last part of the path is shown, "click.wav" for /sounds/click.wav. The tooltip
    // repeats it for when the label is too narrow. An empty optional must not be dereferenced,
    // hence the test in both lines.
    name_->setText(shown ? file->fileName() : QString());
    name_->setToolTip(shown ? file->fileName() : QString());
}

}  // namespace quillorbit
