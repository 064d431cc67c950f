#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "mux/lpcm_format.h"
#include "mux/lpcm_samples.h"
#include "mux/wav_writer.h"
#include "ps/payload_chunk.h"

namespace tarnwick {

// What became of one payload chunk handed to an LpcmWavWriter.
enum class LpcmChunkResult : std::uint8_t {
    // Taken: its samples are in the file, or wait there for the rest of
    // their group in the next chunk.
    Written,
    // Its header names no sample format a WAV file can hold (a reserved
    // value, or a chunk that is not LPCM) and the file has not begun: left
    // out. The file begins with the first chunk whose format is readable.
    NoFormat,
    // Its header names another format than the file's: the file ended before
    // this chunk. Said once; formatChange() tells from what to what.
    FormatChanged,
    // The file ended at an earlier format change: left out.
    Ended,
};

// The format change that ended a file.
struct LpcmFormatChange {
    LpcmFormat from;
    std::optional<LpcmFormat> to;  // nullopt: a header that names no format
};

// Writes one LPCM stream into a WAV file. It takes the stream's payload
// chunks in order, each with the substream header of its packet, reads the
// sample format from the first of them and converts the samples from the
// disc's layout to WAV's. Sample groups may run on from one chunk into the
// next. The stream keeps one format per file: at a change the file ends.
class LpcmWavWriter {
  public:
    // Creates the file (throws CommandError "Cannot create file ..."). The
    // WAV header follows with the first readable chunk; a stream without one
    // leaves the file empty. A file larger than `largestRiffSize` + 8 bytes
    // is written as RF64.
    explicit LpcmWavWriter(const std::string& path,
                           std::uint64_t largestRiffSize = kLargestRiffSize);
    // Writes into a file the caller created (through its checks).
    explicit LpcmWavWriter(std::unique_ptr<OutputFile> file,
                           std::uint64_t largestRiffSize = kLargestRiffSize);
    // Closes as close() does; errors are swallowed here.
    ~LpcmWavWriter();
    LpcmWavWriter(const LpcmWavWriter&) = delete;
    LpcmWavWriter& operator=(const LpcmWavWriter&) = delete;

    // Takes the bytes chunk.offset to chunk.offset + chunk.length of
    // `block` (the read block the parser walked). Throws CommandError
    // "Stream write error".
    LpcmChunkResult write(std::span<const std::uint8_t> block, const PayloadChunk& chunk);

    // Leaves out an unfinished sample group at the end, writes the sizes
    // into the header and closes the file; later calls do nothing. Throws
    // CommandError "Stream write error".
    void close();

    const std::string& path() const { return file_->path(); }
    // The file's format, once a chunk named it.
    const std::optional<LpcmFormat>& format() const { return format_; }
    const std::optional<LpcmFormatChange>& formatChange() const { return change_; }
    std::uint64_t framesWritten() const { return wav_ ? wav_->frames() : 0; }
    // Bytes of sample groups left out because the stream broke off inside
    // them (at its end or at a format change).
    std::uint64_t droppedBytes() const { return droppedBytes_; }

  private:
    void begin(const LpcmFormat& format);
    void end();
    void take(const std::uint8_t* data, std::size_t count);
    void writeBlocks(const std::uint8_t* data, std::size_t blocks);

    std::unique_ptr<OutputFile> file_;
    std::uint64_t largestRiffSize_;
    std::optional<LpcmFormat> format_;
    std::optional<LpcmFormatChange> change_;
    LpcmLayout layout_;
    std::unique_ptr<WavWriter> wav_;
    bool ended_ = false;
    bool closed_ = false;
    // The start of a block that the next chunk completes.
    std::vector<std::uint8_t> partial_;
    std::vector<std::uint8_t> converted_;
    std::uint64_t droppedBytes_ = 0;
};

}  // namespace tarnwick
