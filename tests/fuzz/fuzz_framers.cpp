// Every framer over any bytes: the input chooses the coding, how the bytes
// are cut into packets and which packets carry a time stamp. A framer may
// warn and skip, but every frame it hands on holds bytes, lasts no negative
// time, and is handed on with the track described.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "framing/framers.h"

namespace {

using tarnwick::AudioCoding;
using tarnwick::StreamKind;
using tarnwick::VideoCoding;
using tarnwick::framing::StreamCoding;

StreamCoding codingOf(std::uint8_t choice) {
    switch (choice % 10) {
        case 0:
            return {StreamKind::Video, VideoCoding::Mpeg2};
        case 1:
            return {StreamKind::Video, VideoCoding::H264};
        case 2:
            return {StreamKind::Video, VideoCoding::Vc1};
        case 3:
            return {StreamKind::Audio, {}, AudioCoding::DolbyDigital};
        case 4:
            return {StreamKind::Audio, {}, AudioCoding::DolbyDigitalPlus};
        case 5:
            return {StreamKind::Audio, {}, AudioCoding::DtsHd};
        case 6:
            return {StreamKind::Audio, {}, AudioCoding::Lpcm};
        case 7:
            return {StreamKind::Audio, {}, AudioCoding::Mlp};
        case 8:
            return {StreamKind::Audio, {}, AudioCoding::DolbyDigital, true};
        default:
            return {StreamKind::Subpicture};
    }
}

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kSetup = 3;
    if (size < kSetup) {
        return 0;
    }
    const StreamCoding coding = codingOf(data[0]);
    const std::size_t packetBytes = 1 + data[1];
    const std::uint8_t stampEvery = data[2];
    const std::span<const std::uint8_t> stream(data + kSetup, size - kSetup);

    std::unique_ptr<tarnwick::framing::Framer> framer;
    framer = tarnwick::framing::makeFramer(
        coding,
        [&framer](const tarnwick::framing::Frame& frame) {
            check(!frame.bytes.empty());
            check(frame.durationNs >= 0);
            check(framer->track().has_value());
        },
        [](const std::string& warning) { check(!warning.empty()); });
    check(framer != nullptr);
    // LPCM takes its format from the packet's header: the stream's first
    // six bytes give it.
    const std::span<const std::uint8_t> header =
        stream.first(std::min<std::size_t>(6, stream.size()));
    std::uint32_t pts = 90000;
    std::size_t packet = 0;
    for (std::size_t at = 0; at < stream.size(); at += packetBytes, ++packet) {
        const bool stamped = stampEvery == 0 ? packet == 0 : packet % stampEvery == 0;
        framer->startPacket(stamped ? std::optional(pts) : std::nullopt, header);
        pts += static_cast<std::uint32_t>(packetBytes) * 7;
        framer->addPayload(stream.subspan(at, std::min(packetBytes, stream.size() - at)));
    }
    framer->finish();
    return 0;
}
