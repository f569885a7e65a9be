/*
 * Builds the rows for every background type once and then only shows, hides and refreshes them.
 * Edits leave through the inspector bindings or, for pictures, through the shared image choices;
 * refresh() reads the project's style and brings the rows back in line with it. The history menu
 * follows a separate path: it is rebuilt from the recent list at construction and on each
 * recentChanged. The constructor creates the rows and make() lays them out, so both steps are
 * needed before the rows appear in a card.
 */
#include "ui/inspector/look/BackgroundControls.h"

#include "editor/EditorVM.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"
#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/look/BackgroundImageChoices.h"
#include "ui/inspector/look/LookCardTexts.h"
#include "ui/inspector/rows/InspectorColorWell.h"
#include "ui/inspector/rows/InspectorPickerRow.h"
#include "ui/inspector/rows/InspectorSectionCard.h"
#include "ui/inspector/rows/InspectorValueRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillorbit {

namespace {

// One line of text cut in the middle with an ellipsis when it does not fit; the whole text is
// the tooltip.
class FileNameLabel : public QLabel {
  public:
    using QLabel::QLabel;
    // The whole text is kept apart from the label's own text, which holds the shortened form after
    // elide().
    void setFullText(const QString& text) {
        full_ = text;
        setToolTip(text);
        elide();
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Runs after the base handler and cuts again from the whole text, so a label that grows
        // wider gets back characters it had lost.
        elide();
    }

  private:
    void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, width())); }
    QString full_;
};

}  // namespace

