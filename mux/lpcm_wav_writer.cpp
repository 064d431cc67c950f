/*
 * Writes an LPCM stream into a WAV file. The first chunk with a readable format fixes the format,
 * the block layout and the WavWriter. Later chunks of that format are cut into whole blocks,
 * converted in rounds, and any partial block is carried on to the next chunk. A different or
 * unreadable format ends the output: nothing more is written, and the leftover partial block is
 * counted in droppedBytes_. close ends the output, finishes the WAV and closes the file; it acts
 * only once and is also run by the destructor.
 */
#include "mux/lpcm_wav_writer.h"

#include <algorithm>
#include <utility>

#include "base/errors.h"

namespace tarnwick {

namespace {

// Blocks converted at a time, so that the conversion buffer stays small
// whatever the chunk length.
constexpr std::size_t kBlocksPerRound = 1024;

WavFormat wavFormatOf(const LpcmFormat& format) {
    WavFormat wav;
    wav.channels = format.channels;
    wav.sampleRate = format.sampleRate;
    // 20-bit samples sit in a 24-bit container, while validBits keeps the real 20.
    wav.containerBits = format.bitsPerSample == 16 ? 16 : 24;
    wav.validBits = format.bitsPerSample;
    wav.channelMask = defaultChannelMask(format.channels);
    return wav;
}

}  // namespace

LpcmWavWriter::LpcmWavWriter(const std::string& path, std::uint64_t largestRiffSize)
    : LpcmWavWriter(std::make_unique<OutputFile>(path), largestRiffSize) {}

LpcmWavWriter::LpcmWavWriter(std::unique_ptr<OutputFile> file, std::uint64_t largestRiffSize)
    : file_(std::move(file)), largestRiffSize_(largestRiffSize) {}

LpcmWavWriter::~LpcmWavWriter() {
    try {
        close();
    } catch (const CommandError&) {
        // The command that owns the file is already ending with an error.
    }
}

LpcmChunkResult LpcmWavWriter::write(std::span<const std::uint8_t> block,
                                     const PayloadChunk& chunk) {
    // Once the output has ended or the file is closed, every chunk is answered with Ended and
    // nothing is read.
    if (ended_ || closed_) {
        return LpcmChunkResult::Ended;
    }
    std::optional<LpcmFormat> named;
    // A format is read only for an LPCM chunk whose header is exactly six bytes; otherwise `named`
    // stays empty and counts as unreadable.
    if (chunk.audioCoding == AudioCoding::Lpcm && chunk.substreamHeaderLength == kLpcmHeaderBytes) {
        named = lpcmFormat(chunk.substreamHeader);
    }
    if (!format_) {
        if (!named) {
            return LpcmChunkResult::NoFormat;
        }
        begin(*named);
    } else if (named != format_) {
        change_ = LpcmFormatChange{*format_, named};
        end();
        return LpcmChunkResult::FormatChanged;
    }
    // Negative offsets and lengths count as 0, and the length is cut to what the block holds after
    // the offset.
    const auto offset = static_cast<std::size_t>(std::max(chunk.offset, 0));
    const auto length = static_cast<std::size_t>(std::max(chunk.length, 0));
    if (offset < block.size()) {
        take(block.data() + offset, std::min(length, block.size() - offset));
    }
    return LpcmChunkResult::Written;
}

void LpcmWavWriter::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    if (!ended_) {
        end();
    }
    // wav_ is null when no chunk ever named a format; then only the file is closed.
    if (wav_) {
        wav_->finish();
    }
    file_->close();
}

void LpcmWavWriter::begin(const LpcmFormat& format) {
    format_ = format;
    layout_ = lpcmLayout(format);
    partial_.reserve(static_cast<std::size_t>(layout_.blockBytes));
    wav_ = std::make_unique<WavWriter>(*file_, wavFormatOf(format), largestRiffSize_);
}

void LpcmWavWriter::end() {
    ended_ = true;
    // A partial block cannot be converted, so its bytes are counted as dropped.
    droppedBytes_ += partial_.size();
    partial_.clear();
}

void LpcmWavWriter::take(const std::uint8_t* data, std::size_t count) {
    const auto blockBytes = static_cast<std::size_t>(layout_.blockBytes);
    if (!partial_.empty()) {
        // Example: 36-byte blocks, 10 bytes carried and a 100-byte chunk: 26 bytes finish the
        // block, and the remaining 74 give 2 blocks (72 bytes) and 2 carried bytes.
        const std::size_t missing = blockBytes - partial_.size();
        const std::size_t now = std::min(missing, count);
        partial_.insert(partial_.end(), data, data + now);
        data += now;
        count -= now;
        if (partial_.size() < blockBytes) {
            return;
        }
        writeBlocks(partial_.data(), 1);
        partial_.clear();
    }
    const std::size_t blocks = count / blockBytes;
    writeBlocks(data, blocks);
    partial_.insert(partial_.end(), data + blocks * blockBytes, data + count);
}

void LpcmWavWriter::writeBlocks(const std::uint8_t* data, std::size_t blocks) {
    const auto blockBytes = static_cast<std::size_t>(layout_.blockBytes);
    const auto outBytes = static_cast<std::size_t>(layout_.outputBlockBytes(format_->channels));
    while (blocks > 0) {
        const std::size_t round = std::min(blocks, kBlocksPerRound);
        // The buffer only grows, and is sized for the largest round seen, at most 1024 blocks.
        converted_.resize(std::max(converted_.size(), round * outBytes));
        convertLpcmBlocks(*format_, layout_, data, round, converted_.data());
        wav_->writeSamples(converted_.data(), round * outBytes);
        data += round * blockBytes;
        blocks -= round;
    }
}

}  // namespace tarnwick
