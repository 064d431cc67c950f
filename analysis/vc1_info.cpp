#include "analysis/vc1_info.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "analysis/payload_range.h"
#include "base/text_format.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kFrameStartCode = 0x0000010D;
constexpr std::uint32_t kSequenceHeaderStartCode = 0x0000010F;

// Countdowns, in bytes. Sequence header bytes are numbered from 1, the first
// byte after its start code; each field is taken from the window on the byte
// that completes it.
constexpr int kFrameBytes = 4;     // a frame's first 4 bytes must be present for its PTS line
constexpr int kSequenceBytes = 6;  // bytes 1 to 6: profile ... DISPLAY_EXT
constexpr int kDisplayBytes = 4;   // bytes 7 to 10: display size, ASPECT_RATIO_FLAG, ASPECT_RATIO
constexpr int kRateBytes = 2;      // bytes 12 and 13: the rest of the frame rate fields

// The PTS line comes at the second frame after the first sequence header.
constexpr int kFramesToPts = 2;

// Sample aspect ratios by ASPECT_RATIO; 15 means explicit sizes follow.
constexpr const char* kAspectRatioTexts[16] = {
    "unspecified",
    "1:1 (square samples)",
    "12:11 (704x576 4:3)",
    "10:11 (704x480 4:3)",
    "16:11 (704x576 16:9)",
    "40:33 (704x480 16:9)",
    "24:11 (352x576 4:3)",
    "20:11 (352x480 4:3)",
    "32:11 (352x576 16:9)",
    "80:33 (352x480 16:9)",
    "18:11 (48$576 4:3)",
    "15:11 (48$480 4:3)",
    "64:33 (528x576 16:9)",
    "160:99 (528x480 16:9)",
    "Reserved",
    "",
};
constexpr int kExplicitAspectRatio = 15;

// Frame rate numerators by FRAMERATENR (1 to 7) and denominators by
// FRAMERATEDR (1 and 2); index 0 is the forbidden code.
constexpr std::uint32_t kFrameRateNumerators[8] = {0,     24000, 25000, 30000,
                                                   50000, 60000, 48000, 72000};
constexpr std::uint32_t kFrameRateDenominators[3] = {0, 1000, 1001};

constexpr std::uint32_t bits(std::uint32_t value, int high, int low) {
    return (value >> low) & ((1u << (high - low + 1)) - 1);
}

// General format, at most 15 significant digits, no trailing zeros. Formatted
// without the C locale, then given the user's decimal separator.
std::string formatDecimal(double value, char separator) {
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    std::string formatted(text, result.ptr);
    std::replace(formatted.begin(), formatted.end(), '.', separator);
    return formatted;
}

class SequenceHeaderScan {
  public:
    SequenceHeaderScan(const AnalyserInput& input, AnalyserResult& result)
        : pts_(input.pts),
          separator_(input.decimalSeparator),
          lines_(result.lines),
          findings_(result.findings) {}

    void scan(std::uint8_t byte) {
        window_ = (window_ << 8) | byte;
        if (window_ == kFrameStartCode) {
            onFrameStartCode();
        } else if (frameBytes_ > 0) {
            onFrameByte();
        } else if (window_ == kSequenceHeaderStartCode) {
            onSequenceHeaderStartCode();
        } else if (sequenceBytes_ > 0) {
            onSequenceByte(byte);
        } else if (displayBytes_ > 0) {
            onDisplayByte(byte);
        } else if (aspectBytes_ > 0) {
            onAspectByte(byte);
        } else if (rateBytes_ > 0) {
            onRateByte();
        }
    }

  private:
    void log(const std::string& text) { lines_.push_back("   " + text); }

    void onFrameStartCode() {
        ++frames_;
        if (sequenceSeen_) {
            frameBytes_ = kFrameBytes;
        }
    }

    void onFrameByte() {
        if (--frameBytes_ == 0 && ptsCountdown_ > 0 && --ptsCountdown_ == 0) {
            log("First Video PTS = " + hex(pts_, 16));
        }
    }

    void onSequenceHeaderStartCode() {
        if (!done_) {
            log("Sequence Header found");
            sequenceBytes_ = kSequenceBytes;
        }
        if (!sequenceSeen_) {
            log(std::to_string(frames_) + " frames before first I-frame");
            sequenceSeen_ = true;
            ptsCountdown_ = kFramesToPts;
        }
    }

    void onSequenceByte(std::uint8_t byte) {
        --sequenceBytes_;
        if (done_) {
            return;
        }
        switch (sequenceBytes_) {
            case 5:
                logProfileLevelAndChroma(byte);
                break;
            case 1:
                // MAX_CODED_WIDTH and MAX_CODED_HEIGHT fill bytes 3 to 5, in
                // units of two pixels less one.
                log("Size = " + std::to_string(2 * (bits(window_, 23, 12) + 1)) + "x" +
                    std::to_string(2 * (bits(window_, 11, 0) + 1)));
                findings_.width = static_cast<std::int32_t>(2 * (bits(window_, 23, 12) + 1));
                findings_.height = static_cast<std::int32_t>(2 * (bits(window_, 11, 0) + 1));
                break;
            case 0:
                log("Pulldown = " + std::to_string(bits(byte, 7, 7)));
                log("Interlace = " + std::to_string(bits(byte, 6, 6)));
                if (bits(byte, 1, 1) == 1) {  // DISPLAY_EXT
                    displayBytes_ = kDisplayBytes;
                }
                break;
            default:
                break;
        }
    }

