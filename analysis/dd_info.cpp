#include "analysis/dd_info.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/payload_range.h"

namespace tarnwick {

namespace {

constexpr std::uint16_t kSyncWord = 0x0B77;
// The report needs the five bytes that follow the sync word.
constexpr int kHeaderBytes = 5;

constexpr std::array<std::int32_t, 4> kBlocksPerFrame = {1, 2, 3, 6};
constexpr std::array<std::string_view, 8> kCodingModes = {"1+1", "1/0", "2/0", "3/0",
                                                          "2/1", "3/1", "2/2", "3/2"};

// What the five header bytes say, read in both syntaxes at once: bsid decides
// afterwards which reading counts.
struct FrameHeader {
    std::uint32_t frameSizeCode = 0;  // E-AC-3 frmsiz
    std::int32_t sampleRate = 0;
    std::int64_t bitRate = 0;
    std::int32_t blocks = 0;
    unsigned acmod = 0;
    unsigned lfeon = 0;
    unsigned bsid = 0;
    unsigned bsmod = 0;

    bool isDolbyDigitalPlus() const { return bsid >= 11 && bsid <= 16; }
};

// A code past the end of a table (frmsizecod 38 and up) names no bit rate:
// it reads as 0, which rejects the frame.
std::int32_t entryOrZero(std::span<const std::int32_t> entries, unsigned index) {
    return index < entries.size() ? entries[index] : 0;
}

// Takes header byte `number` (1 to 5 after the sync word) into the header.
void takeHeaderByte(FrameHeader& header, int number, std::uint8_t byte,
                    const AnalyserInput& input) {
    switch (number) {
        case 1:
            header.frameSizeCode = static_cast<std::uint32_t>(byte & 0x07) << 8;
            break;
        case 2:
            header.frameSizeCode |= byte;
            break;
        case 3:
            header.sampleRate = entryOrZero(input.sampleRates, byte >> 6);
            header.bitRate = entryOrZero(input.bitRates, (byte >> 1) & 0x1F);
            header.blocks = kBlocksPerFrame[(byte >> 4) & 0x03];
            header.acmod = (byte >> 1) & 0x07;
            header.lfeon = byte & 0x01;
            break;
        case 4:
            header.bsid = byte >> 3;
            header.bsmod = byte & 0x07;
            break;
        case 5:
            if (!header.isDolbyDigitalPlus()) {
                header.acmod = byte >> 5;
            }
            break;
        default:
            break;
    }
}

// Settles the bit rate and tells whether the header is accepted.
bool settle(FrameHeader& header) {
    if (header.isDolbyDigitalPlus()) {
        if (header.sampleRate == 0) {
            return false;
        }
        // Frame bytes times frames per second, with 48 kHz frame timing:
        // 750 / blocks / 4 frames of 256-sample blocks per second.
        const std::uint32_t frameBits = (header.frameSizeCode + 1) * 2 * 8;
        header.bitRate = ((750u / static_cast<std::uint32_t>(header.blocks)) * frameBits) >> 2;
        return true;
    }
    return header.sampleRate != 0 && header.bitRate != 0;
}

void report(const FrameHeader& header, std::int32_t slot, std::vector<std::string>& lines) {
    const std::string mode = "   mode = " + std::string(kCodingModes[header.acmod]) +
                             ", bsid = " + std::to_string(header.bsid);
    const std::string rates = "   bitrate = " + std::to_string(header.bitRate) +
                              ", sampling rate = " + std::to_string(header.sampleRate);
    if (header.isDolbyDigitalPlus()) {
        lines.push_back("   Stream " + std::to_string(slot) + " is Dolby Digital Plus");
        lines.push_back("   frame size = " + std::to_string((header.frameSizeCode + 1) * 2) +
                        ", number of blocks per frame = " + std::to_string(header.blocks));
        lines.push_back(rates);
        lines.push_back(mode + ", lfe on =" + std::to_string(header.lfeon));
    } else {
        lines.push_back("   Stream " + std::to_string(slot) + " is Dolby Digital");
        lines.push_back(rates);
        lines.push_back(mode + ", bsmod =" + std::to_string(header.bsmod));
    }
}

}  // namespace

AnalyserResult DDinfo(const AnalyserInput& input) {
    AnalyserResult result;
    std::uint16_t window = 0;
    bool syncFound = false;
    int headerBytesLeft = 0;
    FrameHeader header;
    for (const std::uint8_t byte : payloadRange(input.buffer, input.offset, input.length)) {
        window = static_cast<std::uint16_t>((window << 8) | byte);
        if (window == kSyncWord) {
            // Also while a header is read: such a byte is not a header byte.
            if (!syncFound) {
                syncFound = true;
                headerBytesLeft = kHeaderBytes;
            }
            continue;
        }
        if (headerBytesLeft == 0) {
            continue;
        }
        --headerBytesLeft;
        takeHeaderByte(header, kHeaderBytes - headerBytesLeft, byte, input);
        if (headerBytesLeft == 0) {
            const bool accepted = settle(header);
            // Rejected frames are reported too, so the user sees why the
            // search went on.
            report(header, input.slot, result.lines);
            if (accepted) {
                StreamFindings& findings = result.findings;
                findings.samplingRate = header.sampleRate;
                findings.bitRate = header.bitRate;
                findings.channelMode = std::string(kCodingModes[header.acmod]);
                if (header.isDolbyDigitalPlus()) {
                    findings.lfe = header.lfeon == 1;
                }
                return result;  // later sync words are ignored
            }
            syncFound = false;
        }
    }
    return result;
}

}  // namespace tarnwick
