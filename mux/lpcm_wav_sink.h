#pragma once

#include <functional>
#include <memory>
#include <string>

#include "mux/lpcm_wav_writer.h"
#include "ps/stream_sink.h"

namespace tarnwick {

// An LPCM slot written as a WAV file a muxer takes. What the stream does
// that a WAV file cannot hold (a change of format, chunks without a readable
// format) is told to `warn`, once each.
class LpcmWavSink : public StreamSink {
  public:
    using Warn = std::function<void(const std::string&)>;

    LpcmWavSink(std::unique_ptr<OutputFile> file, Warn warn);
    void write(const PayloadChunk& chunk, std::span<const std::uint8_t> data) override;
    void close() override { writer_.close(); }
    const std::string& path() const override { return writer_.path(); }

  private:
    LpcmWavWriter writer_;
    Warn warn_;
    bool warnedNoFormat_ = false;
};

}  // namespace tarnwick
