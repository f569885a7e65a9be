#include "ui/common/UiWarmUp.h"

#include "platform/base/Console.h"
#include "platform/base/ExceptionBoundary.h"
#include "ui/common/FutureCallbacks.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include <iterator>
#include <memory>

namespace quillorbit {

namespace {

constexpr TextStyle kStyles[] = {TextStyle::headline,    TextStyle::body,
                                 TextStyle::subheadline, TextStyle::subheadlineSemibold,
                                 TextStyle::caption,     TextStyle::caption2Semibold};

// Every printable ASCII character, so their glyph metrics are loaded too.
QString sampleText() {
    QString text;
    for (char c = ' '; c <= '~'; ++c) {
        text.append(QLatin1Char(c));
    }
    return text;
}

// Draws the sample in `style`, which loads the style's font, shapes the text and renders and
// keeps its glyphs for the calling thread.
void drawSample(TextStyle style, QImage::Format format) {
    const QString sample = sampleText();
    const QFont font = Style::font(style);
    const QFontMetrics metrics(font);
    QImage scratch(metrics.horizontalAdvance(sample) + 4, metrics.height() + 4, format);
    scratch.fill(Qt::white);
    QPainter painter(&scratch);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(2, 2 + metrics.ascent()), sample);
}

// The standard controls the windows show.
std::vector<std::function<QWidget*()>> controlSamples() {
    return {
        [] { return new QPushButton(QStringLiteral("Start Recording")); },
        [] { return new QCheckBox(QStringLiteral("Sample")); },
        [] {
            auto* box = new QComboBox;
            box->addItem(QStringLiteral("Sample"));
            return box;
        },
        [] { return new QProgressBar; },
        [] { return new QScrollArea; },
        [] { return new QLabel(QStringLiteral("Sample")); },
    };
}

// The sizes the views ask their symbols at, in pixels.
constexpr int kSymbolSizes[] = {12, 14, 16, 20, 28};

}  // namespace

UiWarmUp::UiWarmUp(QStringList symbols, std::vector<Step> windowSteps, QObject* parent)
    : QObject(parent), symbols_(std::move(symbols)), windowSteps_(std::move(windowSteps)) {
    nextStep_.setSingleShot(true);
    nextStep_.setInterval(0);
    connect(&nextStep_, &QTimer::timeout, this, &UiWarmUp::runNextStep);
}

void UiWarmUp::start() {
    if (started_) {
        if (isFinished()) {
            QTimer::singleShot(0, this, &UiWarmUp::finished);
        }
        return;
    }
    started_ = true;
    // Font engines and their glyph caches belong to a thread: each text style is drawn once
    // here on the main thread, one per turn.
    for (TextStyle style : kStyles) {
        steps_.push_back([style] {
            drawSample(style, QImage::Format_RGB32);
            return true;
        });
    }
    // One symbol per turn, at every size the views use: the first also loads the icon theme's
    // index and the picture engine.
    QStringList symbols = symbols_;
    for (const QString& name : Symbols::names()) {
        if (!symbols.contains(name)) {
            symbols.append(name);
        }
    }
    for (const QString& name : std::as_const(symbols)) {
        steps_.push_back([name] {
            for (int size : kSymbolSizes) {
                Symbols::pixmap(name, size);
            }
            return true;
        });
    }
    // The first paint of each kind of standard control draws and keeps the style's pictures of
    // it; one kind per turn, painted offscreen.
    for (const auto& make : controlSamples()) {
        steps_.push_back([make] {
            const std::unique_ptr<QWidget> control(make());
            control->ensurePolished();
            control->resize(control->sizeHint().expandedTo(QSize(120, 24)));
            QImage scratch(control->size(), QImage::Format_RGB32);
            control->render(&scratch);
            return true;
        });
    }
    steps_.insert(steps_.end(), std::make_move_iterator(windowSteps_.begin()),
                  std::make_move_iterator(windowSteps_.end()));
    windowSteps_.clear();
    // The font database (fontconfig reads its configuration and lists every font) is shared by
    // all threads: it is filled on a worker, with the text styles' font files read once there.
    runInBackground(
        this,
        [] {
            QFontDatabase::families();
            for (TextStyle style : kStyles) {
                drawSample(style, QImage::Format_ARGB32_Premultiplied);
            }
            return true;
        },
        [this](bool) { runNextStep(); });
}

void UiWarmUp::runNextStep() {
    if (steps_.empty()) {
        finished_ = true;
        emit finished();
        return;
    }
    // A step that fails only leaves its part cold: it is dropped, and the others still run.
    bool done = true;
    catchAtBoundary([&] { done = steps_.front()(); },
                    [](const QString& message) {
                        printLine(QStringLiteral("A warm-up step failed: ") + message);
                    });
    if (done) {
        steps_.pop_front();
    }
    nextStep_.start();
}

}  // namespace quillorbit
