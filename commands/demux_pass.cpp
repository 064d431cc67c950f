#include "commands/demux_pass.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "analysis/analysers.h"
#include "base/file_io.h"
#include "base/text_format.h"
#include "commands/cancel_button_on.h"
#include "commands/program_state.h"
#include "ps/frame_counter.h"
#include "ps/output_files.h"

namespace tarnwick {

namespace {

constexpr double kSecondInDays = 1.0 / 86400;

bool validSlot(int slot, int count) {
    return slot >= 0 && slot < count;
}

std::string notWrittenWarning(const PayloadChunk& chunk) {
    const std::string id = "0x" + hex2(static_cast<std::uint8_t>(chunk.packetStream));
    switch (chunk.kind) {
        case PayloadKind::MpegAudio:
            return "MPEG audio stream " + id + " is not written: it has no audio slot of its own.";
        case PayloadKind::Video:
            return "Video stream " + id + " is not written: video slot " +
                   std::to_string(chunk.videoSlot) + " holds another stream.";
        case PayloadKind::Audio:
            return "Audio stream " + id + " is not written: audio slot " +
                   std::to_string(chunk.audioSlot) + " holds another stream.";
        default:
            return "Subpicture stream " + id + " is not written: subpicture slot " +
                   std::to_string(chunk.subpictureSlot) + " holds another stream.";
    }
}

// Counts, analyses or writes each payload chunk that the parser hands over.
class PassChunkHandler : public ChunkHandler {
  public:
    PassChunkHandler(ProgramState& state, Host& host, PassMode mode, OutputFiles* outputs)
        : state_(state), host_(host), mode_(mode), outputs_(outputs) {}

    void onChunk(PackParser& parser, const PayloadChunk& chunk) override {
        if (mode_ == PassMode::Demux && outputs_->createOnFirstPacket) {
            openOnFirstPacket(chunk);
        }
        countFrames(chunk);
        // Demux mode notes the streams too, so that one the check pass did
        // not reach is known with its first time stamp after the run.
        StreamFindings* findings = takeFindings(chunk);
        if (mode_ == PassMode::Check) {
            if (state_.options.cbDetails) {
                describeFirstPacket(chunk, findings);
            }
        } else {
            write(parser, chunk);
        }
    }

  private:
    std::span<const std::uint8_t> buffer() const { return state_.ReadBuffer; }

    // A video payload that no stream id extension named has no slot: it is
    // not counted, described or written. Nor is one of another stream that
    // shares the slot, so the count is that of the stream the slot holds.
    void countFrames(const PayloadChunk& chunk) {
        if (!state_.options.cbCountFr || chunk.kind != PayloadKind::Video ||
            !validSlot(chunk.videoSlot, kVideoSlots) || !holdsSlot(chunk, chunk.videoSlot)) {
            return;
        }
        if (mode_ == PassMode::Demux && !state_.boxes.video[chunk.videoSlot].checked) {
            return;
        }
        StreamTable& table = state_.streams;
        table.FrameCounts[chunk.videoSlot] +=
            countPictures(buffer(), chunk.offset, chunk.length, chunk.videoCoding);
        if (chunk.offset >= 0 && chunk.length > 0 &&
            static_cast<std::size_t>(chunk.offset) < buffer().size()) {
            const auto offset = static_cast<std::size_t>(chunk.offset);
            const std::span<const std::uint8_t> bytes = buffer().subspan(
                offset, std::min(buffer().size() - offset, static_cast<std::size_t>(chunk.length)));
            table.splitStartCodes[chunk.videoSlot] +=
                table.startCodeCarry[chunk.videoSlot].correction(bytes, chunk.videoCoding);
        }
    }

