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
    };

    class Stream final : public CaptureSources::Stream {
      public:
        explicit Stream(std::shared_ptr<State> state) : state_(std::move(state)) {
            ++state_->running;
        }
        void stop() override {
            if (!stopped_) {
                stopped_ = true;
                --state_->running;
            }
        }
        std::optional<QString> failure() const override { return state_->streamFailure; }
        AudioStreamAccount account() const override { return state_->account; }
        ~Stream() override { stop(); }

      private:
        std::shared_ptr<State> state_;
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
            return std::make_unique<Stream>(st);
        };
        s.startAudio = [st](const AudioCaptureConfig& c, AudioCaptureStream::ChunkHandler h) {
            if (st->failAudioWith) {
                throw std::runtime_error(st->failAudioWith->toStdString());
            }
            st->audioConfig = c;
            st->audio = std::move(h);
            return std::make_unique<Stream>(st);
        };
        s.startCamera = [st](const CameraStreamConfig& c, CameraStream::FrameHandler h) {
            st->cameraConfig = c;
            st->camera = std::move(h);
            return std::make_unique<Stream>(st);
        };
        return s;
    }
};

}  // namespace quillorbit::testing
