#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tarnwick::framing {

// What the framer needs of an H.264 sequence parameter set.
struct H264SequenceSet {
    std::uint32_t id = 0;
    std::uint8_t profile = 0;
    std::uint8_t constraints = 0;
    std::uint8_t level = 0;
    std::uint32_t width = 0;  // after cropping
    std::uint32_t height = 0;
    std::uint32_t sampleWidth = 0;  // the sample aspect ratio; 0: not stated
    std::uint32_t sampleHeight = 0;
    std::uint32_t frameNumBits = 4;  // log2_max_frame_num
    std::uint32_t orderType = 0;     // pic_order_cnt_type
    std::uint32_t orderLsbBits = 4;  // log2_max_pic_order_cnt_lsb, for order type 0
    bool separateColourPlanes = false;
    bool frameMbsOnly = true;
    std::uint32_t unitsInTick = 0;  // the timing information; 0: none
    std::uint32_t timeScale = 0;
};

// The first fields of a slice header, as far as they tell pictures apart.
struct H264SliceStart {
    std::uint32_t firstMb = 0;
    std::uint32_t sliceType = 0;  // 0 to 9; 2, 4, 7 and 9 are intra
    std::uint32_t pictureSet = 0;
    std::uint32_t frameNum = 0;
    bool field = false;
    bool bottomField = false;
    // pic_order_cnt_lsb, for order type 0 (read with the IDR flag given).
    std::optional<std::uint32_t> orderLsb;
};

// The NAL unit's payload (after its header byte) without the emulation
// prevention bytes.
std::vector<std::uint8_t> h264Payload(std::span<const std::uint8_t> nal);

// From a whole NAL unit (header byte first); nullopt when it is damaged.
std::optional<H264SequenceSet> parseH264SequenceSet(std::span<const std::uint8_t> nal);
// A picture parameter set's own id and its sequence set's id.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parseH264PictureSetIds(
    std::span<const std::uint8_t> nal);
// The picture set a slice names; nullopt when it is damaged.
std::optional<std::uint32_t> h264SlicePictureSet(std::span<const std::uint8_t> nal);
// The slice's first fields, read with that picture set's sequence set; an
// IDR slice (NAL type 5) carries one more field before the order count.
std::optional<H264SliceStart> parseH264SliceStart(std::span<const std::uint8_t> nal,
                                                  const H264SequenceSet& sequence);

}  // namespace tarnwick::framing
