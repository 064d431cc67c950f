#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/file_io.h"
#include "ps/payload_chunk.h"

namespace tarnwick {

// The 10-byte record that precedes a subpicture packet in a demultiplexed
// subpicture file: "SP", the PTS (little-endian, 90 kHz), four zero bytes.
std::array<std::uint8_t, 10> SupRecordHeader(std::uint32_t pts);

// Where the demux pass puts the payload of one slot. The plain form writes the
// elementary stream as carried; other forms (a WAV file, subtitles for a
// muxer) turn the same chunks into something else.
class StreamSink {
  public:
    virtual ~StreamSink() = default;
    // One payload chunk of the slot's own stream: `data` is its bytes, `chunk`
    // tells its packet (own PTS, first chunk, stripped header bytes).
    virtual void write(const PayloadChunk& chunk, std::span<const std::uint8_t> data) = 0;
    // Finishes the file; throws CommandError when it cannot be written.
    virtual void close() = 0;
    virtual const std::string& path() const = 0;
};

// The elementary stream as carried in the packets. Subpicture streams get the
// 10-byte record in front of each packet that carries its own PTS.
class RawStreamSink : public StreamSink {
  public:
    RawStreamSink(std::unique_ptr<OutputFile> file, bool subpictureRecords);
    void write(const PayloadChunk& chunk, std::span<const std::uint8_t> data) override;
    void close() override { file_->close(); }
    const std::string& path() const override { return file_->path(); }

  private:
    std::unique_ptr<OutputFile> file_;
    bool subpictureRecords_;
};

// A plain sink on a new file (no checks against the inputs: the commands
// create theirs through their output guard).
std::unique_ptr<StreamSink> rawStreamFile(const std::string& path, bool subpictureRecords = false);

}  // namespace tarnwick
