#include "mux/codec_extension.h"

namespace tarnwick {

std::string_view codecExtension(StreamCode code) {
    if (const auto video = videoCodingOf(code)) {
        switch (*video) {
            case VideoCoding::Vc1:
                return "vc1";
            case VideoCoding::Mpeg2:
                return "m2v";
            case VideoCoding::H264:
                return "h264";
        }
    }
    if (const auto audio = audioCodingOf(code)) {
        switch (*audio) {
            case AudioCoding::DolbyDigital:
                return "ac3";
            case AudioCoding::DolbyDigitalPlus:
                return "eac3";
            case AudioCoding::DtsHd:
                return "dts";
            case AudioCoding::Mlp:
                return "thd";
            case AudioCoding::Lpcm:
                return "wav";
        }
    }
    if (isSubpictureCode(code)) {
        return "sup";
    }
    return {};
}

}  // namespace tarnwick
