#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/file_io.h"
#include "ps/stream_sink.h"
#include "subtitles/subpicture_to_pgs.h"

namespace tarnwick::subtitles {

// A subpicture slot written as PGS subtitles (.sup) that muxers and players
// take. Damaged units are left out and summed up to `warn`, which names the
// file, when the stream ends.
class PgsSink : public StreamSink {
  public:
    using Warn = std::function<void(const std::string&)>;

    PgsSink(std::unique_ptr<OutputFile> file, Warn warn, PgsConversionOptions options = {});
    void write(const PayloadChunk& chunk, std::span<const std::uint8_t> data) override;
    void close() override;
    const std::string& path() const override { return file_->path(); }

  private:
    std::unique_ptr<OutputFile> file_;
    SubpictureToPgs converter_;
    bool finished_ = false;
};

}  // namespace tarnwick::subtitles