    // The first chunk of a slot in the pass notes the stream's first time
    // stamp, the one its first-PTS line shows, and returns the findings the
    // analyser may fill; a stream already noted by an earlier file of the
    // feature keeps what that file showed. nullptr for every later chunk.
    StreamFindings* takeFindings(const PayloadChunk& chunk) {
        PassFindings& all = state_.findings;
        const StreamTable& table = state_.streams;
        StreamFindings* findings = nullptr;
        StreamCode code = kNoStream;
        std::optional<std::uint32_t> firstPts;
        if (chunk.kind == PayloadKind::Video && validSlot(chunk.videoSlot, kVideoSlots) &&
            !all.videoTaken[chunk.videoSlot]) {
            all.videoTaken[chunk.videoSlot] = true;
            findings = &all.video[chunk.videoSlot];
            code = table.VideoCodes[chunk.videoSlot];
            firstPts = chunk.videoPts;
        } else if (chunk.kind == PayloadKind::Audio && validSlot(chunk.audioSlot, kAudioSlots) &&
                   !all.audioTaken[chunk.audioSlot]) {
            all.audioTaken[chunk.audioSlot] = true;
            findings = &all.audio[chunk.audioSlot];
            code = table.AudioCodes[chunk.audioSlot];
            firstPts = chunk.audioFirstPts;
        } else if (chunk.kind == PayloadKind::Subpicture &&
                   validSlot(chunk.subpictureSlot, kSubpictureSlots) &&
                   !all.subpictureTaken[chunk.subpictureSlot]) {
            all.subpictureTaken[chunk.subpictureSlot] = true;
            findings = &all.subpicture[chunk.subpictureSlot];
            code = table.SubpictureCodes[chunk.subpictureSlot];
            // Extended subpictures log no time stamp: their packet's own serves.
            if ((code & 0xE0) == substream_id::kSubpictureFirst) {
                firstPts = table.subpictureFirstPts[chunk.subpictureSlot];
            } else if (chunk.packetHasPts) {
                firstPts = chunk.packetPts;
            }
        }
        if (findings == nullptr) {
            return nullptr;
        }
        if (findings->code == code && findings->firstPts) {
            return nullptr;
        }
        StreamFindings fresh;
        fresh.code = code;
        fresh.firstPts = firstPts;
        std::swap(*findings, fresh);
        return findings;
    }

    // The first chunk of each stream in the pass gets its first PTS line and,
    // for video and Dolby Digital Plus, the analyser's report.
    void describeFirstPacket(const PayloadChunk& chunk, StreamFindings* findings) {
        StreamTable& table = state_.streams;
        if (chunk.kind == PayloadKind::Audio && validSlot(chunk.audioSlot, kAudioSlots) &&
            !table.AudioFirstPtsShown[chunk.audioSlot]) {
            table.AudioFirstPtsShown[chunk.audioSlot] = true;
            host_.log("   First PTS = " + hex8(chunk.audioFirstPts));
            if (const Analyser analyse = analyserFor(chunk.audioCoding)) {
                take(analyse(analyserInput(chunk, chunk.audioSlot, chunk.audioFirstPts, 0)),
                     findings);
            }
        }
        if (chunk.kind == PayloadKind::Video && validSlot(chunk.videoSlot, kVideoSlots) &&
            !table.VideoFirstPtsShown[chunk.videoSlot]) {
            table.VideoFirstPtsShown[chunk.videoSlot] = true;
            host_.log("   First PTS = " + hex8(chunk.videoPts));
            if (const Analyser analyse = analyserFor(chunk.videoCoding)) {
                take(analyse(analyserInput(chunk, chunk.videoSlot, chunk.videoPts, chunk.videoDts)),
                     findings);
            }
        }
    }

    AnalyserInput analyserInput(const PayloadChunk& chunk, std::int32_t slot, std::uint32_t pts,
                                std::uint32_t dts) const {
        AnalyserInput input;
        input.buffer = buffer();
        input.offset = chunk.offset;
        input.length = chunk.length;
        input.pts = pts;
        input.dts = dts;
        input.slot = slot;
        input.decimalSeparator = host_.decimalSeparator();
        input.sampleRates = state_.streams.AudioSampleRates;
        input.bitRates = state_.streams.AudioBitRates;
        return input;
    }

    // Logs the analyser's lines and, where this chunk is the one that notes
    // the stream, keeps what it read beside the code and first time stamp.
    void take(AnalyserResult result, StreamFindings* findings) {
        for (const std::string& line : result.lines) {
            host_.log(line);
        }
        if (findings != nullptr) {
            result.findings.code = findings->code;
            result.findings.firstPts = findings->firstPts;
            *findings = std::move(result.findings);
        }
    }

