/*
 * Keeps exports running after the window that started them has let go, and tells whether any
 * export is running. watch() only observes a delivery owned elsewhere, while adopt() takes
 * ownership of a running one with its controller, relays its progress and outcome as status texts,
 * and drops the pair through release() once it has ended.
 */
#include "ui/editorwindow/ExportKeeper.h"

#include "export/ExportVM.h"
#include "ui/editorwindow/ExportSheet.h"
#include "ui/editorwindow/ExportSheetLogic.h"

#include <QTimer>

#include <algorithm>

namespace quillorbit {

// One adopted export. Its address identifies it in the signal handlers and in release(), so it has
// to stay on the heap behind its pointer.
struct ExportKeeper::Kept {
    std::unique_ptr<ExportVM> controller;
    std::unique_ptr<ExportDelivery> delivery;  // declared after: goes before the controller
    QString progress;                          // the last progress text told
};

ExportKeeper::ExportKeeper(QObject* parent) : QObject(parent) {}

ExportKeeper::~ExportKeeper() {
    // Stops what is still running: each controller waits until its export has stopped.
    kept_.clear();
}

void ExportKeeper::watch(ExportDelivery* delivery) {
    if (!delivery) {
        return;
    }
    // Drops the entries of deliveries that are already gone, so the list does not grow with each
    // window.
    watched_.remove_if([](const QPointer<ExportDelivery>& d) { return d.isNull(); });
    watched_.emplace_back(delivery);
    connect(delivery, &ExportDelivery::stateChanged, this, &ExportKeeper::exportingChanged);
    // QPointers are cleared before destroyed() is sent, so a listener that asks isExporting() then
    // no longer counts this delivery.
    connect(delivery, &QObject::destroyed, this, &ExportKeeper::exportingChanged);
}

void ExportKeeper::adopt(std::unique_ptr<ExportDelivery> delivery,
                         std::unique_ptr<ExportVM> controller) {
    if (!delivery || !delivery->isRunning()) {
        // Resets explicitly so that the delivery goes before the controller, whatever order the
        // parameters are destroyed in.
        delivery.reset();
        return;
    }
    auto kept = std::make_unique<Kept>();
    kept->controller = std::move(controller);
    kept->delivery = std::move(delivery);
    Kept* raw = kept.get();
    ExportDelivery* d = raw->delivery.get();
    // Must come before the connections below, because it cuts every connection from the delivery
    // to this keeper.
    d->disconnect(this);  // it was watched: now it is kept
    connect(d, &ExportDelivery::progressChanged, this, [this, raw](int value) {
        const QString text = ExportSheetLogic::progressText(value);
        if (text != raw->progress) {
            raw->progress = text;
            emit statusChanged(text);
        }
    });
    connect(
        d, &ExportDelivery::ended, this,
        [this, raw](ExportDestination destination, const QFuture<ExportDelivery::Result>& future) {
            emit statusChanged(
                ExportSheet::outcomeText(ExportSheetLogic::deliveryOutcome(future), destination));
            // Not from within the delivery's own signal.
            QTimer::singleShot(0, this, [this, raw] { release(raw); });
        });
    kept_.push_back(std::move(kept));
    const auto running = d->running();
    // Remembers the starting text, so a later report that yields the same text is not sent again.
    raw->progress = ExportSheetLogic::progressText(running ? running->future.progressValue() : 0);
    emit statusChanged(raw->progress);
    emit exportingChanged();
}

void ExportKeeper::release(Kept* kept) {
    kept_.remove_if([kept](const std::unique_ptr<Kept>& k) { return k.get() == kept; });
    emit exportingChanged();
}

bool ExportKeeper::isExporting() const {
    const bool watchedRuns =
        std::any_of(watched_.begin(), watched_.end(),
                    [](const QPointer<ExportDelivery>& d) { return d && d->isRunning(); });
    // An adopted export counts until release() removes it, which is slightly after its outcome was
    // told.
    return watchedRuns || !kept_.empty();
}

}  // namespace quillorbit
