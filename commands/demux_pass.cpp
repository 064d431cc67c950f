#include "commands/demux_pass.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "analysis/analysers.h"
#include "base/file_io.h"
#include "base/text_format.h"
#include "commands/pass_in_progress.h"
#include "commands/program_state.h"
#include "ps/frame_counter.h"
#include "ps/output_files.h"

namespace tarnwick {

namespace {

constexpr double kSecondInDays = 1.0 / 86400;

// A payload's stream kind and slot in the pass.
struct ChunkSlot {
    StreamKind kind;
    int slot;
};

// None for MPEG audio, which has no slot of its own, and for a slot outside
// the pass's (a video payload that no stream id extension named).
std::optional<ChunkSlot> slotOf(const PayloadChunk& chunk) {
    ChunkSlot at{};
    switch (chunk.kind) {
        case PayloadKind::Video:
            at = {StreamKind::Video, chunk.videoSlot};
            break;
        case PayloadKind::Audio:
            at = {StreamKind::Audio, chunk.audioSlot};
            break;
        case PayloadKind::Subpicture:
            at = {StreamKind::Subpicture, chunk.subpictureSlot};
            break;
        default:
            return std::nullopt;
    }
    if (!kStreamSlots.holds(at.kind, at.slot)) {
        return std::nullopt;
    }
    return at;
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
        const std::optional<ChunkSlot> at = slotOf(chunk);
        if (!state_.options.cbCountFr || !at || at->kind != StreamKind::Video ||
            !holdsSlot(chunk, *at)) {
            return;
        }
        if (mode_ == PassMode::Demux && !state_.boxes.at(at->kind, at->slot).checked) {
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
        const std::optional<ChunkSlot> at = slotOf(chunk);
        if (!at) {
            return nullptr;
        }
        PassFindings& all = state_.findings;
        bool& taken = all.taken.at(at->kind, at->slot);
        if (taken) {
            return nullptr;
        }
        taken = true;
        StreamFindings* findings = &all.perSlot.at(at->kind, at->slot);
        const StreamCode code = state_.streams.codes.at(at->kind, at->slot);
        const std::optional<std::uint32_t> firstPts = firstPtsOf(chunk, *at, code);
        if (findings->code == code && findings->firstPts) {
            return nullptr;
        }
        StreamFindings fresh;
        fresh.code = code;
        fresh.firstPts = firstPts;
        std::swap(*findings, fresh);
        return findings;
    }

    // The time stamp that the first PTS line of the slot's stream shows.
    std::optional<std::uint32_t> firstPtsOf(const PayloadChunk& chunk, ChunkSlot at,
                                            StreamCode code) const {
        switch (at.kind) {
            case StreamKind::Video:
                return chunk.videoPts;
            case StreamKind::Audio:
                return chunk.audioFirstPts;
            case StreamKind::Subpicture:
                // Extended subpictures log no time stamp: their packet's own serves.
                if ((code & 0xE0) == substream_id::kSubpictureFirst) {
                    return state_.streams.subpictureFirstPts[static_cast<std::size_t>(at.slot)];
                }
                if (chunk.packetHasPts) {
                    return chunk.packetPts;
                }
                break;
        }
        return std::nullopt;
    }

    // The first chunk of each stream in the pass gets its first PTS line and,
    // for video and Dolby Digital Plus, the analyser's report.
    void describeFirstPacket(const PayloadChunk& chunk, StreamFindings* findings) {
        const std::optional<ChunkSlot> at = slotOf(chunk);
        if (!at || at->kind == StreamKind::Subpicture) {
            return;
        }
        StreamTable& table = state_.streams;
        bool& shown = table.firstPtsShown.at(at->kind, at->slot);
        if (shown) {
            return;
        }
        shown = true;
        if (at->kind == StreamKind::Audio) {
            host_.log("   First PTS = " + hex8(chunk.audioFirstPts));
            if (const Analyser analyse = analyserFor(chunk.audioCoding)) {
                take(analyse(analyserInput(chunk, chunk.audioSlot, chunk.audioFirstPts, 0)),
                     findings);
            }
            return;
        }
        host_.log("   First PTS = " + hex8(chunk.videoPts));
        if (const Analyser analyse = analyserFor(chunk.videoCoding)) {
            take(analyse(analyserInput(chunk, chunk.videoSlot, chunk.videoPts, chunk.videoDts)),
                 findings);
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
        const std::optional<ChunkSlot> at = slotOf(chunk);
        if (!chunk.startsPacket || !at || !kOutputSlots.holds(at->kind, at->slot)) {
            return;
        }
        std::unique_ptr<StreamSink>& file = outputs_->files.at(at->kind, at->slot);
        if (file || !holdsSlot(chunk, *at)) {
            return;
        }
        bool& asked = offered_.at(at->kind, at->slot);
        if (asked) {
            return;
        }
        asked = true;
        file = outputs_->createOnFirstPacket(
            {at->kind, at->slot, state_.streams.codes.at(at->kind, at->slot)});
        if (file) {
            StreamBox& box = state_.boxes.at(at->kind, at->slot);
            box.enabled = true;
            box.checked = true;
        }
    }

    // Whether the chunk belongs to the stream registered in its slot. Two
    // streams whose ids give the same slot (Dolby Digital 0x81 and DTS-HD
    // 0x89, MPEG-2 0xE1 and VC-1 0x56) must never mix in one file.
    bool holdsSlot(const PayloadChunk& chunk, ChunkSlot at) const {
        return chunk.packetStream != kNoStream &&
               chunk.packetStream == state_.streams.codes.at(at.kind, at.slot);
    }

    // A slot is written only while its box is ticked, only into a file that
    // this run's command opened for it, and only with its own stream's
    // packets. MPEG audio has no slot of its own and is not written.
    void write(PackParser& parser, const PayloadChunk& chunk) {
        if (outputs_->everyStream) {
            handOver(parser, chunk);
            return;
        }
        if (chunk.kind == PayloadKind::MpegAudio) {
            warnOnce(chunk);
            return;
        }
        const std::optional<ChunkSlot> at = slotOf(chunk);
        if (!at) {
            return;
        }
        const std::uint8_t* data = state_.ReadBuffer.data() + chunk.offset;
        const auto length = static_cast<std::size_t>(chunk.length);
        if (at->kind == StreamKind::Subpicture) {
            writeSubpicture(parser, chunk, *at, data, length);
        } else if (admitted(chunk, *at)) {
            writeTo(*at, chunk, data, length);
        }
    }

    // Every stream's chunks go to the one taker, each with its own stream.
    void handOver(PackParser& parser, const PayloadChunk& chunk) {
        const auto offset = static_cast<std::size_t>(chunk.offset);
        const auto data =
            std::span(state_.ReadBuffer).subspan(offset, static_cast<std::size_t>(chunk.length));
        // MPEG audio has no slot, but a stream of its own.
        if (chunk.kind == PayloadKind::MpegAudio && chunk.packetStream != kNoStream) {
            outputs_->everyStream(StreamKind::Audio, -1, chunk, data);
            return;
        }
        const std::optional<ChunkSlot> at = slotOf(chunk);
        if (!at || chunk.packetStream == kNoStream) {
            warnOnce(chunk);
            return;
        }
        outputs_->everyStream(at->kind, at->slot, chunk, data);
        // As for a subpicture file: a packet with its own PTS uses up the register.
        if (at->kind == StreamKind::Subpicture && chunk.startsPacket && chunk.packetHasPts) {
            parser.clearCurrentPts();
        }
    }

    // Packets kept out of a slot's file are worth a word to the user, once
    // per stream and pass; the message log stays as it is.
    bool admitted(const PayloadChunk& chunk, ChunkSlot at) {
        if (holdsSlot(chunk, at)) {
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
    void writeSubpicture(PackParser& parser, const PayloadChunk& chunk, ChunkSlot at,
                         const std::uint8_t* data, std::size_t length) {
        const int slot = at.slot;
        if (!kOutputSlots.holds(at.kind, slot) || !state_.boxes.at(at.kind, slot).checked ||
            !outputs_->files.at(at.kind, slot) || !admitted(chunk, at)) {
            return;
        }
        outputs_->files.at(at.kind, slot)->write(chunk, {data, length});
        // A written packet with its own PTS uses up the register.
        if (chunk.startsPacket && chunk.packetHasPts) {
            parser.clearCurrentPts();
        }
    }

    void writeTo(ChunkSlot at, const PayloadChunk& chunk, const std::uint8_t* data,
                 std::size_t length) {
        if (!kOutputSlots.holds(at.kind, at.slot)) {
            return;
        }
        const std::unique_ptr<StreamSink>& file = outputs_->files.at(at.kind, at.slot);
        if (state_.boxes.at(at.kind, at.slot).checked && file) {
            file->write(chunk, {data, length});
        }
    }

    ProgramState& state_;
    Host& host_;
    PassMode mode_;
    OutputFiles* outputs_;
    // Per payload kind and stream byte: already warned of in this pass.
    std::array<std::array<bool, 256>, 8> warned_{};
    // Per slot: already offered a file in this pass.
    SlotTable<bool, kOutputSlots> offered_{};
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

Days remainingTime(Days elapsed, std::int64_t position, std::int64_t size) {
    if (position <= 0) {
        return Days(kSecondInDays);
    }
    const double elapsedDays = elapsed.count();
    return Days(elapsedDays * static_cast<double>(size) / static_cast<double>(position) -
                elapsedDays + kSecondInDays);
}

void showProgress(ProgramState& state, Host& host, const std::string& lead, std::int64_t position,
                  std::int64_t size, double startDays) {
    host.progress({position, size, Progress::Unit::Mebibytes,
                   remainingTime(Days(host.now() - startDays), position, size), lead});
    if (host.stopRequested()) {
        state.CancelRequested = true;
    }
}

void demux(ProgramState& state, Host& host, PassMode mode, InputFile& source,
           OutputFiles* outputs) {
    if (mode == PassMode::Demux && outputs == nullptr) {
        throw std::logic_error("a demux pass needs its output files");
    }
    PassInProgress passInProgress(host);
    state.CancelRequested = false;
    state.DemuxRunning = mode == PassMode::Demux;
    PackParser parser(state.streams, mode, host, state.options.cbDetails);
    const double start = host.now();
    state.streams.resetForPass();
    state.findings.startPass();
    PassChunkHandler handler(state, host, mode, outputs);

    while (!state.CancelRequested && source.hasMore()) {
        const std::int64_t got = readNextBlock(source, state.ReadBuffer.data(),
                                               static_cast<std::int64_t>(state.ReadBuffer.size()));
        if (got == 0) {
            break;  // the file shrank below the position
        }
        const std::int64_t position = source.position();
        if (position % kProgressInterval == 0) {
            showProgress(state, host, "", position, source.knownSize(), start);
        }
        if (mode == PassMode::Check && state.options.cbFastCheck &&
            position > state.fastCheckLimit) {
            state.CancelRequested = true;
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
