/*
 * Turns requests for a preview into backend calls on one worker and brings the pictures back to
 * the session's thread. setRunning() posts the wanted state, the worker configures and starts or
 * stops the backend, and each picture returns as a queued call that emits frameReady. Posted tasks
 * share ownership of the state.
 */
#include "platform/capture/CameraPreviewSession.h"

#include "platform/base/Console.h"
#include "platform/base/Error.h"

#include <QMetaObject>
#include <QPointer>

namespace quillorbit {

struct CameraPreviewSession::WorkerState {
    std::unique_ptr<CameraPreviewBackend> backend;
    bool configured = false;
    std::optional<QString> configuredDeviceID;

    // Chooses the camera unless it is the one already chosen; the flags change only on success.
    void configureIfNeeded(const std::optional<QString>& deviceID) {
        // The flag is needed beside the id because an absent id is a choice too: without it, a
        // first request with no id would look already done and skip configure().
        if (configured && configuredDeviceID == deviceID) {
            return;
        }
        backend->configure(deviceID);
        configured = true;
        configuredDeviceID = deviceID;
    }
};

CameraPreviewSession::CameraPreviewSession(std::unique_ptr<CameraPreviewBackend> backend,
                                           QObject* parent)
    : QObject(parent), state_(std::make_shared<WorkerState>()) {
    state_->backend = std::move(backend);
}

CameraPreviewSession::~CameraPreviewSession() {
    // Posted and not called directly, because the backend is used only on the worker. The wait
    // below lets the stop finish before the members go.
    worker_.post([state = state_] {
        if (state->backend->isRunning()) {
            state->backend->stopRunning();
        }
    });
    worker_.waitUntilIdle();
}

void CameraPreviewSession::setRunning(bool running, const std::optional<QString>& deviceID) {
    QPointer<CameraPreviewSession> self(this);
    worker_.post([self, state = state_, running, deviceID] {
        CameraPreviewBackend& backend = *state->backend;
        if (!running) {
            if (backend.isRunning()) {
                backend.stopRunning();
            }
            return;
        }
        try {
            state->configureIfNeeded(deviceID);
            if (!backend.isRunning()) {
                backend.startRunning([self](const QImage& frame) {
                    // Queued, so that slots run on the session's thread and do not hold up the
                    // camera's.
                    QMetaObject::invokeMethod(
                        self.data(),
                        [self, frame] {
                            if (self) {
                                emit self->frameReady(frame);
                            }
                        },
                        Qt::QueuedConnection);
                });
            }
        } catch (const std::exception& e) {
            const auto* error = dynamic_cast<const Error*>(&e);
            printLine(QStringLiteral("Camera preview failed: ") +
                      (error ? error->userMessage() : QString::fromUtf8(e.what())));
        }
    });
}

}  // namespace quillorbit
