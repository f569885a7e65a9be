#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace quillorbit {

// Owns a PulseAudio client thread (threaded mainloop) and one context connected on it.
// Internal to the audio backend. Callbacks of the context and its streams run on the client
// thread with the mainloop lock held; other threads take `Lock` before touching them.
struct PulseStreamUnref {
    void operator()(pa_stream* stream) const;
};
using PulseStream = std::unique_ptr<pa_stream, PulseStreamUnref>;

class PulseMainloop {
  public:
    // Starts the client thread and connects to `serverName` (empty: the default server),
    // waiting until the context is ready. Throws AudioBackendError with the server's message.
    [[nodiscard]] static std::unique_ptr<PulseMainloop> connect(const QByteArray& serverName,
                                                                const QString& clientName);
    // Disconnects and stops the client thread. Call without holding Lock.
    ~PulseMainloop();
    PulseMainloop(const PulseMainloop&) = delete;
    PulseMainloop& operator=(const PulseMainloop&) = delete;

    pa_context* context() const { return context_; }
    // The context's last error as PulseAudio words it.
    QString lastError() const;

    // A new stream of 32-bit float samples at `rate` with `channels` in the default channel
    // map, not yet connected. Only with Lock held. Throws AudioBackendError "invalidFormat" for a
    // format the server cannot take, "streamFailed" with the server's message.
    [[nodiscard]] PulseStream newFloatStream(const QString& name, uint32_t rate, uint8_t channels);

    // Waits for signal(); only with Lock held, never on the client thread.
    void wait();
    // Wakes wait(); from callbacks on the client thread.
    void signal();

    class Lock {
      public:
        explicit Lock(PulseMainloop& loop);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

      private:
        PulseMainloop& loop_;
    };

  private:
    PulseMainloop() = default;

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
};

}  // namespace quillorbit