    // A stream whose slot has no file is offered one at its first packet in
    // the pass; the slot's box is ticked when it gets one.
    void openOnFirstPacket(const PayloadChunk& chunk) {
        if (!chunk.startsPacket) {
            return;
        }
        switch (chunk.kind) {
            case PayloadKind::Video:
                offerFile(StreamKind::Video, chunk, chunk.videoSlot, outputs_->video,
                          state_.boxes.video, state_.streams.VideoCodes);
                break;
            case PayloadKind::Audio:
                offerFile(StreamKind::Audio, chunk, chunk.audioSlot, outputs_->audio,
                          state_.boxes.audio, state_.streams.AudioCodes);
                break;
            case PayloadKind::Subpicture:
                offerFile(StreamKind::Subpicture, chunk, chunk.subpictureSlot, outputs_->subpicture,
                          state_.boxes.subpicture, state_.streams.SubpictureCodes);
                break;
            default:
                break;
        }
    }

    template <std::size_t N, std::size_t M, std::size_t C>
    void offerFile(StreamKind kind, const PayloadChunk& chunk, int slot,
                   std::array<std::unique_ptr<StreamSink>, N>& files,
                   std::array<StreamBox, M>& boxes, const std::array<StreamCode, C>& codes) {
        if (!validSlot(slot, static_cast<int>(N)) || files[slot] || !holdsSlot(chunk, slot)) {
            return;
        }
        bool& asked = offered_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(slot)];
        if (asked) {
            return;
        }
        asked = true;
        files[slot] = outputs_->createOnFirstPacket({kind, slot, codes[slot]});
        if (files[slot]) {
            boxes[slot].enabled = true;
            boxes[slot].checked = true;
        }
    }

    // Whether the chunk belongs to the stream registered in its slot. Two
    // streams whose ids give the same slot (Dolby Digital 0x81 and DTS-HD
    // 0x89, MPEG-2 0xE1 and VC-1 0x56) must never mix in one file.
    bool holdsSlot(const PayloadChunk& chunk, int slot) const {
        const StreamTable& table = state_.streams;
        StreamCode code = kNoStream;
        switch (chunk.kind) {
            case PayloadKind::Video:
                code = table.VideoCodes[slot];
                break;
            case PayloadKind::Audio:
                code = table.AudioCodes[slot];
                break;
            case PayloadKind::Subpicture:
                code = table.SubpictureCodes[slot];
                break;
            default:
                return false;
        }
        return chunk.packetStream != kNoStream && chunk.packetStream == code;
    }

    // A slot is written only while its box is ticked, only into a file that
    // this run's command opened for it, and only with its own stream's
    // packets. MPEG audio has no slot of its own and is not written.
    void write(PackParser& parser, const PayloadChunk& chunk) {
        const std::uint8_t* data = state_.ReadBuffer.data() + chunk.offset;
        const auto length = static_cast<std::size_t>(chunk.length);
        switch (chunk.kind) {
            case PayloadKind::Video:
                if (validSlot(chunk.videoSlot, kVideoSlots) && admitted(chunk, chunk.videoSlot)) {
                    writeTo(outputs_->video, state_.boxes.video, chunk, chunk.videoSlot, data,
                            length);
                }
                break;
            case PayloadKind::Audio:
                if (validSlot(chunk.audioSlot, kAudioSlots) && admitted(chunk, chunk.audioSlot)) {
                    writeTo(outputs_->audio, state_.boxes.audio, chunk, chunk.audioSlot, data,
                            length);
                }
                break;
            case PayloadKind::MpegAudio:
                warnOnce(chunk);
                break;
            case PayloadKind::Subpicture:
                writeSubpicture(parser, chunk, data, length);
                break;
            default:
                break;
        }
    }

    // Packets kept out of a slot's file are worth a word to the user, once
    // per stream and pass; the message log stays as it is.
    bool admitted(const PayloadChunk& chunk, int slot) {
        if (holdsSlot(chunk, slot)) {
            return true;
        }
        warnOnce(chunk);
        return false;
    }

    void warnOnce(const PayloadChunk& chunk) {
        if (chunk.packetStream == kNoStream) {
            return;
        }
        const auto kind = static_cast<std::size_t>(chunk.kind);
        const auto id = static_cast<std::size_t>(chunk.packetStream & 0xFF);
        if (kind >= warned_.size() || warned_[kind][id]) {
            return;
        }
        warned_[kind][id] = true;
        host_.warn(notWrittenWarning(chunk));
    }

