#include "analysis/h264_info.h"

#include <string>
#include <vector>

#include "analysis/payload_range.h"
#include "base/text_format.h"

namespace tarnwick {

namespace {

// A start code followed by the NAL header byte; only the last four bytes are
// compared, so a four-byte start code matches as well.
constexpr std::uint32_t kAccessUnitDelimiter = 0x00000109;
// Sequence parameter sets with nal_ref_idc 1 and 3; nal_ref_idc 2 (0x47) is
// not looked for.
constexpr std::uint32_t kSequenceParameterSetRef1 = 0x00000127;
constexpr std::uint32_t kSequenceParameterSetRef3 = 0x00000167;

// profile_idc, the constraint flags and level_idc: the three bytes after the
// parameter set's NAL header.
constexpr int kParameterBytes = 3;

// The PTS line comes at the delimiter after the first I picture's delimiter.
constexpr int kDelimitersToPts = 2;

constexpr int kPrimaryPicTypeI = 0;  // I slices only
constexpr int kLevelIdc1b = 11;      // level 1b when constraint_set3_flag is set

const char* profileText(std::uint8_t profileIdc) {
    switch (profileIdc) {
        case 66:
            return "Baseline Profile";
        case 77:
            return "Main Profile";
        case 88:
            return "Extended Profile";
        case 100:
            return "High Profile";
        case 110:
            return "High 10 Profile";
        case 122:
            return "High 4:2:2 Profile";
        case 144:
            return "High 4:4:4 Profile";
        default:
            return "Unknown Profile";
    }
}

// level_idc is ten times the level: 41 is shown as "41", 9 as "09".
std::string levelText(std::uint8_t levelIdc, bool constraintSet3) {
    if (levelIdc == kLevelIdc1b && constraintSet3) {
        return "1b";
    }
    return std::to_string(levelIdc / 10) + std::to_string(levelIdc % 10);
}

class AccessUnitScan {
  public:
    AccessUnitScan(const AnalyserInput& input, AnalyserResult& result)
        : pts_(input.pts), lines_(result.lines), findings_(result.findings) {}

    void scan(std::uint8_t byte) {
        window_ = (window_ << 8) | byte;
        if (window_ == kAccessUnitDelimiter) {
            delimiterByte_ = 1;
        } else if (delimiterByte_ > 0) {
            onDelimiterByte(byte);
        } else if (window_ == kSequenceParameterSetRef1 || window_ == kSequenceParameterSetRef3) {
            parameterBytes_ = kParameterBytes;
        } else if (parameterBytes_ > 0) {
            onParameterByte(byte);
        }
    }

  private:
    void log(const std::string& text) { lines_.push_back("   " + text); }

    void onDelimiterByte(std::uint8_t byte) {
        delimiterByte_ = 0;
        const int primaryPicType = byte >> 5;
        if (!iFound_ && primaryPicType == kPrimaryPicTypeI) {
            log(std::to_string(accessUnits_) + " frames before first I-frame");
            iFound_ = true;
            ptsCountdown_ = kDelimitersToPts;
        }
        if (ptsCountdown_ > 0 && --ptsCountdown_ == 0) {
            log("First Video PTS = " + hex8(pts_));
        }
        ++accessUnits_;
    }

    void onParameterByte(std::uint8_t byte) {
        --parameterBytes_;
        if (levelPrinted_) {
            return;
        }
        switch (parameterBytes_) {
            case 2:
                log(profileText(byte));
                profileIdc_ = byte;
                break;
            case 1:
                constraintSet3_ = (byte & 0x10) != 0;
                break;
            case 0: {
                log("Level = " + levelText(byte, constraintSet3_));
                levelPrinted_ = true;
                const std::string profile = profileText(profileIdc_);
                findings_.profile = profile.substr(0, profile.rfind(" Profile"));
                findings_.level = byte == kLevelIdc1b && constraintSet3_
                                      ? std::string("1b")
                                      : std::to_string(byte / 10) + "." + std::to_string(byte % 10);
                break;
            }
            default:
                break;
        }
    }

    const std::uint32_t pts_;
    std::vector<std::string>& lines_;
    StreamFindings& findings_;
    std::uint8_t profileIdc_ = 0;
    std::uint32_t window_ = 0;
    int delimiterByte_ = 0;
    int accessUnits_ = 0;
    bool iFound_ = false;  // the frames-before line was logged
    int ptsCountdown_ = 0;
    int parameterBytes_ = 0;
    bool constraintSet3_ = false;
    bool levelPrinted_ = false;  // only the first parameter set is reported
};

}  // namespace

AnalyserResult H264info(const AnalyserInput& input) {
    AnalyserResult result;
    AccessUnitScan scan(input, result);
    for (const std::uint8_t byte : payloadRange(input.buffer, input.offset, input.length)) {
        scan.scan(byte);
    }
    return result;
}

}  // namespace tarnwick
