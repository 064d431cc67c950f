#pragma once

// VC-1 advanced-profile units as they appear in an elementary stream: start
// code 00 00 01 xx, the unit's fields in bitstream order, flushing bits, and
// emulation prevention bytes.

#include <cstdint>
#include <vector>

#include "sample/evo_builder.h"

namespace tarnwick::sample {

// Start code suffixes of the units the builder writes.
inline constexpr std::uint8_t kVc1FrameCode = 0x0D;
inline constexpr std::uint8_t kVc1EntryPointCode = 0x0E;
inline constexpr std::uint8_t kVc1SequenceHeaderCode = 0x0F;

struct Vc1LeakyBucket {
    std::uint32_t rate = 0;    // HRD_RATE[n] (16 bits)
    std::uint32_t buffer = 0;  // HRD_BUFFER[n] (16 bits)
};

// The fields of an advanced-profile sequence header, named after their
// bitstream fields and holding the coded values (a width of 1920 is coded as
// 959). The defaults describe 1920x1080 progressive at 24000/1001 with 3:2
// pulldown, square samples, BT.709 colour.
struct Vc1SequenceFields {
    std::uint32_t profile = 3;             // PROFILE (2): 3 is the advanced profile
    std::uint32_t level = 3;               // LEVEL (3)
    std::uint32_t colordiffFormat = 1;     // COLORDIFF_FORMAT (2): 1 is 4:2:0
    std::uint32_t frmrtqPostproc = 7;      // FRMRTQ_POSTPROC (3)
    std::uint32_t bitrtqPostproc = 31;     // BITRTQ_POSTPROC (5)
    bool postprocFlag = false;             // POSTPROCFLAG
    std::uint32_t maxCodedWidth = 959;     // MAX_CODED_WIDTH (12): width / 2 - 1
    std::uint32_t maxCodedHeight = 539;    // MAX_CODED_HEIGHT (12): height / 2 - 1
    bool pulldown = true;                  // PULLDOWN
    bool interlace = false;                // INTERLACE
    bool tfcntrFlag = false;               // TFCNTRFLAG
    bool finterpFlag = false;              // FINTERPFLAG
    bool psf = false;                      // PSF
    bool displayExt = true;                // DISPLAY_EXT: the fields down to matrixCoef follow
    std::uint32_t dispHorizSize = 1919;    // DISP_HORIZ_SIZE (14): width - 1
    std::uint32_t dispVertSize = 1079;     // DISP_VERT_SIZE (14): height - 1
    bool aspectRatioFlag = true;           // ASPECT_RATIO_FLAG
    std::uint32_t aspectRatio = 1;         // ASPECT_RATIO (4): 1 is 1:1, 15 sends the sizes below
    std::uint32_t aspectHorizSize = 0;     // ASPECT_HORIZ_SIZE (8), with ASPECT_RATIO 15
    std::uint32_t aspectVertSize = 0;      // ASPECT_VERT_SIZE (8), with ASPECT_RATIO 15
    bool framerateFlag = true;             // FRAMERATE_FLAG
    bool framerateInd = false;             // FRAMERATEIND: false for NR/DR, true for EXP
    std::uint32_t framerateNr = 1;         // FRAMERATENR (8): 1 is 24000
    std::uint32_t framerateDr = 2;         // FRAMERATEDR (4): 2 is 1001
    std::uint32_t framerateExp = 0;        // FRAMERATEEXP (16): rate * 32 - 1
    bool colorFormatFlag = true;           // COLOR_FORMAT_FLAG
    std::uint32_t colorPrim = 1;           // COLOR_PRIM (8): 1 is BT.709
    std::uint32_t transferChar = 1;        // TRANSFER_CHAR (8)
    std::uint32_t matrixCoef = 1;          // MATRIX_COEF (8)
    bool hrdParamFlag = false;             // HRD_PARAM_FLAG: the fields below follow
    std::uint32_t bitRateExponent = 0;     // BIT_RATE_EXPONENT (4)
    std::uint32_t bufferSizeExponent = 0;  // BUFFER_SIZE_EXPONENT (4)
    std::vector<Vc1LeakyBucket> leakyBuckets;  // HRD_NUM_LEAKY_BUCKETS (5) is their count
};

struct Vc1EntryPointFields {
    bool brokenLink = false;             // BROKEN_LINK
    bool closedEntry = true;             // CLOSED_ENTRY
    bool panscanFlag = false;            // PANSCAN_FLAG
    bool refdistFlag = true;             // REFDIST_FLAG
    bool loopfilter = true;              // LOOPFILTER
    bool fastuvmc = false;               // FASTUVMC
    bool extendedMv = false;             // EXTENDED_MV
    std::uint32_t dquant = 0;            // DQUANT (2)
    bool vstransform = true;             // VSTRANSFORM
    bool overlap = false;                // OVERLAP
    std::uint32_t quantizer = 0;         // QUANTIZER (2)
    std::vector<std::uint32_t> hrdFull;  // HRD_FULL[n] (8), one per leaky bucket of the sequence
    bool codedSizeFlag = false;          // CODED_SIZE_FLAG
    std::uint32_t codedWidth = 0;        // CODED_WIDTH (12): width / 2 - 1
    std::uint32_t codedHeight = 0;       // CODED_HEIGHT (12): height / 2 - 1
    bool extendedDmv = false;            // EXTENDED_DMV, with EXTENDED_MV
    bool rangeMapyFlag = false;          // RANGE_MAPY_FLAG
    std::uint32_t rangeMapy = 0;         // RANGE_MAPY (3)
    bool rangeMapuvFlag = false;         // RANGE_MAPUV_FLAG
    std::uint32_t rangeMapuv = 0;        // RANGE_MAPUV (3)
};

// 00 00 01 0F and the sequence header. Throws std::invalid_argument when a
// field does not fit its width or the bucket count exceeds 31.
Bytes vc1SequenceHeader(const Vc1SequenceFields& fields);

// 00 00 01 0E and the entry point header. `fields.hrdFull` must hold one
// value per leaky bucket of the sequence header it belongs to.
Bytes vc1EntryPoint(const Vc1EntryPointFields& fields);

// 00 00 01 0D and the picture data, given already coded.
Bytes vc1Frame(const Bytes& picture);

// A start code and the unit's data with an emulation prevention byte 03
// inserted wherever two 00 bytes would be followed by 00, 01, 02 or 03.
Bytes vc1Unit(std::uint8_t startCodeSuffix, const Bytes& data);

}  // namespace tarnwick::sample
