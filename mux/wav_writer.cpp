/*
 * Writes samples after a placeholder header at the file's current position, then pads once and
 * overwrites that header in place with the final sizes. The header's length depends only on the
 * format, so the rewrite never shifts the samples.
 */
#include "mux/wav_writer.h"

#include "base/file_io.h"

namespace tarnwick {

WavWriter::WavWriter(OutputFile& file, const WavFormat& format, std::uint64_t largestRiffSize)
    : file_(file),
      format_(format),
      largestRiffSize_(largestRiffSize),
      headerAt_(file.position()),
      blockAlign_(format.blockAlign() > 0 ? format.blockAlign() : 1) {
    const auto placeholder = wavHeader(format_, 0, largestRiffSize_);
    file_.write(placeholder.data(), placeholder.size());
}

void WavWriter::writeSamples(const std::uint8_t* data, std::size_t count) {
    file_.write(data, count);
    dataBytes_ += count;
}

void WavWriter::finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    // The pad byte is not counted in dataBytes_; wavHeader adds it to the RIFF size itself.
    if (dataBytes_ % 2 != 0) {
        const std::uint8_t pad = 0;
        file_.write(&pad, 1);
    }
    const auto header = wavHeader(format_, dataBytes_, largestRiffSize_);
    file_.writeAt(headerAt_, header.data(), header.size());
}

}  // namespace tarnwick