    void logProfileLevelAndChroma(std::uint8_t byte) {
        log(bits(byte, 7, 6) == 3 ? "Advanced Profile" : "Reserved Profile");
        const std::uint32_t level = bits(byte, 5, 3);
        log(level > 4 ? std::string("Level = Reserved") : "Level = " + std::to_string(level));
        log(bits(byte, 2, 1) == 1 ? "Chroma Format = 4:2:0" : "Chroma Format = Reserved");
        findings_.profile = bits(byte, 7, 6) == 3 ? "Advanced" : "Reserved";
        findings_.level = level > 4 ? std::string("Reserved") : std::to_string(level);
    }

    void onDisplayByte(std::uint8_t byte) {
        --displayBytes_;
        if (done_) {
            return;
        }
        if (displayBytes_ == 2) {
            log("Display Horizontal size = " + std::to_string(bits(window_, 16, 3) + 1));
        } else if (displayBytes_ == 0) {
            log("Display Vertical size = " + std::to_string(bits(window_, 18, 5) + 1));
            if (bits(byte, 4, 4) == 1) {  // ASPECT_RATIO_FLAG
                aspectRatio_ = static_cast<int>(bits(byte, 3, 0));
                aspectBytes_ = 1;
                log(std::string("Aspect ratio = ") + kAspectRatioTexts[aspectRatio_]);
                if (aspectRatio_ != kExplicitAspectRatio) {
                    findings_.aspectRatio = kAspectRatioTexts[aspectRatio_];
                }
            }
        }
    }

    // Byte 11 opens with FRAMERATE_FLAG only when no explicit aspect sizes
    // came before it.
    void onAspectByte(std::uint8_t byte) {
        aspectBytes_ = 0;
        if (!done_ && aspectRatio_ != kExplicitAspectRatio && bits(byte, 7, 7) == 1) {
            rateBytes_ = kRateBytes;
        }
    }

    void onRateByte() {
        if (--rateBytes_ == 0 && !done_) {
            logFrameRate();
            done_ = true;
        }
    }

    // The window holds bytes 10 to 13; FRAMERATEIND is bit 6 of byte 11.
    void logFrameRate() {
        if (bits(window_, 22, 22) == 1) {
            const double rate = (bits(window_, 21, 6) + 1) / 32.0;  // FRAMERATEEXP
            log("Frame Rate =" + formatDecimal(rate, separator_));
            findings_.frameRateNumerator = bits(window_, 21, 6) + 1;
            findings_.frameRateDenominator = 32;
            return;
        }
        const std::uint32_t rateCode = bits(window_, 21, 14);   // FRAMERATENR
        const std::uint32_t scaleCode = bits(window_, 13, 10);  // FRAMERATEDR
        std::uint32_t numerator = 0;
        std::uint32_t denominator = 0;
        if (rateCode == 0) {
            log("Forbidden Frame Rate!");
        } else if (rateCode <= 7) {
            numerator = kFrameRateNumerators[rateCode];
        } else {
            log("Reserved Frame Rate!");
        }
        if (scaleCode == 0) {
            log("Forbidden Frame Rate!");
        } else if (scaleCode <= 2) {
            denominator = kFrameRateDenominators[scaleCode];
        } else {
            log("Reserved Frame Rate!");
        }
        // Without a valid denominator there is no rate to show: 0 stands for it.
        const double rate = denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
        log("Frame Rate = " + formatDecimal(rate, separator_) + " (" + std::to_string(numerator) +
            "/" + std::to_string(denominator) + ")");
        if (numerator != 0 && denominator != 0) {
            findings_.frameRateNumerator = numerator;
            findings_.frameRateDenominator = denominator;
        }
    }

    const std::uint32_t pts_;
    const char separator_;
    std::vector<std::string>& lines_;
    StreamFindings& findings_;
    std::uint32_t window_ = 0;
    int frames_ = 0;
    bool sequenceSeen_ = false;
    bool done_ = false;  // a frame rate line was logged: later headers are not reported
    int ptsCountdown_ = 0;
    int frameBytes_ = 0;
    int sequenceBytes_ = 0;
    int displayBytes_ = 0;
    int aspectBytes_ = 0;
    int rateBytes_ = 0;
    int aspectRatio_ = 0;
};

}  // namespace

AnalyserResult VC1info(const AnalyserInput& input) {
    AnalyserResult result;
    SequenceHeaderScan scan(input, result);
    for (const std::uint8_t byte : payloadRange(input.buffer, input.offset, input.length)) {
        scan.scan(byte);
    }
    return result;
}

}  // namespace tarnwick
