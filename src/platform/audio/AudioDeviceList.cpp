/*
 * Sends two requests to the sound server and blocks until both are answered. The callbacks write
 * into one Query on the caller's stack, set their done flag and signal the loop that query() waits
 * on.
 */
#include "platform/audio/AudioDeviceList.h"

#include "platform/audio/AudioBackendError.h"
#include "platform/audio/PulseMainloop.h"

#include <pulse/pulseaudio.h>

namespace quillorbit {

namespace {

struct Query {
    PulseMainloop* loop = nullptr;
    AudioServerDevices result;
    bool serverDone = false;
    bool sourcesDone = false;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* q = static_cast<Query*>(userdata);
    // A failed request arrives with null info: the names stay empty, but the flag is still set so
    // the wait can end.
    if (info) {
        q->result.defaultSourceName = QString::fromUtf8(info->default_source_name);
        q->result.defaultSinkName = QString::fromUtf8(info->default_sink_name);
    }
    q->serverDone = true;
    q->loop->signal();
}

void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* q = static_cast<Query*>(userdata);
    // The callback runs once per source, then once more with a nonzero eol, negative on an error.
    // Either ends the list, keeping the sources gathered so far.
    if (eol != 0 || !info) {
        q->sourcesDone = true;
        q->loop->signal();
        return;
    }
    AudioSourceInfo source;
    source.name = QString::fromUtf8(info->name);
    source.description = QString::fromUtf8(info->description);
    // Only a monitor source refers to a sink; others carry PA_INVALID_INDEX.
    source.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
    q->result.sources.append(source);
}

struct OperationUnref {
    void operator()(pa_operation* o) const { pa_operation_unref(o); }
};

}  // namespace

AudioServerDevices AudioDeviceList::query(const QByteArray& serverName) {
    const std::unique_ptr<PulseMainloop> loop =
        PulseMainloop::connect(serverName, QStringLiteral("QuillOrbit device list"));
    Query query;
    query.loop = loop.get();
    PulseMainloop::Lock lock(*loop);
    std::unique_ptr<pa_operation, OperationUnref> server(
        pa_context_get_server_info(loop->context(), &onServerInfo, &query));
    std::unique_ptr<pa_operation, OperationUnref> sources(
        pa_context_get_source_info_list(loop->context(), &onSourceInfo, &query));
    if (!server || !sources) {
        throw AudioBackendError(QStringLiteral("soundServerUnavailable"), loop->lastError());
    }
    // The answers may come in either order, so one wake-up need not finish the wait. The state is
    // tested before each sleep because a dead connection would bring no further answer.
    while (!(query.serverDone && query.sourcesDone)) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(loop->context()))) {
            throw AudioBackendError(QStringLiteral("soundServerUnavailable"), loop->lastError());
        }
        loop->wait();
    }
    return query.result;
}

}  // namespace quillorbit
