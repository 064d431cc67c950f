#include "framing/framers.h"

#include <utility>

#include "framing/h264_framer.h"
#include "framing/mpeg2_framer.h"
#include "framing/vc1_framer.h"

namespace tarnwick::framing {

std::unique_ptr<Framer> makeFramer(const StreamCoding& coding, Framer::FrameSink frames,
                                   Framer::WarningSink warnings) {
    switch (coding.kind) {
        case StreamKind::Video:
            switch (coding.video) {
                case VideoCoding::Vc1:
                    return std::make_unique<Vc1Framer>(std::move(frames), std::move(warnings));
                case VideoCoding::Mpeg2:
                    return std::make_unique<Mpeg2Framer>(std::move(frames), std::move(warnings));
                case VideoCoding::H264:
                    return std::make_unique<H264Framer>(std::move(frames), std::move(warnings));
            }
            return nullptr;
        case StreamKind::Audio:
            switch (coding.audio) {
                case AudioCoding::DolbyDigital:
                case AudioCoding::DolbyDigitalPlus:
                case AudioCoding::DtsHd:
                case AudioCoding::Lpcm:
                case AudioCoding::Mlp:
                    return nullptr;
            }
            return nullptr;
        case StreamKind::Subpicture:
            return nullptr;
    }
    return nullptr;
}

}  // namespace tarnwick::framing
