#pragma once

// Test helper: capture sources driven by the test. Each started stream records its
// configuration and hands its handler to the test, which plays the capture thread.

#include "recording/CaptureSources.h"

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace quillorbit::testing {

struct FakeCapture {
    struct State {
        std::optional<ScreenStreamConfig> screenConfig;
        std::optional<AudioCaptureConfig> audioConfig;
        std::optional<CameraStreamConfig> cameraConfig;
        ScreenStream::FrameHandler screen;
        AudioCaptureStream::ChunkHandler audio;
        CameraStream::FrameHandler camera;
        int running = 0;
        std::optional<QString> failScreenWith;
        std::optional<QString> failAudioWith;
        // What every stream reports as its failure at stop (a stream that died mid-recording).
        std::optional<QString> streamFailure;
        // What every stream reports it could not give its handler.
        AudioStreamAccount account;
        // The moment the last stream stopped was given.
        std::optional<qint64> stoppedAt;
    };

    class Stream final : public CaptureSources::Stream {
      public:
        Stream(std::shared_ptr<State> state, bool sound) : state_(std::move(state)), sound_(sound) {
            ++state_->running;
        }
        void stop(std::optional<qint64> atNs) override {
            if (!stopped_) {
                stopped_ = true;
                --state_->running;
                state_->stoppedAt = atNs;
            }
        }
        std::optional<QString> failure() const override { return state_->streamFailure; }
        // Streams of pictures leave out nothing.
        AudioStreamAccount account() const override {
            return sound_ ? state_->account : AudioStreamAccount{};
        }
        ~Stream() override { stop(std::nullopt); }

      private:
        std::shared_ptr<State> state_;
        bool sound_ = false;
        bool stopped_ = false;
    };

    std::shared_ptr<State> state = std::make_shared<State>();

    CaptureSources sources() const {
        CaptureSources s;
        auto st = state;
        s.startScreen = [st](const ScreenStreamConfig& c, ScreenStream::FrameHandler h) {
            if (st->failScreenWith) {
                throw std::runtime_error(st->failScreenWith->toStdString());
            }
            st->screenConfig = c;
            st->screen = std::move(h);
            return std::make_unique<Stream>(st, false);
        };
        s.startAudio = [st](const AudioCaptureConfig& c, AudioCaptureStream::ChunkHandler h) {
            if (st->failAudioWith) {
                throw std::runtime_error(st->failAudioWith->toStdString());
            }
            st->audioConfig = c;
            st->audio = std::move(h);
            return std::make_unique<Stream>(st, true);
        };
        s.startCamera = [st](const CameraStreamConfig& c, CameraStream::FrameHandler h) {
            st->cameraConfig = c;
            st->camera = std::move(h);
            return std::make_unique<Stream>(st, false);
        };
        return s;
    }
};

}  // namespace quillorbit::testing
