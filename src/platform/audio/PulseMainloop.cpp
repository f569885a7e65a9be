/*
 * Runs a libpulse client thread and brings up one context on it, then makes streams for that
 * context. The connecting thread sleeps in wait() while the client thread carries the handshake,
 * and onContextState wakes it at each state change. Both threads share the context under the
 * mainloop lock, so calls on it and on its streams need Lock once the thread runs.
 */
#include "platform/audio/PulseMainloop.h"

#include "platform/audio/AudioBackendError.h"

#include <pulse/pulseaudio.h>

namespace quillorbit {

namespace {

// Stays installed after connect, so a later wait() on this mainloop also wakes when the context
// changes state; each waiter has to check its own condition again.
void onContextState(pa_context*, void* userdata) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

}  // namespace

std::unique_ptr<PulseMainloop> PulseMainloop::connect(const QByteArray& serverName,
                                                      const QString& clientName) {
    std::unique_ptr<PulseMainloop> loop(new PulseMainloop);
    loop->mainloop_ = pa_threaded_mainloop_new();
    if (!loop->mainloop_) {
        throw AudioBackendError(QStringLiteral("soundServerUnavailable"),
                                QStringLiteral("The sound server client could not start."));
    }
    // From here on a throw leaves a partly built object, and the destructor copes with whichever
    // members are still null.
    loop->context_ = pa_context_new(pa_threaded_mainloop_get_api(loop->mainloop_),
                                    clientName.toUtf8().constData());
    if (!loop->context_) {
        throw AudioBackendError(QStringLiteral("soundServerUnavailable"),
                                QStringLiteral("The sound server client could not start."));
    }
    // Set before the thread starts, so no lock is needed yet and no state change is missed.
    pa_context_set_state_callback(loop->context_, &onContextState, loop->mainloop_);
    if (pa_threaded_mainloop_start(loop->mainloop_) < 0) {
        throw AudioBackendError(QStringLiteral("soundServerUnavailable"),
                                QStringLiteral("The sound server client could not start."));
    }
    // Declared after `loop`, so a throw below releases the lock before the destructor takes it
    // again and joins the thread.
    Lock lock(*loop);
    // With NOAUTOSPAWN a missing server is a failure here; the library does not start one.
    if (pa_context_connect(loop->context_, serverName.isEmpty() ? nullptr : serverName.constData(),
                           PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        throw AudioBackendError(QStringLiteral("soundServerUnavailable"), loop->lastError());
    }
    // The lock is held between reading the state and waiting, so a change cannot slip in between
    // and leave this thread asleep. Intermediate states only loop again; failed or terminated ones
    // throw.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(loop->context_);
        if (state == PA_CONTEXT_READY) {
            break;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            throw AudioBackendError(QStringLiteral("soundServerUnavailable"), loop->lastError());
        }
        loop->wait();
    }
    return loop;
}

PulseMainloop::~PulseMainloop() {
    if (context_) {
        if (mainloop_) {
            pa_threaded_mainloop_lock(mainloop_);
        }
        // Cleared first, because disconnecting changes the state and would call back.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        if (mainloop_) {
            pa_threaded_mainloop_unlock(mainloop_);
        }
    }
    if (mainloop_) {
        // Stopping joins the client thread, which needs the lock to finish, so the lock must be
        // free by now.
        pa_threaded_mainloop_stop(mainloop_);
        pa_threaded_mainloop_free(mainloop_);
    }
}

QString PulseMainloop::lastError() const {
    return QString::fromUtf8(pa_strerror(pa_context_errno(context_)));
}

void PulseMainloop::wait() {
    // Releases the lock while asleep and holds it again on return, which lets callbacks run
    // meanwhile.
    pa_threaded_mainloop_wait(mainloop_);
}

void PulseMainloop::signal() {
    // The 0 means the caller does not block until a waiter has taken note.
    pa_threaded_mainloop_signal(mainloop_, 0);
}

PulseMainloop::Lock::Lock(PulseMainloop& loop) : loop_(loop) {
    pa_threaded_mainloop_lock(loop_.mainloop_);
}

PulseMainloop::Lock::~Lock() {
    pa_threaded_mainloop_unlock(loop_.mainloop_);
}

void PulseStreamUnref::operator()(pa_stream* stream) const {
    pa_stream_unref(stream);
}

PulseStream PulseMainloop::newFloatStream(const QString& name, uint32_t rate, uint8_t channels) {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = rate;
    spec.channels = channels;
    // Checked up front so that a bad rate or channel count gets its own case instead of a general
    // stream failure.
    if (!pa_sample_spec_valid(&spec)) {
        throw AudioBackendError(QStringLiteral("invalidFormat"),
                                QStringLiteral("The sample format is not supported."));
    }
    pa_channel_map map;
    pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    PulseStream stream(pa_stream_new(context_, name.toUtf8().constData(), &spec, &map));
    if (!stream) {
        throw AudioBackendError(QStringLiteral("streamFailed"), lastError());
    }
    return stream;
}

}  // namespace quillorbit
