#include "mux/codec_extension.h"

namespace tarnwick {

namespace {

bool within(StreamCode code, std::uint8_t first, std::uint8_t last) {
    return code >= first && code <= last;
}

}  // namespace

std::string_view codecExtension(StreamCode code) {
    using namespace substream_id;
    if (within(code, stream_id_extension::kVc1Video0, stream_id_extension::kVc1Video1)) {
        return "vc1";
    }
    if (within(code, stream_id::kMpeg2Video0, stream_id::kMpeg2Video1)) {
        return "m2v";
    }
    if (within(code, stream_id::kH264Video0, stream_id::kH264Video1)) {
        return "h264";
    }
    if (within(code, kDolbyDigitalFirst, kDolbyDigitalLast)) {
        return "ac3";
    }
    if (within(code, kDolbyDigitalPlusFirst, kDolbyDigitalPlusLast)) {
        return "eac3";
    }
    if (within(code, kDtsHdFirst, kDtsHdLast)) {
        return "dts";
    }
    if (within(code, kMlpFirst, kMlpLast)) {
        return "thd";
    }
    if (within(code, kLpcmFirst, kLpcmLast)) {
        return "wav";
    }
    if (within(code, kSubpictureFirst, kSubpictureLast) ||
        within(code, kExtSubpictureFirst, kExtSubpictureLast)) {
        return "sup";
    }
    return {};
}

}  // namespace tarnwick
