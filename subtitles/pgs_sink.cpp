/*
 * Feeds a subpicture slot's payload to a converter that writes the owned file; a chunk starting a
 * packet first opens one there, with its PTS if any, and close() finishes the converter only once.
 */
#include "subtitles/pgs_sink.h"

#include <optional>
#include <utility>

namespace tarnwick::subtitles {

namespace {

// An empty name falls back to the file's path.
PgsConversionOptions named(PgsConversionOptions options, const std::string& path) {
    if (options.name.empty()) {
        options.name = path;
    }
    return options;
}

}  // namespace

// file_ is declared before converter_, so it is already set when the converter takes *file_.
PgsSink::PgsSink(std::unique_ptr<OutputFile> file, Warn warn, PgsConversionOptions options)
    : file_(std::move(file)),
      converter_(*file_, std::move(warn), named(std::move(options), file_->path())) {}

void PgsSink::write(const PayloadChunk& chunk, std::span<const std::uint8_t> data) {
    if (chunk.startsPacket) {
        converter_.startPacket(chunk.packetHasPts ? std::optional<std::uint32_t>(chunk.packetPts)
                                                  : std::nullopt);
    }
    converter_.addPayload(data);
}

// The last picture is taken off at its stop time before the file closes.
void PgsSink::close() {
    if (!finished_) {
        finished_ = true;
        converter_.finish();
    }
    file_->close();
}

}  // namespace tarnwick::subtitles
