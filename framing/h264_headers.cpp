/*
 * Reads the few fields of H.264 parameter sets and slice headers that the framer needs. Each
 * parser first copies the NAL unit, without its header byte and emulation-prevention bytes, into a
 * bounded payload. It then walks that payload with a BitReader and Exp-Golomb decoders. The
 * sequence set parser skips the fields it does not keep, such as scaling lists, bit depths and
 * most of the VUI, to reach sizes, timing and picture-order settings. It checks overrun and ranges
 * only at the end, so a damaged set gives nullopt rather than a partly filled one. Slice parsers
 * read at most the first 32 NAL bytes and need the slice's sequence set for the widths of its
 * fields.
 */
#include "framing/h264_headers.h"

#include <algorithm>
#include <array>

#include "base/bit_reader.h"
#include "framing/sample_aspect.h"

namespace tarnwick::framing {

namespace {

// Enough of a slice header or parameter set for the fields read here; the
// scaling lists of a sequence set take at most a few hundred bytes.
constexpr std::size_t kMaxPayloadBytes = 1024;
// This aspect_ratio_idc value is followed by an explicit 16-bit sample width and height instead of
// a table entry.
constexpr std::uint32_t kExtendedSar = 255;
// Ids above these limits make a set or a picture set reference damaged.
constexpr std::uint32_t kMaxSequenceSetId = 31;
constexpr std::uint32_t kMaxPictureSetId = 255;
// Exp-Golomb codes longer than this are damage.
constexpr int kMaxLeadingZeros = 31;

// ue(v)
std::uint32_t unsignedCode(BitReader& bits) {
    // Counts leading zeros, and the loop also consumes the terminating 1. For example, the bits
    // 00111 give zeros = 2, then a 2-bit read of 3, so the value is 4 - 1 + 3 = 6.
    int zeros = 0;
    while (bits.bit() == 0) {
        if (bits.overrun() || ++zeros > kMaxLeadingZeros) {
            return 0;
        }
    }
    // A lone 1 bit is code 0, returned here without a zero-width read.
    if (zeros == 0) {
        return 0;
    }
    return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + bits.bits(zeros));
}

// se(v)
std::int32_t signedCode(BitReader& bits) {
    const std::uint32_t code = unsignedCode(bits);
    // Odd codes map to positive values and even codes to negative ones: 1 gives 1, 2 gives -1, 3
    // gives 2 and 4 gives -2.
    const auto magnitude = static_cast<std::int32_t>((code + 1) / 2);
    return code % 2 == 1 ? magnitude : -magnitude;
}

void skipScalingList(BitReader& bits, int size) {
    std::int32_t last = 8;
    std::int32_t next = 8;
    for (int n = 0; n < size && !bits.overrun(); ++n) {
        if (next != 0) {
            // Deltas are read only while the next scale is nonzero. Once it reaches 0, the
            // remaining entries repeat the last scale and read no more bits. The +256 keeps the
            // remainder in the range 0 to 255.
            next = (last + signedCode(bits) + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
}

// These profile_idc values are the ones whose sequence sets carry chroma format, bit depths and
// scaling matrices.
bool hasChromaFields(std::uint8_t profile) {
    static constexpr std::array<std::uint8_t, 12> kProfiles = {100, 110, 122, 244, 44,  83,
                                                               86,  118, 128, 138, 139, 134};
    for (const std::uint8_t p : kProfiles) {
        if (p == profile) {
            return true;
        }
    }
    return profile == 135;
}

void readVui(BitReader& bits, H264SequenceSet& set) {
    if (bits.bit() == 1) {  // aspect_ratio_info_present_flag
        const std::uint32_t idc = bits.bits(8);
        if (idc == kExtendedSar) {
            set.sampleWidth = bits.bits(16);
            set.sampleHeight = bits.bits(16);
        } else if (idc < kSampleAspects.size()) {
            set.sampleWidth = kSampleAspects[idc].width;
            set.sampleHeight = kSampleAspects[idc].height;
        }
    }
    // The overscan and signal-type fields are read only to get past them to timing_info. Nothing
    // after timing_info is read.
    if (bits.bit() == 1) {  // overscan_info_present_flag
        bits.bit();
    }
    if (bits.bit() == 1) {  // video_signal_type_present_flag
        bits.bits(4);
        if (bits.bit() == 1) {  // colour_description_present_flag
            bits.bits(24);
        }
    }
    if (bits.bit() == 1) {  // chroma_loc_info_present_flag
        unsignedCode(bits);
        unsignedCode(bits);
    }
    if (bits.bit() == 1) {  // timing_info_present_flag
        // The framer makes a frame last 2 * unitsInTick / timeScale; 1001 and 60000 give
        // 33,366,667 ns.
        set.unitsInTick = bits.bits(32);
        set.timeScale = bits.bits(32);
    }
}

}  // namespace

std::vector<std::uint8_t> h264Payload(std::span<const std::uint8_t> nal) {
    std::vector<std::uint8_t> out;
    int zeros = 0;
    // Skips the header byte at index 0 and stops at kMaxPayloadBytes. A 0x03 after two zeros is
    // dropped, so 00 00 03 01 becomes 00 00 01.
    for (std::size_t n = 1; n < nal.size() && out.size() < kMaxPayloadBytes; ++n) {
        if (zeros >= 2 && nal[n] == 0x03) {
            zeros = 0;
            continue;
        }
        out.push_back(nal[n]);
        zeros = nal[n] == 0 ? zeros + 1 : 0;
    }
    return out;
}

std::optional<H264SequenceSet> parseH264SequenceSet(std::span<const std::uint8_t> nal) {
    const std::vector<std::uint8_t> payload = h264Payload(nal);
    BitReader bits(payload);
    H264SequenceSet set;
    // The profile, constraint and level bytes are also copied into the avcC record.
    set.profile = static_cast<std::uint8_t>(bits.bits(8));
    set.constraints = static_cast<std::uint8_t>(bits.bits(8));
    set.level = static_cast<std::uint8_t>(bits.bits(8));
    set.id = unsignedCode(bits);
    // Profiles without chroma fields are 4:2:0, which is chroma format 1.
    std::uint32_t chromaFormat = 1;
    if (hasChromaFields(set.profile)) {
        chromaFormat = unsignedCode(bits);
        if (chromaFormat == 3) {
            set.separateColourPlanes = bits.bit() == 1;
        }
        unsignedCode(bits);     // bit_depth_luma_minus8
        unsignedCode(bits);     // bit_depth_chroma_minus8
        bits.bit();             // qpprime_y_zero_transform_bypass_flag
        if (bits.bit() == 1) {  // seq_scaling_matrix_present_flag
            // There are 12 lists for 4:4:4 and 8 otherwise; the first six have 16 entries and the
            // rest 64.
            for (int n = 0; n < (chromaFormat == 3 ? 12 : 8); ++n) {
                if (bits.bit() == 1) {
                    skipScalingList(bits, n < 6 ? 16 : 64);
                }
            }
        }
    }
    set.frameNumBits = unsignedCode(bits) + 4;
    const std::uint32_t orderType = unsignedCode(bits);
    set.orderType = orderType;
    if (orderType == 0) {
        set.orderLsbBits = unsignedCode(bits) + 4;
    } else if (orderType == 1) {
        bits.bit();
        signedCode(bits);
        signedCode(bits);
        const std::uint32_t cycle = unsignedCode(bits);
        for (std::uint32_t n = 0; n < cycle && !bits.overrun(); ++n) {
            signedCode(bits);
        }
    }
    unsignedCode(bits);  // max_num_ref_frames
    bits.bit();          // gaps_in_frame_num_value_allowed_flag
    const std::uint32_t widthMbs = unsignedCode(bits) + 1;
    // This height is counted in map units, which is doubled into rows of macroblock pairs in
    // codedHeight when frames are not macroblocks only.
    const std::uint32_t heightUnits = unsignedCode(bits) + 1;
    set.frameMbsOnly = bits.bit() == 1;
    if (!set.frameMbsOnly) {
        bits.bit();  // mb_adaptive_frame_field_flag
    }
    bits.bit();  // direct_8x8_inference_flag
    std::uint32_t crop[4] = {0, 0, 0, 0};
    if (bits.bit() == 1) {  // frame_cropping_flag
        for (std::uint32_t& edge : crop) {
            edge = unsignedCode(bits);
        }
    }
    if (bits.bit() == 1) {  // vui_parameters_present_flag
        readVui(bits, set);
    }
    const bool monochrome = chromaFormat == 0 || set.separateColourPlanes;
    // Crop offsets count in chroma samples. For 1920x1080 4:2:0 frames with 120 by 68 macroblocks
    // and a bottom crop of 4, cropY is 2, so the height is 1088 - 8 = 1080.
    const std::uint32_t cropX = monochrome || chromaFormat == 3 ? 1 : 2;
    const std::uint32_t cropY =
        (monochrome || chromaFormat != 1 ? 1 : 2) * (set.frameMbsOnly ? 1 : 2);
    const std::uint32_t codedHeight = heightUnits * 16 * (set.frameMbsOnly ? 1 : 2);
    // Cropping must leave at least one pixel each way, and both sizes are capped at 1024 units.
    if (bits.overrun() || set.id > kMaxSequenceSetId || set.frameNumBits > 16 ||
        set.orderLsbBits > 16 || chromaFormat > 3 || widthMbs > 1024 || heightUnits > 1024 ||
        (crop[0] + crop[1]) * cropX >= widthMbs * 16 ||
        (crop[2] + crop[3]) * cropY >= codedHeight) {
        return std::nullopt;
    }
    set.width = widthMbs * 16 - (crop[0] + crop[1]) * cropX;
    set.height = codedHeight - (crop[2] + crop[3]) * cropY;
    return set;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> parseH264PictureSetIds(
    std::span<const std::uint8_t> nal) {
    const std::vector<std::uint8_t> payload = h264Payload(nal);
    BitReader bits(payload);
    const std::uint32_t id = unsignedCode(bits);
    const std::uint32_t sequence = unsignedCode(bits);
    if (bits.overrun() || id > kMaxPictureSetId || sequence > kMaxSequenceSetId) {
        return std::nullopt;
    }
    return std::pair{id, sequence};
}

// Reads first_mb_in_slice, slice_type and then the picture set id. The framer needs that id to
// find the sequence set before it can run the full parse.
std::optional<std::uint32_t> h264SlicePictureSet(std::span<const std::uint8_t> nal) {
    const std::vector<std::uint8_t> payload =
        h264Payload(nal.first(std::min<std::size_t>(nal.size(), 32)));
    BitReader bits(payload);
    unsignedCode(bits);  // first_mb_in_slice
    unsignedCode(bits);  // slice_type
    const std::uint32_t pictureSet = unsignedCode(bits);
    if (bits.overrun()) {
        return std::nullopt;
    }
    return pictureSet;
}

std::optional<H264SliceStart> parseH264SliceStart(std::span<const std::uint8_t> nal,
                                                  const H264SequenceSet& sequence) {
    const std::vector<std::uint8_t> payload =
        h264Payload(nal.first(std::min<std::size_t>(nal.size(), 32)));
    BitReader bits(payload);
    H264SliceStart slice;
    slice.firstMb = unsignedCode(bits);
    slice.sliceType = unsignedCode(bits);
    slice.pictureSet = unsignedCode(bits);
    if (sequence.separateColourPlanes) {
        bits.bits(2);  // colour_plane_id
    }
    // The width of frame_num, the field flags and the order count width all come from the sequence
    // set.
    slice.frameNum = bits.bits(static_cast<int>(sequence.frameNumBits));
    if (!sequence.frameMbsOnly) {
        slice.field = bits.bit() == 1;
        if (slice.field) {
            slice.bottomField = bits.bit() == 1;
        }
    }
    constexpr std::uint8_t kIdrSliceType = 5;
    // IDR slices carry idr_pic_id before pic_order_cnt_lsb.
    if ((nal[0] & 0x1F) == kIdrSliceType) {
        unsignedCode(bits);  // idr_pic_id
    }
    // For other order types, orderLsb stays empty, and the framer then keeps no order count.
    if (sequence.orderType == 0) {
        slice.orderLsb = bits.bits(static_cast<int>(sequence.orderLsbBits));
    }
    // slice_type values run from 0 to 9, and the framer reduces them modulo 5.
    if (bits.overrun() || slice.sliceType > 9) {
        return std::nullopt;
    }
    return slice;
}

}  // namespace tarnwick::framing
