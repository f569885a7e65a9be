/*
 * Shows a tinted, dismissible line of report text that takes no room while there is nothing to
 * report; the owner sets the text and reacts to the dismissal.
 */
#include "ui/home/StopReportLine.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace quillorbit {

StopReportLine::StopReportLine(QWidget* parent) : QWidget(parent) {
    // The tint fills the box alone, not the margins the line is given around it.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QWidget;
    box->setAutoFillBackground(true);
    QPalette tinted = box->palette();
    tinted.setColor(QPalette::Window, Style::color(NamedColor::orange, 0.12));
    box->setPalette(tinted);
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 6, 8);
    row->setSpacing(10);

    auto* sign = new QLabel;
    sign->setPixmap(Symbols::icon(QStringLiteral("exclamationmark.triangle")).pixmap(16, 16));
    row->addWidget(sign, 0, Qt::AlignTop);

    label_ = new QLabel;
    Style::apply(label_, TextStyle::caption);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(label_, 1);

    dismiss_ = new QToolButton;
    dismiss_->setIcon(Symbols::icon(QStringLiteral("xmark")));
    dismiss_->setAutoRaise(true);
    dismiss_->setToolTip(QStringLiteral("Dismiss"));
    dismiss_->setAccessibleName(QStringLiteral("Dismiss"));
    // The click only emits the signal; the line stays until setText() is called with no value.
    connect(dismiss_, &QToolButton::clicked, this, &StopReportLine::dismissed);
    row->addWidget(dismiss_, 0, Qt::AlignTop);
    // An explicit hide keeps the line hidden when its parent is shown.
    hide();
}

// Presence decides, not length: an empty string still shows the box.
void StopReportLine::setText(const std::optional<QString>& text) {
    label_->setText(text.value_or(QString()));
    setVisible(text.has_value());
}

// isHidden() rather than isVisible(), so a line that has been set reports its text even while its
// window is off screen.
QString StopReportLine::text() const {
    return isHidden() ? QString() : label_->text();
}

}  // namespace quillorbit
