#pragma once

#include "platform/net/HttpUploader.h"

#include <memory>

namespace quillorbit {

// HttpUploader over libcurl: http and https only (redirects included, at most 10), certificates
// and host names verified against the system's store, the body streamed from its file, and an
// idle timeout rather than a total one, so a large file on a slow line is not cut off while it
// still moves. Nothing is printed. Thread-safe: each call uses its own transfer handle.
class CurlHttpUploader final : public HttpUploader {
  public:
    [[nodiscard]] static std::unique_ptr<HttpUploader> create();

    [[nodiscard]] HttpUploadReply post(const HttpUploadRequest& request,
                                       const HttpUploadProgress& progress) override;

  private:
    CurlHttpUploader() = default;
};

}  // namespace quillorbit
