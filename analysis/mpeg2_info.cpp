/*
 * Reads an MPEG-2 video payload one byte at a time through Mpeg2Scan. The scan keeps the last four
 * bytes as a window to spot start codes, and uses countdowns to reach the bytes after each code
 * that hold a reported field. Log lines and findings are written straight into the caller's result
 * as each field completes, so their order follows the stream. The first sequence header starts a
 * PTS countdown, which picture coding extensions then run down.
 */
#include "analysis/mpeg2_info.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/payload_range.h"
#include "base/text_format.h"

namespace tarnwick {

namespace {

// Each code is compared with the whole four-byte window, so it matches only when the three-byte
// prefix and the code byte are the last four bytes taken.
constexpr std::uint32_t kPictureStartCode = 0x00000100;
constexpr std::uint32_t kSequenceHeaderCode = 0x000001B3;
constexpr std::uint32_t kExtensionStartCode = 0x000001B5;
// Extension identifiers are read from the high four bits of the byte after an extension start
// code.
constexpr unsigned kSequenceExtensionId = 1;
constexpr unsigned kPictureCodingExtensionId = 8;

// Bytes after a start code (or after an extension's identifier byte) that
// hold the fields we report.
constexpr int kSequenceHeaderBytes = 7;
// temporal_reference and picture_coding_type are complete after these two bytes.
constexpr int kPictureHeaderBytes = 2;
constexpr int kPictureCodingExtensionBytes = 5;
// The first video PTS is logged at the second picture coding extension
// after the first sequence header.
constexpr int kPicturesUntilPts = 2;

// Indexed by four-bit codes, so every value from 0 to 15 has an entry.
constexpr std::array<std::string_view, 16> kAspectRatios = {
    "forbidden", "square samples", "4:3",      "16:9",     "2.21:1",   "reserved",
    "reserved",  "reserved",       "reserved", "reserved", "reserved", "reserved",
    "reserved",  "reserved",       "reserved", "reserved"};
constexpr std::array<std::string_view, 16> kFrameRates = {
    "forbidden", "23.976",   "24",       "25",       "29.97",    "30",
    "50",        "59.94",    "60",       "reserved", "reserved", "reserved",
    "reserved",  "reserved", "reserved", "reserved"};
// The same rates as fractions; 0/0 where the code names none.
struct Fraction {
    std::uint32_t numerator;
    std::uint32_t denominator;
};
// Only the first nine entries are listed; codes 9 to 15 are value-initialised to 0/0, which the
// frame rate finding skips.
constexpr std::array<Fraction, 16> kFrameRateFractions = {{{0, 0},
                                                           {24000, 1001},
                                                           {24, 1},
                                                           {25, 1},
                                                           {30000, 1001},
                                                           {30, 1},
                                                           {50, 1},
                                                           {60000, 1001},
                                                           {60, 1}}};

// Fractional numbers are shown with the user's decimal separator.
std::string localized(std::string_view text, char decimalSeparator) {
    // Every '.' is replaced, so with ',' the rate "23.976" becomes "23,976" and the aspect ratio
    // "2.21:1" becomes "2,21:1".
    std::string result(text);
    for (char& c : result) {
        if (c == '.') {
            c = decimalSeparator;
        }
    }
    return result;
}

// Holds references to the result's lines and findings, so that result must outlive the scan.
class Mpeg2Scan {
  public:
    Mpeg2Scan(const AnalyserInput& input, AnalyserResult& result)
        : pts_(input.pts),
          separator_(input.decimalSeparator),
          lines_(result.lines),
          findings_(result.findings) {}

    // Shifts one byte in and takes the first step that applies to it.
    void take(std::uint8_t byte) {
        // The branches are tried in order and at most one runs per byte. Picture and sequence
        // header start codes therefore restart their countdowns even in mid-structure, while an
        // extension start code goes unseen during a sequence or picture header countdown.
        window_ = (window_ << 8) | byte;
        if (window_ == kPictureStartCode) {
            pictureBytesLeft_ = kPictureHeaderBytes;
        } else if (window_ == kSequenceHeaderCode) {
            startSequenceHeader();
        } else if (sequenceBytesLeft_ > 0) {
            takeSequenceHeaderByte();
        } else if (pictureBytesLeft_ > 0) {
            if (--pictureBytesLeft_ == 0) {
                checkPictureCodingType();
            }
        } else if (window_ == kExtensionStartCode) {
            identifierBytePending_ = true;
        } else if (identifierBytePending_) {
            identifierBytePending_ = false;
            takeExtensionIdentifier(byte >> 4);
        } else if (pictureExtensionBytesLeft_ > 0) {
            // Acts on the fourth byte after the identifier byte, when the countdown drops to 1;
            // the fifth byte is only consumed.
            if (--pictureExtensionBytesLeft_ == 1) {
                countPictureTowardsPts();
            }
        } else if (sequenceExtensionBytePending_) {
            sequenceExtensionBytePending_ = false;
            takeProgressiveFlag(byte);
        }
    }

  private:
    void startSequenceHeader() {
        sequenceBytesLeft_ = kSequenceHeaderBytes;
        // Lines are logged only at the first sequence header, and the PTS countdown starts there.
        if (!sequenceSeen_) {
            lines_.push_back("   Sequence Header found");
            lines_.push_back("   " + std::to_string(picturesBeforeSequence_) +
                             " frames before first Sequence Header");
            sequenceSeen_ = true;
            ptsCountdown_ = kPicturesUntilPts;
        }
        // Reset at every header, but only the count before the first header is logged; it counts
        // picture coding extensions, not picture start codes.
        picturesBeforeSequence_ = 0;
    }

