/*
 * Maps a stream's coding, as the demux pass describes it, to the framer that cuts that stream into
 * Matroska frames, and moves the frame and warning sinks into it. Codings for which no framer
 * exists give nullptr, so the caller makes no track of them.
 */
#include "framing/framers.h"

#include <utility>

#include "framing/dolby_framer.h"
#include "framing/dts_framer.h"
#include "framing/h264_framer.h"
#include "framing/lpcm_framer.h"
#include "framing/mpeg2_framer.h"
#include "framing/mpeg_audio_framer.h"
#include "framing/pgs_framer.h"
#include "framing/truehd_framer.h"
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
            // A video coding that the inner switch does not list falls through to here and gets no
            // framer.
            return nullptr;
        case StreamKind::Audio:
            // MPEG audio is tested before `audio` because that field keeps its default and says
            // nothing for these streams.
            if (coding.mpegAudio) {
                return std::make_unique<MpegAudioFramer>(std::move(frames), std::move(warnings));
            }
            switch (coding.audio) {
                // Dolby Digital and Dolby Digital Plus share one framer.
                case AudioCoding::DolbyDigital:
                case AudioCoding::DolbyDigitalPlus:
                    return std::make_unique<DolbyFramer>(std::move(frames), std::move(warnings));
                case AudioCoding::DtsHd:
                    return std::make_unique<DtsFramer>(std::move(frames), std::move(warnings));
                case AudioCoding::Mlp:
                    return std::make_unique<TrueHdFramer>(std::move(frames), std::move(warnings));
                case AudioCoding::Lpcm:
                    return std::make_unique<LpcmFramer>(std::move(frames), std::move(warnings));
            }
            // An audio coding that the switch does not list gets no framer.
            return nullptr;
        case StreamKind::Subpicture:
            // Every subpicture stream gets the PGS framer, and no coding field is read for it.
            return std::make_unique<PgsFramer>(std::move(frames), std::move(warnings));
    }
    return nullptr;
}

}  // namespace tarnwick::framing
