/*
 * Writes VC-1 sequence headers, entry points and frames as start-code units. Header fields are
 * packed most significant bit first, in the order and widths of the bitstream syntax. Optional
 * fields are written only when their flag is set, and the data closes with flushing bits. vc1Unit
 * adds the 00 00 01 start code and its suffix, and inserts escape bytes so that the payload cannot
 * mimic a start code.
 */
#include "sample/vc1_headers.h"

#include <stdexcept>

#include "base/bit_writer.h"

namespace tarnwick::sample {

namespace {

// ASPECT_RATIO 15 means the ratio follows explicitly as two 8-bit sizes.
constexpr std::uint32_t kExplicitAspectRatio = 15;
// HRD_NUM_LEAKY_BUCKETS is a 5-bit field, so at most 31 buckets fit.
constexpr std::size_t kMaxLeakyBuckets = 31;

// The end of a unit's data: a 1 bit, then 0 bits up to the byte boundary.
void putFlushingBits(BitWriter& w) {
    // The trailing 1 bit marks where the data ends. If the data already ends on a byte boundary, a
    // whole 0x80 byte is added.
    w.putBits(1, 1);
    w.alignWithZeros();
}

}  // namespace

Bytes vc1Unit(std::uint8_t startCodeSuffix, const Bytes& data) {
    Bytes out = {0x00, 0x00, 0x01, startCodeSuffix};
    int zeros = 0;
    for (const std::uint8_t byte : data) {
        // After two zero bytes, a byte of 0-3 gets 0x03 written before it and the zero count
        // restarts. For example, 00 00 01 becomes 00 00 03 01, and 00 00 00 00 becomes 00 00 03 00
        // 00.
        if (zeros >= 2 && byte <= 0x03) {
            out.push_back(0x03);
            zeros = 0;
        }
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

Bytes vc1SequenceHeader(const Vc1SequenceFields& f) {
    if (f.leakyBuckets.size() > kMaxLeakyBuckets) {
        throw std::invalid_argument("vc1SequenceHeader: more than 31 leaky buckets");
    }
    // The RESERVED bit is written as 1 whatever the fields hold.
    BitWriter w;
    w.putBits(2, f.profile);          // PROFILE
    w.putBits(3, f.level);            // LEVEL
    w.putBits(2, f.colordiffFormat);  // COLORDIFF_FORMAT
    w.putBits(3, f.frmrtqPostproc);   // FRMRTQ_POSTPROC
    w.putBits(5, f.bitrtqPostproc);   // BITRTQ_POSTPROC
    w.putBit(f.postprocFlag);         // POSTPROCFLAG
    w.putBits(12, f.maxCodedWidth);   // MAX_CODED_WIDTH
    w.putBits(12, f.maxCodedHeight);  // MAX_CODED_HEIGHT
    w.putBit(f.pulldown);             // PULLDOWN
    w.putBit(f.interlace);            // INTERLACE
    w.putBit(f.tfcntrFlag);           // TFCNTRFLAG
    w.putBit(f.finterpFlag);          // FINTERPFLAG
    w.putBits(1, 1);                  // RESERVED: always 1
    w.putBit(f.psf);                  // PSF
    w.putBit(f.displayExt);           // DISPLAY_EXT
    // The display extension's fields exist only when DISPLAY_EXT is set, and each group inside it
    // only when its own flag is set.
    if (f.displayExt) {
        w.putBits(14, f.dispHorizSize);  // DISP_HORIZ_SIZE
        w.putBits(14, f.dispVertSize);   // DISP_VERT_SIZE
        w.putBit(f.aspectRatioFlag);     // ASPECT_RATIO_FLAG
        if (f.aspectRatioFlag) {
            w.putBits(4, f.aspectRatio);  // ASPECT_RATIO
            if (f.aspectRatio == kExplicitAspectRatio) {
                w.putBits(8, f.aspectHorizSize);  // ASPECT_HORIZ_SIZE
                w.putBits(8, f.aspectVertSize);   // ASPECT_VERT_SIZE
            }
        }
        w.putBit(f.framerateFlag);  // FRAMERATE_FLAG
        if (f.framerateFlag) {
            w.putBit(f.framerateInd);  // FRAMERATEIND
            // With FRAMERATEIND set the rate is one 16-bit value; otherwise it is a numerator
            // index and a denominator index.
            if (f.framerateInd) {
                w.putBits(16, f.framerateExp);  // FRAMERATEEXP
            } else {
                w.putBits(8, f.framerateNr);  // FRAMERATENR
                w.putBits(4, f.framerateDr);  // FRAMERATEDR
            }
        }
        w.putBit(f.colorFormatFlag);  // COLOR_FORMAT_FLAG
        if (f.colorFormatFlag) {
            w.putBits(8, f.colorPrim);     // COLOR_PRIM
            w.putBits(8, f.transferChar);  // TRANSFER_CHAR
            w.putBits(8, f.matrixCoef);    // MATRIX_COEF
        }
    }
    w.putBit(f.hrdParamFlag);  // HRD_PARAM_FLAG
    if (f.hrdParamFlag) {
        // The bucket count is taken from the vector's size, so the count and the number of entries
        // written always agree.
        w.putBits(5, static_cast<std::uint32_t>(f.leakyBuckets.size()));  // HRD_NUM_LEAKY_BUCKETS
        w.putBits(4, f.bitRateExponent);                                  // BIT_RATE_EXPONENT
        w.putBits(4, f.bufferSizeExponent);                               // BUFFER_SIZE_EXPONENT
        for (const Vc1LeakyBucket& bucket : f.leakyBuckets) {
            w.putBits(16, bucket.rate);    // HRD_RATE[n]
            w.putBits(16, bucket.buffer);  // HRD_BUFFER[n]
        }
    }
    putFlushingBits(w);
    return vc1Unit(kVc1SequenceHeaderCode, w.bytes());
}

Bytes vc1EntryPoint(const Vc1EntryPointFields& f) {
    BitWriter w;
    w.putBit(f.brokenLink);     // BROKEN_LINK
    w.putBit(f.closedEntry);    // CLOSED_ENTRY
    w.putBit(f.panscanFlag);    // PANSCAN_FLAG
    w.putBit(f.refdistFlag);    // REFDIST_FLAG
    w.putBit(f.loopfilter);     // LOOPFILTER
    w.putBit(f.fastuvmc);       // FASTUVMC
    w.putBit(f.extendedMv);     // EXTENDED_MV
    w.putBits(2, f.dquant);     // DQUANT
    w.putBit(f.vstransform);    // VSTRANSFORM
    w.putBit(f.overlap);        // OVERLAP
    w.putBits(2, f.quantizer);  // QUANTIZER
    // The entry point has no count of its own: a reader takes the number of HRD_FULL bytes from
    // the sequence header's bucket count. hrdFull's size must therefore match that count.
    for (const std::uint32_t fullness : f.hrdFull) {
        w.putBits(8, fullness);  // HRD_FULL[n]
    }
    w.putBit(f.codedSizeFlag);  // CODED_SIZE_FLAG
    if (f.codedSizeFlag) {
        w.putBits(12, f.codedWidth);   // CODED_WIDTH
        w.putBits(12, f.codedHeight);  // CODED_HEIGHT
    }
    if (f.extendedMv) {
        w.putBit(f.extendedDmv);  // EXTENDED_DMV
    }
    w.putBit(f.rangeMapyFlag);  // RANGE_MAPY_FLAG
    if (f.rangeMapyFlag) {
        w.putBits(3, f.rangeMapy);  // RANGE_MAPY
    }
    w.putBit(f.rangeMapuvFlag);  // RANGE_MAPUV_FLAG
    if (f.rangeMapuvFlag) {
        w.putBits(3, f.rangeMapuv);  // RANGE_MAPUV
    }
    putFlushingBits(w);
    return vc1Unit(kVc1EntryPointCode, w.bytes());
}

// The picture bytes are already coded; only the start code and the escape bytes are added.
Bytes vc1Frame(const Bytes& picture) {
    return vc1Unit(kVc1FrameCode, picture);
}

}  // namespace tarnwick::sample
