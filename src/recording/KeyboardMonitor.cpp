#include "recording/KeyboardMonitor.h"

#include "model/PrivacyPermissions.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"
#include "platform/base/SteadyClock.h"
#include "platform/capture/KeyboardLayout.h"
#include "recording/InAppInputFilter.h"
#include "recording/KeyFormatter.h"
#include "recording/SideFileCheckpoint.h"

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quillorbit {

namespace {

// A press of the same key with the same modifiers this close to the last stored one is a
// repeat or the same press seen by a second source.
constexpr double kRepeatSeconds = 0.06;

// How many forgotten presses are kept for a source that reports them late.
constexpr qsizetype kForgottenKept = 16;

}  // namespace

KeyboardMonitor::Services KeyboardMonitor::x11Services() {
    Services s;
    s.eventSource = [] { return InputEventSource::createX11(); };
    s.clock = steadySeconds;
    s.inputMonitoringDeclared = [] {
        return PrivacyPermissions::hasUsageDescription(PrivacyPermission::inputMonitoring);
    };
    return s;
}

KeyboardMonitor::KeyboardMonitor() : KeyboardMonitor(x11Services()) {}

KeyboardMonitor::KeyboardMonitor(Services services) : services_(std::move(services)) {}

KeyboardMonitor::~KeyboardMonitor() {
    stopSources();
}

void KeyboardMonitor::start(const QString& outputPath, bool paused) {
    stopSources();
    outputPath_ = outputPath;
    if (!outputPath_.isEmpty()) {
        QFile::remove(outputPath_);
    }
    {
        const std::scoped_lock lock(mutex_);
        events_.clear();
        eventPresses_.clear();
        forgotten_.clear();
        startTime_ = services_.clock();
        paused_ = paused;
        pauseStartedAt_ = paused ? std::optional(startTime_) : std::nullopt;
        accumulatedPause_ = 0;
    }
    watchInAppEvents();
    if (!outputPath_.isEmpty() && services_.checkpointInterval > 0) {
        checkpoint_ = std::make_unique<SideFileCheckpoint>(
            outputPath_, services_.checkpointInterval, QStringLiteral("Key events"),
            // Events are only ever appended: an unchanged count is an unchanged list.
            [this, saved = qsizetype{-1}](const QString& path) mutable {
                const QList<KeyPressEvent> now = events();
                if (now.size() != saved) {
                    KeyPressEvent::writeFile(path, KeyPressEvent::sanitized(now));
                    saved = now.size();
                }
            });
    }

    if (!services_.inputMonitoringDeclared || !services_.inputMonitoringDeclared()) {
        printLine(QStringLiteral(
            "Keyboard monitor input monitoring usage description is missing. Run the installed "
            "application so keyboard shortcut capture can be granted."));
        return;
    }
    try {
        if (!services_.eventSource) {
            throw Error(QStringLiteral("inputMonitoringUnavailable"));
        }
        source_ = services_.eventSource();
        source_->start({}, [this](const InputKeyEvent& key) { onSourceKey(key); });
    } catch (const Error& e) {
        source_.reset();
        printLine(QStringLiteral("Keyboard monitor event tap could not start. Keys typed in this "
                                 "application are still recorded, but an X11 display with "
                                 "XInput 2.2 is required for reliable keyboard badges. (%1)")
                      .arg(e.userMessage()));
    }
}

void KeyboardMonitor::pause() {
    const std::scoped_lock lock(mutex_);
    if (!paused_) {
        paused_ = true;
        pauseStartedAt_ = services_.clock();
    }
}

void KeyboardMonitor::resume() {
    const std::scoped_lock lock(mutex_);
    if (paused_ && pauseStartedAt_) {
        accumulatedPause_ += services_.clock() - *pauseStartedAt_;
    }
    paused_ = false;
    pauseStartedAt_.reset();
}

void KeyboardMonitor::forgetPress(quint32 nativeKeycode, quint64 time) {
    const PressID press{nativeKeycode, time};
    if (!press.isKnown()) {
        return;
    }
    const std::scoped_lock lock(mutex_);
    for (qsizetype i = events_.size() - 1; i >= 0; --i) {
        if (eventPresses_[i] == press) {
            events_.removeAt(i);
            eventPresses_.removeAt(i);
        }
    }
    forgotten_.append(press);
    if (forgotten_.size() > kForgottenKept) {
        forgotten_.removeFirst();
    }
}

void KeyboardMonitor::watchInAppEvents() {
    if (!inAppFilter_) {
        inAppFilter_ =
            InAppInputFilter::install({}, [this](const InAppKeyPress& key) { onInAppKey(key); });
    }
}

void KeyboardMonitor::unwatchInAppEvents() {
    InAppInputFilter::dispose(inAppFilter_);
}

RecordedFile KeyboardMonitor::stop() {
    RecordedFile result;
    if (source_) {
        if (const std::optional<QString> failure = source_->failure()) {
            result.problems.append(QStringLiteral("Key events stopped early: ") + *failure);
        }
    }
    stopSources();
    if (outputPath_.isEmpty()) {
        return result;
    }
    // The sanitiser puts the events in time order.
    const QList<KeyPressEvent> stored = KeyPressEvent::sanitized(events());
    if (stored.isEmpty()) {
        QFile::remove(outputPath_);
        return result;
    }
    try {
        KeyPressEvent::writeFile(outputPath_, stored);
        result.path = outputPath_;
    } catch (const Error& e) {
        result.problems.append(QStringLiteral("The key track could not be saved: ") +
                               e.userMessage());
    }
    return result;
}

QList<KeyPressEvent> KeyboardMonitor::events() const {
    const std::scoped_lock lock(mutex_);
    return events_;
}

void KeyboardMonitor::onSourceKey(const InputKeyEvent& key) {
    if (const std::optional<QString> text = KeyFormatter::characters(key.keyCode, key.text)) {
        appendEvent(key.keyCode, ModifierFlags(key.modifiers), *text,
                    PressID{key.nativeKeycode, key.time});
    }
}

void KeyboardMonitor::onInAppKey(const InAppKeyPress& key) {
    // The display's keys include those typed into this application: while they arrive, this
    // press is one of them seen a second time, often after the display's next press.
    if (source_ && !source_->failure()) {
        return;
    }
    // A source that ended early still knows where the key sits; without one the key is known
    // by its Qt key and text.
    std::optional<quint16> keyCode;
    if (source_ && key.nativeKeycode != 0) {
        keyCode = source_->virtualKeyCode(key.nativeKeycode);
    } else {
        keyCode = KeyFormatter::keyCodeForQtKey(key.qtKey, key.text);
    }
    const quint16 code = keyCode.value_or(
        static_cast<quint16>(KeyboardLayout::kUnmappedKeyCodeBase + (key.nativeKeycode & 0xFF)));
    if (const std::optional<QString> text = KeyFormatter::characters(code, key.text)) {
        appendEvent(code, ModifierFlags(key.modifiers), *text,
                    PressID{key.nativeKeycode, key.time});
    }
}

void KeyboardMonitor::appendEvent(quint16 keyCode, ModifierFlags modifiers,
                                  const QString& characters, PressID press) {
    const std::scoped_lock lock(mutex_);
    if (paused_ || (press.isKnown() && forgotten_.contains(press))) {
        return;
    }
    const double t = services_.clock() - startTime_ - accumulatedPause_;
    if (!std::isfinite(t) || t < 0) {
        return;
    }
    if (!events_.isEmpty()) {
        const KeyPressEvent& last = events_.last();
        if (last.keyCode == keyCode && last.modifiers == modifiers &&
            std::abs(t - last.timestamp) < kRepeatSeconds) {
            return;
        }
    }
    KeyPressEvent event;
    event.id = QUuid::createUuid();
    event.timestamp = t;
    event.keyCode = keyCode;
    event.modifiers = modifiers;
    event.characters = characters;
    event.displayString = modifiers.symbolString() + characters;
    events_.append(event);
    eventPresses_.append(press);
}

void KeyboardMonitor::stopSources() {
    checkpoint_.reset();
    if (source_) {
        source_->stop();
        source_.reset();
    }
    InAppInputFilter::dispose(inAppFilter_);
}

}  // namespace quillorbit
