/*
 * Shows the finishing checks as chips, with a button that runs the editor's finish and a footer
 * that reports the result. The constructor creates the chips once from the rows of
 * SmartFinishTexts, and refresh() later restyles those same chips from the editor's current
 * readiness. Pressing the button goes through apply(), which stores the summary, sends a status
 * sentence and refreshes. Once a summary is stored, the footer describes that run instead of
 * counting the checks.
 */
#include "ui/inspector/finish/SmartFinishPanel.h"

#include "editor/EditorVM.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/inspector/EditorInspectorView.h"
#include "ui/inspector/finish/SmartFinishTexts.h"
#include "ui/inspector/rows/CapsuleChip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillorbit {

namespace {

// The 36-point round badge of the header: the wand on the accent colour at 16 %.
class FinishBadge : public QWidget {
  public:
    explicit FinishBadge(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Style::color(NamedColor::accent);
        // Only this copy of the accent is made translucent. The wand fetches the colour again and
        // is drawn at full strength on the pale disc.
        fill.setAlphaF(0.16f);
        // Without this the painter's default pen would draw an outline around the disc.
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        const QPixmap wand =
            Symbols::pixmap(QStringLiteral("wand.and.stars"), 16, Style::color(NamedColor::accent));
        // Centres the wand: (36 - 16) / 2 puts its corner at 10, 10. The 16 must match the size
        // asked of Symbols::pixmap.
        painter.drawPixmap((width() - 16) / 2, (height() - 16) / 2, wand);
    }
};

}  // namespace

// The editor is kept by reference and must outlive the panel. `status` must hold a callable, since
// apply() calls it without a check and an empty std::function throws.
SmartFinishPanel::SmartFinishPanel(EditorVM& editor, std::function<void(const QString&)> status,
                                   QWidget* parent)
    : RoundedPanel(NamedColor::windowBackground, NamedColor::separator, 8, parent),
      editor_(editor),
      status_(std::move(status)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new FinishBadge(this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = new QLabel(QStringLiteral("Smart Finish"), this);
    Style::apply(title, TextStyle::headline);
    auto* subtitle = new QLabel(QStringLiteral("Applies the best local defaults for look, focus, "
                                               "story cards, captions, keyboard, camera, and "
                                               "branding."),
                                this);
    Style::apply(subtitle, TextStyle::caption, NamedColor::secondary);
    subtitle->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    header->addLayout(texts, 1);
    column->addLayout(header);

    // The default readiness serves only to get the labels and the row shape. Its ready values are
    // not used, because refresh() sets every chip's look before the constructor returns.
    for (const auto& row : SmartFinishTexts::chipRows(ProductionReadiness{})) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        for (const ReadinessChipSpec& spec : row) {
            auto* chip = new CapsuleChip(spec.label, this);
            chip->setStretched(true);
            // Appending in row order gives each chip the index by which refresh() finds it again.
            chips_.append(chip);
            line->addWidget(chip, 1);
        }
        column->addLayout(line);
    }

    apply_ = new QPushButton(Symbols::icon(QStringLiteral("wand.and.stars")),
                             QStringLiteral("Apply Smart Finish"), this);
    apply_->setMinimumHeight(32);
    const QColor accent = Style::color(NamedColor::accent);
    // darker(120) divides the colour's brightness by 1.2, so a value of 240 becomes 200 while the
    // button is pressed.
    apply_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                         " border-radius: 6px; font-weight: 600; padding: 6px; }"
                                         "QPushButton:pressed { background: %2; }")
                              .arg(accent.name(), accent.darker(120).name()));
    connect(apply_, &QPushButton::clicked, this, &SmartFinishPanel::apply);
    column->addWidget(apply_);

    footer_ = new QLabel(this);
    Style::apply(footer_, TextStyle::caption, NamedColor::secondary);
    // refresh() already fits the text to two lines, and wrapping here could break it again into
    // more.
    footer_->setWordWrap(false);
    column->addWidget(footer_);
    // Must follow the creation of the chips and the footer, which refresh() uses without null
    // checks.
    refresh();
}

void SmartFinishPanel::refresh() {
    const ProductionReadiness readiness = editor_.productionReadiness();
    int i = 0;
    for (const auto& row : SmartFinishTexts::chipRows(readiness)) {
        for (const ReadinessChipSpec& spec : row) {
            // Relies on chipRows() giving the same shape as in the constructor. The index runs
            // across both rows: Camera, third in the second row, is chip 4 + 2 = 6.
            CapsuleChip* chip = chips_[i++];
            if (spec.ready) {
                chip->set(spec.label, CapsuleChip::Mark::checked, Style::color(NamedColor::accent),
                          Style::color(NamedColor::accent, 0.15));
            } else {
                chip->set(spec.label, CapsuleChip::Mark::open, Style::color(NamedColor::secondary),
                          Style::color(NamedColor::controlBackground));
            }
        }
    }
    // A stored summary takes precedence even if the checks have changed since the run; the chips
    // above still show the current state.
    footerText_ = summary_ ? SmartFinishTexts::detailText(*summary_)
                           : SmartFinishTexts::countLine(readiness.completedCount());
    // The panel's inner width: the inspector's column less its insets and the panel's padding.
    const int width = EditorInspectorView::kWidth - 32 - 24 - 14;
    // The text is measured with the label's own font, so the style has to be applied before this.
    // The 24 in the width equals the two side margins of 12 set in the constructor and must change
    // with them.
    footer_->setText(EditorInspectorView::twoLines(footerText_, footer_->font(), width));
    // The tooltip gives the whole sentence when the label may be cut. An empty string removes it
    // for the short count line.
    footer_->setToolTip(summary_ ? footerText_ : QString());
}

void SmartFinishPanel::apply() {
    // The summary is stored first because both the status sentence and the footer read it.
    // refresh() runs after the finish so that the chips show the checks as it left them.
    summary_ = editor_.applySmartFinish();
    status_(SmartFinishTexts::appliedStatus(*summary_));
    refresh();
}

}  // namespace quillorbit
