#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/stream_findings.h"
#include "ps/dolby_digital_rates.h"

namespace tarnwick {

// What an analyser reads: the first packet's payload of one stream, as a range
// of the read block, with the packet's time stamps. No analyser keeps state
// between calls or reaches anything but this.
struct AnalyserInput {
    std::span<const std::uint8_t> buffer;
    // The payload is buffer[offset .. offset + length - 1], clamped to the
    // buffer (see payloadRange).
    std::int32_t offset = 0;
    std::int32_t length = 0;
    std::uint32_t pts = 0;        // 90 kHz, low 32 bits
    std::uint32_t dts = 0;        // read by no analyser so far
    std::int32_t slot = 0;        // the stream's slot, which the Dolby Digital report names
    char decimalSeparator = '.';  // the user's, for fractional numbers in the lines
    // The rates a Dolby Digital header's codes index: sampling rate by fscod,
    // bit rate by frmsizecod / 2. A code past a table's end reads as 0.
    std::span<const std::int32_t> sampleRates = kAudioSampleRates;
    std::span<const std::int32_t> bitRates = kAudioBitRates;
};

// What an analyser found: the message-log lines in the order they are logged,
// and the same in fields. The analyser fills only what the stream's headers
// say; the stream's code and first time stamp are the pass's to set.
struct AnalyserResult {
    std::vector<std::string> lines;
    StreamFindings findings;
};

}  // namespace tarnwick