BackgroundControls::BackgroundControls(QWidget* host, InspectorCardContext& context)
    : context_(context) {
    InspectorBindings& b = context.bindings;
    const QString typeLabel = context.mode == InspectorMode::advanced ? QStringLiteral("Background")
                                                                      : QStringLiteral("Type");
    // The setter keeps a reference to the bindings, as do the lambdas of the colour and angle
    // rows, so the bindings must outlive these widgets.
    type_ = InspectorPickerRow::of<BackgroundType>(
        typeLabel, LookCardTexts::backgroundTypes(),
        [&b](BackgroundType t) { b.setStyle(&StylePreset::backgroundType, t); }, host);
    color_ = new InspectorColorWell(
        QStringLiteral("Color"), [&b] { return b.color(&StylePreset::backgroundColor); },
        [&b](const QColor& c) { b.setColor(&StylePreset::backgroundColor, c); },
        context.chooseColor, host);
    // Gradient colours are addressed by position: 0 is the start and 1, used by the next well, is
    // the end. Getter and setter must use the same index, or a well would show one colour and
    // change the other.
    start_ = new InspectorColorWell(
        QStringLiteral("Start"), [&b] { return b.gradientColor(0); },
        [&b](const QColor& c) { b.setGradientColor(0, c); }, context.chooseColor, host);
    end_ = new InspectorColorWell(
        QStringLiteral("End"), [&b] { return b.gradientColor(1); },
        [&b](const QColor& c) { b.setGradientColor(1, c); }, context.chooseColor, host);
    angle_ = InspectorValueRow::ofDouble(
        QStringLiteral("Angle"), [&b] { return b.style(&StylePreset::backgroundGradientAngle); },
        [&b](double v) { b.setStyle(&StylePreset::backgroundGradientAngle, v); }, 0, 360,
        QStringLiteral("deg"), host);

    imageButtons_ = new QWidget(host);
    auto* buttons = new QHBoxLayout(imageButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    chooseImage_ = new QPushButton(Symbols::icon(QStringLiteral("photo")),
                                   QStringLiteral("Choose Image"), imageButtons_);
    useDesktop_ = new QPushButton(Symbols::icon(QStringLiteral("desktopcomputer")),
                                  QStringLiteral("Use Desktop"), imageButtons_);
    history_ = new QToolButton(imageButtons_);
    history_->setIcon(Symbols::icon(QStringLiteral("clock.arrow.circlepath")));
    history_->setToolTip(QStringLiteral("History"));
    history_->setAccessibleName(QStringLiteral("History"));
    history_->setPopupMode(QToolButton::InstantPopup);
    historyMenu_ = new QMenu(history_);
    history_->setMenu(historyMenu_);
    buttons->addWidget(chooseImage_);
    buttons->addWidget(useDesktop_);
    buttons->addWidget(history_);
    buttons->addStretch();
    // Must not be null: it is the sender of a connection below, and rebuildHistory() dereferences
    // it before the constructor ends.
    BackgroundImageChoices* images = context.backgroundImages;
    // The context is captured by reference and its file panel is looked up at the click, so the
    // context has to live as long as the button.
    QObject::connect(chooseImage_, &QPushButton::clicked, chooseImage_,
                     [images, &context, host] { images->chooseImage(context.files, host); });
    QObject::connect(useDesktop_, &QPushButton::clicked, useDesktop_,
                     [images] { images->useDesktop(); });
    // The menu is rebuilt on the signal rather than in refresh(), so changes to the style alone
    // leave it as it is.
    QObject::connect(images, &BackgroundImageChoices::recentChanged, history_,
                     [this] { rebuildHistory(); });

    fileName_ = new FileNameLabel(host);
    // Plain text makes a file name that happens to contain markup appear literally.
    fileName_->setTextFormat(Qt::PlainText);
    // The ignored horizontal policy lets the layout set the width regardless of the text.
    // Otherwise a long name could widen the panel instead of being cut to fit it.
    fileName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Style::apply(fileName_, TextStyle::caption, NamedColor::secondary);

    rebuildHistory();
}

// Adds the rows in display order and then refreshes. Until that refresh() the rows of all types
// are still unfiltered, because the constructor sets no visibility by type.
std::unique_ptr<InspectorCardControls> BackgroundControls::make(InspectorSectionCard& card,
                                                                InspectorCardContext& context) {
    auto controls = std::make_unique<BackgroundControls>(&card, context);
    QVBoxLayout* column = card.content();
    for (QWidget* row : std::initializer_list<QWidget*>{
             controls->type_, controls->color_, controls->start_, controls->end_, controls->angle_,
             controls->imageButtons_, controls->fileName_}) {
        column->addWidget(row);
    }
    controls->refresh();
    return controls;
}

// Starts from an empty menu each time, so repeated calls don't pile up entries. The separator and
// the clear entry are added even for an empty list, but then the whole button is hidden.
void BackgroundControls::rebuildHistory() {
    historyMenu_->clear();
    const QList<QUrl>& recent = context_.backgroundImages->recent();
    BackgroundImageChoices* images = context_.backgroundImages;
    for (const QUrl& url : recent) {
        // Each entry holds its own copy of the URL, since the list behind the reference is
        // replaced or cleared when the history changes.
        historyMenu_->addAction(url.fileName(), history_, [images, url] {
            images->apply(url, QStringLiteral("Background restored from history."));
        });
    }
    historyMenu_->addSeparator();
    historyMenu_->addAction(QStringLiteral("Clear History"), history_,
                            [images] { images->clearHistory(); });
    history_->setVisible(!recent.isEmpty());
}

// The stored type decides which rows are visible, and only the rows of that type are given new
// values. With a gradient, for example, the two wells and the angle are shown and refreshed, while
// the colour well, the buttons and the file name are hidden.
void BackgroundControls::refresh() {
    const StylePreset& style = context_.editor.project().style;
    const BackgroundType type = style.backgroundType;
    type_->select(static_cast<int>(type));
    color_->setVisible(type == BackgroundType::solid);
    for (QWidget* row : std::initializer_list<QWidget*>{start_, end_, angle_}) {
        row->setVisible(type == BackgroundType::gradient);
    }
    imageButtons_->setVisible(type == BackgroundType::image);
    // Needs both conditions: a picture type may have no URL yet, and a URL may remain in the style
    // after another type has been picked.
    fileName_->setVisible(type == BackgroundType::image && style.backgroundImageURL.has_value());
    if (type == BackgroundType::solid) {
        color_->refresh();
    } else if (type == BackgroundType::gradient) {
        start_->refresh();
        end_->refresh();
        angle_->refresh();
    } else if (style.backgroundImageURL) {
        // The member is declared as a plain QLabel because FileNameLabel is local to this source
        // file. The cast holds only as long as the constructor creates that exact class.
        static_cast<FileNameLabel*>(fileName_)->setFullText(style.backgroundImageURL->fileName());
    }
}

}  // namespace quillorbit