    // A subpicture unit may span several packets; only the packet whose own
    // header carries a PTS starts a record, so the record header goes in
    // front of that packet and no other. A PTS left in the register by an
    // earlier packet (video, say) must never split a unit.
    void writeSubpicture(PackParser& parser, const PayloadChunk& chunk, const std::uint8_t* data,
                         std::size_t length) {
        const int slot = chunk.subpictureSlot;
        if (!validSlot(slot, kSubpictureBoxes) || !state_.boxes.subpicture[slot].checked ||
            !outputs_->subpicture[slot] || !admitted(chunk, slot)) {
            return;
        }
        outputs_->subpicture[slot]->write(chunk, {data, length});
        // A written packet with its own PTS uses up the register.
        if (chunk.startsPacket && chunk.packetHasPts) {
            parser.clearCurrentPts();
        }
    }

    template <std::size_t N, std::size_t M>
    void writeTo(std::array<std::unique_ptr<StreamSink>, N>& files,
                 const std::array<StreamBox, M>& boxes, const PayloadChunk& chunk, int slot,
                 const std::uint8_t* data, std::size_t length) {
        if (boxes[slot].checked && files[slot]) {
            files[slot]->write(chunk, {data, length});
        }
    }

    ProgramState& state_;
    Host& host_;
    PassMode mode_;
    OutputFiles* outputs_;
    // Per payload kind and stream byte: already warned of in this pass.
    std::array<std::array<bool, 256>, 8> warned_{};
    // Per stream kind and slot: already offered a file in this pass.
    std::array<std::array<bool, kAudioSlots>, 3> offered_{};
};

std::string plural(std::int64_t count, const char* word, const char* many, const char* one) {
    return std::to_string(count) + word + (count > 1 ? many : one);
}

// With a system header right after a 14-byte pack header at the start of the
// file, its bounds say how many streams the file holds.
void logStreamCount(const std::vector<std::uint8_t>& block, Host& host) {
    if (block[16] != 0x01 || block[17] != 0xBB) {
        return;
    }
    const int videoBound = block[24] & 0x1F;
    const int audioBound = (block[23] >> 2) & 0x3F;
    host.log("It contains " + plural(videoBound, " video stream", "s", "") + " and " +
             plural(audioBound, " audio stream", "s.", "."));
}

}  // namespace

double remainingTime(double elapsedDays, std::int64_t position, std::int64_t size) {
    if (position <= 0) {
        return kSecondInDays;
    }
    return elapsedDays * static_cast<double>(size) / static_cast<double>(position) - elapsedDays +
           kSecondInDays;
}

std::string progressText(std::int64_t position, std::int64_t size, double remainingDays) {
    return std::to_string(position / 1048576) + "/" + std::to_string(size / 1048576) +
           " Mbytes, Remaining time: " + formatLongTime(remainingDays);
}

void demux(ProgramState& state, Host& host, PassMode mode, InputFile& source,
           OutputFiles* outputs) {
    if (mode == PassMode::Demux && outputs == nullptr) {
        throw std::logic_error("a demux pass needs its output files");
    }
    CancelButtonOn cancelButton(state, host);
    state.CancelRequested = false;
    state.DemuxRunning = mode == PassMode::Demux;
    PackParser parser(state.streams, mode, host, state.options.cbDetails);
    const double start = host.now();
    state.streams.resetForPass();
    state.findings.startPass();
    PassChunkHandler handler(state, host, mode, outputs);

    while (source.position() < source.size() && !state.CancelRequested) {
        const std::int64_t got = readBlock(source, state.ReadBuffer.data(),
                                           static_cast<std::int64_t>(state.ReadBuffer.size()));
        const std::int64_t position = source.position();
        if (position % kProgressInterval == 0) {
            const std::int64_t size = source.size();
            host.slog(
                progressText(position, size, remainingTime(host.now() - start, position, size)),
                kProgressPanel);
            host.processMessages();
        }
        if (mode == PassMode::Check && state.options.cbFastCheck &&
            position > state.fastCheckLimit) {
            state.CancelRequested = true;
        }
        if (position % kRepaintInterval == 0) {
            host.repaint();
        }
        if (mode == PassMode::Check && position == static_cast<std::int64_t>(kReadBufferSize)) {
            logStreamCount(state.ReadBuffer, host);
        }
        parser.feed(state.ReadBuffer.data(), static_cast<std::int32_t>(got), handler);
    }

    if (state.CancelRequested) {
        state.streams.clearFrameCounts();
    }
}

}  // namespace tarnwick
