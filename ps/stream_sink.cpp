#include "ps/stream_sink.h"

#include <utility>

namespace tarnwick {

std::array<std::uint8_t, 10> SupRecordHeader(std::uint32_t pts) {
    return {'S',
            'P',
            static_cast<std::uint8_t>(pts),
            static_cast<std::uint8_t>(pts >> 8),
            static_cast<std::uint8_t>(pts >> 16),
            static_cast<std::uint8_t>(pts >> 24),
            0,
            0,
            0,
            0};
}

RawStreamSink::RawStreamSink(std::unique_ptr<OutputFile> file, bool subpictureRecords)
    : file_(std::move(file)), subpictureRecords_(subpictureRecords) {}

// A subpicture unit may span several packets; only a packet whose own header
// carries a PTS starts a record, so a PTS left in the parser's register by an
// earlier packet never splits a unit.
void RawStreamSink::write(const PayloadChunk& chunk, std::span<const std::uint8_t> data) {
    if (subpictureRecords_ && chunk.startsPacket && chunk.packetHasPts) {
        const auto header = SupRecordHeader(chunk.packetPts);
        file_->write(header.data(), header.size());
    }
    file_->write(data.data(), data.size());
}

std::unique_ptr<StreamSink> rawStreamFile(const std::string& path, bool subpictureRecords) {
    return std::make_unique<RawStreamSink>(std::make_unique<OutputFile>(path), subpictureRecords);
}

}  // namespace tarnwick
