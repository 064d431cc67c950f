/*
 * Decides how a demuxed slot's stream is written: the extension of its file, its form (as carried,
 * WAV or PGS) and the sink that writes it. makeStreamSink follows outputForm's choice, so the form
 * reported and the form written come from one decision. All three functions read the options when
 * they are called. The PGS conversion takes its frame size and time origin from what the check
 * pass learnt of video slot 0.
 */
#include "commands/output_form.h"

#include <string>
#include <utility>

#include "base/host.h"
#include "commands/program_state.h"
#include "mux/codec_extension.h"
#include "mux/lpcm_wav_sink.h"
#include "ps/codings.h"
#include "subtitles/pgs_sink.h"

namespace tarnwick {

namespace {

// Either the muxing mode or the separate option makes subpictures PGS.
bool subtitlesAsPgs(const Options& options) {
    return options.cbFilesForMuxing || options.subtitlesAsPgs;
}

}  // namespace

std::string outputExtension(const ProgramState& state, StreamKind kind, StreamCode code) {
    const Options& options = state.options;
    if (options.cbFilesForMuxing) {
        // In muxing mode a codec with a known extension wins over the edit, and an empty codec
        // extension falls back to the edit of the stream's kind.
        const std::string_view codec = codecExtension(code);
        if (!codec.empty()) {
            return std::string(codec);
        }
    }
    switch (kind) {
        case StreamKind::Video:
            return options.eVideoExt;
        case StreamKind::Audio:
            return options.eAudioExt;
        case StreamKind::Subpicture:
            return options.eSubExt;
    }
    // Reached only for a kind outside the three cases, giving an empty extension.
    return {};
}

OutputForm outputForm(const ProgramState& state, StreamKind kind, StreamCode code) {
    // LPCM becomes WAV only in muxing mode; subtitlesAsPgs alone does not change audio.
    if (kind == StreamKind::Audio && audioCodingOf(code) == AudioCoding::Lpcm &&
        state.options.cbFilesForMuxing) {
        return OutputForm::Wav;
    }
    if (kind == StreamKind::Subpicture && isSubpictureCode(code) && subtitlesAsPgs(state.options)) {
        return OutputForm::Pgs;
    }
    return OutputForm::Elementary;
}

std::unique_ptr<StreamSink> makeStreamSink(const ProgramState& state, Host& host, StreamKind kind,
                                           StreamCode code, std::unique_ptr<OutputFile> file) {
    auto warn = [&host](const std::string& text) { host.warn(text); };
    const OutputForm form = outputForm(state, kind, code);
    if (form == OutputForm::Wav) {
        return std::make_unique<LpcmWavSink>(std::move(file), warn);
    }
    if (form == OutputForm::Pgs) {
        subtitles::PgsConversionOptions options;
        // Positions refer to the video's frame, where Read EVO learnt it.
        const StreamFindings& video = state.findings.perSlot.at(StreamKind::Video, 0);
        // The size is set only when both are known and positive; otherwise the conversion keeps
        // its default videoSize.
        if (video.width && video.height && *video.width > 0 && *video.height > 0) {
            options.videoSize = subtitles::VideoSize{*video.width, *video.height};
        }
        // Times count from the video's first picture, where the demultiplexed
        // video starts in a muxer; without video, from the stream's own first
        // unit, as every other file starts at its stream's first time stamp.
        if (video.firstPts) {
            options.timeOrigin = *video.firstPts;
        } else {
            options.fromFirstUnit = true;
        }
        return std::make_unique<subtitles::PgsSink>(std::move(file), warn, options);
    }
    // The flag is true only for subpicture streams.
    return std::make_unique<RawStreamSink>(std::move(file), kind == StreamKind::Subpicture);
}

}  // namespace tarnwick