    // Once the progressive line is out, no sequence header field is logged.
    void takeSequenceHeaderByte() {
        // The decrement comes before the gate, so the countdown still ends on schedule once the
        // progressive line is out. Cases are by bytes left, so case 4 is the third byte after the
        // start code.
        --sequenceBytesLeft_;
        if (extensionPrinted_) {
            return;
        }
        switch (sequenceBytesLeft_) {
            // E.g. bytes 0x2D 0x02 0x40 give 0x2D0 = 720 wide and 0x240 = 576 high.
            case 4: {  // third byte: the window holds the two 12-bit sizes
                const std::uint32_t width = (window_ >> 12) & 0xFFF;
                const std::uint32_t height = window_ & 0xFFF;
                lines_.push_back("   size = " + std::to_string(width) + "x" +
                                 std::to_string(height));
                findings_.width = static_cast<std::int32_t>(width);
                findings_.height = static_cast<std::int32_t>(height);
                break;
            }
            // E.g. byte 0x33 gives aspect code 3, "16:9", and rate code 3, "25"; the finding keeps
            // the unlocalised aspect text.
            case 3: {  // fourth byte: aspect_ratio_information, frame_rate_code
                lines_.push_back("   Aspect ratio = " +
                                 localized(kAspectRatios[(window_ >> 4) & 0x0F], separator_));
                lines_.push_back("   Frame rate = " +
                                 localized(kFrameRates[window_ & 0x0F], separator_));
                findings_.aspectRatio = std::string(kAspectRatios[(window_ >> 4) & 0x0F]);
                const Fraction rate = kFrameRateFractions[window_ & 0x0F];
                if (rate.denominator != 0) {
                    findings_.frameRateNumerator = rate.numerator;
                    findings_.frameRateDenominator = rate.denominator;
                }
                break;
            }
            // bit_rate_value spans bytes 5 and 6 and the top two bits of byte 7, which are bits 23
            // to 6 of the window. It counts units of 400 bit/s, so 20000 gives 8000000 bps.
            case 0: {  // seventh byte: the window ends with the 18-bit bit_rate_value
                const std::uint32_t bitRateValue = (window_ >> 6) & 0x3FFFF;
                lines_.push_back(
                    "  Sequence header bitrate = " + std::to_string(bitRateValue * 400) + " bps");
                findings_.bitRate = std::int64_t{bitRateValue} * 400;
                break;
            }
            default:
                break;
        }
    }

    void checkPictureCodingType() {
        // After the two header bytes, picture_coding_type sits in bits 5 to 3 of the last byte.
        // Only codes 1 to 3 pass; any other is logged.
        const std::uint32_t codingType = (window_ >> 3) & 0x07;
        if (codingType == 0 || codingType > 3) {
            lines_.push_back("   illegal picture_coding_type = " + std::to_string(codingType));
        }
    }

    void takeExtensionIdentifier(unsigned identifier) {
        if (identifier == kPictureCodingExtensionId) {
            // Every picture coding extension is counted, before or after a sequence header, but
            // the PTS countdown is armed only once a header has been seen.
            ++picturesBeforeSequence_;
            if (sequenceSeen_) {
                pictureExtensionBytesLeft_ = kPictureCodingExtensionBytes;
            }
        } else if (identifier == kSequenceExtensionId) {
            sequenceExtensionBytePending_ = true;
        }
    }

    void countPictureTowardsPts() {
        // E.g. the first header sets the countdown to 2. The first picture coding extension after
        // it brings it to 1, and the second logs the PTS, once.
        if (ptsCountdown_ > 0 && --ptsCountdown_ == 0) {
            lines_.push_back("   First Video PTS = " + hex8(pts_));
        }
    }

    void takeProgressiveFlag(std::uint8_t byte) {
        if (extensionPrinted_) {
            return;
        }
        // This byte holds the low four bits of profile_and_level_indication, then
        // progressive_sequence at bit 3, so 0x48 reads 1.
        lines_.push_back("   Progressive Sequence = " + std::to_string((byte >> 3) & 0x01));
        findings_.progressive = ((byte >> 3) & 0x01) == 1;
        // This also stops sequence header fields from being logged, so later headers add nothing.
        extensionPrinted_ = true;
    }

    const std::uint32_t pts_;
    const char separator_;
    std::vector<std::string>& lines_;
    StreamFindings& findings_;

    // The last four bytes taken, with the newest in the low byte.
    std::uint32_t window_ = 0;
    bool sequenceSeen_ = false;
    bool extensionPrinted_ = false;
    int picturesBeforeSequence_ = 0;
    int ptsCountdown_ = 0;
    int sequenceBytesLeft_ = 0;
    int pictureBytesLeft_ = 0;
    // Set by an extension start code; the high nibble of the next byte picks the extension.
    bool identifierBytePending_ = false;
    int pictureExtensionBytesLeft_ = 0;
    bool sequenceExtensionBytePending_ = false;
};

}  // namespace

AnalyserResult MPEG2info(const AnalyserInput& input) {
    AnalyserResult result;
    // A fresh scan for each call, so no state carries over between packets.
    Mpeg2Scan scan(input, result);
    for (const std::uint8_t byte : payloadRange(input.buffer, input.offset, input.length)) {
        scan.take(byte);
    }
    return result;
}

}  // namespace tarnwick
