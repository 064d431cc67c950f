#include "output/filter_pack.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/program_state.h"
#include "engine/stream_code.h"

namespace tarnwick {

namespace {

// Positions in an EVO pack: a 14-byte pack header without stuffing, then the
// first packet's start code, so its stream_id is byte 17.
constexpr std::size_t kStreamIdAt = 17;
constexpr std::size_t kHeaderDataLengthAt = 22;  // PES_header_data_length
// The bounds of a system header that follows the pack header.
constexpr std::size_t kAudioBoundAt = 23;  // audio_bound in the six high bits
constexpr std::size_t kVideoBoundAt = 24;  // video_bound in the five low bits

constexpr std::uint8_t kNone = RenumberState::kNone;

// The identifiers a class of streams may be given, first to last.
struct NumberRange {
    std::uint8_t first;
    std::uint8_t last;
    bool operator==(const NumberRange&) const = default;
};

bool within(std::uint8_t code, std::uint8_t first, std::uint8_t last) {
    return code >= first && code <= last;
}

std::optional<NumberRange> videoRange(std::uint8_t code) {
    using namespace stream_id_extension;
    if (within(code, kVc1Video0, kVc1Video1)) {
        return NumberRange{kVc1Video0, kVc1Video1};
    }
    if (within(code, stream_id::kMpeg2Video0, stream_id::kH264Video1)) {
        // MPEG-2 video 0xE0-0xE1, H.264 0xE2-0xE3.
        const auto first = static_cast<std::uint8_t>(code & 0xFE);
        return NumberRange{first, static_cast<std::uint8_t>(first + 1)};
    }
    return std::nullopt;
}

// Dolby Digital Plus keeps to 0xC0-0xC8, so that a renumbered stream never
// takes the identifier of a 0xC9-0xCF stream, which keeps its own. MPEG audio
// 0xC0-0xCF shares those table entries and so that range.
std::optional<NumberRange> audioRange(std::uint8_t code) {
    using namespace substream_id;
    if (within(code, kDtsHdFirst, kDtsHdLast)) {
        return NumberRange{kDtsHdFirst, kDtsHdLast};
    }
    if (within(code, kDolbyDigitalPlusFirst, kDolbyDigitalPlusLast)) {
        return NumberRange{kDolbyDigitalPlusFirst, kDolbyDigitalPlusRenumberedLast};
    }
    if (within(code, stream_id::kMpegAudioLast + 1, stream_id::kMpegAudioAnyLast)) {
        // MPEG audio 0xD0-0xD7 and 0xD8-0xDF.
        const auto first = static_cast<std::uint8_t>(code & 0xF8);
        return NumberRange{first, static_cast<std::uint8_t>(first + 7)};
    }
    return std::nullopt;
}

std::optional<NumberRange> subpictureRange(std::uint8_t code) {
    using namespace substream_id;
    if (within(code, kSubpictureFirst, kSubpictureRenumberedLast)) {
        return NumberRange{kSubpictureFirst, kSubpictureRenumberedLast};
    }
    return std::nullopt;
}

using RangeOf = std::optional<NumberRange> (*)(std::uint8_t);

// Whether a stream of the same class already carries `identifier`.
bool given(const RenumberState& renumbering, RangeOf rangeOf, NumberRange range,
           std::uint8_t identifier) {
    for (std::size_t old = 0; old < renumbering.RenumberTable.size(); ++old) {
        if (renumbering.RenumberTable[old] == identifier &&
            rangeOf(static_cast<std::uint8_t>(old)) == range) {
            return true;
        }
    }
    return false;
}

// The next number of the kind while it fits the class. Beyond that the stream
// keeps its own identifier, unless an earlier stream of the class was given it;
// then it takes the lowest one still free. Each class has an identifier for
// every stream it can hold, so one is always free; only more than nine MPEG
// audio streams 0xC0-0xCF, which no DVD or HD DVD carries, could use them up,
// and then the stream keeps its own.
std::uint8_t newIdentifier(const RenumberState& renumbering, RangeOf rangeOf, std::uint8_t code,
                           std::uint8_t number) {
    const NumberRange range = *rangeOf(code);
    if (number <= range.last - range.first) {
        return static_cast<std::uint8_t>(range.first + number);
    }
    if (!given(renumbering, rangeOf, range, code)) {
        return code;
    }
    for (int identifier = range.first; identifier <= range.last; ++identifier) {
        if (!given(renumbering, rangeOf, range, static_cast<std::uint8_t>(identifier))) {
            return static_cast<std::uint8_t>(identifier);
        }
    }
    return code;
}

// A stream in slot k of the table is left out while box k is unticked; a
// stream in no slot is always kept.
template <std::size_t N, std::size_t M>
bool unticked(const std::array<StreamCode, N>& codes, std::size_t slots,
              const std::array<StreamBox, M>& boxes, std::uint8_t code) {
    for (std::size_t slot = 0; slot < slots; ++slot) {
        if (codes[slot] == code) {
            return !boxes[slot].checked;
        }
    }
    return false;
}

bool decide(RenumberState& renumbering, bool drop, RangeOf rangeOf, std::uint8_t code,
            std::uint8_t& nextNumber) {
    if (!drop && renumbering.RenumberTable[code] == kNone && rangeOf(code)) {
        renumbering.RenumberTable[code] = newIdentifier(renumbering, rangeOf, code, nextNumber);
        ++nextNumber;
    }
    return drop;
}

template <std::size_t N>
std::uint8_t tickedCount(const std::array<StreamBox, N>& boxes, std::size_t count) {
    return static_cast<std::uint8_t>(std::count_if(
        boxes.begin(), boxes.begin() + count, [](const StreamBox& box) { return box.checked; }));
}

// The bounds say how many streams the rebuilt file offers: the ticked boxes.
void correctBounds(const StreamBoxes& boxes, std::span<std::uint8_t> pack) {
    if (pack.size() > kAudioBoundAt) {
        const std::uint8_t audio = tickedCount(boxes.audio, kAudioSlots);
        pack[kAudioBoundAt] = static_cast<std::uint8_t>((pack[kAudioBoundAt] & 0x03) | audio << 2);
    }
    if (pack.size() > kVideoBoundAt) {
        const std::uint8_t video = tickedCount(boxes.video, kVideoSlots);
        pack[kVideoBoundAt] = static_cast<std::uint8_t>((pack[kVideoBoundAt] & 0xE0) | video);
    }
}

bool startsWithPackHeader(std::span<const std::uint8_t> pack) {
    return pack.size() >= 4 && pack[0] == 0x00 && pack[1] == 0x00 && pack[2] == 0x01 &&
           pack[3] == stream_id::kPackHeader;
}

// The six tests, in their order; a pack is left out by the first that drops
// it, and the tests after that one do not run.
bool kept(ProgramState& state, std::uint8_t streamId, std::optional<std::uint8_t> identifier) {
    using namespace substream_id;
    if (identifier && streamId == stream_id::kPrivateStream1) {
        const std::uint8_t x = *identifier;
        if (within(x, kDolbyDigitalPlusFirst, kDolbyDigitalPlusRenumberedLast) &&
            DropAudioStream(state, x)) {
            return false;
        }
        if (within(x, kDtsHdFirst, kDtsHdLast) && DropAudioStream(state, x)) {
            return false;
        }
        if (within(x, kSubpictureFirst, kSubpictureRenumberedLast) &&
            DropSubpictureStream(state, x)) {
            return false;
        }
    }
    if (identifier && streamId == stream_id::kExtended &&
        within(*identifier, stream_id_extension::kVc1Video0, stream_id_extension::kVc1Video1) &&
        DropVideoStream(state, *identifier)) {
        return false;
    }
    if (within(streamId, stream_id::kMpeg2Video0, stream_id::kH264Video1) &&
        DropVideoStream(state, streamId)) {
        return false;
    }
    if (within(streamId, stream_id::kMpegAudioFirst, stream_id::kMpegAudioAnyLast) &&
        DropAudioStream(state, streamId)) {
        return false;
    }
    return true;
}

// An identifier without a new one keeps its own: writing "none" into it would
// make its stream unreadable.
void renumber(const RenumberState& renumbering, std::uint8_t& identifier) {
    const std::uint8_t renumbered = renumbering.RenumberTable[identifier];
    if (renumbered != kNone) {
        identifier = renumbered;
    }
}

}  // namespace

bool DropVideoStream(ProgramState& state, std::uint8_t code) {
    const bool drop = unticked(state.streams.VideoCodes, kVideoSlots, state.boxes.video, code);
    return decide(state.renumbering, drop, videoRange, code, state.renumbering.NextVideoNumber);
}

bool DropAudioStream(ProgramState& state, std::uint8_t code) {
    const bool drop = unticked(state.streams.AudioCodes, kAudioSlots, state.boxes.audio, code);
    return decide(state.renumbering, drop, audioRange, code, state.renumbering.NextAudioNumber);
}

bool DropSubpictureStream(ProgramState& state, std::uint8_t code) {
    const bool drop =
        unticked(state.streams.SubpictureCodes, kSubpictureBoxes, state.boxes.subpicture, code);
    return decide(state.renumbering, drop, subpictureRange, code,
                  state.renumbering.NextSubpictureNumber);
}

bool FilterPack(ProgramState& state, std::span<std::uint8_t> pack) {
    // Nothing of a block without a pack start code is written, so nothing of
    // it needs looking at.
    if (!startsWithPackHeader(pack)) {
        return false;
    }
    // The last block of a file may be cut short: a field beyond its end is
    // not there, and the pack goes out as it is.
    if (pack.size() <= kStreamIdAt) {
        return true;
    }
    const std::uint8_t streamId = pack[kStreamIdAt];
    if (streamId == stream_id::kSystemHeader) {
        correctBounds(state.boxes, pack);
    }

    // The identifier: the substream id, the first payload byte, of private
    // stream 1; otherwise the last header byte, the stream_id_extension of an
    // extended stream id.
    std::optional<std::size_t> identifierAt;
    if (pack.size() > kHeaderDataLengthAt) {
        identifierAt = kHeaderDataLengthAt + pack[kHeaderDataLengthAt] +
                       (streamId == stream_id::kPrivateStream1 ? 1 : 0);
        if (*identifierAt >= pack.size()) {
            identifierAt.reset();
        }
    }
    std::optional<std::uint8_t> identifier;
    if (identifierAt) {
        identifier = pack[*identifierAt];
    }

    const bool keep = kept(state, streamId, identifier);

    const RenumberState& renumbering = state.renumbering;
    if (identifierAt &&
        (streamId == stream_id::kPrivateStream1 || streamId == stream_id::kExtended)) {
        renumber(renumbering, pack[*identifierAt]);
    }
    if (within(streamId, stream_id::kMpeg2Video0, stream_id::kH264Video1) ||
        within(streamId, stream_id::kMpegAudioFirst, stream_id::kMpegAudioAnyLast)) {
        renumber(renumbering, pack[kStreamIdAt]);
    }
    return keep;
}

}  // namespace tarnwick
